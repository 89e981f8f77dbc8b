#pragma once
// Transaction records. Before a lock, unlock or relock changes a site folder
// it records durably, in the program folder, what it is about to do: which
// picture, which tiles it will write and which it will remove, and how to
// tell its own page script from an older one. It removes the record once
// every change is made. A record still there when a command opens the site
// belongs to a command that ended half-way (a crash, a kill, a failed file
// operation): the recovery reads it and finishes or undoes the work.
//
// A record holds one entry per picture, so that a group of pictures can be
// written, flushed and committed together.
//
// Format: text lines, names percent-encoded so that any file name fits on
// one line:
//   Tavrel transaction 1
//   site <site folder>
//   lock|unlock|relock <name>
//   backup-new 0|1      (lock: no older backup of the picture was there)
//   picture-new 0|1     (unlock: the picture is written back by the unlock)
//   new-key2 <digits>   (lock, relock: KEY2 of the page script it writes)
//   new-tile <file>     (tile files it writes; any number)
//   old-tile <file>     (tile files it removes once committed; any number)
//   end
//   ...                 (further entries)
//   complete

#include "platform/filesystem.h"

#include <optional>
#include <string>
#include <vector>

namespace tavrel {

enum class Operation { Lock, Unlock, Relock };

struct JournalEntry {
    Operation operation = Operation::Lock;
    std::string name;  // the picture's file name
    bool backupIsNew = false;
    bool pictureIsNew = false;
    std::string newKey2;
    std::vector<std::string> newTiles;
    std::vector<std::string> oldTiles;
};

struct JournalRecord {
    fs::path file;  // where it is stored; set by writeRecord
    fs::path site;
    std::vector<JournalEntry> entries;
};

// The record's text, and the record of a text (nothing when the text is not
// a whole record).
std::string recordText(const JournalRecord& record);
std::optional<JournalRecord> parseRecord(std::string_view text);

// Stores record durably as a new file of folder and sets record.file.
void writeRecord(FileSystem& files, const fs::path& folder, JournalRecord& record);

// Stores record as a new file of folder without flushing it (nor the
// folder, when it is made), for a group whose records are flushed together
// before any of their work begins, and adds to flushFolders the folders
// that flush must cover: the record's own and the parents of those made
// for it. A record cut short by a crash before that flush lacks its
// closing line: the recovery removes it, as its work never began.
void writeRecordUnflushed(FileSystem& files, const fs::path& folder, JournalRecord& record,
                          std::vector<fs::path>& flushFolders);

// True when text ends with a record's closing line.
bool isClosedRecord(std::string_view text);

enum class RecordRemoval {
    Flushed,
    // Not flushed: a record that comes back after a crash is settled again,
    // which does nothing to finished work. The next record written flushes
    // the folder, so a record never outlives newer work on its pictures.
    Unflushed,
};

// Removes the record: the work it describes is complete.
void removeRecord(FileSystem& files, const JournalRecord& record, RecordRemoval removal = RecordRemoval::Flushed);

// The record files of folder, oldest first (none when the folder is missing).
std::vector<fs::path> recordFiles(FileSystem& files, const fs::path& folder);

}  // namespace tavrel

#pragma once
// The backup record of a site folder: what each locked picture's backup held
// when the lock moved the picture there, so that a later check can tell a
// backup that is still the picture from one that was changed, cut short or
// replaced. One text file per site folder, among the site's backups:
//   P/backup/<site id>/Tavrel.sums
// (no picture can have that name, so it never meets a backup; its temporary
// twin, left by a crash, is swept with the backup folder's). Format, text
// lines, names percent-encoded so that any file name fits on one line:
//   Tavrel backup sums 1
//   <name> <size in bytes> <SHA-256 of the bytes, 64 lower-case hex digits>
//   ...
// A lock writes its picture's line once it has reached its commit point and
// before it removes its transaction record, and the recovery writes it when
// it finishes a lock, so a locked picture's line always belongs to its
// backup. A relock keeps the backup and its line; an unlock leaves both (the
// next lock of the picture replaces them). Locks made before the record
// existed have no line: their backups are unchecked, not damaged.

#include "engine/engine.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

inline constexpr std::string_view backupRecordName = "Tavrel.sums";

struct BackupSum {
    std::uint64_t size = 0;
    std::string sha256;  // 64 lower-case hex digits
};

struct BackupRecord {
    std::map<std::string, BackupSum> sums;  // by picture name
    bool damaged = false;                   // a line (or the header) could not be read; it is not in sums
};

// P/backup/<site id>/Tavrel.sums for siteFolder and program folder P.
fs::path backupRecordFile(const fs::path& siteFolder, const fs::path& programFolder);

// The SHA-256 of bytes as 64 lower-case hex digits.
std::string sha256Hex(std::string_view bytes);

// The record's text, and the record of a text (the lines that can be read;
// damaged when any cannot).
std::string backupRecordText(const BackupRecord& record);
BackupRecord parseBackupRecord(std::string_view text);

// The record of file: empty when there is none. Throws Failure when it is
// there but cannot be read.
BackupRecord readBackupRecord(FileSystem& files, const fs::path& file);

// Reads the backup of picture name of the context's site folder once and
// stores its size and SHA-256 as the picture's line, replacing an older line
// of that name; the record is replaced durably (FileSystem::writeFile). The
// lines of a damaged record that can be read are kept. Throws Failure when
// the backup cannot be read or the record cannot be written; the record is
// then as it was. Safe to call from several threads.
void recordBackup(const EngineContext& context, const std::string& name);

// The same for several pictures at once, with one write of the record: for
// a group of pictures committed together. A sum given in known is taken as
// it is (the lock reckons it while the picture is still being cut); the
// other backups are read.
void recordBackups(const EngineContext& context, const std::vector<std::string>& names,
                   const std::map<std::string, BackupSum>& known = {});

// The size and SHA-256 of bytes, and of a file (which throws Failure when
// it cannot be read).
BackupSum sumOf(std::string_view bytes);
BackupSum sumOfFile(FileSystem& files, const fs::path& file);

enum class BackupState {
    Same,       // the bytes that were locked
    Changed,    // other bytes (another size, or another SHA-256)
    Unchecked,  // no line to compare with
    Missing,    // no backup file
};

// The backup file against its line (none: unchecked). Reads the file only
// when its size is the recorded one. Throws Failure when it cannot be read.
BackupState checkBackup(FileSystem& files, const fs::path& backup, const std::optional<BackupSum>& sum);

}  // namespace tavrel

/*
 * Turns a transaction record into line text and back, and stores, lists and removes record files
 * in a journal folder. recordText writes a header line, a site line, one block per entry closed by
 * end, and a final complete line. parseRecord rebuilds the record only when each of those parts is
 * present and well formed. writeRecord and writeRecordUnflushed pick a fresh name through
 * newRecordFile, making the folder and its parent when missing, then write the text. recordFiles
 * lists stored records in name order for recovery, and removeRecord deletes one once its work is
 * done.
 */
#include "engine/journal.h"

#include "engine/pagefiles.h"

#include <algorithm>
#include <atomic>
#include <chrono>

namespace tavrel {

namespace {

constexpr std::string_view header = "Tavrel transaction 1";
constexpr std::string_view recordSuffix = ".rec";

std::string_view operationWord(Operation operation)
{
    switch (operation) {
    case Operation::Lock:
        return "lock";
    case Operation::Unlock:
        return "unlock";
    case Operation::Relock:
        return "relock";
    }
    // Reached only for a value outside the three enumerators: the switch has no default, so the
    // fallback after it names lock.
    return "lock";
}

// Splits at each newline without keeping it. A final newline adds no empty line, so "a\nb\n" and
// "a\nb" both give two lines, while an empty line inside the text stays as an empty element.
std::vector<std::string_view> lines(std::string_view text)
{
    std::vector<std::string_view> result;
    while (!text.empty()) {
        const auto end = text.find('\n');
        if (end == std::string_view::npos) {
            result.push_back(text);
            break;
        }
        result.push_back(text.substr(0, end));
        text.remove_prefix(end + 1);
    }
    return result;
}

}  // namespace

std::string recordText(const JournalRecord& record)
{
    std::string text(header);
    text += "\nsite " + percentEncode(record.site.string()) + "\n";
    for (const auto& entry : record.entries) {
        text += std::string(operationWord(entry.operation)) + " " + percentEncode(entry.name) + "\n";
        text += std::string("backup-new ") + (entry.backupIsNew ? "1" : "0") + "\n";
        text += std::string("picture-new ") + (entry.pictureIsNew ? "1" : "0") + "\n";
        // The key is written unencoded and only when present; parseRecord leaves newKey2 empty
        // when the line is absent.
        if (!entry.newKey2.empty())
            text += "new-key2 " + entry.newKey2 + "\n";
        for (const auto& tile : entry.newTiles)
            text += "new-tile " + percentEncode(tile) + "\n";
        for (const auto& tile : entry.oldTiles)
            text += "old-tile " + percentEncode(tile) + "\n";
        text += "end\n";
    }
    // The closing line goes last, so a text cut short before it is rejected by both parseRecord
    // and isClosedRecord.
    text += "complete\n";
    return text;
}

std::optional<JournalRecord> parseRecord(std::string_view text)
{
    const auto all = lines(text);
    // Header, site and complete are the minimum: a record with no entries still parses, as long as
    // its site is not empty.
    if (all.size() < 3 || all.front() != header || all.back() != "complete")
        return std::nullopt;
    JournalRecord record;
    std::optional<JournalEntry> entry;
    // Only the lines between the header and the closing line are read; i == 1 is always the site
    // line.
    for (std::size_t i = 1; i + 1 < all.size(); ++i) {
        const std::string_view line = all[i];
        const auto space = line.find(' ');
        const std::string_view word = line.substr(0, space);
        const std::string_view value = space == std::string_view::npos ? std::string_view() : line.substr(space + 1);
        // Every value is decoded, even the 0/1 flags, so a bad encoding anywhere rejects the whole
        // record.
        const auto decoded = percentDecode(value);
        if (!decoded)
            return std::nullopt;
        if (i == 1) {
            if (word != "site")
                return std::nullopt;
            record.site = *decoded;
        } else if (word == "lock" || word == "unlock" || word == "relock") {
            // A new entry may not start while one is open (its end line missing), and its name
            // must not be empty.
            if (entry || decoded->empty())
                return std::nullopt;
            entry.emplace();
            entry->operation = word == "lock"     ? Operation::Lock
                               : word == "unlock" ? Operation::Unlock
                                                  : Operation::Relock;
            entry->name = *decoded;
        } else if (!entry) {
            return std::nullopt;
        } else if (word == "backup-new") {
            // The raw value is compared, not the decoded one; anything but exactly 1 reads as
            // false.
            entry->backupIsNew = value == "1";
        } else if (word == "picture-new") {
            entry->pictureIsNew = value == "1";
        } else if (word == "new-key2") {
            entry->newKey2 = *decoded;
        } else if (word == "new-tile") {
            entry->newTiles.push_back(*decoded);
        } else if (word == "old-tile") {
            entry->oldTiles.push_back(*decoded);
        } else if (word == "end") {
            // Only end moves the entry into the record; one still open at the closing line is
            // rejected below.
            record.entries.push_back(std::move(*entry));
            entry.reset();
        } else {
            return std::nullopt;
        }
    }
    if (entry || record.site.empty())
        return std::nullopt;
    return record;
}

namespace {

// A new file name for a record of folder, made when missing.
fs::path newRecordFile(FileSystem& files, const fs::path& folder, bool flushed)
{
    // At most one missing level above folder is created; flushed chooses durable creation, else
    // the unflushed calls used for a group flush.
    if (!files.isDirectory(folder)) {
        if (!files.isDirectory(folder.parent_path()))
            flushed ? files.createDirectory(folder.parent_path())
                    : files.createDirectoryUnflushed(folder.parent_path());
        flushed ? files.createDirectory(folder) : files.createDirectoryUnflushed(folder);
    }
    // Names sort in the order the records were made.
    static std::atomic<unsigned> counter{0};
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    std::string stamp = std::to_string(std::chrono::duration_cast<std::chrono::microseconds>(now).count());
    // The shared counter separates names made in the same microsecond. It wraps after 999999 and
    // is padded to six digits, e.g. 42 becomes 000042, so names order by stamp, then by call.
    std::string number = std::to_string(++counter % 1000000);
    number.insert(0, 6 - number.size(), '0');
    return folder / (stamp + "-" + number + std::string(recordSuffix));
}

}  // namespace

void writeRecord(FileSystem& files, const fs::path& folder, JournalRecord& record)
{
    // record.file is set before writing; recordText does not include it.
    record.file = newRecordFile(files, folder, true);
    files.writeFile(record.file, recordText(record));
}

void writeRecordUnflushed(FileSystem& files, const fs::path& folder, JournalRecord& record,
                          std::vector<fs::path>& flushFolders)
{
    // Checked before newRecordFile creates the folder: a new folder's entry lives in its parent,
    // and a new parent's in the grandparent, so both must be flushed too.
    if (!files.isDirectory(folder)) {
        addFolderOnce(flushFolders, folder.parent_path());
        addFolderOnce(flushFolders, folder.parent_path().parent_path());
    }
    record.file = newRecordFile(files, folder, false);
    files.writeNewFileUnflushed(record.file, recordText(record));
    // Added in every case, as the new file's own entry is in folder.
    addFolderOnce(flushFolders, folder);
}

bool isClosedRecord(std::string_view text)
{
    // The newline before complete is included, so a last line that merely ends in complete does
    // not count; parseRecord, unlike this, also accepts a closing line without the final newline.
    constexpr std::string_view closing = "\ncomplete\n";
    return text.size() >= closing.size() && text.substr(text.size() - closing.size()) == closing;
}

void removeRecord(FileSystem& files, const JournalRecord& record, RecordRemoval removal)
{
    files.removeFile(record.file);
    // Unflushed leaves the deletion to a later flush of the folder.
    if (removal == RecordRemoval::Flushed)
        files.flushFolder(record.file.parent_path());
}

std::vector<fs::path> recordFiles(FileSystem& files, const fs::path& folder)
{
    std::vector<fs::path> found;
    if (!files.isDirectory(folder))
        return found;
    for (const auto& name : files.listFiles(folder)) {
        // Keeps names longer than the suffix that end in it and do not start with a dot.
        if (name.size() > recordSuffix.size()
            && name.compare(name.size() - recordSuffix.size(), std::string::npos, std::string(recordSuffix)) == 0
            && name[0] != '.')
            found.push_back(folder / name);
    }
    // Paths compare as text: with stamps of equal digit count, stamp then counter give creation
    // order.
    std::sort(found.begin(), found.end());
    return found;
}

}  // namespace tavrel

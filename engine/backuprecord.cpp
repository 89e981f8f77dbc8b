/*
 * Reads, writes and checks a site's file of backup sums, where each line gives a percent-encoded
 * picture name, the backup's byte size and its SHA-256. Parsing keeps every line it can read, and
 * marks the record damaged on a wrong header, an unreadable line or an empty text. recordBackups
 * reckons the sums before taking a process-wide mutex. Under that mutex it reads the current
 * record, merges the new lines over it and writes the whole file back.
 */
#include "engine/backuprecord.h"

#include "engine/pagefiles.h"
#include "platform/failure.h"

#include <nettle/sha2.h>

#include <charconv>
#include <mutex>
#include <system_error>

namespace tavrel {

namespace {

// Must be the exact first line; any other first line makes the whole text damaged, and no line
// after it is read.
constexpr std::string_view header = "Tavrel backup sums 1";

bool isSha256Hex(std::string_view text)
{
    return text.size() == 64 && text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

// One line "<name> <size> <sha256>", or nothing.
std::optional<std::pair<std::string, BackupSum>> parseLine(std::string_view line)
{
    const auto first = line.find(' ');
    // Stays npos whenever first is, so one test rejects a line with fewer than two spaces, such as
    // "a.jpg 12".
    const auto second = first == std::string_view::npos ? first : line.find(' ', first + 1);
    if (second == std::string_view::npos)
        return std::nullopt;
    const auto name = percentDecode(line.substr(0, first));
    const std::string_view size = line.substr(first + 1, second - first - 1);
    const std::string_view sha = line.substr(second + 1);
    BackupSum sum;
    // The whole field must be consumed: "12x" stops early and "-1" or "" fail, so each is
    // rejected.
    const auto [end, error] = std::from_chars(size.data(), size.data() + size.size(), sum.size);
    if (!name || name->empty() || error != std::errc() || end != size.data() + size.size() || !isSha256Hex(sha))
        return std::nullopt;
    sum.sha256 = std::string(sha);
    return std::make_pair(*name, sum);
}

}  // namespace

fs::path backupRecordFile(const fs::path& siteFolder, const fs::path& programFolder)
{
    return siteBackupFolder(siteFolder, programFolder) / std::string(backupRecordName);
}

std::string sha256Hex(std::string_view bytes)
{
    sha256_ctx context;
    sha256_init(&context);
    sha256_update(&context, bytes.size(), reinterpret_cast<const std::uint8_t*>(bytes.data()));
    std::uint8_t digest[SHA256_DIGEST_SIZE];
    sha256_digest(&context, sizeof digest, digest);
    static constexpr char hex[] = "0123456789abcdef";
    std::string text;
    for (const std::uint8_t byte : digest) {
        // High nibble first: byte 0xA7 gives "a7".
        text += hex[byte >> 4];
        text += hex[byte & 15];
    }
    return text;
}

std::string backupRecordText(const BackupRecord& record)
{
    std::string text(header);
    text += '\n';
    // The map writes lines sorted by name, each name once.
    for (const auto& [name, sum] : record.sums)
        text += percentEncode(name) + " " + std::to_string(sum.size) + " " + sum.sha256 + "\n";
    return text;
}

BackupRecord parseBackupRecord(std::string_view text)
{
    BackupRecord record;
    bool first = true;
    while (!text.empty()) {
        const auto end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        // A last line without a newline is still parsed; a blank line in the middle fails
        // parseLine and marks the record damaged.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (first) {
            first = false;
            if (line != header) {
                record.damaged = true;
                return record;
            }
            continue;
        }
        // On a duplicate name the later line wins.
        if (const auto parsed = parseLine(line))
            record.sums[parsed->first] = parsed->second;
        else
            record.damaged = true;
    }
    // first is still true only when the loop never ran.
    record.damaged = record.damaged || first;  // an empty file is no record
    return record;
}

BackupRecord readBackupRecord(FileSystem& files, const fs::path& file)
{
    // A missing file is an empty record, not a damaged one.
    if (!files.exists(file))
        return {};
    return parseBackupRecord(files.readFile(file));
}

void recordBackup(const EngineContext& context, const std::string& name)
{
    recordBackups(context, {name});
}

BackupSum sumOf(std::string_view bytes)
{
    return BackupSum{bytes.size(), sha256Hex(bytes)};
}

BackupSum sumOfFile(FileSystem& files, const fs::path& file)
{
    return sumOf(files.readFile(file));
}

void recordBackups(const EngineContext& context, const std::vector<std::string>& names,
                   const std::map<std::string, BackupSum>& known)
{
    std::map<std::string, BackupSum> sums;
    for (const auto& name : names) {
        const auto found = known.find(name);
        // Backups are hashed before the mutex is taken, so threads do not wait on one another's
        // reading.
        sums[name] = found != known.end() ? found->second : sumOfFile(context.files, filesOf(context, name).backup);
    }
    // One writer per site folder is the site lock's work; this keeps two
    // threads of one command from losing each other's lines.
    static std::mutex writing;
    const std::lock_guard<std::mutex> lock(writing);
    const fs::path file = backupRecordFile(context.workingfolder, context.programFolder);
    // Read again under the mutex so that lines another thread wrote in the meantime are kept; a
    // damaged record's unreadable lines are not written back.
    BackupRecord record = readBackupRecord(context.files, file);
    for (auto& [name, sum] : sums)
        record.sums[name] = std::move(sum);
    context.files.writeFile(file, backupRecordText(record));
}

BackupState checkBackup(FileSystem& files, const fs::path& backup, const std::optional<BackupSum>& sum)
{
    if (!files.isRegularFile(backup))
        return BackupState::Missing;
    if (!sum)
        return BackupState::Unchecked;
    // A different size settles Changed without reading the file.
    if (fileSize(backup) != sum->size)
        return BackupState::Changed;
    return sha256Hex(files.readFile(backup)) == sum->sha256 ? BackupState::Same : BackupState::Changed;
}

}  // namespace tavrel

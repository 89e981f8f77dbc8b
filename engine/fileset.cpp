/*
 * Builds the paths of a picture's file set from its site folder and the program folder. Backups
 * and journals are kept apart per site by a site id, made from the canonical folder name plus a
 * hash of its full path and cached for two seconds. It also recognises tile file names, refuses a
 * tile folder that is a link or a file, and finds a file whose name differs only in letter case.
 */
#include "engine/fileset.h"

#include "imaging/pictureformat.h"
#include "platform/failure.h"

#include <chrono>
#include <cstdint>
#include <mutex>
#include <system_error>

namespace tavrel {

namespace {

// 64-bit FNV-1a with its standard offset basis and prime. Each byte is read as unsigned, and the
// multiplication wraps modulo 2^64.
std::uint64_t fnv1a(std::string_view bytes)
{
    std::uint64_t hash = 14695981039346656037ull;
    for (const char ch : bytes) {
        hash ^= static_cast<unsigned char>(ch);
        hash *= 1099511628211ull;
    }
    return hash;
}

}  // namespace

fs::path canonicalSiteFolder(const fs::path& siteFolder)
{
    std::error_code error;
    // The error_code overloads do not throw. If either call fails, the path is only normalised
    // lexically, so links in it are not resolved.
    fs::path path = fs::weakly_canonical(fs::absolute(siteFolder, error), error);
    if (error)
        path = fs::absolute(siteFolder).lexically_normal();
    // A trailing separator leaves an empty filename: "/site/" becomes "/site", so both spellings
    // give the same id. A root path is kept as it is.
    if (path.filename().empty() && path.has_parent_path() && path != path.root_path())
        path = path.parent_path();
    return path;
}

namespace {

std::string computeSiteId(const fs::path& siteFolder)
{
    const fs::path folder = canonicalSiteFolder(siteFolder);
    std::string readable;
    // Keeps ASCII letters, digits, '-' and '_', turns any other byte into '_', and stops at 40
    // characters; "My Photos" gives "My_Photos".
    for (const char ch : folder.filename().string()) {
        const bool plain =
            (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '-' || ch == '_';
        if (readable.size() < 40)
            readable += plain ? ch : '_';
    }
    // A root folder has an empty filename.
    if (readable.empty())
        readable = "root";
    static constexpr char hex[] = "0123456789abcdef";
    std::uint64_t hash = fnv1a(folder.string());
    std::string digits(16, '0');
    // Fills the digits from the right, one hex digit per 4 bits, so all 16 are always written with
    // leading zeros.
    for (int i = 15; i >= 0; --i, hash >>= 4)
        digits[static_cast<std::size_t>(i)] = hex[hash & 15];
    return readable + "-" + digits;
}

}  // namespace

std::string siteId(const fs::path& siteFolder)
{
    // Every file of a picture's set is named through the site id, and the
    // canonical path behind it costs a look at every folder of the path:
    // the last answer is kept for a moment, which covers a whole batch
    // without missing a folder moved or relinked later on.
    using Clock = std::chrono::steady_clock;
    static std::mutex guard;
    static fs::path lastFolder;
    static std::string lastId;
    static Clock::time_point lastTime;
    const auto now = Clock::now();
    {
        const std::lock_guard<std::mutex> lock(guard);
        // One cached entry, matched by the path as given rather than its canonical form, and
        // reused for under two seconds.
        if (!lastId.empty() && lastFolder == siteFolder && now - lastTime < std::chrono::seconds(2))
            return lastId;
    }
    // Computed outside the lock, so two threads may compute at once; the last one to store its
    // result wins.
    std::string id = computeSiteId(siteFolder);
    const std::lock_guard<std::mutex> lock(guard);
    lastFolder = siteFolder;
    lastId = id;
    lastTime = now;
    return id;
}

fs::path tileFolderOf(const fs::path& siteFolder)
{
    return siteFolder / std::string(tileFolderName);
}

fs::path backupFolder(const fs::path& programFolder)
{
    return programFolder / "backup";
}

fs::path siteBackupFolder(const fs::path& siteFolder, const fs::path& programFolder)
{
    return backupFolder(programFolder) / siteId(siteFolder);
}

fs::path journalFolder(const fs::path& siteFolder, const fs::path& programFolder)
{
    return programFolder / "journal" / siteId(siteFolder);
}

fs::path siteLockFile(const fs::path& siteFolder, const fs::path& programFolder)
{
    return programFolder / "journal" / (siteId(siteFolder) + ".lock");
}

PictureFiles pictureFiles(const fs::path& siteFolder, const fs::path& programFolder, const std::string& name)
{
    PictureFiles files;
    files.name = name;
    files.picture = siteFolder / name;
    files.page = siteFolder / (name + std::string(pageSuffix));
    files.script = siteFolder / (name + std::string(scriptSuffix));
    files.tileFolder = tileFolderOf(siteFolder);
    files.backup = siteBackupFolder(siteFolder, programFolder) / name;
    return files;
}

bool isTileFileName(std::string_view name)
{
    // The extension runs from the first dot: "12.jpg" passes, while "12.tar.jpg", ".jpg" and
    // "a1.jpg" do not.
    const auto dot = name.find('.');
    if (dot == 0 || dot == std::string_view::npos)
        return false;
    for (std::size_t i = 0; i < dot; ++i) {
        if (name[i] < '0' || name[i] > '9')
            return false;
    }
    const std::string_view extension = name.substr(dot);
    for (const auto format :
         {PictureFormat::Jpeg, PictureFormat::Gif, PictureFormat::Png, PictureFormat::Webp, PictureFormat::Avif}) {
        if (extension == tileExtension(format))
            return true;
    }
    return false;
}

std::optional<Message> tileFolderRefusal(const fs::path& siteFolder)
{
    const fs::path folder = tileFolderOf(siteFolder);
    const EntryKind kind = entryKind(folder);
    // A missing tile folder passes, because a lock creates it.
    if (kind == EntryKind::None || kind == EntryKind::Folder)
        return std::nullopt;
    if (kind == EntryKind::Link) {
        const auto target = linkTarget(folder);
        // When the link's target cannot be read, the message names only the link.
        if (!target)
            return Message("the tile folder %1 is a link: Tavrel never writes or removes tiles through a link; put a "
                           "folder of its own in its place",
                           displayPath(folder));
        return Message("the tile folder %1 is a link to %2: Tavrel never writes or removes tiles through a link; put "
                       "a folder of its own in its place",
                       displayPath(folder), displayPath(*target));
    }
    return Message("%1 is a file, not a tile folder: Tavrel never writes tiles in its place; rename or move it",
                   displayPath(folder));
}

std::optional<fs::path> findIgnoringCase(FileSystem& files, const fs::path& folder, const std::string& fileName)
{
    // The exact name is tried first, so no listing is needed in the usual case.
    if (files.exists(folder / fileName))
        return folder / fileName;
    if (!files.isDirectory(folder))
        return std::nullopt;
    for (const auto& name : files.listFiles(folder)) {
        // If several names match apart from case, the first one in the listing wins.
        if (equalIgnoringCase(name, fileName))
            return folder / name;
    }
    return std::nullopt;
}

}  // namespace tavrel

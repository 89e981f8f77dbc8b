#pragma once
// The file set of a picture, in one place. A locked picture "name" of site
// folder S is:
//   S/name.htm                       protected page (marks the picture locked)
//   S/name.JS                        page script with KEY1, KEY2 and the tile layout
//   S/Tavrelfiles/index.htm          guard page of the tile folder
//   S/Tavrelfiles/<slice>.<ext>      its tiles, named by slices of KEY3 (extension: isTileFileName)
//   P/backup/<site id>/name          the picture's bytes (P: program folder)
//   P/backup/<site id>/Tavrel.sums   size and SHA-256 of each backup (engine/backuprecord.h)
// and while a lock or unlock of the site is under way:
//   P/journal/<site id>/<n>.rec      its transaction record
//   P/journal/<site id>.lock         held by the one command at work on S
// The site id keeps equally named pictures of different site folders apart.

#include "platform/filesystem.h"
#include "platform/names.h"

#include <optional>
#include <string>
#include <string_view>

namespace tavrel {

inline constexpr std::string_view guardPageName = "index.htm";
inline constexpr std::string_view pageSuffix = ".htm";
inline constexpr std::string_view scriptSuffix = ".JS";

struct PictureFiles {
    std::string name;
    fs::path picture;     // S/name
    fs::path page;        // S/name.htm
    fs::path script;      // S/name.JS
    fs::path tileFolder;  // S/Tavrelfiles
    fs::path backup;      // P/backup/<site id>/name

    // S/Tavrelfiles/<fileName>
    fs::path tile(const std::string& fileName) const { return tileFolder / fileName; }
};

// The file set of picture name of siteFolder, with programFolder's backup.
PictureFiles pictureFiles(const fs::path& siteFolder, const fs::path& programFolder, const std::string& name);

fs::path tileFolderOf(const fs::path& siteFolder);

// The shared backup folder of the program folder, and the site's own in it.
fs::path backupFolder(const fs::path& programFolder);
fs::path siteBackupFolder(const fs::path& siteFolder, const fs::path& programFolder);

// Where the transaction records of the site folder live, and its lock file.
fs::path journalFolder(const fs::path& siteFolder, const fs::path& programFolder);
fs::path siteLockFile(const fs::path& siteFolder, const fs::path& programFolder);

// The site folder as one absolute, symlink-free path, so that every way of
// naming a folder gives the same id.
fs::path canonicalSiteFolder(const fs::path& siteFolder);

// "<folder name>-<16 hex digits of the folder's full path>": readable for a
// person looking through the program folder, distinct for every site.
std::string siteId(const fs::path& siteFolder);

// True for a name of the kind Tavrel gives its tiles: decimal digits and
// the extension of a tile (".jpg", ".gif", ".png", ".webp", ".avif"). No
// other file of the tile folder is ever removed: it is the author's.
bool isTileFileName(std::string_view name);

// Why tiles cannot be written into or removed from the tile folder of
// siteFolder: it is a link (tiles would land in, or be removed from,
// whatever folder it points to) or something other than a folder. Nothing
// when it is a folder of its own, or missing (a lock creates it).
std::optional<Message> tileFolderRefusal(const fs::path& siteFolder);

// The file of folder named fileName, or named so but for the case of its
// letters ("photo.jpg.HTM" for "photo.jpg.htm"); the exact name first.
std::optional<fs::path> findIgnoringCase(FileSystem& files, const fs::path& folder, const std::string& fileName);

}  // namespace tavrel

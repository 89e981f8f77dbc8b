#pragma once
// Verifying a site: whether every locked picture of each folder still has
// its whole file set (engine/fileset.h), and what a crash or a hand left
// lying about. A check reads and changes nothing (it takes the site lock of
// a folder Tavrel has worked on, so that no command is half-way through it
// meanwhile, and runs no recovery: unfinished transactions and temporary
// files are what it reports). A repair mends only what is safe to mend: it
// runs the recovery (unfinished transactions finished or undone, temporary
// files removed, a missing guard page written, half states of earlier
// versions settled) and removes orphan tiles; it never removes a backup, nor
// a picture whose bytes are not in its backup. Then it checks again.
//
// Each finding is one line, "FILE: what is wrong", where FILE is a site path
// ("gallery/photo.jpg", "gallery/Tavrelfiles/0123.jpg") or, for a file of the
// program folder, its full path:
//   P.htm: protected page without its page script P.JS
//   P.JS: page script without its protected page P.htm
//   P.JS: the page script cannot be read back: <cause>
//   P: its tile T is missing
//   P: its backup B is missing
//   P: its backup B is no longer the bytes that were locked
//   P: its backup is unchecked: it was locked before backups were recorded
//   P: the picture stands beside its protected page P.htm
//   T: orphan tile: no page script of the folder names it
//   G: the guard page of the tile folder is missing
//   F: temporary file left behind
//   R: unfinished transaction record: lock of N[, unlock of M ...]
//   R: unfinished transaction record that cannot be read
//   S: the backup record cannot be read in full; backups without a line in it are unchecked
//   D/Tavrelfiles: the tile folder D/Tavrelfiles is a link to L: Tavrel never writes ... (or: is a file)
// (P a picture, T a tile, B a backup, G the guard page, F any file, R a
// record, N and M picture names, S the backup record; engine/backuprecord.h).

#include "platform/messages.h"
#include "platform/sitelock.h"

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

namespace fs = std::filesystem;
class FileSystem;

// The kinds of finding, as --json names them.
namespace finding {
inline constexpr std::string_view pageWithoutScript = "page-without-script";
inline constexpr std::string_view scriptWithoutPage = "script-without-page";
inline constexpr std::string_view unreadableScript = "unreadable-script";
inline constexpr std::string_view missingTile = "missing-tile";
inline constexpr std::string_view missingBackup = "missing-backup";
inline constexpr std::string_view changedBackup = "changed-backup";
inline constexpr std::string_view uncheckedBackup = "unchecked-backup";
inline constexpr std::string_view pictureBesidePage = "picture-beside-page";
inline constexpr std::string_view orphanTile = "orphan-tile";
inline constexpr std::string_view missingGuardPage = "missing-guard-page";
inline constexpr std::string_view temporaryFile = "temporary-file";
inline constexpr std::string_view openRecord = "open-record";
inline constexpr std::string_view damagedBackupRecord = "damaged-backup-record";
inline constexpr std::string_view unsafeTileFolder = "unsafe-tile-folder";
}  // namespace finding

struct VerifyFinding {
    std::string kind;         // one of finding::...
    std::string file;         // the file concerned: a site path, or the full path of a file of the program folder
    std::string picture;      // site path of the picture concerned; empty when none
    bool damage = true;       // false for a note that is no damage (an unchecked backup)
    bool repairable = false;  // a repair mends it
    Message message;          // the line, "FILE: what is wrong"
    bool operator==(const VerifyFinding&) const = default;
};

struct SiteVerification {
    std::vector<VerifyFinding> findings;  // folder by folder, as they stand (after the repair, when repaired)
    std::vector<VerifyFinding> repaired;  // found before the repair and gone after it
    std::vector<Message> problems;        // "cannot check <folder>: <cause>" for each folder not checked
    // No damage found and every folder checked.
    bool sound() const;
};

// Checks site folder folder as it stands, reading only. relative is its path
// from the site's root ("" for the root), which the findings' site paths
// start with. Throws Failure when the folder cannot be read.
std::vector<VerifyFinding> verifyFolder(FileSystem& files, const fs::path& folder, const fs::path& relative,
                                        const fs::path& programFolder);

// Checks (and, when repair is asked and something repairable is found,
// repairs and checks again) each of folders (paths relative to root, as
// siteFolders lists them), each under its site lock, waiting up to patience
// for another command on it. What the repair did is told through messages,
// prefixed by the folder's path in a walk ("gallery: ..."), besides the
// repaired findings. Reads and repairs through files. Never throws a Failure:
// a folder that cannot be checked is a problem.
SiteVerification verifySite(const fs::path& root, const std::vector<fs::path>& folders, const fs::path& programFolder,
                            bool repair, MessageSink& messages, FileSystem& files,
                            std::chrono::milliseconds patience = siteLockPatience);

}  // namespace tavrel

#pragma once
// The file operations the engine performs on a site folder and the backup
// folder, in one place. A plain class: nothing replaces it. Tests make any
// change fail the way a full disk or a read-only folder would, or stop the
// program as a crash would, through the fault point that every change passes
// first (platform/faultpoints.h).
//
// Every mutating call either completes or throws tavrel::Failure with the
// file and the cause; a failed write never leaves half a file behind under
// the target's name.

#include "platform/message.h"

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

namespace fs = std::filesystem;

class FileSystem {
public:
    bool exists(const fs::path& path);
    bool isDirectory(const fs::path& path);
    bool isRegularFile(const fs::path& path);

    // Names (not paths) of the regular files directly inside dir, unsorted,
    // hidden ones included.
    // Throws when the folder cannot be read.
    std::vector<std::string> listFiles(const fs::path& dir);

    // Names (not paths) of the folders directly inside dir, unsorted, hidden
    // ones included; a symbolic link to a folder is not one of them.
    // Throws "cannot read DIR: CAUSE" when the folder cannot be read.
    std::vector<std::string> listFolders(const fs::path& dir);

    // Whole content of a file. Throws when it cannot be read.
    std::string readFile(const fs::path& path);

    // Creates dir (one level). Throws unless it exists afterwards.
    void createDirectory(const fs::path& dir);

    // createDirectory without flushing the parent folder: for the folders of
    // a group, made durable by its flush pass (FileSystem::flushAll, given
    // the parent).
    virtual void createDirectoryUnflushed(const fs::path& dir);

    // Replaces target with bytes: written to a temporary file beside it,
    // flushed to disk, then renamed over target, so a crash leaves the old
    // file or the new one.
    void writeFile(const fs::path& target, std::string_view bytes);

    // Copies source over target the same way, byte for byte, keeping the
    // source's modification time and permission bits; the folder entry is
    // flushed too, so the copy survives a crash once this returns. Answers
    // why the date and permission bits could not be kept (the bytes are
    // whole all the same), or an empty message.
    Message copyFile(const fs::path& source, const fs::path& target);

    // Writes a new file under its final name and flushes its data to disk.
    // Throws (changing nothing) when a file of that name exists already,
    // and after removing what it wrote when the write fails.
    void writeNewFile(const fs::path& path, std::string_view bytes);

    // Copies source to a new file target, byte for byte, keeping its date and
    // permission bits, without flushing it. Throws (changing nothing) when
    // target exists, and after removing what it wrote when the copy fails.
    // Answers as copyFile does.
    Message copyNewFile(const fs::path& source, const fs::path& target);

    // writeNewFile without the flush: for a group of files flushed together.
    void writeNewFileUnflushed(const fs::path& path, std::string_view bytes);

    // Writes bytes to a new temporary file beside target, without flushing
    // it, for replaceWith to put over target once a group of such files is
    // flushed together. Returns its path.
    virtual fs::path writeTemporaryUnflushed(const fs::path& target, std::string_view bytes);

    // Renames temporary (from writeTemporaryUnflushed, flushed since) over
    // target in one step. The rename is durable once the folder is flushed.
    // Throws, after removing temporary, when it cannot be done.
    virtual void replaceWith(const fs::path& temporary, const fs::path& target);

    // Makes the data of files and the entries of folders durable, all at
    // once (one flush per file system where the platform allows it).
    void flushAll(const std::vector<fs::path>& files, const std::vector<fs::path>& folders);

    // Makes a file's data durable (a file written without flushing).
    void flushFile(const fs::path& path);

    // Makes the entries of dir durable: new names, renames and removals.
    void flushFolder(const fs::path& dir);

    // Removes one file (never a folder). Throws when it exists and cannot be
    // removed. The removal is durable once the folder is flushed.
    void removeFile(const fs::path& path);

    // Removes many files at once (a file already gone counts as removed).
    // Answers, for each path, why it could not be removed, or an empty message.
    // The removals are durable once their folders are flushed.
    std::vector<Message> removeFiles(const std::vector<fs::path>& paths);
};

// Adds folder to folders unless it is there already: the folder list of a
// flushAll, gathered over a group.
void addFolderOnce(std::vector<fs::path>& folders, const fs::path& folder);

// Temporary files are hidden and short: ".tavrel-<pid>-<n>.tmp".
inline constexpr std::string_view temporaryPrefix = ".tavrel-";
inline constexpr std::string_view temporarySuffix = ".tmp";

// True for the name of a temporary file of a durable write, this version's
// or an earlier one's (".photo.jpg.tavrel-123"); one that outlives its
// write was left by a crash.
bool isTemporaryName(std::string_view name);

// Writes size bytes to path, replacing it, without flushing to disk: for
// files that are made again at will, such as tiles. Answers 0, or the errno
// of the failure after removing what was written.
int writeFileUnflushed(const fs::path& path, const void* data, std::size_t size);

// The file system of the machine.
FileSystem& realFileSystem();

// True when both files exist and hold the same bytes.
bool sameBytes(FileSystem& files, const fs::path& a, const fs::path& b);

// --- Single files, for the core's code that works on paths of its own (a
// replaced JPEG, a tile, what a failed group leaves): none of these passes
// a fault point.

// What a file has that a file put in its place keeps.
struct FileAttributes {
    fs::perms permissions{};
#ifdef _WIN32
    fs::file_time_type modified{};
#else
    std::timespec times[2]{};  // last access and last modification
#endif
};

// The attributes of file; nothing when it does not exist.
std::optional<FileAttributes> fileAttributes(const fs::path& file);

// Gives file the attributes kept; what cannot be given is left as it is.
void giveAttributes(const fs::path& file, const FileAttributes& kept);

// The size of file in bytes. Throws Failure ("cannot read %1: %2") when it
// cannot be told.
std::uintmax_t fileSize(const fs::path& file);

// Removes file to put a new one in its place. Throws Failure when it is a
// folder (never removed) or cannot be removed.
void removeToReplace(const fs::path& file);

// Removes file, left behind by work that failed, if it is there; one that
// cannot be removed stays for the next command to settle.
void removeLeftover(const fs::path& file);

// What is at path, without following a link.
enum class EntryKind { None, Folder, Link, Other };
EntryKind entryKind(const fs::path& path);

// Where link points; nothing when it cannot be read.
std::optional<fs::path> linkTarget(const fs::path& link);
// --- end of single files

}  // namespace tavrel

#include "platform/filesystem.h"

#include "platform/failure.h"
#include "platform/faultpoints.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>

#include <cerrno>
#include <fcntl.h>
#include <system_error>
#include <thread>

#ifdef _WIN32
#include <io.h>
#include <process.h>
#define TAVREL_OPEN _wopen
#define TAVREL_WRITE _write
#define TAVREL_READ _read
#define TAVREL_CLOSE _close
#define TAVREL_FSYNC _commit
#else
#include <sys/stat.h>
#include <unistd.h>
#define TAVREL_OPEN ::open
#define TAVREL_WRITE ::write
#define TAVREL_READ ::read
#define TAVREL_CLOSE ::close
#define TAVREL_FSYNC ::fsync
#endif

#ifndef O_BINARY
#define O_BINARY 0
#endif
#ifndef O_CLOEXEC
#define O_CLOEXEC 0
#endif

namespace tavrel {

namespace {

// Owns a file descriptor.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0)
            TAVREL_CLOSE(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    // Closes now so that a failing close (NFS, full quota) is seen.
    int close()
    {
        const int result = TAVREL_CLOSE(fd_);
        fd_ = -1;
        return result;
    }

private:
    int fd_;
};

int openFile(const fs::path& path, int flags, int mode = 0)
{
    return TAVREL_OPEN(path.c_str(), flags | O_BINARY | O_CLOEXEC, mode);
}

// Writes every byte; answers 0 or the errno of the failure.
int writeAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const auto chunk = static_cast<unsigned>(std::min<std::size_t>(size, 1u << 30));
        const auto written = TAVREL_WRITE(fd, data, chunk);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return 0;
}

void writeAllOrThrow(int fd, const char* data, std::size_t size, const fs::path& shownAs)
{
    if (const int error = writeAll(fd, data, size))
        throw fileFailure("cannot write %1: %2", shownAs, error);
}

// Hands every chunk read from fd, to its end, to take(data, size).
template <typename Take>
void readChunks(int fd, const fs::path& shownAs, Take take)
{
    char buffer[1 << 16];
    for (;;) {
        const auto got = TAVREL_READ(fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw fileFailure("cannot read %1: %2", shownAs, errno);
        }
        if (got == 0)
            return;
        take(buffer, static_cast<std::size_t>(got));
    }
}

long processId()
{
#ifdef _WIN32
    return static_cast<long>(_getpid());
#else
    return static_cast<long>(::getpid());
#endif
}

// Makes the entries of dir (new names, renames, removals) durable. Windows
// has no such call; its metadata journal covers it.
void flushFolderOrThrow(const fs::path& dir)
{
    const fs::path folder = dir.empty() ? fs::path(".") : dir;
    faults::reach(faults::Change::FlushFolder, folder);
#ifndef _WIN32
    Descriptor handle(openFile(folder, O_RDONLY | O_DIRECTORY));
    if (handle.get() < 0)
        throw fileFailure("cannot flush the folder %1: %2", folder, errno);
    if (::fsync(handle.get()) != 0 && errno != EINVAL)
        throw fileFailure("cannot flush the folder %1: %2", folder, errno);
#endif
}

// A short hidden name beside target, unique in this process and among
// processes: ".tavrel-<pid>-<n>.tmp". Short, so that any target whose name
// fits the file system has a temporary twin that fits too.
fs::path temporaryBeside(const fs::path& target)
{
    static std::atomic<unsigned long> counter{0};
    const auto number = ++counter;
    return target.parent_path()
           / (std::string(temporaryPrefix) + std::to_string(processId()) + "-" + std::to_string(number)
              + std::string(temporarySuffix));
}

// Renames temporary over target, past the fault point of the rename.
void renameOver(const fs::path& temporary, const fs::path& target)
{
    faults::reach(faults::Change::Rename, target);
    std::error_code error;
    fs::rename(temporary, target, error);
    if (error)
        throw fileFailure("cannot write %1: %2", target, error.value());
}

// Writes what fill() produces into a fresh temporary file beside target,
// flushes it and renames it over target. The temporary file is removed when
// anything fails.
template <typename Fill>
void replaceDurably(const fs::path& target, Fill fill)
{
    const fs::path temporary = temporaryBeside(target);
    faults::reach(faults::Change::WriteTemporary, target);
    Descriptor out(openFile(temporary, O_WRONLY | O_CREAT | O_EXCL | O_TRUNC, 0666));
    if (out.get() < 0)
        throw fileFailure("cannot write %1: %2", target, errno);
    try {
        fill(out.get());
        faults::reach(faults::Change::FlushFile, target);
        if (TAVREL_FSYNC(out.get()) != 0)
            throw fileFailure("cannot write %1: %2", target, errno);
        if (out.close() != 0)
            throw fileFailure("cannot write %1: %2", target, errno);
        renameOver(temporary, target);
    } catch (...) {
        // The failure goes on once the temporary file is gone.
        std::error_code ignored;
        fs::remove(temporary, ignored);
        throw;
    }
    flushFolderOrThrow(target.parent_path());
}

// Starts writing a large file that is flushed later on to the disk now,
// without waiting: the flush of its group then has less left to do.
void startWriteBack(int fd)
{
#ifdef __linux__
    constexpr off_t worthIt = 64 * 1024;
    struct stat about {};
    if (::fstat(fd, &about) == 0 && about.st_size >= worthIt)
        (void)::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
#else
    (void)fd;
#endif
}

// Writes a new file (never over an existing one), flushed or not; removes
// what it wrote when the write fails.
void writeNew(const fs::path& path, std::string_view bytes, bool flush)
{
    faults::reach(faults::Change::WriteNew, path);
    int error = 0;
    {
        Descriptor out(openFile(path, O_WRONLY | O_CREAT | O_EXCL, 0666));
        if (out.get() < 0)
            throw fileFailure("cannot write %1: %2", path, errno);
        error = writeAll(out.get(), bytes.data(), bytes.size());
        if (error == 0 && !flush)
            startWriteBack(out.get());
        if (error == 0 && flush) {
            faults::reach(faults::Change::FlushFile, path);
            if (TAVREL_FSYNC(out.get()) != 0)
                error = errno;
        }
        if (out.close() != 0 && error == 0)
            error = errno;
    }
    if (error != 0) {
        std::error_code ignored;
        fs::remove(path, ignored);
        throw fileFailure("cannot write %1: %2", path, error);
    }
}

}  // namespace

bool FileSystem::exists(const fs::path& path)
{
    std::error_code error;
    return fs::exists(fs::symlink_status(path, error));
}

bool FileSystem::isDirectory(const fs::path& path)
{
    std::error_code error;
    return fs::is_directory(path, error);
}

bool FileSystem::isRegularFile(const fs::path& path)
{
    std::error_code error;
    return fs::is_regular_file(path, error);
}

std::vector<std::string> FileSystem::listFiles(const fs::path& dir)
{
    std::error_code error;
    fs::directory_iterator entries(dir, error);
    if (error)
        throw fileFailure("cannot read the folder %1: %2", dir, error.value());
    std::vector<std::string> names;
    // Stepping on may fail too (a failing disk or share): the same Failure
    // as at the start, not the library's own exception.
    for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
        std::error_code typeError;
        if (entries->is_regular_file(typeError))
            names.push_back(entries->path().filename().string());
    }
    if (error)
        throw fileFailure("cannot read the folder %1: %2", dir, error.value() ? error.value() : EIO);
    return names;
}

std::vector<std::string> FileSystem::listFolders(const fs::path& dir)
{
    std::vector<std::string> names;
    std::error_code error;
    fs::directory_iterator entries(dir, error);
    for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
        const auto& entry = *entries;
        std::error_code kind;
        if (entry.is_symlink(kind) || !entry.is_directory(kind))
            continue;
        names.push_back(entry.path().filename().string());
    }
    if (error)
        throw fileFailure("cannot read %1: %2", dir, error.value() ? error.value() : EIO);
    return names;
}

std::string FileSystem::readFile(const fs::path& path)
{
    Descriptor in(openFile(path, O_RDONLY));
    if (in.get() < 0)
        throw fileFailure("cannot read %1: %2", path, errno);
    std::string content;
    readChunks(in.get(), path, [&](const char* data, std::size_t size) { content.append(data, size); });
    return content;
}

void FileSystem::createDirectory(const fs::path& dir)
{
    createDirectoryUnflushed(dir);
    flushFolderOrThrow(dir.parent_path());
}

void FileSystem::createDirectoryUnflushed(const fs::path& dir)
{
    faults::reach(faults::Change::CreateFolder, dir);
    std::error_code error;
    fs::create_directory(dir, error);
    if (error || !fs::is_directory(dir))
        throw fileFailure("cannot create the folder %1: %2", dir, error ? error.value() : ENOTDIR);
}

void FileSystem::writeFile(const fs::path& target, std::string_view bytes)
{
    replaceDurably(target, [&](int fd) { writeAllOrThrow(fd, bytes.data(), bytes.size(), target); });
}

namespace {

// Copies what is left of in to out, byte for byte.
void copyContent(int in, int out, const fs::path& source, const fs::path& target)
{
#ifdef __linux__
    // Let the kernel copy; fall back to reading and writing where it cannot.
    // Copying stops at the size the source had (or at its end, if sooner).
    struct stat about {};
    off_t left = ::fstat(in, &about) == 0 ? about.st_size : -1;
    for (;;) {
        if (left == 0)
            return;
        const auto copied = ::copy_file_range(in, nullptr, out, nullptr, 1 << 30, 0);
        if (copied > 0) {
            if (left > 0)
                left = std::max<off_t>(left - copied, 0);
            continue;
        }
        if (copied == 0)
            return;
        if (errno == EINTR)
            continue;
        if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP)
            throw fileFailure("cannot write %1: %2", target, errno);
        if (::lseek(in, 0, SEEK_SET) != 0 || ::ftruncate(out, 0) != 0 || ::lseek(out, 0, SEEK_SET) != 0)
            throw fileFailure("cannot write %1: %2", target, errno);
        break;
    }
#endif
    readChunks(in, source, [&](const char* data, std::size_t size) { writeAllOrThrow(out, data, size, target); });
}

// The copy is the picture: it keeps its date and permission bits. Answers
// why it could not, or an empty message.
Message keepDateAndPermissions(int source, int target, const fs::path& sourcePath, const fs::path& targetPath)
{
    const auto notKept = [&](int err) {
        return fileFailure("cannot keep the date and permissions of %1: %2", targetPath, err).message();
    };
    try {
        faults::reach(faults::Change::KeepDate, targetPath);
    } catch (const Failure& failure) {
        return failure.message();
    }
#ifdef _WIN32
    (void)source;
    (void)target;
    std::error_code error;
    const auto time = fs::last_write_time(sourcePath, error);
    if (!error)
        fs::last_write_time(targetPath, time, error);
    if (!error)
        fs::permissions(targetPath, fs::status(sourcePath, error).permissions(), error);
    return error ? notKept(error.value()) : Message();
#else
    (void)sourcePath;
    struct stat about {};
    if (::fstat(source, &about) != 0)
        return notKept(errno);
    const struct timespec times[2] = {about.st_atim, about.st_mtim};
    if (::futimens(target, times) != 0)
        return notKept(errno);
    if (::fchmod(target, about.st_mode & 07777) != 0)
        return notKept(errno);
    return {};
#endif
}

}  // namespace

Message FileSystem::copyFile(const fs::path& source, const fs::path& target)
{
    Descriptor in(openFile(source, O_RDONLY));
    if (in.get() < 0)
        throw fileFailure("cannot read %1: %2", source, errno);
    Message notKept;
    replaceDurably(target, [&](int fd) {
        copyContent(in.get(), fd, source, target);
        notKept = keepDateAndPermissions(in.get(), fd, source, target);
    });
    return notKept;
}

Message FileSystem::copyNewFile(const fs::path& source, const fs::path& target)
{
    Descriptor in(openFile(source, O_RDONLY));
    if (in.get() < 0)
        throw fileFailure("cannot read %1: %2", source, errno);
    faults::reach(faults::Change::WriteNew, target);
    Descriptor out(openFile(target, O_WRONLY | O_CREAT | O_EXCL, 0666));
    if (out.get() < 0)
        throw fileFailure("cannot write %1: %2", target, errno);
    try {
        copyContent(in.get(), out.get(), source, target);
        Message notKept = keepDateAndPermissions(in.get(), out.get(), source, target);
        startWriteBack(out.get());
        if (out.close() != 0)
            throw fileFailure("cannot write %1: %2", target, errno);
        return notKept;
    } catch (...) {
        std::error_code ignored;
        fs::remove(target, ignored);
        throw;
    }
}

void FileSystem::writeNewFileUnflushed(const fs::path& path, std::string_view bytes)
{
    writeNew(path, bytes, false);
}

namespace {

// The file each temporary file of writeTemporaryUnflushed will replace, so
// that its flush passes the fault point of the file it is about.
std::mutex replacingMutex;
std::map<fs::path, fs::path> replacing;

fs::path replacedBy(const fs::path& file)
{
    const std::lock_guard<std::mutex> lock(replacingMutex);
    const auto found = replacing.find(file);
    return found == replacing.end() ? file : found->second;
}

void forget(const fs::path& temporary)
{
    const std::lock_guard<std::mutex> lock(replacingMutex);
    replacing.erase(temporary);
}

}  // namespace

fs::path FileSystem::writeTemporaryUnflushed(const fs::path& target, std::string_view bytes)
{
    const fs::path temporary = temporaryBeside(target);
    faults::reach(faults::Change::WriteTemporary, target);
    int error = 0;
    {
        Descriptor out(openFile(temporary, O_WRONLY | O_CREAT | O_EXCL, 0666));
        if (out.get() < 0)
            throw fileFailure("cannot write %1: %2", target, errno);
        error = writeAll(out.get(), bytes.data(), bytes.size());
        if (out.close() != 0 && error == 0)
            error = errno;
    }
    if (error != 0) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        throw fileFailure("cannot write %1: %2", target, error);
    }
    const std::lock_guard<std::mutex> lock(replacingMutex);
    replacing[temporary] = target;
    return temporary;
}

void FileSystem::replaceWith(const fs::path& temporary, const fs::path& target)
{
    forget(temporary);
    try {
        renameOver(temporary, target);
    } catch (...) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        throw;
    }
}

void FileSystem::flushAll(const std::vector<fs::path>& files, const std::vector<fs::path>& folders)
{
    for (const auto& file : files)
        faults::reach(faults::Change::FlushFile, replacedBy(file));
    for (const auto& folder : folders)
        faults::reach(faults::Change::FlushFolder, folder);
#ifdef __linux__
    // One flush of each file system makes every file and folder entry on it
    // durable: far cheaper than one flush per file for a group of pictures.
    std::vector<dev_t> flushed;
    const auto flushFileSystemOf = [&](const fs::path& path) {
        struct stat about {};
        if (::stat(path.c_str(), &about) != 0)
            throw fileFailure("cannot flush %1: %2", path, errno);
        if (std::find(flushed.begin(), flushed.end(), about.st_dev) != flushed.end())
            return;
        Descriptor handle(openFile(path, O_RDONLY));
        if (handle.get() < 0)
            throw fileFailure("cannot flush %1: %2", path, errno);
        if (::syncfs(handle.get()) != 0)
            throw fileFailure("cannot flush %1: %2", path, errno);
        flushed.push_back(about.st_dev);
    };
    for (const auto& folder : folders)
        flushFileSystemOf(folder);
    // A file is on its folder's file system: each folder is looked at once.
    std::vector<fs::path> seen = folders;
    for (const auto& file : files) {
        const fs::path folder = file.parent_path();
        if (std::find(seen.begin(), seen.end(), folder) != seen.end())
            continue;
        flushFileSystemOf(folder);
        seen.push_back(folder);
    }
#else
    for (const auto& file : files)
        flushFile(file);
    for (const auto& folder : folders)
        flushFolder(folder);
#endif
}

namespace {

// Removes a file (never a folder); a file already gone counts as removed.
void removeOne(const fs::path& path)
{
#ifdef _WIN32
    std::error_code error;
    if (fs::is_directory(fs::symlink_status(path, error)))
        throw fileFailure("cannot delete %1: %2", path, EISDIR);
    if (fs::remove(path, error); error)
        throw fileFailure("cannot delete %1: %2", path, error.value());
#else
    if (::unlink(path.c_str()) != 0 && errno != ENOENT)
        throw fileFailure("cannot delete %1: %2", path, errno);  // a folder gives EISDIR
#endif
}

}  // namespace

void FileSystem::removeFile(const fs::path& path)
{
    faults::reach(faults::Change::Remove, path);
    removeOne(path);
}

std::vector<Message> FileSystem::removeFiles(const std::vector<fs::path>& paths)
{
    // The fault points are passed in order, on this thread, so that a test
    // sees the changes of a batch as it would see them one by one.
    std::vector<Message> failures(paths.size());
    std::vector<std::size_t> due;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        try {
            faults::reach(faults::Change::Remove, paths[i]);
            due.push_back(i);
        } catch (const std::exception& error) {
            failures[i] = errorMessage(error);
        }
    }
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        for (std::size_t k = next++; k < due.size(); k = next++) {
            try {
                removeOne(paths[due[k]]);
            } catch (const std::exception& error) {
                failures[due[k]] = errorMessage(error);
            }
        }
    };
    // A removal may wait for the disk (a file system that discards the
    // blocks it frees does at once); on several threads those waits overlap.
    constexpr std::size_t filesPerThread = 16;
    const std::size_t helpers = std::min<std::size_t>(15, due.size() / filesPerThread);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < helpers; ++i) {
        try {
            threads.emplace_back(work);
        } catch (const std::system_error&) {
            break;  // fewer helpers: the rest is done here
        }
    }
    work();
    for (auto& thread : threads)
        thread.join();
    return failures;
}

void FileSystem::writeNewFile(const fs::path& path, std::string_view bytes)
{
    writeNew(path, bytes, true);
}

void FileSystem::flushFile(const fs::path& path)
{
    faults::reach(faults::Change::FlushFile, path);
    Descriptor file(openFile(path, O_RDONLY));
    if (file.get() < 0)
        throw fileFailure("cannot flush %1: %2", path, errno);
    if (TAVREL_FSYNC(file.get()) != 0)
        throw fileFailure("cannot flush %1: %2", path, errno);
}

void FileSystem::flushFolder(const fs::path& dir)
{
    flushFolderOrThrow(dir);
}

bool isTemporaryName(std::string_view name)
{
    const auto endsWith = [&](std::string_view end) {
        return name.size() >= end.size() && name.substr(name.size() - end.size()) == end;
    };
    if (name.substr(0, temporaryPrefix.size()) == temporaryPrefix && endsWith(temporarySuffix))
        return true;
    // Earlier versions named them ".<target>.tavrel-<digits>".
    const auto mark = name.rfind(".tavrel-");
    if (name.empty() || name[0] != '.' || mark == std::string_view::npos || mark == 0)
        return false;
    const auto digits = name.substr(mark + 8);
    return !digits.empty() && digits.find_first_not_of("0123456789") == std::string_view::npos;
}

int writeFileUnflushed(const fs::path& path, const void* data, std::size_t size)
{
    faults::reach(faults::Change::WriteNew, path);
    int error = 0;
    {
        Descriptor out(openFile(path, O_WRONLY | O_CREAT | O_TRUNC, 0666));
        if (out.get() < 0)
            return errno;
        error = writeAll(out.get(), static_cast<const char*>(data), size);
        if (error == 0)
            startWriteBack(out.get());
        if (out.close() != 0 && error == 0)
            error = errno;
    }
    if (error != 0) {
        std::error_code ignored;
        fs::remove(path, ignored);
    }
    return error;
}

void addFolderOnce(std::vector<fs::path>& folders, const fs::path& folder)
{
    if (std::find(folders.begin(), folders.end(), folder) == folders.end())
        folders.push_back(folder);
}

FileSystem& realFileSystem()
{
    static FileSystem files;
    return files;
}

bool sameBytes(FileSystem& files, const fs::path& a, const fs::path& b)
{
    if (!files.isRegularFile(a) || !files.isRegularFile(b))
        return false;
    std::error_code error;
    if (fs::file_size(a, error) != fs::file_size(b, error) || error)
        return false;
    return files.readFile(a) == files.readFile(b);
}

// --- Single files

std::optional<FileAttributes> fileAttributes(const fs::path& file)
{
    std::error_code error;
    const auto status = fs::status(file, error);
    if (error || !fs::exists(status))
        return std::nullopt;
    FileAttributes kept;
    kept.permissions = status.permissions();
#ifdef _WIN32
    kept.modified = fs::last_write_time(file, error);
#else
    struct stat info {};
    if (::stat(file.c_str(), &info) == 0) {
        kept.times[0] = info.st_atim;
        kept.times[1] = info.st_mtim;
    }
#endif
    return kept;
}

void giveAttributes(const fs::path& file, const FileAttributes& kept)
{
    std::error_code ignored;
#ifndef _WIN32
    ::utimensat(AT_FDCWD, file.c_str(), kept.times, 0);
#else
    fs::last_write_time(file, kept.modified, ignored);
#endif
    fs::permissions(file, kept.permissions, ignored);
}

std::uintmax_t fileSize(const fs::path& file)
{
    std::error_code error;
    const auto size = fs::file_size(file, error);
    if (error)
        throw fileFailure("cannot read %1: %2", file, error.value());
    return size;
}

void removeToReplace(const fs::path& file)
{
    std::error_code error;
    if (fs::is_directory(file, error))
        throw fileFailure("cannot replace %1: %2", file, EISDIR);
    fs::remove(file, error);
    if (error)
        throw fileFailure("cannot delete %1: %2", file, error.value());
}

void removeLeftover(const fs::path& file)
{
    std::error_code ignored;
    fs::remove(file, ignored);
}

EntryKind entryKind(const fs::path& path)
{
    std::error_code error;
    const auto status = fs::symlink_status(path, error);
    if (error || !fs::exists(status))
        return EntryKind::None;
    if (fs::is_directory(status))
        return EntryKind::Folder;
    return fs::is_symlink(status) ? EntryKind::Link : EntryKind::Other;
}

std::optional<fs::path> linkTarget(const fs::path& link)
{
    std::error_code error;
    fs::path target = fs::read_symlink(link, error);
    if (error)
        return std::nullopt;
    return target;
}

// --- end of single files

}  // namespace tavrel

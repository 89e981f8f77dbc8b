/*
 * Takes an exclusive, non-blocking lock on a file and retries it every 50 ms until patience runs
 * out. POSIX uses flock and Windows uses LockFileEx over the first byte, both behind three helpers
 * that pass the open file as an intptr_t. take() creates the folder and the file, then polls; when
 * it gives up it closes the file and leaves handle_ at -1. The throwing constructor turns a
 * refusal into the busy failure, and tryTake() turns it into an empty optional. The lock lasts
 * while the handle stays open: the destructor closes it, and a move hands it over.
 */
#include "platform/sitelock.h"

#include "platform/failure.h"

#include <cerrno>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace tavrel {

namespace {

Failure busyFailure(const std::filesystem::path& siteFolder)
{
    return Failure(Message("another Tavrel is working on the site folder %1; nothing was changed. Try again when it "
                           "has finished",
                           displayPath(siteFolder)));
}

#ifdef _WIN32
intptr_t openLockFile(const std::filesystem::path& file)
{
    HANDLE handle = CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    // -1 stands for failure on both platforms, so take() tests handle_ < 0 either way.
    return handle == INVALID_HANDLE_VALUE ? -1 : reinterpret_cast<intptr_t>(handle);
}
bool lockNow(intptr_t handle)
{
    OVERLAPPED at{};
    return LockFileEx(reinterpret_cast<HANDLE>(handle), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                      &at);
}
void closeLockFile(intptr_t handle)
{
    CloseHandle(reinterpret_cast<HANDLE>(handle));
}
#else
intptr_t openLockFile(const std::filesystem::path& file)
{
    return ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
}
bool lockNow(intptr_t handle)
{
    // A signal that interrupts flock is retried. Any other error, including a lock held by another
    // process, reads as busy.
    while (::flock(static_cast<int>(handle), LOCK_EX | LOCK_NB) != 0) {
        if (errno != EINTR)
            return false;
    }
    return true;
}
void closeLockFile(intptr_t handle)
{
    ::close(static_cast<int>(handle));
}
#endif

}  // namespace

bool SiteLock::take(const std::filesystem::path& lockFile, std::chrono::milliseconds patience)
{
    std::error_code error;
    std::filesystem::create_directories(lockFile.parent_path(), error);
    if (error) {
        std::error_code ignored;
        // A file in the way reads as "Not a directory": say what it is.
        if (std::filesystem::exists(lockFile.parent_path(), ignored))
            throw Failure(Message("cannot create the folder %1: a file of that name is in the way",
                                  displayPath(lockFile.parent_path())));
        throw fileFailure("cannot create the folder %1: %2", lockFile.parent_path(), error.value());
    }
    handle_ = openLockFile(lockFile);
    if (handle_ < 0)
        throw fileFailure("cannot lock the site folder with %1: %2", lockFile, errno);
    const auto giveUpAt = std::chrono::steady_clock::now() + patience;
    for (;;) {
        if (lockNow(handle_))
            return true;
        // With a patience of zero, as tryTake() passes it, the lock is tried exactly once before
        // giving up.
        if (std::chrono::steady_clock::now() >= giveUpAt)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // handle_ goes back to -1 after the close, so the destructor never closes the same handle a
    // second time.
    closeLockFile(handle_);
    handle_ = -1;
    return false;
}

SiteLock::SiteLock(const std::filesystem::path& lockFile, const std::filesystem::path& siteFolder,
                   std::chrono::milliseconds patience)
{
    if (!take(lockFile, patience))
        throw busyFailure(siteFolder);
}

std::optional<SiteLock> SiteLock::tryTake(const std::filesystem::path& lockFile)
{
    SiteLock lock;
    if (!lock.take(lockFile, std::chrono::milliseconds(0)))
        return std::nullopt;
    // The moved-from local is left with handle_ -1, so its destructor closes nothing.
    return std::optional<SiteLock>(std::move(lock));
}

SiteLock::SiteLock(SiteLock&& other) noexcept : handle_(other.handle_)
{
    other.handle_ = -1;
}

SiteLock::~SiteLock()
{
    if (handle_ >= 0)
        closeLockFile(handle_);
}

}  // namespace tavrel

#pragma once
// One writer per site folder. Every command that changes a site folder holds
// its site lock: an exclusive lock on a file of the program folder, which the
// operating system releases when the holder ends, however it ends, so a
// crash never leaves a stale lock behind.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>

namespace tavrel {

class SiteLock {
public:
    // Takes the lock on lockFile (creating the file and its folder when
    // missing), waiting up to patience for another holder to let go. Throws
    // Failure naming siteFolder when the lock is still held then, or when
    // the lock file cannot be made.
    SiteLock(const std::filesystem::path& lockFile, const std::filesystem::path& siteFolder,
             std::chrono::milliseconds patience);
    ~SiteLock();
    SiteLock(const SiteLock&) = delete;
    SiteLock& operator=(const SiteLock&) = delete;

    // Takes the lock only when nobody holds it; nothing otherwise.
    static std::optional<SiteLock> tryTake(const std::filesystem::path& lockFile);

    SiteLock(SiteLock&& other) noexcept;

private:
    SiteLock() = default;
    bool take(const std::filesystem::path& lockFile, std::chrono::milliseconds patience);
    std::intptr_t handle_ = -1;
};

// How long a command waits for another one on the same site by default.
inline constexpr std::chrono::milliseconds siteLockPatience{5000};

}  // namespace tavrel

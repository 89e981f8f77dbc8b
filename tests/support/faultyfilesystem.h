#pragma once
// A file system whose N-th change (create a folder, write, copy or delete a
// file) fails the way a full disk does, for tests of what a failure leaves.

#include "platform/failure.h"
#include "platform/filesystem.h"

#include <atomic>
#include <cerrno>

namespace tavrel::test {

class FaultyFileSystem : public FileSystem {
public:
    // failAt 0 never fails; otherwise the failAt-th change throws.
    explicit FaultyFileSystem(int failAt = 0, int error = ENOSPC) : failAt_(failAt), error_(error) {}

    int changes() const { return changes_; }

    void createDirectory(const fs::path& dir) override
    {
        check("create the folder", dir);
        FileSystem::createDirectory(dir);
    }
    void writeFile(const fs::path& target, std::string_view bytes) override
    {
        check("write", target);
        FileSystem::writeFile(target, bytes);
    }
    void copyFile(const fs::path& source, const fs::path& target) override
    {
        check("write", target);
        FileSystem::copyFile(source, target);
    }
    void removeFile(const fs::path& path) override
    {
        // Clean-up after the failure itself still works, like on a full disk.
        if (failed_) {
            FileSystem::removeFile(path);
            return;
        }
        check("delete", path);
        FileSystem::removeFile(path);
    }

private:
    void check(const char* action, const fs::path& path)
    {
        if (++changes_ == failAt_) {
            failed_ = true;
            throw fileFailure(action, path, error_);
        }
    }

    int failAt_;
    int error_;
    std::atomic<int> changes_ = 0;  // the backup is copied on a thread of its own
    std::atomic<bool> failed_ = false;
};

}  // namespace tavrel::test

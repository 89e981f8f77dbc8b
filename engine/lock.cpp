#include "engine/engine.h"

#include "engine/keydraw.h"
#include "engine/mosaicstage.h"
#include "engine/pagefiles.h"
#include "platform/failure.h"

#include <cerrno>
#include <future>

namespace tavrel {

namespace {

// The files a lock has written so far; removed again unless the lock
// completes, so that a failed lock leaves the picture as it was.
class WrittenFiles {
public:
    explicit WrittenFiles(FileSystem& files) : files_(files) {}
    WrittenFiles(const WrittenFiles&) = delete;
    WrittenFiles& operator=(const WrittenFiles&) = delete;
    ~WrittenFiles()
    {
        if (committed_)
            return;
        for (auto it = paths_.rbegin(); it != paths_.rend(); ++it) {
            try {
                files_.removeFile(*it);
            } catch (const Failure&) {
                // The lock's own failure is what gets reported; a leftover
                // tile or page is harmless next to the whole picture.
            }
        }
    }
    void add(const fs::path& path) { paths_.push_back(path); }
    void commit() { committed_ = true; }

private:
    FileSystem& files_;
    std::vector<fs::path> paths_;
    bool committed_ = false;
};

// Copies the picture into the backup folder on another thread while the
// lock cuts and copies it, so the wait for the disk costs no time.
class BackupCopy {
public:
    BackupCopy(FileSystem& files, const fs::path& picture, const fs::path& backup)
    {
        auto copy = [&files, picture, backup] { files.copyFile(picture, backup); };
        try {
            copying_ = std::async(std::launch::async, copy);
        } catch (const std::system_error&) {
            copy();  // no second thread to be had
        }
    }
    BackupCopy(const BackupCopy&) = delete;
    BackupCopy& operator=(const BackupCopy&) = delete;
    ~BackupCopy()
    {
        if (!copying_.valid())
            return;
        try {
            copying_.get();
        } catch (const Failure&) {
            // The lock is failing already, and says why.
        }
    }
    // Returns once the backup is on disk; throws the copy's Failure.
    void finish()
    {
        if (copying_.valid())
            copying_.get();
    }

private:
    std::future<void> copying_;
};

void ensureFolder(FileSystem& files, const fs::path& folder)
{
    if (!files.isDirectory(folder))
        files.createDirectory(folder);
}

}  // namespace

fs::path tileFolder(const EngineContext& context)
{
    return context.workingfolder / std::string(tileFolderName);
}

void checktilefolder(const EngineContext& context)
{
    const fs::path folder = tileFolder(context);
    if (context.files.isDirectory(folder))
        return;
    context.files.createDirectory(folder);
    context.files.writeFile(folder / "index.htm", guardPageText());
}

bool lockpicture(const LockRequest& request, const EngineContext& context)
{
    FileSystem& files = context.files;
    const fs::path picture = context.workingfolder / request.name;
    const fs::path page = context.workingfolder / (request.name + std::string(pageSuffix));
    const fs::path script = context.workingfolder / (request.name + std::string(scriptSuffix));

    // A locked picture is locked again with new keys; without its backup the
    // unlock has said why and nothing more is done.
    if (request.locked) {
        if (!unlockpicture(request, context))
            return false;
    } else if (files.exists(page)) {
        throw Failure(page.filename().string() + " already protects a picture of this name; unlock it before locking "
                      + request.name + " again");
    }
    if (!files.isRegularFile(picture))
        throw fileFailure("read", picture, ENOENT);

    checktilefolder(context);
    context.random.seedFromTimeOfDay();
    const fs::path backup = backupPath(context, request.name);
    ensureFolder(files, backupFolder(context.programFolder));
    ensureFolder(files, backup.parent_path());

    const DrawnKeys keys = drawKeys(context.options.KeyLength, tileFolder(context), files, context.random);

    WrittenFiles written(files);
    // An older backup here is this picture's own from an earlier lock that was
    // undone (its page is gone), so it may be replaced.
    if (!files.exists(backup))
        written.add(backup);
    BackupCopy backupCopy(files, picture, backup);

    MosaicOutcome mosaic;
    if (request.isJpeg) {
        mosaic = runMosaicStage(request, keys.tileKey, context);
        for (const auto& tile : mosaic.tiles)
            written.add(tile);
    }
    try {
        if (!mosaic.written) {
            const fs::path tile = tileFolder(context) / (keys.tileKey + (request.isJpeg ? ".jpg" : ".gif"));
            written.add(tile);
            files.copyFile(picture, tile);
        }

        written.add(script);
        files.writeFile(
            script, pageScriptText(keys.scrambleKey, keys.scrambledTileKey, mosaic.rows, mosaic.cols, request.isJpeg));
        written.add(page);
        files.writeFile(page, protectedPageText(request.name));

        // The picture leaves the site folder only once its backup is on disk.
        backupCopy.finish();
        files.removeFile(picture);
    } catch (const Failure&) {
        finishCheck(mosaic, context.messages);  // what the reader found still counts
        throw;
    }
    finishCheck(mosaic, context.messages);
    written.commit();
    return true;
}

}  // namespace tavrel

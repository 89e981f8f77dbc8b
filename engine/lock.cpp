#include "engine/engine.h"

#include "engine/backuprecord.h"
#include "engine/journal.h"
#include "engine/keydraw.h"
#include "engine/keys.h"
#include "engine/mosaicstage.h"
#include "engine/pagefiles.h"
#include "engine/pagescript.h"
#include "engine/recovery.h"
#include "imaging/metadata.h"
#include "platform/failure.h"

#include <cerrno>
#include <future>

namespace tavrel {

namespace {

// Copies the picture into the backup folder on another thread while the
// lock cuts it, so the wait for the disk costs no time.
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
    ~BackupCopy() { waitQuietly(); }

    // Returns once the backup is on disk; throws the copy's failure.
    void finish()
    {
        if (copying_.valid())
            copying_.get();
    }

    // Waits for the copy when the lock is failing anyway: its own failure is
    // the one reported, and nothing may still write once it is undone.
    void waitQuietly() noexcept
    {
        if (!copying_.valid())
            return;
        try {
            copying_.get();
        } catch (const std::exception&) {
        }
    }

private:
    std::future<void> copying_;
};

void ensureFolder(FileSystem& files, const fs::path& folder)
{
    if (!files.isDirectory(folder))
        files.createDirectory(folder);
}

// A cut coarser by one step: the longer side loses half its tiles.
void coarsen(MosaicCut& cut)
{
    if (cut.cols >= cut.rows && cut.cols > 1)
        cut.cols /= 2;
    else
        cut.rows /= 2;
}

// Draws keys for the cut, making the cut coarser while the tile folder has
// no room for its names. Throws, having written nothing, when even a picture
// stored whole finds no free name.
DrawnKeys drawKeysFor(MosaicCut& cut, const EngineContext& context, const TakenNames& taken, const PictureFiles& set)
{
    for (;;) {
        const auto tiles = static_cast<std::size_t>(cut.rows * cut.cols);
        if (auto keys = drawKeys(context.options.KeyLength, tiles, taken, context.random))
            return *keys;
        if (tiles <= 1)
            throw Failure("the tile folder " + displayPath(set.tileFolder)
                          + " has no free tile name left; unlock some pictures of this folder first");
        coarsen(cut);
    }
}

// The tile files a lock with these keys may write: the slicing of the cut
// and, for a cut picture, the whole key it falls back to when it cannot be
// decoded after all.
std::vector<std::string> tilesOfLock(const std::string& tileKey, const MosaicCut& cut)
{
    std::vector<std::string> names;
    const std::string extension(tileExtension(cut.format));
    const auto tiles = static_cast<std::size_t>(cut.rows * cut.cols);
    if (tiles > 1) {
        for (const auto& slice : slices(tileKey, tiles))
            names.push_back(slice + extension);
    }
    names.push_back(tileKey + extension);
    return names;
}

// The mosaic stage's reading of a picture, or a picture left whole.
MosaicCut prepareCut(const LockRequest& request, const fs::path& source, const EngineContext& context)
{
    const PictureFormat format = formatOf(request);
    if (format == PictureFormat::Jpeg || mosaicCanCut(format))
        return prepareMosaic(format, source, context);
    MosaicCut whole;
    whole.format = format;
    whole.source = source;
    return whole;
}

// Undoes (or, past its commit point, finishes) what a failing transaction
// did. What cannot be done now stays in the record for the next recovery.
void settleAfterFailure(const EngineContext& context, const JournalRecord& record) noexcept
{
    try {
        settleRecord(context, record, false);
    } catch (const std::exception&) {
    }
}

// Writes the tiles of a picture: the mosaic when it is cut, else a copy
// named by the whole key (a byte copy, or without the private metadata when
// the options say so). Returns the layout.
MosaicOutcome writeTiles(MosaicCut cut, const std::string& tileKey, const EngineContext& context,
                         const PictureFiles& set)
{
    const fs::path source = cut.source;
    const std::string extension(tileExtension(cut.format));
    MosaicOutcome mosaic = runMosaicStage(std::move(cut), tileKey, context);
    if (mosaic.written) {
        for (const auto& tile : mosaic.tiles)
            context.files.flushFile(tile);
    } else if (context.options.PrivateMetadataRemoved == optionTrue) {
        context.files.writeFile(set.tile(tileKey + extension), stripPrivateMetadata(context.files.readFile(source)));
    } else {
        context.files.copyFile(source, set.tile(tileKey + extension));
    }
    context.files.flushFolder(set.tileFolder);
    return mosaic;
}

bool relock(const LockRequest& request, const EngineContext& context, const PictureFiles& set)
{
    FileSystem& files = context.files;
    if (!files.isRegularFile(set.backup)) {
        context.messages.warning("Can't backup file because backup directory has been damaged");
        return false;
    }
    // The old lock stays whole until the new page script replaces the old
    // one; only then are the old tiles removed.
    JournalEntry entry;
    entry.operation = Operation::Relock;
    entry.name = request.name;
    const auto oldKeys = files.isRegularFile(set.script) ? readPageScriptKeys(files.readFile(set.script))
                                                         : std::variant<PageScriptKeys, std::string>("it is missing");
    if (const auto* keys = std::get_if<PageScriptKeys>(&oldKeys)) {
        const std::string tileKey = decrypt(keys->scrambleKey, keys->scrambledTileKey);
        for (const auto& slice : slices(tileKey, static_cast<std::size_t>(keys->rows * keys->cols)))
            entry.oldTiles.push_back(slice + keys->tileExtension);
    } else {
        context.messages.warning("The page script " + set.script.filename().string()
                                 + " is damaged: " + std::get<std::string>(oldKeys) + ". " + request.name
                                 + " is locked again; its old tiles were left in " + std::string(tileFolderName) + ".");
    }

    checktilefolder(context);
    context.random.seedFromTimeOfDay();
    MosaicCut cut = prepareCut(request, set.backup, context);
    const TakenNames taken = TakenNames::of(files, set.tileFolder);
    const DrawnKeys keys = drawKeysFor(cut, context, taken, set);
    entry.newKey2 = keys.scrambledTileKey;
    entry.newTiles = tilesOfLock(keys.tileKey, cut);

    JournalRecord record{{}, context.workingfolder, {entry}};
    writeRecord(files, journalFolder(context.workingfolder, context.programFolder), record);
    MosaicOutcome mosaic;
    try {
        const std::string extension(tileExtension(cut.format));
        mosaic = writeTiles(std::move(cut), keys.tileKey, context, set);
        // The commit point: the new script replaces the old one at once.
        files.writeFile(set.script,
                        pageScriptText(keys.scrambleKey, keys.scrambledTileKey, mosaic.rows, mosaic.cols, extension));
        for (const auto& tile : entry.oldTiles) {
            if (files.exists(set.tile(tile)))
                files.removeFile(set.tile(tile));
        }
        files.flushFolder(set.tileFolder);
        removeRecord(files, record);
    } catch (const std::exception&) {
        finishCheck(mosaic, context.messages);
        settleAfterFailure(context, record);
        throw;
    }
    finishCheck(mosaic, context.messages);
    return true;
}

}  // namespace

PictureFormat formatOf(const LockRequest& request)
{
    if (request.isJpeg)
        return PictureFormat::Jpeg;
    return pictureFormatOf(request.name).value_or(PictureFormat::Gif);
}

void checktilefolder(const EngineContext& context)
{
    const fs::path folder = tileFolderOf(context.workingfolder);
    const fs::path guard = folder / std::string(guardPageName);
    if (!context.files.isDirectory(folder))
        context.files.createDirectory(folder);
    if (!context.files.exists(guard))
        context.files.writeFile(guard, guardPageText());
}

bool lockpicture(const LockRequest& request, const EngineContext& context)
{
    FileSystem& files = context.files;
    const PictureFiles set = filesOf(context, request.name);
    if (request.locked)
        return relock(request, context, set);

    // Never overwrite a page or a script of this name, whoever wrote it.
    if (const auto page = findIgnoringCase(files, context.workingfolder, set.page.filename().string()))
        throw Failure(page->filename().string() + " already protects a picture of this name; unlock it before locking "
                      + request.name + " again");
    if (const auto script = findIgnoringCase(files, context.workingfolder, set.script.filename().string()))
        throw Failure(script->filename().string()
                      + " is already in the folder and would be replaced by the page script; rename it, then lock "
                      + request.name + " again");
    if (!files.isRegularFile(set.picture))
        throw fileFailure("read", set.picture, ENOENT);

    checktilefolder(context);
    context.random.seedFromTimeOfDay();
    ensureFolder(files, backupFolder(context.programFolder));
    ensureFolder(files, set.backup.parent_path());

    MosaicCut cut = prepareCut(request, set.picture, context);
    const TakenNames taken = TakenNames::of(files, set.tileFolder);
    const DrawnKeys keys = drawKeysFor(cut, context, taken, set);

    JournalEntry entry;
    entry.operation = Operation::Lock;
    entry.name = request.name;
    // An older backup here is this picture's own from an earlier lock that
    // was undone (its page is gone), so it may be replaced.
    entry.backupIsNew = !files.exists(set.backup);
    entry.newKey2 = keys.scrambledTileKey;
    entry.newTiles = tilesOfLock(keys.tileKey, cut);
    JournalRecord record{{}, context.workingfolder, {entry}};
    writeRecord(files, journalFolder(context.workingfolder, context.programFolder), record);

    // In order: backup and tiles on disk, then the script, then the page,
    // whose whole text on disk is the commit point; then the picture goes.
    MosaicOutcome mosaic;
    BackupCopy backupCopy(files, set.picture, set.backup);
    try {
        const std::string extension(tileExtension(cut.format));
        mosaic = writeTiles(std::move(cut), keys.tileKey, context, set);
        files.writeNewFile(
            set.script, pageScriptText(keys.scrambleKey, keys.scrambledTileKey, mosaic.rows, mosaic.cols, extension));
        files.flushFolder(context.workingfolder);
        backupCopy.finish();
        files.writeNewFile(set.page, protectedPageText(request.name));
        files.flushFolder(context.workingfolder);
        files.removeFile(set.picture);
        files.flushFolder(context.workingfolder);
        recordBackup(context, request.name);
        removeRecord(files, record);
    } catch (const std::exception&) {
        backupCopy.waitQuietly();
        finishCheck(mosaic, context.messages);  // what the reader found still counts
        settleAfterFailure(context, record);
        throw;
    }
    finishCheck(mosaic, context.messages);
    return true;
}

}  // namespace tavrel

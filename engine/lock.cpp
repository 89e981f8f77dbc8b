#include "engine/engine.h"
#include "engine/group.h"

#include "engine/backuprecord.h"
#include "engine/journal.h"
#include "engine/keydraw.h"
#include "engine/keys.h"
#include "engine/mosaicstage.h"
#include "engine/pagefiles.h"
#include "engine/pagescript.h"
#include "engine/recovery.h"
#include "engine/responsivescript.h"
#include "imaging/metadata.h"
#include "platform/failure.h"

#include <algorithm>
#include <cerrno>
#include <map>
#include <unordered_set>

namespace tavrel {

namespace {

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
MosaicCut prepareCut(const LockRequest& request, const fs::path& source, const EngineContext& context,
                     bool firstLook = false)
{
    const PictureFormat format = formatOf(request);
    if (format == PictureFormat::Jpeg || mosaicCanCut(format))
        return prepareMosaic(format, source, context, firstLook);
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

// After the reader's message on a picture it could not read: what became
// of the picture.
void tellStoredWhole(const EngineContext& context, const std::string& name)
{
    context.messages.warning(name + " is locked, stored whole in one tile");
}

bool relock(const LockRequest& request, const EngineContext& context, const PictureFiles& set, FolderNames* names)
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
        entry.oldTiles = tileFilesOf(*keys);
    } else {
        context.messages.warning("The page script " + set.script.filename().string()
                                 + " is damaged: " + std::get<std::string>(oldKeys) + ". " + request.name
                                 + " is locked again; its old tiles were left in " + std::string(tileFolderName) + ".");
    }

    checktilefolder(context);
    context.random.seedFromTimeOfDay();
    MosaicCut cut = prepareCut(request, set.backup, context);
    // The tile folder is read once for a whole command's relocks.
    FolderNames ownNames;
    FolderNames& inUse = names ? *names : ownNames;
    inUse.readOnce(context);
    TakenNames& taken = inUse.tiles;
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
        files.writeFile(set.script, lockScriptText(context.options, keys.scrambleKey, keys.scrambledTileKey, mosaic,
                                                   extension, set.backup, files));
        // The page follows the page script's kind; either page shows either script.
        const std::string page = lockPageText(context.options, request.name);
        if (files.isRegularFile(set.page) && files.readFile(set.page) != page)
            files.writeFile(set.page, page);
        for (const auto& tile : entry.newTiles)
            taken.add(tile);
        for (const auto& tile : entry.oldTiles) {
            if (files.exists(set.tile(tile)))
                files.removeFile(set.tile(tile));
            if (std::find(entry.newTiles.begin(), entry.newTiles.end(), tile) == entry.newTiles.end())
                taken.remove(tile);
        }
    } catch (const std::exception&) {
        finishCheck(mosaic, context.messages);
        settleAfterFailure(context, record);
        throw;
    }
    if (finishCheck(mosaic, context.messages))
        tellStoredWhole(context, request.name);
    try {
        // The new lock is whole since its script was written.
        files.flushFolder(set.tileFolder);
        removeRecord(files, record);
    } catch (const std::exception& error) {
        warnRecordLeft(context, request.name + " was locked again", error);
    }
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
    if (const auto refusal = tileFolderRefusal(context.workingfolder))
        throw Failure(*refusal);
    const fs::path folder = tileFolderOf(context.workingfolder);
    const fs::path guard = folder / std::string(guardPageName);
    if (!context.files.isDirectory(folder))
        context.files.createDirectory(folder);
    if (!context.files.exists(guard))
        context.files.writeFile(guard, guardPageText());
}

std::string failureText(const std::exception& error)
{
    if (dynamic_cast<const std::bad_alloc*>(&error))
        return "there is not enough memory for it";
    return error.what();
}

void warnRecordLeft(const EngineContext& context, const std::string& done, const std::exception& error)
{
    context.messages.warning(done + ", but the transaction record of the work could not be finished ("
                             + failureText(error) + "); the next command on this folder finishes it.");
}

void warnDateNotKept(const EngineContext& context, const std::string& copy, const std::string& why)
{
    if (!why.empty())
        context.messages.warning(copy + " holds the picture's bytes, but not its date and permissions: " + why);
}

namespace {

// The messages of a first look at a picture, which the real reading of it
// tells again.
class QuietMessages : public MessageSink {
public:
    void warning(std::string_view) override {}
};

// One picture of a group lock, through its steps.
struct PictureLock {
    LockRequest request;
    PictureFiles set;
    MosaicCut cut;  // the cut decided (its picture is read again when cut)
    DrawnKeys keys;
    JournalEntry entry;
    std::string extension;  // of its tiles
    std::vector<fs::path> written;
    std::optional<BackupSum> backupSum;  // reckoned from the bytes read for its cut
    PictureOutcome outcome;
    bool unreadable = false;  // the reader could not read it: stored whole
    bool planned = false;
    bool failed() const { return !outcome.failure.empty(); }
};

// Refusals, the cut and the keys of one picture; nothing is written.
void planLock(PictureLock& lock, const EngineContext& context, TakenNames& taken,
              std::unordered_set<std::string>& siteNames)
{
    FileSystem& files = context.files;
    const std::string& name = lock.request.name;
    // Never overwrite a page or a script of this name, whoever wrote it.
    const std::string page = lock.set.page.filename().string();
    const std::string script = lock.set.script.filename().string();
    if (siteNames.count(lowerAscii(page)) && !files.exists(lock.set.picture)) {
        // Listed before the site was ours: another command locked it since.
        lock.outcome.started = true;
        lock.outcome.done = true;
        return;
    }
    if (siteNames.count(lowerAscii(page))) {
        const auto found = findIgnoringCase(files, context.workingfolder, page);
        throw Failure((found ? found->filename().string() : page)
                      + " already protects a picture of this name; unlock it before locking " + name + " again");
    }
    if (siteNames.count(lowerAscii(script))) {
        const auto found = findIgnoringCase(files, context.workingfolder, script);
        throw Failure((found ? found->filename().string() : script)
                      + " is already in the folder and would be replaced by the page script; rename it, then lock "
                      + name + " again");
    }
    if (!files.isRegularFile(lock.set.picture))
        throw fileFailure("read", lock.set.picture, ENOENT);

    QuietMessages quiet;
    const EngineContext looking{context.workingfolder, context.programFolder, context.options, quiet, files,
                                context.random};
    MosaicCut cut = prepareCut(lock.request, lock.set.picture, looking, true);
    lock.keys = drawKeysFor(cut, context, taken, lock.set);
    lock.cut.format = cut.format;
    lock.cut.rows = cut.rows;
    lock.cut.cols = cut.cols;
    lock.extension = std::string(tileExtension(cut.format));

    lock.entry.operation = Operation::Lock;
    lock.entry.name = name;
    lock.entry.backupIsNew = true;  // an older backup is removed before the new one is written
    lock.entry.newKey2 = lock.keys.scrambledTileKey;
    lock.entry.newTiles = tilesOfLock(lock.keys.tileKey, cut);
    for (const auto& tile : lock.entry.newTiles)
        taken.add(tile);
    siteNames.insert(lowerAscii(page));
    siteNames.insert(lowerAscii(script));
    lock.planned = true;
}

// A picture of the group read again for its cut (the first look kept
// nothing in memory), in the cut decided for it.
MosaicCut readForCut(const PictureLock& lock, const EngineContext& context)
{
    MosaicCut cut = prepareCut(lock.request, lock.set.picture, context);
    if (cut.rows * cut.cols > lock.cut.rows * lock.cut.cols) {
        cut.rows = lock.cut.rows;  // made coarser for the room in the tile folder
        cut.cols = lock.cut.cols;
    }
    return cut;
}

// A picture read and decoding ahead while the one before it is cut, with
// what the reader said of it, to be told in its turn.
struct ReadAhead {
    std::size_t index = 0;
    MosaicCut cut;
    std::vector<std::string> messages;
    std::optional<BackupSum> sum;
};

// What the backup of a picture will hold, from the bytes read for its cut
// (before they go to the decoder); nothing when they were not read.
std::optional<BackupSum> sumOfBytesRead(const MosaicCut& cut)
{
    if (!cut.jpeg)
        return std::nullopt;
    return sumOf(std::string_view(reinterpret_cast<const char*>(cut.jpeg->bytes.data()), cut.jpeg->bytes.size()));
}

std::optional<ReadAhead> readAhead(const PictureLock& lock, std::size_t index, const EngineContext& context,
                                   std::shared_ptr<DecodePace> pace)
{
    if (lock.cut.rows * lock.cut.cols <= 1)
        return std::nullopt;  // nothing to decode: read in its turn
    ReadAhead ahead;
    ahead.index = index;
    CollectedMessages collected;
    const EngineContext collecting{context.workingfolder, context.programFolder, context.options, collected,
                                   context.files,         context.random};
    ahead.cut = readForCut(lock, collecting);
    ahead.messages = std::move(collected.texts);
    ahead.sum = sumOfBytesRead(ahead.cut);
    decodeAhead(ahead.cut, std::move(pace));
    return ahead;
}

// The backup, the tiles and the script of one picture, none flushed yet.
void writeLock(PictureLock& lock, const EngineContext& context, MosaicCut cut)
{
    FileSystem& files = context.files;
    // An older backup here is this picture's own from an earlier lock that
    // was undone since (its page is gone): the picture in the site folder is
    // what counts now.
    if (files.exists(lock.set.backup))
        files.removeFile(lock.set.backup);
    warnDateNotKept(context, "The backup of " + lock.request.name,
                    files.copyNewFile(lock.set.picture, lock.set.backup));
    lock.written.push_back(lock.set.backup);

    if (!lock.backupSum)
        lock.backupSum = sumOfFile(files, lock.set.picture);

    MosaicOutcome mosaic = runMosaicStage(std::move(cut), lock.keys.tileKey, context);
    if (mosaic.written) {
        lock.written.insert(lock.written.end(), mosaic.tiles.begin(), mosaic.tiles.end());
    } else {
        const fs::path tile = lock.set.tile(lock.keys.tileKey + lock.extension);
        if (context.options.PrivateMetadataRemoved == optionTrue)
            files.writeNewFileUnflushed(tile, stripPrivateMetadata(files.readFile(lock.set.picture)));
        else
            files.copyNewFile(lock.set.picture, tile);
        lock.written.push_back(tile);
    }
    files.writeNewFileUnflushed(lock.set.script,
                                lockScriptText(context.options, lock.keys.scrambleKey, lock.keys.scrambledTileKey,
                                               mosaic, lock.extension, lock.set.picture, files));
    lock.written.push_back(lock.set.script);
    lock.unreadable = finishCheck(mosaic, context.messages);
}

}  // namespace

std::vector<PictureOutcome> lockGroup(const std::vector<LockRequest>& requests, const EngineContext& context,
                                      const BeforePicture& beforePicture, FolderNames* names)
{
    FileSystem& files = context.files;
    std::vector<PictureLock> locks(requests.size());
    for (std::size_t i = 0; i < requests.size(); ++i) {
        locks[i].request = requests[i];
        locks[i].set = filesOf(context, requests[i].name);
    }
    context.random.seedFromTimeOfDay();
    const fs::path backups = siteBackupFolder(context.workingfolder, context.programFolder);
    const fs::path tileFolder = tileFolderOf(context.workingfolder);

    // The names in use are read once for the whole group, or the command.
    FolderNames ownNames;
    FolderNames& inUse = names ? *names : ownNames;
    inUse.readOnce(context);
    TakenNames& taken = inUse.tiles;
    std::unordered_set<std::string>& siteNames = inUse.siteLowered;

    JournalRecord record{{}, context.workingfolder, {}};
    for (auto& lock : locks) {
        try {
            planLock(lock, context, taken, siteNames);
            if (lock.planned)
                record.entries.push_back(lock.entry);
        } catch (const std::exception& error) {
            lock.outcome.started = true;
            lock.outcome.failure = failureText(error);
        }
    }
    if (record.entries.empty()) {
        std::vector<PictureOutcome> outcomes;
        PictureTurns turns(beforePicture);
        for (std::size_t i = 0; i < locks.size(); ++i) {
            turns.next(i);
            outcomes.push_back(locks[i].outcome);
        }
        return outcomes;
    }
    // Nothing is written for a group whose every picture is refused.
    checktilefolder(context);
    ensureFolder(files, backupFolder(context.programFolder));
    ensureFolder(files, backups);
    writeRecord(files, journalFolder(context.workingfolder, context.programFolder), record);

    // In order, for the whole group: backups, tiles and scripts written, all
    // flushed at once; then the pages, flushed at once, which commits each
    // picture; then the pictures leave the site folder.
    PictureTurns turns(beforePicture);
    bool cleanEnd = true;
    std::vector<fs::path> written;
    std::optional<ReadAhead> ahead;
    for (std::size_t i = 0; i < locks.size(); ++i) {
        PictureLock& lock = locks[i];
        // One refused or done already is still told in its turn.
        if (!turns.next(i) && lock.planned)
            lock.planned = false;  // not started: nothing of it was written
        if (!lock.planned)
            continue;
        lock.outcome.started = true;
        try {
            // While this picture is cut on both cores, the next one to be
            // cut is read and decoded, band by band as this one's memory
            // goes back.
            MosaicCut cut;
            if (ahead && ahead->index == i) {
                for (const auto& text : ahead->messages)
                    context.messages.warning(text);
                cut = std::move(ahead->cut);
                lock.backupSum = ahead->sum;
            } else {
                // Decoded before the next one starts decoding: never two
                // decodes at once, whose pictures would both be whole in
                // memory before the cut gives any of it back.
                cut = readForCut(lock, context);
                lock.backupSum = sumOfBytesRead(cut);
                decodeAhead(cut);
                if (cut.decoded.valid())
                    cut.decoded.wait();
            }
            ahead.reset();
            releaseLastSurface();  // this lock begins: the last one's pixels go
            auto pace = std::make_shared<DecodePace>();
            cut.nextDecode = CutPacer(pace);
            for (std::size_t j = i + 1; j < locks.size(); ++j) {
                if (!locks[j].planned)
                    continue;
                try {
                    ahead = readAhead(locks[j], j, context, pace);
                } catch (const std::exception&) {
                    // Read again in its turn, where its failure is told.
                }
                break;
            }
            writeLock(lock, context, std::move(cut));
            written.insert(written.end(), lock.written.begin(), lock.written.end());
        } catch (const std::exception& error) {
            lock.outcome.failure = failureText(error);
            cleanEnd = settleEntryQuietly(context, lock.entry) && cleanEnd;
        }
    }
    ahead.reset();
    const auto failAll = [&](const std::exception& error) {
        for (auto& lock : locks) {
            if (lock.planned && lock.outcome.started && !lock.failed()) {
                lock.outcome.failure = failureText(error);
                lock.outcome.done = false;
                cleanEnd = settleEntryQuietly(context, lock.entry) && cleanEnd;
            }
        }
    };
    const auto going = [](const PictureLock& lock) { return lock.planned && lock.outcome.started && !lock.failed(); };
    try {
        files.flushAll(written, {tileFolder, backups, context.workingfolder});
    } catch (const std::exception& error) {
        failAll(error);
    }
    std::vector<fs::path> pages;
    for (auto& lock : locks) {
        if (!going(lock))
            continue;
        try {
            files.writeNewFileUnflushed(lock.set.page, lockPageText(context.options, lock.request.name));
            pages.push_back(lock.set.page);
        } catch (const std::exception& error) {
            lock.outcome.failure = failureText(error);
            cleanEnd = settleEntryQuietly(context, lock.entry) && cleanEnd;
        }
    }
    if (!pages.empty()) {
        try {
            files.flushAll(pages, {context.workingfolder});
        } catch (const std::exception& error) {
            // Not known to be on disk: not committed. Undone, pages first.
            for (const auto& page : pages) {
                try {
                    files.removeFile(page);
                } catch (const std::exception&) {
                }
            }
            failAll(error);
        }
    }
    std::vector<fs::path> originals;
    std::vector<PictureLock*> owners;
    for (auto& lock : locks) {
        if (going(lock)) {
            originals.push_back(lock.set.picture);
            owners.push_back(&lock);
        }
    }
    const auto failures = files.removeFiles(originals);
    const bool removed = !originals.empty();
    for (std::size_t k = 0; k < owners.size(); ++k) {
        if (failures[k].empty()) {
            owners[k]->outcome.done = true;
            if (owners[k]->unreadable)
                tellStoredWhole(context, owners[k]->request.name);
        } else {
            // Locked all the same: the recovery removes the picture later.
            owners[k]->outcome.failure = failures[k];
            cleanEnd = false;
        }
    }
    try {
        if (removed)
            files.flushFolder(context.workingfolder);
        // What each backup holds, for verify, before the record goes: until
        // then a crash leads the recovery to write it.
        std::vector<std::string> locked;
        std::map<std::string, BackupSum> sums;
        for (const auto& lock : locks) {
            if (lock.outcome.done && !lock.failed()) {
                locked.push_back(lock.request.name);
                if (lock.backupSum)
                    sums[lock.request.name] = *lock.backupSum;
            }
        }
        if (!locked.empty())
            recordBackups(context, locked, sums);
        if (cleanEnd)
            removeRecord(files, record, RecordRemoval::Unflushed);
    } catch (const std::exception& error) {
        // Past the commit: every picture done is locked, and one that failed
        // is whole. The record lets the next command finish the rest.
        const auto done = std::count_if(locks.begin(), locks.end(),
                                        [](const PictureLock& lock) { return lock.outcome.done && !lock.failed(); });
        if (done > 0)
            warnRecordLeft(context, done == 1 ? "The picture was locked" : "The pictures were locked", error);
    }

    std::vector<PictureOutcome> outcomes;
    for (const auto& lock : locks)
        outcomes.push_back(lock.outcome);
    return outcomes;
}

bool lockpicture(const LockRequest& request, const EngineContext& context)
{
    const PictureFiles set = filesOf(context, request.name);
    if (request.locked)
        return relock(request, context, set, nullptr);
    const PictureOutcome outcome = lockGroup({request}, context).front();
    if (!outcome.failure.empty())
        throw Failure(outcome.failure);
    return outcome.done;
}

bool relockPicture(const LockRequest& request, const EngineContext& context, FolderNames& names)
{
    return relock(request, context, filesOf(context, request.name), &names);
}

void FolderNames::readOnce(const EngineContext& context)
{
    if (read)
        return;
    tiles = TakenNames::of(context.files, tileFolderOf(context.workingfolder));
    for (const auto& file : context.files.listFiles(context.workingfolder))
        siteLowered.insert(lowerAscii(file));
    read = true;
}

}  // namespace tavrel

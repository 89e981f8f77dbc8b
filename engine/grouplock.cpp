#include "engine/engine.h"
#include "engine/group.h"

#include "engine/backuprecord.h"
#include "engine/journal.h"
#include "engine/keydraw.h"
#include "engine/lockparts.h"
#include "engine/mosaicstage.h"
#include "engine/pagefiles.h"
#include "engine/pagescript.h"
#include "engine/recovery.h"
#include "engine/responsivescript.h"
#include "imaging/metadata.h"
#include "platform/failure.h"

#include <algorithm>
#include <cerrno>
#include <future>
#include <map>
#include <system_error>
#include <unordered_set>

namespace tavrel {

namespace {

// One picture of a group lock, through its steps.
struct PictureLock {
    LockRequest request;
    PictureFiles set;
    MosaicCut cut;  // the cut decided (its picture is read again when cut)
    DrawnKeys keys;
    JournalEntry entry;
    std::string extension;  // of its tiles
    std::vector<fs::path> written;
    std::shared_future<BackupSum> backupSum;  // reckoned from the bytes read for its cut
    PictureOutcome outcome;
    bool unreadable = false;  // the reader could not read it: stored whole
    // The check of the group's last picture, finished once the group is
    // committed (see writeLock).
    std::optional<MosaicOutcome> laterCheck;
    bool planned = false;
    std::size_t folder = 0;  // its folder in the group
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
        throw Failure(Message("%1 already protects a picture of this name; unlock it before locking %2 again",
                              found ? found->filename().string() : page, name));
    }
    if (siteNames.count(lowerAscii(script))) {
        const auto found = findIgnoringCase(files, context.workingfolder, script);
        throw Failure(Message("%1 is already in the folder and would be replaced by the page script; rename it, then "
                              "lock %2 again",
                              found ? found->filename().string() : script, name));
    }
    if (!files.isRegularFile(lock.set.picture))
        throw fileFailure("cannot read %1: %2", lock.set.picture, ENOENT);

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
    std::vector<Message> messages;
    std::shared_future<BackupSum> sum;
};

std::shared_future<BackupSum> readySum(BackupSum sum)
{
    std::promise<BackupSum> ready;
    ready.set_value(std::move(sum));
    return ready.get_future().share();
}

constexpr std::size_t sumWorthAThread = 1 << 20;

std::string_view viewOf(const std::vector<std::uint8_t>& bytes)
{
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// What a backup holding bytes will hold: for a large picture, reckoned on
// another core while the picture is decoded or checked, the bytes kept until
// the sum is done.
std::shared_future<BackupSum> sumOfBytes(std::shared_ptr<const std::vector<std::uint8_t>> bytes)
{
    if (bytes->size() >= sumWorthAThread) {
        try {
            return std::async(std::launch::async,
                              [bytes]() mutable {
                                  BackupSum sum = sumOf(viewOf(*bytes));
                                  bytes.reset();  // the task is kept with its result
                                  return sum;
                              })
                .share();
        } catch (const std::system_error&) {
            // No second thread to be had: reckoned here.
        }
    }
    return readySum(sumOf(viewOf(*bytes)));
}

// What the backup of a picture will hold, from the bytes read for its cut
// (before they go to the decoder, so a large picture's from a copy); nothing
// valid when they were not read.
std::shared_future<BackupSum> sumOfBytesRead(const MosaicCut& cut)
{
    if (!cut.jpeg)
        return {};
    if (cut.jpeg->bytes.size() < sumWorthAThread)
        return readySum(sumOf(viewOf(cut.jpeg->bytes)));
    return sumOfBytes(std::make_shared<const std::vector<std::uint8_t>>(cut.jpeg->bytes));
}

std::optional<ReadAhead> readAhead(const PictureLock& lock, std::size_t index, const EngineContext& context,
                                   std::shared_ptr<DecodePace> pace)
{
    if (lock.cut.rows * lock.cut.cols <= 1 && lock.cut.format != PictureFormat::Jpeg)
        return std::nullopt;  // nothing to decode or check: read in its turn
    ReadAhead ahead;
    ahead.index = index;
    CollectedMessages collected;
    const EngineContext collecting{context.workingfolder, context.programFolder, context.options, collected,
                                   context.files,         context.random};
    ahead.cut = readForCut(lock, collecting);
    ahead.messages = std::move(collected.texts);
    if (const auto checked = checkAhead(ahead.cut)) {
        // A JPEG stored whole: its check has started, and the sum is reckoned
        // from the very bytes it checks.
        ahead.sum = sumOfBytes({checked, &checked->bytes});
    } else {
        ahead.sum = sumOfBytesRead(ahead.cut);
        decodeAhead(ahead.cut, std::move(pace));
    }
    return ahead;
}

// The backup, the tiles and the script of one picture, none flushed yet.
// With checkLater, the check of a picture that is not cut goes on past this
// (into lock.laterCheck).
void writeLock(PictureLock& lock, const EngineContext& context, MosaicCut cut, bool checkLater)
{
    FileSystem& files = context.files;
    // A JPEG that is not cut is only checked: the check starts at once, on
    // another core, while the picture is copied.
    std::optional<MosaicOutcome> checking;
    if (cut.format == PictureFormat::Jpeg && cut.rows * cut.cols <= 1)
        checking = runMosaicStage(std::move(cut), lock.keys.tileKey, context);
    // An older backup here is this picture's own from an earlier lock that
    // was undone since (its page is gone): the picture in the site folder is
    // what counts now.
    if (files.exists(lock.set.backup))
        files.removeFile(lock.set.backup);
    warnDateNotKept(context, Message("The backup of %1", lock.request.name),
                    files.copyNewFile(lock.set.picture, lock.set.backup));
    lock.written.push_back(lock.set.backup);

    if (!lock.backupSum.valid())
        lock.backupSum = readySum(sumOfFile(files, lock.set.picture));

    MosaicOutcome mosaic = checking ? std::move(*checking) : runMosaicStage(std::move(cut), lock.keys.tileKey, context);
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
    if (checkLater && mosaic.pendingCheck.valid())
        lock.laterCheck = std::move(mosaic);
    else
        lock.unreadable = finishCheck(mosaic, context.messages);
}

}  // namespace

std::vector<PictureOutcome> lockGroup(const std::vector<LockRequest>& requests, const EngineContext& context,
                                      const BeforePicture& beforePicture, FolderNames* names)
{
    return lockFolders({FolderPictures{&context, requests, names}}, beforePicture).front();
}

std::vector<std::vector<PictureOutcome>> lockFolders(const std::vector<FolderPictures>& folders,
                                                     const BeforePicture& beforePicture)
{
    if (folders.empty())
        return {};
    FileSystem& files = folders.front().context->files;

    // What the group keeps of each of its folders.
    struct Folder : GroupFolder {
        FolderNames ownNames;
        FolderNames* names = nullptr;
        fs::path tileFolder;
        fs::path backups;
        std::optional<fs::path> sums;       // its backup record, written anew beside the old one
        std::optional<Failure> recordLeft;  // why its transaction record stays past the commit
        std::optional<Message> refusal;     // why nothing may be written into its tile folder
    };
    auto state = groupFolders<Folder>(folders);
    auto locks = groupPictures<PictureLock>(folders);
    for (std::size_t f = 0; f < folders.size(); ++f) {
        Folder& folder = state[f];
        const EngineContext& context = *folder.context;
        folder.names = folders[f].names ? folders[f].names : &folder.ownNames;
        folder.tileFolder = tileFolderOf(context.workingfolder);
        folder.backups = siteBackupFolder(context.workingfolder, context.programFolder);
    }
    const auto contextOf = [&](const PictureLock& lock) -> const EngineContext& { return *state[lock.folder].context; };
    const auto outcomes = [&] { return outcomesByFolder(locks, folders.size()); };

    // The names in use are read once for the whole group, or the command.
    for (auto& folder : state) {
        folder.context->random.seedFromTimeOfDay();
        folder.names->readOnce(*folder.context);
        // Nothing is written into, or through, a tile folder that is a link or a file.
        folder.refusal = tileFolderRefusal(folder.context->workingfolder);
    }
    for (auto& lock : locks) {
        Folder& folder = state[lock.folder];
        try {
            if (folder.refusal)
                throw Failure(*folder.refusal);
            planLock(lock, *folder.context, folder.names->tiles, folder.names->siteLowered);
            if (lock.planned)
                folder.record.entries.push_back(lock.entry);
        } catch (const std::exception& error) {
            lock.outcome.started = true;
            lock.outcome.failure = failureMessage(error);
        }
    }
    // A first picture that is only checked (a JPEG stored whole) is read
    // and its check started now, while the records are written and flushed.
    std::optional<ReadAhead> ahead;
    for (std::size_t i = 0; i < locks.size(); ++i) {
        if (!locks[i].planned)
            continue;
        if (locks[i].cut.format == PictureFormat::Jpeg && locks[i].cut.rows * locks[i].cut.cols <= 1) {
            try {
                ahead = readAhead(locks[i], i, contextOf(locks[i]), nullptr);
            } catch (const std::exception&) {
                // Read again in its turn, where its failure is told.
            }
        }
        break;
    }

    // Nothing is written for a folder whose every picture is refused. The
    // records of all folders are flushed together, with the tile folders
    // and their guard pages, before the first change to any site folder.
    std::vector<fs::path> madeFirst;
    std::vector<fs::path> flushedFolders;
    bool anyStarts = false;
    for (auto& folder : state) {
        if (folder.record.entries.empty())
            continue;
        const EngineContext& context = *folder.context;
        try {
            // Folders made here are made durable by the flush below, with
            // their parents.
            const auto makeFolder = [&](const fs::path& made) {
                if (files.isDirectory(made))
                    return;
                files.createDirectoryUnflushed(made);
                addFolderOnce(flushedFolders, made.parent_path());
            };
            makeFolder(folder.tileFolder);
            const fs::path guard = folder.tileFolder / std::string(guardPageName);
            if (!files.exists(guard)) {
                files.writeNewFileUnflushed(guard, guardPageText());
                madeFirst.push_back(guard);
            }
            makeFolder(backupFolder(context.programFolder));
            makeFolder(folder.backups);
            writeRecordUnflushed(files, journalFolder(context.workingfolder, context.programFolder), folder.record,
                                 flushedFolders);
            madeFirst.push_back(folder.record.file);
            addFolderOnce(flushedFolders, folder.tileFolder);
            addFolderOnce(flushedFolders, folder.backups);
            addFolderOnce(flushedFolders, context.workingfolder);
            anyStarts = true;
        } catch (const std::exception& error) {
            // This folder's pictures are not started; the others go on.
            if (!folder.record.file.empty()) {
                removeLeftover(folder.record.file);
            }
            folder.record.entries.clear();
            for (auto& lock : locks) {
                if (lock.planned && state[lock.folder].context == folder.context) {
                    lock.planned = false;
                    lock.outcome.started = true;
                    lock.outcome.failure = failureMessage(error);
                }
            }
        }
    }
    if (anyStarts) {
        try {
            files.flushAll(madeFirst, flushedFolders);
        } catch (const std::exception& error) {
            // Nothing changed in any site folder: the records go again.
            for (auto& folder : state) {
                if (!folder.record.entries.empty()) {
                    try {
                        removeRecord(files, folder.record, RecordRemoval::Unflushed);
                    } catch (const std::exception&) {
                        // Settled by the next command, which finds nothing to do.
                    }
                }
            }
            for (auto& lock : locks) {
                if (lock.planned) {
                    lock.planned = false;
                    lock.outcome.started = true;
                    lock.outcome.failure = failureMessage(error);
                }
            }
            anyStarts = false;
        }
    }
    if (!anyStarts) {
        PictureTurns turns(beforePicture);
        for (std::size_t i = 0; i < locks.size(); ++i)
            turns.next(i);
        return outcomes();
    }

    // In order, for the whole group: backups, tiles and scripts written, all
    // flushed at once; then the pages, flushed at once, which commits each
    // picture; then the pictures leave their site folders.
    PictureTurns turns(beforePicture);
    std::vector<fs::path> written;
    const auto settle = [&](PictureLock& lock) {
        Folder& folder = state[lock.folder];
        folder.cleanEnd = settleEntryQuietly(*folder.context, lock.entry) && folder.cleanEnd;
    };
    for (std::size_t i = 0; i < locks.size(); ++i) {
        PictureLock& lock = locks[i];
        // One refused or done already is still told in its turn.
        if (!turns.next(i) && lock.planned)
            lock.planned = false;  // not started: nothing of it was written
        if (!lock.planned)
            continue;
        lock.outcome.started = true;
        const EngineContext& context = contextOf(lock);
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
            auto pace = std::make_shared<DecodePace>();
            cut.nextDecode = CutPacer(pace);
            for (std::size_t j = i + 1; j < locks.size(); ++j) {
                if (!locks[j].planned)
                    continue;
                try {
                    ahead = readAhead(locks[j], j, contextOf(locks[j]), pace);
                } catch (const std::exception&) {
                    // Read again in its turn, where its failure is told.
                }
                break;
            }
            // The last picture's check may go on while the group is
            // committed: it only tells, and no other picture has its turn
            // before the group's end, where it is finished.
            writeLock(lock, context, std::move(cut), i + 1 == locks.size());
            written.insert(written.end(), lock.written.begin(), lock.written.end());
        } catch (const std::exception& error) {
            lock.outcome.failure = failureMessage(error);
            settle(lock);
        }
    }
    ahead.reset();
    const auto failAll = [&](const std::exception& error) {
        for (auto& lock : locks) {
            if (lock.planned && lock.outcome.started && !lock.failed()) {
                lock.outcome.failure = failureMessage(error);
                lock.outcome.done = false;
                settle(lock);
            }
        }
    };
    const auto going = [](const PictureLock& lock) { return lock.planned && lock.outcome.started && !lock.failed(); };

    std::vector<fs::path> siteFolders;
    for (const auto& folder : state) {
        if (!folder.record.entries.empty())
            siteFolders.push_back(folder.context->workingfolder);
    }
    try {
        files.flushAll(written, flushedFolders);
    } catch (const std::exception& error) {
        failAll(error);
    }
    std::vector<fs::path> pages;
    for (auto& lock : locks) {
        if (!going(lock))
            continue;
        try {
            files.writeNewFileUnflushed(lock.set.page, lockPageText(contextOf(lock).options, lock.request.name));
            pages.push_back(lock.set.page);
        } catch (const std::exception& error) {
            lock.outcome.failure = failureMessage(error);
            settle(lock);
        }
    }
    // What each backup holds, for verify: each folder's backup record is
    // written anew beside the old one, flushed with the pages and put in
    // place once they are on disk. Until the record of the transaction goes,
    // a crash leads the recovery to write the lines.
    const auto failFolder = [&](std::size_t f, const std::exception& error) {
        for (auto& lock : locks) {
            if (lock.folder == f && going(lock)) {
                lock.outcome.failure = failureMessage(error);
                settle(lock);
            }
        }
    };
    std::vector<fs::path> sumFolders;
    for (std::size_t f = 0; f < state.size(); ++f) {
        Folder& folder = state[f];
        try {
            std::map<std::string, BackupSum> sums;
            for (const auto& lock : locks) {
                if (lock.folder == f && going(lock))
                    sums[lock.request.name] =
                        lock.backupSum.valid() ? lock.backupSum.get() : sumOfFile(files, lock.set.backup);
            }
            if (sums.empty())
                continue;
            const fs::path file = backupRecordFile(folder.context->workingfolder, folder.context->programFolder);
            BackupRecord record = readBackupRecord(files, file);
            for (auto& [name, sum] : sums)
                record.sums[name] = std::move(sum);
            folder.sums = files.writeTemporaryUnflushed(file, backupRecordText(record));
            pages.push_back(*folder.sums);
            addFolderOnce(sumFolders, file.parent_path());
        } catch (const std::exception& error) {
            failFolder(f, error);
        }
    }
    const auto dropSums = [&] {
        for (auto& folder : state) {
            if (folder.sums) {
                removeLeftover(*folder.sums);
                folder.sums.reset();
            }
        }
    };
    if (!pages.empty()) {
        std::vector<fs::path> pageFolders = siteFolders;
        for (const auto& folder : sumFolders)
            addFolderOnce(pageFolders, folder);
        try {
            files.flushAll(pages, pageFolders);
        } catch (const std::exception& error) {
            // Not known to be on disk: not committed. Undone, pages first.
            dropSums();
            for (const auto& page : pages) {
                if (isTemporaryName(page.filename().string()))
                    continue;
                try {
                    files.removeFile(page);
                } catch (const std::exception&) {
                }
            }
            failAll(error);
        }
    }
    for (std::size_t f = 0; f < state.size(); ++f) {
        Folder& folder = state[f];
        if (!folder.sums)
            continue;
        try {
            files.replaceWith(*folder.sums,
                              backupRecordFile(folder.context->workingfolder, folder.context->programFolder));
        } catch (const std::exception& error) {
            // Past the commit: locked all the same, and the record, left for
            // the next command, leads its recovery to the lines.
            folder.cleanEnd = false;
            folder.recordLeft = Failure(failureMessage(error));
        }
        folder.sums.reset();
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
    for (std::size_t k = 0; k < owners.size(); ++k) {
        if (failures[k].empty()) {
            owners[k]->outcome.done = true;
        } else {
            // Locked all the same: the recovery removes the picture later.
            owners[k]->outcome.failure = failures[k];
            state[owners[k]->folder].cleanEnd = false;
        }
    }
    try {
        // The pictures gone and the backup records in place, on disk before
        // the records go.
        std::vector<fs::path> lastFolders = originals.empty() ? std::vector<fs::path>() : siteFolders;
        for (const auto& folder : sumFolders)
            addFolderOnce(lastFolders, folder);
        if (!lastFolders.empty())
            files.flushAll({}, lastFolders);
        for (auto& folder : state) {
            if (folder.cleanEnd && !folder.record.entries.empty())
                removeRecord(files, folder.record, RecordRemoval::Unflushed);
        }
    } catch (const std::exception& error) {
        // Past the commit: every picture done is locked, and one that failed
        // is whole. The record lets the next command finish the rest.
        for (auto& folder : state) {
            if (!folder.recordLeft)
                folder.recordLeft = Failure(failureMessage(error));
        }
    }
    // What the checks found, the last one's now at the latest, and what
    // became of each picture the reader could not read.
    for (auto& lock : locks) {
        if (lock.laterCheck)
            lock.unreadable = finishCheck(*lock.laterCheck, contextOf(lock).messages);
    }
    for (const PictureLock* owner : owners) {
        if (owner->outcome.done && !owner->failed() && owner->unreadable)
            tellStoredWhole(*state[owner->folder].context, owner->request.name);
    }
    for (std::size_t f = 0; f < state.size(); ++f) {
        if (state[f].recordLeft) {
            const auto done = std::count_if(locks.begin(), locks.end(), [&](const PictureLock& lock) {
                return lock.folder == f && lock.outcome.done && !lock.failed();
            });
            if (done > 0)
                warnRecordLeft(*state[f].context,
                               done == 1 ? Message("The picture was locked") : Message("The pictures were locked"),
                               *state[f].recordLeft);
        }
    }
    return outcomes();
}

void lockpicture(const LockRequest& request, const EngineContext& context)
{
    FolderPictures only{&context, {request}, nullptr};
    only.tellMissingBackup = false;
    const PictureOutcome outcome =
        request.locked ? relockFolders({only}).front().front() : lockFolders({only}).front().front();
    if (!outcome.failure.empty())
        throw Failure(outcome.failure);
}
}  // namespace tavrel

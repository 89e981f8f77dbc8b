#include "engine/engine.h"
#include "engine/group.h"

#include "engine/journal.h"
#include "engine/keydraw.h"
#include "engine/keys.h"
#include "engine/lockparts.h"
#include "engine/mosaicstage.h"
#include "engine/pagefiles.h"
#include "engine/pagescript.h"
#include "engine/recovery.h"
#include "engine/responsivescript.h"
#include "imaging/metadata.h"
#include "platform/failure.h"

#include <algorithm>
#include <variant>

namespace tavrel {

namespace {

// One picture of a group relock, through its steps.
struct PictureRelock {
    LockRequest request;
    PictureFiles set;
    MosaicCut cut;  // the cut decided (the backup is read again when cut)
    DrawnKeys keys;
    JournalEntry entry;
    std::optional<fs::path> script;  // the new page script, written beside the old one
    PictureOutcome outcome;
    bool unreadable = false;  // the reader could not read it: stored whole
    bool planned = false;
    std::size_t folder = 0;  // its folder in the group
    bool going() const { return planned && outcome.started && outcome.failure.empty(); }
};

// The old tiles, the cut and the keys of one picture; nothing is written.
// False after the message about a missing backup; with tellMissingBackup
// false, that message is thrown as a Failure instead.
bool planRelock(PictureRelock& relock, const EngineContext& context, TakenNames& taken, bool tellMissingBackup)
{
    FileSystem& files = context.files;
    const PictureFiles& set = relock.set;
    if (!files.isRegularFile(set.backup)) {
        const Message missing("Can't backup file because backup directory has been damaged");
        if (!tellMissingBackup)
            throw Failure(missing);
        context.messages.warning(missing);
        return false;
    }
    relock.entry.operation = Operation::Relock;
    relock.entry.name = relock.request.name;
    const auto oldKeys = files.isRegularFile(set.script)
                             ? readPageScriptKeys(files.readFile(set.script))
                             : std::variant<PageScriptKeys, Message>(Message("it is missing"));
    if (const auto* keys = std::get_if<PageScriptKeys>(&oldKeys)) {
        relock.entry.oldTiles = tileFilesOf(*keys);
    } else {
        context.messages.warning(
            Message("The page script %1 is damaged: %2. %3 is locked again; its old tiles were left in %4.",
                    set.script.filename().string(), std::get<Message>(oldKeys), relock.request.name, tileFolderName));
    }
    QuietMessages quiet;
    const EngineContext looking{context.workingfolder, context.programFolder, context.options, quiet, files,
                                context.random};
    MosaicCut cut = prepareCut(relock.request, set.backup, looking, true);
    relock.keys = drawKeysFor(cut, context, taken, set);
    relock.cut.format = cut.format;
    relock.cut.rows = cut.rows;
    relock.cut.cols = cut.cols;
    relock.entry.newKey2 = relock.keys.scrambledTileKey;
    relock.entry.newTiles = tilesOfLock(relock.keys.tileKey, cut);
    for (const auto& tile : relock.entry.newTiles)
        taken.add(tile);
    relock.planned = true;
    return true;
}

// The new tiles of one picture, cut from its backup, and its new page
// script beside the old one; none flushed yet. Returns the files written.
std::vector<fs::path> writeRelock(PictureRelock& relock, const EngineContext& context)
{
    FileSystem& files = context.files;
    const PictureFiles& set = relock.set;
    MosaicCut cut = prepareCut(relock.request, set.backup, context);
    if (cut.rows * cut.cols > relock.cut.rows * relock.cut.cols) {
        cut.rows = relock.cut.rows;  // made coarser for the room in the tile folder
        cut.cols = relock.cut.cols;
    }
    const std::string extension(tileExtension(cut.format));
    MosaicOutcome mosaic = runMosaicStage(std::move(cut), relock.keys.tileKey, context);
    std::vector<fs::path> written;
    try {
        if (mosaic.written) {
            written = mosaic.tiles;
        } else {
            const fs::path tile = set.tile(relock.keys.tileKey + extension);
            if (context.options.PrivateMetadataRemoved == optionTrue)
                files.writeNewFileUnflushed(tile, stripPrivateMetadata(files.readFile(set.backup)));
            else
                files.copyNewFile(set.backup, tile);
            written.push_back(tile);
        }
        relock.script = files.writeTemporaryUnflushed(
            set.script, lockScriptText(context.options, relock.keys.scrambleKey, relock.keys.scrambledTileKey, mosaic,
                                       extension, set.backup, files));
        written.push_back(*relock.script);
    } catch (...) {
        finishCheck(mosaic, context.messages);
        throw;
    }
    relock.unreadable = finishCheck(mosaic, context.messages);
    return written;
}

}  // namespace

std::vector<PictureOutcome> relockGroup(const std::vector<LockRequest>& requests, const EngineContext& context,
                                        const BeforePicture& beforePicture, FolderNames* names)
{
    return relockFolders({FolderPictures{&context, requests, names}}, beforePicture).front();
}

std::vector<std::vector<PictureOutcome>> relockFolders(const std::vector<FolderPictures>& folders,
                                                       const BeforePicture& beforePicture)
{
    if (folders.empty())
        return {};
    FileSystem& files = folders.front().context->files;

    // What the group keeps of each of its folders.
    struct Folder : GroupFolder {
        FolderNames ownNames;
        FolderNames* names = nullptr;
        bool tellMissingBackup = true;
        std::optional<Message> failure;  // why none of its pictures can be relocked
    };
    auto state = groupFolders<Folder>(folders);
    auto relocks = groupPictures<PictureRelock>(folders);
    for (std::size_t f = 0; f < folders.size(); ++f) {
        state[f].names = folders[f].names ? folders[f].names : &state[f].ownNames;
        state[f].tellMissingBackup = folders[f].tellMissingBackup;
    }
    const auto contextOf = [&](const PictureRelock& relock) -> const EngineContext& {
        return *state[relock.folder].context;
    };
    const auto outcomes = [&] { return outcomesByFolder(relocks, folders.size()); };
    for (auto& folder : state) {
        try {
            checktilefolder(*folder.context);
            folder.context->random.seedFromTimeOfDay();
            // The tile folder is read once for the whole group, or the command.
            folder.names->readOnce(*folder.context);
        } catch (const std::exception& error) {
            folder.failure = failureMessage(error);
        }
    }
    for (auto& relock : relocks) {
        Folder& folder = state[relock.folder];
        try {
            if (folder.failure)
                throw Failure(*folder.failure);
            if (planRelock(relock, *folder.context, folder.names->tiles, folder.tellMissingBackup))
                folder.record.entries.push_back(relock.entry);
            else
                relock.outcome.started = true;  // told already; nothing changed
        } catch (const std::exception& error) {
            relock.outcome.started = true;
            relock.outcome.failure = failureMessage(error);
        }
    }
    // Names planned for a picture that is not relocked after all are free
    // again.
    const auto freeNewTiles = [&](const PictureRelock& relock) {
        for (const auto& tile : relock.entry.newTiles)
            state[relock.folder].names->tiles.remove(tile);
    };
    const auto failPlanned = [&](const std::exception& error, const Folder* only) {
        for (auto& relock : relocks) {
            if (relock.planned && (!only || &state[relock.folder] == only)) {
                relock.planned = false;
                relock.outcome.started = true;
                relock.outcome.failure = failureMessage(error);
                freeNewTiles(relock);
            }
        }
    };
    // The records of all folders are written, then flushed together,
    // before anything else changes.
    std::vector<fs::path> records;
    std::vector<fs::path> recordFolders;
    bool anyStarts = false;
    for (auto& folder : state) {
        if (folder.record.entries.empty())
            continue;
        const EngineContext& context = *folder.context;
        try {
            writeRecordUnflushed(files, journalFolder(context.workingfolder, context.programFolder), folder.record,
                                 recordFolders);
            records.push_back(folder.record.file);
            anyStarts = true;
        } catch (const std::exception& error) {
            if (!folder.record.file.empty()) {
                removeLeftover(folder.record.file);
            }
            folder.record.entries.clear();
            failPlanned(error, &folder);
        }
    }
    if (anyStarts) {
        try {
            files.flushAll(records, recordFolders);
        } catch (const std::exception& error) {
            // Nothing else changed: the records go again.
            for (auto& folder : state) {
                if (folder.record.entries.empty())
                    continue;
                try {
                    removeRecord(files, folder.record, RecordRemoval::Unflushed);
                } catch (const std::exception&) {
                    // Settled by the next command, which finds nothing to do.
                }
                folder.record.entries.clear();
            }
            failPlanned(error, nullptr);
            anyStarts = false;
        }
    }
    if (!anyStarts) {
        PictureTurns turns(beforePicture);
        for (std::size_t i = 0; i < relocks.size(); ++i)
            turns.next(i);
        return outcomes();
    }

    // The old lock of each picture stays whole until its new page script
    // replaces the old one (its commit point). For the whole group, over all
    // its folders: the new tiles and scripts written and flushed together;
    // then each script put over the old one by one rename; the renames
    // flushed; then the old tiles removed (their removal needs no flush: the
    // record, removed unflushed, leads the next command to any left).
    const auto undo = [&](PictureRelock& relock, const std::exception& error) {
        relock.outcome.failure = failureMessage(error);
        if (relock.script) {
            removeLeftover(*relock.script);
            relock.script.reset();
        }
        Folder& folder = state[relock.folder];
        folder.cleanEnd = settleEntryQuietly(*folder.context, relock.entry) && folder.cleanEnd;
        freeNewTiles(relock);
    };
    PictureTurns turns(beforePicture);
    std::vector<fs::path> written;
    for (std::size_t i = 0; i < relocks.size(); ++i) {
        PictureRelock& relock = relocks[i];
        if (!turns.next(i) && relock.planned) {
            relock.planned = false;  // not started: nothing of it was written
            freeNewTiles(relock);
        }
        if (!relock.planned)
            continue;
        relock.outcome.started = true;
        try {
            const auto made = writeRelock(relock, contextOf(relock));
            written.insert(written.end(), made.begin(), made.end());
        } catch (const std::exception& error) {
            undo(relock, error);
        }
    }
    const auto undoAll = [&](const std::exception& error) {
        for (auto& relock : relocks) {
            if (relock.going() && !relock.outcome.done)
                undo(relock, error);
        }
    };
    std::vector<fs::path> siteFolders;
    std::vector<fs::path> changedFolders;
    for (const auto& folder : state) {
        if (folder.record.entries.empty())
            continue;
        addFolderOnce(siteFolders, folder.context->workingfolder);
        addFolderOnce(changedFolders, tileFolderOf(folder.context->workingfolder));
        addFolderOnce(changedFolders, folder.context->workingfolder);
    }
    try {
        if (!written.empty())
            files.flushAll(written, changedFolders);
    } catch (const std::exception& error) {
        undoAll(error);
    }
    for (auto& relock : relocks) {
        if (!relock.going())
            continue;
        const EngineContext& context = contextOf(relock);
        try {
            files.replaceWith(*relock.script, relock.set.script);  // the commit point
            relock.script.reset();
            relock.outcome.done = true;
        } catch (const std::exception& error) {
            undo(relock, error);
            continue;
        }
        if (relock.unreadable)
            tellStoredWhole(context, relock.request.name);
        try {
            // The page follows the page script's kind; either page shows either script.
            const std::string page = lockPageText(context.options, relock.request.name);
            if (files.isRegularFile(relock.set.page) && files.readFile(relock.set.page) != page)
                files.writeFile(relock.set.page, page);
        } catch (const std::exception& error) {
            context.messages.warning(
                Message("%1 is locked again, but its protected page could not be rewritten for the "
                        "new page script: %2",
                        relock.request.name, failureMessage(error)));
        }
    }
    try {
        // The new scripts on disk before any old tile goes.
        files.flushAll({}, siteFolders);
    } catch (const std::exception& error) {
        // Not known to be on disk: the records settle each picture with the
        // script they find; the old tiles stay until then.
        for (auto& relock : relocks) {
            if (relock.going())
                relock.outcome.failure = failureMessage(error);
        }
        return outcomes();
    }
    std::vector<fs::path> oldTiles;
    std::vector<PictureRelock*> owners;
    for (auto& relock : relocks) {
        if (!relock.going())
            continue;
        for (const auto& tile : relock.entry.oldTiles) {
            if (std::find(relock.entry.newTiles.begin(), relock.entry.newTiles.end(), tile)
                == relock.entry.newTiles.end()) {
                oldTiles.push_back(relock.set.tile(tile));
                owners.push_back(&relock);
                state[relock.folder].names->tiles.remove(tile);
            }
        }
    }
    const auto failures = files.removeFiles(oldTiles);
    for (std::size_t k = 0; k < failures.size(); ++k) {
        if (!failures[k].empty()) {
            // Locked anew all the same; the record leads the next command
            // to the old tile left.
            if (owners[k]->outcome.failure.empty())
                owners[k]->outcome.failure = failures[k];
            state[owners[k]->folder].cleanEnd = false;
        }
    }
    for (std::size_t f = 0; f < state.size(); ++f) {
        Folder& folder = state[f];
        if (folder.record.entries.empty())
            continue;
        try {
            if (folder.cleanEnd)
                removeRecord(files, folder.record, RecordRemoval::Unflushed);
        } catch (const std::exception& error) {
            // Every picture is locked, by its new lock; the record is
            // settled again by the next command, which changes nothing.
            const auto going = [f](const PictureRelock& relock) { return relock.folder == f && relock.going(); };
            const auto done = std::count_if(relocks.begin(), relocks.end(), going);
            const auto one = std::find_if(relocks.begin(), relocks.end(), going);
            if (done > 0)
                warnRecordLeft(*folder.context,
                               done == 1 ? Message("%1 was locked again", one->request.name)
                                         : Message("The pictures were locked again"),
                               error);
        }
    }
    return outcomes();
}
}  // namespace tavrel

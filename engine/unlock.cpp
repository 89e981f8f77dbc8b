#include "engine/engine.h"
#include "engine/group.h"

#include "engine/journal.h"
#include "engine/keys.h"
#include "engine/pagescript.h"
#include "engine/recovery.h"
#include "platform/failure.h"

#include <algorithm>
#include <functional>

namespace tavrel {

namespace {

// One picture of a group unlock, through its steps.
struct PictureUnlock {
    LockRequest request;
    PictureFiles set;
    std::optional<fs::path> page;
    std::optional<fs::path> script;
    JournalEntry entry;
    PictureOutcome outcome;
    bool planned = false;
    std::size_t folder = 0;  // its folder in the group
    bool going() const { return planned && outcome.started && outcome.failure.empty(); }
};

// The checks and the tiles of one picture; nothing is changed. False after
// the message about a missing backup (thrown as a Failure instead when
// tellMissingBackup is false), or when there is nothing to do.
bool planUnlock(PictureUnlock& unlock, const EngineContext& context, bool tellMissingBackup)
{
    FileSystem& files = context.files;
    const std::string& name = unlock.request.name;
    if (!files.isRegularFile(unlock.set.backup)) {
        const Message missing("Can't backup file because backup directory has been damaged");
        if (!tellMissingBackup)
            throw Failure(missing);
        context.messages.warning(missing);
        return false;
    }
    unlock.page = findIgnoringCase(files, context.workingfolder, unlock.set.page.filename().string());
    unlock.script = findIgnoringCase(files, context.workingfolder, unlock.set.script.filename().string());
    if (!unlock.page && files.exists(unlock.set.picture)) {
        // Listed before the site was ours: another command unlocked it since.
        unlock.outcome.started = true;
        unlock.outcome.done = true;
        return false;
    }

    // A file of the picture's name put into the folder since the lock is not
    // overwritten; one with the very bytes of the backup is the picture.
    unlock.entry.operation = Operation::Unlock;
    unlock.entry.name = name;
    unlock.entry.pictureIsNew = !files.exists(unlock.set.picture);
    if (!unlock.entry.pictureIsNew && !sameBytes(files, unlock.set.picture, unlock.set.backup))
        throw Failure(
            Message("a different file named %1 is already in the folder; move it away, then unlock again", name));

    // Something other than a file under the script's name (a folder) is
    // not Tavrel's to remove, and names no tiles: the picture comes back all
    // the same.
    if (unlock.script && !files.isRegularFile(*unlock.script)) {
        context.messages.warning(Message("%1 is not the page script of %2 but a folder or another kind of file; it was "
                                         "left as it is. %2 was restored; its tiles were left in %3.",
                                         unlock.script->filename().string(), name, tileFolderName));
        unlock.script.reset();
    }
    // Only the tiles of the slicing and extension the script records are
    // this picture's: a name of another slicing may be another picture's.
    if (unlock.script) {
        const auto keys = readPageScriptKeys(files.readFile(*unlock.script));
        if (const auto* damage = std::get_if<Message>(&keys)) {
            context.messages.warning(
                Message("The page script %1 is damaged: %2. %3 was restored; its tiles were left in %4.",
                        unlock.script->filename().string(), *damage, name, tileFolderName));
        } else {
            unlock.entry.oldTiles = tileFilesOf(std::get<PageScriptKeys>(keys));
        }
    }
    unlock.planned = true;
    return true;
}

}  // namespace

std::vector<PictureOutcome> unlockGroup(const std::vector<LockRequest>& requests, const EngineContext& context,
                                        const BeforePicture& beforePicture)
{
    return unlockFolders({FolderPictures{&context, requests, nullptr}}, beforePicture).front();
}

std::vector<std::vector<PictureOutcome>> unlockFolders(const std::vector<FolderPictures>& folders,
                                                       const BeforePicture& beforePicture)
{
    if (folders.empty())
        return {};
    FileSystem& files = folders.front().context->files;
    struct Folder : GroupFolder {
        std::optional<Message> refusal;  // why no tile may be removed from its tile folder
    };
    auto state = groupFolders<Folder>(folders);
    auto unlocks = groupPictures<PictureUnlock>(folders);
    // Its tiles would be removed through a tile folder that is a link.
    for (auto& folder : state)
        folder.refusal = tileFolderRefusal(folder.context->workingfolder);
    for (auto& unlock : unlocks) {
        if (!unlock.request.locked) {
            unlock.outcome.done = true;  // nothing to do
            continue;
        }
        Folder& folder = state[unlock.folder];
        try {
            if (folder.refusal)
                throw Failure(*folder.refusal);
            if (planUnlock(unlock, *folder.context, folders[unlock.folder].tellMissingBackup))
                folder.record.entries.push_back(unlock.entry);
            else
                unlock.outcome.started = true;  // told already, or done already; nothing changed
        } catch (const std::exception& error) {
            unlock.outcome.started = true;
            unlock.outcome.failure = failureMessage(error);
        }
    }
    const auto outcomes = [&] { return outcomesByFolder(unlocks, folders.size()); };
    const auto failFolderOf = [&](std::size_t f, const std::exception& error) {
        for (auto& unlock : unlocks) {
            if (unlock.folder == f && unlock.planned) {
                unlock.planned = false;
                unlock.outcome.started = true;
                unlock.outcome.failure = failureMessage(error);
            }
        }
    };
    // The records of all folders are flushed together before any change.
    std::vector<fs::path> records;
    std::vector<fs::path> recordFolders;
    for (std::size_t f = 0; f < state.size(); ++f) {
        Folder& folder = state[f];
        if (folder.record.entries.empty())
            continue;
        const EngineContext& context = *folder.context;
        try {
            writeRecordUnflushed(files, journalFolder(context.workingfolder, context.programFolder), folder.record,
                                 recordFolders);
            records.push_back(folder.record.file);
        } catch (const std::exception& error) {
            folder.record.entries.clear();
            failFolderOf(f, error);
        }
    }
    if (!records.empty()) {
        try {
            files.flushAll(records, recordFolders);
        } catch (const std::exception& error) {
            for (std::size_t f = 0; f < state.size(); ++f) {
                if (state[f].record.entries.empty())
                    continue;
                try {
                    removeRecord(files, state[f].record, RecordRemoval::Unflushed);
                } catch (const std::exception&) {
                    // Settled by the next command, which finds nothing to do.
                }
                state[f].record.entries.clear();
                failFolderOf(f, error);
            }
            records.clear();
        }
    }
    if (records.empty()) {
        PictureTurns turns(beforePicture);
        for (std::size_t i = 0; i < unlocks.size(); ++i)
            turns.next(i);
        return outcomes();
    }

    // For the whole group: the pictures back in their site folders and made
    // durable together, in the group's one flush pass; only then the pages,
    // then the scripts and tiles of the pictures whose page went. A page is
    // never gone while its picture's bytes may not be on disk. The removals
    // need no flush of their own: the backups stay where they are, and the
    // record (removed unflushed) lets the next command finish or undo any
    // unlock a crash or a power cut leaves half-way.
    const auto settle = [&](PictureUnlock& unlock) {
        Folder& folder = state[unlock.folder];
        folder.cleanEnd = settleEntryQuietly(*folder.context, unlock.entry) && folder.cleanEnd;
    };
    PictureTurns turns(beforePicture);
    std::vector<fs::path> restored;
    std::vector<fs::path> siteFolders;
    for (std::size_t i = 0; i < unlocks.size(); ++i) {
        PictureUnlock& unlock = unlocks[i];
        // One refused or done already is still told in its turn.
        if (!turns.next(i) && unlock.planned)
            unlock.planned = false;  // not started
        if (!unlock.planned)
            continue;
        unlock.outcome.started = true;
        const fs::path& site = state[unlock.folder].context->workingfolder;
        addFolderOnce(siteFolders, site);
        try {
            if (unlock.entry.pictureIsNew) {
                warnDateNotKept(*state[unlock.folder].context, Message("The restored %1", unlock.request.name),
                                files.copyNewFile(unlock.set.backup, unlock.set.picture));
                restored.push_back(unlock.set.picture);
            }
        } catch (const std::exception& error) {
            unlock.outcome.failure = failureMessage(error);
            settle(unlock);
        }
    }
    try {
        if (!restored.empty())
            files.flushAll(restored, siteFolders);
    } catch (const std::exception& error) {
        // Not known to be on disk: every unlock of the group is undone, its
        // page and picture copy settled by the record.
        for (auto& unlock : unlocks) {
            if (unlock.going()) {
                unlock.outcome.failure = failureMessage(error);
                settle(unlock);
            }
        }
    }

    // Removes the files each going unlock names, all at once; an unlock one
    // of whose files stays fails with why.
    const auto removeAll = [&](const std::function<void(PictureUnlock&, std::vector<fs::path>&)>& filesOfUnlock) {
        std::vector<fs::path> paths;
        std::vector<PictureUnlock*> owners;
        for (auto& unlock : unlocks) {
            if (!unlock.going())
                continue;
            const std::size_t before = paths.size();
            filesOfUnlock(unlock, paths);
            owners.insert(owners.end(), paths.size() - before, &unlock);
        }
        const auto failures = files.removeFiles(paths);
        std::vector<PictureUnlock*> failed;
        for (std::size_t k = 0; k < paths.size(); ++k) {
            if (!failures[k].empty() && owners[k]->outcome.failure.empty()) {
                owners[k]->outcome.failure = failures[k];
                failed.push_back(owners[k]);
            }
        }
        return failed;
    };
    // A picture whose page stays is still locked: its copy is taken away.
    const auto pageOfUnlock = [](PictureUnlock& unlock, std::vector<fs::path>& paths) {
        if (unlock.page)
            paths.push_back(*unlock.page);
    };
    for (PictureUnlock* unlock : removeAll(pageOfUnlock))
        settle(*unlock);
    // One whose script or a tile stays is unlocked; the record leads the
    // next command to what is left of it.
    const auto restOfUnlock = [](PictureUnlock& unlock, std::vector<fs::path>& paths) {
        if (unlock.script)
            paths.push_back(*unlock.script);
        for (const auto& tile : unlock.entry.oldTiles)
            paths.push_back(unlock.set.tile(tile));
    };
    for (PictureUnlock* unlock : removeAll(restOfUnlock))
        state[unlock->folder].cleanEnd = false;

    for (auto& unlock : unlocks)
        unlock.outcome.done = unlock.going();
    for (std::size_t f = 0; f < state.size(); ++f) {
        Folder& folder = state[f];
        if (folder.record.entries.empty() || !folder.cleanEnd)
            continue;
        try {
            removeRecord(files, folder.record, RecordRemoval::Unflushed);
        } catch (const std::exception& error) {
            // Every picture is whole and unlocked; the record leads the next
            // command to the rest of its lock's files.
            const auto done = std::count_if(unlocks.begin(), unlocks.end(), [&](const PictureUnlock& unlock) {
                return unlock.folder == f && unlock.going();
            });
            if (done > 0)
                warnRecordLeft(*folder.context,
                               done == 1 ? Message("The picture was unlocked") : Message("The pictures were unlocked"),
                               error);
        }
    }
    return outcomes();
}

void unlockpicture(const LockRequest& request, const EngineContext& context)
{
    if (!request.locked)
        return;
    FolderPictures only{&context, {request}, nullptr};
    only.tellMissingBackup = false;
    const PictureOutcome outcome = unlockFolders({only}).front().front();
    if (!outcome.failure.empty())
        throw Failure(outcome.failure);
}

}  // namespace tavrel

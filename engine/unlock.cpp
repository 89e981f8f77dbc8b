#include "engine/engine.h"
#include "engine/group.h"

#include "engine/journal.h"
#include "engine/keys.h"
#include "engine/pagescript.h"
#include "engine/recovery.h"
#include "platform/failure.h"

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
    bool going() const { return planned && outcome.started && outcome.failure.empty(); }
};

// The checks and the tiles of one picture; nothing is changed. False after
// the message about a missing backup, or when there is nothing to do.
bool planUnlock(PictureUnlock& unlock, const EngineContext& context)
{
    FileSystem& files = context.files;
    const std::string& name = unlock.request.name;
    if (!files.isRegularFile(unlock.set.backup)) {
        context.messages.warning("Can't backup file because backup directory has been damaged");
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
        throw Failure("a different file named " + name + " is already in the folder; move it away, then unlock again");

    // Only the tiles of the slicing and extension the script records are
    // this picture's: a name of another slicing may be another picture's.
    if (unlock.script) {
        const auto keys = readPageScriptKeys(files.readFile(*unlock.script));
        if (const auto* damage = std::get_if<std::string>(&keys)) {
            context.messages.warning("The page script " + unlock.script->filename().string() + " is damaged: " + *damage
                                     + ". " + name + " was restored; its tiles were left in "
                                     + std::string(tileFolderName) + ".");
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
    FileSystem& files = context.files;
    std::vector<PictureUnlock> unlocks(requests.size());
    JournalRecord record{{}, context.workingfolder, {}};
    for (std::size_t i = 0; i < requests.size(); ++i) {
        PictureUnlock& unlock = unlocks[i];
        unlock.request = requests[i];
        unlock.set = filesOf(context, requests[i].name);
        if (!unlock.request.locked) {
            unlock.outcome.done = true;  // nothing to do
            continue;
        }
        try {
            if (planUnlock(unlock, context))
                record.entries.push_back(unlock.entry);
            else
                unlock.outcome.started = true;  // told already, or done already; nothing changed
        } catch (const std::exception& error) {
            unlock.outcome.started = true;
            unlock.outcome.failure = failureText(error);
        }
    }
    const auto outcomes = [&] {
        std::vector<PictureOutcome> all;
        for (const auto& unlock : unlocks)
            all.push_back(unlock.outcome);
        return all;
    };
    if (record.entries.empty()) {
        PictureTurns turns(beforePicture);
        for (std::size_t i = 0; i < unlocks.size(); ++i)
            turns.next(i);
        return outcomes();
    }
    writeRecord(files, journalFolder(context.workingfolder, context.programFolder), record);

    // For the whole group: the pictures back in the site folder and made
    // durable together, in the group's one flush pass; only then the pages,
    // then the scripts and tiles of the pictures whose page went. A page is
    // never gone while its picture's bytes may not be on disk. The removals
    // need no flush of their own: the backups stay where they are, and the
    // record (removed unflushed) lets the next command finish or undo any
    // unlock a crash or a power cut leaves half-way.
    bool cleanEnd = true;
    PictureTurns turns(beforePicture);
    std::vector<fs::path> restored;
    for (std::size_t i = 0; i < unlocks.size(); ++i) {
        PictureUnlock& unlock = unlocks[i];
        // One refused or done already is still told in its turn.
        if (!turns.next(i) && unlock.planned)
            unlock.planned = false;  // not started
        if (!unlock.planned)
            continue;
        unlock.outcome.started = true;
        try {
            if (unlock.entry.pictureIsNew) {
                files.copyNewFile(unlock.set.backup, unlock.set.picture);
                restored.push_back(unlock.set.picture);
            }
        } catch (const std::exception& error) {
            unlock.outcome.failure = failureText(error);
            cleanEnd = settleEntryQuietly(context, unlock.entry) && cleanEnd;
        }
    }

    try {
        if (!restored.empty())
            files.flushAll(restored, {context.workingfolder});
    } catch (const std::exception& error) {
        // Not known to be on disk: every unlock of the group is undone, its
        // page and picture copy settled by the record.
        for (auto& unlock : unlocks) {
            if (unlock.going()) {
                unlock.outcome.failure = failureText(error);
                cleanEnd = settleEntryQuietly(context, unlock.entry) && cleanEnd;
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
        cleanEnd = settleEntryQuietly(context, unlock->entry) && cleanEnd;
    // One whose script or a tile stays is unlocked; the record leads the
    // next command to what is left of it.
    const auto restOfUnlock = [](PictureUnlock& unlock, std::vector<fs::path>& paths) {
        if (unlock.script)
            paths.push_back(*unlock.script);
        for (const auto& tile : unlock.entry.oldTiles)
            paths.push_back(unlock.set.tile(tile));
    };
    if (!removeAll(restOfUnlock).empty())
        cleanEnd = false;

    for (auto& unlock : unlocks)
        unlock.outcome.done = unlock.going();
    try {
        if (cleanEnd)
            removeRecord(files, record, RecordRemoval::Unflushed);
    } catch (const std::exception& error) {
        // Every picture is whole; the record leads the next command to the
        // rest of its lock's files.
        for (auto& unlock : unlocks) {
            if (unlock.going())
                unlock.outcome.failure = failureText(error);
        }
    }
    return outcomes();
}

bool unlockpicture(const LockRequest& request, const EngineContext& context)
{
    if (!request.locked)
        return true;
    const PictureOutcome outcome = unlockGroup({request}, context).front();
    if (!outcome.failure.empty())
        throw Failure(outcome.failure);
    return outcome.done;
}

}  // namespace tavrel

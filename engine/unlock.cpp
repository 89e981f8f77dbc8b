#include "engine/engine.h"
#include "engine/group.h"

#include "engine/journal.h"
#include "engine/keys.h"
#include "engine/pagescript.h"
#include "engine/recovery.h"
#include "platform/failure.h"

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
        bool stopped = false;
        for (std::size_t i = 0; i < unlocks.size() && beforePicture && !stopped; ++i)
            stopped = !beforePicture(i);
        return outcomes();
    }
    writeRecord(files, journalFolder(context.workingfolder, context.programFolder), record);

    // In order, for the whole group: the pictures back on disk, flushed at
    // once; then each page goes, which is the picture's commit point; then
    // the scripts and the tiles.
    bool cleanEnd = true;
    bool stopped = false;
    std::vector<fs::path> restored;
    for (std::size_t i = 0; i < unlocks.size(); ++i) {
        PictureUnlock& unlock = unlocks[i];
        if (!unlock.planned) {
            // Refused or done already: still announced in its turn.
            if (!stopped && beforePicture)
                stopped = !beforePicture(i);
            continue;
        }
        if (stopped || (beforePicture && !beforePicture(i))) {
            stopped = true;
            unlock.planned = false;
            continue;
        }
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
        files.flushAll(restored, {context.workingfolder});
    } catch (const std::exception& error) {
        for (auto& unlock : unlocks) {
            if (unlock.going()) {
                unlock.outcome.failure = failureText(error);
                cleanEnd = settleEntryQuietly(context, unlock.entry) && cleanEnd;
            }
        }
    }
    for (auto& unlock : unlocks) {
        if (!unlock.going() || !unlock.page)
            continue;
        try {
            files.removeFile(*unlock.page);
        } catch (const std::exception& error) {
            unlock.outcome.failure = failureText(error);
            cleanEnd = settleEntryQuietly(context, unlock.entry) && cleanEnd;
        }
    }
    const fs::path tileFolder = tileFolderOf(context.workingfolder);
    try {
        files.flushFolder(context.workingfolder);
        for (auto& unlock : unlocks) {
            if (!unlock.going())
                continue;
            if (unlock.script && files.exists(*unlock.script))
                files.removeFile(*unlock.script);
            for (const auto& tile : unlock.entry.oldTiles) {
                if (files.exists(unlock.set.tile(tile)))
                    files.removeFile(unlock.set.tile(tile));
            }
            unlock.outcome.done = true;
        }
        if (files.isDirectory(tileFolder))
            files.flushAll({}, {context.workingfolder, tileFolder});
        else
            files.flushFolder(context.workingfolder);
        if (cleanEnd)
            removeRecord(files, record);
    } catch (const std::exception& error) {
        // The pictures whose pages are gone are unlocked; what is left of
        // their scripts and tiles the record leads the next command to.
        for (auto& unlock : unlocks) {
            if (unlock.going()) {
                unlock.outcome.done = false;
                unlock.outcome.failure = failureText(error);
            }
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

/*
 * Runs the Lock and Unlock commands over ticked navigator nodes, for one site folder or for many
 * at once. A command first opens each site (taking its lock, then recovering it) and makes the
 * backup folder; if that fails, every ticked picture of the folder is reported as not done. The
 * pictures are then gathered into groups and handed to the group functions of engine/group.h. Each
 * picture's outcome becomes a warning and/or an entry in the returned list of names not done.
 * runOnFolders keeps each folder's SiteLock in a map until the groups holding its pictures have
 * run, and caps how many stay open.
 */
#include "engine/commands.h"

#include "engine/group.h"
#include "engine/journal.h"
#include "engine/recovery.h"
#include "platform/failure.h"

#include <map>
#include <optional>

namespace tavrel {

SiteLock openSite(const EngineContext& context, std::chrono::milliseconds patience)
{
    // The lock is taken before recovery, so no other command can change the site while its open
    // records are being finished.
    SiteLock lock(siteLockFile(context.workingfolder, context.programFolder), context.workingfolder, patience);
    recoverSite(context);
    return lock;
}

void recoverIfIdle(const EngineContext& context)
{
    // A folder Tavrel never wrote to has nothing to repair: no lock file is
    // made for every folder the navigator passes through.
    const fs::path journal = journalFolder(context.workingfolder, context.programFolder);
    // Returns early only when both hold: there is no tile folder and no record files in the
    // journal folder.
    if (!context.files.isDirectory(tileFolderOf(context.workingfolder)) && recordFiles(context.files, journal).empty())
        return;
    try {
        // When another command holds the site lock, nothing is done here and recovery is left to
        // that command; otherwise the lock is held until recovery ends.
        if (const auto lock = SiteLock::tryTake(siteLockFile(context.workingfolder, context.programFolder)))
            recoverSite(context);
    } catch (const std::exception& error) {
        context.messages.warning(Message("Repairing the site folder %1 failed: %2", displayPath(context.workingfolder),
                                         errorMessage(error)));
    }
}

namespace {

// How many pictures share one transaction record and one flush pass. A
// crash undoes at most a group of locks (never losing a picture); an
// unlock is always finished, as its backup stays, so its groups are larger.
constexpr std::size_t lockGroupSize = 256;
constexpr std::size_t unlockGroupSize = 2048;

// "Locking photo.jpg failed: <why>", or "Unlocking ...".
Message failedPicture(Command command, const LockRequest& request, const PictureOutcome& outcome)
{
    if (command == Command::Lock)
        return Message("Locking %1 failed: %2", request.name, outcome.failure);
    return Message("Unlocking %1 failed: %2", request.name, outcome.failure);
}

}  // namespace

std::vector<std::string> runCommand(Command command, const std::vector<NavigatorNode>& ticked,
                                    const EngineContext& context, const CommandProgress& progress,
                                    const std::function<bool()>& stopRequested)
{
    std::vector<std::string> notDone;
    // The lock is held in an optional so that it can be taken inside the try and still last for
    // the whole command.
    std::optional<SiteLock> siteLock;
    try {
        siteLock.emplace(openSite(context));
        // Nothing is written or removed through a tile folder that is not
        // the site's own.
        if (const auto refusal = tileFolderRefusal(context.workingfolder))
            throw Failure(*refusal);
        const fs::path backups = backupFolder(context.programFolder);
        if (!context.files.isDirectory(backups))
            context.files.createDirectory(backups);
    } catch (const std::exception& failure) {
        // Every ticked node goes into the list, even an unlocked one under Unlock that would
        // otherwise have been passed over.
        if (command == Command::Lock)
            context.messages.warning(Message("Locking failed: %1", errorMessage(failure)));
        else
            context.messages.warning(Message("Unlocking failed: %1", errorMessage(failure)));
        for (const auto& node : ticked)
            notDone.push_back(node.text);
        return notDone;
    }

    // Holds pointers into ticked, which outlives this call. Under Unlock, unlocked nodes are
    // dropped silently and never appear in the returned list.
    std::vector<const NavigatorNode*> work;
    for (const auto& node : ticked) {
        if (command == Command::Lock || node.locked)
            work.push_back(&node);
    }
    const std::size_t total = work.size();
    // A failed picture is both warned about and listed. An outcome that is not done but has an
    // empty failure is listed without a warning, because the engine has already told the user.
    const auto report = [&](const LockRequest& request, const PictureOutcome& outcome) {
        if (!outcome.failure.empty())
            context.messages.warning(failedPicture(command, request, outcome));
        if (!outcome.done || !outcome.failure.empty())
            notDone.push_back(request.name);
    };
    bool stopped = false;
    FolderNames names;  // read once for the whole command
    // i advances only in the inner loop that fills a group, so each pass of this loop starts where
    // the last group ended.
    for (std::size_t i = 0; i < total && !stopped;) {
        // Relocks and first locks go in groups of their own.
        const bool relocking = command == Command::Lock && requestFor(*work[i]).locked;
        std::vector<LockRequest> group;
        std::vector<std::size_t> indexes;
        const std::size_t groupSize = command == Command::Lock ? lockGroupSize : unlockGroupSize;
        for (; i < total && group.size() < groupSize; ++i) {
            LockRequest request = requestFor(*work[i]);
            if (command == Command::Lock && request.locked != relocking)
                break;
            group.push_back(std::move(request));
            indexes.push_back(i);
        }
        // Translates the group-local index k into the command-wide index for progress, then asks
        // stopRequested; a true answer makes the group function stop at picture k.
        const BeforePicture before = [&](std::size_t k) {
            if (progress)
                progress(indexes[k], total, group[k].name);
            return !(stopRequested && stopRequested());
        };
        std::vector<PictureOutcome> outcomes;
        try {
            outcomes = command == Command::Unlock ? unlockGroup(group, context, before)
                       : relocking                ? relockGroup(group, context, before, &names)
                                                  : lockGroup(group, context, before, &names);
        } catch (const std::exception& error) {
            // A throw from the group makes every picture of the group count as started and failed
            // with the same message, so each one is warned about and listed.
            outcomes.assign(group.size(), PictureOutcome{true, false, failureMessage(error)});
        }
        for (std::size_t k = 0; k < group.size(); ++k) {
            // Pictures that were not started are neither reported nor listed. Setting stopped ends
            // the outer loop once this group is handled.
            if (!outcomes[k].started) {
                stopped = true;  // neither done nor failed: left as it was
                continue;
            }
            report(group[k], outcomes[k]);
        }
    }
    // The closing report is also made when nothing was to do, as progress(0, 0, {}).
    if (progress && !stopped)
        progress(total, total, {});
    return notDone;
}

namespace {

// How many folders a group keeps open (each holds its site lock) at most.
constexpr std::size_t openFoldersPerGroup = 128;

}  // namespace

std::vector<std::vector<std::string>> runOnFolders(Command command, const std::vector<FolderCommand>& folders,
                                                   const FolderProgress& progress)
{
    // One list per folder, indexed like folders; a folder with no work keeps an empty list.
    std::vector<std::vector<std::string>> notDone(folders.size());
    const auto report = [&](std::size_t f, const LockRequest& request, const PictureOutcome& outcome) {
        if (!outcome.failure.empty())
            folders[f].context.messages.warning(failedPicture(command, request, outcome));
        if (!outcome.done || !outcome.failure.empty())
            notDone[f].push_back(request.name);
    };
    const std::size_t groupSize = command == Command::Lock ? lockGroupSize : unlockGroupSize;
    // Keyed by folder index. Erasing an entry destroys that folder's SiteLock.
    std::map<std::size_t, SiteLock> open;
    // Sized once and never resized, so the pointers to its elements stored in FolderPictures stay
    // valid.
    std::vector<FolderNames> names(folders.size());
    struct Pending {
        std::size_t folder;
        LockRequest request;
    };
    std::vector<Pending> pending;
    std::vector<Pending> pendingRelocks;  // pictures locked already, locked again with new keys

    // Runs the groups gathered so far, then lets go of the sites of their
    // folders, but for keep (a folder whose pictures are still being
    // gathered).
    const auto runPending = [&](std::optional<std::size_t> keep) {
        // Runs one pending list as a single cross-folder group and reports its outcomes, then
        // empties the list.
        const auto run = [&](std::vector<Pending>& group, bool relocking) {
            if (group.empty())
                return;
            std::vector<FolderPictures> parts;
            std::vector<std::size_t> partFolders;
            // Pictures are queued folder by folder, so each folder's pictures are adjacent and
            // form one part. Example: folders 0,0,3 give parts for 0 and 3.
            for (const auto& each : group) {
                if (partFolders.empty() || partFolders.back() != each.folder) {
                    parts.push_back(FolderPictures{&folders[each.folder].context, {}, &names[each.folder]});
                    partFolders.push_back(each.folder);
                }
                parts.back().requests.push_back(each.request);
            }
            // The index k counts through all parts in order, which matches the order of group, so
            // group[k] names the right picture. This always returns true: a recursive run is never
            // stopped.
            const BeforePicture before = [&](std::size_t k) {
                if (progress)
                    progress(group[k].folder, group[k].request.name);
                return true;
            };
            std::vector<std::vector<PictureOutcome>> outcomes;
            try {
                outcomes = relocking                  ? relockFolders(parts, before)
                           : command == Command::Lock ? lockFolders(parts, before)
                                                      : unlockFolders(parts, before);
            } catch (const std::exception& error) {
                // A throw fails every picture of every part with the same message, keeping
                // outcomes shaped like parts for the loop below.
                outcomes.clear();
                for (const auto& part : parts)
                    outcomes.emplace_back(part.requests.size(), PictureOutcome{true, false, failureMessage(error)});
            }
            for (std::size_t p = 0; p < parts.size(); ++p) {
                for (std::size_t k = 0; k < parts[p].requests.size(); ++k)
                    report(partFolders[p], parts[p].requests[k], outcomes[p][k]);
            }
            group.clear();
        };
        // A folder's relocks went before its first locks when relocks ran
        // folder by folder; they still do.
        run(pendingRelocks, true);
        run(pending, false);
        // Every list is empty now, so every site can be released except keep, whose later pictures
        // are still to be queued under its lock.
        for (auto it = open.begin(); it != open.end();)
            it = keep && it->first == *keep ? std::next(it) : open.erase(it);
    };

    for (std::size_t f = 0; f < folders.size(); ++f) {
        const EngineContext& context = folders[f].context;
        std::vector<LockRequest> work;
        for (const auto& node : folders[f].ticked) {
            if (command == Command::Lock || node.locked)
                work.push_back(requestFor(node));
        }
        if (work.empty())
            continue;
        // Before another site is opened, everything gathered so far is run and every site is
        // released, so at most openFoldersPerGroup sites are held at once.
        if (open.size() >= openFoldersPerGroup)
            runPending(std::nullopt);
        try {
            open.emplace(f, openSite(context));
            const fs::path backups = backupFolder(context.programFolder);
            if (!context.files.isDirectory(backups))
                context.files.createDirectory(backups);
        } catch (const std::exception& failure) {
            // Needed when the site opened but the backup folder could not be made; if openSite
            // itself threw, nothing was inserted and this erase does nothing.
            open.erase(f);
            if (command == Command::Lock)
                context.messages.warning(Message("Locking failed: %1", errorMessage(failure)));
            else
                context.messages.warning(Message("Unlocking failed: %1", errorMessage(failure)));
            for (const auto& request : work)
                notDone[f].push_back(request.name);
            // None of this folder's pictures is queued, so it takes no part in any group.
            continue;
        }
        for (auto& request : work) {
            const bool relocking = command == Command::Lock && request.locked;
            auto& group = relocking ? pendingRelocks : pending;
            group.push_back(Pending{f, std::move(request)});
            // A relock happens only under Lock, where groupSize is also lockGroupSize. A full list
            // runs both pending lists, so a partly filled list of the other kind goes too.
            if (group.size() >= (relocking ? lockGroupSize : groupSize))
                runPending(f);
        }
        // A folder none of whose pictures waits for a group is let go.
        const auto waits = [f](const std::vector<Pending>& group) {
            return !group.empty() && group.back().folder == f;
        };
        // Otherwise all its pictures have already run under runPending(f), and its site need not
        // stay locked while later folders are gathered.
        if (!waits(pending) && !waits(pendingRelocks))
            open.erase(f);
    }
    // Runs whatever is left and releases every site still open.
    runPending(std::nullopt);
    return notDone;
}

}  // namespace tavrel

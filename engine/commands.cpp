#include "engine/commands.h"

#include "engine/group.h"
#include "engine/journal.h"
#include "engine/recovery.h"
#include "platform/failure.h"

namespace tavrel {

SiteLock openSite(const EngineContext& context, std::chrono::milliseconds patience)
{
    SiteLock lock(siteLockFile(context.workingfolder, context.programFolder), context.workingfolder, patience);
    recoverSite(context);
    return lock;
}

void recoverIfIdle(const EngineContext& context)
{
    // A folder Tavrel never wrote to has nothing to repair: no lock file is
    // made for every folder the navigator passes through.
    const fs::path journal = journalFolder(context.workingfolder, context.programFolder);
    if (!context.files.isDirectory(tileFolderOf(context.workingfolder)) && recordFiles(context.files, journal).empty())
        return;
    try {
        if (const auto lock = SiteLock::tryTake(siteLockFile(context.workingfolder, context.programFolder)))
            recoverSite(context);
    } catch (const std::exception& error) {
        context.messages.warning(std::string("Repairing the site folder ") + displayPath(context.workingfolder)
                                 + " failed: " + error.what());
    }
}

namespace {

// How many pictures share one transaction record and one flush pass. A
// crash undoes at most a group of locks (never losing a picture); an
// unlock is always finished, as its backup stays, so its groups are larger.
constexpr std::size_t lockGroupSize = 256;
constexpr std::size_t unlockGroupSize = 2048;

}  // namespace

std::vector<std::string> runCommand(Command command, const std::vector<NavigatorNode>& ticked,
                                    const EngineContext& context, const CommandProgress& progress,
                                    const std::function<bool()>& stopRequested)
{
    const char* verb = command == Command::Lock ? "Locking " : "Unlocking ";
    std::vector<std::string> notDone;
    std::optional<SiteLock> siteLock;
    try {
        siteLock.emplace(openSite(context));
        const fs::path backups = backupFolder(context.programFolder);
        if (!context.files.isDirectory(backups))
            context.files.createDirectory(backups);
    } catch (const std::exception& failure) {
        context.messages.warning(std::string(command == Command::Lock ? "Locking" : "Unlocking")
                                 + " failed: " + failure.what());
        for (const auto& node : ticked)
            notDone.push_back(node.text);
        return notDone;
    }

    std::vector<const NavigatorNode*> work;
    for (const auto& node : ticked) {
        if (command == Command::Lock || node.locked)
            work.push_back(&node);
    }
    const std::size_t total = work.size();
    const auto report = [&](const LockRequest& request, const PictureOutcome& outcome) {
        if (!outcome.failure.empty())
            context.messages.warning(verb + request.name + " failed: " + outcome.failure);
        if (!outcome.done || !outcome.failure.empty())
            notDone.push_back(request.name);
    };
    bool stopped = false;
    FolderNames names;  // read once for the whole command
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
            outcomes.assign(group.size(), PictureOutcome{true, false, failureText(error)});
        }
        for (std::size_t k = 0; k < group.size(); ++k) {
            if (!outcomes[k].started) {
                stopped = true;  // neither done nor failed: left as it was
                continue;
            }
            report(group[k], outcomes[k]);
        }
    }
    if (progress && !stopped)
        progress(total, total, {});
    return notDone;
}

}  // namespace tavrel

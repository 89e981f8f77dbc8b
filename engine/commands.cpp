#include "engine/commands.h"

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

bool alreadyDone(Command command, const LockRequest& request, const EngineContext& context)
{
    const PictureFiles set = filesOf(context, request.name);
    const bool paged = findIgnoringCase(context.files, context.workingfolder, set.page.filename().string()).has_value();
    const bool pictured = context.files.exists(set.picture);
    if (command == Command::Lock)
        return !request.locked && paged && !pictured;
    return request.locked && !paged && pictured;
}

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
    for (std::size_t i = 0; i < work.size(); ++i) {
        const LockRequest request = requestFor(*work[i]);
        if (progress)
            progress(i, work.size(), request.name);
        if (stopRequested && stopRequested())
            return notDone;
        bool done = false;
        try {
            // The nodes were listed before the site was ours: another command
            // may have done this picture's work meanwhile.
            if (alreadyDone(command, request, context))
                continue;
            done = command == Command::Lock ? lockpicture(request, context) : unlockpicture(request, context);
        } catch (const std::bad_alloc&) {
            context.messages.warning(verb + request.name + " failed: there is not enough memory for it");
        } catch (const std::exception& failure) {
            context.messages.warning(verb + request.name + " failed: " + failure.what());
        }
        if (!done)
            notDone.push_back(request.name);
    }
    if (progress)
        progress(work.size(), work.size(), {});
    return notDone;
}

}  // namespace tavrel

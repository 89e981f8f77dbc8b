#include "engine/commands.h"

#include "platform/failure.h"

namespace tavrel {

std::vector<std::string> runCommand(Command command, const std::vector<NavigatorNode>& ticked,
                                    const EngineContext& context, const CommandProgress& progress,
                                    const std::function<bool()>& stopRequested)
{
    const char* verb = command == Command::Lock ? "Locking " : "Unlocking ";
    std::vector<std::string> notDone;
    try {
        const fs::path backups = backupFolder(context.programFolder);
        if (!context.files.isDirectory(backups))
            context.files.createDirectory(backups);
    } catch (const Failure& failure) {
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
            done = command == Command::Lock ? lockpicture(request, context) : unlockpicture(request, context);
        } catch (const Failure& failure) {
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

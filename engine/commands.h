#pragma once
// Lock and Unlock over the ticked pictures, as the window's commands and
// tavrel-cli run them: one picture after another, in navigator order. This
// is the one place where a picture's failure is caught and reported
// ("Locking photo.jpg failed: <cause>"); the other pictures go on.

#include "engine/engine.h"
#include "engine/sitelisting.h"
#include "platform/sitelock.h"

#include <functional>
#include <string>
#include <vector>

namespace tavrel {

enum class Command { Lock, Unlock };

// Told before each picture is worked on: how many are done, of how many.
using CommandProgress = std::function<void(std::size_t done, std::size_t total, const std::string& name)>;

// Opens the context's site folder for changes: takes its site lock, waiting
// up to patience for another command on the same site to finish, and
// recovers the site (engine/recovery.h). Throws Failure naming the site when
// the lock stays taken; nothing is changed then.
SiteLock openSite(const EngineContext& context, std::chrono::milliseconds patience = siteLockPatience);

// For a look at a site folder (status, the navigator): recovers it when no
// other command is at work on it, and otherwise leaves it to that command.
// A folder without a tile folder or open records is left alone.
void recoverIfIdle(const EngineContext& context);

// Opens the site, creates the backup folder when missing, then locks every
// ticked node (a locked one is relocked) or unlocks every ticked locked node
// (unlocked ones are passed over). Returns the names of the pictures that
// were not done. No exception leaves it: every failure is told through
// context.messages.
//
// stopRequested is asked before each picture, after its progress report;
// when it answers true the command stops there. That picture and the ones
// after it are not started: they are neither done nor in the returned list,
// and no closing report (done == total) is made.
std::vector<std::string> runCommand(Command command, const std::vector<NavigatorNode>& ticked,
                                    const EngineContext& context, const CommandProgress& progress = {},
                                    const std::function<bool()>& stopRequested = {});

// The ticked nodes of one site folder of a recursive run.
struct FolderCommand {
    EngineContext context;
    std::vector<NavigatorNode> ticked;
};

// Told before each picture of a recursive run: its folder (an index into
// the folders given) and its name.
using FolderProgress = std::function<void(std::size_t folder, const std::string& name)>;

// runCommand over several site folders at once. First locks and unlocks go
// in groups that span folders: the per-folder work of a group (its record,
// its flushes) is shared, each site staying open (locked) from before its
// first picture is worked on until its group is done. Relocks go in groups
// of one folder. Returns, folder by folder, the names of the pictures that
// were not done; no exception leaves it.
std::vector<std::vector<std::string>> runOnFolders(Command command, const std::vector<FolderCommand>& folders,
                                                   const FolderProgress& progress = {});

}  // namespace tavrel

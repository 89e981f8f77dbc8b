#pragma once
// Locking and unlocking one picture of a site folder.
//
// A locked picture "name" of site folder S is the file set:
//   S/name.htm            protected page (marks the picture locked)
//   S/name.JS             page script with KEY1, KEY2 and the tile layout
//   S/Tavrelfiles/<slice>.jpg|.gif   its tiles, named by slices of KEY3
//   <program folder>/backup/<site id>/name   the picture's bytes
// The site id keeps equally named pictures of different site folders apart.

#include "options/protectionoptions.h"
#include "platform/filesystem.h"
#include "platform/messages.h"
#include "platform/randomgenerator.h"

#include <string>

namespace tavrel {

// One picture to lock or unlock, as the navigator node shows it.
struct LockRequest {
    std::string name;     // picture file name without folder, e.g. photo.jpg
    bool locked = false;  // its protected page exists
    bool isJpeg = false;  // name ends in "jpg", any case; every other picture is a GIF
};

// Everything a lock or unlock works with.
struct EngineContext {
    fs::path workingfolder;  // the site folder
    fs::path programFolder;  // holds the backup folder
    const ProtectionOptions& options;
    MessageSink& messages;
    FileSystem& files;
    RandomGenerator& random;
};

// The tile folder of the site folder.
fs::path tileFolder(const EngineContext& context);

// Creates the tile folder and its guard page index.htm when the folder is
// missing; an existing folder is left as it is.
void checktilefolder(const EngineContext& context);

// The shared backup folder of the program folder.
fs::path backupFolder(const fs::path& programFolder);

// Where the backup copy of picture name of this site folder lives.
fs::path backupPath(const EngineContext& context, const std::string& name);

// Locks one picture (a locked one is first unlocked, then locked with new
// keys). Returns true when the picture is locked; false when the unlock of a
// relock stopped with its message (nothing written). Throws Failure for any
// other failure, after removing what this lock wrote: the picture then stands
// unchanged in the site folder.
bool lockpicture(const LockRequest& request, const EngineContext& context);

// Unlocks one picture: copies it back from the backup, deletes the tiles of
// the slicing its page script records, then the page and the script.
// Returns true when the picture is unlocked (or was not locked); false after
// the message "Can't backup file because backup directory has been damaged"
// when there is no backup, with nothing changed. A damaged page script is
// reported and its tiles left alone; the picture is still restored. Throws
// Failure when a different file of the picture's name is already in the site
// folder (nothing changed) or a file operation fails.
bool unlockpicture(const LockRequest& request, const EngineContext& context);

}  // namespace tavrel

#pragma once
// Locking and unlocking one picture of a site folder. The files of a locked
// picture are listed in engine/fileset.h. Every lock, unlock and relock is a
// transaction (engine/journal.h): a crash or a failure at any point leaves,
// after the recovery that every command runs first (engine/recovery.h),
// either the whole picture in the site folder or the whole locked file set.

#include "engine/fileset.h"
#include "imaging/pictureformat.h"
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
    bool isJpeg = false;  // a JPEG picture (.jpg, .jpeg, .jpe, any case); see formatOf
};

// The format of the request's picture: JPEG when isJpeg, else told by its
// name's extension; a name of no known format is handled as a GIF.
PictureFormat formatOf(const LockRequest& request);

// Everything a lock or unlock works with.
struct EngineContext {
    fs::path workingfolder;  // the site folder
    fs::path programFolder;  // holds the backup folder
    const ProtectionOptions& options;
    MessageSink& messages;
    FileSystem& files;
    RandomGenerator& random;
};

// The file set of picture name of the context's site folder.
inline PictureFiles filesOf(const EngineContext& context, const std::string& name)
{
    return pictureFiles(context.workingfolder, context.programFolder, name);
}

// Where the backup copy of picture name of this site folder lives.
inline fs::path backupPath(const EngineContext& context, const std::string& name)
{
    return filesOf(context, name).backup;
}

// Creates the tile folder when missing, and its guard page index.htm when
// the folder has none.
void checktilefolder(const EngineContext& context);

// Locks one picture. An unlocked picture is refused when its protected page
// or a page script of its name (in any case) is already in the folder. A
// locked one is locked again with new keys, cut from its backup; its old
// lock stays whole until the new one is complete. Returns when the picture
// is locked. Throws Failure when it is not: "Can't backup file because backup
// directory has been damaged" when a relock finds no backup (nothing
// written); for any other failure, after undoing what this lock did (what
// cannot be undone now is undone by the next recovery).
void lockpicture(const LockRequest& request, const EngineContext& context);

// Unlocks one picture: copies it back from the backup, removes the page (the
// point from which it is unlocked), then the script and the tiles of the
// slicing and extension the script records. Returns when the picture is
// unlocked (or was not locked). A damaged page script is reported and its
// tiles left alone; the picture is still restored. Throws Failure when it is
// not: "Can't backup file because backup directory has been damaged" when
// there is no backup, or a different file of the picture's name is already
// in the site folder (nothing changed in either case), or a file operation
// fails (after undoing what it can).
void unlockpicture(const LockRequest& request, const EngineContext& context);

}  // namespace tavrel

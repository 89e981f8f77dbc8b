#include "engine/engine.h"

#include "engine/keydraw.h"
#include "engine/keys.h"
#include "engine/pagefiles.h"
#include "engine/pagescript.h"
#include "platform/failure.h"

namespace tavrel {

namespace {

// Deletes the tiles of the picture's own slicing only: a candidate name of
// another slicing may since have become another picture's tile.
void deleteTiles(const EngineContext& context, const PageScriptKeys& keys)
{
    const std::string tileKey = decrypt(keys.scrambleKey, keys.scrambledTileKey);
    const fs::path folder = tileFolder(context);
    if (!context.files.isDirectory(folder))
        return;
    const auto present = context.files.listFiles(folder);
    for (const auto& slice : slices(tileKey, static_cast<std::size_t>(keys.rows * keys.cols))) {
        for (const auto& file : present) {
            if (isTileFileOf(file, slice))
                context.files.removeFile(folder / file);
        }
    }
}

}  // namespace

bool unlockpicture(const LockRequest& request, const EngineContext& context)
{
    if (!request.locked)
        return true;
    FileSystem& files = context.files;
    const fs::path backup = backupPath(context, request.name);
    if (!files.isRegularFile(backup)) {
        context.messages.warning("Can't backup file because backup directory has been damaged");
        return false;
    }

    // A file of the picture's name put into the folder since the lock is not
    // overwritten; one with the very bytes of the backup is the picture.
    const fs::path picture = context.workingfolder / request.name;
    if (files.exists(picture)) {
        if (!sameBytes(files, picture, backup))
            throw Failure("a different file named " + request.name
                          + " is already in the folder; move it away, then unlock again");
    } else {
        files.copyFile(backup, picture);
    }

    const fs::path script = context.workingfolder / (request.name + std::string(scriptSuffix));
    if (files.exists(script)) {
        const auto keys = readPageScriptKeys(files.readFile(script));
        if (const auto* damage = std::get_if<std::string>(&keys)) {
            context.messages.warning("The page script " + script.filename().string() + " is damaged: " + *damage + ". "
                                     + request.name + " was restored; its tiles were left in "
                                     + std::string(tileFolderName) + ".");
        } else {
            deleteTiles(context, std::get<PageScriptKeys>(keys));
        }
    }
    const fs::path page = context.workingfolder / (request.name + std::string(pageSuffix));
    if (files.exists(page))
        files.removeFile(page);
    if (files.exists(script))
        files.removeFile(script);
    return true;
}

}  // namespace tavrel

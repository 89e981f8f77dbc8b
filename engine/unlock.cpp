#include "engine/engine.h"

#include "engine/journal.h"
#include "engine/keys.h"
#include "engine/pagescript.h"
#include "engine/recovery.h"
#include "platform/failure.h"

namespace tavrel {

bool unlockpicture(const LockRequest& request, const EngineContext& context)
{
    if (!request.locked)
        return true;
    FileSystem& files = context.files;
    const PictureFiles set = filesOf(context, request.name);
    if (!files.isRegularFile(set.backup)) {
        context.messages.warning("Can't backup file because backup directory has been damaged");
        return false;
    }
    const auto page = findIgnoringCase(files, context.workingfolder, set.page.filename().string());
    const auto script = findIgnoringCase(files, context.workingfolder, set.script.filename().string());

    // A file of the picture's name put into the folder since the lock is not
    // overwritten; one with the very bytes of the backup is the picture.
    JournalEntry entry;
    entry.operation = Operation::Unlock;
    entry.name = request.name;
    entry.pictureIsNew = !files.exists(set.picture);
    if (!entry.pictureIsNew && !sameBytes(files, set.picture, set.backup))
        throw Failure("a different file named " + request.name
                      + " is already in the folder; move it away, then unlock again");

    // Only the tiles of the slicing and extension the script records are
    // this picture's: a name of another slicing may be another picture's.
    if (script) {
        const auto keys = readPageScriptKeys(files.readFile(*script));
        if (const auto* damage = std::get_if<std::string>(&keys)) {
            context.messages.warning("The page script " + script->filename().string() + " is damaged: " + *damage + ". "
                                     + request.name + " was restored; its tiles were left in "
                                     + std::string(tileFolderName) + ".");
        } else {
            const auto& read = std::get<PageScriptKeys>(keys);
            const std::string tileKey = decrypt(read.scrambleKey, read.scrambledTileKey);
            for (const auto& slice : slices(tileKey, static_cast<std::size_t>(read.rows * read.cols)))
                entry.oldTiles.push_back(slice + read.tileExtension);
        }
    }

    JournalRecord record{{}, context.workingfolder, {entry}};
    writeRecord(files, journalFolder(context.workingfolder, context.programFolder), record);
    try {
        // In order: the picture back on disk, then the page goes, which is
        // the commit point; then the script and the tiles.
        if (entry.pictureIsNew)
            files.copyFile(set.backup, set.picture);
        if (page) {
            files.removeFile(*page);
            files.flushFolder(context.workingfolder);
        }
        if (script)
            files.removeFile(*script);
        for (const auto& tile : entry.oldTiles) {
            if (files.exists(set.tile(tile)))
                files.removeFile(set.tile(tile));
        }
        files.flushFolder(context.workingfolder);
        if (!entry.oldTiles.empty())
            files.flushFolder(set.tileFolder);
        removeRecord(files, record);
    } catch (const std::exception&) {
        try {
            settleRecord(context, record, false);
        } catch (const std::exception&) {
            // The record stays: the next command on this site settles it.
        }
        throw;
    }
    return true;
}

}  // namespace tavrel

#pragma once
// Locking and unlocking a group of pictures of one site folder as one
// transaction record, with one flush pass for all of their files instead of
// several per picture. Each picture still has its own commit point (its
// page written, or removed), so a crash or a failure leaves each one whole
// or fully locked, never between; a failure of one picture undoes that
// picture only.

#include "engine/engine.h"
#include "engine/journal.h"
#include "engine/keydraw.h"
#include "engine/sitelisting.h"

#include <functional>
#include <string>
#include <vector>

namespace tavrel {

// What became of one picture of a group.
struct PictureOutcome {
    bool started = false;  // false: left as it was, because the group was stopped
    bool done = false;     // locked (or unlocked) now
    Message failure;       // why not, when it failed; empty when the engine has
                           // already told the user (a missing backup, unless
                           // FolderPictures::tellMissingBackup is false)
};

// The outcomes of pictures (each knows its folder) by folder, in their order.
template <class Picture>
std::vector<std::vector<PictureOutcome>> outcomesByFolder(const std::vector<Picture>& pictures, std::size_t folders)
{
    std::vector<std::vector<PictureOutcome>> byFolder(folders);
    for (const auto& picture : pictures)
        byFolder[picture.folder].push_back(picture.outcome);
    return byFolder;
}

// Asked before the work on picture index of the group starts; false stops
// the group there: that picture and those after it are not started.
using BeforePicture = std::function<bool(std::size_t index)>;

// Tells each picture of a group in its turn (BeforePicture) and keeps to a
// stop once one is asked for.
class PictureTurns {
public:
    explicit PictureTurns(const BeforePicture& beforePicture) : beforePicture_(beforePicture) {}
    // Tells picture index its turn; false when the group was stopped, then
    // or before (the picture is then not told).
    bool next(std::size_t index)
    {
        if (!stopped_ && beforePicture_)
            stopped_ = !beforePicture_(index);
        return !stopped_;
    }

private:
    const BeforePicture& beforePicture_;
    bool stopped_ = false;
};

// Locks the locked pictures of requests again with new keys (lockpicture
// of a locked picture), the same way: the new tiles and page scripts of the
// group are written and flushed together, each new script replaces the old
// one by a rename (its commit point: until then the old lock stays whole),
// and only once the renames are on disk do the old tiles go.
std::vector<PictureOutcome> relockGroup(const std::vector<LockRequest>& requests, const EngineContext& context,
                                        const BeforePicture& beforePicture = {}, FolderNames* names = nullptr);

// Locks the unlocked pictures of requests (their locked flags are false).
// Pictures refused or failing are reported in their outcome; the others go
// on; when nothing of the group can be started (the tile or backup folder
// cannot be made, the record cannot be written) each picture's outcome
// says why. names, when given, is read on first use and kept up to date.
std::vector<PictureOutcome> lockGroup(const std::vector<LockRequest>& requests, const EngineContext& context,
                                      const BeforePicture& beforePicture = {}, FolderNames* names = nullptr);

// The pictures of one site folder in a group that spans several.
struct FolderPictures {
    const EngineContext* context = nullptr;
    std::vector<LockRequest> requests;
    FolderNames* names = nullptr;  // as for lockGroup
    // A picture without a backup, which relockFolders and unlockFolders
    // leave as it is: true tells "Can't backup file because backup directory
    // has been damaged" to the context's messages (the outcome has no
    // failure); false makes that message the outcome's failure, untold.
    bool tellMissingBackup = true;
};

// What a group keeps of each of its folders, whatever its work there: the
// folder's context, its transaction record and whether it ended cleanly.
struct GroupFolder {
    const EngineContext* context = nullptr;
    JournalRecord record;
    bool cleanEnd = true;
};

// The state of each folder of a group (a GroupFolder and what the work adds
// to it), with its context and an empty record for its site folder.
template <class Folder>
std::vector<Folder> groupFolders(const std::vector<FolderPictures>& folders)
{
    std::vector<Folder> state(folders.size());
    for (std::size_t f = 0; f < folders.size(); ++f) {
        state[f].context = folders[f].context;
        state[f].record = JournalRecord{{}, folders[f].context->workingfolder, {}};
    }
    return state;
}

// The pictures of every folder of a group, in order, each with its files
// and the index of its folder.
template <class Picture>
std::vector<Picture> groupPictures(const std::vector<FolderPictures>& folders)
{
    std::vector<Picture> pictures;
    for (std::size_t f = 0; f < folders.size(); ++f) {
        for (const auto& request : folders[f].requests) {
            Picture picture;
            picture.request = request;
            picture.set = filesOf(*folders[f].context, request.name);
            picture.folder = f;
            pictures.push_back(std::move(picture));
        }
    }
    return pictures;
}

// lockGroup over the pictures of several site folders (their sites opened
// by the caller) as one group: a transaction record per folder, but the
// records of all folders, and then their files, flushed together, one
// flush pass for the whole group. beforePicture is told the index of each
// picture counting through all folders in order. Answers the outcomes
// folder by folder.
std::vector<std::vector<PictureOutcome>> lockFolders(const std::vector<FolderPictures>& folders,
                                                     const BeforePicture& beforePicture = {});

// Unlocks the locked pictures of requests, the same way.
std::vector<PictureOutcome> unlockGroup(const std::vector<LockRequest>& requests, const EngineContext& context,
                                        const BeforePicture& beforePicture = {});

// relockGroup over the pictures of several site folders, as lockFolders: a
// record per folder, the records flushed together, then one flush pass for
// the new tiles and scripts of all folders, one for their renames.
std::vector<std::vector<PictureOutcome>> relockFolders(const std::vector<FolderPictures>& folders,
                                                       const BeforePicture& beforePicture = {});

// unlockGroup over the pictures of several site folders, as lockFolders.
std::vector<std::vector<PictureOutcome>> unlockFolders(const std::vector<FolderPictures>& folders,
                                                       const BeforePicture& beforePicture = {});

// The outcome's failure as a message for the user: the Failure's own, the
// what() of another error, or a plain sentence for errors without one (no
// memory).
Message failureMessage(const std::exception& error);

// Tells that work past its commit point is done (done: "The pictures were
// locked") although what tidies up after it (removing its transaction
// record, a last flush) failed with error: the record stays, and the next
// command on the folder finishes it.
void warnRecordLeft(const EngineContext& context, const Message& done, const std::exception& error);

// Tells, when why is not empty, that copy ("The backup of photo.jpg")
// holds the picture's bytes but not its date and permission bits, which
// could not be kept for why.
void warnDateNotKept(const EngineContext& context, const Message& copy, const Message& why);

}  // namespace tavrel

/*
 * Shared helpers for locking pictures. drawKeysFor changes the cut in place until its tile names
 * fit, so tilesOfLock must be given the cut it returned with. prepareCut sends a picture through
 * the mosaic stage or leaves it whole. checktilefolder gets the tile folder ready, and the rest
 * build the warnings.
 */
#include "engine/lockparts.h"

#include "engine/group.h"
#include "engine/keys.h"
#include "engine/pagefiles.h"
#include "engine/responsivescript.h"
#include "platform/failure.h"

namespace tavrel {

namespace {

// A cut coarser by one step: the longer side loses half its tiles.
void coarsen(MosaicCut& cut)
{
    // Ties go to the columns. For example, 4 x 4 becomes 2 cols x 4 rows, then 2 x 2. Odd counts
    // round down, so 3 becomes 1.
    if (cut.cols >= cut.rows && cut.cols > 1)
        cut.cols /= 2;
    else
        cut.rows /= 2;
}

}  // namespace

DrawnKeys drawKeysFor(MosaicCut& cut, const EngineContext& context, const TakenNames& taken, const PictureFiles& set)
{
    for (;;) {
        const auto tiles = static_cast<std::size_t>(cut.rows * cut.cols);
        if (auto keys = drawKeys(context.options.KeyLength, tiles, taken, context.random))
            return *keys;
        // Each coarsening lowers the tile count while it is above 1, so the loop ends at a 1 x 1
        // cut at the latest.
        if (tiles <= 1)
            throw Failure(
                Message("the tile folder %1 has no free tile name left; unlock some pictures of this folder first",
                        displayPath(set.tileFolder)));
        coarsen(cut);
    }
}

std::vector<std::string> tilesOfLock(const std::string& tileKey, const MosaicCut& cut)
{
    std::vector<std::string> names;
    const std::string extension(tileExtension(cut.format));
    const auto tiles = static_cast<std::size_t>(cut.rows * cut.cols);
    // A cut of one tile has no slices and needs only the whole-key name.
    if (tiles > 1) {
        for (const auto& slice : slices(tileKey, tiles))
            names.push_back(slice + extension);
    }
    names.push_back(tileKey + extension);
    return names;
}

MosaicCut prepareCut(const LockRequest& request, const fs::path& source, const EngineContext& context, bool firstLook)
{
    const PictureFormat format = formatOf(request);
    // A JPEG always goes through the mosaic stage, even uncut, so its data is still read and
    // checked. Formats the stage cannot cut keep their bytes unread.
    if (format == PictureFormat::Jpeg || mosaicCanCut(format))
        return prepareMosaic(format, source, context, firstLook);
    MosaicCut whole;
    whole.format = format;
    whole.source = source;
    return whole;
}

PictureFormat formatOf(const LockRequest& request)
{
    if (request.isJpeg)
        return PictureFormat::Jpeg;
    // A name with no known picture extension is treated as GIF.
    return pictureFormatOf(request.name).value_or(PictureFormat::Gif);
}

void checktilefolder(const EngineContext& context)
{
    // A refused folder throws before anything is created.
    if (const auto refusal = tileFolderRefusal(context.workingfolder))
        throw Failure(*refusal);
    const fs::path folder = tileFolderOf(context.workingfolder);
    const fs::path guard = folder / std::string(guardPageName);
    // The folder must exist before the guard page is written into it. Each step is skipped when
    // already done, so repeated calls change nothing.
    if (!context.files.isDirectory(folder))
        context.files.createDirectory(folder);
    if (!context.files.exists(guard))
        context.files.writeFile(guard, guardPageText());
}

Message failureMessage(const std::exception& error)
{
    // Running out of memory gets its own text, since the exception's text may say little.
    if (dynamic_cast<const std::bad_alloc*>(&error))
        return Message("there is not enough memory for it");
    return errorMessage(error);
}

void warnRecordLeft(const EngineContext& context, const Message& done, const std::exception& error)
{
    context.messages.warning(Message("%1, but the transaction record of the work could not be finished (%2); the next "
                                     "command on this folder finishes it.",
                                     done, failureMessage(error)));
}

void warnDateNotKept(const EngineContext& context, const Message& copy, const Message& why)
{
    // An empty reason means the date and permissions were kept, so nothing is told.
    if (!why.empty())
        context.messages.warning(
            Message("%1 holds the picture's bytes, but not its date and permissions: %2", copy, why));
}

void tellStoredWhole(const EngineContext& context, const std::string& name)
{
    context.messages.warning(Message("%1 is locked, stored whole in one tile", name));
}

}  // namespace tavrel

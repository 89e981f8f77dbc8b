#pragma once
// The mosaic stage of a JPEG lock: decides whether the picture is cut into
// up to 4 x 4 tiles and, if so, plans the cut and writes the tiles. A JPEG
// that is not cut is stored whole by the lock's plain copy.

#include "engine/engine.h"
#include "imaging/dibsection.h"
#include "imaging/mosaicplan.h"
#include "imaging/pictureformat.h"

#include <future>
#include <memory>
#include <string>
#include <vector>

namespace tavrel {

struct MosaicOutcome {
    int rows = 1;
    int cols = 1;
    bool written = false;         // the tiles are written; the lock skips its plain copy
    std::vector<fs::path> tiles;  // the files written, for the lock to remove if it fails later
    // A picture that is not cut is only checked, and the lock copies it
    // while the check runs on another core; finishCheck shows what it found.
    std::future<std::vector<std::string>> pendingCheck;
};

// Waits for the check of a picture that was not cut and shows its messages.
void finishCheck(MosaicOutcome& outcome, MessageSink& messages);

// Tiles per side for the ratio of a picture side to its limit: 1, 2 or 4
// (3 would not divide a 64-digit key evenly, so it becomes 4).
std::int16_t tilecount(double ratio);

// A plan for a W x H picture in rows x cols tiles: band heights and tile
// widths H / rows and W / cols, give or take a twentieth, drawn at random
// (random is reseeded from the clock first); the last band and the last tile
// of every band take the rest. Every tile is at least 1 pixel on each side.
// Plan row 1 is the bottom band; the key's slices are laid out from the top
// band down, as the page script shows them.
MosaicPlan planmosaic(std::int32_t width, std::int32_t height, double cols, double rows, const std::string& tileKey,
                      RandomGenerator& random);

// Runs the stage for picture name (of the site folder) in format with the
// accepted tile key. A JPEG, PNG or WebP picture larger than the tile size
// is cut, while the mosaic is on, into tiles of its own format (outcome.tiles,
// with the format's tile extension) that show it as a browser shows the
// picture: a JPEG turned by its EXIF orientation, every tile with the
// picture's colour profile, PNG and WebP tiles with their transparency.
// GIF and AVIF pictures are never cut.
//
// Messages reach context.messages. A JPEG is always read (the reader's
// messages; those of the check of a picture that is not cut through
// finishCheck). A PNG or WebP is read only when it is to be cut; one that
// cannot be cut gets "<picture> is stored whole, not cut into a mosaic:
// <reason>". Every picture that is not cut is left for the plain copy. When
// the tiles cannot all be written, the ones written are removed and the
// Failure goes on to the lock.
MosaicOutcome runMosaicStage(PictureFormat format, const std::string& name, const std::string& tileKey,
                             const EngineContext& context, const TileWriter& write = {});

// The same for a request: its format told by its name (a request whose
// isJpeg is true is a JPEG whatever its name).
MosaicOutcome runMosaicStage(const LockRequest& request, const std::string& tileKey, const EngineContext& context,
                             const TileWriter& write = {});

// The surface and plan of the last JPEG lock (replaced by the next one).
std::shared_ptr<cDIBSection> currentSurface();
const MosaicPlan& currentPlan();

}  // namespace tavrel

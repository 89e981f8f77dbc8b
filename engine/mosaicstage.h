#pragma once
// The mosaic stage of a JPEG lock: decides whether the picture is cut into
// up to 4 x 4 tiles and, if so, plans the cut and writes the tiles. A JPEG
// that is not cut is stored whole by the lock's plain copy.

#include "engine/engine.h"
#include "imaging/dibsection.h"
#include "imaging/jpegfile.h"
#include "imaging/mosaicplan.h"

#include <future>
#include <memory>
#include <optional>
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

// A JPEG picture read into memory with the cut its header calls for: rows
// and cols of 1, 2 or 4 (both 1 when it is not cut or cannot be read).
struct MosaicCut {
    std::optional<JpegData> jpeg;  // nothing when the picture cannot be read
    int rows = 1;
    int cols = 1;
};

// Reads the JPEG picture file source (after the reader's message when it
// cannot) and decides the cut from its size and the mosaic options.
MosaicCut prepareMosaic(const fs::path& source, const EngineContext& context);

// Runs the stage on a prepared picture with the accepted tile key, cutting
// it into cut.rows x cut.cols tiles (the lock may have made the cut coarser
// than prepareMosaic chose). The JPEG reader's messages reach
// context.messages (those of the check of a picture that is not cut through
// finishCheck); a picture it cannot decode is left for the plain copy. When
// the tiles cannot all be written, the ones written are removed and the
// Failure goes on to the lock.
MosaicOutcome runMosaicStage(MosaicCut cut, const fs::path& source, const std::string& tileKey,
                             const EngineContext& context, const TileWriter& write = {});

// Both steps for the picture of request in the site folder.
MosaicOutcome runMosaicStage(const LockRequest& request, const std::string& tileKey, const EngineContext& context,
                             const TileWriter& write = {});

// The surface and plan of the last JPEG lock (replaced by the next one).
std::shared_ptr<cDIBSection> currentSurface();
const MosaicPlan& currentPlan();

}  // namespace tavrel

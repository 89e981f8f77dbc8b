#pragma once
// The mosaic stage of a JPEG lock: decides whether the picture is cut into
// tiles and, if so, writes them. Until the picture can be cut, every JPEG is
// stored whole by the lock's plain copy.

#include "engine/engine.h"

#include <vector>

namespace tavrel {

struct MosaicOutcome {
    int rows = 1;
    int cols = 1;
    bool written = false;           // the tiles are written; the lock skips its plain copy
    std::vector<fs::path> tiles;    // the files written, for the lock to remove if it fails later
};

// Runs the stage for a JPEG request with the accepted tile key. When it
// throws, it has removed the tiles it wrote.
MosaicOutcome runMosaicStage(const LockRequest& request, const std::string& tileKey,
                             const EngineContext& context);

} // namespace tavrel

#pragma once
// What the group lock (engine/grouplock.cpp) and the relock
// (engine/relock.cpp) share: the keys and tiles of a cut, the first reading
// of a picture, and the messages both tell. Internal to the engine.

#include "engine/engine.h"
#include "engine/keydraw.h"
#include "engine/mosaicstage.h"

#include <string>
#include <vector>

namespace tavrel {

// Draws keys for the cut, making the cut coarser while the tile folder has
// no room for its names. Throws, having written nothing, when even a picture
// stored whole finds no free name.
DrawnKeys drawKeysFor(MosaicCut& cut, const EngineContext& context, const TakenNames& taken, const PictureFiles& set);

// The tile files a lock with these keys may write: the slicing of the cut
// and, for a cut picture, the whole key it falls back to when it cannot be
// decoded after all.
std::vector<std::string> tilesOfLock(const std::string& tileKey, const MosaicCut& cut);

// The mosaic stage's reading of a picture, or a picture left whole.
MosaicCut prepareCut(const LockRequest& request, const fs::path& source, const EngineContext& context,
                     bool firstLook = false);

// After the reader's message on a picture it could not read: what became
// of the picture.
void tellStoredWhole(const EngineContext& context, const std::string& name);

// The messages of a first look at a picture, which the real reading of it
// tells again.
class QuietMessages : public MessageSink {
public:
    void warning(const Message&) override {}
};

}  // namespace tavrel

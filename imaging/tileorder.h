#pragma once
// Encoding tiles on two cores while writing them one after another.

#include "imaging/jpegfile.h"

#include <cstddef>
#include <functional>

namespace tavrel {

// Encodes count tiles with encode(k), on this thread and, where there is a
// second core, every other one on a helper thread, and stores them with
// store(k, tile) on this thread in the order k = 0, 1, ... A failure of a
// store stops the writing at that tile: the tiles before it are stored, none
// after it. encode must not throw; std::bad_alloc is turned into the tile's
// error.
void encodeAndStoreInOrder(std::size_t count, const std::function<EncodedJpeg(std::size_t)>& encode,
                           const std::function<void(std::size_t, const EncodedJpeg&)>& store);

}  // namespace tavrel

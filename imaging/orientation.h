#pragma once
// Turns decoded pixels the way a browser shows a picture with an EXIF
// orientation (see imaging/metadata.h), so that a mosaic of the turned
// pixels shows the picture upright without any tag.

#include "imaging/dibsection.h"
#include "imaging/raster.h"

#include <memory>

namespace tavrel {

// A new surface holding surface's picture as orientation shows it; null
// when it cannot be made. Orientation 1 (or any value outside 2 to 8) is
// never passed here: the caller keeps its surface.
std::shared_ptr<cDIBSection> orientedSurface(const cDIBSection& surface, int orientation);

// The raster as orientation shows it; orientation 1 gives it unchanged.
Raster orientedRaster(Raster raster, int orientation);

}  // namespace tavrel

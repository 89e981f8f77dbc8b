#pragma once
// PNG reading and writing for the mosaic, on libspng. Pixels pass through
// untouched: no gamma or colour conversion, so tiles that carry the
// picture's colour chunks are shown exactly as the picture is.

#include "imaging/jpegfile.h"
#include "imaging/raster.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavrel::pngcodec {

// Decodes png into raster, 8 bits a channel (16-bit pictures are scaled
// down): RGBA when the picture has an alpha channel or a transparent colour,
// RGB otherwise. Answers nothing on success, else the reason it failed.
std::optional<std::string> decode(const std::uint8_t* png, std::size_t size, Raster& raster);

// The chunks that decide the colours a browser shows (iCCP, sRGB, gAMA,
// cHRM, cICP), whole and in file order, ready to go into another PNG; an
// iCCP chunk larger than largestTileProfile (imaging/metadata.h) is left
// out.
std::string colourChunks(const std::uint8_t* png, std::size_t size);

// The EXIF orientation of its eXIf chunk (browsers turn a PNG by it as
// they turn a JPEG); 1 when it has none.
int orientation(const std::uint8_t* png, std::size_t size);

// True when the PNG is animated (an acTL chunk before its image data).
bool isAnimated(const std::uint8_t* png, std::size_t size);

// Encodes view (RGB or RGBA) as a lossless 8-bit PNG carrying chunks (as
// colourChunks gives them) right after its header.
EncodedJpeg encode(const RasterView& view, std::string_view chunks);

}  // namespace tavrel::pngcodec

#pragma once
// WebP reading and writing for the mosaic, on libwebp.

#include "imaging/jpegfile.h"
#include "imaging/raster.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavrel::webpcodec {

// Decodes webp into raster: RGBA when the picture has transparency, RGB
// otherwise. Answers nothing on success, else the reason it failed.
std::optional<std::string> decode(const std::uint8_t* webp, std::size_t size, Raster& raster);

// The picture's ICC profile (the content of its ICCP chunk); empty when it
// has none, or one larger than largestTileProfile (imaging/metadata.h).
std::string iccProfile(const std::uint8_t* webp, std::size_t size);

// True when the WebP is animated.
bool isAnimated(const std::uint8_t* webp, std::size_t size);

// True when the WebP is stored lossless (a VP8L bitstream).
bool isLossless(const std::uint8_t* webp, std::size_t size);

// Encodes view (RGB or RGBA, transparency kept) as a lossy WebP at quality
// (as the JPEG tiles: 0 or less gives 75), or, when lossless, as a lossless
// WebP that decodes to exactly the pixels of view (quality is not used),
// carrying profile as its ICC profile when it is not empty.
EncodedJpeg encode(const RasterView& view, int quality, std::string_view profile, bool lossless = false);

}  // namespace tavrel::webpcodec

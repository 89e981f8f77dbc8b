#pragma once
// Cutting pictures that the 24-bit surface does not hold (PNG and WebP, with
// their transparency, and CMYK JPEG) into tiles of their own format, along a
// mosaic plan, each tile carrying what the browser needs to show it in the
// picture's colours.

#include "imaging/mosaicplan.h"
#include "imaging/pictureformat.h"
#include "imaging/raster.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>

namespace tavrel {

// A picture decoded for the mosaic, turned as a browser shows it.
struct MosaicPicture {
    PictureFormat format = PictureFormat::Png;
    Raster pixels;          // as shown: the EXIF orientation of a JPEG or PNG is applied
                            // (browsers do not turn a WebP by its EXIF)
    std::string colour;     // what every tile carries: a JPEG's ICC_PROFILE segments,
                            // a PNG's colour chunks, a WebP's ICC profile
    bool lossless = false;  // a lossless WebP, whose tiles are lossless too
};

// Decodes a PNG, a WebP or a JPEG (of any colours; the 24-bit surface is the
// faster road for the others) for cutting. Answers the reason, for a
// message, when it cannot: "an animated picture" (cutting would keep one
// frame), or what the decoder found wrong. GIF and AVIF are never cut.
std::variant<MosaicPicture, std::string> decodeForMosaic(PictureFormat format, const std::uint8_t* data,
                                                         std::size_t size);

// The size of the picture as a browser shows it, from its header alone
// (the stored size, turned by the EXIF orientation of a PNG); nothing when
// the header cannot be read. JPEG pictures are read by the JPEG bridge.
std::optional<PictureSize> shownPictureSize(PictureFormat format, const std::uint8_t* data, std::size_t size);

// The file of every tile of plan, in the order cutPicture writes them
// (bottom band first, left to right): tileFolder/<name><tile extension>.
std::vector<std::filesystem::path> tileFiles(const MosaicPlan& plan, PictureFormat format,
                                             const std::filesystem::path& tileFolder);

// Cuts picture along plan (plan row 1 being the bottom band, as for the
// surface) and writes every tile in the picture's format: JPEG at quality
// with the profile segments, PNG lossless with the colour chunks, WebP at
// quality (lossless when the picture is) with the profile; transparency kept. Tiles are encoded on two
// cores and written one after another; a failure ends the cutting at that
// tile (the tiles before it stay) and is thrown as a Failure naming the
// tile file. A plan that does not fit the picture is a Failure before
// anything is written.
void cutPicture(const MosaicPicture& picture, const MosaicPlan& plan, const std::filesystem::path& tileFolder,
                int quality);

}  // namespace tavrel

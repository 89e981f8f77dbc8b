/*
 * Decodes JPEG, PNG and WebP bytes into a MosaicPicture: an oriented raster plus the colour
 * metadata that each tile will carry. It then cuts that raster into tiles re-encoded in the
 * picture's own format. cutPicture names every tile with tileFiles and turns each planned tile
 * into a raster sub-view. Only then does it hand encoding and storing to encodeAndStoreInOrder,
 * which pairs view k with file k, so plannedTiles and tileFiles must list the tiles in the same
 * order.
 */
#include "imaging/picturecut.h"

#include "imaging/jpegcodec.h"
#include "imaging/jpegfile.h"
#include "imaging/metadata.h"
#include "imaging/orientation.h"
#include "imaging/pngcodec.h"
#include "imaging/tileorder.h"
#include "imaging/webpcodec.h"
#include "platform/failure.h"

namespace tavrel {

namespace {

std::variant<MosaicPicture, std::string> decodeJpeg(const std::uint8_t* data, std::size_t size)
{
    const auto header = jpegcodec::readHeader(data, size);
    if (!header)
        return std::string("not a JPEG picture");
    const PixelLayout layout = header->cmyk ? PixelLayout::Cmyk : PixelLayout::Rgb;
    // The 64-bit product keeps the header's sides from overflowing, and 4 bytes a pixel are
    // counted even for RGB: a 40000 x 40000 header asks for 6.4e9 bytes, which is refused when it
    // exceeds largestDecodedPicture.
    if (static_cast<std::uint64_t>(header->width) * static_cast<std::uint64_t>(header->height) * 4
        > largestDecodedPicture)
        return std::string("picture too large: " + std::to_string(header->width) + " x "
                           + std::to_string(header->height));
    // Checked before the raster is allocated, so a file too short for its header's size is refused
    // without taking that memory.
    if (!jpegDataCanFill(data, size, header->width, header->height))
        return std::string("the picture data is too short for its size");
    MosaicPicture picture;
    picture.format = PictureFormat::Jpeg;
    picture.pixels = Raster(header->width, header->height, layout, Raster::Unwritten{});
    if (auto error = jpegcodec::decodePixels(data, size, picture.pixels.data(), header->width, header->height,
                                             picture.pixels.stride(), header->cmyk))
        return *error;
    JpegMetadata metadata = readJpegMetadata(data, size);
    // Orientation comes after decoding, since EXIF orientations can swap width and height.
    picture.pixels = orientedRaster(std::move(picture.pixels), metadata.orientation);
    picture.colour = std::move(metadata.iccSegments);
    return picture;
}

EncodedJpeg encodeTile(const MosaicPicture& picture, const RasterView& view, int quality)
{
    switch (picture.format) {
    case PictureFormat::Png:
        return pngcodec::encode(view, picture.colour);
    case PictureFormat::Webp:
        return webpcodec::encode(view, quality, picture.colour, picture.lossless);
    // GIF and AVIF pictures never come out of decodeForMosaic, so this branch encodes JPEG tiles.
    // ICC segments are spliced in only when the picture has some and encoding succeeded; bytes
    // stay empty on an error.
    default: {
        auto encoded = jpegcodec::encodePixels(view.data, view.width, view.height, view.stride,
                                               view.layout == PixelLayout::Cmyk, quality);
        EncodedJpeg tile{{}, encoded.error};
        if (encoded.error.empty())
            tile.bytes = picture.colour.empty()
                             ? std::move(encoded.bytes)
                             : withJpegSegments(encoded.bytes.data(), encoded.bytes.size(), picture.colour);
        return tile;
    }
    }
}

// Failure messages name JPEG tiles "JPG"; other formats go by formatName.
std::string_view failureKind(PictureFormat format)
{
    return format == PictureFormat::Jpeg ? "JPG" : formatName(format);
}

}  // namespace

std::variant<MosaicPicture, std::string> decodeForMosaic(PictureFormat format, const std::uint8_t* data,
                                                         std::size_t size)
{
    // Only allocation failures are caught: std::bad_alloc, and the std::length_error that a Raster
    // or its vector throws for an impossible size. GIF, AVIF and any other value fall through to a
    // reason such as "GIF pictures are not cut".
    try {
        switch (format) {
        case PictureFormat::Jpeg:
            return decodeJpeg(data, size);
        case PictureFormat::Png: {
            if (pngcodec::isAnimated(data, size))
                return std::string("an animated picture");
            MosaicPicture picture;
            picture.format = format;
            if (auto error = pngcodec::decode(data, size, picture.pixels))
                return *error;
            picture.pixels = orientedRaster(std::move(picture.pixels), pngcodec::orientation(data, size));
            picture.colour = pngcodec::colourChunks(data, size);
            return picture;
        }
        case PictureFormat::Webp: {
            MosaicPicture picture;
            picture.format = format;
            if (auto error = webpcodec::decode(data, size, picture.pixels))
                return *error;
            picture.colour = webpcodec::iccProfile(data, size);
            picture.lossless = webpcodec::isLossless(data, size);
            return picture;
        }
        case PictureFormat::Gif:
        case PictureFormat::Avif:
            break;
        }
    } catch (const std::bad_alloc&) {
        return std::string("not enough memory to decode it");
    } catch (const std::length_error&) {
        return std::string("not enough memory to decode it");
    }
    return std::string(formatName(format)) + " pictures are not cut";
}

// Only a PNG is turned here: when swapsSides holds for its eXIf orientation, a stored 400 x 300
// becomes 300 x 400.
std::optional<PictureSize> shownPictureSize(PictureFormat format, const std::uint8_t* data, std::size_t size)
{
    auto stored = readPictureSize(format, data, size);
    if (stored && format == PictureFormat::Png && swapsSides(pngcodec::orientation(data, size)))
        return PictureSize{stored->height, stored->width};
    return stored;
}

std::vector<std::filesystem::path> tileFiles(const MosaicPlan& plan, PictureFormat format,
                                             const std::filesystem::path& tileFolder)
{
    std::vector<std::filesystem::path> files;
    // Rows are outer and columns inner, with tile (r, c) named by plan.row[r].name[c]; at() throws
    // std::out_of_range when those tables are shorter than rows or cols.
    for (std::int32_t r = 0; r < plan.rows; ++r) {
        for (std::int32_t c = 0; c < plan.cols; ++c)
            files.push_back(tileFolder
                            / (plan.row.at(static_cast<std::size_t>(r)).name.at(static_cast<std::size_t>(c))
                               + std::string(tileExtension(format))));
    }
    return files;
}

void cutPicture(const MosaicPicture& picture, const MosaicPlan& plan, const std::filesystem::path& tileFolder,
                int quality)
{
    const Raster& pixels = picture.pixels;
    const auto files = tileFiles(plan, picture.format, tileFolder);
    std::vector<RasterView> views;
    // Plan row 1 is the bottom band; the raster's rows run top-down.
    for (const auto& tile : plannedTiles(plan)) {
        try {
            // Raster rows count from the top and the plan from the bottom: in a 1000-row picture,
            // a 256-row tile at fromBottom 0 starts at y = 1000 - 0 - 256 = 744 and covers rows
            // 744 to 999.
            views.push_back(
                pixels.sub(tile.x, pixels.height() - tile.fromBottom - tile.height, tile.width, tile.height));
        } catch (const std::out_of_range& outside) {
            throw Failure(Message("the mosaic plan does not fit the picture: %1", outside.what()));
        }
    }
    encodeAndStoreInOrder(
        views.size(), [&](std::size_t k) { return encodeTile(picture, views[k], quality); },
        [&](std::size_t k, const EncodedJpeg& tile) { StoreTileBytes(tile, files[k], failureKind(picture.format)); });
}

}  // namespace tavrel

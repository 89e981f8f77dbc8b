/*
 * Reads and writes PNG with libspng, plus direct walks over the file's chunks. decode hands
 * libspng only the chunks the pixels need, chooses RGB or RGBA from the colour type or a tRNS
 * chunk, and refuses oversized pictures before allocating. colourChunks, orientation and
 * isAnimated look only at chunks before the image data. encode writes rows one at a time into a
 * memory buffer, then splices the colour chunks in after IHDR.
 */
#include "imaging/pngcodec.h"

#include "imaging/metadata.h"

#include <spng.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace tavrel::pngcodec {

namespace {

constexpr std::size_t signatureSize = 8;
// IHDR is 4 bytes of length, 4 of type, 13 of data and 4 of CRC, so the signature and IHDR
// together end at byte 33.
constexpr std::size_t headerEnd = signatureSize + 25;  // the signature and the IHDR chunk

struct ContextFree {
    void operator()(spng_ctx* context) const { spng_ctx_free(context); }
};
using Context = std::unique_ptr<spng_ctx, ContextFree>;

std::uint32_t bigEndian32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16
           | static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

// Calls visit(type, whole chunk) for every chunk before the image data.
template <typename Visit>
void forEachChunkBeforeImage(const std::uint8_t* png, std::size_t size, Visit visit)
{
    // Each chunk is its data framed by 12 bytes (length, type, CRC), so an IHDR of length 13 moves
    // at from 8 to 33. A chunk running past the end stops the walk, and visit gets the whole chunk
    // so it can be copied unchanged.
    std::size_t at = signatureSize;
    while (size >= at + 12) {
        const std::size_t length = bigEndian32(png + at);
        if (length > size - at - 12)
            return;
        const std::string_view type(reinterpret_cast<const char*>(png + at + 4), 4);
        if (type == "IDAT" || type == "IEND")
            return;
        visit(type, std::string_view(reinterpret_cast<const char*>(png + at), length + 12));
        at += length + 12;
    }
}

// The chunks that the pixels are decoded from (header, palette,
// transparency, image data, end), whole: the decoder never sees a chunk it
// would only store, such as a compressed text of any size.
std::string pixelChunks(const std::uint8_t* png, std::size_t size)
{
    // The signature is copied as it is, even cut short, and left to libspng to check; bytes after
    // IEND are dropped.
    std::string kept(reinterpret_cast<const char*>(png), std::min(size, signatureSize));
    std::size_t at = signatureSize;
    while (size >= at + 12) {
        const std::size_t length = bigEndian32(png + at);
        const std::string_view type(reinterpret_cast<const char*>(png + at + 4), 4);
        const bool wanted = type == "IHDR" || type == "PLTE" || type == "tRNS" || type == "IDAT" || type == "IEND";
        if (length > size - at - 12) {
            if (wanted)  // cut short: the decoder tells what is missing
                kept.append(reinterpret_cast<const char*>(png + at), size - at);
            return kept;
        }
        if (wanted)
            kept.append(reinterpret_cast<const char*>(png + at), length + 12);
        at += length + 12;
        if (type == "IEND")
            break;
    }
    return kept;
}

bool hasTransparentColour(const std::uint8_t* png, std::size_t size)
{
    bool found = false;
    forEachChunkBeforeImage(png, size, [&](std::string_view type, std::string_view) { found |= type == "tRNS"; });
    return found;
}

}  // namespace

std::optional<std::string> decode(const std::uint8_t* png, std::size_t size, Raster& raster)
{
    Context context(spng_ctx_new(0));
    if (!context)
        return std::string("not enough memory to decode");
    const std::string pixels = pixelChunks(png, size);
    spng_ihdr header{};
    if (int error = spng_set_png_buffer(context.get(), pixels.data(), pixels.size()); error != 0)
        return std::string(spng_strerror(error));
    if (int error = spng_get_ihdr(context.get(), &header); error != 0)
        return std::string(spng_strerror(error));
    // tRNS is looked for in the original bytes; with it, a palette or RGB picture decodes to RGBA.
    const bool alpha = header.color_type == SPNG_COLOR_TYPE_GRAYSCALE_ALPHA
                       || header.color_type == SPNG_COLOR_TYPE_TRUECOLOR_ALPHA || hasTransparentColour(png, size);
    const PixelLayout layout = alpha ? PixelLayout::Rgba : PixelLayout::Rgb;
    // The 64-bit product cannot overflow: 30000 x 30000 RGBA is 3.6e9 bytes, checked against
    // largestDecodedPicture before the raster is made. Sides above the int32 range are refused
    // before the casts.
    const std::uint64_t bytes =
        static_cast<std::uint64_t>(header.width) * header.height * static_cast<std::uint64_t>(pixelBytes(layout));
    if (header.width > 0x7FFFFFFF || header.height > 0x7FFFFFFF || bytes > largestDecodedPicture)
        return std::string("picture too large: " + std::to_string(header.width) + " x "
                           + std::to_string(header.height));
    raster = Raster(static_cast<std::int32_t>(header.width), static_cast<std::int32_t>(header.height), layout,
                    Raster::Unwritten{});
    const int format = alpha ? SPNG_FMT_RGBA8 : SPNG_FMT_RGB8;
    // SPNG_FMT_RGB8 and RGBA8 give 8 bits a channel, and SPNG_DECODE_TRNS turns the tRNS colour
    // into alpha when alpha is chosen.
    if (int error = spng_decode_image(context.get(), raster.data(), raster.stride() * header.height, format,
                                      alpha ? SPNG_DECODE_TRNS : 0);
        error != 0)
        return std::string(spng_strerror(error));
    return std::nullopt;
}

std::string colourChunks(const std::uint8_t* png, std::size_t size)
{
    std::string chunks;
    forEachChunkBeforeImage(png, size, [&](std::string_view type, std::string_view chunk) {
        // The iCCP limit matters because every tile carries a copy; the other colour chunks are
        // kept whatever their size.
        if ((type == "iCCP" && chunk.size() <= largestTileProfile) || type == "sRGB" || type == "gAMA" || type == "cHRM"
            || type == "cICP")
            chunks.append(chunk);
    });
    return chunks;
}

int orientation(const std::uint8_t* png, std::size_t size)
{
    int found = 1;
    forEachChunkBeforeImage(png, size, [&](std::string_view type, std::string_view chunk) {
        if (type == "eXIf")
            found = tiffOrientation(reinterpret_cast<const std::uint8_t*>(chunk.data()) + 8, chunk.size() - 12);
    });
    return found;
}

bool isAnimated(const std::uint8_t* png, std::size_t size)
{
    bool animated = false;
    forEachChunkBeforeImage(png, size, [&](std::string_view type, std::string_view) { animated |= type == "acTL"; });
    return animated;
}

EncodedJpeg encode(const RasterView& view, std::string_view chunks)
{
    EncodedJpeg result;
    Context context(spng_ctx_new(SPNG_CTX_ENCODER));
    if (!context) {
        result.error = "not enough memory to encode";
        return result;
    }
    spng_ihdr header{};
    header.width = static_cast<std::uint32_t>(view.width);
    header.height = static_cast<std::uint32_t>(view.height);
    header.bit_depth = 8;
    header.color_type = view.layout == PixelLayout::Rgb ? SPNG_COLOR_TYPE_TRUECOLOR : SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
    const std::size_t rowBytes =
        static_cast<std::size_t>(view.width) * static_cast<std::size_t>(pixelBytes(view.layout));
    // CMYK is refused with SPNG_EFMT before any encoding, and each later step runs only while
    // error is still 0.
    int error = view.layout == PixelLayout::Cmyk ? SPNG_EFMT : 0;
    if (error == 0)
        error = spng_set_option(context.get(), SPNG_ENCODE_TO_BUFFER, 1);
    if (error == 0)
        error = spng_set_ihdr(context.get(), &header);
    if (error == 0)
        error =
            spng_encode_image(context.get(), nullptr, 0, SPNG_FMT_PNG, SPNG_ENCODE_PROGRESSIVE | SPNG_ENCODE_FINALIZE);
    for (std::int32_t y = 0; error == 0 && y < view.height; ++y) {
        // A tile view keeps the whole raster's stride, so row(y) steps by the stride while only
        // rowBytes of each row are passed.
        error = spng_encode_row(context.get(), view.row(y), rowBytes);
        // SPNG_EOI after the final row means the image is complete. On any other row, or with any
        // other code, it ends the loop as an error.
        if (error == SPNG_EOI && y == view.height - 1)
            error = 0;
    }
    if (error != 0) {
        result.error = spng_strerror(error);
        return result;
    }
    std::size_t length = 0;
    // The buffer is taken over and freed with std::free when png leaves scope.
    const std::unique_ptr<std::uint8_t, decltype(&std::free)> png(
        static_cast<std::uint8_t*>(spng_get_png_buffer(context.get(), &length, &error)), &std::free);
    if (!png || length < headerEnd) {
        result.error = spng_strerror(error ? error : SPNG_EINTERNAL);
        return result;
    }
    // The colour chunks go right after the header, where a decoder looks for them.
    result.bytes.reserve(length + chunks.size());
    // Bytes 0 to 32 (signature and IHDR) come first, then chunks, then the rest from byte 33, so
    // IHDR stays the first chunk.
    result.bytes.assign(png.get(), png.get() + headerEnd);
    result.bytes.insert(result.bytes.end(), chunks.begin(), chunks.end());
    result.bytes.insert(result.bytes.end(), png.get() + headerEnd, png.get() + length);
    return result;
}

}  // namespace tavrel::pngcodec

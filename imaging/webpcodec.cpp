/*
 * Wraps libwebp for the mosaic's WebP tiles. decode reads the bitstream features first, refuses
 * animations and pictures over largestDecodedPicture, then has libwebp write straight into a
 * Raster sized for the picture. iccProfile, isAnimated and isLossless only probe the container and
 * never decode pixels. encode fills a WebPConfig and WebPPicture, imports the RGB or RGBA rows,
 * encodes into a WebPMemoryWriter, and, when a profile is given, rebuilds the container through
 * the mux API with an ICCP chunk. The deleter structs bind libwebp's release functions to
 * unique_ptr, so every early return frees the mux, picture and writer memory.
 */
#include "imaging/webpcodec.h"

#include "imaging/jpegcodec.h"
#include "imaging/metadata.h"

#include <webp/decode.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include <memory>

namespace tavrel::webpcodec {

namespace {

struct MuxDelete {
    void operator()(WebPMux* mux) const { WebPMuxDelete(mux); }
};
using Mux = std::unique_ptr<WebPMux, MuxDelete>;

struct PictureFree {
    void operator()(WebPPicture* picture) const { WebPPictureFree(picture); }
};

struct WriterClear {
    void operator()(WebPMemoryWriter* writer) const { WebPMemoryWriterClear(writer); }
};

std::string encodingError(WebPEncodingError error)
{
    switch (error) {
    case VP8_ENC_ERROR_OUT_OF_MEMORY:
    case VP8_ENC_ERROR_BITSTREAM_OUT_OF_MEMORY:
        return "not enough memory to encode";
    case VP8_ENC_ERROR_BAD_DIMENSION:
        return "picture too large for WebP";
    default:
        return "the WebP encoder failed (error " + std::to_string(static_cast<int>(error)) + ")";
    }
}

}  // namespace

std::optional<std::string> decode(const std::uint8_t* webp, std::size_t size, Raster& raster)
{
    WebPBitstreamFeatures features{};
    if (WebPGetFeatures(webp, size, &features) != VP8_STATUS_OK)
        return std::string("not a WebP picture");
    if (features.has_animation)
        return std::string("an animated picture");
    const PixelLayout layout = features.has_alpha ? PixelLayout::Rgba : PixelLayout::Rgb;
    const std::uint64_t bytes = static_cast<std::uint64_t>(features.width) * static_cast<std::uint64_t>(features.height)
                                * static_cast<std::uint64_t>(pixelBytes(layout));
    if (bytes > largestDecodedPicture)
        return std::string("picture too large: " + std::to_string(features.width) + " x "
                           + std::to_string(features.height));
    raster = Raster(features.width, features.height, layout, Raster::Unwritten{});
    const std::size_t length = raster.stride() * static_cast<std::size_t>(raster.height());
    const int stride = static_cast<int>(raster.stride());
    const std::uint8_t* done = features.has_alpha ? WebPDecodeRGBAInto(webp, size, raster.data(), length, stride)
                                                  : WebPDecodeRGBInto(webp, size, raster.data(), length, stride);
    if (!done)
        return std::string("the picture data cannot be decoded");
    return std::nullopt;
}

std::string iccProfile(const std::uint8_t* webp, std::size_t size)
{
    const WebPData data{webp, size};
    const Mux mux(WebPMuxCreate(&data, 0));
    WebPData chunk{};
    if (!mux || WebPMuxGetChunk(mux.get(), "ICCP", &chunk) != WEBP_MUX_OK || chunk.size > largestTileProfile)
        return {};
    return std::string(reinterpret_cast<const char*>(chunk.bytes), chunk.size);
}

bool isAnimated(const std::uint8_t* webp, std::size_t size)
{
    WebPBitstreamFeatures features{};
    return WebPGetFeatures(webp, size, &features) == VP8_STATUS_OK && features.has_animation;
}

bool isLossless(const std::uint8_t* webp, std::size_t size)
{
    constexpr int losslessFormat = 2;  // WebPBitstreamFeatures::format: 0 mixed, 1 lossy, 2 lossless
    WebPBitstreamFeatures features{};
    return WebPGetFeatures(webp, size, &features) == VP8_STATUS_OK && features.format == losslessFormat;
}

EncodedJpeg encode(const RasterView& view, int quality, std::string_view profile, bool lossless)
{
    EncodedJpeg result;
    WebPConfig config;
    WebPPicture picture;
    if (!WebPConfigInit(&config) || !WebPPictureInit(&picture) || view.layout == PixelLayout::Cmyk) {
        result.error = "the WebP encoder cannot be started";
        return result;
    }
    if (lossless) {
        config.lossless = 1;
        config.exact = 1;  // the colour under a transparent pixel is kept too
    } else {
        config.quality = static_cast<float>(jpegcodec::codecQuality(quality));
    }
    picture.width = view.width;
    picture.height = view.height;
    picture.use_argb = 1;
    const std::unique_ptr<WebPPicture, PictureFree> ownedPicture(&picture);
    WebPMemoryWriter writer;
    WebPMemoryWriterInit(&writer);
    const std::unique_ptr<WebPMemoryWriter, WriterClear> ownedWriter(&writer);
    picture.writer = WebPMemoryWrite;
    picture.custom_ptr = &writer;
    const int stride = static_cast<int>(view.stride);
    const int imported = view.layout == PixelLayout::Rgba ? WebPPictureImportRGBA(&picture, view.data, stride)
                                                          : WebPPictureImportRGB(&picture, view.data, stride);
    if (!imported || !WebPEncode(&config, &picture)) {
        result.error = encodingError(picture.error_code);
        return result;
    }
    if (profile.empty()) {
        result.bytes.assign(writer.mem, writer.mem + writer.size);
        return result;
    }
    // The profile goes in through the container, which becomes an extended one.
    const WebPData encoded{writer.mem, writer.size};
    const Mux mux(WebPMuxCreate(&encoded, 0));
    const WebPData icc{reinterpret_cast<const std::uint8_t*>(profile.data()), profile.size()};
    WebPData assembled{};
    if (!mux || WebPMuxSetChunk(mux.get(), "ICCP", &icc, 0) != WEBP_MUX_OK
        || WebPMuxAssemble(mux.get(), &assembled) != WEBP_MUX_OK) {
        result.error = "the colour profile cannot be added to the WebP tile";
        return result;
    }
    result.bytes.assign(assembled.bytes, assembled.bytes + assembled.size);
    WebPDataClear(&assembled);
    return result;
}

}  // namespace tavrel::webpcodec

/*
 * Wraps the TurboJPEG C API in functions that take bytes and pixel views and return optional error
 * texts or encoded bytes. Each thread creates its own decompress handle and two compress handles
 * on first use and keeps them until it ends. Decoding goes through decodeInto, which lets a short
 * list of warnings pass. encode writes into a per-thread buffer that the next encode on that
 * thread overwrites, while encodePixels returns bytes of its own.
 */
#include "imaging/jpegcodec.h"

#include <turbojpeg.h>

#include <cstring>
#include <memory>

namespace tavrel::jpegcodec {

namespace {

struct HandleDestroy {
    void operator()(void* handle) const { tjDestroy(handle); }
};
using Handle = std::unique_ptr<void, HandleDestroy>;

struct BufferFree {
    void operator()(unsigned char* buffer) const { tjFree(buffer); }
};

// In TurboJPEG 2.1 a handle that once wrote an optimised or progressive JPEG
// may write corrupt baseline files afterwards, so every kind of work keeps
// its own handle, and the encoder writes baseline only. A handle serves one
// thread at a time, so each thread has its own.
tjhandle decoder()
{
    // The initialiser runs once per thread, so a handle that failed to start stays null for that
    // thread, and every later call returns null again.
    thread_local Handle handle(tjInitDecompress());
    return handle.get();
}

tjhandle encoder()
{
    thread_local Handle handle(tjInitCompress());
    return handle.get();
}

// Pixels that are not the surface's are encoded on a handle of their own.
tjhandle pixelEncoder()
{
    thread_local Handle handle(tjInitCompress());
    return handle.get();
}

// Warnings after which the picture has still been decoded whole.
bool harmless(const char* warning)
{
    // Matched as substrings anywhere in the codec's message; any other warning counts as a
    // failure.
    for (const char* benign :
         {"extraneous bytes before marker", "unknown JFIF revision", "Unknown Adobe color transform"}) {
        if (std::strstr(warning, benign))
            return true;
    }
    return false;
}

}  // namespace

// Calling this also starts the thread's decoder and encoder handles; code is 0 when both exist,
// else -1.
bool available(int& code)
{
    code = 0;
    if (decoder() && encoder())
        return true;
    code = -1;
    return false;
}

std::optional<Header> readHeader(const std::uint8_t* data, std::size_t size)
{
    tjhandle handle = decoder();
    int width = 0, height = 0, subsampling = 0, colorspace = 0;
    // unsigned long may be only 32 bits, so a size it cannot hold is refused rather than cut. A
    // header that claims a zero or negative size is refused too.
    if (!handle || size > 0xFFFFFFFFul
        || tjDecompressHeader3(handle, data, static_cast<unsigned long>(size), &width, &height, &subsampling,
                               &colorspace)
               != 0
        || width <= 0 || height <= 0)
        return std::nullopt;
    return Header{width, height, colorspace == TJCS_CMYK || colorspace == TJCS_YCCK};
}

Header scaledSize(Header full, int denominator)
{
    // TJSCALED rounds up: a 1001 x 750 picture at denominator 8 gives (1001 + 7) / 8 = 126 by (750
    // + 7) / 8 = 94. The result's cmyk is left false.
    const tjscalingfactor factor{1, denominator};
    return Header{TJSCALED(full.width, factor), TJSCALED(full.height, factor)};
}

namespace {

std::optional<std::string> decodeInto(const std::uint8_t* data, std::size_t size, std::uint8_t* target,
                                      std::int32_t width, std::int32_t height, std::size_t stride, int pixelFormat,
                                      int flags)
{
    tjhandle handle = decoder();
    if (!handle)
        return std::string("the JPEG codec could not be started");
    // The codec picks its scaling from width and height, so they must match one of its scaled
    // sizes; stride is the byte distance between rows.
    if (tjDecompress2(handle, data, static_cast<unsigned long>(size), target, width, static_cast<int>(stride), height,
                      pixelFormat, flags)
        == 0)
        return std::nullopt;
    const char* message = tjGetErrorStr2(handle);
    // After a warning the pixels have been decoded, so a harmless one is passed over; errors and
    // all other warnings return the codec's text.
    if (tjGetErrorCode(handle) == TJERR_WARNING && harmless(message))
        return std::nullopt;
    return std::string(message);
}

}  // namespace

std::optional<std::string> decode(const std::uint8_t* data, std::size_t size, PixelView target, bool cmyk)
{
    if (!cmyk)
        return decodeInto(data, size, target.data(), target.width(), target.height(), target.stride(), TJPF_BGR,
                          TJFLAG_BOTTOMUP);
    // The codec turns YCCK into CMYK but neither into RGB: decode CMYK, then
    // turn it into blue-green-red here.
    const std::size_t rowBytes = static_cast<std::size_t>(target.width()) * 4;
    std::vector<std::uint8_t> cmykPixels(rowBytes * static_cast<std::size_t>(target.height()));
    if (auto error = decodeInto(data, size, cmykPixels.data(), target.width(), target.height(), rowBytes, TJPF_CMYK,
                                TJFLAG_BOTTOMUP))
        return error;
    // Each inverted channel times black over 255 gives the shown colour, written in blue-green-red
    // order: yellow 200 with black 255 gives blue 200.
    for (std::int32_t m = 0; m < target.height(); ++m) {
        const std::uint8_t* from = cmykPixels.data() + static_cast<std::size_t>(m) * rowBytes;
        std::uint8_t* to = target.row(m);
        for (std::int32_t x = 0; x < target.width(); ++x, from += 4, to += 3) {
            const unsigned black = from[3];
            to[0] = static_cast<std::uint8_t>(from[2] * black / 255);
            to[1] = static_cast<std::uint8_t>(from[1] * black / 255);
            to[2] = static_cast<std::uint8_t>(from[0] * black / 255);
        }
    }
    return std::nullopt;
}

std::optional<std::string> decodePixels(const std::uint8_t* data, std::size_t size, std::uint8_t* target,
                                        std::int32_t width, std::int32_t height, std::size_t stride, bool cmyk)
{
    // Unlike decode, this sets no bottom-up flag, so rows come out top-down.
    return decodeInto(data, size, target, width, height, stride, cmyk ? TJPF_CMYK : TJPF_RGB, 0);
}

int codecQuality(int quality)
{
    // A value of 0 or less gives 75, anything above 100 gives 100, and 1 to 100 pass unchanged.
    if (quality < 1)
        return 75;
    return quality > 100 ? 100 : quality;
}

Encoded encode(ConstPixelView view, int quality)
{
    // Kept per thread and only ever grown, so tiles of one size reuse one allocation; Encoded.data
    // points into it.
    thread_local std::unique_ptr<unsigned char, BufferFree> buffer;
    thread_local unsigned long capacity = 0;
    Encoded result;
    tjhandle handle = encoder();
    if (!handle) {
        result.error = "the JPEG codec could not be started";
        return result;
    }
    // One buffer, large enough for the worst case, serves every tile.
    const unsigned long needed = tjBufSize(view.width(), view.height(), TJSAMP_420);
    // tjBufSize answers -1 when it cannot size the picture, and tjAlloc takes an int, which is why
    // 0x7FFFFFFF is the limit.
    if (needed == static_cast<unsigned long>(-1) || needed > 0x7FFFFFFFul) {
        result.error = "picture too large to encode";
        return result;
    }
    if (needed > capacity) {
        buffer.reset(tjAlloc(static_cast<int>(needed)));
        capacity = buffer ? needed : 0;
        if (!buffer) {
            result.error = "not enough memory to encode";
            return result;
        }
    }
    unsigned char* out = buffer.get();
    unsigned long size = capacity;
    // TJFLAG_NOREALLOC makes the codec write into the buffer in place. size goes in as the
    // capacity and comes back as the number of bytes written.
    if (tjCompress2(handle, view.data(), view.width(), static_cast<int>(view.stride()), view.height(), TJPF_BGR, &out,
                    &size, TJSAMP_420, codecQuality(quality), TJFLAG_BOTTOMUP | TJFLAG_NOREALLOC)
        != 0) {
        result.error = tjGetErrorStr2(handle);
        return result;
    }
    result.data = out;
    result.size = size;
    return result;
}

EncodedBytes encodePixels(const std::uint8_t* pixels, std::int32_t width, std::int32_t height, std::size_t stride,
                          bool cmyk, int quality)
{
    EncodedBytes result;
    tjhandle handle = pixelEncoder();
    if (!handle) {
        result.error = "the JPEG codec could not be started";
        return result;
    }
    // Let the codec size its buffer: its worst-case estimate does not count
    // the fourth channel.
    unsigned char* out = nullptr;
    unsigned long size = 0;
    const int failed = tjCompress2(handle, pixels, width, static_cast<int>(stride), height, cmyk ? TJPF_CMYK : TJPF_RGB,
                                   &out, &size, TJSAMP_420, codecQuality(quality), 0);
    // The buffer is owned before the result is checked, so it is freed on success and on failure
    // alike, after the bytes have been copied.
    const std::unique_ptr<unsigned char, BufferFree> owned(out);
    if (failed != 0)
        result.error = tjGetErrorStr2(handle);
    else
        result.bytes.assign(out, out + size);
    return result;
}

}  // namespace tavrel::jpegcodec

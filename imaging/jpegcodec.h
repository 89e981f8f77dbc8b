#pragma once
// The JPEG codec behind the bridge: libjpeg-turbo's TurboJPEG API. Its
// handles, flags and error texts stay in jpegcodec.cpp; what leaves it is a
// plain result. Each thread has one handle per kind of work (decoding,
// encoding), kept for its whole life.

#include "imaging/pixelview.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tavrel::jpegcodec {

struct Header {
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool cmyk = false;  // CMYK or YCCK colours (Adobe's four-channel JPEG)
};

// The picture size from the JPEG's header; nothing when data is no JPEG.
std::optional<Header> readHeader(const std::uint8_t* data, std::size_t size);

// Decodes data into target (blue-green-red, bottom-up), scaled down to
// target's size, which must be the picture's size or one of the codec's
// scaled sizes (see scaledSize). Answers nothing on success, else the codec's
// complaint. A picture that decodes whole with only a harmless warning, such
// as stray bytes before a marker, is a success; a truncated or corrupt one is
// not. A CMYK picture (cmyk true) is turned into the colours a browser
// shows for it when it has no colour profile: red = cyan x black / 255, and
// so on, Adobe's inverted values being what the file holds.
std::optional<std::string> decode(const std::uint8_t* data, std::size_t size, PixelView target, bool cmyk = false);

// Decodes a picture into target, rows top-down and stride bytes apart,
// target holding width x height pixels: red-green-blue, or, with cmyk, the
// four channels of a CMYK picture as the file holds them.
std::optional<std::string> decodePixels(const std::uint8_t* data, std::size_t size, std::uint8_t* target,
                                        std::int32_t width, std::int32_t height, std::size_t stride, bool cmyk);

// The size the codec decodes a width x height picture to at 1/denominator
// (denominator 1, 2, 4 or 8).
Header scaledSize(Header full, int denominator);

// Encodes view as a baseline JPEG at quality (mapped into 1..100; 0 or less,
// never set by the user, gives the codec's usual 75). On success the bytes
// stay valid until the same thread's next encode.
struct Encoded {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    std::string error;  // empty on success
};
Encoded encode(ConstPixelView view, int quality);

// Encodes pixels (rows top-down, stride bytes apart) at quality into bytes
// of their own: red-green-blue pixels as a baseline JPEG, or, with cmyk,
// four-channel CMYK pixels as a YCCK JPEG with an Adobe marker.
struct EncodedBytes {
    std::vector<std::uint8_t> bytes;
    std::string error;  // empty on success
};
EncodedBytes encodePixels(const std::uint8_t* pixels, std::int32_t width, std::int32_t height, std::size_t stride,
                          bool cmyk, int quality);

// The quality the codec is given for a requested quality.
int codecQuality(int quality);

// False when the codec could not be started; the code says why.
bool available(int& code);

}  // namespace tavrel::jpegcodec

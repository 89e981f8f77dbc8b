#pragma once
// Decoding a JPEG a band of rows at a time, for a picture decoded beside
// the cut of the one before it: between bands the decoder may wait until
// that cut has given back enough memory for the rows to come.

#include "imaging/pixelview.h"

#include <cstddef>
#include <cstdint>
#include <functional>

namespace tavrel::jpegbands {

// Called before the decoder writes the picture's rows up to (not counting)
// rowsAfter, counted from the top; it may block for as long as it likes.
using BeforeRows = std::function<void(std::int32_t rowsAfter)>;

// Decodes data into target (blue-green-red, bottom-up, the picture's full
// size), to the very pixels the TurboJPEG bridge decodes. False when the
// picture gives the decoder any complaint at all, warnings included: the
// caller then decodes it the usual way, which tells what is wrong.
bool decode(const std::uint8_t* data, std::size_t size, PixelView target, const BeforeRows& beforeRows);

// True when data decodes to its end marker without any complaint of the
// decoder, warnings included, set up as the TurboJPEG bridge decodes it at
// an eighth of its size (cmyk: into CMYK, else into blue-green-red). No
// pixel is made. False says only that the quick look could not vouch for it
// (arithmetic coding is not looked at): the caller then decodes it the usual
// way, which tells.
//
// The scan is first read strictly by itself (scanVouches: see huffmanscan.h),
// which vouches for most sound pictures at a fraction of the decoder's cost;
// what it does not vouch for is read by the decoder, skipping every row but
// the last (decoderReadsCleanly), which has the last word.
bool readsCleanly(const std::uint8_t* data, std::size_t size, bool cmyk);
bool scanVouches(const std::uint8_t* data, std::size_t size, bool cmyk);
bool decoderReadsCleanly(const std::uint8_t* data, std::size_t size, bool cmyk);

}  // namespace tavrel::jpegbands

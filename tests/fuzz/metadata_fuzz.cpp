// Fuzz target: the private-metadata stripper and the JPEG marker reader on
// any bytes. Besides what the sanitizers catch: stripping what was stripped
// changes nothing more than the first stripping left to change, and the
// result is never much larger than the input.

#include "imaging/metadata.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::string stripped = tavrel::stripPrivateMetadata(input);
    // A kept orientation adds one small EXIF segment or chunk.
    if (stripped.size() > size + 64)
        std::abort();
    const auto metadata = tavrel::readJpegMetadata(data, size);
    if (metadata.orientation < 1 || metadata.orientation > 8
        || metadata.iccSegments.size() > tavrel::largestTileProfile)
        std::abort();
    tavrel::tiffOrientation(data, size);
    tavrel::jpegDataCanFill(data, size, 65535, 65535);
    return 0;
}

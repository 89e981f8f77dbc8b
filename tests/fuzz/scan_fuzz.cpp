// Fuzz target: the strict look at a JPEG's scan on any bytes. Besides what
// the sanitizers catch: it never vouches for a picture the decoder has any
// complaint of.

#include "imaging/jpegbands.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (tavrel::jpegbands::scanVouches(data, size, false) && !tavrel::jpegbands::decoderReadsCleanly(data, size, false))
        std::abort();
    return 0;
}

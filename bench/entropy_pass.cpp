// Libjpeg's own pass over a JPEG's coded data, as a yardstick for a picture
// stored whole: the header is read and every row skipped (which decodes the
// entropy-coded data without making pixels), the last row decoded at an
// eighth. It is the check the lock leaves to libjpeg when its strict look at
// the scan cannot vouch for a picture.
//   entropy_pass FILE

#include "filebytes.h"
#include "imaging/jpegbands.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: entropy_pass FILE\n");
        return 2;
    }
    const auto bytes = readFileBytes(argv[1]);
    if (bytes.empty() || !tavrel::jpegbands::decoderReadsCleanly(bytes.data(), bytes.size(), false)) {
        std::fprintf(stderr, "entropy_pass: cannot read %s\n", argv[1]);
        return 1;
    }
    return 0;
}

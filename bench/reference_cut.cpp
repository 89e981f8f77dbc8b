// The least work a 4 x 4 mosaic cut can do, as a yardstick for the lock:
// decode once into a padded bottom-up BGR buffer, encode the 16 tiles by
// pointing the encoder into that buffer, write the files.
//   reference_cut FILE OUTFOLDER QUALITY     cut into 16 tiles
//   reference_cut FILE --decode-only         decode once, write nothing

#include "filebytes.h"

#include <turbojpeg.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// Decodes the picture once into a bottom-up BGR buffer whose rows are padded to a multiple of four
// bytes. It then encodes a 4 x 4 grid of tiles straight out of that buffer, giving each tile's
// first pixel with the whole picture's stride, and writes them as OUTFOLDER/<index>.jpg. One
// output buffer, sized for the largest tile, serves every tile with reallocation turned off. With
// --decode-only it stops after the decode.
int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: reference_cut FILE OUTFOLDER QUALITY | FILE --decode-only\n");
        return 2;
    }
    std::vector<unsigned char> jpeg = readFileBytes(argv[1]);
    tjhandle decoder = tjInitDecompress();
    int width = 0, height = 0, subsampling = 0, colorspace = 0;
    if (jpeg.empty()
        || tjDecompressHeader3(decoder, jpeg.data(), jpeg.size(), &width, &height, &subsampling, &colorspace) != 0) {
        std::fprintf(stderr, "reference_cut: cannot read %s\n", argv[1]);
        return 1;
    }
    // Pads each row to a multiple of four bytes: width 1001 gives 3003, plus 3 is 3006, masked
    // down to 3004.
    const int stride = (3 * width + 3) & ~3;
    std::vector<unsigned char> pixels(static_cast<std::size_t>(stride) * height);
    if (tjDecompress2(decoder, jpeg.data(), jpeg.size(), pixels.data(), width, stride, height, TJPF_BGR,
                      TJFLAG_BOTTOMUP)
        != 0) {
        std::fprintf(stderr, "reference_cut: %s\n", tjGetErrorStr2(decoder));
        return 1;
    }
    if (std::strcmp(argv[2], "--decode-only") == 0)
        return 0;
    jpeg = {};
    // Without a third argument the quality is 85.
    const int quality = argc > 3 ? std::atoi(argv[3]) : 85;
    tjhandle encoder = tjInitCompress();
    const int tileWidth = width / 4, tileHeight = height / 4;
    // The last column and row take the remainder, so they are the largest tiles: width 1001 gives
    // tiles 250 wide and a last one 251 wide. Any tile's worst case fits this buffer, which
    // TJFLAG_NOREALLOC needs.
    unsigned long capacity = tjBufSize(width - 3 * tileWidth, height - 3 * tileHeight, TJSAMP_420);
    unsigned char* out = tjAlloc(static_cast<int>(capacity));
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            const int w = c < 3 ? tileWidth : width - 3 * tileWidth;
            const int h = r < 3 ? tileHeight : height - 3 * tileHeight;
            // The first row in memory is the picture's bottom row, so r counts tile rows from the
            // bottom.
            const unsigned char* start =
                pixels.data() + static_cast<std::size_t>(r * tileHeight) * stride + c * tileWidth * 3;
            // Reset for each tile, because tjCompress2 overwrites size with the tile's compressed
            // length.
            unsigned long size = capacity;
            if (tjCompress2(encoder, start, w, stride, h, TJPF_BGR, &out, &size, TJSAMP_420, quality,
                            TJFLAG_BOTTOMUP | TJFLAG_NOREALLOC)
                != 0) {
                std::fprintf(stderr, "reference_cut: %s\n", tjGetErrorStr2(encoder));
                return 1;
            }
            // Row 2, column 1 is written as 9.jpg.
            const std::string name = std::string(argv[2]) + "/" + std::to_string(r * 4 + c) + ".jpg";
            FILE* file = std::fopen(name.c_str(), "wb");
            if (!file || std::fwrite(out, 1, size, file) != size || std::fclose(file) != 0) {
                std::perror(name.c_str());
                return 1;
            }
        }
    }
    tjFree(out);
    tjDestroy(encoder);
    tjDestroy(decoder);
    return 0;
}

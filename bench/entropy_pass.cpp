// The least a check that reads every byte of a JPEG's coded data can do, as
// a yardstick for a picture stored whole: libjpeg reads the header and
// skips every row (which decodes the entropy-coded data without making
// pixels), and decodes the last row at an eighth.
//   entropy_pass FILE

#include <csetjmp>
#include <cstdio>
#include <vector>

#include <jpeglib.h>

#include "filebytes.h"

namespace {

struct Failing {
    jpeg_error_mgr manager;
    std::jmp_buf escape;
};

[[noreturn]] void escapeOnError(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<Failing*>(info->err)->escape, 1);
}

// Nothing between setjmp and a longjmp out of the codec needs destroying.
bool pass(const std::vector<unsigned char>& bytes, JSAMPROW lastRow)
{
    jpeg_decompress_struct info{};
    Failing failing{};
    info.err = jpeg_std_error(&failing.manager);
    failing.manager.error_exit = escapeOnError;
    if (setjmp(failing.escape)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    info.scale_num = 1;
    info.scale_denom = 8;
    jpeg_start_decompress(&info);
    if (info.output_width * info.output_components > 8192 * 4) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    if (info.output_height > 1)
        jpeg_skip_scanlines(&info, info.output_height - 1);
    while (info.output_scanline < info.output_height)
        jpeg_read_scanlines(&info, &lastRow, 1);
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: entropy_pass FILE\n");
        return 2;
    }
    const auto bytes = readFileBytes(argv[1]);
    std::vector<JSAMPLE> lastRow(8192 * 4);
    if (bytes.empty() || !pass(bytes, lastRow.data())) {
        std::fprintf(stderr, "entropy_pass: cannot read %s\n", argv[1]);
        return 1;
    }
    return 0;
}

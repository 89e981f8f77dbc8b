#include "imaging/jpegbands.h"

#include "imaging/huffmanscan.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <exception>
#include <vector>

#include <jpeglib.h>

namespace tavrel::jpegbands {

namespace {

// Rows decoded between two calls of beforeRows: a few of the decoder's
// own row groups.
constexpr JDIMENSION bandRows = 64;

struct Failing {
    jpeg_error_mgr manager;
    std::jmp_buf escape;
};

[[noreturn]] void escapeOnError(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<Failing*>(info->err)->escape, 1);
}

// Any warning (corrupt data, a premature end) ends the decode as well.
void escapeOnWarning(j_common_ptr info, int level)
{
    if (level < 0)
        std::longjmp(reinterpret_cast<Failing*>(info->err)->escape, 1);
}

// Errors and warnings of info end its work through failing's escape.
void escapeOnTrouble(jpeg_decompress_struct& info, Failing& failing)
{
    info.err = jpeg_std_error(&failing.manager);
    failing.manager.error_exit = escapeOnError;
    failing.manager.emit_message = escapeOnWarning;
}

// The decoder's work, with nothing that needs destroying between setjmp and
// a longjmp out of the codec. rowPointers holds one pointer per picture row.
bool decodeRows(const std::uint8_t* data, std::size_t size, JSAMPROW* rowPointers, std::int32_t width,
                std::int32_t height, const BeforeRows* beforeRows)
{
    jpeg_decompress_struct info{};
    Failing failing{};
    escapeOnTrouble(info, failing);
    if (setjmp(failing.escape)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK || info.jpeg_color_space == JCS_CMYK
        || info.jpeg_color_space == JCS_YCCK) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    // As the TurboJPEG bridge decodes: accurate DCT, smooth upsampling.
    info.out_color_space = JCS_EXT_BGR;
    info.dct_method = JDCT_ISLOW;
    info.do_fancy_upsampling = TRUE;
    jpeg_start_decompress(&info);
    if (static_cast<std::int32_t>(info.output_width) != width || static_cast<std::int32_t>(info.output_height) != height
        || info.output_components != 3) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    while (info.output_scanline < info.output_height) {
        const JDIMENSION upTo = std::min(info.output_height, info.output_scanline + bandRows);
        (*beforeRows)(static_cast<std::int32_t>(upTo));
        while (info.output_scanline < upTo)
            jpeg_read_scanlines(&info, rowPointers + info.output_scanline, upTo - info.output_scanline);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

// The scan as the quick look reads it, when the decoder has set up a
// single-scan, Huffman-coded sequential picture without restart markers.
bool scanLayout(const jpeg_decompress_struct& info, huffmanscan::Layout& layout)
{
    if (info.progressive_mode || info.arith_code || info.restart_interval != 0 || info.data_precision != 8
        || info.comps_in_scan != info.num_components || info.Ss != 0 || info.Se != DCTSIZE2 - 1 || info.Ah != 0
        || info.Al != 0 || info.blocks_in_MCU < 1 || info.blocks_in_MCU > D_MAX_BLOCKS_IN_MCU)
        return false;
    const auto tablesOf = [](JHUFF_TBL* const(&slots)[NUM_HUFF_TBLS], std::vector<huffmanscan::Table>& tables) {
        tables.resize(NUM_HUFF_TBLS);
        for (int slot = 0; slot < NUM_HUFF_TBLS; ++slot) {
            if (slots[slot] == nullptr)
                continue;
            std::copy(std::begin(slots[slot]->bits), std::end(slots[slot]->bits), tables[slot].counts.begin());
            std::copy(std::begin(slots[slot]->huffval), std::end(slots[slot]->huffval), tables[slot].symbols.begin());
        }
    };
    tablesOf(info.dc_huff_tbl_ptrs, layout.dcTables);
    tablesOf(info.ac_huff_tbl_ptrs, layout.acTables);
    for (int block = 0; block < info.blocks_in_MCU; ++block) {
        const jpeg_component_info* component = info.cur_comp_info[info.MCU_membership[block]];
        if (component == nullptr || component->dc_tbl_no < 0 || component->dc_tbl_no >= NUM_HUFF_TBLS
            || component->ac_tbl_no < 0 || component->ac_tbl_no >= NUM_HUFF_TBLS)
            return false;
        layout.blocks.push_back(
            {static_cast<std::uint8_t>(component->dc_tbl_no), static_cast<std::uint8_t>(component->ac_tbl_no)});
    }
    layout.mcus = std::uint64_t{info.MCUs_per_row} * info.MCU_rows_in_scan;
    return true;
}

enum class Reader { Scan, Decoder };

// The check's work, on the same terms as decodeRows: the strict look at the
// scan, or the decoder's reading of it (into lastRow, one row at an eighth).
bool checkRows(const std::uint8_t* data, std::size_t size, bool cmyk, Reader reader, JSAMPROW lastRow)
{
    jpeg_decompress_struct info{};
    Failing failing{};
    escapeOnTrouble(info, failing);
    if (setjmp(failing.escape)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK || info.arith_code) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    // As the TurboJPEG bridge decodes at an eighth: accurate DCT, smooth upsampling.
    info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGR;
    info.scale_num = 1;
    info.scale_denom = 8;
    info.dct_method = JDCT_ISLOW;
    info.do_fancy_upsampling = TRUE;
    jpeg_start_decompress(&info);
    if (info.output_width > 8192 || info.output_components > 4) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    if (reader == Reader::Scan) {
        // The decoder has read the headers up to the scan's data, and none of it.
        bool vouched = false;
        try {
            huffmanscan::Layout layout;
            vouched = scanLayout(info, layout)
                      && huffmanscan::vouches(layout, info.src->next_input_byte, info.src->bytes_in_buffer);
        } catch (const std::exception&) {
            // Without the memory or the thread for it, the decoder reads it.
        }
        jpeg_destroy_decompress(&info);
        return vouched;
    }
    // Skipping rows reads their entropy-coded data without making pixels;
    // a skip to the very end would not read it at all, so the last row is
    // decoded.
    if (info.output_height > 1)
        jpeg_skip_scanlines(&info, info.output_height - 1);
    while (info.output_scanline < info.output_height)
        jpeg_read_scanlines(&info, &lastRow, 1);
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

}  // namespace

bool readsCleanly(const std::uint8_t* data, std::size_t size, bool cmyk)
{
    return scanVouches(data, size, cmyk) || decoderReadsCleanly(data, size, cmyk);
}

bool scanVouches(const std::uint8_t* data, std::size_t size, bool cmyk)
{
    if (size == 0 || size > 0xFFFFFFFFul)
        return false;
    return checkRows(data, size, cmyk, Reader::Scan, nullptr);
}

bool decoderReadsCleanly(const std::uint8_t* data, std::size_t size, bool cmyk)
{
    if (size == 0 || size > 0xFFFFFFFFul)
        return false;
    // One row at an eighth of the widest picture, in the widest pixels.
    std::vector<JSAMPLE> lastRow(8192 * 4);
    return checkRows(data, size, cmyk, Reader::Decoder, lastRow.data());
}

bool decode(const std::uint8_t* data, std::size_t size, PixelView target, const BeforeRows& beforeRows)
{
    const std::int32_t height = target.height();
    if (height <= 0 || target.width() <= 0)
        return false;
    // Picture row y (from the top) is memory row height - 1 - y.
    std::vector<JSAMPROW> rows(static_cast<std::size_t>(height));
    for (std::int32_t y = 0; y < height; ++y)
        rows[static_cast<std::size_t>(y)] = target.row(height - 1 - y);
    const BeforeRows noWait = [](std::int32_t) {};
    return decodeRows(data, size, rows.data(), target.width(), height, beforeRows ? &beforeRows : &noWait);
}

}  // namespace tavrel::jpegbands

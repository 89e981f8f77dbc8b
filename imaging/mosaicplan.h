#pragma once
// The plan of a mosaic: how the picture is cut and what each tile is named.
// Plan row 1 (index 0 here) is the BOTTOM band of the picture, because the
// surface stores its rows bottom-up; in every row tile 1 is at the left edge.

#include <array>
#include <cstdint>
#include <string>

namespace tavrel {

struct MosaicRow {
    std::int32_t height = 0;              // band height in pixels
    std::array<std::int32_t, 4> width{};  // tile widths, left to right
    std::array<std::string, 4> name{};    // tile file names (digits, no extension)
};

struct MosaicPlan {
    std::int32_t cols = 0;  // 1, 2 or 4
    std::int32_t rows = 0;  // 1, 2 or 4
    std::array<MosaicRow, 4> row{};
};

}  // namespace tavrel

#pragma once
// The plan of a mosaic: how the picture is cut and what each tile is named.
// Plan row 1 (index 0 here) is the BOTTOM band of the picture, because the
// surface stores its rows bottom-up; in every row tile 1 is at the left edge.

#include "platform/randomgenerator.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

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

// Where one tile of a plan lies in the picture: x from the left edge, y
// from the bottom row.
struct PlannedTile {
    std::int32_t x = 0;
    std::int32_t fromBottom = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// The tiles of plan in the order of its rows and of the tiles in each row
// (bottom band first, left to right). Throws Failure for a tile without a
// pixel.
std::vector<PlannedTile> plannedTiles(const MosaicPlan& plan);

// Tiles per side for the ratio of a picture side to its limit: 1, 2 or 4
// (3 would not divide a 64-digit key evenly, so it becomes 4).
std::int16_t tilecount(double ratio);

// A plan for a W x H picture in rows x cols tiles: band heights and tile
// widths H / rows and W / cols, give or take a twentieth, drawn at random
// (random is reseeded from the clock first); the last band and the last tile
// of every band take the rest. Every tile is at least 1 pixel on each side.
// Plan row 1 is the bottom band; the key's slices are laid out from the top
// band down, as the page script shows them.
MosaicPlan planmosaic(std::int32_t width, std::int32_t height, double cols, double rows, const std::string& tileKey,
                      RandomGenerator& random);

}  // namespace tavrel

#pragma once
// A strict look at the entropy-coded data of a single-scan, Huffman-coded
// sequential JPEG: every block of every MCU must decode with the scan's
// tables, no block may run past its 64 coefficients, and the data must end
// with its last MCU, followed at once by the end marker. It makes no
// coefficient and no pixel, so it is much cheaper than a decode.
//
// It is stricter than the decoder: whatever the decoder would complain of
// fails it, and so do a few things the decoder lets pass (stray bytes before
// the end marker, a restart marker, an over-long run of zeros). A caller
// that is told "no" asks the decoder, which has the last word.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tavrel::huffmanscan {

// A Huffman table as a JPEG defines it: counts[l] codes of l bits
// (l = 1..16), then their symbols in code order.
struct Table {
    std::array<std::uint8_t, 17> counts{};
    std::array<std::uint8_t, 256> symbols{};
};

struct Layout {
    std::vector<Table> dcTables;
    std::vector<Table> acTables;
    // For each block of an MCU, in order: the index of its DC and AC table.
    std::vector<std::array<std::uint8_t, 2>> blocks;
    std::uint64_t mcus = 0;
};

// True when data (the bytes right after the scan header, up to the file's
// end) holds exactly the layout's MCUs, then the end marker.
bool vouches(const Layout& layout, const std::uint8_t* data, std::size_t size);

}  // namespace tavrel::huffmanscan

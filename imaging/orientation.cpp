#include "imaging/orientation.h"

#include "imaging/metadata.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace tavrel {

namespace {

// Rows of pixels addressed top-down whatever their order in memory: row y
// starts at top + y x step (step is negative for bottom-up memory).
template <typename Byte>
struct Rows {
    Byte* top;
    std::ptrdiff_t step;
    Byte* at(std::int32_t x, std::int32_t y, int pixelBytes) const
    {
        return top + y * step + static_cast<std::ptrdiff_t>(x) * pixelBytes;
    }
};

// Where displayed row y starts in the stored picture, and the step along it.
struct RowWalk {
    std::int32_t x0 = 0, y0 = 0, dx = 0, dy = 0;
};

RowWalk rowWalk(std::int32_t y, std::int32_t width, std::int32_t height, int orientation)
{
    switch (orientation) {
    case 2:
        return {width - 1, y, -1, 0};
    case 3:
        return {width - 1, height - 1 - y, -1, 0};
    case 4:
        return {0, height - 1 - y, 1, 0};
    case 5:
        return {y, 0, 0, 1};
    case 6:
        return {y, height - 1, 0, -1};
    case 7:
        return {width - 1 - y, height - 1, 0, -1};
    case 8:
        return {width - 1 - y, 0, 0, 1};
    default:
        return {0, y, 1, 0};
    }
}

// Fills the displayed picture (the stored width x height one turned by
// orientation) from the stored one. A displayed row of a turned picture is a
// stored column, a cache miss per pixel when walked whole: turned pictures
// are filled in square blocks whose stored pixels stay in the cache, the
// others row by row.
template <int N>
void orient(Rows<const std::uint8_t> stored, std::int32_t width, std::int32_t height, Rows<std::uint8_t> shown,
            int orientation)
{
    const std::int32_t shownWidth = swapsSides(orientation) ? height : width;
    const std::int32_t shownHeight = swapsSides(orientation) ? width : height;
    constexpr std::int32_t side = 32;
    const std::int32_t blockWidth = swapsSides(orientation) ? side : shownWidth;
    const std::int32_t blockHeight = swapsSides(orientation) ? side : shownHeight;
    for (std::int32_t top = 0; top < shownHeight; top += blockHeight) {
        const std::int32_t bottom = std::min(top + blockHeight, shownHeight);
        for (std::int32_t left = 0; left < shownWidth; left += blockWidth) {
            const std::int32_t right = std::min(left + blockWidth, shownWidth);
            for (std::int32_t y = top; y < bottom; ++y) {
                const RowWalk walk = rowWalk(y, width, height, orientation);
                const std::ptrdiff_t step = static_cast<std::ptrdiff_t>(walk.dx) * N + walk.dy * stored.step;
                const std::uint8_t* from = stored.at(walk.x0, walk.y0, N) + left * step;
                std::uint8_t* to = shown.at(left, y, N);
                for (std::int32_t x = left; x < right; ++x, from += step, to += N)
                    std::memcpy(to, from, N);
            }
        }
    }
}

}  // namespace

std::shared_ptr<cDIBSection> orientedSurface(const cDIBSection& surface, int orientation)
{
    const std::int32_t width = surface.Width(), height = surface.Height();
    auto shown = std::make_shared<cDIBSection>();
    if (!surface.m_lPtr
        || !shown->Create(swapsSides(orientation) ? height : width, swapsSides(orientation) ? width : height))
        return nullptr;
    // Both surfaces are bottom-up: row y from the top is memory row height - 1 - y.
    auto topDown = [](const cDIBSection& s) {
        const std::ptrdiff_t stride = s.BytesPerScanLine();
        return Rows<std::uint8_t>{s.m_lPtr + (s.Height() - 1) * stride, -stride};
    };
    const Rows<std::uint8_t> from = topDown(surface);
    orient<3>({from.top, from.step}, width, height, topDown(*shown), orientation);
    return shown;
}

Raster orientedRaster(Raster raster, int orientation)
{
    if (orientation < 2 || orientation > 8)
        return raster;
    const std::int32_t width = raster.width(), height = raster.height();
    Raster shown(swapsSides(orientation) ? height : width, swapsSides(orientation) ? width : height, raster.layout());
    const Rows<const std::uint8_t> from{raster.data(), static_cast<std::ptrdiff_t>(raster.stride())};
    const Rows<std::uint8_t> to{shown.data(), static_cast<std::ptrdiff_t>(shown.stride())};
    if (pixelBytes(raster.layout()) == 3)
        orient<3>(from, width, height, to, orientation);
    else
        orient<4>(from, width, height, to, orientation);
    return shown;
}

}  // namespace tavrel

#include "imaging/orientation.h"

#include "imaging/metadata.h"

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

// Fills the displayed picture (the stored width x height one turned by
// orientation) from the stored one, walking each displayed row once: its
// first pixel and the step to the next are worked out from the orientation.
template <int N>
void orient(Rows<const std::uint8_t> stored, std::int32_t width, std::int32_t height, Rows<std::uint8_t> shown,
            int orientation)
{
    const std::int32_t shownWidth = swapsSides(orientation) ? height : width;
    const std::int32_t shownHeight = swapsSides(orientation) ? width : height;
    for (std::int32_t y = 0; y < shownHeight; ++y) {
        std::int32_t x0 = 0, y0 = 0, dx = 0, dy = 0;  // the stored pixel of (0, y) and the step along the row
        switch (orientation) {
        case 2:
            x0 = width - 1, y0 = y, dx = -1;
            break;
        case 3:
            x0 = width - 1, y0 = height - 1 - y, dx = -1;
            break;
        case 4:
            x0 = 0, y0 = height - 1 - y, dx = 1;
            break;
        case 5:
            x0 = y, y0 = 0, dy = 1;
            break;
        case 6:
            x0 = y, y0 = height - 1, dy = -1;
            break;
        case 7:
            x0 = width - 1 - y, y0 = height - 1, dy = -1;
            break;
        case 8:
            x0 = width - 1 - y, y0 = 0, dy = 1;
            break;
        default:
            x0 = 0, y0 = y, dx = 1;
            break;
        }
        const std::uint8_t* from = stored.at(x0, y0, N);
        const std::ptrdiff_t step = static_cast<std::ptrdiff_t>(dx) * N + dy * stored.step;
        std::uint8_t* to = shown.at(0, y, N);
        for (std::int32_t x = 0; x < shownWidth; ++x, from += step, to += N)
            std::memcpy(to, from, N);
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

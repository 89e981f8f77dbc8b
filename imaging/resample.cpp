// The surface's two pixel transforms. No path of the program uses them yet;
// they complete the surface's interface.

#include "imaging/dibsection.h"

#include <algorithm>
#include <cmath>

namespace tavrel {

namespace {

// Nearest integer, halves to the even neighbour.
float roundHalfEven(float value)
{
    return std::nearbyint(value);
}

std::uint8_t channelByte(float value)
{
    return static_cast<std::uint8_t>(std::clamp(roundHalfEven(value), 0.0f, 255.0f));
}

}  // namespace

// Create takes the width first, unlike this method's parameters. A failed Create gives nullptr.
std::shared_ptr<cDIBSection> cDIBSection::Resample(std::int32_t lNewHeight, std::int32_t lNewWidth)
{
    auto resampled = std::make_shared<cDIBSection>();
    if (!resampled->Create(lNewWidth, lNewHeight))
        return nullptr;
    // At the same size the pixels are copied with a blit and not interpolated.
    if (lNewWidth == Width() && lNewHeight == Height())
        resampled->LoadPictureBlt(dc_, 0, 0, -1, -1, gdi::srcCopy);
    else
        ResampleBilinear(*resampled);
    return resampled;
}

// Each destination pixel maps to fx = j * sx, fy = i * sy. For example, a source 5 wide and a
// destination 8 wide give sx = 0.5, and j = 3 gives ix = 1 and dx = 0.5, an even blend of source
// columns 1 and 2.
void cDIBSection::ResampleBilinear(cDIBSection& destination) const
{
    const ConstPixelView source = pixels();
    const PixelView target = destination.pixels();
    const std::int32_t wd = destination.Width(), hd = destination.Height();
    // Divided by the destination size, not by one less: the last source
    // column and row are approached but not reached.
    const float sx = static_cast<float>(static_cast<double>(Width() - 1) / wd);
    const float sy = static_cast<float>(static_cast<double>(Height() - 1) / hd);
    for (std::int32_t i = 0; i < hd; ++i) {
        const float fy = static_cast<float>(i) * sy;
        // Because sy is below (Height() - 1) / (hd - 1), iy + 1 stays inside the source.
        const auto iy = static_cast<std::int32_t>(std::floor(fy));
        const float dy = fy - static_cast<float>(iy);
        for (std::int32_t j = 0; j < wd; ++j) {
            const float fx = static_cast<float>(j) * sx;
            const auto ix = static_cast<std::int32_t>(std::floor(fx));
            const float dx = fx - static_cast<float>(ix);
            for (std::int32_t channel = 0; channel < 3; ++channel) {
                // Blends rows iy and iy + 1 of one column and rounds it, so each pixel is rounded
                // twice, once vertically and once horizontally. Pixels are 3 bytes, so a column's
                // channel byte sits at 3 * column + channel.
                auto vertical = [&](std::int32_t column) {
                    return roundHalfEven((1 - dy) * source.at(iy, 3 * column + channel)
                                         + dy * source.at(iy + 1, 3 * column + channel));
                };
                const float left = vertical(ix);
                const float right = vertical(ix + 1);
                target.at(i, 3 * j + channel) = channelByte((1 - dx) * left + dx * right);
            }
        }
    }
}

void cDIBSection::RandomiseBits(bool bGray, RandomGenerator& random)
{
    // Seeded on each call, so two calls at different times give different pictures.
    random.seedFromTimeOfDay();
    const PixelView view = pixels();
    auto level = [&] { return static_cast<std::uint8_t>(std::nearbyint(random.next() * 255)); };
    if (bGray) {
        for (std::int32_t m = 0; m < view.height(); ++m) {
            for (std::int32_t x = 0; x < view.width(); ++x) {
                const std::uint8_t grey = level();
                view.at(m, 3 * x) = grey;
                view.at(m, 3 * x + 1) = grey;
                view.at(m, 3 * x + 2) = grey;
            }
        }
        return;
    }
    // Column by column, so the order of draws differs from the grey branch. The first byte of each
    // pixel is zeroed and the other two get independent levels.
    for (std::int32_t x = 0; x < view.width(); ++x) {
        for (std::int32_t m = 0; m < view.height(); ++m) {
            view.at(m, 3 * x) = 0;
            view.at(m, 3 * x + 1) = level();
            view.at(m, 3 * x + 2) = level();
        }
    }
}

}  // namespace tavrel

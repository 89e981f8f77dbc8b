#pragma once
// Pixels of a picture that the 24-bit surface cannot hold: with
// transparency (PNG, WebP) or in CMYK (JPEG). Rows top-down, each
// width x pixelBytes bytes with no padding.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <stdexcept>
#include <utility>
#include <vector>

namespace tavrel {

enum class PixelLayout {
    Rgb,   // red, green, blue
    Rgba,  // red, green, blue, alpha (not premultiplied)
    Cmyk,  // cyan, magenta, yellow, black as a JPEG stores them (Adobe's inverted values)
};

inline int pixelBytes(PixelLayout layout)
{
    return layout == PixelLayout::Rgb ? 3 : 4;
}

// A rectangle of raster pixels: rows top-down, stride bytes apart.
struct RasterView {
    const std::uint8_t* data = nullptr;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::size_t stride = 0;
    PixelLayout layout = PixelLayout::Rgba;

    const std::uint8_t* row(std::int32_t y) const { return data + static_cast<std::size_t>(y) * stride; }
};

// Leaves the bytes it makes as they come from the memory, unwritten: the
// pages of a raster that a decoder fills row by row are taken only as the
// rows come, and a picture whose data ends early costs only what it had.
template <typename T>
struct UnwrittenAllocator : std::allocator<T> {
    template <typename U>
    struct rebind {
        using other = UnwrittenAllocator<U>;
    };
    UnwrittenAllocator() = default;
    template <typename U>
    UnwrittenAllocator(const UnwrittenAllocator<U>&) noexcept
    {
    }
    template <typename U>
    void construct(U* at) noexcept
    {
        ::new (static_cast<void*>(at)) U;
    }
    template <typename U, typename... Args>
    void construct(U* at, Args&&... args)
    {
        ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
    }
};

class Raster {
public:
    // For a decoder that writes every pixel: the memory is not cleared first.
    struct Unwritten {};

    Raster() = default;
    // Throws std::length_error for a size no memory can hold.
    Raster(std::int32_t width, std::int32_t height, PixelLayout layout) : Raster(width, height, layout, Unwritten{})
    {
        std::fill(pixels_.begin(), pixels_.end(), std::uint8_t{0});
    }
    Raster(std::int32_t width, std::int32_t height, PixelLayout layout, Unwritten)
        : width_(width), height_(height), layout_(layout)
    {
        if (width < 0 || height < 0)
            throw std::length_error("negative picture size");
        pixels_.resize(stride() * static_cast<std::size_t>(height));
    }

    std::int32_t width() const { return width_; }
    std::int32_t height() const { return height_; }
    PixelLayout layout() const { return layout_; }
    std::size_t stride() const
    {
        return static_cast<std::size_t>(width_) * static_cast<std::size_t>(pixelBytes(layout_));
    }
    std::uint8_t* data() { return pixels_.data(); }
    const std::uint8_t* data() const { return pixels_.data(); }
    std::uint8_t* row(std::int32_t y) { return pixels_.data() + static_cast<std::size_t>(y) * stride(); }
    const std::uint8_t* row(std::int32_t y) const { return pixels_.data() + static_cast<std::size_t>(y) * stride(); }

    RasterView view() const { return {pixels_.data(), width_, height_, stride(), layout_}; }
    // The width x height rectangle whose top-left pixel is (x, y); throws
    // std::out_of_range when it is not inside the picture.
    RasterView sub(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) const
    {
        if (x < 0 || y < 0 || width < 0 || height < 0 || static_cast<std::int64_t>(x) + width > width_
            || static_cast<std::int64_t>(y) + height > height_)
            throw std::out_of_range("tile outside the picture");
        return {pixels_.data() + static_cast<std::size_t>(y) * stride()
                    + static_cast<std::size_t>(x) * static_cast<std::size_t>(pixelBytes(layout_)),
                width, height, stride(), layout_};
    }

private:
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    PixelLayout layout_ = PixelLayout::Rgba;
    std::vector<std::uint8_t, UnwrittenAllocator<std::uint8_t>> pixels_;
};

}  // namespace tavrel

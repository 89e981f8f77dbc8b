#pragma once
// A bounds-checked view of 24-bit bottom-up pixel memory: rows of `stride`
// bytes, memory row 0 the bottom row of the picture. Every access outside
// the memory throws std::out_of_range instead of reading or writing past it.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace tavrel {

template <typename Byte>
class BasicPixelView {
public:
    BasicPixelView() = default;
    BasicPixelView(Byte* memory, std::int32_t width, std::int32_t height, std::size_t stride)
        : memory_(memory), width_(width), height_(height), stride_(stride)
    {
        if (width < 0 || height < 0 || (width > 0 && stride < static_cast<std::size_t>(width) * 3))
            throw std::out_of_range("pixel view larger than its rows");
    }

    std::int32_t width() const { return width_; }
    std::int32_t height() const { return height_; }
    std::size_t stride() const { return stride_; }
    Byte* data() const { return memory_; }

    // Memory row m (0 = bottom), its 3 x width pixel bytes.
    Byte* row(std::int32_t m) const
    {
        if (m < 0 || m >= height_)
            throw std::out_of_range("pixel row " + std::to_string(m) + " outside 0.." + std::to_string(height_ - 1));
        return memory_ + static_cast<std::size_t>(m) * stride_;
    }

    // Byte b (0 to 3 x width - 1) of memory row m.
    Byte& at(std::int32_t m, std::int32_t b) const
    {
        if (b < 0 || static_cast<std::int64_t>(b) >= static_cast<std::int64_t>(width_) * 3)
            throw std::out_of_range("pixel byte " + std::to_string(b) + " outside its row");
        return row(m)[b];
    }

    // The width x height rectangle whose bottom-left pixel is (x, m).
    BasicPixelView sub(std::int32_t x, std::int32_t m, std::int32_t width, std::int32_t height) const
    {
        if (x < 0 || m < 0 || width < 0 || height < 0 || static_cast<std::int64_t>(x) + width > width_
            || static_cast<std::int64_t>(m) + height > height_)
            throw std::out_of_range("tile " + std::to_string(width) + " x " + std::to_string(height) + " at "
                                    + std::to_string(x) + ", " + std::to_string(m) + " outside the "
                                    + std::to_string(width_) + " x " + std::to_string(height_) + " picture");
        return BasicPixelView(memory_ + static_cast<std::size_t>(m) * stride_ + static_cast<std::size_t>(x) * 3, width,
                              height, stride_);
    }

    operator BasicPixelView<const Byte>() const { return {memory_, width_, height_, stride_}; }

private:
    Byte* memory_ = nullptr;
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    std::size_t stride_ = 0;
};

using PixelView = BasicPixelView<std::uint8_t>;
using ConstPixelView = BasicPixelView<const std::uint8_t>;

}  // namespace tavrel

#pragma once
// The picture formats a site folder may hold, told by the file name's
// extension (any case), and what the tool does with each: the extension of
// its tiles, whether the mosaic can cut it, and a cheap read of its size.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace tavrel {

enum class PictureFormat {
    Jpeg,  // .jpg, .jpeg, .jpe
    Gif,   // .gif
    Png,   // .png
    Webp,  // .webp
    Avif,  // .avif
};

// The format of a picture file name; nothing for a name that is no picture.
std::optional<PictureFormat> pictureFormatOf(std::string_view fileName);

// The extension of the picture's tiles and of the page script's image
// extension: ".jpg", ".gif", ".png", ".webp" or ".avif".
std::string_view tileExtension(PictureFormat format);

// The format's name in messages: "JPEG", "GIF", "PNG", "WebP", "AVIF".
std::string_view formatName(PictureFormat format);

// True for the formats the mosaic may cut into tiles of their own format
// (JPEG, PNG, WebP); GIF and AVIF pictures are always stored whole.
bool mosaicCanCut(PictureFormat format);

// The format the bytes hold, from their signature; nothing when unknown.
std::optional<PictureFormat> sniffPictureFormat(const std::uint8_t* data, std::size_t size);

struct PictureSize {
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// The stored size of the picture from its header alone, without decoding;
// nothing when the bytes are not a picture of that format or the header is
// cut short. For AVIF the size of the first image property found.
std::optional<PictureSize> readPictureSize(PictureFormat format, const std::uint8_t* data, std::size_t size);

}  // namespace tavrel

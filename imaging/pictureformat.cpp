/*
 * Tells picture formats apart by file extension or by leading bytes, names them, and reads their
 * size from headers without decoding. readPictureSize first requires the sniffed format to be the
 * one asked for. It then reads the size where each format keeps it; for AVIF it walks ISO boxes
 * down to the ispe property.
 */
#include "imaging/pictureformat.h"

#include "imaging/jpegcodec.h"
#include "platform/names.h"

#include <webp/decode.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <string>

namespace tavrel {

namespace {

struct Extension {
    std::string_view text;
    PictureFormat format;
};

// Entries carry the dot in lowercase and must match the whole extension; three of them map to
// JPEG.
constexpr std::array<Extension, 7> extensions{{
    {".jpg", PictureFormat::Jpeg},
    {".jpeg", PictureFormat::Jpeg},
    {".jpe", PictureFormat::Jpeg},
    {".gif", PictureFormat::Gif},
    {".png", PictureFormat::Png},
    {".webp", PictureFormat::Webp},
    {".avif", PictureFormat::Avif},
}};

std::uint32_t bigEndian32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16
           | static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

// The size test comes first, so memcmp runs only when the signature fits after at.
bool startsWith(const std::uint8_t* data, std::size_t size, std::string_view signature, std::size_t at = 0)
{
    return size >= at + signature.size() && std::memcmp(data + at, signature.data(), signature.size()) == 0;
}

// One box of an ISO base media file: its type and the bytes of its content.
struct Box {
    std::string_view type;
    const std::uint8_t* content = nullptr;
    std::size_t size = 0;
};

// Calls visit for every box in data, in order, until it answers true;
// answers whether it did. Stops quietly at a box that runs past the end.
template <typename Visit>
bool forEachBox(const std::uint8_t* data, std::size_t size, Visit visit)
{
    // Each box opens with a 32-bit big-endian length and a 4-byte type. A length of 1 means a
    // 64-bit length follows and the header is 16 bytes; a length of 0 means the box runs to the
    // end of data.
    std::size_t at = 0;
    while (size - at >= 8) {
        std::uint64_t length = bigEndian32(data + at);
        std::size_t header = 8;
        if (length == 1) {
            if (size - at < 16)
                return false;
            length = static_cast<std::uint64_t>(bigEndian32(data + at + 8)) << 32 | bigEndian32(data + at + 12);
            header = 16;
        } else if (length == 0) {
            length = size - at;
        }
        // A length shorter than its header, or one running past the data, ends the walk. Otherwise
        // at moves on by length: a 24-byte box at 0 gives 16 content bytes and the next box is
        // read at 24, so at never passes size.
        if (length < header || length > size - at)
            return false;
        const Box box{std::string_view(reinterpret_cast<const char*>(data + at + 4), 4), data + at + header,
                      static_cast<std::size_t>(length) - header};
        if (visit(box))
            return true;
        at += static_cast<std::size_t>(length);
    }
    return false;
}

bool isAvif(const std::uint8_t* data, std::size_t size)
{
    if (!startsWith(data, size, "ftyp", 4))
        return false;
    // The ftyp box must come first and be at least 16 bytes long, for its length, type, major
    // brand and minor version.
    const std::uint32_t length = bigEndian32(data);
    if (length < 16 || length > size)
        return false;
    // The major brand, then the compatible brands after the minor version.
    for (std::size_t at = 8; at + 4 <= length; at += at == 8 ? 8 : 4) {
        // at takes 8, 16, 20, 24 and so on, stepping over the minor version at 12.
        if (startsWith(data, size, "avif", at) || startsWith(data, size, "avis", at))
            return true;
    }
    return false;
}

// meta and ispe are full boxes whose content opens with 4 bytes of version and flags; these are
// skipped for meta and counted in ispe's 12 bytes. A true from the innermost walk stops every
// enclosing one, so the first valid ispe wins.
std::optional<PictureSize> avifSize(const std::uint8_t* data, std::size_t size)
{
    std::optional<PictureSize> found;
    forEachBox(data, size, [&](const Box& meta) {
        if (meta.type != "meta" || meta.size < 4)
            return false;
        return forEachBox(meta.content + 4, meta.size - 4, [&](const Box& iprp) {
            return iprp.type == "iprp" && forEachBox(iprp.content, iprp.size, [&](const Box& ipco) {
                       return ipco.type == "ipco" && forEachBox(ipco.content, ipco.size, [&](const Box& ispe) {
                                  if (ispe.type != "ispe" || ispe.size < 12)
                                      return false;
                                  const std::uint32_t width = bigEndian32(ispe.content + 4);
                                  const std::uint32_t height = bigEndian32(ispe.content + 8);
                                  // Sides of zero or above the int32 range are refused so the cast
                                  // stays positive, and the walk goes on to the next box.
                                  if (width == 0 || height == 0 || width > 0x7FFFFFFF || height > 0x7FFFFFFF)
                                      return false;
                                  found =
                                      PictureSize{static_cast<std::int32_t>(width), static_cast<std::int32_t>(height)};
                                  return true;
                              });
                   });
        });
    });
    return found;
}

}  // namespace

std::optional<PictureFormat> pictureFormatOf(std::string_view fileName)
{
    const auto dot = fileName.rfind('.');
    if (dot == std::string_view::npos)
        return std::nullopt;
    // The extension runs from the last dot and is compared after lowerAscii, so "photo.final.jpeg"
    // is matched as ".jpeg"; a name with no dot gives nothing.
    const std::string extension = lowerAscii(fileName.substr(dot));
    for (const auto& known : extensions) {
        if (known.text == extension)
            return known.format;
    }
    return std::nullopt;
}

std::string_view tileExtension(PictureFormat format)
{
    switch (format) {
    case PictureFormat::Jpeg:
        return ".jpg";
    case PictureFormat::Gif:
        return ".gif";
    case PictureFormat::Png:
        return ".png";
    case PictureFormat::Webp:
        return ".webp";
    case PictureFormat::Avif:
        return ".avif";
    }
    // Reached only for a value outside the enumerators.
    return ".jpg";
}

std::string_view formatName(PictureFormat format)
{
    switch (format) {
    case PictureFormat::Jpeg:
        return "JPEG";
    case PictureFormat::Gif:
        return "GIF";
    case PictureFormat::Png:
        return "PNG";
    case PictureFormat::Webp:
        return "WebP";
    case PictureFormat::Avif:
        return "AVIF";
    }
    return "JPEG";
}

bool mosaicCanCut(PictureFormat format)
{
    return format == PictureFormat::Jpeg || format == PictureFormat::Png || format == PictureFormat::Webp;
}

std::optional<PictureFormat> sniffPictureFormat(const std::uint8_t* data, std::size_t size)
{
    // Signatures are tried in this order. WebP needs "WEBP" at 8, after the RIFF size, and AVIF
    // goes last since its ftyp box must be read.
    if (startsWith(data, size, "\xFF\xD8\xFF"))
        return PictureFormat::Jpeg;
    if (startsWith(data, size, "GIF87a") || startsWith(data, size, "GIF89a"))
        return PictureFormat::Gif;
    if (startsWith(data, size, "\x89PNG\r\n\x1A\n"))
        return PictureFormat::Png;
    if (startsWith(data, size, "RIFF") && startsWith(data, size, "WEBP", 8))
        return PictureFormat::Webp;
    if (isAvif(data, size))
        return PictureFormat::Avif;
    return std::nullopt;
}

std::optional<PictureSize> readPictureSize(PictureFormat format, const std::uint8_t* data, std::size_t size)
{
    // A signature of another format gives nothing, so a PNG file named .jpg has no JPEG size.
    if (sniffPictureFormat(data, size) != format)
        return std::nullopt;
    switch (format) {
    case PictureFormat::Jpeg:
        if (const auto header = jpegcodec::readHeader(data, size))
            return PictureSize{header->width, header->height};
        return std::nullopt;
    case PictureFormat::Gif:
        // The six-byte signature is followed by width and height, two bytes each, low byte first:
        // 0x20 0x03 at 6 and 7 give 800. A zero side is refused.
        if (size < 10 || (data[6] | data[7]) == 0 || (data[8] | data[9]) == 0)
            return std::nullopt;
        return PictureSize{data[6] | data[7] << 8, data[8] | data[9] << 8};
    case PictureFormat::Png: {
        // The signature, then IHDR: length, type, width, height.
        if (size < 24 || !startsWith(data, size, "IHDR", 12))
            return std::nullopt;
        // Width sits at 16 and height at 20, past the 8-byte signature and IHDR's length and type.
        const std::uint32_t width = bigEndian32(data + 16), height = bigEndian32(data + 20);
        if (width == 0 || height == 0 || width > 0x7FFFFFFF || height > 0x7FFFFFFF)
            return std::nullopt;
        return PictureSize{static_cast<std::int32_t>(width), static_cast<std::int32_t>(height)};
    }
    case PictureFormat::Webp: {
        int width = 0, height = 0;
        // WebPGetInfo reads the size from the WebP headers and answers false when it cannot.
        if (!WebPGetInfo(data, size, &width, &height))
            return std::nullopt;
        return PictureSize{width, height};
    }
    case PictureFormat::Avif:
        return avifSize(data, size);
    }
    return std::nullopt;
}

}  // namespace tavrel

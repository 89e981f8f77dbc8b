#include "imaging/metadata.h"

#include <array>
#include <cstring>

namespace tavrel {

namespace {

using Bytes = std::string_view;

std::uint8_t byteAt(Bytes bytes, std::size_t at)
{
    return static_cast<std::uint8_t>(bytes[at]);
}

std::uint32_t bigEndian(Bytes bytes, std::size_t at, int count)
{
    std::uint32_t value = 0;
    for (int i = 0; i < count; ++i)
        value = value << 8 | byteAt(bytes, at + static_cast<std::size_t>(i));
    return value;
}

std::uint32_t littleEndian(Bytes bytes, std::size_t at, int count)
{
    std::uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = value << 8 | byteAt(bytes, at + static_cast<std::size_t>(i));
    return value;
}

void putBigEndian(std::string& out, std::uint32_t value, int count)
{
    for (int i = count - 1; i >= 0; --i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

void putLittleEndian(std::string& out, std::uint32_t value, int count)
{
    for (int i = 0; i < count; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

constexpr Bytes exifHeader("Exif\0\0", 6);
constexpr Bytes iccHeader("ICC_PROFILE\0", 12);

// A TIFF structure holding only the orientation, big-endian.
std::string minimalTiff(int orientation)
{
    std::string tiff("MM\0\x2A", 4);
    putBigEndian(tiff, 8, 4);       // the first directory follows the header
    putBigEndian(tiff, 1, 2);       // one entry:
    putBigEndian(tiff, 0x0112, 2);  // orientation,
    putBigEndian(tiff, 3, 2);       // a SHORT,
    putBigEndian(tiff, 1, 4);       // one of them,
    putBigEndian(tiff, static_cast<std::uint32_t>(orientation), 2);
    putBigEndian(tiff, 0, 2);
    putBigEndian(tiff, 0, 4);  // no further directory
    return tiff;
}

// ---- JPEG ----

bool isStandalone(std::uint8_t marker)
{
    return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD9);
}

// One marker segment of a JPEG header: marker at `at` (the 0xFF), length
// bytes of content after the two length bytes.
struct Segment {
    std::size_t at = 0;
    std::uint8_t marker = 0;
    std::size_t end = 0;  // one past the segment
    Bytes content;        // after the length bytes
};

// Where a walk over JPEG markers stopped.
enum class WalkEnd {
    Scan,      // after an SOS segment: coded data follows
    Image,     // after the EOI marker
    CutShort,  // at a segment that runs past the end of the bytes
};

// Walks the markers of a JPEG from `at` (after SOI, or after a scan's coded
// data) up to and with the next SOS or EOI, calling visit(segment) for each.
// Stray bytes between segments are passed over as a decoder passes them:
// up to the next 0xFF that is followed by fill bytes (0xFF) and then a byte
// other than 0x00 (0xFF 0x00 is no marker). Sets at to where it stopped.
template <typename Visit>
WalkEnd walkJpegMarkers(Bytes jpeg, std::size_t& at, Visit visit)
{
    while (at + 2 <= jpeg.size()) {
        if (byteAt(jpeg, at) != 0xFF || byteAt(jpeg, at + 1) == 0xFF || byteAt(jpeg, at + 1) == 0x00) {
            ++at;
            continue;
        }
        const std::uint8_t marker = byteAt(jpeg, at + 1);
        if (isStandalone(marker)) {
            visit(Segment{at, marker, at + 2, {}});
            at += 2;
            if (marker == 0xD9)
                return WalkEnd::Image;
            continue;
        }
        if (at + 4 > jpeg.size())
            break;
        const std::size_t length = bigEndian(jpeg, at + 2, 2);
        if (length < 2 || at + 2 + length > jpeg.size())
            break;
        const Segment segment{at, marker, at + 2 + length, jpeg.substr(at + 4, length - 2)};
        visit(segment);
        at = segment.end;
        if (marker == 0xDA)
            return WalkEnd::Scan;
    }
    return WalkEnd::CutShort;
}

bool isJpeg(Bytes bytes)
{
    return bytes.size() >= 3 && bytes.substr(0, 3) == Bytes("\xFF\xD8\xFF", 3);
}

// The end of the entropy-coded data that starts at `at`: the offset of the
// first marker that is neither a stuffed byte nor a restart marker.
std::size_t endOfScan(Bytes jpeg, std::size_t at)
{
    const auto* data = reinterpret_cast<const std::uint8_t*>(jpeg.data());
    while (at + 1 < jpeg.size()) {
        const void* found = std::memchr(data + at, 0xFF, jpeg.size() - at - 1);
        if (!found)
            return jpeg.size();
        at = static_cast<std::size_t>(static_cast<const std::uint8_t*>(found) - data);
        const std::uint8_t next = data[at + 1];
        if (next == 0x00 || next == 0xFF || (next >= 0xD0 && next <= 0xD7)) {
            at += next == 0xFF ? 1 : 2;
            continue;
        }
        return at;
    }
    return jpeg.size();
}

// Whether a JPEG segment outside the image data is kept by the filter.
bool keptJpegSegment(const Segment& segment)
{
    const std::uint8_t marker = segment.marker;
    if (marker == 0xE0)
        return segment.content.starts_with(Bytes("JFIF\0", 5)) || segment.content.starts_with(Bytes("JFXX\0", 5));
    if (marker == 0xE2)
        return segment.content.starts_with(iccHeader);
    if (marker == 0xEE)
        return segment.content.starts_with("Adobe");
    if ((marker >= 0xE1 && marker <= 0xEF) || marker == 0xFE)
        return false;  // EXIF, XMP, IPTC and every other application block; comments
    return true;       // tables, frame and scan headers, restart interval
}

std::string stripJpeg(Bytes jpeg)
{
    std::string out(jpeg.substr(0, 2));
    bool exifSeen = false;
    auto filter = [&](const Segment& segment) {
        if (segment.marker == 0xE1 && segment.content.starts_with(exifHeader)) {
            // The first EXIF segment is the one browsers read the orientation from.
            const Bytes tiff = segment.content.substr(exifHeader.size());
            const int orientation =
                exifSeen ? 1 : tiffOrientation(reinterpret_cast<const std::uint8_t*>(tiff.data()), tiff.size());
            exifSeen = true;
            if (orientation != 1) {
                const std::string minimal = std::string(exifHeader) + minimalTiff(orientation);
                out += "\xFF\xE1";
                putBigEndian(out, static_cast<std::uint32_t>(minimal.size() + 2), 2);
                out += minimal;
            }
        } else if (keptJpegSegment(segment)) {
            out.append(jpeg.substr(segment.at, segment.end - segment.at));
        }
    };
    std::size_t at = 2;
    for (;;) {
        const WalkEnd end = walkJpegMarkers(jpeg, at, filter);
        if (end == WalkEnd::Image)
            return out;  // what follows the image is no part of it
        if (end == WalkEnd::CutShort) {
            // A frame or scan header cut short keeps what it has; an
            // application segment or comment cut short may hold anything.
            if (at + 1 < jpeg.size() && byteAt(jpeg, at + 1) >= 0xC0 && byteAt(jpeg, at + 1) <= 0xDF)
                out.append(jpeg.substr(at));
            return out;
        }
        // The scan's coded data, as it is, up to the next marker.
        const std::size_t next = endOfScan(jpeg, at);
        out.append(jpeg.substr(at, next - at));
        at = next;
    }
}

// ---- PNG ----

constexpr Bytes pngSignature("\x89PNG\r\n\x1A\n", 8);

std::uint32_t crc32(Bytes bytes)
{
    static const auto table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    std::uint32_t c = 0xFFFFFFFFu;
    for (const char ch : bytes)
        c = table[(c ^ static_cast<std::uint8_t>(ch)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

std::string pngChunk(Bytes type, Bytes content)
{
    std::string chunk;
    putBigEndian(chunk, static_cast<std::uint32_t>(content.size()), 4);
    chunk.append(type);
    chunk.append(content);
    putBigEndian(chunk, crc32(chunk.substr(4)), 4);
    return chunk;
}

std::string stripPng(Bytes png)
{
    std::string out(png.substr(0, pngSignature.size()));
    std::size_t at = pngSignature.size();
    while (png.size() - at >= 12) {
        const std::size_t length = bigEndian(png, at, 4);
        if (length > png.size() - at - 12) {
            // Cut short: image data keeps what it has, anything else goes.
            if (png.substr(at + 4, 4) == "IDAT")
                out.append(png.substr(at));
            return out;
        }
        const Bytes type = png.substr(at + 4, 4);
        const Bytes content = png.substr(at + 8, length);
        const std::size_t end = at + 12 + length;
        if (type == "eXIf") {
            const int orientation =
                tiffOrientation(reinterpret_cast<const std::uint8_t*>(content.data()), content.size());
            if (orientation != 1)
                out += pngChunk("eXIf", minimalTiff(orientation));
        } else if (type != "tEXt" && type != "zTXt" && type != "iTXt" && type != "tIME") {
            out.append(png.substr(at, end - at));
        }
        at = end;
        if (type == "IEND")
            return out;
    }
    out.append(png.substr(at));
    return out;
}

// ---- WebP ----

std::string stripWebp(Bytes webp)
{
    const std::size_t riffEnd = std::min<std::size_t>(webp.size(), std::size_t{8} + littleEndian(webp, 4, 4));
    std::string chunks;
    std::size_t vp8x = std::string::npos;  // where the VP8X chunk's flags are in chunks
    bool exifKept = false;
    std::size_t at = 12;
    while (riffEnd >= at + 8) {
        const Bytes type = webp.substr(at, 4);
        const std::size_t length = littleEndian(webp, at + 4, 4);
        const std::size_t end = std::min(riffEnd, at + 8 + length + (length & 1));
        if (at + 8 + length > riffEnd && type != "VP8 " && type != "VP8L" && type != "ALPH" && type != "ANMF")
            break;  // cut short, and not image data: it goes
        const Bytes content = webp.substr(at + 8, length);
        if (type == "EXIF") {
            const Bytes tiff = content.starts_with(exifHeader) ? content.substr(exifHeader.size()) : content;
            const int orientation = tiffOrientation(reinterpret_cast<const std::uint8_t*>(tiff.data()), tiff.size());
            if (orientation != 1) {
                const std::string minimal = minimalTiff(orientation);
                chunks += "EXIF";
                putLittleEndian(chunks, static_cast<std::uint32_t>(minimal.size()), 4);
                chunks += minimal;
                exifKept = true;
            }
        } else if (type != "XMP ") {
            if (type == "VP8X" && length >= 1)
                vp8x = chunks.size() + 8;
            chunks.append(webp.substr(at, end - at));
        }
        at = end;
    }
    if (vp8x != std::string::npos) {
        auto& flags = reinterpret_cast<unsigned char&>(chunks[vp8x]);
        flags = static_cast<unsigned char>((flags & ~0x0Cu) | (exifKept ? 0x08u : 0u));
    }
    std::string out("RIFF");
    putLittleEndian(out, static_cast<std::uint32_t>(chunks.size() + 4), 4);
    out += "WEBP";
    out += chunks;
    return out;
}

// ---- GIF ----

// The offset after the data sub-blocks that start at `at`; size when cut short.
std::size_t skipSubBlocks(Bytes gif, std::size_t at)
{
    while (at < gif.size()) {
        const std::size_t length = byteAt(gif, at);
        at += 1 + length;
        if (length == 0)
            return at;
    }
    return gif.size();
}

std::string stripGif(Bytes gif)
{
    if (gif.size() < 13)
        return std::string(gif);
    std::size_t at = 13;
    const std::uint8_t screenFlags = byteAt(gif, 10);
    if (screenFlags & 0x80)
        at += std::size_t{3} << ((screenFlags & 7) + 1);
    std::string out(gif.substr(0, std::min(at, gif.size())));
    while (at < gif.size()) {
        const std::uint8_t introducer = byteAt(gif, at);
        std::size_t end;
        bool kept = true;
        if (introducer == 0x3B) {
            out += ';';
            return out;
        } else if (introducer == 0x2C) {
            if (gif.size() - at < 11)
                break;
            const std::uint8_t flags = byteAt(gif, at + 9);
            end = at + 10;
            if (flags & 0x80)
                end += std::size_t{3} << ((flags & 7) + 1);
            end = skipSubBlocks(gif, end + 1);  // after the LZW code size
        } else if (introducer == 0x21 && gif.size() - at >= 2) {
            const std::uint8_t label = byteAt(gif, at + 1);
            end = skipSubBlocks(gif, at + 2);
            if (label == 0xFE)
                kept = false;  // comment
            else if (label == 0xFF && gif.size() - at >= 14 && gif.substr(at + 3, 11) == "XMP DataXMP")
                kept = false;
        } else {
            break;  // not a block: keep the rest as it is
        }
        if (end > gif.size())
            break;
        if (kept)
            out.append(gif.substr(at, end - at));
        at = end;
    }
    out.append(gif.substr(std::min(at, gif.size())));
    return out;
}

}  // namespace

int tiffOrientation(const std::uint8_t* tiff, std::size_t size)
{
    const Bytes bytes(reinterpret_cast<const char*>(tiff), size);
    if (size < 8)
        return 1;
    const bool little = bytes.starts_with("II");
    if (!little && !bytes.starts_with("MM"))
        return 1;
    auto read = [&](std::size_t at, int count) {
        return little ? littleEndian(bytes, at, count) : bigEndian(bytes, at, count);
    };
    if (read(2, 2) != 42)
        return 1;
    const std::size_t directory = read(4, 4);
    if (directory > size - 2)
        return 1;
    const std::size_t entries = read(directory, 2);
    for (std::size_t i = 0; i < entries; ++i) {
        const std::size_t entry = directory + 2 + 12 * i;
        if (entry + 12 > size)
            return 1;
        if (read(entry, 2) == 0x0112 && read(entry + 2, 2) == 3 && read(entry + 4, 4) >= 1) {
            const std::uint32_t value = read(entry + 8, 2);
            return value >= 1 && value <= 8 ? static_cast<int>(value) : 1;
        }
    }
    return 1;
}

JpegMetadata readJpegMetadata(const std::uint8_t* jpeg, std::size_t size)
{
    JpegMetadata metadata;
    const Bytes bytes(reinterpret_cast<const char*>(jpeg), size);
    if (!isJpeg(bytes))
        return metadata;
    bool exifSeen = false;
    std::size_t iccBytes = 0;
    std::size_t at = 2;
    walkJpegMarkers(bytes, at, [&](const Segment& segment) {
        if (segment.marker == 0xE1 && !exifSeen && segment.content.starts_with(exifHeader)) {
            exifSeen = true;
            const Bytes tiff = segment.content.substr(exifHeader.size());
            metadata.orientation = tiffOrientation(reinterpret_cast<const std::uint8_t*>(tiff.data()), tiff.size());
        } else if (segment.marker == 0xE2 && segment.content.starts_with(iccHeader)) {
            iccBytes += segment.end - segment.at;
            if (iccBytes <= largestTileProfile)
                metadata.iccSegments.append(bytes.substr(segment.at, segment.end - segment.at));
        }
    });
    if (iccBytes > largestTileProfile)
        metadata.iccSegments.clear();
    return metadata;
}

bool jpegDataCanFill(const std::uint8_t* jpeg, std::size_t size, std::int64_t width, std::int64_t height)
{
    const Bytes bytes(reinterpret_cast<const char*>(jpeg), size);
    if (!isJpeg(bytes) || width <= 0 || height <= 0)
        return true;  // for the decoder to refuse
    std::uint8_t frame = 0;
    std::size_t at = 2;
    walkJpegMarkers(bytes, at, [&](const Segment& segment) {
        const std::uint8_t marker = segment.marker;
        if (!frame && marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
            frame = marker;
    });
    if (frame >= 0xC9)
        return true;  // arithmetic coding
    const bool lossless = frame == 0xC3 || frame == 0xC7;
    const std::int64_t units = lossless ? width * height : ((width + 7) / 8) * ((height + 7) / 8);
    return static_cast<std::uint64_t>(size) >= static_cast<std::uint64_t>(units / 8);
}

std::vector<std::uint8_t> withJpegSegments(const std::uint8_t* jpeg, std::size_t size, std::string_view segments)
{
    const Bytes bytes(reinterpret_cast<const char*>(jpeg), size);
    std::size_t at = size >= 2 ? 2 : size;
    if (size >= 6 && byteAt(bytes, 2) == 0xFF && byteAt(bytes, 3) == 0xE0) {
        const std::size_t end = 4 + bigEndian(bytes, 4, 2);
        if (end <= size)
            at = end;
    }
    std::vector<std::uint8_t> out;
    out.reserve(size + segments.size());
    out.insert(out.end(), jpeg, jpeg + at);
    out.insert(out.end(), segments.begin(), segments.end());
    out.insert(out.end(), jpeg + at, jpeg + size);
    return out;
}

std::size_t storedProfileBytes(std::string_view picture)
{
    std::size_t total = 0;
    if (isJpeg(picture)) {
        std::size_t at = 2;
        walkJpegMarkers(picture, at, [&](const Segment& segment) {
            if (segment.marker == 0xE2 && segment.content.starts_with(iccHeader))
                total += segment.end - segment.at;
        });
    } else if (picture.starts_with(pngSignature)) {
        for (std::size_t at = pngSignature.size(); picture.size() - at >= 12;) {
            const std::size_t length = bigEndian(picture, at, 4);
            const Bytes type = picture.substr(at + 4, 4);
            if (length > picture.size() - at - 12 || type == "IDAT")
                break;
            total += type == "iCCP" ? length + 12 : 0;
            at += length + 12;
        }
    } else if (picture.size() >= 12 && picture.starts_with("RIFF") && picture.substr(8, 4) == "WEBP") {
        for (std::size_t at = 12; picture.size() - at >= 8;) {
            const std::size_t length = littleEndian(picture, at + 4, 4);
            total += picture.substr(at, 4) == "ICCP" ? length + 8 : 0;
            if (length > picture.size() - at - 8)
                break;
            at += 8 + length + (length & 1);
        }
    }
    return total;
}

std::string stripPrivateMetadata(std::string_view picture)
{
    if (isJpeg(picture))
        return stripJpeg(picture);
    if (picture.starts_with(pngSignature))
        return stripPng(picture);
    if (picture.size() >= 12 && picture.starts_with("RIFF") && picture.substr(8, 4) == "WEBP")
        return stripWebp(picture);
    if (picture.starts_with("GIF87a") || picture.starts_with("GIF89a"))
        return stripGif(picture);
    return std::string(picture);
}

}  // namespace tavrel

#pragma once
// What a picture file carries beside its pixels: the EXIF orientation, the
// colour profile, and private data (place, camera, comments) that the
// private-metadata option removes. Everything here works on the file's bytes
// and never touches the coded image data.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

// The EXIF orientation of a picture: 1 (as stored) to 8; how a browser turns
// the stored pixels to show them.
//   1 as stored            2 mirrored left-right   3 turned 180 degrees
//   4 mirrored top-bottom  5 mirrored along the top-left diagonal
//   6 turned 90 degrees clockwise                   7 mirrored along the
//   other diagonal         8 turned 90 degrees counter-clockwise
// 5 to 8 swap width and height.
inline bool swapsSides(int orientation)
{
    return orientation >= 5 && orientation <= 8;
}

// The largest colour profile that every tile of a picture carries, as
// stored in the file (JPEG segments, PNG chunk, WebP chunk). Profiles that
// pictures come with (sRGB, Display P3, Adobe RGB) take a few kilobytes; a
// larger one would be downloaded again with every tile, so the tiles go
// without it and browsers show them in sRGB.
inline constexpr std::size_t largestTileProfile = 64 * 1024;

// How many bytes the colour profile of a JPEG (its ICC_PROFILE segments),
// PNG (its iCCP chunk) or WebP (its ICCP chunk) takes in the file; 0 when
// it has none or is none of these.
std::size_t storedProfileBytes(std::string_view picture);

// What the markers of a JPEG file before its image data say.
struct JpegMetadata {
    int orientation = 1;      // from the first EXIF segment; 1 when absent or not 1 to 8
    std::string iccSegments;  // every APP2 ICC_PROFILE segment, whole (marker, length,
                              // content), in file order, ready to be put into another JPEG;
                              // none when they come to more than largestTileProfile
};

// Reads the markers of jpeg up to its first scan. Anything it cannot make
// sense of is passed over: the result is then the defaults.
JpegMetadata readJpegMetadata(const std::uint8_t* jpeg, std::size_t size);

// False when jpeg is too short to hold the coded data of a width x height
// picture: Huffman coding takes at least one bit for every 8 x 8 block of
// the full-size component (one for every pixel when lossless), and a
// decoder fills what is missing with grey, so a header of a few hundred
// bytes could otherwise make it fill a raster of a gigabyte. Arithmetic
// coding has no such bound: true.
bool jpegDataCanFill(const std::uint8_t* jpeg, std::size_t size, std::int64_t width, std::int64_t height);

// The orientation in a TIFF structure (what follows "Exif\0\0" in a JPEG
// segment, or a PNG eXIf / WebP EXIF chunk); 1 when absent or invalid.
int tiffOrientation(const std::uint8_t* tiff, std::size_t size);

// jpeg with segments (whole marker segments) put in right after its SOI
// marker and its JFIF APP0 segment when it has one; every other byte as it
// was. An empty segments gives jpeg unchanged.
std::vector<std::uint8_t> withJpegSegments(const std::uint8_t* jpeg, std::size_t size, std::string_view segments);

// The picture with its private metadata removed, losslessly: segments and
// chunks are dropped, the coded image data is copied untouched, and what a
// browser needs to show the picture as before stays (colour profile and
// colour chunks, orientation, transparency, animation). Works on JPEG, PNG,
// WebP and GIF files, told by their signature; other bytes (AVIF, or
// anything unknown) come back unchanged.
//   JPEG: drops EXIF (an orientation other than 1 is kept in a minimal EXIF
//         segment of its own), XMP, IPTC/Photoshop APP13, comments, every
//         other APPn except JFIF APP0, ICC_PROFILE APP2 and Adobe APP14, and
//         whatever follows the end-of-image marker (thumbnails, depth maps,
//         videos appended by phones).
//   PNG:  drops tEXt, zTXt, iTXt, tIME and eXIf (orientation kept as in
//         JPEG), and bytes after IEND.
//   WebP: drops the EXIF (orientation kept) and XMP chunks and fixes the
//         VP8X flags and the RIFF size.
//   GIF:  drops comment blocks and XMP application blocks.
// Markers are read as a decoder reads them (stray bytes between JPEG
// segments are passed over). A segment or chunk cut short by the end of the
// file is dropped unless it is image data or a JPEG frame or scan header:
// what cannot be read is not kept.
std::string stripPrivateMetadata(std::string_view picture);

}  // namespace tavrel

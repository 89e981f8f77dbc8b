#pragma once
// The options record and its file options.dat: twelve 16-bit signed fields,
// 24 bytes, little-endian, no header. Booleans are -1 (true) and 0 (false)
// and are tested against -1.
//
// PrivateMetadataRemoved (bytes 12-13) was the first of five reserved
// fields: readers that know it only as reserved ignore it, and a file that
// holds anything but -1 there (0 in every file written before) keeps
// pictures stored whole as byte copies, as before.
//
// ResponsivePage (bytes 14-15) was the second reserved field: -1 writes the
// responsive page script and page (engine/responsivescript.h); anything
// else, 0 in every file written before, the classic texts.

#include "platform/filesystem.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace tavrel {

inline constexpr std::int16_t optionTrue = -1;
inline constexpr std::size_t optionsFileSize = 24;

struct ProtectionOptions {
    std::int16_t JpegQuality = 0;
    std::int16_t reserved1 = 0;
    std::int16_t MosaicReinforced = 0;
    std::int16_t MosaicEnabled = 0;
    std::int16_t TileWidth = 0;
    std::int16_t TileHeight = 0;
    // -1: a picture stored whole is published without its private metadata
    // (imaging/metadata.h, stripPrivateMetadata).
    std::int16_t PrivateMetadataRemoved = 0;
    // -1: pictures are locked with the responsive page script and page.
    std::int16_t ResponsivePage = 0;
    std::array<std::int16_t, 3> reserved2{};
    std::int16_t KeyLength = 0;

    bool operator==(const ProtectionOptions&) const = default;
};

// The 24 bytes of the record, each field little-endian, in field order.
std::array<unsigned char, optionsFileSize> encodeOptions(const ProtectionOptions& options);

// The record from the first 24 bytes of bytes; missing bytes read as zero.
ProtectionOptions decodeOptions(std::string_view bytes);

// path of options.dat in programFolder.
fs::path optionsFilePath(const fs::path& programFolder);

// Reads the record from file. A missing file is created empty, and a missing
// or short file reads as zeros beyond its end. Throws Failure when the file
// can neither be read nor created.
ProtectionOptions loadOptions(const fs::path& file, FileSystem& files);

// Writes the record over the first 24 bytes of file, keeping any bytes after
// them and creating the file when missing. Throws Failure on error.
void saveOptions(const ProtectionOptions& options, const fs::path& file, FileSystem& files);

}  // namespace tavrel

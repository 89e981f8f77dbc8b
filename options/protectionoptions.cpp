/*
 * Converts the options record to the fixed 24-byte layout of options.dat and back. fieldsOf gives
 * the field order used by encodeOptions, and decodeOptions reads the same order by index, so the
 * two must change together. loadOptions creates a missing file empty and decodes its first 24
 * bytes. saveOptions rewrites only those bytes and keeps any after them.
 */
#include "options/protectionoptions.h"

#include <cerrno>
#include <fstream>

namespace tavrel {

namespace {

std::array<std::int16_t, 12> fieldsOf(const ProtectionOptions& o)
{
    return {o.JpegQuality,  o.reserved1,    o.MosaicReinforced,       o.MosaicEnabled,
            o.TileWidth,    o.TileHeight,   o.PrivateMetadataRemoved, o.ResponsivePage,
            o.reserved2[0], o.reserved2[1], o.reserved2[2],           o.KeyLength};
}

}  // namespace

std::array<unsigned char, optionsFileSize> encodeOptions(const ProtectionOptions& options)
{
    std::array<unsigned char, optionsFileSize> bytes{};
    const auto fields = fieldsOf(options);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        // Going through uint16 keeps the bit pattern: -1 becomes 0xFFFF and is written as FF FF.
        const auto value = static_cast<std::uint16_t>(fields[i]);
        bytes[2 * i] = static_cast<unsigned char>(value & 0xFF);
        bytes[2 * i + 1] = static_cast<unsigned char>(value >> 8);
    }
    return bytes;
}

ProtectionOptions decodeOptions(std::string_view bytes)
{
    auto field = [&](std::size_t i) {
        auto byteAt = [&](std::size_t at) {
            return at < bytes.size() ? static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at])) : 0;
        };
        // Bytes past the end read as 0, so a short file gives zero fields.
        return static_cast<std::int16_t>(static_cast<std::uint16_t>(byteAt(2 * i) | (byteAt(2 * i + 1) << 8)));
    };
    ProtectionOptions o;
    o.JpegQuality = field(0);
    o.reserved1 = field(1);
    o.MosaicReinforced = field(2);
    o.MosaicEnabled = field(3);
    o.TileWidth = field(4);
    o.TileHeight = field(5);
    o.PrivateMetadataRemoved = field(6);
    o.ResponsivePage = field(7);
    for (std::size_t i = 0; i < o.reserved2.size(); ++i)
        o.reserved2[i] = field(8 + i);
    o.KeyLength = field(11);
    return o;
}

fs::path optionsFilePath(const fs::path& programFolder)
{
    return programFolder / "options.dat";
}

ProtectionOptions loadOptions(const fs::path& file, FileSystem& files)
{
    if (!files.exists(file))
        files.writeFile(file, {});
    const std::string content = files.readFile(file);
    return decodeOptions(std::string_view(content).substr(0, std::min(content.size(), optionsFileSize)));
}

void saveOptions(const ProtectionOptions& options, const fs::path& file, FileSystem& files)
{
    std::string content = files.exists(file) ? files.readFile(file) : std::string();
    // Zero padding lets a short file take the full 24 bytes.
    if (content.size() < optionsFileSize)
        content.resize(optionsFileSize, '\0');
    const auto bytes = encodeOptions(options);
    content.replace(0, optionsFileSize, reinterpret_cast<const char*>(bytes.data()), bytes.size());
    files.writeFile(file, content);
}

}  // namespace tavrel

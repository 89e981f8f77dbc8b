/*
 * Turns a protection options record into the text the command line prints. Each helper below
 * builds one line ending in a newline: the setting in words first, then the record's raw fields in
 * parentheses. optionsText joins these lines in a fixed order: key, mosaic, quality, metadata,
 * page. emptyKeyNote reads the same record and gives its warning only when the key length is below
 * 1.
 */
#include "app/cli/optionstext.h"

#include "imaging/jpegcodec.h"

namespace tavrel::cli {

namespace {

// The value is printed as a plain integer, so "KeyLength" with 10 gives "KeyLength 10".
std::string field(const char* name, std::int16_t value)
{
    return std::string(name) + " " + std::to_string(value);
}

std::string scrambleKeyLine(const ProtectionOptions& o)
{
    // Any length below 1, negative ones included, reads as an empty key, and 1 takes the singular.
    // For example, 10 gives "Scramble key: 10 digits (KeyLength 10)".
    std::string words = o.KeyLength < 1    ? "empty, so the protected pages carry the tile key in plain"
                        : o.KeyLength == 1 ? "1 digit"
                                           : std::to_string(o.KeyLength) + " digits";
    return "Scramble key: " + words + " (" + field("KeyLength", o.KeyLength) + ")\n";
}

std::string mosaicLine(const ProtectionOptions& o)
{
    const std::string fields = field("MosaicEnabled", o.MosaicEnabled) + ", "
                               + field("MosaicReinforced", o.MosaicReinforced) + ", " + field("TileWidth", o.TileWidth)
                               + ", " + field("TileHeight", o.TileHeight);
    // Only a value equal to optionTrue turns the mosaic on; every other value prints as off.
    if (o.MosaicEnabled != optionTrue)
        return "Mosaic: off, every picture is stored whole in one tile (" + fields + ")\n";
    return std::string("Mosaic: ") + (o.MosaicReinforced == optionTrue ? "reinforced" : "normal")
           + ", JPEG, PNG and WebP pictures wider than " + std::to_string(o.TileWidth) + " or higher than "
           + std::to_string(o.TileHeight) + " pixels are cut into tiles (" + fields + ")\n";
}

std::string qualityLine(const ProtectionOptions& o)
{
    // The line shows the quality the codec will use, worked out from the record's value, and
    // explains it when that differs from the value set.
    const int used = jpegcodec::codecQuality(o.JpegQuality);
    std::string words = std::to_string(used);
    if (o.JpegQuality < 1)
        words += ", the encoder's default, as none is set";
    else if (used != o.JpegQuality)
        words += ", the highest there is";
    return "Quality of JPEG and WebP tiles cut by the mosaic: " + words + " (" + field("JpegQuality", o.JpegQuality)
           + ")\n";
}

std::string metadataLine(const ProtectionOptions& o)
{
    return std::string("Private metadata: ") + (o.PrivateMetadataRemoved == optionTrue ? "removed from" : "kept in")
           + " pictures stored whole (" + field("PrivateMetadataRemoved", o.PrivateMetadataRemoved) + ")\n";
}

std::string pageLine(const ProtectionOptions& o)
{
    return std::string("Page script: ")
           + (o.ResponsivePage == optionTrue ? "responsive, pictures scale with the page they stand in" : "classic")
           + " (" + field("ResponsivePage", o.ResponsivePage) + ")\n";
}

}  // namespace

std::string optionsText(const ProtectionOptions& options)
{
    return scrambleKeyLine(options) + mosaicLine(options) + qualityLine(options) + metadataLine(options)
           + pageLine(options);
}

std::string emptyKeyNote(const ProtectionOptions& options)
{
    // This is the same below-1 test as in scrambleKeyLine, so the note appears exactly when that
    // line calls the key empty.
    if (options.KeyLength >= 1)
        return {};
    return "note: the scramble key is empty, as no key length is set, so the protected pages carry the tile key "
           "in plain; 'tavrel-cli options --key-length 10' sets one";
}

}  // namespace tavrel::cli

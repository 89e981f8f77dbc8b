/*
 * Converts between the stored ProtectionOptions record and the OptionsChoice the options controls
 * hold. choiceFromOptions reads the record. applyOptionsChoice writes back only values that pass
 * its checks. leadingNumber and acceptedQuality parse the quality text.
 */
#include "options/optionschoice.h"

#include <cmath>

namespace tavrel {

OptionsChoice choiceFromOptions(const ProtectionOptions& options)
{
    OptionsChoice choice;
    choice.qualityText = std::to_string(options.JpegQuality);
    // There is no break, so the last match wins. The choices are distinct, so at most one matches.
    for (std::size_t i = 0; i < keyLengthChoices.size(); ++i) {
        if (options.KeyLength == keyLengthChoices[i])
            choice.keyLengthButton = static_cast<int>(i);
    }
    choice.mosaicActivated = options.MosaicEnabled == optionTrue;
    choice.reinforced = options.MosaicReinforced == optionTrue;
    choice.privateMetadataRemoved = options.PrivateMetadataRemoved == optionTrue;
    choice.responsivePage = options.ResponsivePage == optionTrue;
    return choice;
}

double leadingNumber(std::string_view text)
{
    std::size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
        ++at;
    double value = 0;
    // No sign and no exponent are read: "  87.5x" gives 87.5, and "-50" gives 0.
    while (at < text.size() && text[at] >= '0' && text[at] <= '9')
        value = value * 10 + (text[at++] - '0');
    if (at < text.size() && text[at] == '.') {
        double scale = 0.1;
        for (++at; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at, scale /= 10)
            value += (text[at] - '0') * scale;
    }
    return value;
}

std::optional<std::int16_t> acceptedQuality(std::string_view text)
{
    const double quality = leadingNumber(text);
    // "10" is refused, while "10.2" passes and rounds to 10. 86.5 gives 86 and 87.5 gives 88.
    if (quality > 10 && quality <= 100)
        return static_cast<std::int16_t>(std::nearbyint(quality));  // halves to even
    return std::nullopt;
}

void applyOptionsChoice(ProtectionOptions& options, const OptionsChoice& choice)
{
    if (const auto quality = acceptedQuality(choice.qualityText))
        options.JpegQuality = *quality;
    if (choice.keyLengthButton && *choice.keyLengthButton >= 0
        && *choice.keyLengthButton < static_cast<int>(keyLengthChoices.size()))
        options.KeyLength = keyLengthChoices[static_cast<std::size_t>(*choice.keyLengthButton)];
    // Booleans are stored as -1 or 0.
    options.MosaicEnabled = choice.mosaicActivated ? optionTrue : 0;
    options.MosaicReinforced = choice.reinforced ? optionTrue : 0;
    if (choice.privateMetadataRemoved)
        options.PrivateMetadataRemoved = optionTrue;
    else if (options.PrivateMetadataRemoved == optionTrue)
        options.PrivateMetadataRemoved = 0;
    if (choice.responsivePage)
        options.ResponsivePage = optionTrue;
    else if (options.ResponsivePage == optionTrue)
        options.ResponsivePage = 0;
    // With the mosaic off, the previous tile size stays in the record.
    if (options.MosaicEnabled == optionTrue) {
        const auto size = choice.reinforced ? reinforcedTileSize : normalTileSize;
        options.TileWidth = size;
        options.TileHeight = size;
    }
}

}  // namespace tavrel

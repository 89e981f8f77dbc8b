#pragma once
// What the options window shows and what its OK makes of it. The window and
// tavrel-cli share these rules, so a choice made in either lands the same.

#include "options/protectionoptions.h"

#include <optional>
#include <string>
#include <string_view>

namespace tavrel {

// The key lengths offered, in button order.
inline constexpr std::array<std::int16_t, 4> keyLengthChoices{10, 50, 100, 1000};
inline constexpr std::int16_t normalTileSize = 199;
inline constexpr std::int16_t reinforcedTileSize = 100;

struct OptionsChoice {
    std::string qualityText;              // the quality box's text
    std::optional<int> keyLengthButton;   // 0-3, or none selected
    bool mosaicActivated = false;         // "Activate."
    bool reinforced = false;              // "Reinforced (disadvised)" rather than "Normal"
    bool privateMetadataRemoved = false;  // "Remove private metadata"
    bool responsivePage = false;          // "Responsive pictures"
};

// The controls as the window fills them from a record.
OptionsChoice choiceFromOptions(const ProtectionOptions& options);

// OK: quality from the text's leading number when above 10 and at most 100
// (rounded, halves to even), key length from the selected button, mosaic
// flags, and the tile size only while the mosaic is activated. The private
// metadata field becomes -1 when ticked; unticked, a -1 becomes 0 and any
// other value (which reads as off) is left as the file had it. The
// responsive page field likewise.
void applyOptionsChoice(ProtectionOptions& options, const OptionsChoice& choice);

// The quality a text gives: its leading number rounded (halves to even) when
// that number is above 10 and at most 100; nothing otherwise, and the
// quality then keeps its value.
std::optional<std::int16_t> acceptedQuality(std::string_view text);

// The leading number of a text: blanks skipped, digits with an optional "."
// decimal part; 0 when the text does not start with a number.
double leadingNumber(std::string_view text);

}  // namespace tavrel

#pragma once
// The responsive page script and protected page. The script builds the
// picture where it stands as ONE <img>: its source is a transparent
// placeholder of the picture's natural size (so the page's rules for img,
// its width, height, sizes and srcset lay it out as the picture itself),
// and its tiles are painted as the img's background layers. It still holds
// KEY1 and KEY2 once each and the tile formula of the classic script, so
// readPageScriptKeys reads it as it reads a classic one, and it never names
// a tile.
//
// Placed after an <img data-tavrel> (skipping other scripts) by a script
// element that carries data-tavrel, the script adopts that img instead of
// making its own, and paints it only while the img shows the picture's
// placeholder file NAME.svg (the srcset or <picture> candidate the browser
// chose); alone, it makes its own img with a data: placeholder.

#include "engine/mosaicstage.h"
#include "imaging/mosaicplan.h"
#include "options/protectionoptions.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

// How a picture lies in its tiles: its natural size as shown, the band
// heights from the top down and each band's tile widths from the left.
struct TileGeometry {
    int width = 0;
    int height = 0;
    std::vector<int> bandHeights;
    std::vector<std::vector<int>> tileWidths;
};

// The geometry of a picture stored whole.
TileGeometry wholeGeometry(int width, int height);

// The geometry of a mosaic plan (its row 0 is the bottom band).
TileGeometry planGeometry(const MosaicPlan& plan);

// The responsive page script (one line, CR LF) for tiles with extension;
// opaque when no pixel of the tiles is transparent.
std::string responsiveScriptText(std::string_view scrambleKey, std::string_view scrambledTileKey,
                                 const TileGeometry& geometry, std::string_view tileExtension, bool opaque = false);

// The responsive protected page of pictureName: the picture at the top left,
// at its natural size when it fits the window, otherwise scaled down to fit
// it whole, without margin, background or scroll bars.
std::string responsivePageText(std::string_view pictureName);

// The natural size a responsive page script gives its picture; nothing for
// a classic script or another text.
struct ShownSize {
    int width = 0;
    int height = 0;
};
std::optional<ShownSize> responsiveScriptSize(std::string_view scriptText);

// The transparent placeholder of a width x height picture as a data: URL.
// The script makes the same text.
std::string placeholderUrl(int width, int height);

// The placeholder file of a picture, NAME + placeholderSuffix: an SVG of
// the picture's size (one line, CR LF).
inline constexpr std::string_view placeholderSuffix = ".svg";
std::string placeholderFileText(int width, int height);

// True when text is a placeholder file's, of any size.
bool isPlaceholderFileText(std::string_view text);

// True when text is the whole protected page of pictureName, classic or
// responsive; with beginning, also when it is a beginning of one (a write
// cut short).
bool isProtectedPageOf(const std::string& text, std::string_view pictureName, bool beginning = false);

// The page script a lock writes with options: classic, or responsive when
// ResponsivePage is -1 and the picture's size can be told (from the plan of
// a cut, else from the header of the picture file). The classic script for
// a picture whose size cannot be told, which still shows it.
std::string lockScriptText(const ProtectionOptions& options, std::string_view scrambleKey,
                           std::string_view scrambledTileKey, const MosaicOutcome& mosaic,
                           std::string_view tileExtension, const fs::path& picture, FileSystem& files);

// The protected page a lock writes with options.
std::string lockPageText(const ProtectionOptions& options, std::string_view pictureName);

}  // namespace tavrel

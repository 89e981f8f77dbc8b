#pragma once
// The generated texts of a locked picture: the page script (one line) that
// rebuilds the picture from its tiles, the protected page (three lines) that
// loads it, and the guard page of the tile folder. All are plain ASCII with
// CR LF line ends and no byte-order mark.

#include "engine/fileset.h"
#include "platform/names.h"

#include <optional>
#include <string>
#include <string_view>

namespace tavrel {

// The end of every line of the generated texts.
inline constexpr std::string_view generatedLineEnd = "\r\n";

// The script's address of the tile of row KEY6, column KEY7, from the tile
// key KEY3 of a picture cut into KEY4 x KEY5 tiles, as a piece of a quoted
// script string: it closes the string before the slice and opens it again
// after, where the tile's extension follows.
std::string_view pageScriptTileSlice();

// The page script for a picture cut into rows x cols tiles (1 x 1 when
// stored whole), whose tiles carry tileExtension (".jpg", ".gif", ".png",
// ".webp", ...).
std::string pageScriptText(std::string_view scrambleKey, std::string_view scrambledTileKey, int rows, int cols,
                           std::string_view tileExtension);

// The protected page of the picture file pictureName. The script reference
// percent-encodes every byte outside letters, digits and "-._~", so any
// file name loads; a name made of those only is written as it stands.
std::string protectedPageText(std::string_view pictureName);

// True when text begins as every page script written by Tavrel does: such a
// file is Tavrel's own, never an author's.
bool isGeneratedPageScript(std::string_view text);

// The decrypt functions every page script begins with.
std::string_view pageScriptFunctions();

// The index page of the tile folder.
std::string guardPageText();

}  // namespace tavrel

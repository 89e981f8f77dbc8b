#pragma once
// Reading a page script back: the unlock needs only the two keys and the
// tile layout, which it takes from their markers without parsing the rest.

#include "platform/message.h"

#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tavrel {

struct PageScriptKeys {
    std::string scrambleKey;       // KEY1
    std::string scrambledTileKey;  // KEY2
    int rows = 1;                  // KEY4
    int cols = 1;                  // KEY5
    std::string tileExtension;     // ".jpg" or ".gif": the extension of its tiles
};

// The keys of a page script text, or a message saying what is damaged. A
// key that is not all digits, a KEY1 longer than the options allow, a KEY2
// that is not 64 digits, a layout other than 1, 2 or 4 each way, or a tile
// extension other than a short lower-case word makes the script damaged.
std::variant<PageScriptKeys, Message> readPageScriptKeys(std::string_view text);

// The tile files a page script's keys name: the slices of its tile key in
// its slicing, each with its tile extension. Only these are its picture's.
std::vector<std::string> tileFilesOf(const PageScriptKeys& keys);

}  // namespace tavrel

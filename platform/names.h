#pragma once
// Names of files and folders as Tavrel compares, orders and writes them:
// the one home of the tile folder's name, ASCII lower-casing, the navigator's
// name order and the percent coding of names in generated pages and records.

#include <optional>
#include <string>
#include <string_view>

namespace tavrel {

// The folder of a site that holds the tiles of its locked pictures.
inline constexpr std::string_view tileFolderName = "Tavrelfiles";

// ch, or its small letter when it is an ASCII capital.
char lowerAscii(char ch);

// text with its ASCII capitals made small: names are compared so.
std::string lowerAscii(std::string_view text);

// True when a and b are equal but for the case of ASCII letters.
bool equalIgnoringCase(std::string_view a, std::string_view b);

// True when text ends in end, but for the case of ASCII letters.
bool endsWithIgnoringCase(std::string_view text, std::string_view end);

// The order of names in the navigator and in every listing: ASCII letters
// alike in either case, names equal so ordered by their bytes.
bool nameBefore(const std::string& a, const std::string& b);

// Percent-encodes every byte of text outside A-Z, a-z, 0-9 and "-._~".
std::string percentEncode(std::string_view text);

// The value of a hexadecimal digit (either case), or -1.
int hexDigitValue(char ch);

// The bytes that percentEncode (or any %HH escape) stands for; nothing when
// an escape is cut short or not hexadecimal.
std::optional<std::string> percentDecode(std::string_view text);

// The same as a browser reads an address: an escape that is cut short or not
// hexadecimal stays as it stands.
std::string percentDecodeLeniently(std::string_view text);

}  // namespace tavrel

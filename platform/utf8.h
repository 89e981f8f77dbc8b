#pragma once
// UTF-8 as names and pages carry it: telling valid text from other bytes,
// and writing characters into it.

#include <cstddef>
#include <string>
#include <string_view>

namespace tavrel {

// The length of the valid UTF-8 sequence at text[i] (i < text.size()), or
// 0 when the byte there starts none. Valid is strict: no overlong forms, no
// surrogates, nothing above U+10FFFF.
std::size_t validUtf8SequenceAt(std::string_view text, std::size_t i);

// True when the whole of text is valid UTF-8.
bool isValidUtf8(std::string_view text);

// Appends the UTF-8 bytes of code (at most U+10FFFF) to out. Surrogates are
// written as they come: a caller that wants them replaced does so first.
void appendUtf8(std::string& out, char32_t code);

// text read as Latin-1, in UTF-8.
std::string latin1ToUtf8(std::string_view text);

}  // namespace tavrel

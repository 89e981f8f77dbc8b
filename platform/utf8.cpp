/*
 * Validates UTF-8 one sequence at a time and encodes code points. validUtf8SequenceAt() checks the
 * lead byte and narrows the range allowed for the second byte. isValidUtf8() walks the text by the
 * lengths it returns. appendUtf8() writes the 1-to-4-byte form, which latin1ToUtf8() uses once for
 * each byte.
 */
#include "platform/utf8.h"

namespace tavrel {

std::size_t validUtf8SequenceAt(std::string_view text, std::size_t i)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[i + k]); };
    const unsigned char first = byte(0);
    if (first < 0x80)
        return 1;
    std::size_t length = 0;
    unsigned char low = 0x80;  // the range of the second byte
    unsigned char high = 0xBF;
    // C0 and C1 could only encode code points below 0x80, in overlong form, so two-byte leads
    // start at C2. Leads of F5 and above fall to the final else.
    if (first >= 0xC2 && first <= 0xDF) {
        length = 2;
    } else if (first >= 0xE0 && first <= 0xEF) {
        length = 3;
        low = first == 0xE0 ? 0xA0 : 0x80;   // no overlong forms
        high = first == 0xED ? 0x9F : 0xBF;  // no surrogates
    } else if (first >= 0xF0 && first <= 0xF4) {
        length = 4;
        low = first == 0xF0 ? 0x90 : 0x80;   // no overlong forms
        high = first == 0xF4 ? 0x8F : 0xBF;  // nothing above U+10FFFF
    } else {
        return 0;
    }
    // Only the second byte has a range that depends on the lead. For example, E0 A0 80 (U+0800)
    // passes, while E0 9F BF is rejected as an overlong form of U+07FF.
    if (text.size() - i < length || byte(1) < low || byte(1) > high)
        return 0;
    for (std::size_t k = 2; k < length; ++k) {
        if ((byte(k) & 0xC0) != 0x80)
            return 0;
    }
    return length;
}

bool isValidUtf8(std::string_view text)
{
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = validUtf8SequenceAt(text, i);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

void appendUtf8(std::string& out, char32_t code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

std::string latin1ToUtf8(std::string_view text)
{
    std::string out;
    // Each Latin-1 byte is its own code point. Bytes below 0x80 stay one byte, and 0xE9 becomes C3
    // A9.
    for (const char ch : text)
        appendUtf8(out, static_cast<unsigned char>(ch));
    return out;
}

}  // namespace tavrel

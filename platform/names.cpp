/*
 * Folds only ASCII capitals to small letters, so bytes of 128 and above, such as UTF-8 letters,
 * never change; comparison, suffix tests and the listing order are built on that folding. Percent
 * coding escapes every byte outside the URI unreserved set as two capital hex digits, and decodes
 * either strictly, failing on a bad escape, or leniently, keeping it as written.
 */
#include "platform/names.h"

namespace tavrel {

namespace {

bool isUnreserved(unsigned char ch)
{
    return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '-' || ch == '.'
           || ch == '_' || ch == '~';
}

}  // namespace

char lowerAscii(char ch)
{
    return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch;
}

std::string lowerAscii(std::string_view text)
{
    std::string lower(text);
    for (char& ch : lower)
        ch = lowerAscii(ch);
    return lower;
}

bool endsWithIgnoringCase(std::string_view text, std::string_view end)
{
    // The size check comes first, so substr never starts past the end.
    return text.size() >= end.size() && equalIgnoringCase(text.substr(text.size() - end.size()), end);
}

bool equalIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lowerAscii(a[i]) != lowerAscii(b[i]))
            return false;
    }
    return true;
}

bool nameBefore(const std::string& a, const std::string& b)
{
    const auto la = lowerAscii(a);
    const auto lb = lowerAscii(b);
    // Folded names decide first, and raw bytes break only exact folded ties: "a" sorts before "B",
    // and "A" before "a" (65 before 97), so distinct names never compare equal.
    return la != lb ? la < lb : a < b;
}

std::string percentEncode(std::string_view text)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string encoded;
    for (const char ch : text) {
        const auto byte = static_cast<unsigned char>(ch);
        if (isUnreserved(byte)) {
            encoded += ch;
        } else {
            encoded += '%';
            // High nibble, then low: a space (0x20) becomes "%20".
            encoded += hex[byte >> 4];
            encoded += hex[byte & 15];
        }
    }
    return encoded;
}

int hexDigitValue(char ch)
{
    if (ch >= '0' && ch <= '9')
        return ch - '0';
    if (ch >= 'a' && ch <= 'f')
        return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F')
        return ch - 'A' + 10;
    return -1;
}

std::optional<std::string> percentDecode(std::string_view text)
{
    std::string decoded;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            decoded += text[i];
            continue;
        }
        // An escape needs two characters after the %: "ab%4" (size 4, i = 2) fails here.
        if (i + 2 >= text.size())
            return std::nullopt;
        const int high = hexDigitValue(text[i + 1]);
        const int low = hexDigitValue(text[i + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        // Any byte value comes out, "%00" included.
        decoded += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return decoded;
}

std::string percentDecodeLeniently(std::string_view text)
{
    std::string decoded;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // "100%" or "%zz" are kept as written instead of failing.
        if (text[i] == '%' && i + 2 < text.size() && hexDigitValue(text[i + 1]) >= 0
            && hexDigitValue(text[i + 2]) >= 0) {
            decoded += static_cast<char>(hexDigitValue(text[i + 1]) * 16 + hexDigitValue(text[i + 2]));
            i += 2;
        } else {
            decoded += text[i];
        }
    }
    return decoded;
}

}  // namespace tavrel

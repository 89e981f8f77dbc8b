#include "platform/failure.h"

#include <cstring>

namespace tavrel {

std::string displayPath(const std::filesystem::path& path)
{
    const auto text = path.u8string();
    return std::string(text.begin(), text.end());
}

namespace {

// The length of the UTF-8 sequence at text[i] when it is a control
// character of the C1 range, a line or paragraph separator, or a mark that
// turns the direction of the text; 0 otherwise.
std::size_t invisibleControlAt(std::string_view text, std::size_t i)
{
    const auto byte = [&](std::size_t k) { return i + k < text.size() ? static_cast<unsigned char>(text[i + k]) : 0; };
    if (byte(0) == 0xC2 && byte(1) >= 0x80 && byte(1) <= 0x9F)
        return 2;  // U+0080 to U+009F, NEL among them
    if (byte(0) == 0xE2 && byte(1) == 0x80
        && (byte(2) == 0x8E || byte(2) == 0x8F || (byte(2) >= 0xA8 && byte(2) <= 0xAE)))
        return 3;  // U+200E, U+200F, U+2028 to U+202E
    if (byte(0) == 0xE2 && byte(1) == 0x81 && byte(2) >= 0xA6 && byte(2) <= 0xA9)
        return 3;  // U+2066 to U+2069
    return 0;
}

}  // namespace

std::string printable(std::string_view text)
{
    static constexpr char hex[] = "0123456789abcdef";
    std::string shown;
    shown.reserve(text.size());
    std::size_t escapeUntil = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        const auto byte = static_cast<unsigned char>(ch);
        if (i >= escapeUntil)
            escapeUntil = i + invisibleControlAt(text, i);
        if (byte < 0x20 || byte == 0x7f || i < escapeUntil) {
            shown += "\\x";
            shown += hex[byte >> 4];
            shown += hex[byte & 15];
        } else if (ch == '\\') {
            shown += "\\\\";
        } else {
            shown += ch;
        }
    }
    return shown;
}

Message errorMessage(const std::exception& error)
{
    if (const auto* failure = dynamic_cast<const Failure*>(&error))
        return failure->message();
    return Message::verbatim(error.what());
}

Failure fileFailure(const char* pattern, const std::filesystem::path& path, int err)
{
    return Failure(Message(pattern, displayPath(path), std::strerror(err)));
}

}  // namespace tavrel

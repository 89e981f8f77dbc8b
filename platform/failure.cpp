#include "platform/failure.h"

#include <cstring>

namespace tavrel {

std::string displayPath(const std::filesystem::path& path)
{
    const auto text = path.u8string();
    return std::string(text.begin(), text.end());
}

std::string printable(std::string_view text)
{
    static constexpr char hex[] = "0123456789abcdef";
    std::string shown;
    shown.reserve(text.size());
    for (const char ch : text) {
        const auto byte = static_cast<unsigned char>(ch);
        if (byte < 0x20 || byte == 0x7f) {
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

Failure fileFailure(std::string_view action, const std::filesystem::path& path, int err)
{
    std::string message = "cannot ";
    message += action;
    message += ' ';
    message += displayPath(path);
    message += ": ";
    message += std::strerror(err);
    return Failure(message);
}

}  // namespace tavrel

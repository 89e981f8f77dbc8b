/*
 * Turns text into JSON string literals that are always valid UTF-8, and writes names that are not
 * UTF-8 as a second, percent-encoded member. jsonString escapes the text and replaces bad bytes.
 * percentEncoded keeps the slashes of a path. jsonName puts the two together, adding the
 * exact-bytes member only when it is needed.
 */
#include "app/cli/jsonwriter.h"

#include "platform/names.h"
#include "platform/utf8.h"

#include <cstdio>

namespace tavrel::cli {

std::string jsonString(std::string_view text)
{
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size();) {
        // A length of 0 means no valid UTF-8 sequence starts at i. Only that one byte is replaced,
        // so the next byte can start a valid sequence. For example, "a\x80b" comes out as a,
        // U+FFFD, b.
        const std::size_t length = validUtf8SequenceAt(text, i);
        const auto ch = static_cast<unsigned char>(text[i]);
        if (length == 0) {
            out += "\xEF\xBF\xBD";  // U+FFFD
            ++i;
            continue;
        }
        if (ch == '"' || ch == '\\') {
            out += '\\';
            out += static_cast<char>(ch);
        } else if (ch < 0x20 || ch == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", ch);
            out += escaped;
        } else {
            out.append(text.substr(i, length));
        }
        i += length;
    }
    return out + "\"";
}

std::string percentEncoded(std::string_view text)
{
    // Each part of the path percent-encoded, its separators kept.
    std::string out;
    for (std::size_t start = 0;;) {
        const auto slash = text.find('/', start);
        // substr with npos takes the rest of the text. So "a b/c" becomes percentEncode("a b"),
        // "/", percentEncode("c"). A trailing slash ends in an empty last part.
        out += percentEncode(text.substr(start, slash == std::string_view::npos ? slash : slash - start));
        if (slash == std::string_view::npos)
            return out;
        out += '/';
        start = slash + 1;
    }
}

std::string jsonName(std::string_view key, std::string_view name)
{
    std::string member = jsonString(key) + ": " + jsonString(name);
    // For example, key "path" gets a second member "path_bytes" beside it.
    if (!isValidUtf8(name))
        member += ", " + jsonString(std::string(key) + "_bytes") + ": " + jsonString(percentEncoded(name));
    return member;
}

}  // namespace tavrel::cli

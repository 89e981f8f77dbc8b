#pragma once
// The one error type of the core. A Failure carries a sentence that says what
// failed, on which file and why ("cannot write /site/photo.jpg.JS: No space
// left on device"); the command that started the work (Lock, Unlock, a CLI
// verb) catches it, prefixes the picture ("Locking photo.jpg failed: ...")
// and goes on with the next picture.

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tavrel {

class Failure : public std::runtime_error {
public:
    explicit Failure(const std::string& message) : std::runtime_error(message) {}
};

// "cannot <action> <path>: <strerror(err)>"
Failure fileFailure(std::string_view action, const std::filesystem::path& path, int err);

// A path as the user sees it in a message (native separators, UTF-8 text).
std::string displayPath(const std::filesystem::path& path);

// text with every control character (C0, DEL, and in UTF-8 the C1
// controls, the line and paragraph separators U+2028 and U+2029 and the
// marks that turn the direction of text) written as \xHH byte by byte and
// every backslash doubled, so that a file name can never start a line of its
// own or move the terminal's cursor, and two names never print alike.
std::string printable(std::string_view text);

}  // namespace tavrel

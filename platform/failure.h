#pragma once
// The one error type of the core. A Failure carries a message (platform/
// message.h) that says what failed, on which file and why ("cannot write
// /site/photo.jpg.JS: No space left on device"); what() is its English
// text. The command that started the work (Lock, Unlock, a CLI
// verb) catches it, prefixes the picture ("Locking photo.jpg failed: ...")
// and goes on with the next picture.

#include "platform/message.h"

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tavrel {

class Failure : public std::runtime_error {
public:
    explicit Failure(Message message) : std::runtime_error(message.text()), message_(std::move(message)) {}
    const Message& message() const { return message_; }

private:
    Message message_;
};

// pattern ("cannot write %1: %2") with the path and strerror(err).
Failure fileFailure(const char* pattern, const std::filesystem::path& path, int err);

// The message of an error: a Failure's own, or the what() of another
// exception as it stands.
Message errorMessage(const std::exception& error);

// A path as the user sees it in a message (native separators, UTF-8 text).
std::string displayPath(const std::filesystem::path& path);

// text with every control character (C0, DEL, and in UTF-8 the C1
// controls, the line and paragraph separators U+2028 and U+2029 and the
// marks that turn the direction of text) written as \xHH byte by byte and
// every backslash doubled, so that a file name can never start a line of its
// own or move the terminal's cursor, and two names never print alike.
std::string printable(std::string_view text);

}  // namespace tavrel

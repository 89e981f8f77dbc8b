#pragma once
// How the engine speaks to the user. The window shows each text in a message
// box titled "Tavrel"; tavrel-cli prints "Tavrel: <text>" on standard error.

#include <string_view>

namespace tavrel {

class MessageSink {
public:
    virtual ~MessageSink() = default;
    virtual void warning(std::string_view text) = 0;
};

}  // namespace tavrel

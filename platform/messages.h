#pragma once
// How the engine speaks to the user. The window shows each text in a message
// box titled "Tavrel"; tavrel-cli prints "Tavrel: <text>" on standard error.

#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

class MessageSink {
public:
    virtual ~MessageSink() = default;
    virtual void warning(std::string_view text) = 0;
};

// Tells every text of a sink with a prefix: in a run over the folders of a
// site, "gallery/2019: " before what concerns that folder.
class PrefixedMessages : public MessageSink {
public:
    PrefixedMessages(MessageSink& sink, std::string prefix) : sink_(sink), prefix_(std::move(prefix)) {}
    void warning(std::string_view text) override { sink_.warning(prefix_ + std::string(text)); }

private:
    MessageSink& sink_;
    std::string prefix_;
};

// Keeps every text told, in order, to be shown later: the messages of work
// that runs off the thread that shows them.
class CollectedMessages : public MessageSink {
public:
    void warning(std::string_view text) override { texts.emplace_back(text); }
    std::vector<std::string> texts;
};

}  // namespace tavrel

#pragma once
// How the engine speaks to the user. The window shows each text in a message
// box titled "Tavrel"; tavrel-cli prints "Tavrel: <text>" on standard error.

#include "platform/message.h"

#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

class MessageSink {
public:
    virtual ~MessageSink() = default;
    virtual void warning(const Message& message) = 0;
};

// Tells every message of a sink about a folder: in a run over the folders
// of a site, "gallery/2019: " before what concerns that folder; nothing for
// the site folder itself (an empty name).
class PrefixedMessages : public MessageSink {
public:
    PrefixedMessages(MessageSink& sink, std::string folder) : sink_(sink), folder_(std::move(folder)) {}
    void warning(const Message& message) override
    {
        if (folder_.empty())
            sink_.warning(message);
        else
            sink_.warning(Message("%1: %2", folder_, message));
    }

private:
    MessageSink& sink_;
    std::string folder_;
};

// Keeps every text told, in order, to be shown later: the messages of work
// that runs off the thread that shows them.
class CollectedMessages : public MessageSink {
public:
    void warning(const Message& message) override { texts.push_back(message); }
    std::vector<Message> texts;
};

}  // namespace tavrel

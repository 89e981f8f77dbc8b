#pragma once
// A text of the core for the user, kept as its English pattern and its
// arguments so that a front end can show it in the user's language. The
// pattern holds %1, %2 ... %9 where the arguments go; an argument is a text
// shown as it is (a file name, the system's cause of a failure) or a message
// of its own. text() is the English text, the one tavrel-cli prints.
//
// Every pattern is a string literal written where the message is made, so
// that the list of the core's patterns the window translates can be checked
// against the sources (tests/coremessages_test.cpp).

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tavrel {

class Message {
public:
    Message() = default;
    template <class... Args>
    explicit Message(const char* pattern, Args&&... args) : pattern_(pattern)
    {
        arguments_.reserve(sizeof...(Args));
        (add(std::forward<Args>(args)), ...);
    }

    // A text shown as it is, never translated: a name, a path, a cause
    // given by the system.
    static Message verbatim(std::string text);

    // The English pattern; empty for a verbatim text.
    const std::string& pattern() const { return pattern_; }
    const std::vector<Message>& arguments() const { return arguments_; }
    // The text of a verbatim message.
    const std::string& verbatimText() const { return verbatim_; }
    bool isVerbatim() const { return pattern_.empty(); }
    bool empty() const { return pattern_.empty() && verbatim_.empty(); }

    // The English text: the pattern with its arguments filled in.
    std::string text() const;

    bool operator==(const Message&) const = default;

private:
    void add(Message argument) { arguments_.push_back(std::move(argument)); }
    void add(std::string_view text) { arguments_.push_back(verbatim(std::string(text))); }
    void add(const char* text) { add(std::string_view(text)); }
    void add(const std::string& text) { add(std::string_view(text)); }

    std::string pattern_;
    std::vector<Message> arguments_;
    std::string verbatim_;
};

}  // namespace tavrel

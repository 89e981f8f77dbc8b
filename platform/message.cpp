#include "platform/message.h"

namespace tavrel {

Message Message::verbatim(std::string text)
{
    Message message;
    message.verbatim_ = std::move(text);
    return message;
}

std::string Message::text() const
{
    if (isVerbatim())
        return verbatim_;
    // Each %N (N from 1 to 9) becomes the text of argument N, in one pass: a
    // placeholder inside an argument is never filled. A %N without an
    // argument and any other % stay as they are.
    std::string filled;
    for (std::size_t i = 0; i < pattern_.size(); ++i) {
        const char ch = pattern_[i];
        if (ch == '%' && i + 1 < pattern_.size() && pattern_[i + 1] >= '1' && pattern_[i + 1] <= '9') {
            const auto index = static_cast<std::size_t>(pattern_[i + 1] - '1');
            if (index < arguments_.size()) {
                filled += arguments_[index].text();
                ++i;
                continue;
            }
        }
        filled += ch;
    }
    return filled;
}

}  // namespace tavrel

#pragma once
// What tavrel-cli shows on standard error: every message as
// "Tavrel: <text>", and, while a batch of pictures is worked on and standard
// error is a terminal, one progress line redrawn in place about once a
// second: "Locking 12/120, 0:14 elapsed, 2:06 left: gallery/photo.jpg".
// The line is redrawn with a carriage return and cleared with an escape
// sequence; on a terminal that takes none (TERM dumb or not set) it is
// cleared with spaces instead.

#include "platform/messages.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>

namespace tavrel::cli {

class Terminal : public MessageSink {
public:
    // No progress line when quiet, or when standard error is no terminal.
    explicit Terminal(bool quiet);
    ~Terminal() override;
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    // Prints "Tavrel: <text>" on its own line, above the progress line.
    void warning(std::string_view text);
    // The message's English text, the same way.
    void warning(const Message& message) override { warning(message.text()); }

    // A batch of total pictures begins ("Locking", "Unlocking").
    void startBatch(const std::string& doing, std::size_t total);
    // done pictures of the batch are finished; picture is worked on now.
    void progress(std::size_t done, const std::string& picture);
    // The batch is over: the progress line goes away.
    void endBatch();

    bool showsProgress() const { return showProgress_; }

private:
    void draw();  // with mutex_ held
    void clear();
    void tick();

    const bool showProgress_;
    const bool plain_;            // no escape sequences
    std::size_t shownWidth_ = 0;  // characters of the line shown, when plain
    std::mutex mutex_;
    std::condition_variable wake_;
    std::thread ticker_;
    bool running_ = false;
    bool lineShown_ = false;
    std::string doing_;
    std::string picture_;
    std::size_t done_ = 0;
    std::size_t total_ = 0;
    std::chrono::steady_clock::time_point start_;
};

// "0:07", "12:30", "1:02:03".
std::string clockText(std::chrono::seconds duration);

}  // namespace tavrel::cli

/*
 * Prints the command line's warnings and its single progress line on standard error. A batch runs
 * from startBatch to endBatch. While it runs, both progress calls and a background ticker thread
 * redraw the line under mutex_. A warning clears the line, prints, then redraws it. The drawing
 * state (running_, lineShown_, shownWidth_) is shared by these paths under that mutex.
 */
#include "app/cli/terminal.h"

#include "platform/failure.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string_view>

#ifdef _WIN32
#include <io.h>
#define isatty _isatty
#define fileno _fileno
#else
#include <sys/ioctl.h>
#include <unistd.h>
#endif

namespace tavrel::cli {

namespace {

bool stderrIsTerminal()
{
    return isatty(fileno(stderr)) != 0;
}

// A terminal that takes no escape sequences: TERM is dumb or not set.
bool plainTerminal()
{
    const char* term = std::getenv("TERM");
    return term == nullptr || *term == '\0' || std::string_view(term) == "dumb";
}

std::size_t characterCount(const std::string& text)
{
    std::size_t characters = 0;
    for (const char ch : text)
        characters += (static_cast<unsigned char>(ch) & 0xC0) == 0x80 ? 0 : 1;
    return characters;
}

std::size_t terminalWidth()
{
#ifndef _WIN32
    winsize size{};
    if (ioctl(fileno(stderr), TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
#endif
    // Used on Windows, or when the terminal size cannot be read.
    return 80;
}

// text cut to at most width characters (UTF-8 sequences kept whole).
std::string fitted(const std::string& text, std::size_t width)
{
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
            continue;
        // Here i is the lead byte of character width+1, so the text is cut just before it: with
        // width 3, "abcd" gives "abc".
        if (++characters > width)
            return text.substr(0, i);
    }
    return text;
}

}  // namespace

std::string clockText(std::chrono::seconds duration)
{
    // Negative durations show as 0:00. For example, 3723 s gives "1:02:03" and 750 s gives
    // "12:30".
    const long long total = duration.count() < 0 ? 0 : duration.count();
    const long long hours = total / 3600;
    const long long minutes = total / 60 % 60;
    const long long seconds = total % 60;
    char text[32];
    if (hours > 0)
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", hours, minutes, seconds);
    else
        std::snprintf(text, sizeof text, "%lld:%02lld", minutes, seconds);
    return text;
}

Terminal::Terminal(bool quiet) : showProgress_(!quiet && stderrIsTerminal()), plain_(plainTerminal()) {}

Terminal::~Terminal()
{
    endBatch();
}

void Terminal::warning(std::string_view text)
{
    std::lock_guard lock(mutex_);
    clear();
    std::cerr << "Tavrel: " << printable(text) << '\n' << std::flush;
    if (running_)
        draw();
}

void Terminal::startBatch(const std::string& doing, std::size_t total)
{
    if (!showProgress_)
        return;
    // Ends any running batch first, which joins the old ticker; assigning a new thread to a still
    // joinable std::thread would terminate the program.
    endBatch();
    {
        std::lock_guard lock(mutex_);
        doing_ = doing;
        total_ = total;
        done_ = 0;
        picture_.clear();
        start_ = std::chrono::steady_clock::now();
        running_ = true;
    }
    ticker_ = std::thread([this] { tick(); });
}

void Terminal::progress(std::size_t done, const std::string& picture)
{
    if (!showProgress_)
        return;
    std::lock_guard lock(mutex_);
    done_ = done;
    picture_ = picture;
    draw();
}

void Terminal::endBatch()
{
    {
        std::lock_guard lock(mutex_);
        // running_ goes false under the lock, then the ticker is woken and joined outside it, so
        // tick can take mutex_, see the change and return. The destructor calls this too, so no
        // ticker outlives the object.
        running_ = false;
        clear();
    }
    wake_.notify_all();
    if (ticker_.joinable())
        ticker_.join();
}

void Terminal::tick()
{
    std::unique_lock lock(mutex_);
    while (running_) {
        // wait_for returns false after a second with running_ still true, which triggers a redraw.
        // It returns true once endBatch clears running_, and the loop ends.
        if (!wake_.wait_for(lock, std::chrono::seconds(1), [this] { return !running_; }))
            draw();
    }
}

void Terminal::draw()
{
    if (!running_)
        return;
    using namespace std::chrono;
    const auto elapsed = duration_cast<seconds>(steady_clock::now() - start_);
    std::string line =
        doing_ + " " + std::to_string(done_) + "/" + std::to_string(total_) + ", " + clockText(elapsed) + " elapsed";
    if (done_ > 0 && done_ <= total_) {
        // Assumes an even pace per picture: 14 s for 12 of 120 gives 14 × 108 / 12 = 126 s, shown
        // as "2:06". Before the first picture is done there is no estimate, so done_ is never zero
        // here.
        const auto left = elapsed * static_cast<long long>(total_ - done_) / static_cast<long long>(done_);
        line += ", " + clockText(left) + " left";
    }
    if (!picture_.empty())
        line += ": " + picture_;
    const std::string shown = fitted(printable(line), terminalWidth() - 1);
    if (plain_) {
        // Spaces over what is left of a longer line drawn before.
        const std::size_t width = characterCount(shown);
        std::cerr << '\r' << shown << std::string(shownWidth_ > width ? shownWidth_ - width : 0, ' ') << std::flush;
        // Keeps the widest line since the last clear, so clear can blank all of it.
        shownWidth_ = std::max(shownWidth_, width);
    } else {
        std::cerr << '\r' << shown << "\x1b[K" << std::flush;
    }
    lineShown_ = true;
}

void Terminal::clear()
{
    if (lineShown_) {
        if (plain_)
            std::cerr << '\r' << std::string(shownWidth_, ' ') << '\r' << std::flush;
        else
            std::cerr << "\r\x1b[K" << std::flush;
    }
    lineShown_ = false;
    shownWidth_ = 0;
}

}  // namespace tavrel::cli

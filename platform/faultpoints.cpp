/*
 * Counts the process's file changes and runs the test hook before each one, so tests can fail a
 * chosen change or end or pause the process at its n-th change. Both environment variables are
 * read once, on first use, and the count advances only while one of them is positive. setHook
 * replaces the hook under a mutex; reach copies it before calling.
 */
#include "platform/faultpoints.h"

#include <atomic>
#include <cstdlib>
#include <memory>
#include <mutex>

#ifndef _WIN32
#include <csignal>
#include <unistd.h>
#endif

namespace tavrel::faults {

namespace {

std::mutex hookMutex;
// A shared pointer, so a hook running in reach stays alive if setHook replaces it meanwhile.
std::shared_ptr<const Hook> currentHook;

// The change at which TAVREL_TEST_KILL_AT_CHANGE stops the process; 0 when
// the variable is not set.
long killAtChange()
{
    static const long at = [] {
        const char* value = std::getenv("TAVREL_TEST_KILL_AT_CHANGE");
        return value ? std::strtol(value, nullptr, 10) : 0L;
    }();
    return at;
}

// The change before which TAVREL_TEST_STOP_AT_CHANGE pauses the process
// (SIGSTOP) until it is told to go on (SIGCONT); 0 when not set.
long stopAtChange()
{
    static const long at = [] {
        const char* value = std::getenv("TAVREL_TEST_STOP_AT_CHANGE");
        return value ? std::strtol(value, nullptr, 10) : 0L;
    }();
    return at;
}

std::atomic<long> changesMade{0};

}  // namespace

std::string_view changeName(Change change)
{
    switch (change) {
    case Change::CreateFolder:
        return "create folder";
    case Change::WriteTemporary:
        return "write temporary";
    case Change::Rename:
        return "rename";
    case Change::WriteNew:
        return "write new";
    case Change::FlushFile:
        return "flush file";
    case Change::FlushFolder:
        return "flush folder";
    case Change::Remove:
        return "remove";
    case Change::KeepDate:
        return "keep date";
    }
    return "change";
}

void setHook(Hook hook)
{
    const std::lock_guard<std::mutex> lock(hookMutex);
    currentHook = hook ? std::make_shared<const Hook>(std::move(hook)) : nullptr;
}

void reach(Change change, const std::filesystem::path& target)
{
    const long kill = killAtChange();
    const long stop = stopAtChange();
    if (kill > 0 || stop > 0) {
        // With n = 3, the third change reached, counted across all threads, ends or pauses the
        // process.
        const long made = ++changesMade;
        if (made == kill) {
#ifndef _WIN32
            ::kill(::getpid(), SIGKILL);
#endif
            std::_Exit(137);
        }
#ifndef _WIN32
        if (made == stop)
            ::raise(SIGSTOP);
#endif
    }
    std::shared_ptr<const Hook> hook;
    {
        const std::lock_guard<std::mutex> lock(hookMutex);
        hook = currentHook;
    }
    if (hook)
        (*hook)(change, target);
}

}  // namespace tavrel::faults

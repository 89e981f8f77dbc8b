/*
 * Lets a decode thread wait in waitToDecode until the cut of the previous picture allows it.
 * cutReached raises the allowed part, wakes the waiters, and calls the Allowed callback outside
 * the lock. CutPacer makes sure cutOver is reached.
 */
#include "engine/decodepace.h"

#include <algorithm>

namespace tavrel {

void DecodePace::whenAllowed(Allowed allowed)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    whenAllowed_ = std::move(allowed);
}

void DecodePace::cutReached(double part)
{
    double from = 0;
    double to = 0;
    Allowed allowed;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        from = allowed_;
        // The allowed part only grows and never passes 1. With part 0.3 it becomes 0.8; a later
        // part of 0.2 leaves it at 0.8, so no callback is made.
        allowed_ = std::max(allowed_, std::min(part + lead, 1.0));
        to = allowed_;
        allowed = whenAllowed_;
    }
    moved_.notify_all();
    if (allowed && to > from)
        allowed(from, to);
}

void DecodePace::cutOver()
{
    cutReached(1.0);
}

void DecodePace::waitToDecode(double part)
{
    std::unique_lock<std::mutex> lock(mutex_);
    moved_.wait(lock, [&] { return allowed_ >= part; });
}

CutPacer& CutPacer::operator=(CutPacer&& other) noexcept
{
    if (this != &other) {
        over();
        pace_ = std::move(other.pace_);
    }
    return *this;
}

}  // namespace tavrel

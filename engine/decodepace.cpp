#include "engine/decodepace.h"

#include <algorithm>

namespace tavrel {

void DecodePace::cutReached(double part)
{
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        allowed_ = std::max(allowed_, part + lead);
    }
    moved_.notify_all();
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

#pragma once
// Paces the decode of the next picture of a batch by the cut of the one
// before it: the decode may run half a picture ahead of what the cut has
// given back, so that it goes on beside the cut while about one and a half
// decoded pictures are in memory, not two.

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace tavrel {

class DecodePace {
public:
    // How far ahead of the cut the decode may be, in parts of a picture.
    static constexpr double lead = 0.5;

    // Called, on the cut's thread and outside the lock, with each part of
    // the next picture (from, to) that the decode is newly allowed to write.
    using Allowed = std::function<void(double from, double to)>;
    void whenAllowed(Allowed allowed);

    // The cut has given back this part of its picture (0 to 1).
    void cutReached(double part);
    // The cut is over, however it ended: the decode may finish.
    void cutOver();
    // Waits until the decode may have written this part of its picture.
    void waitToDecode(double part);

private:
    std::mutex mutex_;
    std::condition_variable moved_;
    double allowed_ = lead;
    Allowed whenAllowed_;
};

// Ends the cut's pacing at the latest when it goes, however the cut ends,
// so that no decode waits for ever.
class CutPacer {
public:
    CutPacer() = default;
    explicit CutPacer(std::shared_ptr<DecodePace> pace) : pace_(std::move(pace)) {}
    CutPacer(CutPacer&& other) noexcept = default;
    CutPacer& operator=(CutPacer&& other) noexcept;
    CutPacer(const CutPacer&) = delete;
    CutPacer& operator=(const CutPacer&) = delete;
    ~CutPacer() { over(); }

    void reached(double part) const
    {
        if (pace_)
            pace_->cutReached(part);
    }
    void over() const
    {
        if (pace_)
            pace_->cutOver();
    }

private:
    std::shared_ptr<DecodePace> pace_;
};

}  // namespace tavrel

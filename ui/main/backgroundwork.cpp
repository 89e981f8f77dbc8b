/*
 * Runs one job at a time on a std::thread and carries what it reports back to the window's thread
 * through calls queued on this QObject. post() queues closures that drain() runs in arrival order.
 * The end of the work is posted last, so done runs after every earlier message. tell() queues its
 * call too, but blocks the worker on a condition variable until a numbered handshake shows the
 * call has run. The destructor sets abandoned_, which frees a waiting tell(), and then joins the
 * thread.
 */
#include "ui/main/backgroundwork.h"

#include <QMetaObject>

#include <string>

namespace tavrel::ui {

BackgroundWork::BackgroundWork(QObject* parent) : QObject(parent) {}

BackgroundWork::~BackgroundWork()
{
    // abandoned_ is set under the mutex and waiters are notified before the join. A tell() blocked
    // in the worker waits on a queued call that the window's thread, now stuck in join, could
    // never run, so without this the two would wait on each other forever.
    stop_ = true;
    {
        const std::lock_guard lock(toldMutex_);
        abandoned_ = true;
    }
    toldRun_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

bool BackgroundWork::start(std::function<void()> work, std::function<void()> done)
{
    if (running_)
        return false;
    // The last thread may have ended without being joined yet; assigning over a joinable
    // std::thread calls std::terminate.
    if (thread_.joinable())
        thread_.join();
    running_ = true;
    stop_ = false;
    {
        const std::lock_guard lock(toldMutex_);
        abandoned_ = false;
    }
    // work and done are moved into the thread; done is moved again into the posted closure, so it
    // runs on the window's thread.
    thread_ = std::thread([this, work = std::move(work), done = std::move(done)]() mutable {
        work();
        post([this, done = std::move(done)] {
            // This runs on the window's thread after the worker has posted its last call, so the
            // join only waits for the worker's lambda to return.
            if (thread_.joinable())
                thread_.join();
            running_ = false;
            done();
            emit finished();
        });
    });
    return true;
}

void BackgroundWork::post(std::function<void()> call)
{
    QMetaObject::invokeMethod(
        this,
        [this, call = std::move(call)]() mutable {
            calls_.push_back(std::move(call));
            drain();
        },
        Qt::QueuedConnection);
}

void BackgroundWork::drain()
{
    // A call that opens a message box lets the window's thread take events
    // again: what arrives meanwhile waits its turn.
    if (draining_)
        return;
    draining_ = true;
    while (!calls_.empty()) {
        // The call is moved out and popped before it runs, because running it may post more calls,
        // and push_back on a deque invalidates references to its elements.
        const std::function<void()> call = std::move(calls_.front());
        calls_.pop_front();
        call();
    }
    draining_ = false;
}

void BackgroundWork::tell(std::function<void()> call)
{
    unsigned long number = 0;
    {
        const std::lock_guard lock(toldMutex_);
        // Numbers are handed out under the mutex, so each call told gets its own, in increasing
        // order.
        number = ++told_;
    }
    QMetaObject::invokeMethod(
        this,
        [this, number, call = std::move(call)] {
            call();
            {
                const std::lock_guard lock(toldMutex_);
                // max keeps run_ from going back if calls run out of order, and one waiter is
                // released once its own call or any later one has run.
                run_ = std::max(run_, number);
            }
            toldRun_.notify_all();
        },
        Qt::QueuedConnection);
    std::unique_lock lock(toldMutex_);
    // The predicate is checked again after each wake-up, so a spurious wake or a notify meant for
    // another number does not release this worker early.
    toldRun_.wait(lock, [&] { return run_ >= number || abandoned_; });
}

void PostedMessages::warning(const Message& told)
{
    // The message is copied into the closure, because the worker's told may be gone once warning
    // returns. The target is asked only on the window's thread, at run time, and a null sink drops
    // the message.
    work_.post([target = target_, message = told] {
        if (MessageSink* sink = target())
            sink->warning(message);
    });
}

}  // namespace tavrel::ui

#pragma once
// Work that runs on a thread of its own while the window's thread goes on
// answering: Lock, Unlock, the site check and the embedding. What the work
// has to tell the window (its messages, its end) is handed to the window's
// thread and run there in the order the work told it, one after another:
// a message box shown there holds back what comes after it, never the work.

#include "platform/messages.h"

#include <QObject>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace tavrel::ui {

class BackgroundWork : public QObject {
    Q_OBJECT

public:
    explicit BackgroundWork(QObject* parent = nullptr);
    // Asks the work in hand to stop and waits for its thread.
    ~BackgroundWork() override;

    // Runs work on a thread of its own; then runs done on the window's
    // thread, after everything the work handed over. One work at a time:
    // false (and nothing started) while one is running.
    bool start(std::function<void()> work, std::function<void()> done);
    // From the work: runs call on the window's thread, in order with every
    // other call handed over and with the end.
    void post(std::function<void()> call);
    // From the work: runs call on the window's thread at once (progress),
    // then waits until it has run (or until this object is being destroyed).
    void tell(std::function<void()> call);

    // From start until done has run.
    bool running() const { return running_; }
    // Asks the work to stop; the work sees it through stopRequested().
    void requestStop() { stop_ = true; }
    bool stopRequested() const { return stop_; }

signals:
    // done has run.
    void finished();

private:
    void drain();

    std::thread thread_;
    bool running_ = false;
    std::atomic<bool> stop_ = false;
    // What waits for the window's thread, handled in order.
    std::deque<std::function<void()>> calls_;
    bool draining_ = false;
    // tell's handshake: the last call told, and the last one that has run.
    std::mutex toldMutex_;
    std::condition_variable toldRun_;
    unsigned long told_ = 0;
    unsigned long run_ = 0;
    bool abandoned_ = false;
};

// A message sink for the work's thread: each message is handed to the
// window's thread, in order, and given to the sink target names there.
class PostedMessages : public MessageSink {
public:
    PostedMessages(BackgroundWork& work, std::function<MessageSink*()> target) : work_(work), target_(std::move(target))
    {
    }
    void warning(const Message& message) override;

private:
    BackgroundWork& work_;
    std::function<MessageSink*()> target_;
};

}  // namespace tavrel::ui

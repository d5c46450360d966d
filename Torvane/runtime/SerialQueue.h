#pragma once
// One worker thread that runs submitted work one item at a time, in submission order; short work
// may run on its caller's thread in the queue's place while the queue is idle. The thread starts
// with the first work submitted: a queue that is made but never used costs no thread.

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace torvane::runtime {

class SerialQueue {
public:
    // `label` names the thread (the system shows its first 15 characters).
    explicit SerialQueue(std::string label);
    // Runs what was submitted before, then joins the thread.
    ~SerialQueue();
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    const std::string& label() const { return label_; }
    void submit(std::function<void()> work);
    // Runs `work` on the calling thread in the queue's place when nothing is queued or running,
    // so it still runs alone and before everything submitted meanwhile; returns false, having run
    // nothing, when the queue is busy. Saves waking the queue's thread for short work, which must
    // not wait for the queue itself.
    template <class Work>
    bool runHereIfIdle(Work&& work);
    // From work that the queue is running (on its thread or in its place): runs `next` right after
    // it, ahead of everything submitted meanwhile.
    void submitNext(std::function<void()> next);
    // Submits and waits until the work has run.
    void submitAndWait(std::function<void()> work);
    bool isCurrent() const { return std::this_thread::get_id() == id_.load(); }

private:
    void run();
    // With the lock held: the thread, once.
    void startLocked();
    bool enterIfIdle();
    void leave();

    std::string label_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> work_;
    bool closing_ = false;
    bool busy_ = false; // work is running, on the thread or in its place
    std::thread thread_;
    // The thread's id, read from any thread; no thread's until it starts.
    std::atomic<std::thread::id> id_{};
};

template <class Work>
bool SerialQueue::runHereIfIdle(Work&& work) {
    if (!enterIfIdle()) {
        return false;
    }
    struct Leave {
        SerialQueue& queue;
        ~Leave() { queue.leave(); }
    } leave{*this};
    work();
    return true;
}

} // namespace torvane::runtime

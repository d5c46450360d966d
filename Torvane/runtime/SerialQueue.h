#pragma once
// One worker thread that runs submitted work one item at a time, in submission order.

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
    // Submits and waits until the work has run.
    void submitAndWait(std::function<void()> work);
    bool isCurrent() const { return std::this_thread::get_id() == thread_.get_id(); }

private:
    void run();

    std::string label_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> work_;
    bool closing_ = false;
    std::thread thread_;
};

} // namespace torvane::runtime

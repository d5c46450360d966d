#pragma once
// Puts protocol lines on the host's standard input, from one serial worker thread.

#include "MainThreadHandoff.h"
#include "SerialQueue.h"

#include <boost/json.hpp>
#include <memory>
#include <qcoro/qcorotask.h>
#include <string>
#include <vector>

namespace torvane::runtime {

class RuntimeTransport {
public:
    // Results resume on the thread of `home`.
    explicit RuntimeTransport(std::shared_ptr<MainThreadHandoff> home);
    ~RuntimeTransport(); // closes a handle still held

    // Makes sure a write can be made to give up (see abortWrites); fails with std::system_error
    // when its wake-up handle cannot be made. Called before each host is launched.
    void prepare();
    // Takes the write end of the host's standard input (the caller waits until it is set).
    void connect(int input);
    // Writes one message and a line feed with one whole write. Fails with notRunning when no
    // handle is held, or with the write's error; a write to a host that has gone fails the
    // send instead of raising SIGPIPE.
    QCoro::Task<void> send(boost::json::value message);
    // Writes the text that `message` makes on the queue, not awaited: `failed` is called on the
    // thread of `home` only when the write fails. A request needs no word back when its line
    // went out, so none crosses threads. While the queue is idle the caller makes the text and
    // writes what the pipe has room for itself, in the queue's place (one write that never waits;
    // the queue's thread writes the rest); lines still go out whole and in the order posted.
    void post(std::function<std::string()> message, std::function<void(std::exception_ptr)> failed);
    // The same, from any thread and without waiting for the write (no coroutine runs on the
    // caller's thread); a write that fails is dropped. Goes out after every message sent or
    // posted before.
    void post(boost::json::value message);
    // Closes the handle, and any given up by disconnect() (the host's signal to shut down),
    // after every send submitted before; then calls `closed` on the queue's thread. Not awaited:
    // a coroutine waiting here would be resumed only through `home`, which drops the resume
    // once its target is gone, and the caller must be able to stop waiting when its link ends.
    void closeInput(std::function<void()> closed);
    // Stops using the handle, after the sends already submitted; not awaited.
    void disconnect();
    // Closes the handles given up by disconnect() (once their host is gone).
    void releaseRetired();

    const std::string& label() const { return queue_.label(); }

private:
    void writeLine(std::string line); // on the queue; adds the line feed
    void closeHandle();               // on the queue
    void abortWrites();               // any thread: a write waiting for room gives up
    void clearAbort();                // on the queue
    // A posted line, written by the caller in the queue's place.
    void writeInPlace(const std::function<std::string()>& message,
                      std::function<void(std::exception_ptr)>& failed);
    // Tells `failed` of a failed post, on the thread of `home`.
    void fail(std::function<void(std::exception_ptr)> failed, std::exception_ptr error);
    OffThread<void>::Submit submitter();

    std::shared_ptr<MainThreadHandoff> home_;
    SerialQueue queue_;
    int input_ = -1; // touched only by work that the queue runs (on its thread or in its place)
    std::vector<int> retired_;
    int abort_; // eventfd: readable while writes are to give up; -1 until one could be made
};

} // namespace torvane::runtime

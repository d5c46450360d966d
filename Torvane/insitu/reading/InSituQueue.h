#pragma once
// One worker thread of the in-situ readers, with its own connection to the accessibility bus:
// "torvane.in-situ.text" reads windows, "torvane.in-situ.locator" walks trees for the locator,
// finds focused windows and hit-tests. Work runs one item at a time, in submission order; the
// coroutine that awaits it resumes on the thread that made the queue (the GUI thread) through a
// queued call.
//
// The connection is made on the queue's thread at its first work and closed there when the queue
// ends. An element belongs to the connection it was read on: work takes one over with adopt()
// (the same element on this connection, by its bus address), and platform::sameElement() compares
// two elements of any connections by address.

#include "Torvane/runtime/MainThreadHandoff.h"
#include "Torvane/runtime/SerialQueue.h"
#include "platform/accessibility/Accessibility.h"

#include <QObject>
#include <functional>
#include <memory>
#include <string>

namespace torvane::insitu {

class InSituQueue {
public:
    // Makes the queue's connection; none when the desktop has no accessibility.
    using Connect = std::function<std::shared_ptr<const platform::ax::Accessibility>()>;

    // On the GUI thread.
    InSituQueue(std::string label, Connect connect);
    ~InSituQueue();
    InSituQueue(const InSituQueue&) = delete;
    InSituQueue& operator=(const InSituQueue&) = delete;

    const std::string& label() const { return queue_.label(); }

    // Runs `work` on the queue with its connection (null without one); awaiting it resumes on
    // the GUI thread with its value or its failure.
    template <class R>
    runtime::OffThread<R> run(std::function<R(const platform::ax::Accessibility*)> work) {
        auto submit = [this](std::function<void()> job) { queue_.submit(std::move(job)); };
        return runtime::OffThread<R>(submit, home_,
                                     [this, work = std::move(work)] { return work(connection()); });
    }
    // Runs `work` on the queue and waits for it (for benchmarks and tests).
    void runAndWait(std::function<void(const platform::ax::Accessibility*)> work);
    // Destroys `value` on the queue's thread, after the work queued before it: what the queue's
    // work made (a reading's pieces, their strings and elements) goes back to that thread's heap.
    // Freed on the GUI thread instead, each block missed the GUI thread's cache and took the
    // reading thread's heap lock, a few thousand times a pass.
    template <class T>
    void letGo(T value) {
        queue_.submit([gone = std::move(value)]() mutable {
            // Moved out so that it goes here, not with the job.
            [[maybe_unused]] const auto out = std::move(gone);
        });
    }

    // On the queue's thread: its connection, made on first use.
    const platform::ax::Accessibility* connection();
    // On the queue's thread: the element as this queue's connection knows it.
    platform::ax::Element adopt(const platform::ax::Element& element);

    // The process's two queues, on the desktop's accessibility bus (made on first use, never
    // destroyed: their threads may be waiting on an app while the process exits).
    static std::shared_ptr<InSituQueue> text();
    static std::shared_ptr<InSituQueue> locator();
    // What the process's queues connect with: a connection of their own to the desktop's bus, the
    // simulated backend itself, or none.
    static Connect desktopConnection();

private:
    Connect connect_;
    bool connected_ = false;
    std::shared_ptr<const platform::ax::Accessibility> connection_;
    std::unique_ptr<QObject> homeObject_;
    std::shared_ptr<runtime::MainThreadHandoff> home_;
    runtime::SerialQueue queue_;
};

} // namespace torvane::insitu

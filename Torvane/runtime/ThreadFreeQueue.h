#pragma once
// Frees values on the thread that made them.

#include <cstddef>
#include <mutex>
#include <vector>

namespace torvane::runtime {

// Values one thread made, freed on that thread whichever thread lets them go. The C library keeps
// each thread's last freed blocks of every small size for that thread's next allocations: blocks
// the reader made and the GUI thread freed would be taken by the GUI thread for what it keeps
// next (a long chat's records), each then holding a page of the reader's heap among the freed
// blocks of every whole chat it read.
class ThreadFreeQueue {
public:
    // `wake` is written to when a value waits; the owner watches it, and it stays open until
    // stop().
    explicit ThreadFreeQueue(int wake)
        : wake_(wake) {}
    ThreadFreeQueue(const ThreadFreeQueue&) = delete;
    ThreadFreeQueue& operator=(const ThreadFreeQueue&) = delete;
    ~ThreadFreeQueue() { freeQueued(); }

    // From any thread: `value` waits for the owner's thread, or is freed here once that thread has
    // stopped freeing.
    template <class T>
    void free(const T* value) noexcept {
        give({value, [](const void* v) { delete static_cast<const T*>(v); }});
    }
    // On the owner's thread: frees what waits.
    void freeQueued();
    // On the owner's thread, as it ends: frees what waits; what comes later is freed where given.
    void stop();
    std::size_t waiting() const;
    // Values the owner's thread has freed from the queue so far.
    std::size_t freedByOwner() const;

private:
    struct Item {
        const void* value;
        void (*free)(const void*);
    };
    void give(Item item) noexcept;

    mutable std::mutex mutex_;
    std::vector<Item> queued_;
    std::size_t freedByOwner_ = 0;
    bool stopped_ = false;
    int wake_;
};

} // namespace torvane::runtime

#pragma once
// Frames the host's standard output into lines and decodes each line, away from the GUI thread.

#include "RuntimeProtocol.h"
#include "ThreadFreeQueue.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace torvane::runtime {

// Splits bytes into lines at line feeds, scanning only the bytes added since the last scan, and
// drops consumed lines from the buffer once per chunk.
class LineFramer {
public:
    // Bytes that may wait without a line feed before the output counts as invalid.
    static constexpr std::size_t lineLimit = 104'857'600;

    // Appends a chunk and calls `line` for each complete line (without its line feed), in order.
    // Returns false when the bytes left waiting reach the limit.
    template <class OnLine>
    bool append(const char* data, std::size_t size, OnLine&& line);
    // Room for `size` more bytes at the end of the buffer; commit() takes the bytes written there.
    char* reserve(std::size_t size);
    template <class OnLine>
    bool commit(std::size_t size, OnLine&& line);

    bool hasPartialLine() const { return filled_ > 0; }
    std::size_t waiting() const { return filled_; }
    // The buffer's size: what it holds and the room after that.
    std::size_t room() const { return capacity_; }

    // The buffer size kept between lines. A longer line (a long chat's whole record comes as one)
    // grows it, and once that line has gone the buffer comes back to this, so a session does not
    // keep room for the longest line it has ever read.
    static constexpr std::size_t keptRoom = std::size_t(1) << 19;
    // The bytes a buffer kept between lines may have held. The pages a line filled stay the
    // process's for as long as the buffer does, so once a line longer than this (a chat list, a
    // chat's whole record) has gone and nothing waits, the buffer goes too; the short lines of a
    // conversation keep theirs.
    static constexpr std::size_t keptFill = std::size_t(1) << 16;

private:
    void giveBackRoom();

    // Not zero-filled: only the bytes read are ever looked at.
    std::unique_ptr<char[]> buffer_;
    std::size_t capacity_ = 0;
    std::size_t filled_ = 0;
    // The most the buffer has held since it was made.
    std::size_t mostFilled_ = 0;
};

template <class OnLine>
bool LineFramer::commit(std::size_t size, OnLine&& line) {
    const std::size_t scanStart = filled_;
    filled_ += size;
    mostFilled_ = std::max(mostFilled_, filled_);
    std::size_t consumed = 0;
    const char* base = buffer_.get();
    const char* pos = base + scanStart;
    const char* end = base + filled_;
    while (pos < end) {
        const auto* feed = static_cast<const char*>(std::memchr(pos, '\n', end - pos));
        if (!feed) {
            break;
        }
        line(std::string_view(base + consumed, feed - (base + consumed)));
        consumed = static_cast<std::size_t>(feed - base) + 1;
        pos = feed + 1;
    }
    if (consumed > 0) {
        filled_ -= consumed;
        std::memmove(buffer_.get(), base + consumed, filled_);
        giveBackRoom();
    }
    return filled_ < lineLimit;
}

template <class OnLine>
bool LineFramer::append(const char* data, std::size_t size, OnLine&& line) {
    std::memcpy(reserve(size), data, size);
    return commit(size, std::forward<OnLine>(line));
}

// Reads one output handle on a thread of its own until the end of the output, a bad line, or
// cancellation. Every decoded message, and then the end, is handed to the callbacks on that thread
// (the owner queues them to the GUI thread). The reader owns and closes the handle.
class OutputReader : public std::enable_shared_from_this<OutputReader> {
public:
    using OnMessage = std::function<bool(IncomingMessage&&)>; // false: stop quietly
    // No error: a clean end; an error: a bad, overlong or partial last line.
    using OnEnd = std::function<void(std::exception_ptr error)>;

    // A reader ready to start. Fails with std::system_error when its wake-up handle cannot be
    // made: a reader that a cancel cannot interrupt would hold a stop up for good.
    static std::shared_ptr<OutputReader> make(OnMessage onMessage, OnEnd onEnd);
    // Starts reading `output` on a thread of its own; the reader owns the handle from here on.
    // Called once.
    void start(int output);
    ~OutputReader();

    // Stops reading; the end is then not reported.
    void cancel();
    // Where the events the reader decodes go to be freed: on its thread while it reads.
    const std::shared_ptr<ThreadFreeQueue>& freeing() const { return freeing_; }

private:
    OutputReader(int wake, OnMessage onMessage, OnEnd onEnd);
    void run();
    // Reads until the end; false when reading stopped quietly.
    bool readLines(std::exception_ptr& failure);

    int output_ = -1;
    int wake_; // eventfd that interrupts the wait on cancel
    std::atomic<bool> cancelled_{false};
    OnMessage onMessage_;
    OnEnd onEnd_;
    std::shared_ptr<ThreadFreeQueue> freeing_;
};

} // namespace torvane::runtime

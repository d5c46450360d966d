#include "OutputReader.h"

#include "RuntimeErrors.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace torvane::runtime {

namespace {

constexpr std::size_t readSize = 1 << 18;

} // namespace

char* LineFramer::reserve(std::size_t size) {
    if (filled_ + size > capacity_) {
        const std::size_t capacity = std::max(filled_ + size, capacity_ * 2);
        auto grown = std::unique_ptr<char[]>(new char[capacity]);
        if (filled_ > 0) {
            std::memcpy(grown.get(), buffer_.get(), filled_);
        }
        buffer_ = std::move(grown);
        capacity_ = capacity;
    }
    return buffer_.get() + filled_;
}

void LineFramer::giveBackRoom() {
    if (filled_ == 0 && (capacity_ > keptRoom || mostFilled_ > keptFill)) {
        // Nothing waits: the next read takes the room it needs, as the first one did, rather than
        // the kept room being held (twice a read's worth) until the next long line.
        buffer_.reset();
        capacity_ = 0;
        mostFilled_ = 0;
        return;
    }
    if (capacity_ <= keptRoom || filled_ > keptRoom / 2) {
        return;
    }
    auto kept = std::unique_ptr<char[]>(new char[keptRoom]);
    if (filled_ > 0) {
        std::memcpy(kept.get(), buffer_.get(), filled_);
    }
    buffer_ = std::move(kept);
    capacity_ = keptRoom;
    mostFilled_ = filled_;
}

std::shared_ptr<OutputReader> OutputReader::make(OnMessage onMessage, OnEnd onEnd) {
    const int wake = ::eventfd(0, EFD_CLOEXEC);
    if (wake < 0) {
        throw std::system_error(errno, std::generic_category(),
                                "Making the output reader's wake-up handle failed");
    }
    return std::shared_ptr<OutputReader>(
        new OutputReader(wake, std::move(onMessage), std::move(onEnd)));
}

void OutputReader::start(int output) {
    output_ = output;
    // The thread holds the reader until it ends; the owner may forget it at any time.
    std::thread([reader = shared_from_this()] { reader->run(); }).detach();
}

OutputReader::OutputReader(int wake, OnMessage onMessage, OnEnd onEnd)
    : wake_(wake)
    , onMessage_(std::move(onMessage))
    , onEnd_(std::move(onEnd))
    , freeing_(std::make_shared<ThreadFreeQueue>(wake)) {}

OutputReader::~OutputReader() {
    if (output_ >= 0) {
        ::close(output_);
    }
    if (wake_ >= 0) {
        ::close(wake_);
    }
}

void OutputReader::cancel() {
    cancelled_ = true;
    const std::uint64_t one = 1;
    [[maybe_unused]] auto n = ::write(wake_, &one, sizeof one);
}

void OutputReader::run() {
    pthread_setname_np(pthread_self(), "torvane.output");
    std::exception_ptr failure;
    const bool reportEnd = readLines(failure);
    // Before the handle it writes to can close; what is let go from here on is freed where it is.
    freeing_->stop();
    // The handle closes as soon as reading stops, so a host still writing sees that at once
    // instead of blocking on a pipe nobody reads.
    ::close(std::exchange(output_, -1));
    if (reportEnd && !cancelled_) {
        onEnd_(failure);
    }
}

bool OutputReader::readLines(std::exception_ptr& failure) {
    LineFramer framer;
    // The same nesting limit as every other reader of runtime text (contracts::parseOptions): a
    // line the records accept must not end the link here.
    MessageDecoder decoder;
    bool stopQuietly = false;

    auto onLine = [&](std::string_view line) {
        if (failure || stopQuietly) {
            return;
        }
        try {
            auto message = decoder.decode(line);
            if (message.event) {
                message.event->freeThrough(freeing_);
            }
            if (!onMessage_(std::move(message))) {
                stopQuietly = true;
            }
        } catch (...) {
            failure = std::current_exception();
        }
    };

    for (;;) {
        if (cancelled_) {
            return false;
        }
        pollfd fds[2] = {{output_, POLLIN, 0}, {wake_, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            failure = std::make_exception_ptr(
                std::system_error(errno, std::generic_category(), "Waiting for output failed"));
            break;
        }
        if (cancelled_) {
            return false;
        }
        if (fds[1].revents & POLLIN) {
            std::uint64_t count = 0;
            [[maybe_unused]] auto n = ::read(wake_, &count, sizeof count);
            freeing_->freeQueued();
            if (!(fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
                continue;
            }
        }
        char* space = framer.reserve(readSize);
        const ssize_t n = ::read(output_, space, readSize);
        if (n < 0) {
            framer.commit(0, onLine);
            if (errno == EINTR || errno == EAGAIN) {
                continue;
            }
            failure = std::make_exception_ptr(
                std::system_error(errno, std::generic_category(), "Reading the output failed"));
            break;
        }
        if (n == 0) {
            framer.commit(0, onLine);
            if (framer.hasPartialLine()) {
                failure = std::make_exception_ptr(RuntimeClientError::invalidMessage());
            }
            break;
        }
        const bool withinLimit = framer.commit(static_cast<std::size_t>(n), onLine);
        if (stopQuietly) {
            return false;
        }
        if (failure) {
            break;
        }
        if (!withinLimit) {
            failure = std::make_exception_ptr(RuntimeClientError::invalidMessage());
            break;
        }
    }
    return !stopQuietly;
}

} // namespace torvane::runtime

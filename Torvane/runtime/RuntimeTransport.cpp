#include "RuntimeTransport.h"

#include "RuntimeErrors.h"

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace torvane::runtime {

namespace {

sigset_t pipeSignal() {
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    return pipe;
}

// One write of as much of the buffer as the pipe has room for, without waiting; returns the bytes
// written (none when the pipe is full). SIGPIPE must be blocked on the calling thread, so a
// reader that has gone shows as EPIPE; the signal left pending for the thread is consumed so it
// never reaches the app.
std::size_t writeSome(int fd, const char* data, std::size_t size) {
    for (;;) {
        const ssize_t n = ::write(fd, data, size);
        if (n >= 0) {
            return static_cast<std::size_t>(n);
        }
        const int error = errno;
        if (error == EINTR) {
            continue;
        }
        if (error == EAGAIN || error == EWOULDBLOCK) {
            return 0;
        }
        if (error == EPIPE) {
            const sigset_t pipe = pipeSignal();
            const timespec zero{0, 0};
            while (sigtimedwait(&pipe, nullptr, &zero) == SIGPIPE) {
            }
        }
        throw std::system_error(error, std::generic_category(),
                                "Writing to the local runtime failed");
    }
}

// Writes the whole buffer, on the queue's thread (where SIGPIPE is blocked). The handle does not
// block: while a host that has stopped reading leaves no room, the write waits for room or for
// `abort`, so closing the input never queues behind it for good.
void writeAll(int fd, int abort, const char* data, std::size_t size) {
    for (;;) {
        const std::size_t n = writeSome(fd, data, size);
        data += n;
        size -= n;
        if (size == 0) {
            return;
        }
        pollfd fds[2] = {{fd, POLLOUT, 0}, {abort, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0 && errno != EINTR) {
            throw std::system_error(errno, std::generic_category(),
                                    "Writing to the local runtime failed");
        }
        if (fds[1].revents & POLLIN) {
            throw RuntimeClientError::notRunning(); // the input is being closed
        }
    }
}

// Keeps SIGPIPE blocked on a thread other than the queue's while it writes, and gives the thread
// its own signal mask back afterwards (two cheap calls, against a wake-up of the queue's thread).
class PipeSignalBlocked {
public:
    PipeSignalBlocked() {
        const sigset_t pipe = pipeSignal();
        pthread_sigmask(SIG_BLOCK, &pipe, &saved_);
    }
    ~PipeSignalBlocked() {
        if (!sigismember(&saved_, SIGPIPE)) {
            pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
        }
    }
    PipeSignalBlocked(const PipeSignalBlocked&) = delete;
    PipeSignalBlocked& operator=(const PipeSignalBlocked&) = delete;

private:
    sigset_t saved_;
};

} // namespace

RuntimeTransport::RuntimeTransport(std::shared_ptr<MainThreadHandoff> home)
    : home_(std::move(home))
    , queue_("torvane.runtime.transport")
    , abort_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) { // made again by prepare() if this failed
    queue_.submitAndWait([] {
        const sigset_t pipe = pipeSignal();
        pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    });
}

RuntimeTransport::~RuntimeTransport() {
    abortWrites();
    queue_.submitAndWait([this] {
        closeHandle();
        for (int fd : retired_) {
            ::close(fd);
        }
    });
    if (abort_ >= 0) {
        ::close(abort_);
    }
}

void RuntimeTransport::prepare() {
    if (abort_ >= 0) {
        return;
    }
    const int handle = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (handle < 0) {
        throw std::system_error(errno, std::generic_category(),
                                "Making the transport's wake-up handle failed");
    }
    // Set before any work that reads it is submitted to the queue.
    abort_ = handle;
}

void RuntimeTransport::abortWrites() {
    if (abort_ < 0) {
        return; // never prepared: no write was ever made
    }
    const std::uint64_t one = 1;
    [[maybe_unused]] auto n = ::write(abort_, &one, sizeof one);
}

void RuntimeTransport::clearAbort() {
    if (abort_ < 0) {
        return;
    }
    std::uint64_t count = 0;
    [[maybe_unused]] auto n = ::read(abort_, &count, sizeof count);
}

void RuntimeTransport::closeHandle() {
    if (input_ >= 0) {
        ::close(input_);
        input_ = -1;
    }
}

void RuntimeTransport::connect(int input) {
    queue_.submitAndWait([this, input] {
        closeHandle();
        clearAbort();
        ::fcntl(input, F_SETFL, ::fcntl(input, F_GETFL) | O_NONBLOCK);
        input_ = input;
    });
}

void RuntimeTransport::writeLine(std::string line) {
    if (input_ < 0) {
        throw RuntimeClientError::notRunning();
    }
    line.push_back('\n');
    writeAll(input_, abort_, line.data(), line.size());
}

QCoro::Task<void> RuntimeTransport::send(boost::json::value message) {
    auto shared = std::make_shared<const boost::json::value>(std::move(message));
    // Awaited as a named object: GCC 12 mishandles temporaries inside co_await expressions.
    OffThread<void> written(submitter(), home_,
                            [this, shared] { writeLine(boost::json::serialize(*shared)); });
    co_await written;
}

void RuntimeTransport::post(std::function<std::string()> message,
                            std::function<void(std::exception_ptr)> failed) {
    // A line posted while the queue is idle is written by the caller in the queue's place: waking
    // the queue's thread for it would cost the call a thread switch.
    if (queue_.runHereIfIdle([&] { writeInPlace(message, failed); })) {
        return;
    }
    queue_.submit([this, message = std::move(message), failed = std::move(failed)]() mutable {
        try {
            writeLine(message());
        } catch (...) {
            fail(std::move(failed), std::current_exception());
        }
    });
}

void RuntimeTransport::writeInPlace(const std::function<std::string()>& message,
                                    std::function<void(std::exception_ptr)>& failed) {
    try {
        if (input_ < 0) {
            throw RuntimeClientError::notRunning();
        }
        auto line = message();
        line.push_back('\n');
        std::size_t written = 0;
        {
            PipeSignalBlocked blocked;
            written = writeSome(input_, line.data(), line.size());
        }
        if (written < line.size()) {
            // Only the queue's thread waits for room, so the caller never waits for the host. The
            // rest goes first, before any line posted meanwhile.
            queue_.submitNext(
                [this, line = std::move(line), written, failed = std::move(failed)]() mutable {
                    try {
                        writeAll(input_, abort_, line.data() + written, line.size() - written);
                    } catch (...) {
                        fail(std::move(failed), std::current_exception());
                    }
                });
        }
    } catch (...) {
        fail(std::move(failed), std::current_exception());
    }
}

void RuntimeTransport::fail(std::function<void(std::exception_ptr)> failed,
                            std::exception_ptr error) {
    home_->post([failed = std::move(failed), error = std::move(error)] { failed(error); });
}

void RuntimeTransport::post(boost::json::value message) {
    post([message = std::move(message)] { return boost::json::serialize(message); },
         [](std::exception_ptr) {
             // The host has gone or stopped reading: nobody is left to tell.
         });
}

void RuntimeTransport::closeInput(std::function<void()> closed) {
    // A write blocked on a host that no longer reads gives up, so the close is not held up.
    abortWrites();
    queue_.submit([this, closed = std::move(closed)] {
        clearAbort();
        closeHandle();
        // A handle given up when the output ended still reaches the same host: stopping it
        // must close that one too, or the host never sees the end of its input.
        for (int fd : std::exchange(retired_, {})) {
            ::close(fd);
        }
        closed();
    });
}

OffThread<void>::Submit RuntimeTransport::submitter() {
    return [this](std::function<void()> work) { queue_.submit(std::move(work)); };
}

void RuntimeTransport::disconnect() {
    // Nothing writes to the handle after this. It stays open (closing it would tell the host to
    // shut down on its own) until releaseRetired().
    queue_.submit([this] {
        if (input_ >= 0) {
            retired_.push_back(std::exchange(input_, -1));
        }
    });
}

void RuntimeTransport::releaseRetired() {
    queue_.submit([this] {
        for (int fd : retired_) {
            ::close(fd);
        }
        retired_.clear();
    });
}

} // namespace torvane::runtime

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

// Writes the whole buffer. SIGPIPE is blocked on this thread, so a reader that has gone shows
// as EPIPE; the signal left pending for the thread is consumed so it never reaches the app. The
// handle does not block: while a host that has stopped reading leaves no room, the write waits
// for room or for `abort`, so closing the input never queues behind it for good.
void writeAll(int fd, int abort, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            const int error = errno;
            if (error == EINTR) {
                continue;
            }
            if (error == EAGAIN || error == EWOULDBLOCK) {
                pollfd fds[2] = {{fd, POLLOUT, 0}, {abort, POLLIN, 0}};
                if (::poll(fds, 2, -1) < 0 && errno != EINTR) {
                    throw std::system_error(errno, std::generic_category(),
                                            "Writing to the local runtime failed");
                }
                if (fds[1].revents & POLLIN) {
                    throw RuntimeClientError::notRunning(); // the input is being closed
                }
                continue;
            }
            if (error == EPIPE) {
                sigset_t pipe;
                sigemptyset(&pipe);
                sigaddset(&pipe, SIGPIPE);
                const timespec zero{0, 0};
                while (sigtimedwait(&pipe, nullptr, &zero) == SIGPIPE) {
                }
            }
            throw std::system_error(error, std::generic_category(),
                                    "Writing to the local runtime failed");
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

} // namespace

RuntimeTransport::RuntimeTransport(std::shared_ptr<MainThreadHandoff> home)
    : home_(std::move(home))
    , queue_("torvane.runtime.transport")
    , abort_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) { // made again by prepare() if this failed
    queue_.submitAndWait([] {
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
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
    queue_.submit([this, message = std::move(message), failed = std::move(failed)]() mutable {
        try {
            writeLine(message());
        } catch (...) {
            home_->post(
                [failed = std::move(failed), error = std::current_exception()] { failed(error); });
        }
    });
}

void RuntimeTransport::post(boost::json::value message) {
    post([message = std::move(message)] { return boost::json::serialize(message); },
         [](std::exception_ptr) {
             // The host has gone or stopped reading: nobody is left to tell.
         });
}

QCoro::Task<void> RuntimeTransport::closeInput() {
    // A write blocked on a host that no longer reads gives up, so the close is not held up.
    abortWrites();
    OffThread<void> closed(submitter(), home_, [this] {
        clearAbort();
        closeHandle();
        // A handle given up when the output ended still reaches the same host: stopping it
        // must close that one too, or the host never sees the end of its input.
        for (int fd : std::exchange(retired_, {})) {
            ::close(fd);
        }
    });
    co_await closed;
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

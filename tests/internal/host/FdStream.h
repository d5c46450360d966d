#pragma once

// Blocking streams over raw descriptors for tests: every read waits with poll() and a generous
// safety time-out, so a relay that fails to answer fails the test instead of hanging it.

#include "internal/wire/Frame.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <stdexcept>
#include <unistd.h>

namespace torvane::testing {

namespace asio = boost::asio;

inline constexpr int kSafetyTimeoutMs = 15000;

struct FdStream {
    int fd = -1;
    int timeoutMs = kSafetyTimeoutMs;

    template <class Buffer, class Buffers>
    static Buffer firstNonEmpty(const Buffers& buffers) {
        for (auto it = asio::buffer_sequence_begin(buffers);
             it != asio::buffer_sequence_end(buffers); ++it) {
            Buffer b(*it);
            if (b.size() > 0) {
                return b;
            }
        }
        return Buffer();
    }

    template <class Buffers>
    std::size_t read_some(const Buffers& buffers, boost::system::error_code& ec) {
        auto b = firstNonEmpty<asio::mutable_buffer>(buffers);
        pollfd p{fd, POLLIN, 0};
        const int r = ::poll(&p, 1, timeoutMs);
        if (r == 0) {
            ec = asio::error::timed_out;
            return 0;
        }
        const ssize_t n = ::read(fd, b.data(), b.size());
        if (n < 0) {
            ec = boost::system::error_code(errno, boost::system::system_category());
            return 0;
        }
        if (n == 0 && b.size() > 0) {
            ec = asio::error::eof;
            return 0;
        }
        ec = {};
        return static_cast<std::size_t>(n);
    }
    template <class Buffers>
    std::size_t write_some(const Buffers& buffers, boost::system::error_code& ec) {
        auto b = firstNonEmpty<asio::const_buffer>(buffers);
        const ssize_t n = ::write(fd, b.data(), b.size());
        if (n < 0) {
            ec = boost::system::error_code(errno, boost::system::system_category());
            return 0;
        }
        ec = {};
        return static_cast<std::size_t>(n);
    }
};

// A pipe whose two ends close when it goes away.
struct Pipe {
    int read = -1;
    int write = -1;
    Pipe() {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) {
            throw std::runtime_error("pipe");
        }
        read = fds[0];
        write = fds[1];
    }
    ~Pipe() {
        closeRead();
        closeWrite();
    }
    void closeRead() {
        if (read >= 0) {
            ::close(read);
        }
        read = -1;
    }
    void closeWrite() {
        if (write >= 0) {
            ::close(write);
        }
        write = -1;
    }
    int releaseRead() {
        int fd = read;
        read = -1;
        return fd;
    }
    int releaseWrite() {
        int fd = write;
        write = -1;
        return fd;
    }
};

// A file's whole content; empty when it cannot be read.
inline std::string readWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The text of the wire error that `f` raises, or "(no error)".
template <class F>
std::string errorOf(F&& f) {
    try {
        f();
    } catch (const wire::Error& e) {
        return e.what();
    }
    return "(no error)";
}

// A short private temporary folder (Unix socket paths must stay under about 100 bytes).
struct TempDir {
    std::string path;
    TempDir() {
        char tmpl[] = "/tmp/tvb-XXXXXX";
        if (!::mkdtemp(tmpl)) {
            throw std::runtime_error("mkdtemp");
        }
        path = tmpl;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

} // namespace torvane::testing

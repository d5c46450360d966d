#pragma once

#include "internal/wire/Frame.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace torvane::wire {

using Clock = std::chrono::steady_clock;

// A blocking client connection on a Unix-domain stream socket whose reads and writes honour one
// deadline. Each connection runs its own small event loop, so a caller on any thread can use it
// without a shared loop. Used by the one-shot backend client and the page sessions.
class Conn {
public:
    // Connects to `path`, giving up after `timeout` (zero or less: no time-out). A failure
    // carries the system error code, "dial unix <path>: connect: <reason>".
    static std::unique_ptr<Conn> dial(const std::string& path, std::chrono::nanoseconds timeout);

    ~Conn();
    Conn(const Conn&) = delete;
    Conn& operator=(const Conn&) = delete;

    // One deadline for every following read and write; nullopt clears it.
    void setDeadline(std::optional<Clock::time_point> deadline) { deadline_ = deadline; }

    void writeFrame(std::string_view payload);
    std::string readFrame(std::uint32_t limit = kMaxFrameSize);
    void writeJSON(const json::value& value) { writeFrame(compactJson(value)); }

    void close();
    const std::string& path() const { return path_; }

private:
    Conn(std::string path);
    template <class Start>
    std::pair<boost::system::error_code, std::size_t> await(Start start, const char* op);

    std::string path_;
    asio::io_context io_;
    asio::local::stream_protocol::socket socket_;
    std::optional<Clock::time_point> deadline_;
};

} // namespace torvane::wire

#include "internal/wire/Conn.h"

#include "internal/wire/TrustedUser.h"

namespace torvane::wire {

namespace {

Error timeoutError(const char* op, const std::string& path) {
    return Error(std::string(op) + " unix " + path + ": i/o timeout", ErrorKind::Timeout,
                 std::make_error_code(std::errc::timed_out));
}

} // namespace

Conn::Conn(std::string path)
    : path_(std::move(path))
    , socket_(io_) {}

Conn::~Conn() {
    close();
}

template <class Start>
std::pair<boost::system::error_code, std::size_t> Conn::await(Start start, const char* op) {
    std::optional<std::pair<boost::system::error_code, std::size_t>> result;
    start([&](boost::system::error_code ec, std::size_t n) { result.emplace(ec, n); });
    io_.restart();
    if (deadline_) {
        while (!result && Clock::now() < *deadline_) {
            io_.run_one_until(*deadline_);
        }
    } else {
        while (!result && io_.run_one() > 0) {
        }
    }
    if (!result) {
        boost::system::error_code ignored;
        socket_.cancel(ignored);
        io_.restart();
        while (!result && io_.run_one() > 0) {
        }
        throw timeoutError(op, path_);
    }
    return *result;
}

std::unique_ptr<Conn> Conn::dial(const std::string& path, std::chrono::nanoseconds timeout) {
    std::unique_ptr<Conn> conn(new Conn(path));
    asio::local::stream_protocol::endpoint endpoint;
    try {
        endpoint = asio::local::stream_protocol::endpoint(path);
    } catch (const boost::system::system_error& e) {
        throw systemError("dial unix " + path + ": connect", e.code());
    }
    if (timeout.count() > 0) {
        conn->setDeadline(Clock::now() + timeout);
    }
    auto [ec, n] = conn->await(
        [&](auto handler) {
            conn->socket_.async_connect(
                endpoint, [handler](boost::system::error_code ec) mutable { handler(ec, 0); });
        },
        "dial");
    if (ec) {
        throw systemError("dial unix " + path + ": connect", ec);
    }
    // Only a host of this user may receive our requests.
    const auto peer = peerUser(conn->socket_.native_handle());
    if (peer != trustedUser()) {
        conn->close();
        throw Error("dial unix " + path + ": the socket belongs to another user (" +
                    (peer ? "uid " + std::to_string(*peer) : std::string("uid unknown")) + ")");
    }
    conn->setDeadline(std::nullopt);
    return conn;
}

void Conn::writeFrame(std::string_view payload) {
    if (payload.size() > kMaxPayloadSize) {
        throw frameTooLarge();
    }
    const auto header = encodeLength(static_cast<std::uint32_t>(payload.size()));
    const std::array<asio::const_buffer, 2> buffers{asio::buffer(header),
                                                    asio::buffer(payload.data(), payload.size())};
    auto [ec, n] =
        await([&](auto handler) { asio::async_write(socket_, buffers, handler); }, "write");
    if (ec) {
        throw writeFailure(ec);
    }
}

std::string Conn::readFrame(std::uint32_t limit) {
    unsigned char header[4];
    auto [ec, n] = await(
        [&](auto handler) { asio::async_read(socket_, asio::buffer(header), handler); }, "read");
    if (ec) {
        throw readFailure(ec, n);
    }
    const std::uint32_t length = decodeLength(header);
    checkFrameLength(length, limit);
    std::string payload(length, '\0');
    auto [ec2, n2] = await(
        [&](auto handler) {
            asio::async_read(socket_, asio::buffer(payload.data(), payload.size()), handler);
        },
        "read");
    if (ec2) {
        throw readFailure(ec2, 4 + n2);
    }
    return payload;
}

void Conn::close() {
    boost::system::error_code ignored;
    if (socket_.is_open()) {
        socket_.close(ignored);
    }
}

} // namespace torvane::wire

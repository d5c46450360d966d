#pragma once

#include "internal/wire/Error.h"
#include "internal/wire/Json.h"

#include <array>
#include <boost/asio.hpp>
#include <cstdint>
#include <string>
#include <string_view>

// Native messaging frames: a 4-byte little-endian payload length followed by one JSON
// document, back to back on a stream. The same operations serve standard input and output
// toward the browser extension and the Unix-domain sockets between clients and the host, both
// for blocking streams (readFrame, writeFrame) and for coroutines (asyncReadFrame,
// asyncWriteFrame).
namespace torvane::wire {

namespace asio = boost::asio;

// The limit every reader of the program passes (64 MiB).
constexpr std::uint32_t kMaxFrameSize = 64u * 1024u * 1024u;
// The largest payload the length field can announce.
constexpr std::uint64_t kMaxPayloadSize = 0xFFFFFFFFull;

// The shared "frame too large" error; read refusals wrap it and keep its kind.
Error frameTooLarge();

std::array<unsigned char, 4> encodeLength(std::uint32_t length);
std::uint32_t decodeLength(const unsigned char* bytes);

// Throws the wrapped "frame too large: <length> > <limit>" error when a limit (0 = none) is
// exceeded.
void checkFrameLength(std::uint32_t length, std::uint32_t limit);

// The error for a failed read: "EOF" when the stream ended before any byte of the frame,
// "unexpected EOF" when it ended inside the frame, else the stream's own error.
Error readFailure(const boost::system::error_code& ec, std::size_t bytesOfFrameRead);
Error writeFailure(const boost::system::error_code& ec);

template <class SyncWriteStream>
void writeFrame(SyncWriteStream& stream, std::string_view payload) {
    if (payload.size() > kMaxPayloadSize) {
        throw frameTooLarge();
    }
    const auto header = encodeLength(static_cast<std::uint32_t>(payload.size()));
    boost::system::error_code ec;
    const std::array<asio::const_buffer, 2> buffers{asio::buffer(header),
                                                    asio::buffer(payload.data(), payload.size())};
    asio::write(stream, buffers, ec);
    if (ec) {
        throw writeFailure(ec);
    }
}

template <class SyncReadStream>
std::string readFrame(SyncReadStream& stream, std::uint32_t limit) {
    unsigned char header[4];
    boost::system::error_code ec;
    std::size_t n = asio::read(stream, asio::buffer(header), ec);
    if (ec) {
        throw readFailure(ec, n);
    }
    const std::uint32_t length = decodeLength(header);
    checkFrameLength(length, limit);
    std::string payload(length, '\0');
    n = asio::read(stream, asio::buffer(payload.data(), payload.size()), ec);
    if (ec) {
        throw readFailure(ec, 4 + n);
    }
    return payload;
}

// Encodes the value in the compact form (sorted keys, escaped "<", ">" and "&") and writes it
// as one frame.
template <class SyncWriteStream>
void writeJSON(SyncWriteStream& stream, const json::value& value) {
    writeFrame(stream, compactJson(value));
}

// Reads one frame with the 64 MiB limit and decodes it.
template <class SyncReadStream>
json::value readJSON(SyncReadStream& stream) {
    return parseJson(readFrame(stream, kMaxFrameSize));
}

// The two halves of reading a frame, for a reader that decides what to do with a frame from
// its announced length before anything is allocated: the length (checked against `limit`) and
// then exactly that many payload bytes.
template <class AsyncReadStream>
asio::awaitable<std::uint32_t> asyncReadLength(AsyncReadStream& stream, std::uint32_t limit) {
    unsigned char header[4];
    auto [ec, n] = co_await asio::async_read(stream, asio::buffer(header),
                                             asio::as_tuple(asio::use_awaitable));
    if (ec) {
        throw readFailure(ec, n);
    }
    const std::uint32_t length = decodeLength(header);
    checkFrameLength(length, limit);
    co_return length;
}

template <class AsyncReadStream>
asio::awaitable<std::string> asyncReadPayload(AsyncReadStream& stream, std::uint32_t length) {
    std::string payload(length, '\0');
    auto [ec, n] = co_await asio::async_read(stream, asio::buffer(payload.data(), payload.size()),
                                             asio::as_tuple(asio::use_awaitable));
    if (ec) {
        throw readFailure(ec, 4 + n);
    }
    co_return payload;
}

template <class AsyncReadStream>
asio::awaitable<std::string> asyncReadFrame(AsyncReadStream& stream, std::uint32_t limit) {
    const std::uint32_t length = co_await asyncReadLength(stream, limit);
    co_return co_await asyncReadPayload(stream, length);
}

// Writes header and payload in one gathered write, so a frame is never interleaved with
// another writer's bytes as long as writers of one stream take turns per frame.
template <class AsyncWriteStream>
asio::awaitable<void> asyncWriteFrame(AsyncWriteStream& stream, std::string_view payload) {
    if (payload.size() > kMaxPayloadSize) {
        throw frameTooLarge();
    }
    const auto header = encodeLength(static_cast<std::uint32_t>(payload.size()));
    const std::array<asio::const_buffer, 2> buffers{asio::buffer(header),
                                                    asio::buffer(payload.data(), payload.size())};
    auto [ec, n] = co_await asio::async_write(stream, buffers, asio::as_tuple(asio::use_awaitable));
    if (ec) {
        throw writeFailure(ec);
    }
}

} // namespace torvane::wire

#include "internal/wire/Frame.h"

namespace torvane::wire {

Error frameTooLarge() {
    return Error("frame too large", ErrorKind::FrameTooLarge);
}

std::array<unsigned char, 4> encodeLength(std::uint32_t length) {
    return {static_cast<unsigned char>(length & 0xFF),
            static_cast<unsigned char>((length >> 8) & 0xFF),
            static_cast<unsigned char>((length >> 16) & 0xFF),
            static_cast<unsigned char>((length >> 24) & 0xFF)};
}

std::uint32_t decodeLength(const unsigned char* b) {
    return static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
           (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}

void checkFrameLength(std::uint32_t length, std::uint32_t limit) {
    if (limit != 0 && length > limit) {
        throw Error("frame too large: " + std::to_string(length) + " > " + std::to_string(limit),
                    ErrorKind::FrameTooLarge);
    }
}

Error readFailure(const boost::system::error_code& ec, std::size_t bytesOfFrameRead) {
    if (ec == asio::error::eof) {
        if (bytesOfFrameRead == 0) {
            return Error("EOF", ErrorKind::EndOfStream);
        }
        return Error("unexpected EOF", ErrorKind::UnexpectedEof);
    }
    if (ec == asio::error::operation_aborted || ec == asio::error::bad_descriptor) {
        return Error("use of closed connection", ErrorKind::Closed, ec);
    }
    return Error("read: " + errorText(ec), ErrorKind::Other, ec);
}

Error writeFailure(const boost::system::error_code& ec) {
    if (ec == asio::error::operation_aborted || ec == asio::error::bad_descriptor) {
        return Error("use of closed connection", ErrorKind::Closed, ec);
    }
    return Error("write: " + errorText(ec), ErrorKind::Other, ec);
}

} // namespace torvane::wire

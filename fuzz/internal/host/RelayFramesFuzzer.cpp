// Reads arbitrary bytes, as a client's socket stream arriving in short reads, frame by frame
// with a limit taken from the input, and hands every payload to the relay as a client's request.
// A frame is refused or read whole; a request either fails as not an object or is forwarded:
// byte for byte without an "id", else re-encoded under a fresh relay id with everything else
// kept, and the client's id restored in the reply.

#include "FuzzSupport.h"
#include "internal/host/Logger.h"
#include "internal/host/Relay.h"
#include "internal/wire/Frame.h"

#include <fcntl.h>
#include <memory>
#include <string>

using namespace torvane;
using fuzz::expect;

namespace {

// A stream over memory that gives at most `step` bytes a read.
class ShortReads {
public:
    ShortReads(std::string_view bytes, std::size_t step)
        : bytes_(bytes)
        , step_(step) {}

    template <class Buffers>
    std::size_t read_some(const Buffers& buffers, boost::system::error_code& ec) {
        if (bytes_.empty()) {
            ec = boost::asio::error::eof;
            return 0;
        }
        std::size_t room = std::min(step_, bytes_.size());
        std::size_t done = 0;
        for (auto it = boost::asio::buffer_sequence_begin(buffers);
             it != boost::asio::buffer_sequence_end(buffers) && done < room; ++it) {
            const std::size_t n = std::min(room - done, it->size());
            std::memcpy(it->data(), bytes_.data() + done, n);
            done += n;
        }
        bytes_.remove_prefix(done);
        ec = {};
        return done;
    }
    std::size_t left() const { return bytes_.size(); }

private:
    std::string_view bytes_;
    std::size_t step_;
};

host::Relay& relay() {
    static host::Logger logger(2, host::LogLevel::Error);
    static host::Relay relay({}, logger, ::open("/dev/null", O_RDONLY | O_CLOEXEC),
                             ::open("/dev/null", O_WRONLY | O_CLOEXEC));
    return relay;
}

void handleClientFrame(const std::string& payload) {
    host::Relay::Rewritten rewritten;
    try {
        rewritten = relay().rewriteClientRequest(payload);
    } catch (const wire::Error& e) {
        // The client is told why, under a null id.
        const auto reply =
            wire::parseJsonObject(host::Relay::clientErrorPayload(nullptr, e.what()));
        expect(reply.at("id").is_null(), "a refused request is answered under a null id");
        return;
    }
    if (!rewritten.relayId) {
        expect(rewritten.payload == payload, "a request without an id is forwarded as it came");
        return;
    }
    auto forwarded = wire::parseJsonObject(rewritten.payload);
    expect(forwarded.at("id") == boost::json::value(*rewritten.relayId),
           "a request goes out under its relay id");
    // The extension's reply carries the relay id; the client gets its own id back.
    auto original = wire::parseJsonObject(payload);
    forwarded["id"] = rewritten.originalId;
    expect(wire::compactJson(forwarded) == wire::compactJson(original),
           "a forwarded request keeps every member but its id", rewritten.payload);
    const auto error = host::Relay::clientErrorPayload(rewritten.originalId, "failed");
    expect(wire::parseJsonObject(error).at("id") == rewritten.originalId,
           "an error reply carries the client's id");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::InputBytes input(data, size);
    const std::size_t step = 1 + input.takeByte() % 16;
    // The relay takes a client's frame only up to what the extension accepts, and refuses a
    // longer one from its announced length; a small limit now and then tries that refusal more.
    const std::uint32_t limit = input.takeByte() < 32
                                    ? 1u + input.takeShort()
                                    : static_cast<std::uint32_t>(host::kExtensionMessageLimit);
    ShortReads stream(input.rest(), step);
    for (;;) {
        const std::size_t before = stream.left();
        std::string payload;
        try {
            payload = wire::readFrame(stream, limit);
        } catch (const wire::Error& e) {
            if (e.is(wire::ErrorKind::EndOfStream)) {
                expect(before == 0, "EOF only at a frame boundary");
            } else if (e.is(wire::ErrorKind::FrameTooLarge)) {
                expect(before - stream.left() == 4, "a refused frame's payload stays unread");
            } else {
                expect(e.is(wire::ErrorKind::UnexpectedEof), "a cut frame is an unexpected EOF",
                       e.what());
            }
            return 0;
        }
        expect(payload.size() <= limit, "no frame over the limit is read");
        handleClientFrame(payload);
    }
}

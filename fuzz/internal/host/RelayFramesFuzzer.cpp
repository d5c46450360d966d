// Reads arbitrary bytes, as a client's socket stream arriving in short reads, frame by frame
// with a limit taken from the input, and hands every payload to the relay as a client's request.
// A frame is refused or read whole; a request either fails as not an object, and is answered
// under the id it shows or null, or is forwarded: byte for byte, but for the value of each
// top-level "id", which becomes a fresh relay id; the reply then carries the client's id again,
// as the client wrote it.

#include "FuzzSupport.h"
#include "internal/host/Logger.h"
#include "internal/host/Relay.h"
#include "internal/wire/Frame.h"
#include "internal/wire/JsonMembers.h"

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

std::string textOf(std::string_view text, const wire::JsonSpan& span) {
    return std::string(text.substr(span.begin, span.end - span.begin));
}

void handleClientFrame(const std::string& payload) {
    host::Relay::Rewritten rewritten;
    try {
        rewritten = relay().rewriteClientRequest(payload);
    } catch (const wire::Error& e) {
        // The client is told why, under the id the request shows when it can be read.
        host::Relay::RequestIdReader reader;
        reader.feed(payload);
        const std::string id = reader.idText();
        if (id != "null") {
            const auto value = wire::parseJson(id);
            expect(!value.is_object() && !value.is_array(), "a recovered id is a scalar", id);
        }
        const auto reply = host::Relay::clientErrorPayload(id, e.what());
        expect(wire::parseJsonObject(reply).contains("error"), "a refusal is a JSON error reply",
               reply);
        expect(wire::jsonMemberText(reply, "id") == id, "a refusal carries the id it recovered",
               reply);
        return;
    }
    if (!rewritten.relayId) {
        expect(rewritten.payload == payload, "a request without an id is forwarded as it came");
        return;
    }
    // Only the ids' values differ, and each is the relay id.
    const std::string relayId = wire::quoteJsonString(*rewritten.relayId);
    const auto ids = wire::jsonMemberSpans(payload, "id");
    const auto forwardedIds = wire::jsonMemberSpans(rewritten.payload, "id");
    expect(!ids.empty() && ids.size() == forwardedIds.size(), "every id is replaced");
    std::string restored;
    std::size_t from = 0;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        expect(textOf(rewritten.payload, forwardedIds[i]) == relayId,
               "a request goes out under its relay id", rewritten.payload);
        restored += rewritten.payload.substr(from, forwardedIds[i].begin - from);
        restored += textOf(payload, ids[i]);
        from = forwardedIds[i].end;
    }
    restored += rewritten.payload.substr(from);
    expect(restored == payload, "a forwarded request keeps every byte but its ids",
           rewritten.payload);
    expect(rewritten.originalId == textOf(payload, ids.back()),
           "the id kept for the reply is the one a decoder reads");
    auto forwarded = wire::parseJsonObject(rewritten.payload);
    auto original = wire::parseJsonObject(payload);
    expect(forwarded.at("id") == boost::json::value(*rewritten.relayId),
           "the extension reads the relay id");
    forwarded["id"] = original.at("id");
    expect(forwarded == original, "the extension reads every other member as the client wrote it");

    // The extension's reply comes back with the client's id as the client wrote it, and every
    // other byte as the extension wrote it.
    const std::string reply = R"({"id":)" + relayId + R"(, "result":)" + payload + "}";
    expect(host::Relay::restoreClientId(reply, rewritten.originalId) ==
               R"({"id":)" + rewritten.originalId + R"(, "result":)" + payload + "}",
           "a reply carries the client's id");
    const auto error = host::Relay::clientErrorPayload(rewritten.originalId, "failed");
    expect(wire::jsonMemberText(error, "id") == rewritten.originalId,
           "an error reply carries the client's id", error);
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

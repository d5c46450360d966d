#pragma once
// The envelope of the runtime protocol: one compact JSON object a line, both ways.

#include "JSONValue.h"
#include "RuntimeEvent.h"

#include <boost/json/monotonic_resource.hpp>
#include <boost/json/parser.hpp>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace torvane::runtime {

// App to host: asks the host to run a runtime method.
struct RequestMessage {
    std::string id;
    std::string method;
    std::optional<JSONValue> params; // left out when absent; a present null is written

    boost::json::value toJSON() const;
    // The same object as compact JSON text, written straight from the parameters' tree.
    std::string text() const;
};

// Host to app: a "response", an "event" or a "platform.request" (other kinds decode and are
// then ignored).
struct IncomingMessage {
    std::string kind;
    std::optional<std::string> id;
    std::optional<bool> ok;
    std::optional<std::string> method;
    std::optional<JSONValue> result;
    std::optional<std::string> error;
    std::optional<RuntimeEvent> event;
    std::optional<JSONValue> params;

    // Reads one decoded line. A listed member of the wrong JSON type fails the whole message; a
    // null member counts as absent; unlisted members are ignored. Throws
    // contracts::DecodingError.
    static IncomingMessage decode(boost::json::value&& line);
    // Parses and reads one line (without its line feed).
    static IncomingMessage decodeLine(std::string_view line);
};

// Parses and reads the lines of one output, one after another, as the reader does. A line is
// parsed into an arena that the next line reuses: no allocation per value, and nothing to free
// value by value. A result or parameters taken from the line are copied out into storage of
// their own.
class MessageDecoder {
public:
    MessageDecoder();
    // Throws contracts::DecodingError, as IncomingMessage::decode.
    IncomingMessage decode(std::string_view line);

private:
    static constexpr std::size_t firstBlock = 64 * 1024;
    std::unique_ptr<unsigned char[]> buffer_;
    // Made anew for each line: release() of this Boost version keeps the grown block size, so
    // every line larger than the first block would ask for twice the memory of the one before.
    std::optional<boost::json::monotonic_resource> arena_;
    boost::json::parser parser_;
};

// App to host: the answer to one "platform.request".
struct PlatformResponseMessage {
    std::string id;
    bool ok = false;
    std::optional<JSONValue> result;  // left out when absent
    std::optional<std::string> error; // left out when absent

    boost::json::value toJSON() const;
};

// App to host: an event of a capture session, pushed unasked.
template <class Event>
struct PlatformEventMessage {
    std::string sessionId;
    Event event;

    boost::json::value toJSON() const {
        boost::json::object out;
        out["kind"] = "platform.event";
        out["sessionId"] = sessionId;
        out["event"] = contracts::encode(event);
        return out;
    }
};

} // namespace torvane::runtime

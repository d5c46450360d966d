#pragma once
// An event pushed by the runtime host.

#include "JSONValue.h"

#include <array>
#include <string>
#include <string_view>

namespace torvane::runtime {

// One event object of an "event" line: its "type" names the event, its payload members stand
// beside "type". Decoding checks the name against the events the app knows; the payload is kept
// as the untyped event object until each event's own record decodes it here.
struct RuntimeEvent {
    std::string type;
    JSONValue object; // the whole event object, "type" included

    // The twenty event names, matched exactly.
    static const std::array<std::string_view, 20>& eventTypes();

    // Fails with contracts::DecodingError when the value is not an object, has no string
    // "type", or names an event the app does not know.
    static RuntimeEvent decode(boost::json::value&& value, contracts::CodingPath& path);
};

} // namespace torvane::runtime

#pragma once
// Times from the runtime host as the user reads them.

#include <QString>
#include <string>

namespace torvane::capture {

// An abbreviated date and a short time in the user's locale and time zone; the text as received
// when it is no RFC 3339 timestamp (the app's one reader, messages::parseTimestamp).
QString timestampText(const std::string& text);

} // namespace torvane::capture

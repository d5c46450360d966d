#pragma once
// Times from the runtime host as the user reads them.

#include <QDateTime>
#include <QString>
#include <optional>
#include <string>

namespace torvane::capture {

// ISO-8601, read with fractional seconds first, then without; none when neither reads.
std::optional<QDateTime> parseTimestamp(const std::string& text);
// An abbreviated date and a short time in the user's locale and time zone; the text as received
// when it is no ISO-8601 timestamp.
QString timestampText(const std::string& text);

} // namespace torvane::capture

#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace torvane::host {

using SystemClock = std::chrono::system_clock;
using SysTime = std::chrono::time_point<SystemClock, std::chrono::nanoseconds>;

// RFC 3339 in UTC with up to nine fractional digits (trailing zeros dropped) and "Z".
std::string formatTimeRFC3339Nano(SysTime t);
// RFC 3339 in UTC with milliseconds, for log lines.
std::string formatTimeMillis(SysTime t);
// Reads RFC 3339 text with or without fractional seconds, "Z" or a numeric offset.
std::optional<SysTime> parseTimeRFC3339(std::string_view text);

} // namespace torvane::host

#pragma once
// The app's one reader of the times the runtime host writes: RFC 3339 internet date-times,
// with or without fractional seconds. Nothing looser is taken: a date alone, a time without a
// zone, a week date or free text gives none, so two readings are always instants that compare
// as instants, never texts that happen to sort.
//
// No Qt: every area can use it, down to the records and the link.

#include <chrono>
#include <optional>
#include <string_view>

namespace torvane::messages {

// A point in time, to the microsecond (finer fractions are cut off).
using Instant = std::chrono::sys_time<std::chrono::microseconds>;

// "2025-06-01T08:15:30Z", "2025-06-01T08:15:30.250Z", "2025-06-01T10:15:30+02:00": a full date,
// "T", hours, minutes and seconds, an optional fraction of one or more digits, and "Z" or a
// signed hours:minutes offset ("t" and "z" as RFC 3339 allows). None for anything else, and for
// a field out of its range (a 31st of April, hour 24, a leap second, an offset past 23:59).
std::optional<Instant> parseTimestamp(std::string_view text);

} // namespace torvane::messages

#pragma once
// Small helpers the chat model's parts share.

#include <string>

namespace torvane::chat {

// A time of the host (RFC 3339, read by the app's one reader, messages::parseTimestamp) in
// seconds since 1970; a text that is no such time (a date alone, a time without its zone) is
// the distant past.
double chatTime(const std::string& text);

// The text without white space and line breaks at either end (Unicode's, not only ASCII's).
std::string trimmedText(const std::string& text);

} // namespace torvane::chat

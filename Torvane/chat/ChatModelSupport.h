#pragma once
// Small helpers the chat model's parts share.

#include <string>

namespace torvane::chat {

// A time of the host (ISO-8601, read without and then with fractional seconds; no zone means
// UTC) in seconds since 1970; a text that reads as neither is the distant past.
double chatTime(const std::string& text);

// The text without white space and line breaks at either end (Unicode's, not only ASCII's).
std::string trimmedText(const std::string& text);

} // namespace torvane::chat

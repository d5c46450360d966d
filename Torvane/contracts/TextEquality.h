#pragma once
// Equality of contract text: two strings are equal when they hold the same characters under
// Unicode canonical equivalence, so a precomposed "é" equals "e" followed by a combining acute.
// No case folding, trimming or other normalisation takes place.

#include <string_view>

namespace torvane::contracts {

// Both arguments are UTF-8. Byte-equal strings are equal without further work; only strings
// that differ in their bytes and hold non-ASCII text are normalised to compare them. Text that
// is not valid UTF-8 compares by its bytes.
bool textEquals(std::string_view a, std::string_view b);

} // namespace torvane::contracts

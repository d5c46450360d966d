#pragma once
// The failures of the overlay cards that a card shows, each carrying its user-facing text.

#include <stdexcept>
#include <string>

namespace torvane::overlays {

class OverlaysError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A suggestion that could not be started from its card: the feed's last error, or the fixed
// text when the feed has none.
class SuggestionExecutionError : public OverlaysError {
public:
    static constexpr const char* domain = "SuggestionExecution";
    static constexpr int code = 1;
    static constexpr const char* defaultText = "Execution could not be started.";

    explicit SuggestionExecutionError(const std::string& text)
        : OverlaysError(text.empty() ? defaultText : text) {}
};

} // namespace torvane::overlays

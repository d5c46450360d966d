#include "platform/selection/SelectionDesktop.h"

namespace torvane::platform::selection {

std::optional<std::string> SimulatedSelectionDesktop::primary(std::int32_t pid,
                                                              std::uint32_t pressTime,
                                                              std::chrono::milliseconds) {
    ++asked;
    if (!selection || selection->silent || selection->owner != pid ||
        (pressTime != 0 && selection->since < pressTime)) {
        return std::nullopt;
    }
    return selection->text;
}

} // namespace torvane::platform::selection

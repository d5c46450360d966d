#include "Torvane/kit/OverlayTimers.h"

#include "Torvane/runtime/ContinuousTimerSource.h"

namespace torvane::messages {

OverlayTimers* OverlayTimers::system() {
    static auto* timers = new OverlayTimers(std::make_shared<runtime::SystemTimerSource>());
    return timers;
}

OverlayTimers* OverlayTimers::continuous() {
    static auto* timers = new OverlayTimers(std::make_shared<runtime::ContinuousTimerSource>());
    return timers;
}

} // namespace torvane::messages

#include "moc_OverlayTimers.cpp" // NOLINT(bugprone-suspicious-include)

#pragma once
// Diagnostic timing lines, the pacing settings of synthetic input, and a blocking poll.

#include "platform/clock/Clock.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace kinesto {

using Environment = std::map<std::string, std::string>;

// The variables of this process.
Environment processEnvironment();

// A Boolean switch that is off unless set: trimmed and lower-cased, "1", "true", "yes" or
// "on" turn it on.
bool switchIsOn(const std::optional<std::string>& value);

namespace TimingLog {

// Read once from KINESTO_DEBUG_TIMING on first use; may be assigned afterwards.
bool enabled();
void setEnabled(bool on);
// Where timing lines go (standard error unless replaced); for tests.
void setSink(std::function<void(std::string_view)> sink);
// "[kinesto] timing <label> <ms>ms\n"
std::string line(std::string_view label, double milliseconds);
// Writes the line for a step that started at `since` (a reading of `clock`).
void log(std::string_view label, double since,
         torvane::platform::Clock& clock = torvane::platform::SystemClock::shared());

// Runs the body and logs its duration on every way out, a thrown error included.
template <class Body>
auto measure(std::string_view label, Body&& body,
             torvane::platform::Clock& clock = torvane::platform::SystemClock::shared()) {
    struct Guard {
        std::string_view label;
        double start;
        torvane::platform::Clock& clock;
        ~Guard() { log(label, start, clock); }
    } guard{label, clock.now(), clock};
    return body();
}

} // namespace TimingLog

namespace InputTiming {

// A millisecond setting in seconds: the default when absent or unparsable, 0 when negative.
double milliseconds(std::string_view name, double defaultMilliseconds,
                    const Environment& environment = processEnvironment());
// A plain factor read by the same rule, without the division.
double factor(std::string_view name, double defaultValue,
              const Environment& environment = processEnvironment());

inline constexpr double typeChunkDelayDefaultMilliseconds = 20;
inline constexpr double pressKeySettleDefaultMilliseconds = 100;

double typeChunkDelay();
double pressKeySettle();
double focusRecordSettle();
double skyClickDelayScale();

} // namespace InputTiming

// Polls `condition(elapsed)` every `interval` seconds until it holds (answers the elapsed
// seconds) or `timeout` passes (answers nothing). Blocks the calling thread.
std::optional<double>
waitUntil(double timeout, const std::function<bool(double)>& condition, double interval = 0.01,
          torvane::platform::Clock& clock = torvane::platform::SystemClock::shared());

} // namespace kinesto

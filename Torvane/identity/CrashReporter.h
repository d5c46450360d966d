#pragma once
// Reports a crash of the previous run: on a fatal signal the process writes where it crashed
// (the return addresses of the stack and the images they lie in) to a file, and the next run's
// analytics client sends it as an "$exception" event, which the outgoing hook reduces to
// positions only.

#include "Torvane/identity/AnalyticsClient.h"

#include <QString>
#include <optional>

namespace torvane::identity::CrashReporter {

// Installs the handlers of the fatal signals; the report goes to `path`. Once per process.
void install(const QString& path);

// The "$exception" properties of the report at `path`, removing the file; none when there is
// no report.
std::optional<Properties> takeReport(const QString& path);

} // namespace torvane::identity::CrashReporter

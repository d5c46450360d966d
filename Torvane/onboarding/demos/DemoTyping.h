#pragma once
// Types a text into a scene: hands `setter` ever longer prefixes, one whole character (grapheme
// cluster) more each time, waiting `every` seconds after each, the last included. An empty text
// calls nothing and waits nothing. A stopped run ends it at its current wait with the last prefix
// left in place (DemoCancelled). GUI thread only.

#include "Torvane/onboarding/demos/DemoRun.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <qcoro/qcorotask.h>

namespace torvane::onboarding::demos {

inline constexpr double defaultTypingInterval = 0.05;

// The text's prefixes that end on character boundaries, shortest first (none for "").
QStringList demoPrefixes(const QString& text);

QCoro::Task<> demoType(DemoRun& run, QString text, double every,
                       std::function<void(const QString&)> setter);

} // namespace torvane::onboarding::demos

#include "Torvane/onboarding/demos/DemoTyping.h"

#include <QTextBoundaryFinder>
#include <utility>

namespace torvane::onboarding::demos {

QStringList demoPrefixes(const QString& text) {
    QStringList prefixes;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.toStart();
    for (qsizetype end = finder.toNextBoundary(); end > 0; end = finder.toNextBoundary()) {
        prefixes << text.left(end);
    }
    return prefixes;
}

QCoro::Task<> demoType(DemoRun& run, QString text, double every,
                       std::function<void(const QString&)> setter) {
    // Each prefix is a copy: the setter may keep it, and the text outlives nothing of the call.
    const QStringList prefixes = demoPrefixes(text);
    for (const QString& prefix : prefixes) {
        setter(prefix);
        co_await run.pause(every);
    }
}

} // namespace torvane::onboarding::demos

#include "Torvane/settings/experiments/ExperimentsText.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace torvane::settings::experiments {

namespace {

// A whole number cut toward zero, held inside the range of a 64-bit number.
std::int64_t whole(double value) {
    if (!std::isfinite(value)) {
        return 0;
    }
    constexpr double limit = 9.2e18;
    return static_cast<std::int64_t>(std::trunc(std::clamp(value, -limit, limit)));
}

} // namespace

double judgedSpeed(double stored) {
    return std::isfinite(stored) ? stored : defaultSwipeSpeed;
}

QString sliderText(double value, const QString& unit, const QLocale& locale) {
    // Two fraction digits at most, trailing zeros dropped.
    QString text = locale.toString(value, 'f', 2);
    const QString point = locale.decimalPoint();
    if (text.contains(point)) {
        while (text.endsWith(locale.zeroDigit())) {
            text.chop(locale.zeroDigit().size());
        }
        if (text.endsWith(point)) {
            text.chop(point.size());
        }
    }
    return unit.isEmpty() ? text : text + u' ' + unit;
}

QString percentText(double fraction) {
    return QString::number(whole(std::round(fraction * 100))) + u'%';
}

QString pointsText(double width) {
    return QString::number(whole(width)) + QStringLiteral(" pt");
}

QString reasoningLine(const std::optional<std::string>& model) {
    return model ? QStringLiteral("For ") + QString::fromStdString(*model)
                 : QStringLiteral("For the model, shown after the first ask");
}

QString markedCountText(std::size_t marked, std::size_t inPage) {
    QString text = QString::number(marked);
    if (inPage > 0) {
        text += QStringLiteral(" (%1 drawn by the page)").arg(inPage);
    }
    return text;
}

QString firstRunDueNote(FirstRunState state, const std::optional<std::int64_t>& counted) {
    switch (state) {
    case FirstRunState::seen:
        return QStringLiteral("Already chosen or put off.");
    case FirstRunState::due:
        return QStringLiteral("Due: it opens the next time Home does.");
    case FirstRunState::none:
        break;
    }
    if (!counted) {
        return QStringLiteral("Counted when the app launches, with folders on.");
    }
    return QStringLiteral("Not due: the last launch counted %1 chats.").arg(*counted);
}

QString padReading(double now, const std::optional<PadPass>& last, double threshold) {
    const auto n = QString::number(whole(now));
    const auto s = QString::number(whole(judgedSpeed(threshold)));
    if (!last) {
        return QStringLiteral("Now %1 pt/s \u00b7 puts away at %2 pt/s").arg(n, s);
    }
    const auto x = QString::number(whole(last->speed));
    if (last->putAway) {
        return QStringLiteral("Now %1 pt/s \u00b7 Last through it: %2 pt/s, put away").arg(n, x);
    }
    return QStringLiteral("Now %1 pt/s \u00b7 Last through it: %2 pt/s, too slow for %3 pt/s")
        .arg(n, x, s);
}

} // namespace torvane::settings::experiments

#include "Torvane/settings/sections/TimeBackContent.h"

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <limits>

namespace torvane::settings::TimeBackContent {

std::int64_t bounded(std::int64_t minutes) {
    return std::clamp(minutes, -maxMinutes, maxMinutes);
}

void Total::add(std::int64_t minutes) {
    std::int64_t sum = 0;
    if (__builtin_add_overflow(sum_, bounded(minutes), &sum)) {
        // Only past billions of runs; the total is bounded anyway.
        sum = sum_ < 0 ? std::numeric_limits<std::int64_t>::min()
                       : std::numeric_limits<std::int64_t>::max();
    }
    sum_ = sum;
}

Summary summary(const std::vector<contracts::RevisionEntry>& entries) {
    Summary out;
    Total total;
    for (const auto& entry : entries) {
        if (entry.kind != contracts::FluffyKind::execution ||
            entry.status != contracts::ExecutionStatus::succeeded || !entry.timeSavedMinutes) {
            continue;
        }
        total.add(*entry.timeSavedMinutes);
        out.runs += 1;
    }
    out.minutes = total.value();
    return out;
}

namespace {

QString part(std::int64_t n, const char* unit) {
    return QString::number(n) + QLatin1Char(' ') + QLatin1String(unit) +
           (n == 1 ? QString() : QStringLiteral("s"));
}

} // namespace

QString formatted(std::int64_t minutes, QDate from) {
    minutes = bounded(minutes);
    const bool negative = minutes < 0;
    const std::int64_t total = negative ? -minutes : minutes;
    QStringList parts;
    if (total < 1440) {
        if (total / 60 > 0) {
            parts << part(total / 60, "hour");
        }
        if (total % 60 > 0 || parts.isEmpty()) {
            parts << part(total % 60, "minute");
        }
    } else {
        const std::int64_t hours = total / 60;
        std::int64_t days = hours / 24;
        const QDate end = from.addDays(days);
        // Whole years and then months on the calendar, stepped back from an estimate that is
        // never too few (a year has at least 365 days, a month 28), so the work stays the same
        // for any count.
        int years = int(days / 365);
        while (years > 0 && from.addYears(years) > end) {
            --years;
        }
        const QDate afterYears = from.addYears(years);
        int months = int(afterYears.daysTo(end) / 28);
        while (months > 0 && afterYears.addMonths(months) > end) {
            --months;
        }
        days = afterYears.addMonths(months).daysTo(end);
        const std::pair<std::int64_t, const char*> units[] = {{years, "year"},
                                                              {months, "month"},
                                                              {days / 7, "week"},
                                                              {days % 7, "day"},
                                                              {hours % 24, "hour"}};
        for (const auto& [n, unit] : units) {
            if (n > 0) {
                parts << part(n, unit);
            }
        }
    }
    QString text = parts.join(QStringLiteral(", "));
    return negative ? QLatin1Char('-') + text : text;
}

std::vector<Part> duration(std::int64_t minutes, QDate from) {
    static const QRegularExpression pair(QStringLiteral("(\\d+)\\s?([^\\d\\s,]+)"));
    std::vector<Part> out;
    auto matches = pair.globalMatch(formatted(minutes, from));
    while (matches.hasNext()) {
        const auto m = matches.next();
        out.push_back({m.captured(1), m.captured(2)});
    }
    return out;
}

} // namespace torvane::settings::TimeBackContent

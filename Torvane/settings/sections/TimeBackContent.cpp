#include "Torvane/settings/sections/TimeBackContent.h"

#include <QRegularExpression>
#include <QStringList>
#include <cstdlib>

namespace torvane::settings::TimeBackContent {

Summary summary(const std::vector<contracts::RevisionEntry>& entries) {
    Summary out;
    for (const auto& entry : entries) {
        if (entry.kind != contracts::FluffyKind::execution ||
            entry.status != contracts::ExecutionStatus::succeeded || !entry.timeSavedMinutes) {
            continue;
        }
        out.minutes += *entry.timeSavedMinutes;
        out.runs += 1;
    }
    return out;
}

namespace {

QString part(std::int64_t n, const char* unit) {
    return QString::number(n) + QLatin1Char(' ') + QLatin1String(unit) +
           (n == 1 ? QString() : QStringLiteral("s"));
}

} // namespace

QString formatted(std::int64_t minutes, QDate from) {
    const bool negative = minutes < 0;
    const std::int64_t total = std::llabs(minutes);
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
        std::int64_t years = 0;
        while (from.addYears(int(years + 1)) <= end) {
            ++years;
        }
        const QDate afterYears = from.addYears(int(years));
        std::int64_t months = 0;
        while (afterYears.addMonths(int(months + 1)) <= end) {
            ++months;
        }
        days = afterYears.addMonths(int(months)).daysTo(end);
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

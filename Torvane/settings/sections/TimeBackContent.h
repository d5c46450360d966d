#pragma once
// The time-back page's arithmetic: the minutes that the agent's succeeded runs saved, and a
// minute count split into number-and-unit pairs as a duration in words reads ("2 hours,
// 5 minutes" gives (2, hours) and (5, minutes)).

#include "Torvane/contracts/ChatRecords.h"

#include <QDate>
#include <QString>
#include <cstdint>
#include <utility>
#include <vector>

namespace torvane::settings::TimeBackContent {

// The most minutes a run, or all of them together, count for: a hundred years of 366 days. The
// host's values are bounded to it, so that a wild value neither overflows the sum nor makes a
// text of thousands of years.
inline constexpr std::int64_t maxMinutes = 100LL * 366 * 24 * 60;

// A count bounded to ±maxMinutes.
std::int64_t bounded(std::int64_t minutes);
// Adds up counts, each bounded first, in checked arithmetic; the total is bounded too.
class Total {
public:
    void add(std::int64_t minutes);
    std::int64_t value() const { return bounded(sum_); }

private:
    std::int64_t sum_ = 0;
};

struct Summary {
    std::int64_t minutes = 0;
    std::int64_t runs = 0;
    friend bool operator==(const Summary&, const Summary&) = default;
};

struct Part {
    QString number;
    QString unit;
    friend bool operator==(const Part&, const Part&) = default;
};

// Adds up the saved minutes of succeeded executions that report them, bounded as above; each
// counts as a run, whatever its minutes.
Summary summary(const std::vector<contracts::RevisionEntry>& entries);

// The duration in full words: hours and minutes below one day; years, months, weeks, days and
// hours from one day on, counted on the calendar from `from` (today by default). Zero parts are
// left out; nothing at all reads "0 minutes". Minutes beyond ±maxMinutes read as maxMinutes; the
// work does not grow with the count.
QString formatted(std::int64_t minutes, QDate from = QDate::currentDate());
// The (number, unit) pairs of the formatted duration, in order.
std::vector<Part> duration(std::int64_t minutes, QDate from = QDate::currentDate());

} // namespace torvane::settings::TimeBackContent

#include "Torvane/home/log/HomeLogEntries.h"

#include "Torvane/home/data/HomeModel.h"
#include "Torvane/home/log/HomeLogRules.h"

#include <QDateTime>
#include <QLocale>
#include <algorithm>
#include <cmath>

namespace torvane::home {

const std::string& HomeLogEntry::id() const {
    if (const auto* h = heading()) {
        return h->id;
    }
    return row()->item->id;
}

namespace HomeLogEntries {

namespace {

using Micro = Instant::duration;

QDateTime dayTime(Instant at, const QTimeZone& zone) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch());
    return QDateTime::fromMSecsSinceEpoch(ms.count(), zone);
}

Instant instant(const QDateTime& at) {
    return Instant(
        std::chrono::duration_cast<Micro>(std::chrono::milliseconds(at.toMSecsSinceEpoch())));
}

std::string counted(std::size_t n, const char* one, const char* many) {
    if (n == 1 && one) {
        return one;
    }
    return std::to_string(n) + many;
}

} // namespace

std::string dayID(Instant dayStart) {
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(dayStart.time_since_epoch()).count();
    return "day-" + std::to_string(seconds);
}

Instant startOfDay(Instant at, const QTimeZone& zone) {
    const auto day = dayTime(at, zone).date();
    const QDateTime start = day.startOfDay(zone);
    return start.isValid() ? instant(start) : at;
}

Instant endOfDay(Instant dayStart, const QTimeZone& zone) {
    const auto day = dayTime(dayStart, zone).date().addDays(1);
    const QDateTime end = day.startOfDay(zone);
    // A day the calendar cannot delimit lasts 86,400 seconds.
    return end.isValid() ? instant(end) : dayStart + std::chrono::seconds(86400);
}

std::string longDate(Instant day, const QTimeZone& zone) {
    return QLocale()
        .toString(dayTime(day, zone).date(), QStringLiteral("dddd, MMMM d"))
        .toStdString();
}

std::vector<HomeLogEntry> entries(std::vector<HomeLogRow> rows, const DayLog& log) {
    const auto today = startOfDay(log.now, log.zone);
    const auto yesterday = startOfDay(today - std::chrono::hours(12), log.zone);

    std::vector<std::pair<Instant, std::size_t>> dated;
    std::vector<std::size_t> waiting;
    dated.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& item = *rows[i].item;
        if (log.isUpcoming && log.isUpcoming(item)) {
            continue;
        }
        if (log.waitsOnPerson && log.waitsOnPerson(item)) {
            waiting.push_back(i);
            continue;
        }
        dated.emplace_back(rows[i].start, i);
    }
    std::stable_sort(dated.begin(), dated.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });

    struct Day {
        Instant date;
        std::vector<std::size_t> rows;
    };
    std::vector<Day> days;
    Instant end = Instant::min();
    for (const auto& [start, index] : dated) {
        if (days.empty() || start >= end) {
            const auto dayStart = startOfDay(start, log.zone);
            end = endOfDay(dayStart, log.zone);
            days.push_back({dayStart, {}});
        }
        days.back().rows.push_back(index);
    }
    if (!(log.narrowing && !rows.empty())) {
        const bool hasToday =
            std::any_of(days.begin(), days.end(), [&](const Day& d) { return d.date == today; });
        if (!hasToday) {
            const auto later = std::find_if(days.begin(), days.end(),
                                            [&](const Day& d) { return d.date > today; });
            days.insert(later, Day{today, {}});
        }
    }

    std::vector<HomeLogEntry> out;
    out.reserve(rows.size() + days.size() + 4);
    for (const auto& day : days) {
        HomeLogHeading h{dayID(day.date), {}, std::nullopt, day.date};
        if (day.date == today || day.date == yesterday) {
            h.title = day.date == today ? "Today" : "Yesterday";
            h.detail = longDate(day.date, log.zone);
        } else {
            h.title = longDate(day.date, log.zone);
        }
        out.push_back({std::move(h)});
        for (const auto index : day.rows) {
            out.push_back({std::move(rows[index])});
        }
    }
    if (!waiting.empty()) {
        std::stable_sort(waiting.begin(), waiting.end(), [&](std::size_t a, std::size_t b) {
            return rows[a].start < rows[b].start;
        });
        out.push_back({HomeLogHeading{"needs-you", "Needs you", std::nullopt, std::nullopt}});
        for (const auto index : waiting) {
            out.push_back({std::move(rows[index])});
        }
    }
    return out;
}

std::vector<HomeLogEntry>
savedEntries(std::vector<HomeLogRow> rows,
             const std::function<std::optional<Instant>(const HomeItem&)>& savedAt) {
    std::vector<std::pair<std::optional<Instant>, HomeLogRow*>> sorted;
    sorted.reserve(rows.size());
    for (auto& r : rows) {
        sorted.emplace_back(savedAt ? savedAt(*r.item) : std::nullopt, &r);
    }
    // Rows without a known save time count as saved now: after every known one.
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
        if (!a.first || !b.first) {
            return a.first.has_value() && !b.first.has_value();
        }
        return *a.first < *b.first;
    });
    std::vector<HomeLogEntry> out;
    out.reserve(rows.size() + 1);
    out.push_back({HomeLogHeading{
        "saved", "Saved",
        rows.empty() ? std::nullopt : std::optional(counted(rows.size(), "1 thread", " threads")),
        std::nullopt}});
    for (const auto& [at, r] : sorted) {
        out.push_back({std::move(*r)});
    }
    return out;
}

std::vector<HomeLogEntry> scheduledEntries(std::vector<HomeLogRow> rows) {
    std::vector<HomeLogRow*> sorted;
    sorted.reserve(rows.size());
    for (auto& r : rows) {
        sorted.push_back(&r);
    }
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto* a, const auto* b) { return a->start < b->start; });
    std::vector<HomeLogEntry> out;
    out.reserve(rows.size() + 1);
    out.push_back({HomeLogHeading{
        "schedule", "Schedule",
        rows.empty() ? std::nullopt : std::optional(counted(rows.size(), nullptr, " upcoming")),
        std::nullopt}});
    for (auto* r : sorted) {
        out.push_back({std::move(*r)});
    }
    return out;
}

std::optional<std::string> narrowing(bool isNarrowing, const std::string& query,
                                     const std::string& filterSummary, int filterCount) {
    if (!isNarrowing) {
        return std::nullopt;
    }
    std::string out;
    if (!query.empty()) {
        out = "Matching \u201c" + query + "\u201d";
    }
    if (filterCount >= 1 && !filterSummary.empty()) {
        out += (out.empty() ? "" : " \u00b7 ") + filterSummary;
    }
    return out.empty() ? std::nullopt : std::optional(out);
}

std::string detailLine(const std::optional<std::string>& detail,
                       const std::optional<std::string>& narrowing) {
    std::string out = detail.value_or("");
    if (narrowing) {
        out += (detail ? " \u00b7 " : "") + *narrowing;
    }
    return out;
}

HomeLogEmpty empty(const EmptyInput& in) {
    if (!in.query.empty() || in.resultsOnly) {
        return {"No matches", "Try different words or filters"};
    }
    if (in.showing == int(HomeModel::List::saved)) {
        return {"Nothing saved yet", "Chats you save for later show up here"};
    }
    if (in.showing == int(HomeModel::List::scheduled)) {
        return {"Nothing scheduled", "Your reminders and routines show up here before they run"};
    }
    if (in.foldersNarrow) {
        return {"Nothing in this folder", "Move chats here, or let Torvane file them"};
    }
    if (in.recorderOff.value_or(false)) {
        return {"Nothing yet today", "Turn on Torvane for suggestions"};
    }
    return {"Nothing yet today", "Your chats and Torvane's suggestions show up here"};
}

Built build(HomeModel& model, Instant now, const QTimeZone& zone) {
    auto rows = HomeLogRow::rows(model);
    if (model.isNarrowing()) {
        const auto match = model.narrowedMatch();
        std::erase_if(rows, [&](const HomeLogRow& r) { return !match(*r.item); });
    }
    const auto showing = model.showing();
    if (showing == HomeModel::List::saved) {
        std::erase_if(rows, [&](const HomeLogRow& r) {
            return !r.item->chatID || !model.chat().isSaved(*r.item->chatID);
        });
    } else if (showing == HomeModel::List::scheduled) {
        std::erase_if(rows, [&](const HomeLogRow& r) { return !model.isUpcoming(*r.item); });
    }
    Built built;
    built.rowCount = rows.size();
    switch (showing) {
    case HomeModel::List::all:
        built.entries = entries(
            rows,
            {now, zone, model.isNarrowing(), [&](const HomeItem& i) { return model.isUpcoming(i); },
             [&](const HomeItem& i) { return HomeLogRules::waitsOnPerson(model, i); }});
        break;
    case HomeModel::List::saved:
        built.entries =
            savedEntries(std::move(rows), [&](const HomeItem& i) -> std::optional<Instant> {
                if (!i.chatID) {
                    return std::nullopt;
                }
                const auto* s = model.chat().summary(*i.chatID);
                if (!s || !s->savedAt) {
                    return std::nullopt;
                }
                return homeDate(*s->savedAt);
            });
        break;
    case HomeModel::List::scheduled:
        built.entries = scheduledEntries(std::move(rows));
        break;
    }
    for (const auto& e : built.entries) {
        if (const auto* h = e.heading(); h && h->day) {
            built.days.push_back(*h->day);
        }
    }
    return built;
}

std::optional<Instant> nearestDay(const std::vector<Instant>& days, Instant day) {
    std::optional<Instant> best;
    for (const auto d : days) {
        const auto distance = d > day ? d - day : day - d;
        if (!best) {
            best = d;
            continue;
        }
        const auto bestDistance = *best > day ? *best - day : day - *best;
        if (distance < bestDistance || (distance == bestDistance && d < *best)) {
            best = d;
        }
    }
    return best;
}

std::optional<Instant> previousDay(const std::vector<Instant>& days, Instant day) {
    std::optional<Instant> out;
    for (const auto d : days) {
        if (d < day && (!out || d > *out)) {
            out = d;
        }
    }
    return out;
}

std::optional<Instant> nextDay(const std::vector<Instant>& days, Instant day) {
    std::optional<Instant> out;
    for (const auto d : days) {
        if (d > day && (!out || d < *out)) {
            out = d;
        }
    }
    return out;
}

} // namespace HomeLogEntries

} // namespace torvane::home

#pragma once
// The Home log as a list of entries: the day log (one heading a calendar day, the chats that wait
// on the person gathered under a last heading "Needs you"), the saved chats and the scheduled
// suggestions, each under its heading; the words of the headings, of the narrowing and of the
// empty state.
//
// GUI thread only.

#include "Torvane/contracts/HeapOptional.h"
#include "Torvane/home/log/HomeLogRow.h"

#include <QTimeZone>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace torvane::home {

class HomeModel;
struct HomeLogSources;

struct HomeLogHeading {
    std::string id;
    std::string title;
    std::optional<std::string> detail{};
    // The start of the day the heading opens; none for the other headings.
    std::optional<Instant> day{};
    friend bool operator==(const HomeLogHeading&, const HomeLogHeading&) = default;
};

struct HomeLogEntry {
    // A heading out of line: the log holds an entry for every chat, and a row is half a heading's
    // size. Never an empty box: an entry made without a value is an empty heading.
    std::variant<HeapOptional<HomeLogHeading>, HomeLogRow> value{HomeLogHeading{}};

    bool isRow() const { return std::holds_alternative<HomeLogRow>(value); }
    const HomeLogRow* row() const { return std::get_if<HomeLogRow>(&value); }
    const HomeLogHeading* heading() const {
        const auto* held = std::get_if<HeapOptional<HomeLogHeading>>(&value);
        return held ? &**held : nullptr;
    }
    // The heading's id, or the row's item id.
    const std::string& id() const;
};

// What the log shows when no row is left.
struct HomeLogEmpty {
    std::string title;
    std::string detail;
    friend bool operator==(const HomeLogEmpty&, const HomeLogEmpty&) = default;
};

namespace HomeLogEntries {

// "day-" and the whole seconds from 1970 to the day's start (negative before 1970).
std::string dayID(Instant dayStart);
// The start of the day holding `at`, and of the day after it.
Instant startOfDay(Instant at, const QTimeZone& zone);
Instant endOfDay(Instant dayStart, const QTimeZone& zone);
// "Friday, December 18": the weekday and the month in full, the day of the month.
std::string longDate(Instant day, const QTimeZone& zone);

struct DayLog {
    Instant now{};
    QTimeZone zone = QTimeZone::systemTimeZone();
    // Narrowed: a day without rows is shown only while nothing is left at all.
    bool narrowing = false;
    std::function<bool(const HomeItem&)> isUpcoming;
    std::function<bool(const HomeItem&)> waitsOnPerson;
};
// The day log: days in time order (today always, unless narrowed rows exist), then "Needs you".
std::vector<HomeLogEntry> entries(std::vector<HomeLogRow> rows, const DayLog& log);
// The saved chats by the time they were saved (unknown times last), under "Saved".
std::vector<HomeLogEntry>
savedEntries(std::vector<HomeLogRow> rows,
             const std::function<std::optional<Instant>(const HomeItem&)>& savedAt);
// The upcoming suggestions by show time, under "Schedule".
std::vector<HomeLogEntry> scheduledEntries(std::vector<HomeLogRow> rows);

// The words that say how the list is narrowed, joined by " · "; none when it is not.
std::optional<std::string> narrowing(bool isNarrowing, const std::string& query,
                                     const std::string& filterSummary, int filterCount);
// A heading's secondary line: its detail and the narrowing, those present, joined by " · ".
std::string detailLine(const std::optional<std::string>& detail,
                       const std::optional<std::string>& narrowing);

struct EmptyInput {
    std::string query;
    bool resultsOnly = false;
    int showing = 0; // HomeModel::List
    bool foldersNarrow = false;
    // The recorder is stopped or paused; none while its state is unknown.
    std::optional<bool> recorderOff{};
};
HomeLogEmpty empty(const EmptyInput& input);

// The log as the view lists it: the model's rows narrowed, kept to the list shown and grouped.
struct Built {
    std::vector<HomeLogEntry> entries;
    // The day of each day heading, in list order.
    std::vector<Instant> days;
    std::size_t rowCount = 0;
};
Built build(HomeModel& model, Instant now, const QTimeZone& zone = QTimeZone::systemTimeZone());

// The day of `days` nearest to `day` (the earlier of two as near); none when there is none.
std::optional<Instant> nearestDay(const std::vector<Instant>& days, Instant day);
// The days before and after `day`.
std::optional<Instant> previousDay(const std::vector<Instant>& days, Instant day);
std::optional<Instant> nextDay(const std::vector<Instant>& days, Instant day);

} // namespace HomeLogEntries

} // namespace torvane::home

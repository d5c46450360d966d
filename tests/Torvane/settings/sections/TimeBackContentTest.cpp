// The time-back arithmetic, by tables: which runs count, and a minute count in words.

#include "Torvane/settings/sections/TimeBackContent.h"

#include "Torvane/settings/sections/TimeBackText.h"

#include <QVariantMap>
#include <gtest/gtest.h>
#include <limits>

using namespace torvane::settings;
using torvane::contracts::ExecutionStatus;
using torvane::contracts::FluffyKind;
using torvane::contracts::RevisionEntry;

namespace {

RevisionEntry entry(FluffyKind kind, std::optional<ExecutionStatus> status,
                    std::optional<std::int64_t> minutes) {
    RevisionEntry e;
    e.kind = kind;
    e.status = status;
    e.timeSavedMinutes = minutes;
    return e;
}

} // namespace

TEST(TimeBackContentTest, OnlySucceededExecutionsWithMinutesCount) {
    using K = FluffyKind;
    using S = ExecutionStatus;
    struct Case {
        const char* name;
        std::vector<RevisionEntry> entries;
        TimeBackContent::Summary summary;
    };
    const Case cases[] = {
        {"none", {}, {0, 0}},
        {"no minutes", {entry(K::execution, S::succeeded, std::nullopt)}, {0, 0}},
        {"zero minutes count a run", {entry(K::execution, S::succeeded, 0)}, {0, 1}},
        {"suggestions never count", {entry(K::suggestion, S::succeeded, 30)}, {0, 0}},
        {"other states",
         {entry(K::execution, S::failed, 5), entry(K::execution, S::running, 5),
          entry(K::execution, std::nullopt, 5)},
         {0, 0}},
        {"added as given",
         {entry(K::execution, S::succeeded, 20), entry(K::execution, S::succeeded, -5),
          entry(K::execution, S::succeeded, 45)},
         {60, 3}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TimeBackContent::summary(c.entries), c.summary) << c.name;
    }
}

TEST(TimeBackContentTest, MinutesSplitIntoNumberAndUnitPairs) {
    using P = TimeBackContent::Part;
    const QDate from(2026, 3, 1);
    struct Case {
        std::int64_t minutes;
        std::vector<P> pairs;
    };
    const Case cases[] = {
        {0, {{"0", "minutes"}}},
        {1, {{"1", "minute"}}},
        {59, {{"59", "minutes"}}},
        {60, {{"1", "hour"}}},
        {125, {{"2", "hours"}, {"5", "minutes"}}},
        {1439, {{"23", "hours"}, {"59", "minutes"}}},
        {1440, {{"1", "day"}}},
        // From one day on, minutes are left out and weeks and months appear.
        {1440 + 61, {{"1", "day"}, {"1", "hour"}}},
        {8 * 1440, {{"1", "week"}, {"1", "day"}}},
        {31 * 1440 + 120, {{"1", "month"}, {"2", "hours"}}},
        {366 * 1440, {{"1", "year"}, {"1", "day"}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TimeBackContent::duration(c.minutes, from), c.pairs)
            << c.minutes << ": " << TimeBackContent::formatted(c.minutes, from).toStdString();
    }
    EXPECT_EQ(TimeBackContent::formatted(1439, from), "23 hours, 59 minutes");
}

TEST(TimeBackContentTest, TheViewsTexts) {
    EXPECT_EQ(TimeBackText::savedHelp(1), "Estimated time saved: 1 minute");
    EXPECT_EQ(TimeBackText::savedHelp(90), "Estimated time saved: 90 minutes");
    EXPECT_EQ(TimeBackText::runsLine(1), "Estimated across 1 completed execution · All time");
    EXPECT_EQ(TimeBackText::runsLine(4), "Estimated across 4 completed executions · All time");
    EXPECT_EQ(TimeBackText::symbol("folder"), "folder");
    EXPECT_EQ(TimeBackText::symbol("no.such.symbol"), "sparkles");
    const auto pairs = TimeBackText::pairs(125);
    ASSERT_EQ(pairs.size(), 2);
    EXPECT_EQ(pairs[1].toMap()["unit"], "minutes");
}

TEST(TimeBackContentTest, WildValuesFromTheHostAreBoundedAndReadInAFewSteps) {
    using K = FluffyKind;
    using S = ExecutionStatus;
    const auto max = TimeBackContent::maxMinutes;
    constexpr auto huge = std::numeric_limits<std::int64_t>::max();
    constexpr auto least = std::numeric_limits<std::int64_t>::min();
    struct Case {
        const char* name;
        std::vector<std::int64_t> minutes;
        std::int64_t sum;
    };
    const Case cases[] = {
        {"one run of 1e15 minutes", {1'000'000'000'000'000}, max},
        {"runs whose sum overflows", {huge, huge, 5}, max},
        {"the least value", {least, least}, -max},
        {"a wild value among ordinary ones", {30, huge, -huge, 45}, 75},
        {"just within the bound", {max - 1, 1}, max},
    };
    for (const auto& c : cases) {
        std::vector<RevisionEntry> entries;
        for (const auto m : c.minutes) {
            entries.push_back(entry(K::execution, S::succeeded, m));
        }
        const auto summary = TimeBackContent::summary(entries);
        EXPECT_EQ(summary.minutes, c.sum) << c.name;
        EXPECT_EQ(summary.runs, std::int64_t(c.minutes.size())) << c.name;
    }
    // The text of any count, however large, from the bounded count; the calendar from a fixed
    // day, with its leap years.
    const QDate from(2026, 3, 1);
    const QString hundred = TimeBackContent::formatted(max, from);
    EXPECT_TRUE(hundred.startsWith("100 years")) << hundred.toStdString();
    for (const auto wild : {huge, least + 1, least, std::int64_t(1'000'000'000'000'000)}) {
        const auto text = TimeBackContent::formatted(wild, from);
        EXPECT_EQ(text, wild < 0 ? "-" + hundred : hundred) << wild;
    }
    // The steps back from the estimate land on the calendar's own answer.
    using P = TimeBackContent::Part;
    EXPECT_EQ(TimeBackContent::duration((365 + 365 + 366) * 1440, QDate(2026, 1, 1)),
              (std::vector<P>{{"3", "years"}}));
    EXPECT_EQ(TimeBackContent::duration(365 * 1440, QDate(2027, 6, 1)),
              (std::vector<P>{{"11", "months"}, {"4", "weeks"}, {"2", "days"}}));
    EXPECT_EQ(TimeBackContent::duration(28 * 1440, QDate(2026, 2, 1)),
              (std::vector<P>{{"1", "month"}}));
}

// The generation details page's texts, by table, and the page's model over a feed: its sections,
// its lists and the countdowns that tick on injected timers while the page shows.

#include "Torvane/suggestions/GenerationDetails.h"

#include "Torvane/capture/TimestampText.h"
#include "tests/Torvane/suggestions/SuggestionsHarness.h"
#include "tests/Torvane/suggestions/SuggestionsProbe.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace torvane;
using namespace torvane::suggestions;
using namespace torvane::suggestions::testing;
using contracts::AutoRun;
using contracts::SlowSchedule;
using contracts::SuggestionsSnapshot;
using messages::Instant;

namespace {

Instant at(const char* text) {
    return *messages::parseTimestamp(text);
}

std::string dateOf(const char* text) {
    return capture::timestampText(text).toStdString();
}

TEST(GenerationDetailsTest, TheTextsOfTheRows) {
    SuggestionsSnapshot s;
    struct Events {
        std::int64_t threshold, pending;
        const char* shown;
    };
    for (const auto& e : {Events{20, 3, "17"}, Events{5, 7, "0"}, Events{5, 5, "0"}}) {
        s.eventThreshold = e.threshold;
        s.pendingEventCount = e.pending;
        EXPECT_EQ(GenerationText::eventsUntilNextQuery(s), e.shown);
    }

    const auto now = at("2026-03-01T10:00:00Z");
    struct Timer {
        std::optional<std::string> when;
        const char* shown;
    };
    for (const auto& t :
         {Timer{std::nullopt, "Not scheduled"}, Timer{"soon", "Not scheduled"},
          Timer{"2026-03-01T10:04:32Z", "4:32"}, Timer{"2026-03-01T10:00:00.400Z", "0:01"},
          Timer{"2026-03-01T11:02:03Z", "1:02:03"}, Timer{"2026-03-01T09:59:50+00:00", "0:10"}}) {
        SCOPED_TRACE(t.when.value_or("none"));
        EXPECT_EQ(GenerationText::countdown(t.when, now), t.shown);
    }

    struct Run {
        AutoRun run;
        std::string caption;
        bool red;
    };
    const auto created = dateOf("2026-03-01T09:00:00Z");
    const std::string dot = " \u00b7 ";
    for (const auto& r : std::vector<Run>{
             {{"2026-03-01T09:00:00Z", std::nullopt, "a", std::nullopt, "T"},
              "staged" + dot + created,
              false},
             {{"2026-03-01T09:00:00Z", "Timed out", "b", std::nullopt, "T"},
              "staged" + dot + created + dot + "Timed out",
              false},
             {{"2026-03-01T09:00:00Z", "No access", "c", "failed", "T"},
              "failed" + dot + created + dot + "No access",
              true},
             {{"2026-03-01T09:00:00Z", std::nullopt, "d", "Failed", "T"},
              "Failed" + dot + created,
              false},
             {{"yesterday", std::nullopt, "e", "done", "T"}, "done" + dot + "yesterday", false},
         }) {
        SCOPED_TRACE(r.run.id);
        EXPECT_EQ(GenerationText::autoRunCaption(r.run), r.caption);
        EXPECT_EQ(GenerationText::autoRunFailed(r.run), r.red);
    }

    SlowSchedule slow;
    EXPECT_EQ(GenerationText::slowStatus(slow), "Idle");
    EXPECT_EQ(GenerationText::lastPass(slow), "Never");
    slow.running = true;
    slow.lastRunAt = "not a time";
    EXPECT_EQ(GenerationText::slowStatus(slow), "Running");
    EXPECT_EQ(GenerationText::lastPass(slow), "not a time") << "shown as it came";
    slow.lastRunAt = "2026-03-01T09:00:00Z";
    EXPECT_EQ(GenerationText::lastPass(slow), dateOf("2026-03-01T09:00:00Z"));

    // Without a slow pass three sections; with one the auto runs are counted in the title.
    EXPECT_EQ(
        GenerationText::sectionTitles(s),
        (std::vector<std::string>{"Generation", "Agent reasoning (0)", "Latest agent prefill"}));
    s.slow = SlowSchedule{};
    s.slow->autoRuns.resize(3);
    s.reasoning.resize(2);
    EXPECT_EQ(GenerationText::sectionTitles(s),
              (std::vector<std::string>{"Generation", "Slow pass", "Auto runs (3)",
                                        "Agent reasoning (2)", "Latest agent prefill"}));
}

TEST(GenerationDetailsTest, ThePageFollowsTheFeedAndItsCountdownsTickWhileShown) {
    SuggestionsHarness h;
    auto& feed = *h.feed;
    GenerationDetails page;
    auto timers = std::make_shared<runtime::ManualTimerSource>();
    Instant now = at("2026-03-01T10:00:00Z");
    page.timers = timers;
    page.now = [&] { return now; };
    page.setFeed(&feed);
    EXPECT_FALSE(page.hasSnapshot());

    SuggestionsSnapshot s;
    s.eventThreshold = 20;
    s.pendingEventCount = 4;
    s.nextQueryAt = "2026-03-01T10:01:05Z";
    SuggestionsProbe::takeSnapshot(feed, s);
    EXPECT_TRUE(page.hasSnapshot());
    EXPECT_EQ(page.eventsUntilNextQuery(), "16");
    EXPECT_EQ(page.nextQuery(), "1:05");
    EXPECT_FALSE(page.hasSlow());
    EXPECT_EQ(page.reasoningTitle(), "Agent reasoning (0)");
    EXPECT_EQ(page.reasoning()->count(), 0);
    EXPECT_FALSE(page.hasPrefill());

    // The countdown ticks each second while the page shows, and stops when it goes.
    QSignalSpy ticks(&page, &GenerationDetails::timersChanged);
    page.setLive(true);
    now += std::chrono::seconds(1);
    timers->advance(std::chrono::seconds(1));
    EXPECT_EQ(page.nextQuery(), "1:04");
    EXPECT_EQ(ticks.count(), 1);
    page.setLive(false);
    now += std::chrono::seconds(1);
    timers->advance(std::chrono::seconds(5));
    EXPECT_EQ(page.nextQuery(), "1:04");
    EXPECT_EQ(timers->pendingCount(), 0u);

    // A slow pass with runs, reasoning and a load's prefill.
    s.slow = SlowSchedule{
        {AutoRun{"2026-03-01T09:00:00Z", "No access", "r1", "failed", "Mail"},
         AutoRun{"2026-03-01T09:10:00Z", std::nullopt, "r2", std::nullopt, "Calendar"}},
        std::nullopt,
        "2026-03-01T11:00:00Z",
        false};
    s.reasoning = {{"2026-03-01T09:30:00Z", "n1", "The person books rooms on Mondays."}};
    SuggestionsProbe::takeSnapshot(feed, s);
    EXPECT_TRUE(page.hasSlow());
    EXPECT_EQ(page.slowStatus(), "Idle");
    EXPECT_EQ(page.lastPass(), "Never");
    EXPECT_EQ(page.nextPass(), "59:58");
    EXPECT_EQ(page.autoRunsTitle(), "Auto runs (2)");
    ASSERT_EQ(page.autoRuns()->count(), 2);
    EXPECT_EQ(page.autoRuns()->get(0).value("title"), "Mail");
    EXPECT_TRUE(page.autoRuns()->get(0).value("failed").toBool());
    EXPECT_FALSE(page.autoRuns()->get(1).value("failed").toBool());
    EXPECT_EQ(page.reasoning()->get(0).value("text"), "The person books rooms on Mondays.");
    EXPECT_EQ(page.reasoning()->get(0).value("date").toString().toStdString(),
              dateOf("2026-03-01T09:30:00Z"));
    EXPECT_EQ(feed.firstReasoningID(), "n1");

    await(feed.generate());
    await(feed.load());
    EXPECT_TRUE(page.hasPrefill());
    EXPECT_EQ(page.prefill().toStdString(), feed.latestPrefill()->text);
}

} // namespace

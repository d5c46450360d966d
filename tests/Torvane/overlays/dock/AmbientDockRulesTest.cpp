// The rules a Home item's pill state gives the dock, the log and the cards: whether the rail may
// list it, how long a dismissal holds, which items the rail picks and in what order, the age
// limits, and the row that takes over when one leaves. Plain values, no model.

#include "Torvane/overlays/dock/DockItems.h"
#include "Torvane/overlays/dock/PillState.h"

#include <gtest/gtest.h>

using namespace torvane;
using namespace torvane::overlays;
using contracts::SuggestionClose;
using contracts::SuggestionPhase;
using contracts::ThreadPhase;
using V = PillState::Visibility;

namespace {

contracts::ThreadState threadIn(ThreadPhase phase) {
    contracts::ThreadState t;
    t.phase = phase;
    return t;
}

contracts::SuggestionState suggestionIn(SuggestionPhase phase,
                                        std::optional<SuggestionClose> close = std::nullopt) {
    contracts::SuggestionState s;
    s.phase = phase;
    s.close = close;
    return s;
}

home::Instant at(int seconds) {
    return home::Instant(std::chrono::seconds(1'800'000'000 + seconds));
}

} // namespace

TEST(AmbientDockRules, VisibilityAndDismissalVersionsFollowTheItemsActivity) {
    struct Case {
        const char* name;
        PillState state;
        V visibility;
        std::optional<std::string> railVersion;
        std::optional<std::string> cardVersion;
    };
    PillState idle;
    idle.activityVersion = "run-1|t1";
    idle.hasResult = true;
    auto running = idle;
    running.isRunning = true;
    auto asking = idle;
    asking.thread = threadIn(ThreadPhase::needsInput);
    auto dismissedIdle = idle;
    dismissedIdle.dismissedVersion = "run-1|t1";
    auto dismissedIdleNowRunning = dismissedIdle;
    dismissedIdleNowRunning.isRunning = true;
    auto dismissedRunning = running;
    dismissedRunning.dismissedVersion = "running|run-1|t1";
    auto dismissedRunningNowIdle = idle;
    dismissedRunningNowIdle.dismissedVersion = "running|run-1|t1";
    auto dismissedRunningNowAsking = asking;
    dismissedRunningNowAsking.dismissedVersion = "running|run-1|t1";
    PillState noVersion;
    auto archived = idle;
    archived.isHidden = true;
    auto archivedRunning = running;
    archivedRunning.isHidden = true;
    auto old = idle;
    old.activityDate = at(0);
    old.ageCutoff = at(1);
    auto atCutoff = old;
    atCutoff.activityDate = at(1);
    auto oldRunning = old;
    oldRunning.isRunning = true;
    PillState rejected;
    rejected.suggestion = suggestionIn(SuggestionPhase::rejected);
    auto rejectedWithResult = rejected;
    rejectedWithResult.hasResult = true;
    PillState expired;
    expired.suggestion = suggestionIn(SuggestionPhase::expired);
    PillState upcoming;
    upcoming.isUpcoming = true;
    auto upcomingWithResult = upcoming;
    upcomingWithResult.hasResult = true;
    PillState untouched;
    untouched.suggestion = suggestionIn(SuggestionPhase::shown, SuggestionClose::record);
    untouched.activityVersion = "s1|t1";

    const Case cases[] = {
        {"an idle item with a result", idle, V::visible, "run-1|t1", "run-1|t1"},
        {"running: the rail's version says so", running, V::visible, "running|run-1|t1",
         std::nullopt},
        {"waiting for an answer", asking, V::visible, "input|run-1|t1", std::nullopt},
        {"dismissed while idle", dismissedIdle, V::dismissedActivity, "run-1|t1", "run-1|t1"},
        {"dismissed while idle comes back when it runs", dismissedIdleNowRunning, V::visible,
         "running|run-1|t1", std::nullopt},
        {"dismissed while running stays away for the run", dismissedRunning, V::dismissedActivity,
         "running|run-1|t1", std::nullopt},
        {"... and comes back when the run ends", dismissedRunningNowIdle, V::visible, "run-1|t1",
         "run-1|t1"},
        {"... or asks", dismissedRunningNowAsking, V::visible, "input|run-1|t1", std::nullopt},
        {"no activity: nothing to hide", noVersion, V::visible, std::nullopt, std::nullopt},
        {"an archived chat leaves once idle", archived, V::hiddenThread, "run-1|t1", "run-1|t1"},
        {"an archived chat stays while it runs", archivedRunning, V::visible, "running|run-1|t1",
         std::nullopt},
        {"older than the cutoff", old, V::aged, "run-1|t1", "run-1|t1"},
        {"exactly at the cutoff is not aged", atCutoff, V::visible, "run-1|t1", "run-1|t1"},
        {"running is never aged", oldRunning, V::visible, "running|run-1|t1", std::nullopt},
        {"a rejected suggestion", rejected, V::rejectedSuggestion, std::nullopt, std::nullopt},
        {"a result outweighs the rejection", rejectedWithResult, V::visible, std::nullopt,
         std::nullopt},
        {"an expired suggestion", expired, V::expiredSuggestion, std::nullopt, std::nullopt},
        {"upcoming", upcoming, V::upcoming, std::nullopt, std::nullopt},
        {"a result outweighs the show date", upcomingWithResult, V::visible, std::nullopt,
         std::nullopt},
        {"an untouched suggestion without a result cannot be hidden", untouched, V::visible,
         std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.state.visibility(), c.visibility) << c.name;
        EXPECT_EQ(c.state.railDismissalVersion(), c.railVersion) << c.name;
        EXPECT_EQ(c.state.dismissalVersion(), c.cardVersion) << c.name;
    }
}

TEST(AmbientDockRules, OnlyABusySuggestionWhoseDismissalRejectsCannotBeDismissed) {
    PillState busyReject;
    busyReject.suggestion = suggestionIn(SuggestionPhase::shown, SuggestionClose::reject);
    busyReject.suggestionIsBusy = true;
    EXPECT_EQ(busyReject.dismissal(), PillState::Dismissal::rejectSuggestion);
    EXPECT_FALSE(busyReject.canDismiss());
    auto idleReject = busyReject;
    idleReject.suggestionIsBusy = false;
    EXPECT_TRUE(idleReject.canDismiss());
    PillState nothing;
    EXPECT_FALSE(nothing.dismissal());
    EXPECT_TRUE(nothing.canDismiss()) << "no dismissal at all is not a refusal";
}

TEST(AmbientDockRules, TheRailPicksVisibleItemsThoseWaitingFirstUpToTheLimit) {
    struct Item {
        int id;
        PillState state;
    };
    PillState visible;
    PillState waiting;
    waiting.thread = threadIn(ThreadPhase::needsInput);
    PillState upcoming;
    upcoming.isUpcoming = true;
    const auto pick = [](const std::vector<Item>& items, int limit) {
        std::vector<int> ids;
        for (const auto& item :
             PillState::visibleItems(items, limit, [](const Item& i) { return i.state; })) {
            ids.push_back(item.id);
        }
        return ids;
    };
    const std::vector<Item> six{{1, visible}, {2, visible}, {3, visible},
                                {4, visible}, {5, waiting}, {6, visible}};
    EXPECT_EQ(pick(six, 4), (std::vector<int>{5, 1, 2, 3}));
    EXPECT_EQ(pick(six, 0), std::vector<int>{});
    EXPECT_EQ(pick(six, 10), (std::vector<int>{5, 1, 2, 3, 4, 6}));
    EXPECT_EQ(pick({{1, upcoming}, {2, upcoming}}, 4), std::vector<int>{});
    EXPECT_EQ(pick({{1, waiting}, {2, upcoming}, {3, waiting}, {4, waiting}}, 2),
              (std::vector<int>{1, 3}));
}

TEST(AmbientDockRules, AgeLimitsReadOnlyTheirOwnNames) {
    struct Case {
        PillState::AgeLimit limit;
        const char* raw;
        const char* label;
        long seconds;
    };
    const Case cases[] = {
        {PillState::AgeLimit::oneHour, "oneHour", "1 hour", 3600},
        {PillState::AgeLimit::threeHours, "threeHours", "3 hours", 10800},
        {PillState::AgeLimit::oneDay, "oneDay", "1 day", 86400},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PillState::rawValue(c.limit), c.raw);
        EXPECT_EQ(PillState::label(c.limit), c.label);
        EXPECT_EQ(PillState::interval(c.limit).count(), c.seconds);
        EXPECT_EQ(PillState::ageLimitNamed(c.raw), c.limit);
    }
    for (const char* other : {"", "bogus", "OneDay", "1 day"}) {
        EXPECT_FALSE(PillState::ageLimitNamed(other)) << other;
    }
    EXPECT_EQ(PillState::defaultAgeLimit, PillState::AgeLimit::threeHours);
}

TEST(AmbientDockRules, TheRowAfterALeavingOneIsTheNextElseThePrevious) {
    const std::vector<int> three{10, 20, 30};
    EXPECT_EQ(neighbor(three, 0), 20);
    EXPECT_EQ(neighbor(three, 2), 20) << "the last row hands over to the one before";
    EXPECT_EQ(neighbor(three, 3), 30) << "one past the end names the last";
    EXPECT_EQ(neighbor(std::vector<int>{10}, 0), std::nullopt);
    EXPECT_EQ(neighbor(std::vector<int>{}, 0), std::nullopt);
}

TEST(AmbientDockRules, ARowLooksTheSameOnlyWhenEverythingItShowsIsEqual) {
    AmbientDockItem a;
    a.item.id = "c1";
    a.item.revision = 1;
    a.message = "Hello";
    a.icon.symbolName = "bubble";
    a.icon.text = "Trip";
    const auto changed = [&](auto change) {
        auto b = a;
        change(b);
        return !a.showsSame(b);
    };
    EXPECT_TRUE(a.showsSame(a));
    EXPECT_TRUE(changed([](AmbientDockItem& b) { b.item.revision = 2; }));
    EXPECT_TRUE(changed([](AmbientDockItem& b) { b.message = "Bye"; }));
    EXPECT_TRUE(changed([](AmbientDockItem& b) { b.isUnread = true; }));
    EXPECT_TRUE(changed([](AmbientDockItem& b) { b.fullTitle = "Trip to Rome"; }));
    EXPECT_TRUE(changed([](AmbientDockItem& b) { b.icon.isRunning = true; }));
    EXPECT_TRUE(changed([](AmbientDockItem& b) { b.icon.symbolName = "sparkles"; }));
    EXPECT_TRUE(
        changed([](AmbientDockItem& b) { b.item.meeting = std::make_shared<home::Meeting>(); }));
    EXPECT_FALSE(changed([](AmbientDockItem& b) { b.item.text = "not shown on the rail"; }));
    EXPECT_EQ(a.accessibilityValue(), "Chat, read");
    a.isUnread = true;
    EXPECT_EQ(a.accessibilityValue(), "Chat, unread");
}

// The suggestion feed against the stand-in host through the real link: snapshots from fetches
// and events, what reaches the hook, the dismissals laid over the host's states until it confirms
// them, failed and late answers, the phone and the interface events.

#include "tests/Torvane/suggestions/SuggestionsHarness.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace torvane;
using namespace torvane::suggestions;
using namespace torvane::suggestions::testing;
using contracts::SuggestionFeedbackReaction;
using contracts::SuggestionPhase;

namespace {

TEST(SuggestionsFeedTest, SnapshotsReplaceTheFeedAndOnlyAChangedListReachesTheHook) {
    SuggestionsHarness h(R"({"suggestions": {
        "snapshot": {"latestPrefill": {"createdAt": "2026-03-01T09:00:00Z", "text": "Task"}},
        "suggestions": [{"id": "a", "title": "Book the room", "message": "Book it?"}]}})");
    auto& feed = *h.feed;
    // Nothing loaded: a reset leaves the list absent and tells nobody.
    feed.reset();
    EXPECT_EQ(feed.list(), nullptr);
    EXPECT_EQ(h.snapshotCalls, 0);

    await(feed.load());
    ASSERT_NE(feed.list(), nullptr);
    EXPECT_EQ(feed.list()->size(), 1u);
    EXPECT_EQ(h.shown("a").title, "Book the room");
    EXPECT_EQ(feed.latestPrefill()->text, "Task");
    EXPECT_EQ(h.snapshotCalls, 1);

    // Two suggestions of one id are both listed; the lookup finds the first.
    const auto twins =
        feedOf({suggestion("x", "2026-03-01T10:00:00Z"), suggestion("x", "2026-03-01T11:00:00Z")});
    h.push(updated(twins));
    EXPECT_EQ(feed.list()->size(), 2u);
    EXPECT_EQ(h.shown("x").updatedAt, "2026-03-01T10:00:00Z");
    EXPECT_EQ(feed.suggestion("a"), nullptr);
    EXPECT_EQ(h.snapshotCalls, 2);
    EXPECT_FALSE(feed.latestPrefill()->text.empty()) << "an event leaves the prefill";

    // The same suggestions with other counts: a new snapshot, the same list.
    QSignalSpy snapshots(&feed, &SuggestionsModel::snapshotChanged);
    QSignalSpy lists(&feed, &SuggestionsModel::listChanged);
    h.push(updated(
        feedOf({suggestion("x", "2026-03-01T10:00:00Z"), suggestion("x", "2026-03-01T11:00:00Z")},
               R"(,"nextQueryAt":"2026-03-01T12:00:00Z")")));
    EXPECT_EQ(snapshots.count(), 1);
    EXPECT_EQ(lists.count(), 0);
    EXPECT_EQ(h.snapshotCalls, 2);
    EXPECT_EQ(feed.snapshot()->nextQueryAt, "2026-03-01T12:00:00Z");
    // An equal snapshot tells nobody at all.
    h.push(updated(
        feedOf({suggestion("x", "2026-03-01T10:00:00Z"), suggestion("x", "2026-03-01T11:00:00Z")},
               R"(,"nextQueryAt":"2026-03-01T12:00:00Z")")));
    EXPECT_EQ(snapshots.count(), 1);

    feed.reset();
    EXPECT_EQ(feed.list(), nullptr);
    EXPECT_FALSE(feed.latestPrefill());
    EXPECT_EQ(h.snapshotCalls, 3);
    EXPECT_EQ(feed.generation(), 2);
}

TEST(SuggestionsFeedTest, ADismissalShowsAtOnceUntilTheHostSendsAnotherVersion) {
    SuggestionsHarness h(R"({"methods": {"suggestions.respond": [{"hold": true}]}})");
    auto& feed = *h.feed;
    const auto s1 = suggestion("s", "2026-03-01T10:00:00Z", "reject");
    const auto r1 = suggestion("r", "2026-03-01T10:00:00Z", "record");
    h.push(updated(feedOf({s1, r1})));

    auto responded = watch(feed.respond("s", SuggestionFeedbackReaction::negative, "Not now"));
    // Rejected before the host has answered.
    EXPECT_EQ(h.shown("s").state.phase, SuggestionPhase::rejected);
    EXPECT_FALSE(h.shown("s").state.canRun);
    EXPECT_FALSE(h.shown("s").state.close);
    EXPECT_EQ(feed.confirmedSnapshot()->suggestions[0].state.phase, SuggestionPhase::shown);
    EXPECT_EQ(h.snapshotCalls, 2);
    ASSERT_TRUE(h.waitFor("suggestions.respond", 1));
    EXPECT_EQ(h.sent("suggestions.respond")[0],
              R"({"chatId":"s","reaction":"negative","text":"Not now"})");

    // The same version from the host keeps it rejected; a newer one shows it as sent.
    h.push(updated(feedOf({s1, r1}, R"(,"nextQueryAt":"2026-03-01T12:00:00Z")")));
    EXPECT_EQ(h.shown("s").state.phase, SuggestionPhase::rejected);
    EXPECT_EQ(feed.dismissedVersions().size(), 1u);
    h.push(updated(feedOf({suggestion("s", "2026-03-01T10:05:00Z", "reject"), r1})));
    EXPECT_EQ(h.shown("s").state.phase, SuggestionPhase::shown);
    EXPECT_TRUE(feed.dismissedVersions().empty());
    h.release(R"({"result": null})");
    ASSERT_TRUE(spinUntil([&] { return responded->done; }));
    EXPECT_TRUE(*responded->value);

    // A recorded close is sent and leaves the suggestion as the host sent it.
    auto recorded = watch(feed.close(h.shown("r"), std::nullopt));
    EXPECT_EQ(h.shown("r").state.phase, SuggestionPhase::shown);
    EXPECT_EQ(h.shown("r").state.close, contracts::SuggestionClose::record);
    EXPECT_TRUE(spinUntil([&] { return recorded->done; }));
    EXPECT_EQ(h.sent("suggestions.close")[0], R"({"chatId":"r"})");

    // A suggestion already rejected answers at once, without a call.
    h.push(updated(feedOf(
        {suggestion("s", "2026-03-01T10:05:00Z", "", "google_calendar", "rejected", false)})));
    EXPECT_TRUE(*await(feed.respond("s", SuggestionFeedbackReaction::negative)).value);
    EXPECT_EQ(h.received("suggestions.respond"), 1u);
}

TEST(SuggestionsFeedTest, AFailedReactionOrCloseTakesTheDismissalBack) {
    struct Case {
        const char* what;
        bool close;
    };
    for (const auto& c : {Case{"a negative reaction", false}, Case{"a close", true}}) {
        SCOPED_TRACE(c.what);
        SuggestionsHarness h(R"({"suggestions": {"refuse": {
            "suggestions.respond": "Try again later.", "suggestions.close": "Try again later."}}})");
        auto& feed = *h.feed;
        h.push(updated(feedOf({suggestion("s", "2026-03-01T10:00:00Z", "reject")})));
        auto answered = c.close ? watch(feed.close(h.shown("s"), "Too early"))
                                : watch(feed.respond("s", SuggestionFeedbackReaction::negative));
        EXPECT_EQ(h.shown("s").state.phase, SuggestionPhase::rejected);
        ASSERT_TRUE(spinUntil([&] { return answered->done; }));
        EXPECT_FALSE(*answered->value);
        EXPECT_EQ(h.shown("s").state.phase, SuggestionPhase::shown);
        EXPECT_TRUE(h.shown("s").state.canRun);
        EXPECT_EQ(feed.errorMessage(), "Try again later.");
        EXPECT_TRUE(feed.dismissedVersions().empty());
    }
}

TEST(SuggestionsFeedTest, RestoringTakesALocalDismissalBackBeforeTheCall) {
    SuggestionsHarness h(R"({"methods": {"suggestions.respond": [{"hold": true}]}})");
    auto& feed = *h.feed;
    h.push(updated(feedOf({suggestion("s", "2026-03-01T10:00:00Z", "reject")})));
    auto dismissed = watch(feed.respond("s", SuggestionFeedbackReaction::negative));
    ASSERT_EQ(h.shown("s").state.phase, SuggestionPhase::rejected);
    auto restored = watch(feed.respond("s", SuggestionFeedbackReaction::restored));
    EXPECT_EQ(h.shown("s").state.phase, SuggestionPhase::shown);
    EXPECT_TRUE(feed.dismissedVersions().empty());
    ASSERT_TRUE(h.waitFor("suggestions.respond", 2));
    h.release(R"({"result": null})");
    ASSERT_TRUE(spinUntil([&] { return dismissed->done && restored->done; }));
    EXPECT_EQ(h.sent("suggestions.respond")[1], R"({"chatId":"s","reaction":"restored"})");
}

// A call made for the user before a reset changes nothing for the next one: no state, no error,
// no snapshot, whatever its answer.
TEST(SuggestionsFeedTest, AnswersAfterAResetShowToNobody) {
    using Call = std::function<identity::AppTask<void>(SuggestionsModel&)>;
    const auto ignoring = [](identity::AppTask<bool> task) -> identity::AppTask<void> {
        co_await task;
    };
    struct Case {
        const char* method;
        Call call;
    };
    const std::string reject = suggestion("s", "2026-03-01T10:00:00Z", "reject");
    const std::vector<Case> cases = {
        {"suggestions.snapshot", [](SuggestionsModel& f) { return f.load(); }},
        {"suggestions.generate", [](SuggestionsModel& f) { return f.generate(); }},
        {"suggestions.clear", [](SuggestionsModel& f) { return f.clear(); }},
        {"suggestions.generateSlow", [](SuggestionsModel& f) { return f.generateSlow(); }},
        {"suggestions.startMorningBrief",
         [](SuggestionsModel& f) { return f.startMorningBrief(); }},
        {"suggestions.respond",
         [&](SuggestionsModel& f) {
             return ignoring(f.respond("s", SuggestionFeedbackReaction::negative));
         }},
        {"suggestions.close",
         [&](SuggestionsModel& f) { return ignoring(f.close(*f.suggestion("s"), std::nullopt)); }},
    };
    for (const auto& c : cases) {
        for (const std::string& answer :
             {R"({"result": )" + feedOf({reject}) + "}", std::string(R"({"error": "Down."})")}) {
            SCOPED_TRACE(std::string(c.method) + " answered " + answer);
            SuggestionsHarness h(R"({"methods": {")" + std::string(c.method) +
                                 R"(": [{"hold": true}]}})");
            auto& feed = *h.feed;
            h.push(updated(feedOf({reject})));
            auto call = watch(c.call(feed));
            ASSERT_TRUE(h.waitFor(c.method, 1));
            feed.reset();
            h.release(answer);
            ASSERT_TRUE(spinUntil([&] { return call->done; }));
            EXPECT_FALSE(feed.hasSnapshot());
            EXPECT_FALSE(feed.errorMessage());
            EXPECT_FALSE(feed.morningBriefStatus());
            EXPECT_TRUE(feed.dismissedVersions().empty());
            EXPECT_FALSE(feed.isLoading());
            EXPECT_FALSE(feed.isSlowGenerating());
            EXPECT_FALSE(feed.isStartingMorningBrief()) << "its own flag still ends";
        }
    }
}

TEST(SuggestionsFeedTest, ThePhoneAndInterfaceEventsGoToTheHost) {
    SuggestionsHarness h(R"({"methods": {
        "suggestions.showOnPhone": [{"respond": {"ok": false, "error": "No phone."}}],
        "analytics.track": [{"respond": {"ok": false, "error": "Not now."}}]}})");
    auto& feed = *h.feed;
    const auto phone = await(feed.showOnPhone("s", "Read it on the train"));
    ASSERT_TRUE(phone.error);
    EXPECT_EQ(phone.errorText(), "No phone.");
    EXPECT_EQ(h.sent("suggestions.showOnPhone")[0],
              R"({"chatId":"s","text":"Read it on the train"})");
    EXPECT_FALSE(feed.errorMessage()) << "the caller reports it";

    // An interface event goes at once, and its failure is dropped.
    feed.track(
        contracts::UIEventParameters::dockToggled(true, contracts::DockToggleTrigger::dockButton));
    ASSERT_TRUE(h.waitFor("analytics.track", 1));
    EXPECT_EQ(h.sent("analytics.track")[0],
              R"({"event":"dock_toggled","trigger":"dock_button","visible":true})");
    h.drain();
    EXPECT_FALSE(feed.errorMessage());
}

} // namespace

// A Home item as the dock and the overlay cards see it (its message, icon, unread flag and full
// title, which run or reply a card shows), and its pill state: the facts gathered from the
// models and the rules the dock and the cards read from them. On the Home model of the stand-in
// host's link, with the chats' states pushed through the host.

#include "Torvane/overlays/dock/DockItems.h"

#include "Torvane/home/log/HomeLog.h"
#include "Torvane/overlays/dock/PillState.h"
#include "tests/Torvane/overlays/OverlaysHarness.h"

#include <gtest/gtest.h>

using namespace torvane;
using namespace torvane::overlays;
using namespace torvane::overlays::testing;
using contracts::FluffyKind;
using contracts::RevisionEntry;
using contracts::ThreadControls;
using home::HomeItem;

namespace {

HomeItem chatItem(const std::string& id) {
    HomeItem item;
    item.id = id;
    item.chatID = id;
    item.title = "Plan trip";
    item.text = "The item's own text";
    item.createdAt = "2026-03-01T09:00:00Z";
    item.activityAt = "2026-03-01T10:30:00Z";
    return item;
}

RevisionEntry runEntry(ExecutionStatus status, std::optional<std::string> text = std::nullopt) {
    RevisionEntry e;
    e.kind = FluffyKind::execution;
    e.createdAt = "2026-03-01T10:00:00Z";
    e.executionId = "run-1";
    e.shortLabel = "Flights";
    e.status = status;
    e.text = std::move(text);
    e.revision = 2;
    return e;
}

RevisionEntry suggestionEntry(std::string message, std::string title) {
    RevisionEntry e;
    e.kind = FluffyKind::suggestion;
    e.createdAt = "2026-03-01T09:00:00Z";
    e.message = std::move(message);
    e.title = std::move(title);
    e.shortLabel = "Trip";
    e.revision = 1;
    return e;
}

ThreadState waiting() {
    auto t = thread(ThreadPhase::needsInput, contracts::ThreadKind::execution);
    t.inputRequest = question("req-1");
    return t;
}

// The Home holds the chat with these messages and this thread (none: no thread).
void hold(OverlaysHarness& h, const std::string& id, std::vector<ChatMessage> messages,
          std::optional<ThreadState> t = std::nullopt) {
    auto s = chatSummary(id);
    if (!messages.empty()) {
        s.lastMessage = messages.back();
    }
    std::map<std::string, ThreadState> threads;
    if (t) {
        threads[id] = *t;
    }
    h.chat.pushSnapshot(stateOf({s}, threads), {chatRecord(id, std::move(messages))});
}

} // namespace

TEST(DockItems, AnItemsMessageIconAndUnreadFlagFollowItsThreadRunsAndReplies) {
    struct Case {
        const char* name;
        std::vector<ChatMessage> messages;
        std::optional<ThreadState> thread;
        std::vector<RevisionEntry> entries;
        bool awaitsLabel = false;
        // What the item shows.
        std::string message;
        std::string iconText;
        bool busy = false;
        bool unread = false;
    };
    const auto later = "2026-03-01T11:00:00Z";
    const Case cases[] = {
        {"a waiting question: unread, its question, needs input",
         {},
         waiting(),
         {},
         false,
         "Which one?",
         "Needs input",
         true,
         true},
        {"a question wins over a label still loading",
         {},
         waiting(),
         {},
         true,
         "Which one?",
         "Needs input",
         true,
         true},
        {"a running chat: no message, a busy icon, its history title",
         {},
         thread(ThreadPhase::thinking),
         {},
         false,
         "",
         "Plan trip",
         true,
         false},
        {"a running chat still naming itself",
         {},
         thread(ThreadPhase::thinking),
         {},
         true,
         "",
         "Loading\u2026",
         true,
         false},
        {"a run with a result text shows it",
         {},
         std::nullopt,
         {runEntry(ExecutionStatus::succeeded, "Three flights found.")},
         false,
         "Three flights found.",
         "Plan trip"},
        {"a failed run without a label shows nothing",
         {},
         std::nullopt,
         {runEntry(ExecutionStatus::failed)},
         false,
         "",
         "Plan trip"},
        {"a pending run shows its status line",
         {},
         std::nullopt,
         {runEntry(ExecutionStatus::pending)},
         false,
         "Starting Flights\u2026",
         "Plan trip"},
        {"an active run wins over a later reply",
         {assistant("m1", "Later reply", {}, later)},
         std::nullopt,
         {runEntry(ExecutionStatus::pending)},
         false,
         "Starting Flights\u2026",
         "Plan trip"},
        {"a finished run gives way to a later reply",
         {assistant("m1", "Later reply", {}, later)},
         std::nullopt,
         {runEntry(ExecutionStatus::failed)},
         false,
         "Later reply",
         "Plan trip"},
        {"a later reply followed by the user's message shows neither",
         {assistant("m1", "Later reply", {}, later), user("m2", "Thanks", "2026-03-01T12:00:00Z")},
         std::nullopt,
         {runEntry(ExecutionStatus::failed)},
         false,
         "The item's own text",
         "Plan trip"},
        {"a chat whose last row is the user's own falls back to the item's text",
         {user("m1", "Hello", later)},
         std::nullopt,
         {},
         false,
         "The item's own text",
         "Plan trip"},
        {"an assistant's last row is the message",
         {assistant("m1", "Here you go", {}, later)},
         std::nullopt,
         {},
         false,
         "Here you go",
         "Plan trip"},
    };
    for (const auto& c : cases) {
        OverlaysHarness h;
        hold(h, "c1", c.messages, c.thread);
        auto item = chatItem("c1");
        item.entries = c.entries;
        item.awaitsLabel = c.awaitsLabel;
        const auto dock = overlayItem(*h.model, item);
        EXPECT_EQ(dock.message, c.message) << c.name;
        EXPECT_EQ(dock.icon.text, c.iconText) << c.name;
        EXPECT_EQ(dock.icon.isRunning, c.busy) << c.name;
        EXPECT_EQ(dock.isUnread, c.unread) << c.name;
        EXPECT_EQ(dock.icon.symbolName, h.model->historySymbol(item)) << c.name;
        EXPECT_EQ(dock.id(), "c1") << c.name;
        // The same item without a chat is read, whatever its chat waits for.
        auto alone = item;
        alone.chatID.reset();
        EXPECT_FALSE(isUnread(*h.model, alone)) << c.name;
    }
}

TEST(DockItems, TheFullTitleAndTheCardsMessageComeFromTheLatestSuggestionRevision) {
    OverlaysHarness h;
    hold(h, "c1", {});
    auto item = chatItem("c1");
    item.suggestion = contracts::RevisionSnapshot{};
    // The last revision is a run: the suggestion before it still gives message and title.
    auto runRevision = runEntry(ExecutionStatus::succeeded);
    runRevision.revision = 2;
    item.suggestion->revisions = {suggestionEntry("Book flights for May?", "Book the May trip"),
                                  runRevision};
    item.suggestion->grounding = "Your calendar";
    item.suggestion->groundedAt = "2026-02-28T10:00:00Z";
    const auto dock = overlayItem(*h.model, item);
    EXPECT_EQ(dock.message, "Book flights for May?");
    EXPECT_EQ(dock.fullTitle, "Book the May trip");
    EXPECT_EQ(dock.detailTitle(), "Book the May trip");
    const auto now = home::homeDate("2026-03-01T10:00:00Z");
    EXPECT_EQ(dock.detailMessage(now), "Your calendar (yesterday). Book flights for May?");
    // A message that is not the suggestion's is shown as it is.
    auto other = dock;
    other.message = "Something else";
    EXPECT_EQ(other.detailMessage(now), "Something else");

    // Without a suggestion the chat's shown title; a question of a chat not listed gives the
    // item's history title; else none.
    auto plain = chatItem("c1");
    EXPECT_EQ(overlayItem(*h.model, plain).fullTitle, "A chat");
    auto unlisted = chatItem("c9");
    EXPECT_EQ(overlayItem(*h.model, unlisted).fullTitle, std::nullopt);
    h.chat.pushSnapshot(stateOf({chatSummary("c1")}, {{"c9", waiting()}}));
    EXPECT_EQ(overlayItem(*h.model, unlisted).fullTitle, "Plan trip");
    EXPECT_EQ(overlayItem(*h.model, unlisted).detailTitle(), "Plan trip");
}

TEST(PillState, TheStateGathersTheItemsFactsAndItsActivityVersion) {
    OverlaysHarness h;
    hold(h, "c1", {});
    auto item = chatItem("c1");

    // Keyed by the chat while nothing ran, with the activity stamp.
    auto s = PillState::of(item, *h.model, "old", home::homeDate("2026-03-01T08:00:00Z"));
    EXPECT_EQ(s.activityVersion, "c1|2026-03-01T10:30:00Z");
    EXPECT_EQ(s.dismissedVersion, "old");
    EXPECT_EQ(s.ageCutoff, home::homeDate("2026-03-01T08:00:00Z"));
    EXPECT_EQ(s.activityDate, item.historyDate);
    EXPECT_FALSE(s.thread);
    EXPECT_FALSE(s.suggestion);
    // A new activity stamp is a new version of the same key; without one the creation time.
    item.activityAt = "2026-03-01T10:45:00Z";
    EXPECT_EQ(PillState::of(item, *h.model).activityVersion, "c1|2026-03-01T10:45:00Z");
    item.activityAt.reset();
    EXPECT_EQ(PillState::of(item, *h.model).activityVersion, "c1|2026-03-01T09:00:00Z");
    // A run the runs model keeps for the chat that has ended; a run of the item's history.
    h.runsOf({run("kept-run", "c1", ExecutionStatus::succeeded)});
    EXPECT_EQ(PillState::of(item, *h.model).activityVersion, "kept-run|2026-03-01T09:00:00Z");
    item.entries = {runEntry(ExecutionStatus::running)};
    EXPECT_EQ(PillState::of(item, *h.model).activityVersion, "run-1|2026-03-01T09:00:00Z");

    // Meetings: only an ended recording has a version.
    auto meeting = [](std::string id, bool ended, bool offer) {
        home::Meeting m;
        m.id = std::move(id);
        m.startedAt = home::homeDate("2026-03-01T09:00:00Z");
        if (ended) {
            m.endedAt = home::homeDate("2026-03-01T09:30:00Z");
        }
        m.isOffer = offer;
        return m;
    };
    const auto ended = meeting("m1", true, false);
    const auto live = meeting("m2", false, false);
    const auto offerToRecord = meeting("m3", true, true);
    EXPECT_TRUE(PillState::of(HomeItem::of(ended), *h.model).activityVersion);
    EXPECT_FALSE(PillState::of(HomeItem::of(live), *h.model).activityVersion);
    EXPECT_FALSE(PillState::of(HomeItem::of(offerToRecord), *h.model).activityVersion);
}

TEST(PillState, TheWalkthroughsSuggestionIsBusyOnlyWhileItRuns) {
    OverlaysHarness h;
    hold(h, "s1", {});
    auto item = chatItem("s1");
    h.feedOf({offer("s1")});
    EXPECT_FALSE(PillState::of(item, *h.model).suggestionIsBusy);
    h.checking(contracts::OperationPoint::googleCalendar);
    EXPECT_TRUE(PillState::of(item, *h.model).suggestionIsBusy);
    h.feed->setWalkthroughSuggestionID("s1");
    EXPECT_FALSE(PillState::of(item, *h.model).suggestionIsBusy);
    h.setRunRequests({{"s1", {"req", "2026-03-01T10:00:00.000Z"}}});
    EXPECT_TRUE(PillState::of(item, *h.model).suggestionIsBusy);
    EXPECT_EQ(PillState::of(item, *h.model).suggestion->phase, SuggestionPhase::shown);
}

TEST(PillState, TheCardsControlsAndDismissalFollowTheRules) {
    using Dismissal = PillState::Dismissal;
    auto threadIn = [](ThreadPhase phase, contracts::ThreadKind kind, ThreadControls controls) {
        auto t = thread(phase, kind);
        t.controls = controls;
        return t;
    };
    contracts::SuggestionState shown{true, SuggestionClose::reject, SuggestionKind::offer,
                                     SuggestionPhase::shown};
    contracts::SuggestionState accepted{false, std::nullopt, SuggestionKind::offer,
                                        SuggestionPhase::accepted};
    contracts::SuggestionState recordShown{true, SuggestionClose::record, SuggestionKind::offer,
                                           SuggestionPhase::shown};
    struct Case {
        const char* name;
        PillState state;
        ThreadControls controls;
        bool offers;
        std::optional<Dismissal> dismissal;
        std::optional<std::string> version;
    };
    const std::string v = "c1|t";
    auto make = [&](std::optional<ThreadState> t, bool running,
                    std::optional<contracts::SuggestionState> s, bool result,
                    std::optional<std::string> version) {
        PillState p;
        p.thread = std::move(t);
        p.isRunning = running;
        p.suggestion = s;
        p.hasResult = result;
        p.activityVersion = std::move(version);
        return p;
    };
    const auto idleReply =
        threadIn(ThreadPhase::idle, contracts::ThreadKind::chat, ThreadControls::reply);
    const auto suggestionThread = threadIn(ThreadPhase::idle, contracts::ThreadKind::suggestion,
                                           ThreadControls::runSuggestion);
    const Case cases[] = {
        {"no thread, idle", make(std::nullopt, false, std::nullopt, false, v),
         ThreadControls::reply, false, Dismissal::hideActivity, v},
        {"no thread, running", make(std::nullopt, true, std::nullopt, false, v),
         ThreadControls::steer, false, std::nullopt, std::nullopt},
        {"waiting for an answer", make(waiting(), true, std::nullopt, false, v),
         ThreadControls::answerInput, false, std::nullopt, std::nullopt},
        {"a running thread",
         make(threadIn(ThreadPhase::thinking, contracts::ThreadKind::chat, ThreadControls::reply),
              true, std::nullopt, false, v),
         ThreadControls::steer, false, std::nullopt, std::nullopt},
        {"an idle thread keeps its own controls", make(idleReply, false, std::nullopt, false, v),
         ThreadControls::reply, false, Dismissal::hideActivity, v},
        {"an untouched suggestion that rejects", make(suggestionThread, false, shown, false, v),
         ThreadControls::runSuggestion, true, Dismissal::rejectSuggestion, std::nullopt},
        {"an untouched suggestion that records",
         make(suggestionThread, false, recordShown, false, v), ThreadControls::runSuggestion, true,
         std::nullopt, std::nullopt},
        {"an untouched suggestion with a result",
         make(suggestionThread, false, recordShown, true, v), ThreadControls::runSuggestion, true,
         Dismissal::hideActivity, v},
        {"an accepted suggestion no longer offers its run",
         make(suggestionThread, false, accepted, false, v), ThreadControls::runSuggestion, false,
         Dismissal::hideActivity, v},
        {"nothing to remember", make(idleReply, false, std::nullopt, false, std::nullopt),
         ThreadControls::reply, false, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.state.controls(), c.controls) << c.name;
        EXPECT_EQ(c.state.offersSuggestion(), c.offers) << c.name;
        EXPECT_EQ(c.state.dismissal(), c.dismissal) << c.name;
        EXPECT_EQ(c.state.dismissalVersion(), c.version) << c.name;
    }
}

TEST(DockItems, TheHomeLogSeesAnItemAsTheDockDoesOnceTheSessionInstallsIt) {
    OverlaysHarness h;
    hold(h, "c1", {}, waiting());
    const auto item = chatItem("c1");
    {
        home::HomeLog log;
        log.setModel(h.model.get());
        EXPECT_FALSE(home::HomeLogRules::shows(*h.model, item, log.sources).isUnread);
    }
    // As the session installs it.
    home::HomeLogSources::installer() = [](home::HomeLogSources& sources, home::HomeModel& model) {
        sources.isUnread = [&model](const HomeItem& i) { return isUnread(model, i); };
        sources.dockDetail = [&model](const HomeItem& i) {
            return overlayItem(model, i).detailMessage(home::homeDate("2026-03-01T10:00:00Z"));
        };
    };
    home::HomeLog log;
    log.setModel(h.model.get());
    const auto shows = home::HomeLogRules::shows(*h.model, item, log.sources);
    EXPECT_TRUE(shows.isUnread);
    EXPECT_EQ(shows.message, "Which one?");
    home::HomeLogSources::installer() = {};
}

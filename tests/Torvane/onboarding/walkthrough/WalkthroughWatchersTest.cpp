// What moves the walkthrough on while the user works, on the session of the stand-in host with
// its clock moved by hand: the hand-off and the dock beat, the ask timer with the peek here and on
// another desktop, the Home opened from the peek or from an accepted suggestion's thread, and
// the suggestion at the pointer, found, opened, resolved, or never found.

#include "Torvane/insitu/selection/InSituSelection.h"
#include "Torvane/overlays/cards/InteractionOverlayPanel.h"
#include "Torvane/overlays/dock/AmbientDockModel.h"
#include "Torvane/overlays/pointer/CursorInteractionModel.h"
#include "Torvane/session/WindowCoordinator.h"
#include "tests/Torvane/onboarding/walkthrough/WalkthroughHarness.h"

using namespace torvane;
using namespace torvane::onboarding::walkthrough;
using namespace torvane::onboarding::walkthrough::testing;

namespace {

contracts::Suggestion offer(const std::string& id) {
    contracts::Suggestion s;
    s.id = id;
    s.createdAt = "2026-03-01T09:00:00Z";
    s.updatedAt = "2026-03-01T09:00:00Z";
    s.title = "Book the room";
    s.message = "Book the room for Thursday.";
    s.shortLabel = "Book room";
    s.state.canRun = true;
    s.state.kind = contracts::SuggestionKind::offer;
    s.state.phase = contracts::SuggestionPhase::shown;
    return s;
}

} // namespace

TEST(WalkthroughWatchersTest, TheHandOffLandsInTheDockAndTheTasksRowPinsItsCard) {
    WalkthroughHarness w(R"({"chat":{"agent":false,"chats":[)" +
                         chatJSON("task", "2026-05-28T20:00:00Z") + "," +
                         chatJSON("other", "2026-05-28T19:50:00Z") + "]}}");
    auto& home = *w.session->home();
    auto& dock = *w.session->dock();
    session::testing::await(home.load());
    ASSERT_TRUE(spinUntil(
        [&] { return dock.hasCard(std::string("task")) && dock.hasCard(std::string("other")); }));
    w.toSelect();
    auto& t = w.tour();

    t.handedOff();
    EXPECT_EQ(w.moment(), Moment::landing);
    EXPECT_EQ(w.searches, 1) << "the last step's suggestion is looked for from now on";
    t.handedOff();
    EXPECT_EQ(w.actions(), std::vector<std::string>{"handed_off"}) << "only at `select`";
    EXPECT_TRUE(t.dockBeatRuns());

    w.wait(1599ms);
    EXPECT_EQ(w.moment(), Moment::landing);
    w.wait(1ms);
    EXPECT_EQ(w.moment(), Moment::hoverRow);
    EXPECT_EQ(dock.walkthroughItemID(), std::optional<std::string>(Model::openDock));
    // No chat yet: the beat waits. Then the chat is known, and the user hovers another row.
    w.session->handedChatToWalkthrough("task");
    dock.hover("other");
    w.wait(300ms);
    EXPECT_EQ(w.moment(), Moment::hoverRow);
    EXPECT_EQ(dock.pinnedItemID(), std::nullopt);
    // The task's own row: its card is pinned and the step goes on.
    dock.hover("task");
    w.wait(100ms);
    EXPECT_EQ(w.moment(), Moment::dockCard);
    EXPECT_EQ(dock.pinnedItemID(), std::optional<std::string>("task"));
    EXPECT_EQ(dock.walkthroughItemID(), std::optional<std::string>("task"));

    // Previous: the card closes, the dock's item and the beat go, the document closes.
    t.goBack();
    EXPECT_EQ(w.moment(), Moment::opening);
    EXPECT_EQ(dock.openItem(), std::nullopt);
    EXPECT_EQ(dock.walkthroughItemID(), std::nullopt);
    EXPECT_FALSE(t.dockBeatRuns());
    EXPECT_EQ(w.stops, 1);
    EXPECT_EQ(t.handedChatID(), std::nullopt);
    // A chat made after the step was left is not the walkthrough's.
    w.session->handedChatToWalkthrough("late");
    EXPECT_EQ(t.handedChatID(), std::nullopt);
}

// The session's own hand-off, as the hand-off button's press reaches it: at `select` a hand-off
// with nothing selected is no step; one with text sends it to the host, moves the step on and,
// once its new chat is queued, gives the walkthrough that chat.
TEST(WalkthroughWatchersTest, TheSessionsHandOffMovesTheSelectStepOnAndGivesItTheNewChat) {
    WalkthroughHarness w;
    w.toSelect();
    auto& t = w.tour();
    w.session->handed(std::nullopt, std::string("Why?"));
    EXPECT_EQ(w.moment(), Moment::select);
    EXPECT_TRUE(w.actions().empty());

    insitu::InSituSelection selection;
    selection.pid = 4242;
    selection.text = "Send the deck to Ana";
    w.session->handed(selection, std::nullopt);
    EXPECT_EQ(w.moment(), Moment::landing);
    EXPECT_EQ(w.actions(), std::vector<std::string>{"handed_off"});
    ASSERT_TRUE(spinUntil([&] { return t.handedChatID().has_value(); }));
    EXPECT_EQ(t.handedChatID()->rfind("chat_", 0), 0U) << *t.handedChatID();
    const auto sent = session::testing::sentParams(*w.session, "chat.sendWithCurrentScreen");
    ASSERT_EQ(sent.size(), 1U);
    const auto chatID = sent[0].member("chatId");
    ASSERT_TRUE(chatID && chatID->stringValue());
    EXPECT_EQ(std::string(*chatID->stringValue()), *t.handedChatID());
}

TEST(WalkthroughWatchersTest, TheAskTimerFollowsThePeekOnTheUsersDesktop) {
    WalkthroughHarness w;
    auto& desktop = WalkthroughHarness::desktop();
    desktop.desktop = 0;
    w.toSelect();
    auto& t = w.tour();
    auto& peek = *w.session->peek();
    auto& dock = *w.session->dock();
    t.goForward();
    ASSERT_EQ(w.moment(), Moment::clickAsk);
    // The dock's Ask outside `clickAsk`... and at it, as Next clicks it: the peek opens.
    t.goForward();
    ASSERT_TRUE(spinUntil([&] { return peek.isPeeking(); }));
    w.wait(199ms);
    EXPECT_EQ(w.moment(), Moment::clickAsk) << "seen at the next tick";
    w.wait(1ms);
    EXPECT_EQ(w.moment(), Moment::bar);
    EXPECT_EQ(dock.walkthroughItemID(), std::nullopt);
    // The peek on another desktop is not open here.
    desktop.windowDesktops[static_cast<std::uint32_t>(peek.panel()->winId())] = 1;
    w.wait(200ms);
    EXPECT_EQ(w.moment(), Moment::clickAsk);
    EXPECT_EQ(dock.walkthroughItemID(), std::optional<std::string>(Model::openDock));
    desktop.switchDesktop(1);
    w.wait(200ms);
    EXPECT_EQ(w.moment(), Moment::bar);
    desktop.windowDesktops.clear();
    desktop.desktop.reset();

    // Next at `bar` opens the Home from the peek; no task was handed off: on to the pointer.
    const auto requests = w.session->homeRequests();
    t.goForward();
    EXPECT_EQ(w.moment(), Moment::pointer);
    EXPECT_EQ(w.viewed().back(), "proactive thread");
    EXPECT_EQ(w.session->homeRequests(), requests + 1) << "the Home window comes up";
    EXPECT_FALSE(peek.isPeeking()) << "leaving the step closed the peek";
    EXPECT_FALSE(t.askTimerRuns());
    // The pointer looks for the suggestion meanwhile.
    EXPECT_TRUE(w.session->cursor()->isLooking());
}

TEST(WalkthroughWatchersTest, AThreadOpenedFromTheWindowsGrowsThePeekIntoTheHomeAndMovesOn) {
    WalkthroughHarness w;
    auto& desktop = WalkthroughHarness::desktop();
    desktop.desktop = 0;
    w.toSelect();
    auto& t = w.tour();
    auto& peek = *w.session->peek();
    t.goForward();
    t.goForward();
    ASSERT_TRUE(spinUntil([&] { return peek.isPeeking(); }));
    w.wait(200ms);
    ASSERT_EQ(w.moment(), Moment::bar);

    // An accepted suggestion's thread opens the Home as the peek opens it: the walkthrough
    // hears that the Home opened, and the peek that is up grows into the Home.
    auto& windows = w.session->windows();
    ASSERT_TRUE(windows.onOpenHome);
    windows.onOpenHome();
    EXPECT_EQ(w.moment(), Moment::pointer);
    EXPECT_FALSE(peek.isPeeking());
    desktop.desktop.reset();
}

TEST(WalkthroughWatchersTest, TheHandedThreadOpenInTheHomeEndsTheAskStep) {
    WalkthroughHarness w(R"({"chat":{"agent":false,"chats":[)" +
                         chatJSON("task", "2026-05-28T20:00:00Z") + "]}}");
    auto& home = *w.session->home();
    session::testing::await(home.load());
    ASSERT_TRUE(spinUntil([&] { return home.item("task").has_value(); }));
    w.toSelect();
    auto& t = w.tour();
    t.handedOff();
    w.session->handedChatToWalkthrough("task");
    t.goForward();
    ASSERT_EQ(w.moment(), Moment::clickAsk);
    t.openedHome();
    EXPECT_EQ(w.moment(), Moment::clickThread);
    EXPECT_EQ(home.walkthroughThreadID(), std::optional<std::string>("task"));
    EXPECT_EQ(home.navigationTargetID(), std::optional<std::string>("task"));
    EXPECT_TRUE(t.watchesThread());
    t.openedHome();
    EXPECT_EQ(w.moment(), Moment::clickThread) << "only at `clickAsk` or `bar`";
    // The user opens another thread first: still waiting.
    // Next opens the task's thread; the watch sees it on the next turn.
    t.goForward();
    ASSERT_TRUE(spinUntil([&] { return w.moment() == Moment::thread; }));
    EXPECT_EQ(home.walkthroughThreadID(), std::nullopt);
    EXPECT_TRUE(home.showsThread());
    EXPECT_FALSE(t.watchesThread());
    t.goForward();
    EXPECT_EQ(w.moment(), Moment::pointer);
}

TEST(WalkthroughWatchersTest, TheSuggestionWaitsForTheLastStepAndItsCardEndsTheWalkthrough) {
    WalkthroughHarness w;
    auto& t = w.tour();
    auto& cursor = *w.session->cursor();
    w.toSelect();
    // Found early: kept until the step begins, and not yet the feed's walkthrough suggestion.
    t.showFound(offer("s1"));
    EXPECT_EQ(t.suggestion()->id, "s1");
    EXPECT_EQ(w.session->suggestions()->walkthroughSuggestionID(), std::nullopt);
    w.probe().setMoment(Moment::thread);
    t.goForward();
    ASSERT_EQ(w.moment(), Moment::pointer);
    EXPECT_TRUE(cursor.isInvoked());
    EXPECT_TRUE(cursor.keepsPreviewVisible());
    EXPECT_TRUE(cursor.remindsToRightClick());
    EXPECT_EQ(w.session->suggestions()->walkthroughSuggestionID(),
              std::optional<std::string>("s1"));
    t.suggestionResolved();
    EXPECT_EQ(w.moment(), Moment::pointer) << "resolving at `pointer` does nothing";
    // The user opens the card: the step's end.
    cursor.presentDetail();
    EXPECT_EQ(w.moment(), Moment::suggestionOpen);
    EXPECT_FALSE(t.canGoForward());
    t.goForward();
    EXPECT_EQ(w.moment(), Moment::suggestionOpen);
    t.suggestionResolved();
    EXPECT_EQ(w.moment(), std::nullopt);
    EXPECT_TRUE(w.harness.defaults.boolValue(Model::completionKey));
    EXPECT_EQ(w.endings, 1);
    EXPECT_EQ(w.funnel("onboarding_completed", {"reason"}),
              (std::vector{boost::json::object{{"reason", "completed"}}}));
    // The end turned the proactive suggestions on.
    ASSERT_TRUE(spinUntil([&] {
        const auto sets = session::testing::sentParams(*w.session, "session.set");
        return !sets.empty() && sets.back().member("proactive") == runtime::JSONValue(true);
    }));
}

TEST(WalkthroughWatchersTest, ASearchThatFindsNothingEndsTheLastStepAllSet) {
    struct Case {
        const char* name;
        bool before; // the search ended before the step began
    };
    for (const auto& c :
         std::vector<Case>{{"ended before the step", true}, {"ended at the pointer", false}}) {
        SCOPED_TRACE(c.name);
        WalkthroughHarness w;
        auto& t = w.tour();
        t.startAfterSetup();
        if (c.before) {
            t.noSuggestion();
        }
        w.probe().setMoment(Moment::thread);
        const auto requests = w.session->homeRequests();
        t.goForward();
        if (!c.before) {
            EXPECT_EQ(w.moment(), Moment::pointer);
            EXPECT_TRUE(w.session->cursor()->isLooking());
            t.noSuggestion();
        }
        EXPECT_EQ(w.moment(), Moment::allSet);
        EXPECT_TRUE(t.nothingFound());
        EXPECT_FALSE(w.session->cursor()->isInvoked());
        EXPECT_EQ(w.session->homeRequests(), requests + 1) << "the Home opens for the last callout";
        EXPECT_TRUE(t.endsHere());
        t.finish();
        EXPECT_EQ(w.moment(), std::nullopt);
    }
    // Idle, neither changes anything.
    WalkthroughHarness w;
    w.tour().noSuggestion();
    w.tour().showFound(offer("s2"));
    EXPECT_FALSE(w.tour().nothingFound());
    EXPECT_EQ(w.tour().suggestion(), std::nullopt);
}

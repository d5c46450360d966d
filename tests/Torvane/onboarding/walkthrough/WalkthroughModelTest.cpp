// The walkthrough's state machine on a signed-in session of the stand-in host, with the session's
// own pointer, dock, peek and Home models: when its flags let it start, how Next and Previous
// move it and what leaving a step releases, how it ends, and the demo's hooks of an older showing.

#include "Torvane/overlays/dock/AmbientDockModel.h"
#include "Torvane/overlays/pointer/CursorInteractionModel.h"
#include "tests/Torvane/onboarding/walkthrough/WalkthroughHarness.h"

using namespace torvane;
using namespace torvane::onboarding::walkthrough;
using namespace torvane::onboarding::walkthrough::testing;

TEST(WalkthroughModelTest, ItsFlagsDecideWhenItStarts) {
    WalkthroughHarness w;
    auto& defaults = w.harness.defaults;
    struct Case {
        const char* name;
        std::function<void()> flags;
        std::function<void(Model&)> call;
        bool starts;
        // The run's entry point, replay and resumed marks, when it starts.
        const char* entry = "";
        bool isReplay = false;
        bool resumed = false;
    };
    const auto completed = [&] { defaults.set(Model::completionKey, true); };
    const auto exited = [&] { defaults.set(Model::exitedKey, true); };
    const auto none = [] {};
    const auto afterSetup = [](Model& m) { m.startAfterSetup(); };
    const auto relaunch = [](Model& m) { m.resumeAfterRelaunch(); };
    const std::vector<Case> cases = {
        {"nothing set, after setup", none, afterSetup, true, "setup", false, false},
        {"nothing set, after a relaunch", none, relaunch, true, "setup", false, false},
        {"left before, after setup: it resumes", exited, afterSetup, true, "setup", false, true},
        {"left before, after a relaunch", exited, relaunch, false},
        {"completed, after setup", completed, afterSetup, false},
        {"completed, after a relaunch", completed, relaunch, false},
        {"completed, replayed", completed, [](Model& m) { m.replay(); }, true, "replay", true},
        {"completed, from the settings", completed, [](Model& m) { m.start(); }, true, "settings",
         true},
        {"flags of another kind read as not set",
         [&] {
             defaults.set(Model::completionKey, std::string("yes"));
             defaults.setInteger(Model::exitedKey, 1);
         },
         relaunch, true, "setup", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        defaults.remove(Model::completionKey);
        defaults.remove(Model::exitedKey);
        c.flags();
        const auto runs = w.funnel("onboarding_started", {"entryPoint"}).size();
        c.call(w.tour());
        EXPECT_EQ(w.moment(), c.starts ? std::optional(Moment::opening) : std::nullopt);
        const auto started = w.funnel("onboarding_started", {"entryPoint", "isReplay", "resumed"});
        ASSERT_EQ(started.size(), runs + (c.starts ? 1 : 0));
        if (c.starts) {
            EXPECT_EQ(started.back(), (boost::json::object{{"entryPoint", c.entry},
                                                           {"isReplay", c.isReplay},
                                                           {"resumed", c.resumed}}));
            EXPECT_EQ(w.viewed().back(), std::string("show_me ") + c.entry);
        }
        w.tour().dismiss("test");
    }
}

TEST(WalkthroughModelTest, RearmingEndsARunAndClearsBothFlagsAndLeavingTwiceEndsItOnce) {
    WalkthroughHarness w;
    auto& defaults = w.harness.defaults;
    defaults.set(Model::exitedKey, true);
    w.tour().startAfterSetup();
    ASSERT_EQ(w.moment(), Moment::opening);
    QSignalSpy changes(&w.tour(), &Model::changed);
    w.tour().rearm();
    EXPECT_EQ(w.moment(), std::nullopt);
    EXPECT_EQ(w.exits(), std::vector<std::string>{"replay_setup"});
    EXPECT_FALSE(defaults.contains(Model::exitedKey));
    EXPECT_FALSE(defaults.contains(Model::completionKey));
    EXPECT_GE(changes.count(), 1);
    w.tour().startAfterSetup();
    EXPECT_EQ(w.funnel("onboarding_started", {"resumed"}).back(),
              (boost::json::object{{"resumed", false}}));

    // Left twice: the flag is set and the end told once; the proactive suggestions start.
    w.tour().exit("exit_button");
    w.tour().startAfterSetup();
    w.tour().exit(QStringLiteral("exit_button"));
    EXPECT_TRUE(defaults.boolValue(Model::exitedKey));
    EXPECT_EQ(w.endings, 1);
    EXPECT_EQ(w.exits(), (std::vector<std::string>{"replay_setup", "exit_button", "exit_button"}));
    // A replay completed with the exited flag set sets the completion flag too; leaving after
    // that tells no end again.
    w.tour().replay();
    w.probe().setMoment(Moment::allSet);
    w.tour().finish();
    EXPECT_TRUE(defaults.boolValue(Model::completionKey));
    EXPECT_TRUE(defaults.boolValue(Model::exitedKey));
    EXPECT_EQ(w.endings, 2);
    EXPECT_EQ(w.funnel("onboarding_completed", {"reason"}).size(), 1u);
    w.tour().start();
    w.tour().exit("exit_button");
    EXPECT_EQ(w.endings, 2);
}

TEST(WalkthroughModelTest, NextAndPreviousMoveThroughTheStepsAsTheDemoPlays) {
    WalkthroughHarness w;
    auto& t = w.tour();
    t.startAfterSetup();
    ASSERT_EQ(w.docUps.size(), 1u);
    EXPECT_FALSE(t.canGoBack());
    t.goBack();
    EXPECT_EQ(w.moment(), Moment::opening) << "nothing before the first step";
    w.docUps.back()();
    EXPECT_EQ(w.moment(), Moment::doc);
    w.dones.back()(true);
    EXPECT_EQ(w.moment(), Moment::read);
    // Next at `read`: the typing rests first.
    t.goForward();
    EXPECT_EQ(w.moment(), Moment::writing);
    EXPECT_EQ(w.selections, std::vector<bool>{true});
    EXPECT_EQ(w.viewed().back(), "select_send read");
    // Next at `writing` only asks the demo again, without the rest.
    t.goForward();
    EXPECT_EQ(w.moment(), Moment::writing);
    EXPECT_EQ(w.selections, (std::vector<bool>{true, false}));
    w.readies.front()();
    EXPECT_EQ(w.moment(), Moment::select);
    w.readies.back()();
    EXPECT_EQ(w.moment(), Moment::select) << "a second ready finds another moment";
    // Past `select`: the suggestion is asked for once.
    t.goForward();
    EXPECT_EQ(w.moment(), Moment::clickAsk);
    EXPECT_EQ(w.searches, 1);
    EXPECT_EQ(w.harness.defaults.boolValue(Model::completionKey), false);
    // Previous lands on the first moment of the step before.
    t.goBack();
    EXPECT_EQ(w.moment(), Moment::writing);
    EXPECT_EQ(w.viewed().back(), "select_send previous");
    t.goBack();
    EXPECT_EQ(w.moment(), Moment::opening);
    EXPECT_EQ(w.stops, 2) << "the document closed each time the second step was left";
    // Next at `opening`: no rest.
    t.goForward();
    EXPECT_EQ(w.moment(), Moment::writing);
    EXPECT_EQ(w.selections.back(), false);
    EXPECT_EQ(w.viewed().back(), "select_send next");
    // An end of the demo once the step is left does nothing.
    w.dones.back()(false);
    EXPECT_EQ(w.moment(), Moment::writing);
}

TEST(WalkthroughModelTest, TheDemoOfAnOlderShowingCannotMoveANewerOne) {
    WalkthroughHarness w;
    auto& t = w.tour();
    t.startAfterSetup();
    w.docUps.back()();
    ASSERT_EQ(w.moment(), Moment::doc);
    // Replayed while the first demo still plays: the first is closed, and reports its stop
    // only after the new showing began.
    t.replay();
    ASSERT_EQ(w.moment(), Moment::opening);
    ASSERT_EQ(w.dones.size(), 2u);
    w.dones.front()(false);
    w.docUps.front()();
    EXPECT_EQ(w.moment(), Moment::opening) << "the older showing's stop and document do nothing";
    EXPECT_EQ(w.actions(), std::vector<std::string>{});
    w.docUps.back()();
    w.dones.back()(false);
    EXPECT_EQ(w.moment(), Moment::writing);
    EXPECT_EQ(w.actions(), std::vector<std::string>{"show_me_stopped"});
    EXPECT_EQ(w.viewed().back(), "select_send show_me_stopped");
}

TEST(WalkthroughModelTest, TheMomentHoldsTheShortcutsTheDocksCornerAndThePeeksDraft) {
    WalkthroughHarness w;
    auto& t = w.tour();
    auto& cursor = *w.session->cursor();
    auto& dock = *w.session->dock();
    auto& peek = *w.session->peek();
    t.startAfterSetup();
    EXPECT_TRUE(cursor.suspendsShortcuts);
    EXPECT_TRUE(dock.isPlacementLocked());
    EXPECT_FALSE(peek.locksDraft());
    w.toSelect();
    t.goForward();
    ASSERT_EQ(w.moment(), Moment::clickAsk);
    EXPECT_TRUE(peek.locksDraft());
    EXPECT_EQ(peek.tourExamples(),
              (QStringList{"prep me for my 2pm", "file all the receipts I need to",
                           "fill this spreadsheet out with the numbers"}));
    EXPECT_EQ(dock.walkthroughItemID(), std::optional<std::string>(Model::openDock));
    EXPECT_TRUE(t.askTimerRuns());
    // Leaving the step releases what it holds.
    t.goBack();
    EXPECT_FALSE(peek.locksDraft());
    EXPECT_TRUE(peek.tourExamples().isEmpty());
    EXPECT_FALSE(t.askTimerRuns());
    EXPECT_EQ(dock.walkthroughItemID(), std::nullopt);
    // A suggestion at the last step, then the session's dismissal.
    FirstSuggestionOnboardingProbe(t).setMoment(Moment::pointer);
    contracts::Suggestion s;
    s.id = "s1";
    s.title = "Book the room";
    s.message = "Book the room for Thursday.";
    t.showFound(s);
    EXPECT_EQ(w.session->suggestions()->walkthroughSuggestionID(),
              std::optional<std::string>("s1"));
    t.dismiss("sign_out");
    EXPECT_EQ(w.moment(), std::nullopt);
    EXPECT_EQ(w.session->suggestions()->walkthroughSuggestionID(), std::nullopt);
    EXPECT_EQ(dock.walkthroughItemID(), std::nullopt);
    EXPECT_FALSE(cursor.suspendsShortcuts);
    EXPECT_FALSE(dock.isPlacementLocked());
    EXPECT_FALSE(cursor.isInvoked());
    EXPECT_EQ(w.exits().back(), "sign_out");
    // Dismissed while nothing runs: safe, and the pointer keeps what it shows.
    cursor.invokeMock();
    t.dismiss("app_quit");
    EXPECT_TRUE(cursor.isInvoked());
}

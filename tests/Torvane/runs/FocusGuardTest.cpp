// The focus guard's rules and its input witness on a simulated desktop, time moved by hand:
// which activations are handed back, held and reported, which input of the user's explains an
// activation, when a covered window is raised, and when the guard checks at all.

#include "tests/Torvane/runs/FocusGuardHarness.h"

#include <functional>
#include <gtest/gtest.h>

using namespace torvane::runs;
using namespace torvane::runs::testing;
using Kind = InputNotice::Kind;

namespace {

TEST(FocusGuardTest, TheFirstAppInFrontBecomesTheUsersAppAndNothingChecksUntilASignal) {
    GuardHarness h;
    h.advance(5);
    EXPECT_EQ(h.desktop.frontReads(), 0) << "no check runs before a signal or an activation";
    EXPECT_FALSE(h.logic.checking());

    h.activate(user);
    ASSERT_TRUE(h.logic.userApp());
    EXPECT_EQ(h.logic.userApp()->pid, user.pid);
    EXPECT_TRUE(h.reports.empty());
    EXPECT_FALSE(h.logic.checking()) << "idle: no timer";

    h.logic.on([&] { h.logic.acting(true); });
    EXPECT_TRUE(h.logic.checking()) << "working: checks every 25 ms";
    const int reads = h.desktop.frontReads();
    h.advance(0.1);
    EXPECT_EQ(h.desktop.frontReads(), reads + 4);
}

TEST(FocusGuardTest, AnAppThatTakesTheFrontWhileTheAgentActsIsHandedBackHeldAndReported) {
    GuardHarness h;
    h.settled();
    h.activate(other);
    EXPECT_EQ(h.desktop.broughtBack(), std::vector<ProcessID>{user.pid});
    ASSERT_EQ(h.outcomes(), std::vector<std::string>{"handed_back/agent/app"});
    EXPECT_EQ(h.reports[0].actingMs, 0.0) << "the agent acts right now";
    EXPECT_EQ(h.reports[0].durationMs, std::nullopt) << "only a browser's report has a duration";
    EXPECT_EQ(h.logic.userApp()->pid, user.pid) << "a hand-back keeps the user's stay";

    // The other app pushes itself forward again and the desktop no longer lets it go: the hold
    // keeps handing back without reporting, and reports once at its end.
    h.desktop.setBringBackWorks(false);
    h.desktop.setFront(other.pid);
    h.advance(0.6);
    EXPECT_GT(h.desktop.broughtBack().size(), 3u);
    EXPECT_EQ(h.outcomes(),
              (std::vector<std::string>{"handed_back/agent/app", "still_in_front/agent/app"}));
    // Every check that finds it in front hands back again, each with a hold of its own; once
    // the hand-back works, they all end after half a second.
    h.desktop.setBringBackWorks(true);
    h.advance(0.6);
    EXPECT_EQ(h.logic.holds(), 0u);
    EXPECT_EQ(h.reports.size(), 2u) << "repeated hand-backs within a second are not reported";
}

TEST(FocusGuardTest, ABrowserPopUpIsHandedBackAndAgainWithinASecondWithoutAReport) {
    GuardHarness h;
    h.settled(false);
    h.logic.on([&] { h.logic.taskRunning(true); });
    h.desktop.setBrowserWindows({77}); // a window the browser did not have before
    h.activate(chrome);
    ASSERT_EQ(h.outcomes(), std::vector<std::string>{"handed_back/chrome_popup/chrome"});
    EXPECT_EQ(h.reports[0].actingMs, std::nullopt) << "the agent never acted";

    h.advance(0.6);
    h.activate(chrome);
    EXPECT_EQ(h.desktop.broughtBack().size(), 2u);
    EXPECT_EQ(h.reports.size(), 1u) << "a hand-back within a second of the last is not reported";
    h.advance(0.6);
    EXPECT_EQ(h.reports.size(), 1u) << "nor is its hold";
}

// Each row: what happens after the user went to their app (time and input), and the report of
// the other app's activation that follows while the agent acts.
struct InputCase {
    const char* name;
    std::function<void(GuardHarness&)> before;
    const char* expected;
};

TEST(FocusGuardTest, OnlyTheUsersOwnInputExplainsAnActivation) {
    const std::vector<InputCase> cases = {
        {"a click 0.2 s before",
         [](GuardHarness& h) {
             h.advance(0.1);
             h.hear(Kind::buttonDown);
             h.advance(0.2);
         },
         "left_in_front/user_click/app"},
        {"a posted click 0.2 s before",
         [](GuardHarness& h) {
             h.advance(0.1);
             h.hear(Kind::buttonDown, true);
             h.advance(0.2);
         },
         "handed_back/agent/app"},
        {"a click 0.6 s before",
         [](GuardHarness& h) {
             h.advance(0.1);
             h.hear(Kind::buttonDown);
             h.advance(0.6);
         },
         "handed_back/agent/app"},
        {"a click just after the question",
         [](GuardHarness& h) {
             // Input after the moment in question always counts: the app was launched then.
             h.desktop.addApp(App{other.pid, false, true, 0.05});
             h.advance(0.2);
             h.hear(Kind::buttonDown);
         },
         "left_in_front/user_click/app"},
        {"Command released 0.3 s before, pressed long before",
         [](GuardHarness& h) {
             h.advance(0.1);
             h.hear(Kind::commandChanged, false, {}, true);
             h.advance(3);
             h.hear(Kind::commandChanged, false, {}, false);
             h.advance(0.3);
         },
         "left_in_front/user_command/app"},
        {"Command still held from long before",
         [](GuardHarness& h) {
             h.advance(0.1);
             h.hear(Kind::commandChanged, false, {}, true);
             h.advance(3);
         },
         "handed_back/agent/app"},
        {"a key aimed at another app 1 s before",
         [](GuardHarness& h) {
             h.advance(0.1);
             h.hear(Kind::keyDown, false, 555);
             h.advance(1);
         },
         "left_in_front/user_key/app"},
        {"a key aimed at the user's app",
         [](GuardHarness& h) {
             h.advance(0.1);
             h.hear(Kind::keyDown, false, user.pid);
             h.advance(0.2);
         },
         "handed_back/agent/app"},
        {"a key aimed at this program",
         [](GuardHarness& h) {
             h.advance(0.1);
             h.hear(Kind::keyDown, false, self);
             h.advance(0.2);
         },
         "handed_back/agent/app"},
        {"a key aimed at another app 1.6 s before",
         [](GuardHarness& h) {
             h.advance(0.1);
             h.hear(Kind::keyDown, false, 555);
             h.advance(1.6);
         },
         "handed_back/agent/app"},
        {"a posted key aimed at another app",
         [](GuardHarness& h) {
             h.advance(0.1);
             h.hear(Kind::keyDown, true, 555);
             h.advance(0.2);
         },
         "handed_back/agent/app"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GuardHarness h;
        h.settled();
        c.before(h);
        h.activate(other);
        EXPECT_EQ(h.outcomes(), std::vector<std::string>{c.expected});
    }
}

TEST(FocusGuardTest, InputTheGuardHasUsedExplainsNothingLater) {
    GuardHarness h;
    h.settled();
    h.hear(Kind::buttonDown); // at the very moment the user's stay began: used up
    h.advance(0.1);
    h.activate(other);
    EXPECT_EQ(h.outcomes(), std::vector<std::string>{"handed_back/agent/app"});

    // A click that lets an app stay is used up by it: the next activation needs input of its
    // own.
    GuardHarness g;
    g.settled();
    g.advance(0.1);
    g.hear(Kind::buttonDown);
    g.activate(other);
    g.advance(0.1);
    g.activate(chrome);
    EXPECT_EQ(g.outcomes(), (std::vector<std::string>{"left_in_front/user_click/app",
                                                      "handed_back/agent/chrome"}));
}

TEST(FocusGuardTest, AnAppLaunchedMomentsAgoIsJudgedAgainstItsLaunch) {
    for (const bool known : {true, false}) {
        SCOPED_TRACE(known ? "launch time known" : "launch time unknown");
        GuardHarness h;
        h.settled();
        h.advance(1);
        h.hear(Kind::buttonDown); // the click that launched the app, 0.2 s before its launch
        h.advance(3.2);
        h.desktop.addApp(App{other.pid, false, true, known ? std::optional(3.0) : std::nullopt});
        h.activate(other);
        EXPECT_EQ(h.outcomes(), std::vector<std::string>{known ? "left_in_front/user_click/app"
                                                               : "handed_back/agent/app"});
    }
}

TEST(FocusGuardTest, AClickTheTapHasNotHeardYetHoldsTheDecisionUntilItArrives) {
    GuardHarness h;
    h.settled();
    h.advance(0.1);
    h.desktop.setHardwareClick(0.2);
    h.activate(other);
    EXPECT_TRUE(h.desktop.broughtBack().empty());
    EXPECT_TRUE(h.reports.empty());
    EXPECT_EQ(h.logic.front(), std::nullopt) << "the activation is looked at again";

    h.hear(Kind::buttonDown);
    h.advance(0.03); // the next check
    EXPECT_TRUE(h.desktop.broughtBack().empty());
    EXPECT_EQ(h.outcomes(), std::vector<std::string>{"left_in_front/user_click/app"});
    EXPECT_EQ(h.logic.userApp()->pid, other.pid);
}

TEST(FocusGuardTest, ACoveredWindowIsRaisedOnlyAfterItWasSeenUncoveredAndAtMostFiveTimes) {
    GuardHarness h;
    h.desktop.setCovered(user.pid, true); // covered when the user arrives
    h.settled();
    h.advance(0.2);
    EXPECT_TRUE(h.desktop.raised().empty()) << "never seen uncovered: not raised";

    h.desktop.setCovered(user.pid, false);
    for (int i = 0; i < 7; ++i) {
        h.advance(0.03); // seen uncovered
        h.desktop.setCovered(user.pid, true);
        h.advance(0.03); // covered: raised (the raise uncovers it)
    }
    EXPECT_EQ(h.desktop.raised().size(), 5u) << "a sixth raise in one stay is refused";
    EXPECT_EQ(h.logic.raises(), 5);

    // A new stay starts counting again.
    h.advance(0.1);
    h.hear(Kind::buttonDown);
    h.activate(other);
    h.advance(0.1);
    h.hear(Kind::buttonDown);
    h.activate(user);
    h.desktop.setCovered(user.pid, false);
    h.advance(0.03);
    h.desktop.setCovered(user.pid, true);
    h.advance(0.03);
    EXPECT_EQ(h.desktop.raised().size(), 6u);
}

TEST(FocusGuardTest, AfterTheAgentStopsChecksGoOnForFourSecondsAndLateActivationsAreOnlyReported) {
    GuardHarness h;
    h.settled();
    h.logic.on([&] { h.logic.acting(false); });
    h.advance(3.9);
    EXPECT_TRUE(h.logic.checking());
    h.advance(0.2);
    EXPECT_FALSE(h.logic.checking()) << "the check timer stops 4 s after the agent stopped";

    h.advance(5.9); // 10 s after the agent stopped
    h.activate(other);
    EXPECT_TRUE(h.desktop.broughtBack().empty());
    ASSERT_EQ(h.outcomes(), std::vector<std::string>{"left_in_front/late/app"});
    EXPECT_NEAR(*h.reports[0].actingMs, 10000, 1);

    h.advance(21); // 31 s after
    h.activate(chrome);
    EXPECT_EQ(h.reports.size(), 1u);
}

TEST(FocusGuardTest, AMenuBarAppOrThisProgramIsNeverHandedBackNorReported) {
    GuardHarness h;
    h.settled();
    h.activate(menuBar);
    h.activate(thisProgram);
    EXPECT_TRUE(h.desktop.broughtBack().empty());
    EXPECT_TRUE(h.reports.empty());
    EXPECT_EQ(h.logic.userApp()->pid, self);
}

TEST(FocusGuardTest, WithoutATapOnlyBrowserPopUpsAreHandedBackAndTheInputStateExplains) {
    GuardHarness h(false);
    h.settled();
    EXPECT_FALSE(h.logic.input().seesUser());
    h.activate(other);
    EXPECT_EQ(h.outcomes(), std::vector<std::string>{"left_in_front/no_input_tap/app"});

    h.activate(user);
    h.reports.clear();
    h.logic.on([&] { h.logic.taskRunning(true); });
    h.desktop.setBrowserWindows({9});
    h.activate(chrome);
    EXPECT_EQ(h.outcomes(), std::vector<std::string>{"handed_back/chrome_popup/chrome"});

    // Command held right now explains the next pop-up, however old the press.
    h.advance(2);
    h.desktop.setBrowserWindows({9, 10});
    h.desktop.setCommandHeld(true);
    h.activate(chrome);
    EXPECT_EQ(h.outcomes(), (std::vector<std::string>{"handed_back/chrome_popup/chrome",
                                                      "left_in_front/user_command/chrome"}));
}

TEST(FocusGuardTest, ABrowserReportCarriesTheTimeSinceItsWindowWasAskedForAndSinceActing) {
    GuardHarness h;
    h.settled();
    h.logic.on([&] { h.logic.acting(false); });
    h.advance(1.5);
    h.logic.on([&] { h.logic.chromeOpening(); });
    h.advance(2);
    h.activate(chrome);
    ASSERT_EQ(h.outcomes(), std::vector<std::string>{"handed_back/agent/chrome"});
    EXPECT_NEAR(*h.reports[0].durationMs, 2000, 1);
    EXPECT_NEAR(*h.reports[0].actingMs, 3500, 1);

    // Working lasts five seconds after the window was asked for.
    h.advance(3.1);
    h.advance(0.1);
    EXPECT_FALSE(h.logic.checking());
}

} // namespace

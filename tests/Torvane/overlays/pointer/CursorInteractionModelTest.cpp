// The pointer overlay's model on the real link to the stand-in host: which item takes the
// pointer, waits or is dropped, the texts each shows, the reminder's count and delays, the
// walkthrough's and the playground's entry points, and every way a showing ends with the one
// outcome it reports.

#include "Torvane/overlays/dock/DockHop.h"
#include "platform/cursor/SimulatedCursorDesktop.h"
#include "tests/Torvane/overlays/OverlaysHarness.h"

#include <gtest/gtest.h>

using namespace torvane;
using namespace torvane::overlays;
using namespace torvane::overlays::testing;

namespace {

// A chat of the Home for a run's or a question's notice.
void holdChats(OverlaysHarness& h, std::vector<std::string> ids,
               std::map<std::string, ThreadState> threads = {}) {
    std::vector<ChatSummary> chats;
    for (auto& id : ids) {
        chats.push_back(chatSummary(id));
    }
    h.chat.pushSnapshot(stateOf(std::move(chats), std::move(threads)));
}

void runsOf(OverlaysHarness& h, std::vector<Execution> runs) {
    h.runsOf(std::move(runs));
}

ThreadState asking(const std::string& request) {
    auto t = thread(ThreadPhase::needsInput, contracts::ThreadKind::execution);
    t.inputRequest = question(request);
    return t;
}

} // namespace

TEST(CursorInteractionModel, ALiveSuggestionTakesThePointerWithItsGroundingAndIcon) {
    OverlaysHarness h;
    auto s = offer("s1");
    s.grounding = "Your calendar";
    s.groundedAt = "2026-05-27T20:26:40Z"; // the day before the harness's "now"
    h.know(s.operationPoint);
    h.cursor->showLiveSuggestion(s);

    EXPECT_TRUE(h.cursor->isInvoked());
    EXPECT_FALSE(h.cursor->isDetailPresented());
    EXPECT_EQ(h.cursor->activeChatID(), "s1");
    EXPECT_EQ(h.cursor->suggestion().title, "Book the room");
    EXPECT_EQ(h.cursor->suggestion().message,
              "Your calendar (yesterday). Book the room for Thursday.");
    EXPECT_EQ(h.cursor->suggestion().icon, (CursorIconParameters{"circle", "Book room", false}));
    EXPECT_EQ(h.cursor->suggestionAction(), suggestions::SuggestionActionState::execute);
    // The title and text of the card only while it is open.
    EXPECT_FALSE(h.cursor->overlayTitle());
    h.cursor->presentDetail();
    EXPECT_EQ(h.cursor->overlayTitle(), "Book the room");

    // A suggestion in any phase but shown changes nothing.
    h.cursor->dismiss(OverlayOutcome::other);
    for (const auto phase : {SuggestionPhase::expired, SuggestionPhase::hidden,
                             SuggestionPhase::rejected, SuggestionPhase::ran}) {
        auto later = offer("s2");
        later.state.phase = phase;
        h.cursor->showLiveSuggestion(later);
        EXPECT_FALSE(h.cursor->isInvoked()) << contracts::jsonString(phase);
    }
}

TEST(CursorInteractionModel, TheReminderShowsForTheFirstThreeShowingsAndSetsTheDelay) {
    struct Case {
        const char* name;
        bool trusted;
        bool suspended;
        std::vector<bool> reminds;  // one per showing
        std::vector<double> delays; // seconds until the dismissal, one per showing
    };
    const Case cases[] = {
        {"trusted", true, false, {true, true, true, false, false}, {15, 15, 15, 10, 10}},
        {"untrusted", false, false, {false, false}, {10, 10}},
        {"shortcuts suspended", true, true, {false, false}, {10, 10}},
    };
    for (const auto& c : cases) {
        OverlaysHarness h(R"({"chat": {"agent": false}})", c.trusted);
        h.cursor->refreshAccessibilityAccess();
        h.cursor->suspendsShortcuts = c.suspended;
        for (std::size_t i = 0; i < c.reminds.size(); ++i) {
            h.cursor->showLiveSuggestion(offer("s" + std::to_string(i)));
            EXPECT_EQ(h.cursor->remindsToRightClick(), c.reminds[i]) << c.name << " " << i;
            EXPECT_EQ(h.dismissalIn(), c.delays[i]) << c.name << " " << i;
        }
        const auto shown = std::count(c.reminds.begin(), c.reminds.end(), true);
        EXPECT_EQ(h.chat.defaults.integer(CursorInteractionModel::remindedHintsKey).value_or(0),
                  shown)
            << c.name;
    }
}

TEST(CursorInteractionModel, ItemsDismissThemselvesWhenTheirTimeRunsOutUnlessTheirCardIsOpen) {
    OverlaysHarness h("{\"chat\": {\"agent\": false}}", false);
    h.cursor->showLiveSuggestion(offer("s1"));
    h.wait(9.9);
    EXPECT_TRUE(h.cursor->isInvoked());
    h.wait(0.2);
    EXPECT_FALSE(h.cursor->isInvoked());
    EXPECT_EQ(h.lastOutcome(), "timeout");
    ASSERT_TRUE(h.chat.waitFor("analytics.track", 1));
    EXPECT_EQ(
        h.interfaceEvents().back(),
        R"({"event":"overlay_dismissed","chatId":"s1","method":"timeout","surface":"cursor"})");

    // An open card never times out.
    h.cursor->showLiveSuggestion(offer("s2"));
    h.cursor->presentDetail();
    EXPECT_FALSE(h.dismissalIn());
    h.wait(60);
    EXPECT_TRUE(h.cursor->isDetailPresented());
}

TEST(CursorInteractionModel,
     ASecondSuggestionReplacesTheFirstAtOnceAndAnAnnouncedOneComesOverTheLink) {
    OverlaysHarness h;
    // Announced by the host, routed as the session routes "suggestion.shown".
    h.chat.before = [&h](const runtime::RuntimeEvent& event) {
        h.feed->apply(event);
        if (const auto* shown =
                std::get_if<runtime::RuntimeEvent::SuggestionShown>(&event.payload())) {
            h.cursor->showLiveSuggestion(shown->suggestion);
        }
    };
    auto first = await(h.chat.client->call<Suggestion>(
        "test.suggestions.show",
        runtime::JSONValue::parse(R"({"suggestion":{"id":"s1","title":"First"}})")));
    ASSERT_TRUE(first.value);
    h.chat.drain();
    ASSERT_EQ(h.cursor->activeChatID(), "s1");
    h.cursor->presentDetail();

    await(h.chat.client->call<Suggestion>(
        "test.suggestions.show",
        runtime::JSONValue::parse(R"({"suggestion":{"id":"s2","title":"Second"}})")));
    h.chat.drain();
    EXPECT_EQ(h.cursor->activeChatID(), "s2");
    EXPECT_EQ(h.cursor->suggestion().title, "Second");
    EXPECT_FALSE(h.cursor->isDetailPresented());
    const auto ended = h.ended();
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0].at("outcome"), "superseded");
    EXPECT_EQ(ended[0].at("kind"), "suggestion");
    EXPECT_EQ(ended[0].at("chatId"), "s1");
    EXPECT_EQ(ended[0].at("expanded"), true);
    EXPECT_EQ(ended[0].at("presentedIn"), "cursor");
}

TEST(CursorInteractionModel, ANoteShowsItsRawMessageWithTheFilledCircleAndNoAccessCheck) {
    OverlaysHarness h;
    auto note = offer("n1");
    note.state.kind = SuggestionKind::note;
    note.grounding = "Your calendar";
    note.groundedAt = "2026-05-28T20:26:40Z";
    h.cursor->showLiveSuggestion(note);
    EXPECT_EQ(h.cursor->suggestion().message, "Book the room for Thursday.");
    EXPECT_EQ(h.cursor->suggestion().icon.symbolName, "circle.fill");
    EXPECT_TRUE(h.cursor->isExecutionNotice());
    EXPECT_FALSE(h.cursor->activeSuggestion());
    h.chat.drain();
    EXPECT_EQ(h.chat.received("operationPointAccess.snapshot"), 0u);
    // An offer does check its access.
    h.cursor->dismiss(OverlayOutcome::close);
    h.cursor->showLiveSuggestion(offer("s1"));
    EXPECT_TRUE(h.chat.waitFor("operationPointAccess.snapshot", 1));
}

TEST(CursorInteractionModel, AnOfferWhoseRunSucceededShowsTheResultInstead) {
    OverlaysHarness h;
    auto done = run("r1", "s1", ExecutionStatus::succeeded);
    done.result = contracts::ExecutionResult{};
    done.result->label = "Room booked";
    done.result->text = "The big room is yours.";
    runsOf(h, {done});
    h.cursor->showLiveSuggestion(offer("s1"));
    EXPECT_FALSE(h.cursor->activeSuggestion());
    EXPECT_EQ(h.cursor->suggestion().title, "Room booked");
    EXPECT_EQ(h.cursor->suggestion().message, "The big room is yours.");
    EXPECT_EQ(h.cursor->resultToOpen(), std::nullopt); // it cannot be opened
}

TEST(CursorInteractionModel, ARunsNoticeSaysHowItEnded) {
    struct Case {
        const char* name;
        ExecutionStatus status;
        std::optional<std::string> resultText;
        std::optional<std::string> error;
        std::string message;
        std::string symbol;
        std::optional<std::string> actionError;
    };
    const Case cases[] = {
        {"ready", ExecutionStatus::succeeded, std::nullopt, std::nullopt, "Your result is ready.",
         "circle.fill", std::nullopt},
        {"with text", ExecutionStatus::succeeded, "Three flights found.", std::nullopt,
         "Three flights found.", "circle.fill", std::nullopt},
        {"failed", ExecutionStatus::failed, std::nullopt, "The site was down.", "",
         "exclamationmark.circle", "Couldn\u2019t complete Flights. The site was down."},
    };
    OverlaysHarness h;
    holdChats(h, {"c1"});
    for (const auto& c : cases) {
        auto e = run("r-" + std::string(c.name), "c1", c.status);
        if (c.resultText) {
            e.result = contracts::ExecutionResult{};
            e.result->text = c.resultText;
        }
        e.error = c.error;
        h.cursor->showExecution(e);
        EXPECT_EQ(h.cursor->suggestion().title, "Find flights") << c.name;
        EXPECT_EQ(h.cursor->suggestion().message, c.message) << c.name;
        EXPECT_EQ(h.cursor->suggestion().icon, (CursorIconParameters{c.symbol, "Flights", false}))
            << c.name;
        EXPECT_EQ(h.cursor->actionError(), c.actionError) << c.name;
        h.cursor->dismiss(OverlayOutcome::close);
    }
}

TEST(CursorInteractionModel, NoticesWaitOrAreDroppedAsTheItemAtThePointerAllows) {
    OverlaysHarness h;
    holdChats(h, {"c1", "c2", "q1"});
    const auto finished = run("r1", "c1", ExecutionStatus::succeeded);
    const auto other = run("r2", "c2", ExecutionStatus::succeeded);
    runsOf(h, {finished, other});
    h.feedOf({offer("s1")});

    // A run's notice while a suggestion's icon is up takes the pointer; the suggestion comes
    // back after it.
    h.cursor->showLiveSuggestion(offer("s1"));
    h.cursor->showExecution(finished);
    EXPECT_EQ(h.cursor->activeChatID(), "c1");
    EXPECT_EQ(h.cursor->deferredSuggestionID(), "s1");
    h.cursor->dismiss(OverlayOutcome::close);
    EXPECT_EQ(h.cursor->activeChatID(), "s1");

    // A live suggestion waits behind a notice, and does not come back once rejected meanwhile.
    h.cursor->showExecution(finished);
    h.cursor->showLiveSuggestion(offer("s1"));
    EXPECT_EQ(h.cursor->activeChatID(), "c1");
    auto rejected = offer("s1", "2026-03-01T11:00:00Z");
    rejected.state.phase = SuggestionPhase::rejected;
    h.feedOf({rejected});
    h.cursor->dismiss(OverlayOutcome::close);
    EXPECT_FALSE(h.cursor->isInvoked());

    // The agent asks (the chat model tells the overlay); with the question's card closed a
    // run's notice is neither shown nor remembered.
    holdChats(h, {"c1", "c2", "q1"}, {{"q1", asking("req-1")}});
    ASSERT_EQ(h.cursor->activeChatID(), "q1");
    EXPECT_EQ(h.cursor->suggestion().icon, (CursorIconParameters{"circle", "Needs input", true}));
    EXPECT_EQ(h.cursor->suggestion().title, "Which one?");
    h.cursor->showExecution(other);
    EXPECT_EQ(h.cursor->activeChatID(), "q1");
    EXPECT_FALSE(h.cursor->deferredExecutionChatID());
    // With its card open, another chat's run waits; the latest such chat wins.
    h.cursor->presentDetail();
    h.cursor->showExecution(finished);
    h.cursor->showExecution(other);
    EXPECT_EQ(h.cursor->activeChatID(), "q1");
    EXPECT_EQ(h.cursor->deferredExecutionChatID(), "c2");

    // A run of the open card's own chat takes the pointer and opens its card at once.
    h.cursor->dismiss(OverlayOutcome::answer); // c2's notice comes
    EXPECT_EQ(h.cursor->activeChatID(), "c2");
    h.cursor->presentDetail();
    h.cursor->showExecution(other);
    EXPECT_EQ(h.cursor->activeChatID(), "c2");
    EXPECT_TRUE(h.cursor->isDetailPresented());

    // A question of a chat the Home does not know is dropped without a trace.
    h.cursor->dismiss(OverlayOutcome::close);
    h.cursor->showInput("unknown", question("req-9"));
    EXPECT_FALSE(h.cursor->isInvoked());
}

TEST(CursorInteractionModel, TheDeferredChatComesBeforeTheDeferredSuggestion) {
    OverlaysHarness h;
    holdChats(h, {"c0", "c1", "c2"});
    h.feedOf({offer("s1")});
    runsOf(h, {run("r1", "c1", ExecutionStatus::succeeded),
               run("r2", "c2", ExecutionStatus::running)});
    struct Case {
        const char* deferredChat;
        const char* comes;
    };
    // A chat whose run finished comes first and the suggestion stays deferred; a chat whose
    // run still runs gives way to the suggestion.
    for (const auto& c : {Case{"c1", "c1"}, Case{"c2", "s1"}}) {
        h.cursor->showExecution(run("r0", "c0", ExecutionStatus::succeeded));
        h.cursor->presentDetail();
        h.cursor->showLiveSuggestion(offer("s1"));
        h.cursor->showExecution(run("rx", c.deferredChat, ExecutionStatus::succeeded));
        ASSERT_EQ(h.cursor->deferredSuggestionID(), "s1");
        ASSERT_EQ(h.cursor->deferredExecutionChatID(), c.deferredChat);
        h.cursor->dismiss(OverlayOutcome::close);
        EXPECT_EQ(h.cursor->activeChatID(), c.comes) << c.deferredChat;
        EXPECT_EQ(h.cursor->deferredSuggestionID().has_value(), std::string(c.comes) != "s1")
            << c.deferredChat;
        h.cursor->reset();
    }
}

TEST(CursorInteractionModel, AQuestionAnsweredElsewhereLeavesThePointer) {
    OverlaysHarness h;
    holdChats(h, {"q1"}, {{"q1", asking("req-1")}});
    h.cursor->showInput("q1", question("req-1"));
    ASSERT_TRUE(h.cursor->activeInputRequest());
    // The same question again leaves it; an answer given in the Home ends it with "other".
    holdChats(h, {"q1"}, {{"q1", asking("req-1")}});
    EXPECT_TRUE(h.cursor->activeInputRequest());
    holdChats(h, {"q1"},
              {{"q1", thread(ThreadPhase::executing, contracts::ThreadKind::execution)}});
    EXPECT_FALSE(h.cursor->isInvoked());
    EXPECT_EQ(h.lastOutcome(), "other");
    EXPECT_EQ(h.ended().back().at("kind"), "input");
}

TEST(CursorInteractionModel, ARunThatFinishesOverTheLinkBringsItsNotice) {
    OverlaysHarness h(R"({"chat": {"agent": false}, "suggestions": {"stepMs": 50}})");
    auto shown = await(h.chat.client->call<Suggestion>(
        "test.suggestions.show",
        runtime::JSONValue::parse(R"({"suggestion":{"id":"s1","title":"Tidy downloads"}})")));
    ASSERT_TRUE(shown.value);
    h.chat.drain();
    h.cursor->showLiveSuggestion(*shown.value);
    ASSERT_TRUE(spinUntil([&] {
        return h.feed->action(*shown.value) == suggestions::SuggestionActionState::execute;
    }));
    h.cursor->presentDetail();
    h.cursor->acceptFromMenu();
    // The card ends as run at once and the run starts.
    EXPECT_FALSE(h.cursor->isInvoked());
    EXPECT_EQ(h.lastOutcome(), "run");
    ASSERT_TRUE(h.chat.waitFor("executions.execute", 1));
    // The host ends the run; the runs model tells the overlay, which shows the notice.
    ASSERT_TRUE(spinUntil([&] { return h.cursor->isInvoked(); }));
    EXPECT_EQ(h.cursor->suggestion().title, "Tidy downloads");
    EXPECT_EQ(h.cursor->suggestion().message, "Done: Tidy downloads.");
    EXPECT_EQ(h.cursor->activeChatID(), "s1");
}

TEST(CursorInteractionModel, ARunFromTheCardFliesTheCardIntoItsRowThroughTheHop) {
    OverlaysHarness h(R"({"chat": {"agent": false}})");
    torvane::platform::cursor::SimulatedCursorDesktop desktop;
    DockHop hop({&desktop, h.dismissals});
    std::vector<std::pair<std::optional<std::string>, bool>> arrivals;
    hop.onArrival = [&](std::optional<std::string> chat, bool fills) {
        arrivals.emplace_back(std::move(chat), fills);
    };
    h.cursor->setDockHop(&hop);
    const QRectF card(500, 300, 320, 180), button(780, 440, 28, 28);

    struct Case {
        const char* name;
        bool busy;
    };
    for (const Case c : {Case{"the hop is free", false}, Case{"the hop is busy", true}}) {
        auto s = offer("s1");
        h.feedOf({s});
        h.cursor->showLiveSuggestion(s);
        ASSERT_TRUE(spinUntil([&] {
            return h.feed->action(s) == suggestions::SuggestionActionState::execute;
        })) << c.name;
        h.cursor->presentDetail();
        arrivals.clear();
        if (c.busy) {
            ASSERT_TRUE(hop.begin("hand-off", std::nullopt, false));
        }
        h.cursor->cardFrames = [&] { return std::optional(CollapseFrames{card, button}); };
        h.cursor->acceptFromMenu();
        ASSERT_TRUE(h.chat.waitFor("executions.execute", c.busy ? 2 : 1)) << "runs at once";
        if (c.busy) {
            // Refused: the card closes at once as run, and the other hop goes on.
            EXPECT_FALSE(h.cursor->isInvoked()) << c.name;
            EXPECT_EQ(h.lastOutcome(), "run");
            EXPECT_EQ(*hop.key(), "hand-off");
            EXPECT_FALSE(h.cursor->collapse().id());
            hop.fade("hand-off");
            h.wait(0.1);
            continue;
        }
        // The card collapses onto the run button under the chat's key while it still shows.
        EXPECT_EQ(*hop.key(), "s1");
        EXPECT_EQ(arrivals.front(), (std::pair<std::optional<std::string>, bool>{"s1", true}));
        EXPECT_EQ(h.cursor->collapse().id(), std::optional<QString>("s1"));
        EXPECT_TRUE(h.cursor->collapse().button());
        EXPECT_TRUE(h.cursor->isDetailPresented());
        h.wait(0.48);
        ASSERT_TRUE(hop.dotCenter());
        EXPECT_EQ(*hop.dotCenter(), button.center());
        EXPECT_TRUE(h.cursor->isDetailPresented());
        h.wait(0.034);
        EXPECT_FALSE(h.cursor->isInvoked()) << "closed as run";
        EXPECT_EQ(h.lastOutcome(), "run");
        EXPECT_FALSE(h.cursor->collapse().id()) << "whole again";
        EXPECT_TRUE(hop.isHopping());
        h.wait(4);
        EXPECT_FALSE(hop.isBusy());
    }
}

TEST(CursorInteractionModel, RunningFromTheCardSettlesAccessFirstAndShowsWhyItFailed) {
    OverlaysHarness h(
        R"({"chat": {"agent": false}, "suggestions": {"refuse": {"operationPointAccess.snapshot": "No access service."}}})");
    auto s = offer("s1");
    h.feedOf({s});
    h.cursor->showLiveSuggestion(s);
    // The preparation's failure shows on the item.
    ASSERT_TRUE(spinUntil([&] { return h.cursor->actionError().has_value(); }));
    EXPECT_EQ(h.cursor->actionError(), "No access service.");
    h.cursor->presentDetail();
    EXPECT_EQ(h.cursor->suggestionAction(), suggestions::SuggestionActionState::checkAccess);
    h.cursor->acceptFromMenu();
    // The card stays while its access is checked; the error is cleared, then set again.
    EXPECT_TRUE(h.cursor->isDetailPresented());
    EXPECT_FALSE(h.cursor->actionError());
    ASSERT_TRUE(spinUntil([&] { return h.cursor->actionError().has_value(); }));
    EXPECT_EQ(h.cursor->actionError(), "No access service.");
    EXPECT_EQ(h.chat.received("executions.execute"), 0u);

    // A busy state does nothing; the walkthrough's suggestion runs without a check.
    h.checking(s.operationPoint);
    h.cursor->acceptFromMenu();
    EXPECT_TRUE(h.cursor->isDetailPresented());
    h.feed->setWalkthroughSuggestionID("s1");
    h.cursor->acceptFromMenu();
    EXPECT_FALSE(h.cursor->isInvoked());
    EXPECT_EQ(h.lastOutcome(), "run");
}

TEST(CursorInteractionModel, OpeningTheCardReportsOnceAndMarksTheChatRead) {
    OverlaysHarness h;
    h.cursor->showLiveSuggestion(offer("s1", "2026-03-01T10:00:00.250Z"));
    h.cursor->presentDetail();
    h.cursor->presentDetail();
    const auto opened = h.chat.recorded("pill_opened");
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].at("chatId"), "s1");
    EXPECT_EQ(opened[0].at("surface"), "cursor");
    ASSERT_TRUE(h.chat.waitFor("chat.markRead", 1));
    const auto read = h.chat.parameters("chat.markRead").back().as_object();
    EXPECT_EQ(read.at("chatId"), "s1");
    EXPECT_EQ(read.at("through"), "2026-03-01T10:00:00.250Z");
    EXPECT_EQ(read.at("surface"), "cursor");

    // The looking state opens nothing.
    h.cursor->showWalkthroughLooking();
    h.cursor->presentDetail();
    EXPECT_FALSE(h.cursor->isDetailPresented());
    EXPECT_EQ(h.chat.recorded("pill_opened").size(), 1u);
}

TEST(CursorInteractionModel, EachWayOfDismissingReportsItsMethodAndOutcome) {
    struct Case {
        const char* name;
        OverlayDismissMethod method;
        std::optional<SuggestionClose> close;
        const char* outcome;
        bool closesOnRuntime;
    };
    const Case cases[] = {
        {"escape", OverlayDismissMethod::escape, SuggestionClose::reject, "escape", false},
        {"minimize", OverlayDismissMethod::minimize, SuggestionClose::reject, "minimize", false},
        {"close rejects", OverlayDismissMethod::closeButton, SuggestionClose::reject, "reject",
         true},
        {"close records", OverlayDismissMethod::closeButton, SuggestionClose::record, "close",
         true},
        {"close without a close", OverlayDismissMethod::closeButton, std::nullopt, "close", false},
    };
    for (const auto& c : cases) {
        OverlaysHarness h;
        auto s = offer("s1", "2026-03-01T10:00:00Z", c.close);
        h.feedOf({s});
        h.know(s.operationPoint);
        h.cursor->showLiveSuggestion(s);
        h.cursor->presentDetail();
        h.cursor->dismissOverlay(c.method);
        EXPECT_FALSE(h.cursor->isInvoked()) << c.name;
        EXPECT_EQ(h.lastOutcome(), c.outcome) << c.name;
        ASSERT_TRUE(h.chat.waitFor("analytics.track", 1)) << c.name;
        EXPECT_EQ(h.interfaceEvents().back(),
                  R"({"event":"overlay_dismissed","chatId":"s1","method":")" +
                      std::string(contracts::jsonString(c.method)) + R"(","surface":"cursor"})")
            << c.name;
        h.chat.drain();
        EXPECT_EQ(h.chat.received("suggestions.close"), c.closesOnRuntime ? 1u : 0u) << c.name;
    }
}

TEST(CursorInteractionModel, ARejectWhileTheSuggestionIsBusyIsIgnoredAltogether) {
    struct Case {
        const char* name;
        bool walkthrough;
        bool checking; // else executing
        std::optional<SuggestionClose> close;
        bool ignored;
    };
    const Case cases[] = {
        {"checking", false, true, SuggestionClose::reject, true},
        {"executing", false, false, SuggestionClose::reject, true},
        {"walkthrough checking", true, true, SuggestionClose::reject, false},
        {"walkthrough executing", true, false, SuggestionClose::reject, true},
        {"a record while executing", false, false, SuggestionClose::record, false},
    };
    for (const auto& c : cases) {
        OverlaysHarness h;
        auto s = offer("s1", "2026-03-01T10:00:00Z", c.close);
        h.feedOf({s});
        h.know(s.operationPoint);
        if (c.walkthrough) {
            h.feed->setWalkthroughSuggestionID("s1");
        }
        h.cursor->showLiveSuggestion(s);
        if (c.checking) {
            h.checking(s.operationPoint);
        } else {
            h.setRunRequests({{"s1", {"req", "2026-03-01T10:00:00.000Z"}}});
        }
        h.cursor->dismissOverlay(OverlayDismissMethod::closeButton);
        EXPECT_EQ(h.cursor->isInvoked(), c.ignored) << c.name;
        EXPECT_EQ(h.ended().empty(), c.ignored) << c.name;
    }
}

TEST(CursorInteractionModel, AnActionMarkedOnTheCardIsReportedUnlessItsUndoRan) {
    OverlaysHarness h;
    h.cursor->showLiveSuggestion(offer("s1"));
    auto undo = h.cursor->acted(OverlayOutcome::run);
    h.cursor->dismissOverlay(OverlayDismissMethod::escape);
    EXPECT_EQ(h.lastOutcome(), "run");

    h.cursor->showLiveSuggestion(offer("s2"));
    undo = h.cursor->context().acted(OverlayOutcome::reply);
    undo();
    h.cursor->dismissOverlay(OverlayDismissMethod::escape);
    EXPECT_EQ(h.lastOutcome(), "escape");

    // An undo after another item took the pointer leaves the new showing's mark alone.
    h.cursor->showLiveSuggestion(offer("s3"));
    undo = h.cursor->acted(OverlayOutcome::answer);
    h.cursor->showLiveSuggestion(offer("s4"));
    h.cursor->acted(OverlayOutcome::reply);
    undo();
    h.cursor->dismiss(OverlayOutcome::other);
    EXPECT_EQ(h.lastOutcome(), "reply");
    const auto context = h.cursor->context();
    EXPECT_TRUE(context.properties().contains("presentedIn"));
}

TEST(CursorInteractionModel, ARejectTheRuntimeRefusesBringsTheSuggestionBack) {
    OverlaysHarness h(
        R"({"chat": {"agent": false}, "suggestions": {"refuse": {"suggestions.close": "The suggestion could not be closed."}}})");
    auto s = offer("s1");
    h.feedOf({s});
    h.know(s.operationPoint);
    h.cursor->showLiveSuggestion(s);
    h.cursor->dismissOverlay(OverlayDismissMethod::closeButton);
    EXPECT_EQ(h.lastOutcome(), "reject");
    // Shown rejected at once, then back with its card open and the feed's error.
    ASSERT_TRUE(spinUntil([&] { return h.cursor->isInvoked(); }));
    EXPECT_EQ(h.cursor->activeChatID(), "s1");
    EXPECT_TRUE(h.cursor->isDetailPresented());
    EXPECT_EQ(h.cursor->actionError(), "The suggestion could not be closed.");

    // Not when something else took the pointer meanwhile.
    h.cursor->dismissOverlay(OverlayDismissMethod::closeButton);
    h.cursor->showLiveSuggestion(offer("s2"));
    ASSERT_TRUE(h.chat.waitFor("suggestions.close", 2));
    h.chat.drain();
    QCoreApplication::processEvents();
    EXPECT_EQ(h.cursor->activeChatID(), "s2");
}

TEST(CursorInteractionModel, TheTurnOnReminderNeverReplacesAnItemAndReportsItsOwnEvents) {
    OverlaysHarness h;
    h.cursor->showLiveSuggestion(offer("s1"));
    EXPECT_FALSE(h.cursor->showTurnOn());
    h.cursor->dismiss(OverlayOutcome::other);

    ASSERT_TRUE(h.cursor->showTurnOn());
    EXPECT_TRUE(h.cursor->remindsToTurnOn());
    EXPECT_EQ(h.cursor->suggestion().title, "Torvane is still paused");
    EXPECT_EQ(h.cursor->suggestion().icon.text, "Turn on?");
    EXPECT_EQ(h.dismissalIn(), 30);
    EXPECT_EQ(h.chat.recorded("paused_reminder_shown").size(), 1u);
    h.cursor->presentDetail();
    EXPECT_EQ(h.chat.recorded("paused_reminder_opened").size(), 1u);
    EXPECT_TRUE(h.chat.recorded("pill_opened").empty());
    h.cursor->dismissOverlay(OverlayDismissMethod::closeButton);
    const auto dismissed = h.chat.recorded("paused_reminder_dismissed");
    ASSERT_EQ(dismissed.size(), 1u);
    EXPECT_EQ(dismissed[0].at("method"), "close_button");
    EXPECT_EQ(h.ended().back().at("kind"), "other");
    h.chat.drain();
    EXPECT_EQ(h.chat.received("analytics.track"), 0u);

    // Shown and left alone, it goes after 30 seconds.
    ASSERT_TRUE(h.cursor->showTurnOn());
    h.wait(29);
    EXPECT_TRUE(h.cursor->isInvoked());
    h.wait(1);
    EXPECT_FALSE(h.cursor->isInvoked());
}

TEST(CursorInteractionModel, TheNewestSuggestionIsPickedByInstantNotByText) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> suggestions; // id, updatedAt
        std::string newest;
    };
    const Case cases[] = {
        // As text ".5Z" sorts before "Z"; as times it is later.
        {"fractions", {{"a", "2026-03-01T10:00:00Z"}, {"b", "2026-03-01T10:00:00.5Z"}}, "b"},
        // 12:00 at +02:00 is 10:00 in UTC, before 11:00 in UTC.
        {"offsets", {{"a", "2026-03-01T12:00:00+02:00"}, {"b", "2026-03-01T11:00:00Z"}}, "b"},
        {"equal instants keep the list's order",
         {{"a", "2026-03-01T10:00:00Z"}, {"b", "2026-03-01T12:00:00+02:00"}},
         "a"},
        {"unreadable counts as the oldest",
         {{"a", "yesterday"}, {"b", "2020-01-01T00:00:00Z"}},
         "b"},
    };
    for (const auto& c : cases) {
        std::vector<Suggestion> list;
        for (const auto& [id, at] : c.suggestions) {
            list.push_back(offer(id, at));
        }
        const auto* newest = newestActiveSuggestion(list, {});
        ASSERT_TRUE(newest) << c.name;
        EXPECT_EQ(newest->id, c.newest) << c.name;
    }

    // Only runnable suggestions with a message whose chat is not hidden count.
    OverlaysHarness h;
    auto cannot = offer("cannot", "2026-03-01T12:00:00Z");
    cannot.state.canRun = false;
    auto silent = offer("silent", "2026-03-01T12:00:00Z");
    silent.message.clear();
    h.feedOf({offer("old", "2026-03-01T08:00:00Z"), cannot, silent});
    EXPECT_TRUE(h.cursor->hasLatestSuggestion());
    h.cursor->invokeLatestSuggestion();
    EXPECT_EQ(h.cursor->activeChatID(), "old");
    // With none left, the bare icon with the texts held.
    h.feedOf({cannot});
    EXPECT_FALSE(h.cursor->hasLatestSuggestion());
    h.cursor->showWalkthroughLooking();
    h.cursor->invokeLatestSuggestion();
    EXPECT_TRUE(h.cursor->isInvoked());
    EXPECT_FALSE(h.cursor->activeItem());
    EXPECT_FALSE(h.cursor->keepsPreviewVisible());
}

TEST(CursorInteractionModel, TheWalkthroughHoldsThePointer) {
    OverlaysHarness h;
    holdChats(h, {"c1", "q1"}, {{"q1", asking("req-1")}});
    h.know(contracts::OperationPoint::googleCalendar);
    h.cursor->showWalkthroughSuggestion(offer("w1"));
    EXPECT_TRUE(h.cursor->keepsPreviewVisible());
    EXPECT_TRUE(h.cursor->isDetailPresented());
    EXPECT_FALSE(h.cursor->remindsToRightClick());
    EXPECT_FALSE(h.dismissalIn());
    // Live suggestions, runs' notices and questions are dropped, not deferred.
    h.cursor->showLiveSuggestion(offer("s1"));
    h.cursor->showExecution(run("r1", "c1", ExecutionStatus::succeeded));
    h.cursor->showInput("q1", question("req-1"));
    EXPECT_EQ(h.cursor->activeChatID(), "w1");
    EXPECT_FALSE(h.cursor->deferredSuggestionID());
    EXPECT_FALSE(h.cursor->deferredExecutionChatID());

    // The hint shows the reminder whatever the count, and leaves the count.
    h.chat.defaults.setInteger(CursorInteractionModel::remindedHintsKey, 3);
    h.cursor->showWalkthroughHint(offer("w1"));
    EXPECT_TRUE(h.cursor->remindsToRightClick());
    EXPECT_EQ(h.chat.defaults.integer(CursorInteractionModel::remindedHintsKey), 3);

    h.cursor->showWalkthroughLooking();
    EXPECT_TRUE(h.cursor->isLooking());
    EXPECT_EQ(h.cursor->suggestion().icon,
              (CursorIconParameters{"circle", "Looking for something\u2026", true}));
    // Every dismissal lets go.
    h.cursor->dismiss(OverlayOutcome::other);
    EXPECT_FALSE(h.cursor->keepsPreviewVisible());
    EXPECT_FALSE(h.cursor->isLooking());
}

TEST(CursorInteractionModel, ResetForgetsWhatWaitedAndEndsTheShowingAsOther) {
    OverlaysHarness h;
    holdChats(h, {"c1"});
    h.feedOf({offer("s1")});
    h.cursor->showExecution(run("r1", "c1", ExecutionStatus::succeeded));
    h.cursor->showLiveSuggestion(offer("s1"));
    ASSERT_TRUE(h.cursor->deferredSuggestionID());
    h.cursor->reset();
    EXPECT_FALSE(h.cursor->isInvoked());
    EXPECT_FALSE(h.cursor->deferredSuggestionID());
    EXPECT_EQ(h.lastOutcome(), "other");
    EXPECT_EQ(h.ended().back().at("kind"), "result");
}

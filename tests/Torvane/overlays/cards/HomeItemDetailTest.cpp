// A Home item's detail card on a host of the test's own, on the real Home model and the stand-in
// host: the main control by the item's pill state as a table, the error line's order, the card's
// sizes, what it shows of a chat, a run and a meeting, and the actions it hands to its host.

#include "Torvane/overlays/cards/HomeItemDetailState.h"
#include "Torvane/overlays/dock/DockItems.h"
#include "tests/Torvane/overlays/OverlaysHarness.h"

#include <gtest/gtest.h>

using namespace torvane;
using namespace torvane::overlays;
using namespace torvane::overlays::testing;
using contracts::ThreadControls;
using Control = HomeItemDetailState::MainControl;

namespace {

// A host that answers with the Home model's pill state, or the test's, and records what the
// card asked of it.
class TestHost : public HomeItemDetailHost {
public:
    explicit TestHost(home::HomeModel& home)
        : home_(home) {}
    home::HomeModel& home() const override { return home_; }
    std::optional<std::string> dismissalError() const override { return error; }
    PillState state(const home::HomeItem& item) const override {
        return pill ? *pill : PillState::of(item, home_);
    }
    void openChat(const home::HomeItem& item, std::optional<std::string> entryID,
                  bool expandActivity) override {
        asked.push_back("openChat " + item.id + " " + entryID.value_or("-") +
                        (expandActivity ? " expanded" : ""));
    }
    void openResult(const contracts::Execution& execution) override {
        asked.push_back("openResult " + execution.id);
    }
    void closeDetail(const home::HomeItem& after) override {
        asked.push_back("closeDetail " + after.id);
    }

    std::optional<std::string> error;
    std::optional<PillState> pill;
    std::vector<std::string> asked;

private:
    home::HomeModel& home_;
};

} // namespace

TEST(HomeItemDetail, TheMainControlFollowsTheItemsControls) {
    struct Case {
        const char* what;
        ThreadControls controls;
        bool request, chat, suggestion, accessPrompt;
        Control shows;
    };
    for (const auto& c : std::vector<Case>{
             {"a question with a chat", ThreadControls::answerInput, true, true, false, false,
              Control::answerInput},
             {"answer without a request", ThreadControls::answerInput, false, true, false, false,
              Control::history},
             {"answer without a chat", ThreadControls::answerInput, true, false, false, false,
              Control::history},
             {"a running item", ThreadControls::steer, false, false, false, false, Control::steer},
             {"a runnable suggestion", ThreadControls::runSuggestion, false, true, true, false,
              Control::runSuggestion},
             {"a suggestion still needing access", ThreadControls::runSuggestion, false, true, true,
              true, Control::none},
             {"run without a suggestion", ThreadControls::runSuggestion, false, true, false, false,
              Control::history},
             {"a reply", ThreadControls::reply, true, true, true, true, Control::history},
         }) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(HomeItemDetailState::mainControl(c.controls, c.request, c.chat, c.suggestion,
                                                   c.accessPrompt),
                  c.shows);
    }
}

TEST(HomeItemDetail, SizesAndTheErrorLinesOrder) {
    EXPECT_DOUBLE_EQ(HomeItemDetailState::cardWidth(1), 340);
    EXPECT_DOUBLE_EQ(HomeItemDetailState::maximumContentHeight(1), 216);
    EXPECT_DOUBLE_EQ(HomeItemDetailState::cardWidth(1.5), 510);
    EXPECT_DOUBLE_EQ(HomeItemDetailState::maximumContentHeight(2), 432);
    const std::optional<std::string> none;
    EXPECT_EQ(HomeItemDetailState::errorOf("Couldn't hide.", "Not sent: x", "Failed"),
              "Couldn't hide.")
        << "the host's error hides a run's failure";
    EXPECT_EQ(HomeItemDetailState::errorOf(none, "Not sent: x", "Failed"), "Not sent: x");
    EXPECT_EQ(HomeItemDetailState::errorOf(none, none, "Failed"), "Failed");
    EXPECT_EQ(HomeItemDetailState::errorOf(none, none, none), none);
}

TEST(HomeItemDetail, AChatsCardShowsItsTextAndRepliesThroughItsDraft) {
    OverlaysHarness h;
    auto s = chatSummary("c1");
    s.title = "Trip to Lisbon";
    h.chat.pushSnapshot(stateOf({s}));
    TestHost host(*h.model);
    HomeItemDetailState card;
    card.setHost(&host);
    card.setItemID("c1");
    ASSERT_TRUE(card.hasItem());
    EXPECT_FALSE(card.hasProgress());
    EXPECT_EQ(card.text().toStdString(),
              overlayItem(*h.model, h.itemOf("c1")).detailMessage(h.model->now()))
        << "the dock item's detail message";
    EXPECT_EQ(card.title(), "Trip to Lisbon");
    EXPECT_EQ(card.mainControl(), Control::history);
    EXPECT_EQ(card.chatID(), "c1") << "the reply box, not the result row";
    EXPECT_FALSE(card.canOpenResult());

    // The steering text is the item's reply draft everywhere in the Home.
    card.setSteerDraft("Go for the morning flight");
    EXPECT_EQ(h.model->drafts().at("c1"), "Go for the morning flight");
    h.model->setReplyDraft("c1", "Or the evening one");
    EXPECT_EQ(card.steerDraft(), "Or the evening one");
    card.steer();
    ASSERT_TRUE(h.chat.waitFor("chat.send", 1));
    EXPECT_EQ(h.chat.requests("chat.send")[0].at("text").as_string(), "Or the evening one");

    card.openChat();
    EXPECT_EQ(host.asked, std::vector<std::string>{"openChat c1 -"});

    // A host's error comes first.
    host.error = "Couldn't hide this.";
    emit host.changed();
    EXPECT_EQ(card.error(), "Couldn't hide this.");
}

TEST(HomeItemDetail, ARunsCardShowsItsProgressAndOpensItsResult) {
    OverlaysHarness h;
    h.chat.pushSnapshot(stateOf({chatSummary("c1")}));
    auto finished = run("x1", "c1", ExecutionStatus::succeeded);
    finished.canOpen = true;
    h.runsOf({finished});
    TestHost host(*h.model);
    HomeItemDetailState card;
    card.setHost(&host);
    card.setItemID("c1");
    EXPECT_TRUE(card.canOpenResult());
    card.openResult();
    EXPECT_EQ(host.asked, std::vector<std::string>{"openResult x1"});

    // The item's own run entry gives the card its progress.
    auto s = chatSummary("c1", "2026-03-01T10:05:00Z");
    contracts::RevisionEntry entry;
    entry.kind = contracts::FluffyKind::execution;
    entry.executionId = "x2";
    entry.status = ExecutionStatus::failed;
    entry.error = "The page did not load.";
    entry.title = "Flights";
    s.entries = {entry};
    h.chat.pushSnapshot(stateOf({s}));
    ASSERT_TRUE(card.hasProgress());
    EXPECT_TRUE(card.text().isEmpty()) << "no card text beside progress";
    EXPECT_TRUE(card.progressRun().isValid());
    EXPECT_FALSE(card.error().isEmpty()) << "the failed run's failure";
    card.showMore();
    EXPECT_EQ(host.asked.back(), "openChat c1 x2 expanded");
}

TEST(HomeItemDetail, AMeetingGetsTheResultRow) {
    OverlaysHarness h;
    const auto start = std::chrono::duration_cast<std::chrono::milliseconds>(
                           home::homeDate("2026-03-02T10:00:00Z").time_since_epoch())
                           .count();
    contracts::RecordedMeeting meeting;
    meeting.recordingId = "m1";
    meeting.startedAtMs = start;
    meeting.endedAtMs = start + 90'000;
    h.listMeetings({meeting});
    TestHost host(*h.model);
    HomeItemDetailState card;
    card.setHost(&host);
    card.setItemID("m1");
    ASSERT_TRUE(card.hasItem());
    EXPECT_EQ(card.mainControl(), Control::history);
    EXPECT_TRUE(card.chatID().isEmpty()) << "the result row, not the reply box";
    EXPECT_FALSE(card.canOpenResult()) << "no run matches a missing chat";
    EXPECT_FALSE(card.hasProgress());
    card.openResult();
    card.stop();
    card.openChat();
    EXPECT_EQ(host.asked, std::vector<std::string>{"openChat m1 -"});
}

TEST(HomeItemDetail, ASuggestionNeedingAccessShowsTheAccessRowAlone) {
    OverlaysHarness h;
    auto offered = offer("s1");
    h.feedOf({offered});
    auto s = chatSummary("s1");
    h.chat.pushSnapshot(stateOf({s}));
    h.know(offered.operationPoint, false, true);
    TestHost host(*h.model);
    PillState pill;
    contracts::ThreadState thread;
    thread.kind = contracts::ThreadKind::suggestion;
    thread.controls = ThreadControls::runSuggestion;
    pill.thread = thread;
    pill.suggestion = offered.state;
    host.pill = pill;
    HomeItemDetailState card;
    card.setHost(&host);
    card.setItemID("s1");
    ASSERT_TRUE(card.hasItem());
    ASSERT_TRUE(card.showsAccessRow()) << card.accessMessage().toStdString();
    EXPECT_EQ(card.mainControl(), Control::none);
    EXPECT_TRUE(card.accessRowOpensThread());
    EXPECT_FALSE(card.innerDismissal()) << "the access row holds the dismiss button itself";
    EXPECT_FALSE(card.accessMessage().isEmpty());
    EXPECT_FALSE(card.accessBusy());

    // While an ordinary suggestion's access is checked the button waits.
    h.checking(offered.operationPoint);
    card.refresh();
    EXPECT_TRUE(card.accessBusy());

    // Submitting the suggestion's input closes the card (no question asked).
    card.suggestionSubmitted();
    EXPECT_EQ(host.asked.back(), "closeDetail s1");

    card.openThreadFromAccessRow();
    EXPECT_EQ(host.asked.back(), "openChat s1 -");
    const auto actions = h.chat.recorded("ui_action");
    ASSERT_FALSE(actions.empty());
    EXPECT_EQ(actions.back().at("controlId").as_string(), "HomeItemDetail.onopenthread");
    EXPECT_EQ(actions.back().at("surface").as_string(), "overlay");
}

// What a feedback report about a Home item carries: the item's transcript (its runs and its chat
// in time order), and the requests that the run footer and a message's tools open.

#include "Torvane/home/log/HomeMessageActionsModel.h"
#include "Torvane/home/window/HomeRunState.h"
#include "tests/Torvane/home/HomeHarness.h"

#include <gtest/gtest.h>

namespace torvane::home {
namespace {

using namespace testing;
using contracts::ExecutionStatus;
using sharing::FeedbackRequest;

constexpr const char* preamble =
    "I highlighted this on my screen. Work out what I need with it and do that:";

contracts::RevisionEntry run(std::string id, std::string at, ExecutionStatus status,
                             std::string label, std::optional<std::string> error = std::nullopt,
                             std::optional<std::string> result = std::nullopt) {
    contracts::RevisionEntry e;
    e.kind = contracts::FluffyKind::execution;
    e.createdAt = std::move(at);
    e.executionId = std::move(id);
    e.status = status;
    e.shortLabel = std::move(label);
    e.error = std::move(error);
    e.text = std::move(result);
    return e;
}

contracts::RevisionEntry note(std::string at, std::optional<std::string> message) {
    contracts::RevisionEntry e;
    e.kind = contracts::FluffyKind::suggestion;
    e.createdAt = std::move(at);
    e.message = std::move(message);
    return e;
}

TEST(HomeFeedbackTest, TheTranscriptTellsRunsAndMessagesInTimeOrder) {
    auto s = chatSummary("trip");
    s.shortLabel = "Trip to Lyon";
    s.entries = {
        note("2026-03-01T10:01:00Z", "Try the train"),
        run("r1", "2026-03-01T10:03:00Z", ExecutionStatus::failed, "Flights"),
        run("r2", "2026-03-01T10:04:00Z", ExecutionStatus::failed, "Hotels", "No rooms left."),
        run("r3", "2026-03-01T10:05:00Z", ExecutionStatus::succeeded, "Trains", std::nullopt,
            "Booked the 9:04."),
        note("2026-03-01T10:06:00Z", std::nullopt),
        note("no date", "Read first"),
    };
    HomeHarness h;
    h.chat.pushSnapshot(
        stateOf({s}),
        {chatRecord("trip", {user("m1", std::string(preamble) + "  the timetable \n",
                                  "2026-03-01T10:02:00Z"),
                             assistant("m2", "Sure.", std::nullopt, "2026-03-01T10:05:00Z"),
                             user("m3", std::string("Quote: ") + preamble, "2026-03-01T10:07:00Z"),
                             user("m4", preamble, "2026-03-01T10:08:00Z")})});
    ASSERT_TRUE(
        spinUntil([&] { return h.model->item("trip") && !h.model->chat().rows("trip").empty(); }));
    EXPECT_EQ(h.model->feedbackTranscript(h.itemOf("trip")),
              "Trip to Lyon\n\n"
              "Torvane: Read first\n\n"
              "Torvane: Try the train\n\n"
              "You: the timetable\n\n"
              "Torvane: Couldn\u2019t complete Flights.\n\n"
              "Torvane: Couldn\u2019t complete Hotels. No rooms left.\n\n"
              "Torvane: Booked the 9:04.\n\n"
              "Torvane: Sure.\n\n"
              "You: Quote: " +
                  std::string(preamble) +
                  "\n\n"
                  "You: ");
    auto alone = chatSummary("empty");
    alone.shortLabel = "Nothing yet";
    h.chat.pushSnapshot(stateOf({s, alone}));
    ASSERT_TRUE(spinUntil([&] { return h.model->item("empty").has_value(); }));
    EXPECT_EQ(h.model->feedbackTranscript(h.itemOf("empty")), "Nothing yet");
}

TEST(HomeFeedbackTest, AMessagesToolsOpenAReportAboutTheMessage) {
    auto s = chatSummary("c");
    s.entries = {run("x-1", "2026-03-01T10:00:00Z", ExecutionStatus::succeeded, "Plan")};
    HomeHarness h;
    h.chat.pushSnapshot(stateOf({s}),
                        {chatRecord("c", {user("m1", "Plan my week"), assistant("m2", "Done.")})});
    ASSERT_TRUE(spinUntil([&] { return h.model->item("c").has_value(); }));
    sharing::FeedbackRequests store(&h.chat.analytics);
    HomeMessageActionsModel tools;
    tools.setFeedbackStore(&store);
    tools.setModel(h.model.get());
    tools.setItemId("c");
    tools.setCopyText("Done.");
    tools.setMessageId("m2");
    tools.perform("send_feedback");
    ASSERT_EQ(store.opened(), 1);
    const auto& r = store.current();
    EXPECT_EQ(r.trigger, FeedbackRequest::Trigger::message);
    EXPECT_EQ(r.chatID, "c");
    EXPECT_EQ(r.attemptID, "x-1");
    ASSERT_TRUE(r.attachment);
    EXPECT_EQ(r.attachment->text, "Done.");
    ASSERT_TRUE(r.attachment->json);
    EXPECT_EQ(boost::json::parse(*r.attachment->json).at("message").at("id"), "m2");

    // Sharing the message makes its share model on the chat's link; closing lets it go.
    tools.setShareId("m2");
    tools.perform("share");
    ASSERT_TRUE(tools.share());
    EXPECT_EQ(tools.share()->messageID(), "m2");
    EXPECT_FALSE(tools.share()->throughMessageID());
    tools.setSharesChat(true);
    tools.perform("share");
    EXPECT_FALSE(tools.share()->messageID()) << "the whole chat";
    tools.closeShare();
    EXPECT_FALSE(tools.share());
}

TEST(HomeFeedbackTest, TheRunFooterReportsTheRunWithItsResult) {
    auto s = chatSummary("c");
    s.entries = {run("x-1", "2026-03-01T10:00:00Z", ExecutionStatus::succeeded, "Plan",
                     std::nullopt, "Booked the room."),
                 run("x-2", "2026-03-01T10:01:00Z", ExecutionStatus::failed, "Trip")};
    HomeHarness h;
    h.chat.pushSnapshot(stateOf({s}));
    ASSERT_TRUE(spinUntil([&] { return h.model->item("c").has_value(); }));
    sharing::FeedbackRequests store(&h.chat.analytics);
    struct Case {
        const char* run;
        std::optional<std::string> attached;
    };
    for (const auto& c : std::vector<Case>{{"x-1", "Booked the room."}, {"x-2", std::nullopt}}) {
        HomeRunState footer;
        footer.setFeedbackStore(&store);
        footer.setModel(h.model.get());
        footer.setItemID("c");
        footer.setExecutionID(c.run);
        ASSERT_TRUE(footer.found()) << c.run;
        footer.sendFeedback();
        const auto& r = store.current();
        EXPECT_EQ(r.trigger, FeedbackRequest::Trigger::message);
        EXPECT_EQ(r.chatID, "c");
        EXPECT_EQ(r.attemptID, c.run);
        EXPECT_EQ(r.attachment ? std::optional(r.attachment->text) : std::nullopt, c.attached);
    }
    EXPECT_EQ(store.opened(), 2);
    const auto actions = h.chat.recorded("ui_action");
    ASSERT_EQ(actions.size(), 2u);
    EXPECT_EQ(actions[0].at("controlId"), "HomeView.run_feedback");
    EXPECT_EQ(actions[0].at("attemptId"), "x-1");
}

} // namespace
} // namespace torvane::home

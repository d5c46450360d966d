// A turn's progress on the chat model fed by the stand-in host: the now line of a running turn,
// the steps line with its count and status word, the recorded steps loaded when opened (with the
// notes for no steps, no activity and a failed load), and the overlay's summary.

#include "Torvane/chat/ChatProgressModel.h"

#include "tests/Torvane/chat/ChatHarness.h"

#include <gtest/gtest.h>

using namespace torvane;
using namespace torvane::chat;
using namespace torvane::chat::testing;

namespace {

ChatActivityEntry act(std::string id, std::string text, std::string app = "") {
    auto e = step(std::move(id), ChatActivityEntryKind::action, std::move(text));
    if (!app.empty()) {
        e.app = app;
    }
    return e;
}

} // namespace

TEST(ChatProgressModelTest, RunningTurnShowsWhatTheAgentDoesNow) {
    ChatHarness h;
    auto& model = *h.model;
    ChatProgressModel progress;
    progress.setChats(&model);
    progress.setChatID("a");
    h.pushSnapshot(stateOf({summary("a")}, {{"a", thread(ThreadPhase::thinking)}}));
    EXPECT_TRUE(progress.running());
    EXPECT_EQ(progress.block(), "now");
    EXPECT_EQ(progress.nowTitle(), "Working…");
    EXPECT_TRUE(progress.canStop());

    h.pushSnapshot(stateOf(
        {summary("a")}, {{"a", thread(ThreadPhase::thinking)}},
        {{"a", activity("Q", {act("s1", "Opening the editor", "gedit"),
                              step("c", ChatActivityEntryKind::commentary, "Looking at it")})}}));
    EXPECT_EQ(progress.block(), "now");
    EXPECT_EQ(progress.nowTitle(), "Opening the editor");
    EXPECT_EQ(progress.latest().value("app").toString(), "gedit");
    EXPECT_EQ(progress.shownUpdates(), QStringList{"Looking at it"});
    EXPECT_EQ(progress.toggleSymbol(), "list.bullet");
    EXPECT_EQ(progress.toggleText(), "1 step");
    EXPECT_EQ(progress.steps().size(), 1) << "narration shows as an update, not a step";
    EXPECT_FALSE(progress.expanded());
    progress.setExpansionRequest("r1");
    EXPECT_TRUE(progress.expanded());
    EXPECT_EQ(progress.toggleLabel(), "Hide steps");
    EXPECT_EQ(progress.workingText(), "Looking at it");
    EXPECT_EQ(progress.countsText(), "1 actions · 1 updates");

    // The reply being written: the steps line, settled, with the count hidden behind "Steps".
    h.pushSnapshot(
        stateOf({summary("a")}, {{"a", thread(ThreadPhase::thinking)}},
                {{"a", activity("Q", {act("s1", "Opening the editor"),
                                      step("r", ChatActivityEntryKind::reply, "Do")})}}));
    EXPECT_EQ(progress.block(), "steps");
    EXPECT_EQ(progress.toggleSymbol(), "checkmark.circle");
    EXPECT_EQ(progress.toggleText(), "Steps");

    // The turn ends: the list closes.
    h.pushSnapshot(stateOf({summary("a")}, {{"a", thread(ThreadPhase::idle)}}));
    progress.setStopped(true);
    EXPECT_FALSE(progress.running());
    EXPECT_FALSE(progress.expanded());
    EXPECT_EQ(progress.block(), "stopped");
}

TEST(ChatProgressModelTest, AnUpdateThatRepeatsTheQuestionIsLeftOut) {
    ChatHarness h;
    auto asking = thread(ThreadPhase::executing);
    asking.inputRequest = question("q1");
    h.pushSnapshot(stateOf({summary("a")}, {{"a", asking}}));
    ChatProgressModel progress;
    progress.setChats(h.model.get());
    progress.setChatID("a");
    progress.setMessageID("m1");
    progress.setUpdates({"  Which one?\n", "Which  one?", "Done"});
    EXPECT_EQ(progress.shownUpdates(), (QStringList{"Which  one?", "Done"}));
}

TEST(ChatProgressModelTest, FinishedTurnLoadsItsStepsWhenOpened) {
    struct Case {
        const char* name;
        const char* answer;
        bool stopped;
        bool interrupted;
        const char* closedSymbol;
        const char* closedText;
        const char* note;
        QString openText;
        int steps;
    };
    const std::vector<Case> cases = {
        {"two steps",
         R"({"respond": {"result": {"clientMessageId": "m1", "status": "completed", "entries": [
             {"id": "1", "kind": "action", "group": "g", "icon": "doc", "detail": "",
              "status": "completed", "text": "Read it"},
             {"id": "2", "kind": "action", "group": "g", "icon": "doc", "detail": "",
              "status": "completed", "text": "Read more"}]}}})",
         false, false, "checkmark.circle", "Steps", "", "2 steps", 1},
        {"nothing recorded",
         R"({"respond": {"result": {"clientMessageId": "m1", "status": "completed",
             "entries": []}}})",
         false, false, "checkmark.circle", "Steps", "No steps recorded", "0 steps", 0},
        {"stopped, not on this device", R"({"respond": {"result": null}})", true, false,
         "stop.circle", "Stopped · Steps", ChatProgressModel::activityUnavailable,
         "Stopped · Steps", 0},
        {"interrupted, load fails", R"({"respond": {"ok": false, "error": "Gone."}})", false, true,
         "exclamationmark.circle", "Interrupted · Steps", ChatProgressModel::activityFailed,
         "Interrupted · Steps", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ChatHarness h(std::string(R"({"chat": {"agent": false}, "methods": {"chat.activity": [)") +
                      R"({"hold": true}]}})");
        ChatProgressModel progress;
        progress.setChats(h.model.get());
        progress.setChatID("a");
        progress.setMessageID("m1");
        progress.setStopped(c.stopped);
        progress.setInterrupted(c.interrupted);
        EXPECT_EQ(progress.block(), "steps");
        EXPECT_EQ(progress.toggleSymbol(), c.closedSymbol);
        EXPECT_EQ(progress.toggleText(), c.closedText);

        progress.toggle();
        EXPECT_TRUE(progress.expanded());
        EXPECT_EQ(progress.note(), "Loading steps…");
        ASSERT_TRUE(h.waitFor("chat.activity", 1));
        h.release(std::string(c.answer).substr(12, std::string(c.answer).size() - 13));
        ASSERT_TRUE(spinUntil([&] { return progress.note() != "Loading steps…"; }));
        EXPECT_EQ(progress.steps().size(), c.steps);
        if (c.steps == 0) {
            EXPECT_EQ(progress.note(), c.note);
        }
        EXPECT_EQ(progress.toggleText(), c.openText);
        EXPECT_EQ(progress.noteIsFailure(),
                  std::string(c.note) == ChatProgressModel::activityFailed);
    }
}

TEST(ChatProgressModelTest, AFailedLoadIsTriedAgainWhenReopened) {
    ChatHarness h(R"({"chat": {"agent": false}, "sequence": {"chat.activity": [
        [{"respond": {"ok": false, "error": "Gone."}}],
        [{"respond": {"result": {"clientMessageId": "m1", "status": "failed", "entries": []}}}]]}})");
    ChatProgressModel progress;
    progress.setChats(h.model.get());
    progress.setChatID("a");
    progress.setMessageID("m1");
    progress.toggle();
    ASSERT_TRUE(spinUntil([&] { return progress.noteIsFailure(); }));
    progress.toggle();
    progress.toggle();
    EXPECT_EQ(progress.note(), "Loading steps…");
    ASSERT_TRUE(spinUntil([&] { return progress.note() == "No steps recorded"; }));
    EXPECT_EQ(progress.toggleText(), "Failed · 0 steps");
    EXPECT_EQ(progress.summaryTitle(), "Failed");
    EXPECT_EQ(progress.summaryLabel(), "Failed. Show more activity");
}

TEST(ChatProgressModelTest, OverlayIgnoresExpansionRequests) {
    ChatHarness h;
    ChatProgressModel progress;
    progress.setChats(h.model.get());
    progress.setChatID("a");
    progress.setMessageID("m1");
    progress.setOverlay(true);
    progress.setExpansionRequest("r");
    EXPECT_FALSE(progress.expanded());
    EXPECT_EQ(progress.summarySymbol(), "checkmark.circle");
    EXPECT_EQ(progress.summaryTitle(), "Show more");
    EXPECT_EQ(progress.countsText(), "");
}

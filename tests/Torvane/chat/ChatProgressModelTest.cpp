// A turn's progress on the chat model fed by the stand-in host: the now line of a running turn,
// the steps line with its count and status word, the recorded steps loaded when opened (with the
// notes for no steps, no activity and a failed load), the overlay's summary, and a run's
// progress handed in with its steps and status.

#include "Torvane/chat/ChatProgressModel.h"

#include "tests/Torvane/chat/ChatHarness.h"

#include <gtest/gtest.h>

using namespace torvane;
using namespace torvane::chat;
using namespace torvane::chat::testing;
using contracts::BrowserTaskStatus;

namespace {

// The host reports progress for a chat while its turn runs.
ChatSnapshot withProgress(ChatSnapshot snapshot, const std::string& chatID) {
    snapshot.status.progress[chatID] = "Thinking";
    return snapshot;
}

ChatActivityEntry act(std::string id, std::string text, std::string app = "") {
    auto e = step(std::move(id), ChatActivityEntryKind::action, std::move(text));
    if (!app.empty()) {
        e.app = app;
    }
    return e;
}

} // namespace

TEST(ChatProgressModelTest, AChatsStopShowsWhileTheHostReportsProgressAndRunsAsTheUsersAction) {
    ChatHarness h(R"({"chat": {"agent": false}})");
    auto& model = *h.model;
    ChatProgressModel progress;
    progress.setChats(&model);
    progress.setChatID("a");
    const auto working = stateOf({summary("a")}, {{"a", thread(ThreadPhase::thinking)}});
    h.pushSnapshot(working, {chatRecord("a", {user("m1")})});
    EXPECT_TRUE(progress.running());
    EXPECT_FALSE(progress.canStop()) << "no progress reported for the chat yet";

    h.pushSnapshot(withProgress(working, "a"));
    EXPECT_TRUE(progress.canStop());
    EXPECT_FALSE(progress.isStopping());

    const auto before = h.recorded("ui_action").size();
    progress.stop();
    EXPECT_TRUE(progress.isStopping()) << "the stop shows under way at once";
    ASSERT_TRUE(spinUntil([&] { return model.stopping().empty(); }));
    EXPECT_FALSE(progress.isStopping());
    EXPECT_EQ(h.received("chat.stop"), 1u);
    ASSERT_TRUE(spinUntil([&] { return h.recorded("ui_action").size() > before; }));
    const auto actions = h.recorded("ui_action");
    const auto& action = actions.back();
    EXPECT_EQ(action.at("controlId").as_string(), "stop_reply");
    EXPECT_EQ(action.at("surface").as_string(), "home");
}

TEST(ChatProgressModelTest, RunningTurnShowsWhatTheAgentDoesNow) {
    ChatHarness h;
    auto& model = *h.model;
    ChatProgressModel progress;
    progress.setChats(&model);
    progress.setChatID("a");
    h.pushSnapshot(
        withProgress(stateOf({summary("a")}, {{"a", thread(ThreadPhase::thinking)}}), "a"));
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

// A run handed in as its progress: its steps come with it, never loaded, and its status gives
// the now line while it works, else the status word of its steps line.
TEST(ChatProgressModelTest, ARunShowsTheStepsItCarriesAndItsStatus) {
    struct Case {
        const char* name;
        BrowserTaskStatus status;
        bool earlierWork;
        // What the run carries: "a" a step, "c" a line of commentary.
        std::string carries;
        bool running;
        const char* block;
        const char* nowTitle;
        const char* toggleSymbol;
        const char* toggleText;
        int steps;
        QStringList shownUpdates;
    };
    const QStringList none;
    const QStringList said{"Found two flights"};
    const std::vector<Case> cases = {
        {"working, no step yet", BrowserTaskStatus::running, false, "", true, "now",
         "Working on Flights…", "list.bullet", "0 steps", 0, none},
        {"working on a step", BrowserTaskStatus::running, false, "ac", true, "now",
         "Reading the fares", "list.bullet", "1 step", 1, said},
        {"a part that later parts continue", BrowserTaskStatus::running, true, "ac", false, "steps",
         "Working on Flights…", "checkmark.circle", "1 step", 1, said},
        {"succeeded", BrowserTaskStatus::completed, false, "ac", false, "steps",
         "Working on Flights…", "checkmark.circle", "1 step", 2, none},
        {"succeeded, only its recorded updates", BrowserTaskStatus::completed, false, "c", false,
         "steps", "Working on Flights…", "checkmark.circle", "Steps", 1, none},
        {"failed", BrowserTaskStatus::failed, false, "a", false, "steps", "Working on Flights…",
         "exclamationmark.circle", "Failed · 1 step", 1, none},
        {"stopped", BrowserTaskStatus::cancelled, false, "a", false, "steps", "Working on Flights…",
         "stop.circle", "Stopped · 1 step", 1, none},
        {"ended without steps", BrowserTaskStatus::completed, false, "", false, "",
         "Working on Flights…", "checkmark.circle", "0 steps", 0, none},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ChatHarness h;
        h.pushSnapshot(stateOf({summary("a")}, {{"a", thread(ThreadPhase::executing)}}));
        ChatProgressModel progress;
        progress.setChats(h.model.get());
        progress.setChatID("a");
        progress.setEarlierWork(c.earlierWork);
        std::vector<ChatActivityEntry> entries;
        for (const char kind : c.carries) {
            entries.push_back(kind == 'a' ? act("s1", "Reading the fares", "firefox")
                                          : step("c1", ChatActivityEntryKind::commentary,
                                                 said.front().toStdString()));
        }
        ChatRunProgress run;
        run.activity = activity("x1", entries);
        run.activity.status = c.status;
        run.title = "Working on Flights…";
        progress.setRun(QVariant::fromValue(run));
        EXPECT_TRUE(progress.isRun());
        EXPECT_EQ(progress.running(), c.running);
        EXPECT_EQ(progress.block(), c.block);
        EXPECT_EQ(progress.nowTitle(), c.nowTitle);
        EXPECT_EQ(progress.toggleSymbol(), c.toggleSymbol);
        EXPECT_EQ(progress.toggleText(), c.toggleText);
        EXPECT_EQ(progress.steps().size(), c.steps);
        EXPECT_EQ(progress.shownUpdates(), c.shownUpdates);
        // Opening the list shows what the run carries; nothing is asked of the host.
        progress.toggle();
        EXPECT_TRUE(progress.expanded());
        EXPECT_EQ(progress.note(), "No steps recorded");
        EXPECT_EQ(h.received("chat.activity"), 0u);
    }
}

// A run that stopped to ask the user: the now line and the overlay's working line say so
// whatever step it was on, without that step's icon; once answered they show its work again.
TEST(ChatProgressModelTest, ARunWaitingForTheUsersAnswerSaysItNeedsTheirInput) {
    ChatHarness h;
    h.pushSnapshot(stateOf({summary("a")}, {{"a", thread(ThreadPhase::needsInput)}}));
    ChatProgressModel progress;
    progress.setChats(h.model.get());
    progress.setChatID("a");
    ChatRunProgress run;
    run.activity = activity("x1", {act("s1", "Reading the fares", "firefox"),
                                   step("c1", ChatActivityEntryKind::commentary, "Which day?")});
    run.activity.status = BrowserTaskStatus::running;
    run.title = "Working on Flights…";
    run.needsInput = true;
    progress.setRun(QVariant::fromValue(run));
    EXPECT_TRUE(progress.running());
    EXPECT_EQ(progress.block(), "now");
    EXPECT_TRUE(progress.waitsForInput());
    EXPECT_EQ(progress.nowTitle(), "Needs your input");
    EXPECT_EQ(progress.workingText(), "Needs your input");
    EXPECT_EQ(progress.latest().value("text").toString(), "Reading the fares")
        << "the overlay still pins the step it was on";

    run.needsInput = false;
    progress.setRun(QVariant::fromValue(run));
    EXPECT_FALSE(progress.waitsForInput());
    EXPECT_EQ(progress.nowTitle(), "Reading the fares");
    EXPECT_EQ(progress.workingText(), "Which day?");

    // A chat's own turn never waits this way.
    progress.setRun(QVariant());
    EXPECT_FALSE(progress.waitsForInput());
}

// The overlay's summary sends the user to the thread once per press, as the user's action.
TEST(ChatProgressModelTest, TheOverlaysSummaryOpensTheThreadAsTheUsersAction) {
    ChatHarness h;
    ChatProgressModel progress;
    progress.setChats(h.model.get());
    progress.setChatID("a");
    progress.setMessageID("m1");
    progress.setOverlay(true);
    int opened = 0;
    QObject::connect(&progress, &ChatProgressModel::showMoreRequested, [&] { ++opened; });
    const auto before = h.recorded("ui_action").size();
    progress.showMore();
    EXPECT_EQ(opened, 1);
    ASSERT_TRUE(spinUntil([&] { return h.recorded("ui_action").size() > before; }));
    const auto actions = h.recorded("ui_action");
    EXPECT_EQ(actions.size(), before + 1);
    EXPECT_EQ(actions.back().at("controlId").as_string(), "ChatProgressView.expand_progress");
    EXPECT_EQ(actions.back().at("surface").as_string(), "chat");
    EXPECT_FALSE(progress.expanded()) << "the overlay opens no list of its own";
}

TEST(ChatProgressModelTest, ARunReplacedByAnotherClosesItsListAndNoRunShowsTheChatsTurn) {
    ChatHarness h;
    h.pushSnapshot(stateOf({summary("a")}, {{"a", thread(ThreadPhase::idle)}}));
    ChatProgressModel progress;
    progress.setChats(h.model.get());
    progress.setChatID("a");
    ChatRunProgress run;
    run.activity = activity("x1", {act("s1", "Reading the fares")});
    run.activity.status = BrowserTaskStatus::completed;
    progress.setRun(QVariant::fromValue(run));
    progress.toggle();
    ASSERT_TRUE(progress.expanded());
    // The same run with a new step keeps the list open; another run closes it.
    run.activity.entries.push_back(act("s2", "Booking"));
    progress.setRun(QVariant::fromValue(run));
    EXPECT_TRUE(progress.expanded());
    EXPECT_EQ(progress.toggleText(), "2 steps");
    run.activity.clientMessageId = "x2";
    progress.setRun(QVariant::fromValue(run));
    EXPECT_FALSE(progress.expanded());
    // Anything but a run's progress is no run: the chat's own turn (here without steps) shows.
    progress.setRun(QVariant(QStringLiteral("x1")));
    EXPECT_FALSE(progress.isRun());
    EXPECT_TRUE(progress.steps().isEmpty());
}

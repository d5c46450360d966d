// The chat model's state: the thread as the user sees it, answered questions, reset, and how the
// host's snapshots and patches reach the model, through the real link to the stand-in host.

#include "tests/Torvane/chat/ChatHarness.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace torvane;
using namespace torvane::chat;
using namespace torvane::chat::testing;
using contracts::ExecutionStatus;
using contracts::FluffyKind;
using contracts::ThreadControls;
using contracts::ThreadKind;

namespace {

contracts::RevisionEntry run(ExecutionStatus status) {
    contracts::RevisionEntry e;
    e.createdAt = "2026-03-01T09:30:00Z";
    e.kind = FluffyKind::execution;
    e.shortLabel = "run";
    e.status = status;
    return e;
}

std::vector<std::string> summaryIDs(const ChatModel& model) {
    std::vector<std::string> out;
    for (const auto& s : model.summaryList()) {
        out.push_back(s->id);
    }
    return out;
}

} // namespace

// A stop shows the turn finished at once; an answered question shows it working again. Stops
// whose call never returns keep the chat stopped for the whole test.
TEST(ChatModelStateTest, TheThreadFoldsStoppedTurnsAndAnsweredQuestions) {
    ChatHarness h(R"({"chat": {"agent": false, "holdStop": true}})");
    auto& model = *h.model;

    auto asking = thread(ThreadPhase::needsInput, ThreadKind::execution);
    asking.inputRequest = question("q1");
    auto answeredRunning = summary("answered-running");
    answeredRunning.entries = {run(ExecutionStatus::running)};
    auto answeredDone = summary("answered-done");
    answeredDone.entries = {run(ExecutionStatus::running), run(ExecutionStatus::failed)};
    h.pushSnapshot(stateOf(
        {summary("chat"), summary("suggestion"), summary("idle"), answeredRunning, answeredDone},
        {{"chat", thread(ThreadPhase::thinking)},
         {"suggestion", thread(ThreadPhase::thinking, ThreadKind::suggestion)},
         {"idle",
          [&] {
              auto t = thread(ThreadPhase::idle);
              t.inputRequest = question("q0");
              return t;
          }()},
         {"answered-running", asking},
         {"answered-done", asking}}));

    // The host's state until the user acts.
    EXPECT_EQ(model.thread("chat")->phase, ThreadPhase::thinking);
    EXPECT_FALSE(model.thread("unknown"));

    watch(model.stop("chat"));
    watch(model.stop("suggestion"));
    ASSERT_TRUE(h.waitFor("chat.stop", 2));
    EXPECT_TRUE(model.stopping().contains("chat"));
    for (const auto& [id, controls] : {std::pair{"chat", ThreadControls::reply},
                                       std::pair{"suggestion", ThreadControls::runSuggestion}}) {
        const auto t = model.thread(id);
        EXPECT_EQ(t->phase, ThreadPhase::idle) << id;
        EXPECT_FALSE(t->canStop) << id;
        EXPECT_EQ(t->controls, controls) << id;
        EXPECT_FALSE(model.isRunning(id)) << id;
    }

    model.showAnswered("q1", "answered-running", true);
    model.showAnswered("q1", "answered-done", true);
    model.showAnswered("q0", "idle", true);
    const auto running = model.thread("answered-running");
    EXPECT_EQ(running->phase, ThreadPhase::executing) << "the newest run still runs";
    EXPECT_FALSE(running->inputRequest);
    EXPECT_TRUE(running->canStop);
    EXPECT_EQ(running->controls, ThreadControls::steer);
    EXPECT_EQ(model.thread("answered-done")->phase, ThreadPhase::thinking)
        << "only the newest run counts";
    EXPECT_EQ(model.thread("idle")->phase, ThreadPhase::thinking);
}

TEST(ChatModelStateTest, AnsweringAlwaysTellsAndWithdrawingOnlyTheSameQuestion) {
    ChatHarness h;
    auto& model = *h.model;
    int told = 0;
    model.onThreadsChanged = [&] { ++told; };
    QSignalSpy display(&model, &ChatModel::displayVersionChanged);

    model.showAnswered("q1", "chat", true);
    model.showAnswered("q1", "chat", true);
    EXPECT_EQ(model.displayVersion(), 2) << "every write counts, an equal one too";
    model.showAnswered("q2", "chat", false); // another question: the answer stays
    EXPECT_EQ(model.displayVersion(), 2);
    EXPECT_EQ(told, 3);
    EXPECT_EQ(display.count(), 2);
}

TEST(ChatModelStateTest, ResetForgetsTheUserButKeepsSavesAndTheCounter) {
    ChatHarness h(R"({"chat": {"agent": false},
        "methods": {"chat.save": [{"hold": true}], "chat.markRead": [{"hold": true}]}})");
    auto& model = *h.model;
    h.pushSnapshot(stateOf({summary("a")}), {chatRecord("a", {user("m")})});
    ASSERT_TRUE(model.snapshot());
    model.save("a", true);
    ASSERT_TRUE(h.waitFor("chat.save", 1));
    model.markRead("a", "2026-03-01T10:00:00Z", contracts::SuggestionSurface::home);
    int told = 0;
    model.onThreadsChanged = [&] { ++told; };
    const auto version = model.displayVersion();
    const auto epoch = model.epoch();

    model.reset();

    EXPECT_FALSE(model.snapshot());
    EXPECT_FALSE(model.isLoaded());
    EXPECT_EQ(model.epoch(), epoch + 1);
    EXPECT_GT(model.displayVersion(), version);
    EXPECT_TRUE(model.chats().empty());
    EXPECT_FALSE(model.isLocallyRead("a", "2026-03-01T10:00:00Z"));
    EXPECT_TRUE(model.isSaved("a")) << "a save not yet confirmed outlives the reset";
    EXPECT_EQ(told, 1);
}

TEST(ChatModelStateTest, APatchBeforeTheFirstSnapshotAsksForTheStateInstead) {
    ChatHarness h;
    auto& model = *h.model;
    ChatPatch patch;
    patch.chats = {summary("a")};
    h.pushPatch(patch);
    ASSERT_TRUE(h.waitFor("chat.snapshot", 1));
    // The host's answer is its (empty) state, not the patch.
    h.drain();
    EXPECT_TRUE(model.isLoaded());
    EXPECT_TRUE(model.summaryList().empty());

    // With both, the snapshot wins.
    h.push(ChatUpdate{{}, patch, stateOf({summary("b")})});
    EXPECT_EQ(summaryIDs(model), std::vector<std::string>{"b"});
}

TEST(ChatModelStateTest, PatchesKeepPlacesAppendNewChatsAndReplaceTheStatusTables) {
    ChatHarness h;
    auto& model = *h.model;
    auto first = stateOf({summary("a"), summary("b"), summary("c")},
                         {{"a", thread(ThreadPhase::thinking)}, {"c", thread(ThreadPhase::idle)}});
    first.status.activity = {{"a", activity("A1", {step("s1", ChatActivityEntryKind::action)})},
                             {"c", activity("C1", {})}};
    first.status.failures = {{"b", "Failed before"}};
    first.status.progress = {{"a", "Reading"}};
    h.pushSnapshot(first, {chatRecord("c", {user("m")})});
    ASSERT_TRUE(model.chat("c"));

    ChatPatch patch;
    patch.chats = {summary("b", "2026-03-02T00:00:00Z"), summary("d")};
    patch.removed = {"c"};
    patch.threads = {{"d", thread(ThreadPhase::thinking)}};
    contracts::ChatStatus status;
    status.activity = {{"a", activity("A1", {step("s2", ChatActivityEntryKind::reply, "Hi")})}};
    status.progress = {{"d", "Starting"}};
    patch.status = status;
    const auto version = model.displayVersion();
    h.pushPatch(patch);

    EXPECT_EQ(summaryIDs(model), (std::vector<std::string>{"a", "b", "d"}));
    EXPECT_EQ(model.summary("b")->updatedAt, "2026-03-02T00:00:00Z");
    EXPECT_FALSE(model.threads().contains("c"));
    EXPECT_TRUE(model.threads().contains("d"));
    EXPECT_TRUE(model.failures().empty()) << "a patch's tables replace the held ones whole";
    EXPECT_EQ(model.progress(), (std::map<std::string, std::string>{{"d", "Starting"}}));
    ASSERT_EQ(model.activity().size(), 1u) << "only the chats the patch names keep activity";
    const auto& steps = model.activity().at("a").entries;
    ASSERT_EQ(steps.size(), 2u) << "the same turn's steps are merged";
    EXPECT_EQ(steps[1].text, "Hi");
    EXPECT_FALSE(model.chat("c")) << "a removed chat's record goes";
    EXPECT_GT(model.displayVersion(), version);

    // The same patch again changes nothing but still counts its removed id.
    QSignalSpy summaries(&model, &ChatModel::summariesChanged);
    QSignalSpy threads(&model, &ChatModel::threadsChanged);
    int told = 0;
    model.onThreadsChanged = [&] { ++told; };
    const auto before = model.displayVersion();
    h.pushPatch(patch);
    EXPECT_EQ(summaries.count(), 0);
    EXPECT_EQ(threads.count(), 0);
    EXPECT_EQ(told, 0);
    EXPECT_EQ(model.displayVersion(), before + 1);
}

// The summaries are found by id among many: after a snapshot, after a patch that puts another
// summary in a place, and after one that reshapes the list; an id held twice by its first place.
TEST(ChatModelStateTest, SummariesAreFoundByIDAmongMany) {
    ChatHarness h;
    auto& model = *h.model;
    std::vector<ChatSummary> chats;
    chats.reserve(41);
    for (int i = 0; i < 40; ++i) {
        chats.push_back(summary("chat-" + std::to_string(i)));
    }
    const auto foundInPlace = [&](const std::string& when) {
        const auto& list = model.summaryList();
        for (std::size_t i = 0; i < list.size(); ++i) {
            const auto& id = list[i]->id;
            std::size_t first = 0;
            while (list[first]->id != id) {
                ++first;
            }
            EXPECT_EQ(model.summary(id), list[first].get()) << id << ", " << when;
        }
        EXPECT_EQ(model.summary("chat-40"), nullptr) << when;
        EXPECT_EQ(model.summary(""), nullptr) << when;
    };
    h.pushSnapshot(stateOf(chats));
    foundInPlace("after the snapshot");

    ChatPatch inPlace;
    inPlace.chats = {summary("chat-3", "2026-03-02T00:00:00Z")};
    h.pushPatch(inPlace);
    EXPECT_EQ(model.summary("chat-3")->updatedAt, "2026-03-02T00:00:00Z");
    foundInPlace("after a patch in place");

    ChatPatch reshaping;
    reshaping.removed = {"chat-0", "chat-17"};
    reshaping.chats = {summary("chat-41")};
    h.pushPatch(reshaping);
    ASSERT_EQ(model.summaryList().size(), 39u);
    EXPECT_EQ(model.summary("chat-0"), nullptr);
    EXPECT_EQ(model.summary("chat-41"), model.summaryList().back().get());
    foundInPlace("after a patch that reshapes the list");

    auto second = summary("chat-7");
    second.title = "The second of its id";
    chats.push_back(second);
    h.pushSnapshot(stateOf(chats));
    ASSERT_EQ(model.summaryList().size(), 41u);
    EXPECT_NE(model.summary("chat-7")->title, "The second of its id");
    foundInPlace("with an id held twice");
}

// Readers keep summaries (the Home's build cache does): one handed out never changes, an update
// puts another summary in the place of a chat it changes, and a chat it leaves as it was keeps
// the summary it had, whether a snapshot, a patch in place or a patch that adds a chat brings it.
TEST(ChatModelStateTest, SummariesHandedOutNeverChangeAndUnchangedChatsKeepTheirs) {
    ChatHarness h;
    auto& model = *h.model;
    h.pushSnapshot(stateOf({summary("a"), summary("b"), summary("c")}));
    const auto a = model.summaryList().at(0);
    const auto b = model.summaryList().at(1);
    const auto c = model.summaryList().at(2);

    auto renamed = summary("b");
    renamed.title = "Renamed";
    QSignalSpy summaries(&model, &ChatModel::summariesChanged);
    h.pushSnapshot(stateOf({summary("a"), renamed, summary("c")}));
    EXPECT_EQ(summaries.count(), 1);
    EXPECT_EQ(b->title, summary("b").title) << "the summary handed out stays as it was";
    EXPECT_EQ(model.summary("b")->title, "Renamed");
    EXPECT_EQ(model.summaryList().at(0), a);
    EXPECT_EQ(model.summaryList().at(2), c);

    const auto renamedHeld = model.summaryList().at(1);
    ChatPatch inPlace;
    auto later = summary("a", "2026-03-02T00:00:00Z");
    inPlace.chats = {later, renamed};
    h.pushPatch(inPlace);
    EXPECT_EQ(a->updatedAt, "2026-03-01T10:00:00Z");
    EXPECT_EQ(model.summary("a")->updatedAt, "2026-03-02T00:00:00Z");
    EXPECT_EQ(model.summaryList().at(1), renamedHeld) << "patched with what it was";

    const auto laterHeld = model.summaryList().at(0);
    ChatPatch adding;
    adding.chats = {summary("d")};
    adding.removed = {"b"};
    h.pushPatch(adding);
    ASSERT_EQ(summaryIDs(model), (std::vector<std::string>{"a", "c", "d"}));
    EXPECT_EQ(model.summaryList().at(0), laterHeld);
    EXPECT_EQ(model.summaryList().at(1), c);
    EXPECT_EQ(renamedHeld->title, "Renamed") << "a removed chat's summary lives on with its reader";
    EXPECT_EQ(summaries.count(), 3);
}

TEST(ChatModelStateTest, ASnapshotEqualToTheStateNotifiesNobody) {
    ChatHarness h;
    auto& model = *h.model;
    const auto snapshot = stateOf({summary("a")}, {{"a", thread(ThreadPhase::idle)}});
    h.pushSnapshot(snapshot);
    QSignalSpy summaries(&model, &ChatModel::summariesChanged);
    QSignalSpy display(&model, &ChatModel::displayVersionChanged);
    int told = 0;
    model.onThreadsChanged = [&] { ++told; };
    h.pushSnapshot(snapshot);
    EXPECT_EQ(summaries.count(), 0);
    EXPECT_EQ(display.count(), 0);
    EXPECT_EQ(told, 0);
}

TEST(ChatModelStateTest, OnlyOutOfDateRecordsThatTheUpdateDidNotBringAreReadAgain) {
    ChatHarness h(R"({"chat": {"agent": false, "chats": [
        {"createdAt": "2026-03-01T09:00:00Z", "engagements": [], "entries": [], "id": "a",
         "isUnread": false, "messages": [], "textedAt": [], "title": "A", "updatedAt": "x"}]}})");
    auto& model = *h.model;
    h.pushSnapshot(stateOf({summary("a"), summary("b"), summary("c")}),
                   {chatRecord("a", {}), chatRecord("b", {}), chatRecord("c", {})});
    ASSERT_EQ(model.chats().size(), 3u);

    // "a": same time, another message count; "b": came with the update; "c": unchanged.
    auto a = summary("a");
    a.messageCount = 1;
    auto b = summary("b", "later");
    h.pushSnapshot(stateOf({a, b, summary("c")}), {chatRecord("b", {}, "later")});
    ASSERT_TRUE(h.waitFor("chat.get", 1));
    const auto asked = h.requests("chat.get");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].at("chatId"), "a");
}

TEST(ChatModelStateTest, AnIDListedTwiceIsLookedUpAsItsFirstSummary) {
    ChatHarness h;
    auto first = summary("a");
    first.title = "first";
    auto second = summary("a");
    second.title = "second";
    h.pushSnapshot(stateOf({first, second}));
    EXPECT_EQ(h.model->summary("a")->title, "first");
    EXPECT_EQ(h.model->summaryList().size(), 2u);
}

TEST(ChatModelStateTest, EachNewQuestionOfTheAgentIsToldOnce) {
    ChatHarness h;
    auto& model = *h.model;
    std::vector<std::string> told;
    model.onInput = [&](const std::string& chat, const contracts::ExecutionInputRequest& r) {
        told.push_back(chat + ":" + r.id);
    };
    auto asking = [](std::string id) {
        auto t = thread(ThreadPhase::needsInput);
        t.inputRequest = question(std::move(id));
        return t;
    };
    h.pushSnapshot(
        stateOf({summary("a"), summary("b")}, {{"a", asking("q1")}, {"b", asking("q2")}}));
    EXPECT_EQ(told, (std::vector<std::string>{"a:q1", "b:q2"}));
    // Other summaries with the same questions tell nothing; a new question is told.
    h.pushSnapshot(
        stateOf({summary("a", "later"), summary("b")}, {{"a", asking("q1")}, {"b", asking("q2")}}));
    EXPECT_EQ(told.size(), 2u);
    ChatPatch patch;
    patch.threads = {{"b", asking("q3")}};
    h.pushPatch(patch);
    EXPECT_EQ(told.back(), "b:q3");
    EXPECT_EQ(told.size(), 3u);
}

TEST(ChatModelStateTest, StopMarksAndAnsweredQuestionsLastUntilTheHostMovesOn) {
    ChatHarness h(R"({"chat": {"agent": false}, "methods": {"chat.stop": [{"hold": true}]}})");
    auto& model = *h.model;
    auto asking = thread(ThreadPhase::needsInput);
    asking.inputRequest = question("q1");
    h.pushSnapshot(stateOf({summary("a"), summary("b")},
                           {{"a", thread(ThreadPhase::thinking)}, {"b", asking}}));
    auto stopping = watch(model.stop("a"));
    ASSERT_TRUE(h.waitFor("chat.stop", 1));
    model.showAnswered("q1", "b", true);

    // While the stop is on its way, a working thread keeps the mark.
    h.pushSnapshot(stateOf({summary("a", "t1"), summary("b")},
                           {{"a", thread(ThreadPhase::thinking)}, {"b", asking}}));
    EXPECT_TRUE(model.isStopped("a"));
    EXPECT_EQ(model.thread("b")->phase, ThreadPhase::thinking) << "answered";

    h.release(R"({"result": {"accepted": true}})");
    ASSERT_TRUE(spinUntil([&] { return stopping->done; }));
    EXPECT_TRUE(model.isStopped("a"));
    // The first state after the stop that shows the thread working drops the mark; a question
    // that changed drops the answer.
    auto other = asking;
    other.inputRequest = question("q2");
    h.pushSnapshot(stateOf({summary("a", "t2"), summary("b")},
                           {{"a", thread(ThreadPhase::thinking)}, {"b", other}}));
    EXPECT_FALSE(model.isStopped("a"));
    EXPECT_EQ(model.thread("b")->inputRequest->id, "q2");
}

TEST(ChatModelStateTest, AStoredRecordConfirmsPendingMessagesWhereverTheyWereSent) {
    ChatHarness h(R"({"chat": {"agent": false}, "methods": {"chat.send": [{"hold": true}]}})");
    auto& model = *h.model;
    h.pushSnapshot(stateOf({}));
    auto sending = watch(model.send("hello", "chat_new"));
    ASSERT_TRUE(h.waitFor("chat.send", 1));
    const auto id = model.pending().at("chat_new").at(0).upperID();

    // The host filed the message into another chat, echoing the id in lower case.
    h.pushSnapshot(stateOf({summary("chat_other")}),
                   {chatRecord("chat_other", {user(lowered(id), "hello")})});
    EXPECT_TRUE(model.pending().at("chat_new").empty());
    EXPECT_EQ(model.joined().at("chat_new"), "chat_other");
    h.release(R"({"result": {"accepted": true, "chatId": "chat_other"}})");
    ASSERT_TRUE(spinUntil([&] { return sending->done; }));
    EXPECT_EQ(sending->value, true);
}

// After a sign-out nothing the previous user's requests bring back may show: not the state a
// request made before the reset pushes, a record, a send's, a stop's or a read's answer, nor a
// search's result.
TEST(ChatModelStateTest, LateAnswersAfterResetBringNothingOfThePreviousUserBack) {
    ChatHarness h(R"({"chat": {"agent": false}, "methods": {
        "chat.snapshot": [{"hold": true}], "chat.get": [{"hold": true}],
        "chat.send": [{"hold": true}], "chat.search": [{"hold": true}],
        "chat.markRead": [{"hold": true}]}})");
    auto& model = *h.model;
    auto loading = watch(model.load());
    auto reading = watch(model.loadChat("a", false));
    auto sending = watch(model.send("hello", "a"));
    auto searching = watch(model.search("x"));
    model.markRead("a", "2026-03-01T10:00:00Z", contracts::SuggestionSurface::home);
    ASSERT_TRUE(h.waitFor("chat.markRead", 1));
    ASSERT_TRUE(h.received("chat.snapshot") == 1 && h.received("chat.get") == 1 &&
                h.received("chat.send") == 1 && h.received("chat.search") == 1);

    model.reset(); // sign-out

    // The host answers everything for the previous user: its chat state first, as a push.
    h.pushSnapshot(stateOf({summary("a")}), {chatRecord("a", {user("m")})});
    h.release(R"({"result": {"createdAt": "c", "engagements": [], "entries": [], "id": "a",
        "isUnread": false, "messages": [], "textedAt": [], "title": "A", "updatedAt": "u"}})");
    ASSERT_TRUE(spinUntil(
        [&] { return loading->done && reading->done && sending->done && searching->done; }));
    h.drain();

    EXPECT_FALSE(model.isLoaded());
    EXPECT_TRUE(model.summaryList().empty());
    EXPECT_TRUE(model.chats().empty());
    EXPECT_TRUE(model.pending().empty());
    EXPECT_TRUE(model.errors().empty());
    EXPECT_FALSE(reading->value.value_or(nullptr));
    EXPECT_EQ(sending->value, false);
    EXPECT_FALSE(searching->value);
    EXPECT_FALSE(model.isLocallyRead("a", "2026-03-01T10:00:00Z"));

    // The model asked for the state afresh; the new user's state comes in.
    ASSERT_TRUE(h.waitFor("chat.snapshot", 2));
    h.pushSnapshot(stateOf({summary("mine")}));
    EXPECT_TRUE(model.isLoaded());
    EXPECT_EQ(summaryIDs(model), std::vector<std::string>{"mine"});
}

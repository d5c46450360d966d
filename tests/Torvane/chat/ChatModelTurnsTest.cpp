// The agent's turn in a chat: a whole streamed turn of the stand-in's agent, stopping (and a stop
// that never answers), interrupted turns, retrying, and the streaming reply.

#include "tests/Torvane/chat/ChatHarness.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace torvane;
using namespace torvane::chat;
using namespace torvane::chat::testing;

namespace {

std::string roles(const std::vector<ChatDisplayRow>& rows) {
    std::string out;
    for (const auto& row : rows) {
        out += row.isPlaceholder()                   ? (row.isStopped       ? 'S'
                                                        : row.isEarlierWork ? 'E'
                                                                            : 'T')
               : row.message->role == ChatRole::user ? 'U'
                                                     : 'R';
    }
    return out;
}

} // namespace

// The stand-in's agent answers a message with steps, a streamed reply, and the stored reply.
TEST(ChatModelTurnsTest, AMessageGetsAStreamedTurnAndAStoredReply) {
    ChatHarness h(R"({"chat": {"agent": {"steps": ["Reading", "Writing"],
        "reply": "**Done** with $text.", "stepMs": 30}}})");
    auto& model = *h.model;
    model.load();
    ASSERT_TRUE(spinUntil([&] { return model.isLoaded(); }));
    std::string chat;
    std::vector<std::string> drafts;
    std::vector<std::string> phases;
    QObject::connect(&model, &ChatModel::activityChanged, [&] {
        if (const auto d = model.draft(chat); d && (drafts.empty() || drafts.back() != *d)) {
            drafts.push_back(*d);
        }
    });
    auto sending =
        watch(model.start("the plan", false, PresentedIn::home,
                          [&](const PendingChatMessage&, const std::string& id) { chat = id; }));
    EXPECT_EQ(roles(model.rows(chat)), "UT") << "the message and the turn's progress at once";
    ASSERT_TRUE(spinUntil([&] { return sending->done; }));
    EXPECT_EQ(sending->value, true);
    ASSERT_TRUE(spinUntil([&] { return model.thread(chat) && model.isRunning(chat); }));
    ASSERT_TRUE(spinUntil([&] { return !model.isRunning(chat) && model.chat(chat); }));

    EXPECT_TRUE(model.pending().at(chat).empty()) << "confirmed by the stored chat";
    const auto rows = model.rows(chat);
    EXPECT_EQ(roles(rows), "UR");
    EXPECT_EQ(rows[1].message->text, "**Done** with the plan.");
    EXPECT_EQ(rows[1].id, chat + ":response:0");
    ASSERT_FALSE(drafts.empty()) << "the reply streamed in";
    EXPECT_EQ(drafts.back(), "**Done** with the plan.");
    EXPECT_LT(drafts.front().size(), drafts.back().size());
    EXPECT_FALSE(model.isInterrupted(chat));
}

TEST(ChatModelTurnsTest, StoppingShowsTheTurnStoppedAtOnceAndTheHostsWordWins) {
    ChatHarness h(R"({"chat": {"agent": {"steps": ["Reading"], "reply": "r", "stepMs": 60000}}})");
    auto& model = *h.model;
    h.pushSnapshot(stateOf({}));
    std::string chat = "chat_s";
    ASSERT_EQ(await(model.send("long job", chat)).value, true);
    const auto request = lowered(h.requests("chat.send").at(0).at("clientMessageId").as_string());

    // The host's turn starts only after a minute: the send in flight made it running; now a
    // working thread stands in for the turn.
    h.pushSnapshot(stateOf({summary(chat)}, {{chat, thread(ThreadPhase::thinking)}}));
    ASSERT_TRUE(model.isRunning(chat));
    auto stopping = watch(model.stop(chat));
    EXPECT_FALSE(model.isRunning(chat)) << "at once";
    EXPECT_EQ(model.thread(chat)->phase, ThreadPhase::idle);
    EXPECT_TRUE(model.stopping().contains(chat));
    watch(model.stop(chat)); // a second stop while the first is on its way sends nothing
    ASSERT_TRUE(spinUntil([&] { return stopping->done; }));
    EXPECT_EQ(h.received("chat.stop"), 1u);
    EXPECT_TRUE(model.isStopped(chat));
    EXPECT_FALSE(model.stopping().contains(chat));
    EXPECT_FALSE(model.awaitingResponse().contains(request)) << "no reply is awaited any more";
    const auto rows = model.rows(chat);
    EXPECT_EQ(roles(rows), "US") << "a stopped turn without a reply ends in a marker";
}

TEST(ChatModelTurnsTest, ARefusedOrFailedStopTakesTheStopBack) {
    struct Case {
        const char* name;
        const char* answer;
        const char* error;
    };
    const Case cases[] = {
        {"refused without a reason", R"({"respond": {"result": {"accepted": false}}})",
         "The chat could not be stopped."},
        {"refused with one", R"({"respond": {"result": {"accepted": false, "reason": "Busy."}}})",
         "Busy."},
        {"failed", R"({"respond": {"ok": false, "error": "No turn."}})", "No turn."},
    };
    for (const auto& c : cases) {
        ChatHarness h(std::string(R"({"chat": {"agent": false}, "methods": {"chat.stop": [)") +
                      c.answer + "]}}");
        auto& model = *h.model;
        h.pushSnapshot(stateOf({summary("a")}, {{"a", thread(ThreadPhase::thinking)}}),
                       {chatRecord("a", {user("m1")})});
        int told = 0;
        model.onThreadsChanged = [&] { ++told; };
        await(model.stop("a"));
        EXPECT_EQ(model.stopErrors().at("a"), c.error) << c.name;
        EXPECT_FALSE(model.isStopped("a")) << c.name;
        EXPECT_TRUE(model.isRunning("a")) << c.name;
        EXPECT_EQ(told, 2) << c.name;
        EXPECT_EQ(roles(model.rows("a")), "UT") << c.name << ": no stopped marker";
        EXPECT_TRUE(model.stopping().empty()) << c.name;
    }
}

TEST(ChatModelTurnsTest, StoppingARunOrAQuestionRecordsNoRequest) {
    ChatHarness h(R"({"chat": {"agent": false},
        "methods": {"chat.stop": [{"respond": {"result": {"accepted": true}}}]}})");
    auto& model = *h.model;
    h.pushSnapshot(stateOf({summary("a"), summary("idle")}, {{"a", thread(ThreadPhase::executing)},
                                                             {"idle", thread(ThreadPhase::idle)}}),
                   {chatRecord("a", {user("m1")})});
    await(model.stop("idle")); // neither running nor offering a stop
    EXPECT_EQ(h.received("chat.stop"), 0u);
    await(model.stop("a"));
    EXPECT_TRUE(model.isStopped("a"));
    EXPECT_EQ(roles(model.rows("a")), "U") << "nothing marked stopped: the run was stopped";
}

// A message sent behind a slow stop waits for the stop's own outcome, however long the stop's
// call takes within its limit: it neither fails on a clock of its own nor goes while the stop is
// on its way. A stop the host never answers fails at its limit, and the message then goes.
TEST(ChatModelTurnsTest, AMessageBehindASlowStopWaitsForTheStopsOwnOutcome) {
    ChatHarness h(R"({"chat": {"agent": false, "holdStop": true}})");
    auto& model = *h.model;
    h.pushSnapshot(stateOf({summary("a")}, {{"a", thread(ThreadPhase::thinking)}}));
    auto stopping = watch(model.stop("a"));
    ASSERT_TRUE(h.waitFor("chat.stop", 1));
    auto sending = watch(model.send("next", "a"));
    const auto waited = ChatModel::stopTimeout - std::chrono::seconds(1);
    h.continuous->advance(waited);
    h.timers->advance(waited);
    EXPECT_FALSE(sending->done) << "still waiting for the stop";
    EXPECT_FALSE(model.unsent("a")) << "no failure of the message's own";
    EXPECT_EQ(h.received("chat.send"), 0u);

    // The stop itself times out; the message goes once the next look finds no stop.
    h.timers->advance(std::chrono::seconds(1));
    ASSERT_TRUE(spinUntil([&] { return stopping->done; }));
    EXPECT_EQ(model.stopErrors().at("a"), "The local runtime did not respond in time.");
    EXPECT_FALSE(model.isStopped("a"));
    EXPECT_TRUE(model.stopping().empty());
    h.continuous->advance(ChatModel::stopPoll);
    ASSERT_TRUE(spinUntil([&] { return sending->done; }));
    EXPECT_EQ(sending->value, true);
    const auto sent = h.requests("chat.send");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].at("text"), "next");
    EXPECT_EQ(model.sends().at("a"), 0);
}

TEST(ChatModelTurnsTest, AMessageWaitsForAStopOnItsWayAndThenGoes) {
    ChatHarness h(R"({"chat": {"agent": false}, "methods": {"chat.stop": [{"hold": true}]}})");
    auto& model = *h.model;
    h.pushSnapshot(stateOf({summary("a")}, {{"a", thread(ThreadPhase::thinking)}}));
    auto stopping = watch(model.stop("a"));
    ASSERT_TRUE(h.waitFor("chat.stop", 1));
    auto sending = watch(model.send("next", "a"));
    h.continuous->advance(std::chrono::seconds(1));
    EXPECT_EQ(h.received("chat.send"), 0u);
    h.release(R"({"result": {"accepted": true}})");
    ASSERT_TRUE(spinUntil([&] { return stopping->done; }));
    h.continuous->advance(ChatModel::stopPoll);
    ASSERT_TRUE(spinUntil([&] { return sending->done; }));
    EXPECT_EQ(sending->value, true);
    EXPECT_FALSE(model.isStopped("a")) << "a new message takes the chat out of its stop";
}

TEST(ChatModelTurnsTest, AnIdleChatWhoseLastWordIsAnUnansweredRequestIsInterrupted) {
    struct Case {
        const char* name;
        std::vector<ChatMessage> messages;
        std::function<void(ChatSummary&)> summaryChange;
        bool interrupted;
    };
    const std::vector<Case> cases = {
        {"a request without reply", {user("m1"), assistant("r1", "a", "t1"), user("m2")}, {}, true},
        {"an answer without a turn", {user("m1"), assistant("r1")}, {}, true},
        {"an answered request", {user("m1"), assistant("r1", "a", "t1")}, {}, false},
        {"a run came since",
         {user("m1")},
         [](ChatSummary& s) {
             contracts::RevisionEntry e;
             e.createdAt = "2026-03-01T10:00:00Z";
             e.shortLabel = "run";
             s.entries = {e};
         },
         false},
        {"shared and older than the chat",
         {user("m1", "old", "2026-03-01T08:00:00Z")},
         [](ChatSummary& s) { s.sharedEntries = 1; },
         false},
        {"a time that does not read", {user("m1", "q", "yesterday")}, {}, true},
    };
    for (const auto& c : cases) {
        ChatHarness h;
        auto s = summary("a");
        if (c.summaryChange) {
            c.summaryChange(s);
        }
        h.pushSnapshot(stateOf({s}, {{"a", thread(ThreadPhase::idle)}}),
                       {chatRecord("a", c.messages)});
        EXPECT_EQ(h.model->isInterrupted("a"), c.interrupted) << c.name;
        const auto rows = h.model->rows("a");
        EXPECT_EQ(!rows.empty() && rows.back().isInterrupted, c.interrupted) << c.name;
    }
}

TEST(ChatModelTurnsTest, AnInterruptedRequestIsSentAgainAsANewMessage) {
    ChatHarness h(R"({"chat": {"agent": false},
        "methods": {"chat.send": [{"respond": {"result": {"accepted": true}}}]}})");
    auto& model = *h.model;
    EXPECT_FALSE(model.isInterrupted("a")) << "nothing is interrupted before the first snapshot";
    h.pushSnapshot(
        stateOf({summary("a")}, {{"a", thread(ThreadPhase::idle)}}),
        {chatRecord("a", {user("m1", "first"), user("m2", "do it"), assistant("note")})});
    ASSERT_TRUE(model.isInterrupted("a"));
    EXPECT_EQ(await(model.retryInterrupted("a", PresentedIn::peek)).value, true);
    const auto sent = h.requests("chat.send").at(0).as_object();
    EXPECT_EQ(sent.at("text"), "do it");
    EXPECT_NE(sent.at("clientMessageId"), "m2");
    EXPECT_FALSE(model.isInterrupted("a")) << "a message is on its way";
    EXPECT_EQ(await(model.retryInterrupted("a", PresentedIn::peek)).value, false);
}

TEST(ChatModelTurnsTest, RetryRepeatsOnlyFailedOrUnansweredMessages) {
    ChatHarness h(R"({"chat": {"agent": false}, "methods": {"chat.send": [{"hold": true}]}})");
    auto& model = *h.model;
    h.pushSnapshot(stateOf({summary("a")}));
    watch(model.send("on its way", "a"));
    ASSERT_TRUE(h.waitFor("chat.send", 1));
    const auto onItsWay = model.pending().at("a").at(0);
    EXPECT_EQ(await(model.retry(onItsWay, "a")).value, false);
    EXPECT_EQ(h.received("chat.send"), 1u);
    EXPECT_FALSE(model.discard(onItsWay, "a"));
    EXPECT_EQ(model.pending().at("a").size(), 1u);
}

TEST(ChatModelTurnsTest, AFailedEditWhoseMessageIsGoneIsSentAsAMessage) {
    ChatHarness h(R"({"chat": {"agent": false}, "methods": {
        "chat.editMessage": [{"respond": {"result": {"accepted": false}}}],
        "chat.send": [{"respond": {"result": {"accepted": true}}}]}})");
    auto& model = *h.model;
    h.pushSnapshot(stateOf({summary("a")}), {chatRecord("a", {user("m1", "old")})});
    ChatModel::SendOptions edit;
    edit.replacing = "m1";
    EXPECT_EQ(await(model.send("new", "a", edit)).value, false);
    // The edited message went meanwhile.
    h.pushSnapshot(stateOf({summary("a", "later")}), {chatRecord("a", {}, "later")});
    const auto failed = *model.unsent("a");
    EXPECT_EQ(await(model.retry(failed, "a")).value, true);
    EXPECT_EQ(h.received("chat.editMessage"), 1u);
    ASSERT_EQ(h.received("chat.send"), 1u);
    EXPECT_EQ(h.requests("chat.send")[0].at("clientMessageId"), failed.upperID().c_str());
}

TEST(ChatModelTurnsTest, TheDraftIsTheNewestThingTheAgentSaidWhileItIsAReply) {
    ChatHarness h;
    auto& model = *h.model;
    const auto running = [&](std::vector<ChatActivityEntry> entries) {
        h.pushSnapshot(stateOf({summary("a")}, {{"a", thread(ThreadPhase::thinking)}},
                               {{"a", activity("T1", std::move(entries))}}));
    };
    running(
        {step("1", ChatActivityEntryKind::reply, "Hel"), step("2", ChatActivityEntryKind::action)});
    EXPECT_EQ(model.draft("a"), "Hel") << "actions are passed over";
    running({step("1", ChatActivityEntryKind::reply, "Hel"),
             step("2", ChatActivityEntryKind::commentary, "Hmm")});
    EXPECT_FALSE(model.draft("a"));
    running({step("1", ChatActivityEntryKind::reply, "Hello")});
    // The host stored the turn's reply: the live one gives way.
    h.pushSnapshot(
        stateOf({summary("a")}, {{"a", thread(ThreadPhase::thinking)}},
                {{"a", activity("T1", {step("1", ChatActivityEntryKind::reply, "Hello")})}}),
        {chatRecord("a", {user("t1"), assistant("r", "Hello", "t1")})});
    EXPECT_FALSE(model.draft("a"));
    EXPECT_EQ(roles(model.rows("a")), "UR");
}

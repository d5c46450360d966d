// Sending messages and keeping them honest until the host's chat holds them: what goes to the
// host, refusals and failures, the check that an accepted message arrived, and messages sent
// into a running turn, through the real link to the stand-in host.

#include "tests/Torvane/chat/ChatHarness.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace torvane;
using namespace torvane::chat;
using namespace torvane::chat::testing;

namespace {

bool isUpperUUID(const std::string& text) {
    static const QRegularExpression form(
        "^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$");
    return form.match(QString::fromStdString(text)).hasMatch();
}

} // namespace

TEST(ChatModelSendTest, AMessageGoesTrimmedUnderAnUpperCaseIdAndARefusalShowsItsText) {
    ChatHarness h(R"({"chat": {"agent": false, "refuseSend": ""}})");
    auto& model = *h.model;
    // The browser hears of each message before it goes, and of none that is not sent at all.
    std::vector<std::string> told;
    model.willSend = [&](const std::string& chat) {
        told.push_back(chat + (h.received("chat.send") == 0 ? " before" : " after"));
    };

    EXPECT_EQ(await(model.send("   \n ", "chat_x")).value, false);
    EXPECT_EQ(h.received("chat.send"), 0u);
    EXPECT_TRUE(told.empty());
    EXPECT_TRUE(model.pending().empty());
    EXPECT_TRUE(model.sends().empty());
    EXPECT_TRUE(h.recorded("chat_message_sent").empty());

    EXPECT_EQ(await(model.send("  hello  ", "chat_x")).value, false);
    EXPECT_EQ(told, std::vector<std::string>{"chat_x before"});
    const auto sent = h.requests("chat.send");
    ASSERT_EQ(sent.size(), 1u);
    const auto& params = sent[0].as_object();
    EXPECT_EQ(params.size(), 3u) << boost::json::serialize(params);
    EXPECT_EQ(params.at("chatId"), "chat_x");
    EXPECT_EQ(params.at("text"), "hello");
    const std::string id(params.at("clientMessageId").as_string());
    EXPECT_TRUE(isUpperUUID(id)) << id;

    const auto& pending = model.pending().at("chat_x");
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].upperID(), id);
    EXPECT_EQ(pending[0].failure(), "Not sent: The message could not be sent.");
    EXPECT_EQ(model.unsent("chat_x")->id, pending[0].id);
    EXPECT_EQ(model.sends().at("chat_x"), 0) << "the count comes back to 0 and stays";

    const auto reported = h.recorded("chat_message_sent");
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].at("turnId"), lowered(id).c_str());
    EXPECT_EQ(reported[0].at("chatId"), "chat_x");
    EXPECT_EQ(reported[0].at("presentedIn"), "home");
    const auto failures = h.recorded("chat_message_failed");
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].at("stage"), "send");
    EXPECT_TRUE(model.awaitingResponse().empty());
}

TEST(ChatModelSendTest, TheHostsReasonOrTheLinksFailureIsTheMessagesError) {
    struct Case {
        const char* name;
        const char* scenario;
        const char* failure;
    };
    const Case cases[] = {
        {"refused with a reason", R"({"chat": {"agent": false, "refuseSend": "Too long."}})",
         "Not sent: Too long."},
        {"the host's failure",
         R"({"chat": {"agent": false},
             "methods": {"chat.send": [{"respond": {"ok": false, "error": "Quota reached."}}]}})",
         "Not sent: Quota reached."},
        {"an answer that does not read",
         R"({"chat": {"agent": false}, "methods": {"chat.send": [{"respond": {"result": 7}}]}})",
         nullptr},
    };
    for (const auto& c : cases) {
        ChatHarness h(c.scenario);
        EXPECT_EQ(await(h.model->send("hi", "chat_x")).value, false) << c.name;
        const auto failure = h.model->pending().at("chat_x").at(0).failure();
        ASSERT_TRUE(failure) << c.name;
        if (c.failure) {
            EXPECT_EQ(*failure, c.failure) << c.name;
        } else {
            EXPECT_TRUE(failure->starts_with("Not sent: ")) << *failure;
        }
    }
}

TEST(ChatModelSendTest, ANewChatIsMadeHereAndShowsBeforeTheHostAnswers) {
    ChatHarness h(R"({"chat": {"agent": false}, "methods": {"chat.sendWithCurrentScreen": [
        {"hold": true}]}})");
    auto& model = *h.model;
    std::string queuedChat;
    std::optional<PendingChatMessage> queued;
    auto starting = watch(model.start(" Plan my week ", true, PresentedIn::cursor,
                                      [&](const PendingChatMessage& m, const std::string& chat) {
                                          queued = m;
                                          queuedChat = chat;
                                      }));
    ASSERT_TRUE(queued) << "told before the host is asked";
    EXPECT_EQ(h.model->sends().at(queuedChat), 1);
    EXPECT_TRUE(QRegularExpression("^chat_[0-9a-f-]{36}$")
                    .match(QString::fromStdString(queuedChat))
                    .hasMatch())
        << queuedChat;
    EXPECT_EQ(queued->text, "Plan my week");
    EXPECT_TRUE(queued->newThread);
    EXPECT_EQ(queued->presentedIn, PresentedIn::cursor);
    ASSERT_TRUE(h.waitFor("chat.sendWithCurrentScreen", 1));
    EXPECT_EQ(h.received("chat.send"), 0u);
    const auto reported = h.recorded("chat_message_sent").at(0);
    EXPECT_EQ(reported.at("surface"), "chat_anywhere");
    EXPECT_EQ(reported.at("newThread"), true);

    h.release(R"({"result": {"accepted": true}})");
    ASSERT_TRUE(spinUntil([&] { return starting->done; }));
    EXPECT_EQ(starting->value, true);
    EXPECT_TRUE(model.pending().at(queuedChat).at(0).accepted);
}

TEST(ChatModelSendTest, AnEditCutsTheThreadAndAFailedEditShowsItWholeAgain) {
    ChatHarness h(R"({"chat": {"agent": false},
        "methods": {"chat.editMessage": [{"hold": true}]}})");
    auto& model = *h.model;
    h.pushSnapshot(stateOf({summary("a")}, {{"a", thread(ThreadPhase::thinking)}},
                           {{"a", activity("R1", {step("s", ChatActivityEntryKind::action)})}}),
                   {chatRecord("a", {user("m1", "first"), assistant("r1"), user("m2", "second")})});
    ChatModel::SendOptions edit;
    edit.currentScreen = true; // an edit never takes the screen
    edit.replacing = "m1";
    auto editing = watch(model.send("first, again", "a", edit));
    ASSERT_TRUE(h.waitFor("chat.editMessage", 1));
    const auto params = h.requests("chat.editMessage").at(0).as_object();
    EXPECT_EQ(params.at("messageId"), "m1");
    EXPECT_EQ(params.at("text"), "first, again");
    EXPECT_EQ(h.received("chat.sendWithCurrentScreen"), 0u);
    EXPECT_TRUE(model.activity().at("a").entries.size() == 1u)
        << "an edit is not placed into the running turn";
    auto rows = model.rows("a");
    ASSERT_EQ(rows.size(), 2u) << "the edited message and what follows it hide";
    EXPECT_EQ(rows[0].message->text, "first, again");
    EXPECT_TRUE(rows[1].isPlaceholder());

    h.release(R"({"result": {"accepted": false, "reason": "Too late."}})");
    ASSERT_TRUE(spinUntil([&] { return editing->done; }));
    rows = model.rows("a");
    ASSERT_GE(rows.size(), 4u);
    EXPECT_EQ(rows[0].message->text, "first");
    EXPECT_EQ(model.unsent("a")->failure(), "Not sent: Too late.");
}

TEST(ChatModelSendTest, AMessageTheHostFilesElsewhereMovesWithIt) {
    ChatHarness h(R"({"chat": {"agent": false},
        "methods": {"chat.send": [{"respond": {"result": {"accepted": true, "chatId": "chat_y"}}}]}})");
    auto& model = *h.model;
    EXPECT_EQ(await(model.send("hi", "chat_x")).value, true);
    EXPECT_TRUE(model.pending().at("chat_x").empty());
    ASSERT_EQ(model.pending().at("chat_y").size(), 1u);
    EXPECT_TRUE(model.pending().at("chat_y")[0].accepted);
    EXPECT_EQ(model.joined().at("chat_x"), "chat_y");
    EXPECT_EQ(model.sends().at("chat_x"), 0);
}

TEST(ChatModelSendTest, SendsInFlightAreCountedPerChat) {
    ChatHarness h(R"({"chat": {"agent": false}, "methods": {"chat.send": [{"hold": true}]}})");
    auto& model = *h.model;
    auto one = watch(model.send("one", "a"));
    auto two = watch(model.send("two", "a"));
    EXPECT_EQ(model.sends().at("a"), 2);
    EXPECT_TRUE(model.isRunning("a")) << "a send on its way counts as running";
    ASSERT_TRUE(h.waitFor("chat.send", 2));
    h.release(R"({"result": {"accepted": true}})");
    ASSERT_TRUE(spinUntil([&] { return one->done && two->done; }));
    EXPECT_EQ(model.sends().at("a"), 0);
}

// Once the chat is idle, a fresh read tells whether an accepted message arrived.
TEST(ChatModelSendTest, AnAcceptedMessageIsConfirmedByTheChatOrMarkedUnanswered) {
    {
        ChatHarness h; // the stand-in stores every message it accepts
        auto& model = *h.model;
        h.pushSnapshot(stateOf({}));
        ASSERT_EQ(await(model.send("hello", "a")).value, true);
        ASSERT_TRUE(spinUntil([&] { return model.pending().at("a").empty(); }));
        EXPECT_TRUE(model.chat("a"));
        EXPECT_FALSE(model.unsent("a"));
    }
    {
        // A host that takes the message and never stores it.
        ChatHarness h(R"({"chat": {"agent": false}, "methods": {
            "chat.send": [{"respond": {"result": {"accepted": true}}}],
            "chat.get": [{"respond": {"result": {"createdAt": "c", "engagements": [],
                "entries": [], "id": "a", "isUnread": false, "messages": [], "textedAt": [],
                "title": "A", "updatedAt": "u"}}}]}})");
        auto& model = *h.model;
        h.pushSnapshot(stateOf({summary("a")}));
        ASSERT_EQ(await(model.send("hello", "a")).value, true);
        ASSERT_TRUE(spinUntil([&] { return model.unsent("a").has_value(); }));
        EXPECT_EQ(model.unsent("a")->failure(), "Sent to Torvane, but no reply came back.");
        const auto failures = h.recorded("chat_message_failed");
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_EQ(failures[0].at("stage"), "unanswered");
        EXPECT_TRUE(model.awaitingResponse().empty());
    }
}

TEST(ChatModelSendTest, NoCheckRunsWhileTheTurnWorksAndOneCheckAtATime) {
    ChatHarness h(R"({"chat": {"agent": false}, "methods": {
        "chat.send": [{"respond": {"result": {"accepted": true}}}],
        "chat.get": [{"hold": true}]}})");
    auto& model = *h.model;
    h.pushSnapshot(stateOf({summary("a")}, {{"a", thread(ThreadPhase::thinking)}}));
    ASSERT_EQ(await(model.send("hello", "a")).value, true);
    h.drain();
    EXPECT_EQ(h.received("chat.get"), 0u);
    // The thread goes idle: one check, even when more snapshots come meanwhile.
    h.pushSnapshot(stateOf({summary("a")}, {{"a", thread(ThreadPhase::idle)}}));
    h.pushSnapshot(stateOf({summary("a", "later")}, {{"a", thread(ThreadPhase::idle)}}));
    ASSERT_TRUE(h.waitFor("chat.get", 1));
    h.drain();
    EXPECT_EQ(h.received("chat.get"), 1u);
}

// A failed read is no news about delivery: the messages stay accepted, and the next snapshot
// looks again.
TEST(ChatModelSendTest, AFailedReadLeavesAcceptedMessagesAcceptedUntilTheNextSnapshot) {
    ChatHarness h(R"({"chat": {"agent": false, "failGet": {"times": 2, "error": "Disk busy."}},
        "methods": {"chat.send": [{"respond": {"result": {"accepted": true}}}]}})");
    auto& model = *h.model;
    h.pushSnapshot(stateOf({summary("a")}));
    ASSERT_EQ(await(model.send("hello", "a")).value, true);
    ASSERT_TRUE(spinUntil([&] { return model.errors().contains("a"); }));
    const auto accepted = [&] {
        const auto& held = model.pending().at("a");
        return held.size() == 1 && held[0].accepted && !held[0].unanswered;
    };
    EXPECT_TRUE(accepted());
    EXPECT_EQ(model.errors().at("a"), "Disk busy.");
    EXPECT_FALSE(model.unsent("a"));

    // The next snapshot looks again; its read fails too.
    h.pushSnapshot(stateOf({summary("a", "later")}));
    ASSERT_TRUE(h.waitFor("chat.get", 2));
    h.drain();
    EXPECT_TRUE(accepted());
    EXPECT_TRUE(h.recorded("chat_message_failed").empty());

    // The message was there all along.
    const auto id = model.pending().at("a").at(0).upperID();
    h.pushSnapshot(stateOf({summary("a", "latest")}), {chatRecord("a", {user(id, "hello")})});
    EXPECT_TRUE(model.pending().at("a").empty());
}

TEST(ChatModelSendTest, AReplyIntoARunningTurnShowsAsAStepOfTheUsers) {
    ChatHarness h(R"({"chat": {"agent": false}, "methods": {"chat.send": [{"hold": true}]}})");
    auto& model = *h.model;
    const auto steps = std::vector{step("s1", ChatActivityEntryKind::action),
                                   step("s2", ChatActivityEntryKind::commentary, "Looking"),
                                   step("s3", ChatActivityEntryKind::action)};
    h.pushSnapshot(stateOf({summary("a")}, {{"a", thread(ThreadPhase::thinking)}},
                           {{"a", activity("T1", steps)}}));
    watch(model.send("also this", "a"));
    watch(model.send("and this", "a"));
    const auto first = model.pending().at("a").at(0).upperID();
    const auto second = model.pending().at("a").at(1).upperID();
    auto shown = model.activity().at("a").entries;
    ASSERT_EQ(shown.size(), 5u);
    EXPECT_EQ(shown[3].id, first) << "after the three steps there were, in sending order";
    EXPECT_EQ(shown[4].id, second);
    EXPECT_EQ(shown[3].kind, ChatActivityEntryKind::followUp);
    EXPECT_EQ(shown[3].icon, "person");
    EXPECT_EQ(shown[3].text, "");

    // More steps come: the messages stay where they were sent.
    auto more = steps;
    more.push_back(step("s4", ChatActivityEntryKind::action));
    h.pushSnapshot(stateOf({summary("a")}, {{"a", thread(ThreadPhase::thinking)}},
                           {{"a", activity("T1", more)}}));
    shown = model.activity().at("a").entries;
    ASSERT_EQ(shown.size(), 6u);
    EXPECT_EQ(shown[3].id, first);
    EXPECT_EQ(shown[5].id, "s4");

    // The host shows the first itself (in lower case); the second's turn ends.
    more.push_back(step(lowered(first), ChatActivityEntryKind::followUp));
    h.pushSnapshot(stateOf({summary("a")}, {{"a", thread(ThreadPhase::thinking)}},
                           {{"a", activity("T1", more)}}));
    shown = model.activity().at("a").entries;
    EXPECT_EQ(shown.size(), 6u) << "the host's own step and the second message";
    h.pushSnapshot(stateOf({summary("a")}, {{"a", thread(ThreadPhase::thinking)}},
                           {{"a", activity("T2", {})}}));
    EXPECT_TRUE(model.activity().at("a").entries.empty()) << "a new turn drops the earlier ones";
}

TEST(ChatModelSendTest, AFailureOfAMessageTheChatAlreadyHoldsWaitsForTheNextLook) {
    ChatHarness h(R"({"chat": {"agent": false}, "methods": {"chat.send": [{"hold": true}]}})");
    auto& model = *h.model;
    h.pushSnapshot(stateOf({summary("a")}, {{"a", thread(ThreadPhase::thinking)}}));
    auto sending = watch(model.send("hello", "a"));
    ASSERT_TRUE(h.waitFor("chat.send", 1));
    const auto id = model.pending().at("a").at(0).upperID();
    h.pushSnapshot(stateOf({summary("a")}, {{"a", thread(ThreadPhase::thinking)}}),
                   {chatRecord("a", {user(id, "hello")})});
    ASSERT_TRUE(model.pending().at("a").empty());

    h.release(R"({"error": "The link dropped."})");
    ASSERT_TRUE(spinUntil([&] { return sending->done; }));
    EXPECT_TRUE(model.pending().at("a").empty()) << "not back while the chat may hold it";
    // The next record still holds it: the failure is dropped for good.
    h.pushSnapshot(stateOf({summary("a")}, {{"a", thread(ThreadPhase::thinking)}}),
                   {chatRecord("a", {user(id, "hello"), assistant("r")})});
    EXPECT_TRUE(model.pending().at("a").empty());
}

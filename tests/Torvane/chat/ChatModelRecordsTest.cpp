// Read, save and hide overrides; full chat records loaded on demand; and the chat operations that
// go straight to the host, through the real link to the stand-in host.

#include "tests/Torvane/chat/ChatHarness.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using namespace torvane;
using namespace torvane::chat;
using namespace torvane::chat::testing;
using contracts::SuggestionSurface;

namespace {

constexpr const char* held = R"({"chat": {"agent": false}, "methods": {
    "chat.markRead": [{"hold": true}], "chat.save": [{"hold": true}],
    "chat.hide": [{"hold": true}], "chat.get": [{"hold": true}]}})";

} // namespace

TEST(ChatModelRecordsTest, ReadMarksShowAtOnceAndTheSummaryConfirmsThem) {
    ChatHarness h(held);
    auto& model = *h.model;
    model.markRead("a", "2026-03-01T10:00:00Z", SuggestionSurface::dock);
    model.markRead("a", "2026-03-01T10:00:00Z", SuggestionSurface::dock);
    model.markRead("a", "2026-03-01T12:00:00.500Z", SuggestionSurface::home);
    ASSERT_TRUE(h.waitFor("chat.markRead", 2));
    h.drain();
    const auto sent = h.requests("chat.markRead");
    ASSERT_EQ(sent.size(), 2u) << "the same chat and stamp once while on its way";
    EXPECT_EQ(sent[0].at("surface"), "dock");
    EXPECT_EQ(sent[0].at("through"), "2026-03-01T10:00:00Z");

    EXPECT_TRUE(model.isLocallyRead("a", "2026-03-01T11:00:00Z")) << "between the two";
    EXPECT_TRUE(model.isLocallyRead("a", "2026-03-01T12:00:00.500Z"));
    EXPECT_FALSE(model.isLocallyRead("a", "2026-03-01T12:00:01.500Z"));
    EXPECT_TRUE(model.isLocallyRead("a", "2026-03-01T13:00:00.5+01:00")) << "the same instant";
    EXPECT_FALSE(model.isLocallyRead("a", "2026-03-01T11:00:01.500-01:00"));
    EXPECT_FALSE(model.isLocallyRead("b", "2026-03-01T10:00:00Z"));

    // A summary read through a stamp drops that stamp and the earlier ones.
    auto s = summary("a");
    s.readThroughAt = "2026-03-01T10:00:00Z";
    h.pushSnapshot(stateOf({s}));
    EXPECT_TRUE(model.isLocallyRead("a", "2026-03-01T12:00:00.500Z")) << "the later one stays";
    s.readThroughAt = "2026-03-01T12:00:00.500Z";
    s.updatedAt = "later";
    h.pushSnapshot(stateOf({s}));
    EXPECT_FALSE(model.isLocallyRead("a", "2026-03-01T09:00:00Z"));
}

TEST(ChatModelRecordsTest, AFailedReadShowsUnreadAgainAndIsNotSentAgainForAWhile) {
    ChatHarness h(R"({"chat": {"agent": false},
        "methods": {"chat.markRead": [{"respond": {"ok": false, "error": "No."}},
                                      {"respond": {"ok": false, "error": "No."}}]}})");
    auto& model = *h.model;
    model.markRead("a", "T", SuggestionSurface::home);
    ASSERT_TRUE(spinUntil([&] { return !model.isLocallyRead("a", "T"); }));
    model.markRead("a", "T", SuggestionSurface::home);
    h.continuous->advance(ChatModel::readRetryPause - std::chrono::seconds(1));
    model.markRead("a", "T", SuggestionSurface::home);
    EXPECT_EQ(h.received("chat.markRead"), 1u);
    h.continuous->advance(std::chrono::seconds(1));
    model.markRead("a", "T", SuggestionSurface::home);
    EXPECT_TRUE(h.waitFor("chat.markRead", 2));

    // The model goes while the second failure's pause runs: the pause unwinds with it, and
    // leaves no timer on the shared clock (a frame left waiting there lived for good).
    ASSERT_TRUE(spinUntil([&] { return !model.isLocallyRead("a", "T"); }));
    ASSERT_EQ(h.continuous->pendingCount(), 1u);
    h.model.reset();
    EXPECT_EQ(h.continuous->pendingCount(), 0u);
}

TEST(ChatModelRecordsTest, SaveAndHideOverrideTheSummaryUntilItAgrees) {
    for (const bool hide : {false, true}) {
        ChatHarness h(held);
        auto& model = *h.model;
        const auto set = [&](bool on) { hide ? model.hide("a", on) : model.save("a", on); };
        const auto is = [&] { return hide ? model.isHidden("a") : model.isSaved("a"); };
        const char* method = hide ? "chat.hide" : "chat.save";
        EXPECT_FALSE(is()) << "no override, no summary";

        set(true);
        EXPECT_TRUE(is());
        ASSERT_TRUE(h.waitFor(method, 1));
        EXPECT_EQ(h.requests(method).at(0).at(hide ? "hidden" : "saved"), true);

        // A summary that disagrees leaves the override; one that agrees drops it.
        h.pushSnapshot(stateOf({summary("a")}));
        EXPECT_TRUE(is());
        auto s = summary("a", "later");
        (hide ? s.hiddenAt : s.savedAt) = "2026-03-01T10:00:00Z";
        h.pushSnapshot(stateOf({s}));
        EXPECT_TRUE(is());
        h.pushSnapshot(stateOf({summary("a", "latest")}));
        EXPECT_FALSE(is()) << method << ": the override went once the summary agreed";
    }
}

TEST(ChatModelRecordsTest, AFailedSaveRollsBackOnlyTheOverrideItSet) {
    ChatHarness h(R"({"chat": {"agent": false},
        "sequence": {"chat.save": [[{"hold": true}], [{"respond": {}}], [{"hold": true}]]}})");
    auto& model = *h.model;
    auto s = summary("a");
    s.savedAt = "2026-03-01T10:00:00Z";
    h.pushSnapshot(stateOf({s}));
    model.save("a", true);
    model.save("a", false);
    ASSERT_TRUE(h.waitFor("chat.save", 2));
    h.release(R"({"error": "No."})"); // the first fails after the second took its place
    h.drain();
    EXPECT_FALSE(model.isSaved("a")) << "the later unsave stays";

    // After a reset, a failure rolls nothing back.
    model.save("b", true);
    ASSERT_TRUE(h.waitFor("chat.save", 3));
    model.reset();
    h.release(R"({"error": "No."})");
    h.drain();
    EXPECT_TRUE(model.isSaved("b"));
}

TEST(ChatModelRecordsTest, LoadsOfOneChatShareOneRequest) {
    ChatHarness h(held);
    auto& model = *h.model;
    auto one = watch(model.loadChat("a", false));
    auto two = watch(model.loadChat("a", false));
    auto refresh = watch(model.loadChat("a", true));
    ASSERT_TRUE(h.waitFor("chat.get", 1));
    h.release(R"({"result": {"createdAt": "c", "engagements": [], "entries": [], "id": "a",
        "isUnread": false, "messages": [], "textedAt": [], "title": "A", "updatedAt": "u"}})");
    ASSERT_TRUE(spinUntil([&] { return one->done && two->done && refresh->done; }));
    EXPECT_EQ(h.received("chat.get"), 1u);
    ASSERT_TRUE(one->value && *one->value);
    EXPECT_EQ(*one->value, *two->value);
    EXPECT_EQ((*refresh->value)->title, "A");
    // Stored: no request without refresh.
    EXPECT_EQ(await(model.loadChat("a", false)).value->get(), model.chat("a"));
    EXPECT_EQ(h.received("chat.get"), 1u);
}

TEST(ChatModelRecordsTest, ARecordPushedWhileAReadIsOnItsWayWins) {
    ChatHarness h(held);
    auto& model = *h.model;
    auto loading = watch(model.loadChat("a", false));
    ASSERT_TRUE(h.waitFor("chat.get", 1));
    h.pushSnapshot(stateOf({summary("a")}), {chatRecord("a", {user("pushed")}, "new")});
    h.release(R"({"result": {"createdAt": "c", "engagements": [], "entries": [], "id": "a",
        "isUnread": false, "messages": [], "textedAt": [], "title": "old", "updatedAt": "old"}})");
    ASSERT_TRUE(spinUntil([&] { return loading->done; }));
    EXPECT_EQ((*loading->value)->updatedAt, "new");
    EXPECT_EQ(model.chat("a")->updatedAt, "new");
}

TEST(ChatModelRecordsTest, AChatThatIsGoneOrCannotBeReadTellsTheThread) {
    ChatHarness h(R"({"chat": {"agent": false, "failGet": {"times": 1, "error": "Disk busy."}}})");
    auto& model = *h.model;
    h.pushSnapshot(stateOf({summary("a")}), {chatRecord("a", {user("m")})});
    EXPECT_FALSE(await(model.loadChat("a", true)).value->get());
    EXPECT_EQ(model.errors().at("a"), "Disk busy.");
    EXPECT_TRUE(model.chat("a")) << "a failed read keeps the record";

    // The host holds no chat "a": it answers null.
    EXPECT_FALSE(await(model.loadChat("a", true)).value->get());
    EXPECT_EQ(model.errors().at("a"), "This chat is no longer available.");
    EXPECT_FALSE(model.chat("a"));
}

TEST(ChatModelRecordsTest, AnEqualRecordChangesNothingButStillDropsAGoneCut) {
    ChatHarness h(
        R"({"chat": {"agent": false}, "methods": {"chat.editMessage": [{"hold": true}]}})");
    auto& model = *h.model;
    const auto record = chatRecord("a", {user("m1"), user("m2")});
    h.pushSnapshot(stateOf({summary("a")}), {record});
    const auto version = model.displayVersion();
    h.pushSnapshot(stateOf({summary("a")}), {record});
    EXPECT_EQ(model.displayVersion(), version);

    ChatModel::SendOptions edit;
    edit.replacing = "m2";
    watch(model.send("m2 again", "a", edit));
    EXPECT_EQ(model.rows("a").size(), 3u) << "m1, the edit and the turn's progress";
    h.pushSnapshot(stateOf({summary("a")}), {chatRecord("a", {user("m1")})});
    EXPECT_EQ(model.rows("a").front().message->id, "m1");
    EXPECT_EQ(model.rows("a").size(), 3u) << "the cut went with m2";
}

// The host sends the whole chat at each change. The record held is brought to the new one where
// it is, so that the messages that stay keep their storage; a record someone holds never changes.
TEST(ChatModelRecordsTest, AChangedRecordKeepsWhatStaysUnlessItIsHeld) {
    ChatHarness h(R"({"chat": {"agent": false}})");
    auto& model = *h.model;
    const std::string long1(300, 'a');
    const std::string long2(300, 'b');
    h.pushSnapshot(stateOf({summary("a")}),
                   {chatRecord("a", {user("m1", long1), assistant("r1", long2, "m1")})});
    const auto* record = model.chat("a");
    ASSERT_TRUE(record);
    const char* kept = record->messages[0]->text.data();

    auto grown = chatRecord("a",
                            {user("m1", long1), assistant("r1", "changed", "m1"),
                             user("m2", "more"), assistant("r2", long2, "m2")},
                            "later");
    grown.title = "Renamed";
    grown.isUnread = true;
    grown.savedAt = "2026-03-01T11:00:00Z";
    auto shrunk = chatRecord("a", {user("m1", long1)}, "latest");
    // Each step of the table is a change the host may send: grown, shrunk (an edit), and back to
    // a longer one; every member that the step leaves out is cleared.
    for (const auto& next : {grown, shrunk, grown}) {
        h.pushSnapshot(stateOf({summary("a", next.updatedAt)}), {next});
        ASSERT_EQ(model.chat("a"), record) << "the same record, brought up to date";
        EXPECT_EQ(*model.chat("a"), next);
        EXPECT_EQ(model.chat("a")->messages[0]->text.data(), kept) << "the unchanged message";
    }

    // Held by a load's caller: the held record stays as it was, and another takes its place.
    const auto held = *await(model.loadChat("a", false)).value;
    ASSERT_EQ(held.get(), record);
    h.pushSnapshot(stateOf({summary("a", "last")}), {shrunk});
    EXPECT_EQ(*held, grown);
    EXPECT_NE(model.chat("a"), record);
    EXPECT_EQ(*model.chat("a"), shrunk);
}

// Each message of a record is a value of its own that never changes: a change of the chat puts
// another in the place of a message that changed (whoever holds the old one has it as it was), and
// the messages that stayed are the same values, in a record that takes the place of a held one
// too.
TEST(ChatModelRecordsTest, AChangedMessageIsReplacedAndTheOthersStayTheSame) {
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held ? "the record held" : "the record not held");
        ChatHarness h(R"({"chat": {"agent": false}})");
        auto& model = *h.model;
        const std::string question(300, 'q');
        h.pushSnapshot(stateOf({summary("a")}),
                       {chatRecord("a", {user("m1", question), assistant("r1", "first", "m1")})});
        std::shared_ptr<const Chat> holder;
        if (held) {
            holder = *await(model.loadChat("a", false)).value;
        }
        const auto asked = model.chat("a")->messages.at(0).handle();
        const auto answered = model.chat("a")->messages.at(1).handle();

        h.pushSnapshot(
            stateOf({summary("a", "later")}),
            {chatRecord("a",
                        {user("m1", question), assistant("r1", "second", "m1"), user("m2", "more")},
                        "later")});
        const auto& now = model.chat("a")->messages;
        ASSERT_EQ(now.size(), 3u);
        EXPECT_EQ(now[0].handle(), asked) << "the message that stayed";
        EXPECT_NE(now[1].handle(), answered) << "another in the changed one's place";
        EXPECT_EQ(now[1]->text, "second");
        EXPECT_EQ(answered->text, "first") << "the old value as it was";
        if (holder) {
            EXPECT_NE(model.chat("a"), holder.get());
            EXPECT_EQ(holder->messages.at(1).handle(), answered);
        }
    }
}

// The record's messages are its own, made where the model keeps them: none is the value the
// host's update was decoded into (on the reader thread, whose heap the record would otherwise keep
// pages of), whether it came with the chat's first record, was added or changed; one that did not
// change stays the same value.
TEST(ChatModelRecordsTest, TheRecordKeepsNoMessageOfTheDecodedUpdate) {
    ChatHarness h(R"({"chat": {"agent": false}})");
    auto& model = *h.model;
    std::vector<std::shared_ptr<const contracts::ChatMessage>> decoded;
    h.before = [&](const runtime::RuntimeEvent& event) {
        if (const auto* updated = event.get<runtime::RuntimeEvent::ChatUpdated>()) {
            for (const auto& chat : updated->update.chats) {
                for (const auto& m : chat.messages) {
                    decoded.push_back(m.handle());
                }
            }
        }
    };
    const std::string question(300, 'q');
    const struct {
        const char* step = nullptr;
        Chat record;
    } steps[] = {
        {"the first record", chatRecord("a", {user("m1", question), assistant("r1", "one", "m1")})},
        {"a message added",
         chatRecord("a", {user("m1", question), assistant("r1", "one", "m1"), user("m2", "more")},
                    "later")},
        {"a message changed",
         chatRecord("a", {user("m1", question), assistant("r1", "two", "m1"), user("m2", "more")},
                    "latest")},
    };
    std::shared_ptr<const contracts::ChatMessage> first;
    for (const auto& [step, record] : steps) {
        SCOPED_TRACE(step);
        decoded.clear();
        h.pushSnapshot(stateOf({summary("a", record.updatedAt)}), {record});
        ASSERT_EQ(decoded.size(), record.messages.size());
        const auto* held = model.chat("a");
        ASSERT_TRUE(held);
        EXPECT_EQ(*held, record);
        for (const auto& m : held->messages) {
            EXPECT_EQ(std::find(decoded.begin(), decoded.end(), m.handle()), decoded.end())
                << m->id << " is the decoded value";
        }
        if (!first) {
            first = held->messages.front().handle();
        }
        EXPECT_EQ(held->messages.front().handle(), first) << "the message that stayed";
    }
}

// A closed thread's record moves to storage of its own: the same chat, every block new, still
// brought up to date where it is afterwards; a record someone holds, or none, stays as it is.
TEST(ChatModelRecordsTest, ACompactedRecordIsTheSameChatInNewStorageUnlessItIsHeld) {
    ChatHarness h(R"({"chat": {"agent": false}})");
    auto& model = *h.model;
    const std::string long1(300, 'a');
    const std::string long2(300, 'b');
    auto first = chatRecord("a", {user("m1", long1), assistant("r1", long2, "m1")});
    first.title = "A long thread";
    first.savedAt = "2026-03-01T11:00:00Z";
    h.pushSnapshot(stateOf({summary("a")}), {first});
    const auto* before = model.chat("a");
    ASSERT_TRUE(before);
    const char* text = before->messages[1]->text.data();
    const auto version = model.displayVersion();

    ASSERT_TRUE(model.compact("a"));
    const auto* compacted = model.chat("a");
    ASSERT_TRUE(compacted);
    EXPECT_NE(compacted, before);
    EXPECT_EQ(*compacted, first);
    EXPECT_NE(compacted->messages[1]->text.data(), text) << "the text's block is new too";
    EXPECT_EQ(model.displayVersion(), version) << "nothing shown changed";

    auto grown = chatRecord(
        "a", {user("m1", long1), assistant("r1", long2, "m1"), user("m2", "more")}, "later");
    h.pushSnapshot(stateOf({summary("a", grown.updatedAt)}), {grown});
    EXPECT_EQ(model.chat("a"), compacted) << "brought up to date where it is";
    EXPECT_EQ(*model.chat("a"), grown);

    const auto held = *await(model.loadChat("a", false)).value;
    EXPECT_FALSE(model.compact("a"));
    EXPECT_EQ(model.chat("a"), held.get());
    EXPECT_FALSE(model.compact("unknown"));
}

TEST(ChatModelRecordsTest, OperationsGoToTheHostAndTheirAnswersComeBack) {
    ChatHarness h(R"({"chat": {"agent": false}})");
    auto& model = *h.model;
    ASSERT_EQ(await(model.send("find the plan", "a")).value, true);
    EXPECT_EQ(await(model.search("plan")).value, std::vector<std::string>{"a"});
    EXPECT_FALSE(*await(model.loadActivity("a", "x")).value);
    EXPECT_EQ(await(model.deleteMessage("nope", "missing")).errorText(), "No chat with this id.");
    await(model.openLink("https://example.com/a"));
    EXPECT_EQ(h.requests("chat.openLink").at(0).at("url"), "https://example.com/a");
    EXPECT_FALSE(await(model.deleteChat("a")).error);
    h.drain();
    EXPECT_TRUE(model.summaryList().empty()) << "the host's next state drops the chat";
}

TEST(ChatModelRecordsTest, ATurnsActivityReadAfterAResetIsCancelled) {
    ChatHarness h(R"({"chat": {"agent": false}, "methods": {"chat.activity": [{"hold": true}]}})");
    auto reading = watch(h.model->loadActivity("a", "m"));
    ASSERT_TRUE(h.waitFor("chat.activity", 1));
    h.model->reset();
    h.release(R"({"result": null})");
    ASSERT_TRUE(spinUntil([&] { return reading->done; }));
    EXPECT_EQ(reading->errorText(), "The task was cancelled.");
}

TEST(ChatModelRecordsTest, TheFirstShownReplyIsReportedOnceWithItsTime) {
    ChatHarness h(R"({"chat": {"agent": false}})");
    auto& model = *h.model;
    std::optional<PendingChatMessage> sent;
    ChatModel::SendOptions options;
    options.queued = [&](const PendingChatMessage& m) { sent = m; };
    await(model.send("hi", "a", options));
    h.clock.advance(2.5);
    model.responsePresented(sent->upperID(), "a");
    model.responsePresented(sent->lowerID(), "a");
    const auto reported = h.recorded("chat_response_presented");
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_DOUBLE_EQ(reported[0].at("durationMs").to_number<double>(), 2500.0);
    EXPECT_EQ(reported[0].at("turnId"), sent->lowerID().c_str());
}

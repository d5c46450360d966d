// The display rows of a thread: the pure builders, a chat's rows with its pending messages and
// running turn, and the list that views bind, which changes by rows and builds only what changed.

#include "Torvane/chat/ChatRowsModel.h"
#include "tests/Torvane/chat/ChatHarness.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace torvane;
using namespace torvane::chat;
using namespace torvane::chat::testing;

namespace {

// One line a row: its id, then what it shows.
std::vector<std::string> describe(const std::vector<ChatDisplayRow>& rows) {
    std::vector<std::string> out;
    for (const auto& row : rows) {
        std::string line = row.id;
        if (row.message) {
            line += " " + row.message->id;
        }
        for (const auto& u : row.updates) {
            line += " +" + u;
        }
        if (row.isStopped) {
            line += " stopped";
        }
        if (row.isEarlierWork) {
            line += " earlier";
        }
        if (row.isInterrupted) {
            line += " interrupted";
        }
        out.push_back(line);
    }
    return out;
}

std::vector<ChatDisplayRow> values(const std::vector<ChatRowPointer>& rows) {
    std::vector<ChatDisplayRow> out;
    for (const auto& r : rows) {
        out.push_back(*r);
    }
    return out;
}

} // namespace

TEST(ChatRowsTest, MessagesBecomeUserRowsAndOneReplyRowPerTurn) {
    struct Case {
        const char* name;
        std::vector<ChatMessage> messages;
        std::set<std::string> stopped;
        std::vector<std::string> rows;
    };
    const std::vector<Case> cases = {
        {"no messages", {}, {}, {}},
        {"one turn's three answers fold into one row",
         {user("M1"), assistant("a1", "one", "t"), assistant("a2", "two", "t"),
          assistant("a3", "three", "t")},
         {},
         {"m1 M1", "c:response:0 a3 +one +two"}},
        {"two turns",
         {user("m1"), assistant("a1", "x", "t1"), assistant("a2", "y", "t2")},
         {},
         {"m1 m1", "c:response:0 a1", "c:response:1 a2"}},
        {"answers without a turn fold",
         {user("m1"), assistant("a1", "x"), assistant("a2", "y")},
         {},
         {"m1 m1", "c:response:0 a2 +x"}},
        {"a user message between answers splits them",
         {assistant("a1", "x"), user("m1"), assistant("a2", "y")},
         {},
         {"c:response:0 a1", "m1 m1", "c:response:1 a2"}},
        {"a stopped request without reply ends in a marker",
         {user("m1"), user("m2"), assistant("a1", "x", "t")},
         {"m1"},
         {"m1 m1", "c:response:0 stopped", "m2 m2", "c:response:1 a1"}},
        {"a stopped request with a partial reply marks the reply",
         {user("m1"), assistant("a1", "x", "t")},
         {"m1"},
         {"m1 m1", "c:response:0 a1 stopped"}},
        {"the last request stopped", {user("m1")}, {"m1"}, {"m1 m1", "c:response:0 stopped"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(describe(ChatRows::rows("c", c.messages, c.stopped)), c.rows) << c.name;
    }
    const auto folded = ChatRows::rows(
        "c", {user("m1"), assistant("a1", "one", "t", "T1"), assistant("a2", "two", "t", "T2")},
        {});
    EXPECT_EQ(folded[1].createdAt, "T1") << "a folded row keeps its first message's time";
}

TEST(ChatRowsTest, ThePlaceholderFollowsTheRowsWithTheNextResponseNumber) {
    EXPECT_FALSE(ChatRows::thinkingRow(std::vector<ChatDisplayRow>{}, "c", std::nullopt));
    const auto first = ChatRows::thinkingRow(std::vector<ChatDisplayRow>{}, "c", "T0");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->id, "c:response:0");
    EXPECT_EQ(first->createdAt, "T0");
    const auto rows =
        ChatRows::rows("c", {user("m1", "q", "T1"), assistant("a1"), user("m2", "q", "T2")}, {});
    const auto next = ChatRows::thinkingRow(rows, "c", "ignored");
    EXPECT_EQ(next->id, "c:response:1");
    EXPECT_EQ(next->createdAt, "T2");
    auto ended = rows;
    ended.push_back(*next);
    EXPECT_FALSE(ChatRows::thinkingRow(ended, "c", "T3")) << "a placeholder already ends them";
}

TEST(ChatRowsTest, AChatShowsWhatItHasPendingMessagesAndItsRunningTurn) {
    ChatHarness h(R"({"chat": {"agent": false}, "methods": {"chat.send": [{"hold": true}]}})");
    auto& model = *h.model;
    EXPECT_TRUE(model.rows("nothing").empty());

    // Only a summary: its last message, then the pending messages.
    auto s = summary("a");
    s.lastMessage = assistant("last", "hi", "t0");
    h.pushSnapshot(stateOf({s, summary("b")}));
    watch(model.send("new", "a"));
    const auto id = model.pending().at("a").at(0).upperID();
    EXPECT_EQ(
        describe(model.rows("a")),
        (std::vector<std::string>{"a:response:0 last", lowered(id) + " " + id, "a:response:1"}));

    // A new chat right after sending: the user row and a thinking row at the message's time.
    watch(model.send("first", "fresh"));
    const auto fresh = model.rows("fresh");
    ASSERT_EQ(fresh.size(), 2u);
    EXPECT_EQ(fresh[0].id, lowered(model.pending().at("fresh").at(0).upperID()));
    EXPECT_EQ(fresh[1].id, "fresh:response:0");
    EXPECT_EQ(fresh[1].createdAt, model.pending().at("fresh").at(0).createdAt());

    // A run or a question: no thinking row, even with a send on its way.
    h.pushSnapshot(stateOf({s, summary("b")}, {{"a", thread(ThreadPhase::executing)}}));
    EXPECT_EQ(model.rows("a").size(), 2u);
}

TEST(ChatRowsTest, WorkBeforeAFollowUpGetsARowOfItsOwn) {
    ChatHarness h;
    auto& model = *h.model;
    const auto turn = [&](std::vector<ChatActivityEntry> entries) {
        h.pushSnapshot(stateOf({summary("a")}, {{"a", thread(ThreadPhase::thinking)}},
                               {{"a", activity("Q", std::move(entries))}}),
                       {chatRecord("a", {user("q", "go", "T1"), user("f", "also", "T2")})});
    };
    turn({step("c1", ChatActivityEntryKind::commentary, "Looking"),
          step("F", ChatActivityEntryKind::followUp), step("x", ChatActivityEntryKind::action)});
    const auto rows = model.rows("a");
    EXPECT_EQ(describe(rows),
              (std::vector<std::string>{"q q", "a:response:0 earlier", "f f", "a:response:1"}));
    EXPECT_EQ(rows[1].createdAt, "T2");

    turn({step("F", ChatActivityEntryKind::followUp),
          step("c1", ChatActivityEntryKind::commentary)});
    EXPECT_EQ(describe(model.rows("a")), (std::vector<std::string>{"q q", "f f", "a:response:0"}))
        << "a follow-up before the agent said anything splits nothing";
}

// The list views bind: rows come and go one by one, keep their identity, and only what changed
// is built again.
TEST(ChatRowsTest, TheListChangesByRowsAndMatchesTheChatsRows) {
    ChatHarness h(R"({"chat": {"agent": false}, "methods": {"chat.send": [{"hold": true}]}})");
    auto& model = *h.model;
    std::vector<ChatMessage> messages;
    for (int i = 0; i < 1000; ++i) {
        messages.push_back(user("m" + std::to_string(i)));
        messages.push_back(assistant("a" + std::to_string(i), "reply", "t" + std::to_string(i)));
    }
    h.pushSnapshot(stateOf({summary("a")}, {{"a", thread(ThreadPhase::idle)}}),
                   {chatRecord("a", messages)});

    ChatRowsModel list;
    QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::Warning);
    list.setChats(&model);
    list.setChatID("a");
    ASSERT_EQ(list.rowCount(), 2000);
    EXPECT_EQ(values(list.rows()), model.rows("a"));
    QSignalSpy inserted(&list, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&list, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(&list, &QAbstractItemModel::dataChanged);
    QSignalSpy resets(&list, &QAbstractItemModel::modelReset);
    const auto firstRow = list.rows().front();

    // One new message: its row and the turn's thinking row are inserted, nothing else is built.
    const auto built = list.rowsBuilt();
    watch(model.send("one more", "a"));
    EXPECT_EQ(list.rowCount(), 2002);
    EXPECT_EQ(values(list.rows()), model.rows("a"));
    EXPECT_LE(list.rowsBuilt() - built, 3u);
    EXPECT_EQ(resets.count(), 0);
    EXPECT_GE(inserted.count(), 1);
    EXPECT_EQ(list.rows().front(), firstRow) << "an untouched row is the same row";
    EXPECT_EQ(list.data(list.index(2000), ChatRowsModel::TextRole).toString(), "one more");
    EXPECT_EQ(list.data(list.index(2001), ChatRowsModel::IsPlaceholderRole).toBool(), true);

    // The host stores the message and its reply: the user row stays, the thinking row becomes
    // the reply under the same id.
    const auto id = model.pending().at("a").at(0).upperID();
    const auto thinkingID = list.rows().back()->id;
    messages.push_back(user(id, "one more"));
    messages.push_back(assistant("a-new", "done", "t-new"));
    h.pushSnapshot(stateOf({summary("a", "later")}, {{"a", thread(ThreadPhase::idle)}}),
                   {chatRecord("a", messages, "later")});
    h.release(R"({"result": {"accepted": true}})");
    ASSERT_TRUE(spinUntil([&] { return model.sends().at("a") == 0; }));
    EXPECT_EQ(values(list.rows()), model.rows("a"));
    EXPECT_EQ(list.rowCount(), 2002);
    EXPECT_EQ(list.rows().back()->id, thinkingID);
    EXPECT_EQ(list.rows().back()->message->text, "done");
    EXPECT_EQ(removed.count(), 0);
    EXPECT_GE(changed.count(), 1);
    EXPECT_EQ(resets.count(), 0);

    // A chat deleted from the middle (an edit's cut) removes its rows.
    ChatModel::SendOptions edit;
    edit.replacing = "m999";
    watch(model.send("instead", "a", edit));
    EXPECT_EQ(values(list.rows()), model.rows("a"));
    EXPECT_GE(removed.count(), 1);

    // Another chat replaces the list.
    list.setChatID("none");
    EXPECT_EQ(list.rowCount(), 0);
    EXPECT_EQ(resets.count(), 1);
}

TEST(ChatRowsTest, TheListFollowsStopsAndTurnsLikeTheChatsRows) {
    ChatHarness h(R"({"chat": {"agent": false}, "methods": {"chat.stop": [{"hold": true}]}})");
    auto& model = *h.model;
    ChatRowsModel list;
    list.setChats(&model);
    list.setChatID("a");
    const auto check = [&](const char* when) {
        EXPECT_EQ(values(list.rows()), model.rows("a")) << when;
    };
    h.pushSnapshot(stateOf({summary("a")}, {{"a", thread(ThreadPhase::thinking)}},
                           {{"a", activity("q", {step("c", ChatActivityEntryKind::commentary)})}}),
                   {chatRecord("a", {user("q"), assistant("r", "x", "q")})});
    check("running");
    watch(model.send("follow", "a"));
    check("followed up");
    watch(model.stop("a"));
    check("stopped");
    h.pushSnapshot(stateOf({summary("a")}, {{"a", thread(ThreadPhase::idle)}}),
                   {chatRecord("a", {user("q"), assistant("r", "x", "q"), user("z")})});
    check("idle and interrupted");
}

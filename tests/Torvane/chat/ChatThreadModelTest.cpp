// The thread's list as views bind it, on the chat model fed by the stand-in host: a new message
// touches only the rows that changed, and the thread's state (empty, loading, load error,
// failure, question, delivery of a failed message) follows the chat model.

#include "Torvane/chat/ChatThreadModel.h"

#include "tests/Torvane/chat/ChatHarness.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <functional>
#include <gtest/gtest.h>
#include <map>

using namespace torvane;
using namespace torvane::chat;
using namespace torvane::chat::testing;

TEST(ChatThreadModelTest, ANewMessageTouchesOnlyTheRowsThatChanged) {
    ChatHarness h(R"({"chat": {"agent": false}, "methods": {"chat.send": [{"hold": true}]}})");
    auto& model = *h.model;
    std::vector<ChatMessage> messages;
    for (int i = 0; i < 50; ++i) {
        const auto at =
            "2026-03-01T10:" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ":00Z";
        messages.push_back(user("m" + std::to_string(i), "question", at));
        messages.push_back(
            assistant("a" + std::to_string(i), "reply", "t" + std::to_string(i), at));
    }
    h.pushSnapshot(stateOf({summary("a")}, {{"a", thread(ThreadPhase::idle)}}),
                   {chatRecord("a", messages)});

    ChatThreadModel list;
    QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::Fatal);
    list.setChats(&model);
    list.setItem("item-a", "a");
    ASSERT_EQ(list.rowCount(), 100);
    EXPECT_EQ(list.rows(), ChatThreadRows::rows([&] {
                  ChatThreadSources s;
                  s.itemID = "item-a";
                  s.chatID = "a";
                  s.chat = model.chat("a");
                  s.display = model.rows("a");
                  return s;
              }()));
    QSignalSpy resets(&list, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&list, &QAbstractItemModel::rowsInserted);

    // The host stores one more exchange: two rows are inserted, and of the others only the last
    // reply changes (its turn now ends at the new message). The chat model tells that change as
    // several signals (the record, the display, the summaries): the rows are built once, and are
    // current as soon as the update has been taken.
    auto touched = list.touched();
    const auto builds = list.builds();
    QSignalSpy changed(&list, &QAbstractItemModel::dataChanged);
    messages.push_back(user("m50", "more", "2026-03-01T10:50:00Z"));
    messages.push_back(assistant("a50", "done", "t50", "2026-03-01T10:50:00Z"));
    h.pushSnapshot(stateOf({summary("a", "later")}, {{"a", thread(ThreadPhase::idle)}}),
                   {chatRecord("a", messages, "later")});
    EXPECT_EQ(list.rowCount(), 102);
    EXPECT_EQ(list.builds() - builds, 1u);
    EXPECT_EQ(list.touched() - touched, 3u);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].toModelIndex().row(), 99);
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(inserted.count(), 1);
    EXPECT_EQ(list.data(list.index(100), ChatThreadModel::TextRole).toString(), "more");
    EXPECT_EQ(list.data(list.index(100), ChatThreadModel::AuthorNameRole).toString(), "You");
    EXPECT_EQ(list.data(list.index(100), ChatThreadModel::EditIdRole).toString(), "m50");
    EXPECT_EQ(list.data(list.index(101), ChatThreadModel::AuthorNameRole).toString(), "Torvane");

    // The user sends while the chat is idle: the message and the thinking row come in, and while
    // the chat runs no message can be shared or edited. That changes no row: the views are told
    // once, for every row, of the share and edit actions; the rows themselves touched are the new
    // ones and the last reply, whose turn now ends at the new message.
    const QList<int> actions = {ChatThreadModel::ShareIdRole, ChatThreadModel::EditIdRole,
                                ChatThreadModel::ShareThroughRole};
    const auto expectActionsToldOnce = [&](int rowCount) {
        std::set<int> rows;
        int told = 0;
        for (const auto& c : changed) {
            const auto roles = c[2].value<QList<int>>();
            if (roles == actions) {
                ++told;
                EXPECT_EQ(c[0].toModelIndex().row(), 0);
                EXPECT_EQ(c[1].toModelIndex().row(), rowCount - 1);
            } else {
                rows.insert(c[0].toModelIndex().row());
            }
        }
        EXPECT_EQ(told, 1);
        return rows;
    };
    changed.clear();
    const auto sending = watch(model.send("one more", "a"));
    ASSERT_TRUE(h.waitFor("chat.send", 1));
    EXPECT_EQ(list.rowCount(), 104);
    EXPECT_EQ(expectActionsToldOnce(104), (std::set<int>{101}));
    EXPECT_EQ(list.data(list.index(102), ChatThreadModel::TextRole).toString(), "one more");
    EXPECT_TRUE(list.data(list.index(103), ChatThreadModel::IsPlaceholderRole).toBool());
    for (const int role : actions) {
        SCOPED_TRACE(role);
        for (const int row : {0, 99, 100, 101}) {
            EXPECT_TRUE(list.data(list.index(row), role).toString().isEmpty()) << row;
        }
    }

    // A second refresh with nothing new touches nothing.
    list.refresh();
    EXPECT_EQ(list.lastTouched(), 0u);

    // The send fails, so the chat no longer runs: the messages can be shared and edited again,
    // told as once more, and the rows keep what they had.
    changed.clear();
    h.release(R"({"error": "No."})");
    ASSERT_TRUE(spinUntil([&] { return !model.isRunning("a"); }));
    EXPECT_EQ(list.rowCount(), 103);
    expectActionsToldOnce(103);
    EXPECT_EQ(list.data(list.index(100), ChatThreadModel::EditIdRole).toString(), "m50");
    EXPECT_EQ(list.data(list.index(100), ChatThreadModel::ShareIdRole).toString(), "m50");
    EXPECT_EQ(list.data(list.index(101), ChatThreadModel::ShareIdRole).toString(), "a50");
    EXPECT_TRUE(list.data(list.index(102), ChatThreadModel::ShareIdRole).toString().isEmpty());
}

TEST(ChatThreadModelTest, DiffInsertsMovesChangesAndRemovesSingleRows) {
    auto row = [](std::string id, std::string text = "t") {
        ChatRow r;
        r.id = std::move(id);
        r.text = std::move(text);
        return r;
    };
    ChatThreadModel list;
    QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::Fatal);
    struct Step {
        const char* name;
        std::vector<ChatRow> rows;
        std::size_t touched;
    };
    const std::vector<Step> steps = {
        {"first rows", {row("a"), row("b"), row("c")}, 3},
        {"same rows", {row("a"), row("b"), row("c")}, 0},
        {"one appended", {row("a"), row("b"), row("c"), row("d")}, 1},
        {"one changed", {row("a"), row("b", "new"), row("c"), row("d")}, 1},
        {"one inserted in the middle",
         {row("a"), row("x"), row("b", "new"), row("c"), row("d")},
         1},
        {"one moved", {row("a"), row("x"), row("c"), row("b", "new"), row("d")}, 1},
        {"one removed", {row("a"), row("c"), row("b", "new"), row("d")}, 1},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        list.show(s.rows);
        EXPECT_EQ(list.lastTouched(), s.touched);
        EXPECT_EQ(list.rows(), s.rows);
    }
}

// A kept row that changes in one part (every row while the chat runs) keeps the strings it had
// for the parts that stayed, and takes the new value of the parts that changed. A message row's
// texts point into its message, as the thread builds them.
TEST(ChatThreadModelTest, AChangedRowKeepsTheStorageOfWhatStayed) {
    const std::string longText(300, 'q');
    std::map<std::string, ChatMessagePointer> messages;
    const auto row = [&](std::string id) {
        auto& message = messages[id];
        if (!message) {
            message = std::make_shared<const contracts::ChatMessage>(
                contracts::ChatMessage{.createdAt = "2026-03-01T10:00:00.000Z",
                                       .id = id + "-message-of-the-row",
                                       .text = longText});
        }
        ChatRow r;
        r.id = std::move(id);
        r.text = SharedText(message, message->text);
        r.messageID = SharedText(message, message->id);
        r.createdAt = SharedText(message, message->createdAt);
        return r;
    };
    const auto first = [&] {
        auto r = row("a-row-with-a-long-id");
        r.editExtras().grouped = {row("b-row-with-a-long-id")};
        return r;
    };
    struct Case {
        const char* name;
        std::function<void(ChatRow&)> change;
        bool textStays;
    };
    const std::vector<Case> cases = {
        {"shareable", [](ChatRow& r) { r.shareID = r.messageID; }, true},
        {"grouped row editable", [](ChatRow& r) { r.editExtras().grouped[0].editID = "b"; }, true},
        {"text changed", [](ChatRow& r) { r.text = std::string(300, 'r'); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ChatThreadModel list;
        list.show({first()});
        const auto* text = list.rows()[0].text.str().data();
        const auto* id = list.rows()[0].messageID->str().data();
        const auto* groupedText = list.rows()[0].extras().grouped[0].text.str().data();
        auto next = first();
        c.change(next);
        QSignalSpy changed(&list, &QAbstractItemModel::dataChanged);
        list.show({next});
        EXPECT_EQ(changed.count(), 1);
        ASSERT_EQ(list.rows(), std::vector<ChatRow>{next});
        EXPECT_EQ(list.rows()[0].text.str().data() == text, c.textStays);
        EXPECT_EQ(list.rows()[0].messageID->str().data(), id);
        EXPECT_EQ(list.rows()[0].extras().grouped[0].text.str().data(), groupedText);
    }
}

// The rows point into the messages the chat holds: when it holds a message as another value, an
// equal one (a pending message once stored) or a changed one, the rows point into that one, the
// row announced only when it changed, and the old value goes.
TEST(ChatThreadModelTest, TheRowsFollowTheirMessagesAndLetTheOldOnesGo) {
    const std::string question(300, 'q');
    struct Case {
        const char* name;
        std::string text;
        int announced;
    };
    const std::vector<Case> cases = {
        {"an equal value", question, 0},
        {"a changed value", std::string(300, 'r'), 1},
    };
    const auto answer =
        std::make_shared<const contracts::ChatMessage>(assistant("r1", "answer", "m1"));
    const auto rows = [&](const ChatMessagePointer& asked) {
        ChatThreadSources s;
        s.itemID = "item";
        s.chatID = "chat";
        s.display = {
            ChatDisplayRow{.id = "m1", .message = asked, .createdAt = asked->createdAt},
            ChatDisplayRow{
                .id = "chat:response:0", .message = answer, .createdAt = answer->createdAt},
        };
        return ChatThreadRows::rows(s);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ChatThreadModel list;
        std::weak_ptr<const contracts::ChatMessage> old;
        {
            const auto first = std::make_shared<const contracts::ChatMessage>(user("m1", question));
            old = first;
            list.show(rows(first));
        }
        ASSERT_EQ(list.rows().size(), 2u);
        EXPECT_FALSE(old.expired()) << "the rows point into it";

        const auto next = std::make_shared<const contracts::ChatMessage>(user("m1", c.text));
        QSignalSpy changed(&list, &QAbstractItemModel::dataChanged);
        list.show(rows(next));
        EXPECT_EQ(changed.count(), c.announced);
        EXPECT_TRUE(old.expired()) << "no row points into the old value";
        const auto& asked = list.rows()[0];
        EXPECT_EQ(asked.text.str().data(), next->text.data());
        EXPECT_EQ(asked.createdAt.str().data(), next->createdAt.data());
        ASSERT_TRUE(asked.messageID && asked.shareID && asked.editID);
        for (const auto* id : {&*asked.messageID, &*asked.shareID, &*asked.editID}) {
            EXPECT_EQ(id->str().data(), next->id.data());
        }
        const auto& answered = list.rows()[1];
        ASSERT_TRUE(answered.after);
        EXPECT_EQ(answered.after->str().data(), next->id.data());
        EXPECT_EQ(answered.text.str().data(), answer->text.data());
    }
}

TEST(ChatThreadModelTest, ThreadStateFollowsTheChatModel) {
    ChatHarness h(R"({"chat": {"agent": false, "failGet": {"times": 1, "error": "Disk busy."}}})");
    auto& model = *h.model;
    ChatThreadModel list;
    list.setChats(&model);

    // An item without a chat: nothing loads, the empty text shows, a reply is refused with why.
    list.setItem("lonely", std::nullopt);
    EXPECT_EQ(list.emptyText(), ChatThreadModel::emptyThreadText);
    EXPECT_FALSE(list.isLoading());
    EXPECT_EQ(list.replyBlocked(), ChatThreadModel::noChatText);

    // A chat whose record is not loaded is loading; a failed load shows its error instead.
    h.pushSnapshot(stateOf({summary("a")}, {{"a", thread(ThreadPhase::idle)}}));
    QSignalSpy state(&list, &ChatThreadModel::stateChanged);
    list.setItem("item-a", "a");
    EXPECT_TRUE(list.replyBlocked().isEmpty());
    EXPECT_TRUE(list.isLoading());
    EXPECT_EQ(list.emptyText(), ChatThreadModel::loadingText);
    await(model.loadChat("a", false));
    EXPECT_FALSE(list.isLoading());
    EXPECT_EQ(list.loadError(), "Disk busy.");
    EXPECT_EQ(list.emptyText(), "");
    EXPECT_GE(state.count(), 1);

    // Loaded with no messages: the empty text.
    h.pushSnapshot(stateOf({summary("a")}, {{"a", thread(ThreadPhase::idle)}}),
                   {chatRecord("a", {})});
    EXPECT_EQ(list.emptyText(), ChatThreadModel::emptyThreadText);
    EXPECT_TRUE(list.loadError().isEmpty());

    // A question of the agent takes the composer's place.
    auto asking = thread(ThreadPhase::executing);
    asking.inputRequest = question("q1");
    h.pushSnapshot(stateOf({summary("a")}, {{"a", asking}}), {chatRecord("a", {})});
    EXPECT_TRUE(list.hasQuestion());
}

// A chat the user has just started opens without a chat id; once its item has the id the host
// reported, the thread reads the chat's record, which the host's first report may not carry.
TEST(ChatThreadModelTest, AThreadThatTakesItsChatIdLoadsTheChatsRecord) {
    const auto record = chatRecord("c1", {user("m1", "Plan my trip")});
    ChatHarness h(R"({"chat": {"agent": false, "chats": [)" +
                  torvane::runtime::JSONValue::encode(record).text() + "]}}");
    auto& model = *h.model;
    ChatThreadModel list;
    list.setChats(&model);
    list.setItem("c1", std::nullopt);
    h.pushSnapshot(stateOf({summary("c1")}, {{"c1", thread(ThreadPhase::idle)}}));
    EXPECT_EQ(h.received("chat.get"), 0u);
    list.setItem("c1", "c1");
    ASSERT_TRUE(spinUntil([&] { return model.chat("c1") != nullptr; }));
    EXPECT_EQ(h.received("chat.get"), 1u);
    EXPECT_EQ(list.rowCount(), 1);
    list.setItem("c1", "c1"); // the same chat again reads nothing more
    EXPECT_EQ(h.received("chat.get"), 1u);
}

TEST(ChatThreadModelTest, AnOpenEditMarksTheRowsAfterTheEditedMessage) {
    ChatHarness h;
    h.pushSnapshot(stateOf({summary("a")}, {{"a", thread(ThreadPhase::idle)}}),
                   {chatRecord("a", {user("m0", "first", "2026-03-01T10:00:00Z"),
                                     assistant("a0", "one", "t0", "2026-03-01T10:00:01Z"),
                                     user("m1", "second", "2026-03-01T10:01:00Z"),
                                     assistant("a1", "two", "t1", "2026-03-01T10:01:01Z")})});
    ChatThreadModel list;
    list.setChats(h.model.get());
    list.setItem("item-a", "a");
    ASSERT_EQ(list.rowCount(), 4);
    auto replaced = [&] {
        std::vector<bool> out;
        for (int i = 0; i < list.rowCount(); ++i) {
            out.push_back(list.data(list.index(i), ChatThreadModel::IsReplacedRole).toBool());
        }
        return out;
    };
    EXPECT_EQ(replaced(), (std::vector<bool>{false, false, false, false}));
    QSignalSpy changed(&list, &QAbstractItemModel::dataChanged);
    list.setEditingID("m0");
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(replaced(), (std::vector<bool>{false, true, true, true}))
        << "the edited message itself is not dimmed";
    list.setEditingID("gone");
    EXPECT_EQ(replaced(), (std::vector<bool>{false, false, false, false}));
}

// A refused message says why under it as soon as the host has answered: the row's delivery is
// announced to the view, which reads it only then.
TEST(ChatThreadModelTest, AFailedMessageSaysWhyAndRetries) {
    struct Case {
        const char* answer;
        const char* delivery;
    };
    for (const auto& c :
         {Case{R"({"accepted": false, "reason": "Too long."})", "Not sent: Too long."},
          Case{R"({"accepted": false})", "Not sent: The message could not be sent."}}) {
        SCOPED_TRACE(c.answer);
        ChatHarness h(std::string(R"({"chat": {"agent": false}, "methods": {"chat.send": [)") +
                      R"({"respond": {"result": )" + c.answer + "}}]}}");
        auto& model = *h.model;
        h.pushSnapshot(stateOf({summary("a")}, {{"a", thread(ThreadPhase::idle)}}),
                       {chatRecord("a", {user("m0", "hello")})});
        ChatThreadModel list;
        list.setChats(&model);
        list.setItem("item-a", "a");
        std::vector<std::pair<int, QString>> announced;
        QObject::connect(&list, &QAbstractItemModel::dataChanged,
                         [&](const QModelIndex& from, const QModelIndex&, const QList<int>& roles) {
                             if (roles.isEmpty() || roles.contains(ChatThreadModel::DeliveryRole)) {
                                 announced.emplace_back(
                                     from.row(),
                                     list.data(from, ChatThreadModel::DeliveryRole).toString());
                             }
                         });
        EXPECT_FALSE(await(model.send("refused", "a")).value.value_or(true));
        int refused = -1;
        for (int i = 0; i < list.rowCount(); ++i) {
            if (list.data(list.index(i), ChatThreadModel::TextRole).toString() == "refused") {
                refused = i;
            }
        }
        ASSERT_GE(refused, 0);
        EXPECT_EQ(list.data(list.index(refused), ChatThreadModel::DeliveryRole).toString(),
                  c.delivery);
        EXPECT_TRUE(std::find(announced.begin(), announced.end(),
                              std::pair(refused, QString(c.delivery))) != announced.end())
            << "the view was told of the row's delivery";
        EXPECT_TRUE(
            list.data(list.index(refused), ChatThreadModel::EditIdRole).toString().isEmpty());

        const auto id = list.data(list.index(refused), ChatThreadModel::MessageIdRole).toString();
        list.retry(id);
        ASSERT_TRUE(h.waitFor("chat.send", 2));
    }
}

// What the Home gives an open thread, on the real link to the stand-in host: an item's runs,
// revisions, requested run and phone sends join the thread's rows in time order; each thread keeps
// its own reply draft, files and edit while another is open; an entry the Home asks for is
// revealed and highlighted for a while; replies and edits go out through the Home; and the thread
// reports how long it was open and in front.

#include "Torvane/chat/ChatThreadModel.h"
#include "Torvane/home/data/HomeThreadSource.h"
#include "Torvane/home/window/HomeToolbarState.h"
#include "tests/Torvane/home/HomeHarness.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace torvane;
using namespace torvane::home;
using namespace torvane::home::testing;
using chat::ChatThreadModel;
using contracts::ExecutionStatus;
using contracts::FluffyKind;

namespace {

contracts::RevisionEntry suggestionEntry(std::int64_t revision, std::string at,
                                         std::string message) {
    contracts::RevisionEntry e;
    e.kind = FluffyKind::suggestion;
    e.revision = revision;
    e.createdAt = std::move(at);
    e.message = std::move(message);
    e.title = "Revision " + std::to_string(revision);
    return e;
}

contracts::RevisionEntry runEntry(std::optional<std::string> id, std::string at,
                                  ExecutionStatus status) {
    contracts::RevisionEntry e;
    e.kind = FluffyKind::execution;
    e.executionId = std::move(id);
    e.createdAt = std::move(at);
    e.status = status;
    e.shortLabel = "Flights";
    return e;
}

double secondsOf(const std::string& at) {
    return double(
        std::chrono::duration_cast<std::chrono::seconds>(homeDate(at).time_since_epoch()).count());
}

// A row as "message or row id | text | share id", the share id "-" when there is none.
std::vector<std::string> described(const std::vector<chat::ChatRow>& rows) {
    std::vector<std::string> out;
    out.reserve(rows.size());
    for (const auto& r : rows) {
        out.push_back(r.navigationID() + " | " + r.text.str() + " | " +
                      (r.shareID ? r.shareID->str() : "-"));
    }
    return out;
}

// The Home's requests reach an open thread once the Home has settled.
void settle() {
    QCoreApplication::sendPostedEvents();
}

const std::vector<ChatMessage> exchange = {
    user("m1", "Find me a flight", "2026-03-01T09:05:00Z"),
    assistant("a1", "Here are three.", "t1", "2026-03-01T09:06:00Z"),
};

// The analytics events of this name, queued until analytics is configured.
std::vector<boost::json::object> sent(HomeHarness& h, const std::string& name) {
    std::vector<boost::json::object> out;
    for (const auto& p : h.chat.analytics.pending()) {
        if (p.event == name) {
            out.push_back(p.properties);
        }
    }
    return out;
}

} // namespace

TEST(HomeThreadTest, TheItemsOwnSourcesJoinTheRowsInTimeOrder) {
    struct Case {
        const char* name;
        std::vector<contracts::RevisionEntry> entries;
        std::vector<std::string> textedAt;
        std::optional<HomeRunRequest> request;
        // With "ITEM" for the item's id and "LABEL" for its history title.
        std::vector<std::string> rows;
    };
    const auto phoneAt = "2026-03-01T09:07:00Z";
    const std::vector<Case> cases = {
        {"a suggestion revision and a finished run at their times",
         {suggestionEntry(1, "2026-03-01T09:00:00Z", "Book the 9:40"),
          runEntry("x1", "2026-03-01T09:20:00Z", ExecutionStatus::succeeded)},
         {},
         std::nullopt,
         // The root suggestion cannot be shared by itself; the settled run can.
         {"revision-1 | Book the 9:40 | -", "m1 | Find me a flight | m1",
          "a1 | Here are three. | a1", "x1 | Flights is ready. | x1"}},
        {"a running run shows its status line and cannot be shared",
         {runEntry("x2", "2026-03-01T09:10:00Z", ExecutionStatus::running)},
         {},
         std::nullopt,
         {"m1 | Find me a flight | m1", "a1 | Here are three. | a1",
          "x2 | Working on Flights\u2026 | -"}},
        {"a run entry without a run id shows nothing",
         {runEntry(std::nullopt, "2026-03-01T09:10:00Z", ExecutionStatus::succeeded)},
         {},
         std::nullopt,
         {"m1 | Find me a flight | m1", "a1 | Here are three. | a1"}},
        {"each send to the phone is a row of its own",
         {},
         {phoneAt},
         std::nullopt,
         {"m1 | Find me a flight | m1", "a1 | Here are three. | a1",
          chat::ChatThreadRows::sentToPhoneID("ITEM", secondsOf(phoneAt)) + " |  | -"}},
        {"a requested run waits at its request time",
         {runEntry("x3", "2026-03-01T09:20:00Z", ExecutionStatus::failed)},
         {},
         HomeRunRequest{"r1", "2026-03-01T09:30:00Z", std::nullopt},
         {"m1 | Find me a flight | m1", "a1 | Here are three. | a1",
          "x3 | Couldn\u2019t complete Flights. | x3", "execution_r1 | Starting LABEL\u2026 | -"}},
    };

    HomeHarness h;
    std::vector<ChatSummary> summaries;
    std::vector<Chat> records;
    std::map<std::string, HomeRunRequest> requests;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto id = "c" + std::to_string(i);
        auto s = chatSummary(id, "2026-03-01T09:06:00Z");
        s.entries = cases[i].entries;
        s.textedAt = cases[i].textedAt;
        summaries.push_back(s);
        records.push_back(chatRecord(id, exchange, "2026-03-01T09:06:00Z"));
        if (cases[i].request) {
            requests.emplace(id, *cases[i].request);
        }
    }
    h.chat.pushSnapshot(stateOf(summaries), records);
    h.setRunRequests(requests);

    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        const auto id = "c" + std::to_string(i);
        const auto item = h.itemOf(id);
        chat::ChatThreadSources sources;
        sources.itemID = id;
        sources.chatID = id;
        sources.chat = h.chat.model->chat(id);
        sources.display = h.chat.model->rows(id);
        HomeThreadSource::addSources(*h.model, item, sources);
        auto expected = cases[i].rows;
        for (auto& row : expected) {
            for (const auto& [from, to] : {std::pair<std::string, std::string>{"ITEM", id},
                                           {"LABEL", item.historyTitle()}}) {
                if (const auto at = row.find(from); at != std::string::npos) {
                    row.replace(at, from.size(), to);
                }
            }
        }
        EXPECT_EQ(described(chat::ChatThreadRows::rows(sources)), expected);

        // The thread model builds the same rows from the Home's part.
        ChatThreadModel thread;
        thread.setChats(h.chat.model.get());
        thread.setHome(h.model->threads());
        thread.setItem(id, id);
        EXPECT_EQ(described(thread.rows()), expected);
    }
}

TEST(HomeThreadTest, ARunAndARevisionAppearAsRowsAndFollowTheHome) {
    HomeHarness h;
    auto s = chatSummary("s", "2026-03-01T09:06:00Z");
    s.entries = {suggestionEntry(1, "2026-03-01T09:00:00Z", "Book the 9:40"),
                 runEntry("x1", "2026-03-01T09:20:00Z", ExecutionStatus::running)};
    // The summary counts the record's messages, so later snapshots keep the record as it is.
    s.messageCount = 2;
    h.chat.pushSnapshot(stateOf({s}), {chatRecord("s", exchange, "2026-03-01T09:06:00Z")});

    ChatThreadModel thread;
    QAbstractItemModelTester tester(&thread, QAbstractItemModelTester::FailureReportingMode::Fatal);
    thread.setChats(h.chat.model.get());
    thread.setHome(h.model->threads());
    thread.setItem("s", "s");
    const auto at = [&](int row, ChatThreadModel::Role role) {
        return thread.data(thread.index(row), role);
    };
    ASSERT_EQ(thread.rowCount(), 4);
    EXPECT_EQ(at(0, ChatThreadModel::IdRole).toString(), "revision-1");
    EXPECT_EQ(at(0, ChatThreadModel::TitleRole).toString(), "Revision 1");
    EXPECT_EQ(at(1, ChatThreadModel::IdRole).toString(), "m1");
    EXPECT_EQ(at(2, ChatThreadModel::MessageIdRole).toString(), "a1");
    EXPECT_EQ(at(3, ChatThreadModel::IdRole).toString(), "x1");
    EXPECT_TRUE(at(3, ChatThreadModel::IsRunRole).toBool());
    EXPECT_EQ(at(3, ChatThreadModel::TextRole).toString(), "Working on Flights\u2026");
    // While the run works the user's message before it cannot be edited.
    EXPECT_TRUE(at(1, ChatThreadModel::EditIdRole).toString().isEmpty());

    // A run the user asks for joins as one inserted row, without a reset.
    QSignalSpy resets(&thread, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&thread, &QAbstractItemModel::rowsInserted);
    h.setRunRequests({{"s", HomeRunRequest{"r9", "2026-03-01T09:30:00Z", std::nullopt}}});
    ASSERT_EQ(thread.rowCount(), 5);
    EXPECT_EQ(at(4, ChatThreadModel::IdRole).toString(), "execution_r9");
    EXPECT_EQ(inserted.count(), 1);
    EXPECT_EQ(resets.count(), 0);

    // The run finishes: its row changes in place and can now be shared; the request goes.
    // The record comes with the snapshot: a summary newer than the held record would have the
    // record read again, and the stand-in host's answer to that read races this check.
    h.setRunRequests({});
    s.entries[1].status = ExecutionStatus::succeeded;
    s.updatedAt = "2026-03-01T09:25:00Z";
    h.chat.pushSnapshot(stateOf({s}), {chatRecord("s", exchange, "2026-03-01T09:25:00Z")});
    ASSERT_EQ(thread.rowCount(), 4);
    EXPECT_EQ(at(3, ChatThreadModel::TextRole).toString(), "Flights is ready.");
    EXPECT_EQ(at(3, ChatThreadModel::ShareIdRole).toString(), "x1");
    EXPECT_EQ(resets.count(), 0);
}

TEST(HomeThreadTest, DraftsFilesAndEditsStayWithTheirThread) {
    HomeHarness h;
    h.chat.pushSnapshot(stateOf({chatSummary("a"), chatSummary("b")}),
                        {chatRecord("a", {user("ma", "first", "2026-03-01T09:00:00Z")}),
                         chatRecord("b", {user("mb", "second", "2026-03-01T09:00:00Z")})});
    ChatThreadModel thread;
    thread.setChats(h.chat.model.get());
    thread.setHome(h.model->threads());
    QSignalSpy drafts(&thread, &ChatThreadModel::draftChanged);

    thread.setItem("a", "a");
    thread.setDraft("Half a thought");
    thread.replyAttachments()->append({chat::ComposerAttachment(QStringLiteral("/tmp/plan.pdf"))});
    thread.startEditing("ma", "first, fixed");
    EXPECT_EQ(h.model->drafts().at("a"), "Half a thought");
    EXPECT_EQ(h.model->replyAttachments().at("a").size(), 1u);
    EXPECT_EQ(h.model->editing().at("a").messageID, "ma");

    // Another thread opens with its own (empty) draft, files and edit.
    thread.setItem("b", "b");
    EXPECT_EQ(thread.draft(), "");
    EXPECT_EQ(thread.replyAttachments()->count(), 0);
    EXPECT_EQ(thread.editingID(), "");
    thread.setDraft("For b");
    // Typing into an edit that is not open goes nowhere.
    thread.setEditText("stray");
    EXPECT_FALSE(h.model->editing().contains("b"));

    // Back in the first thread, everything is as it was left.
    thread.setItem("a", "a");
    EXPECT_EQ(thread.draft(), "Half a thought");
    ASSERT_EQ(thread.replyAttachments()->count(), 1);
    EXPECT_EQ(thread.replyAttachments()->items()[0].path, QStringLiteral("/tmp/plan.pdf"));
    EXPECT_EQ(thread.editingID(), "ma");
    EXPECT_EQ(thread.editText(), "first, fixed");
    EXPECT_EQ(h.model->drafts().at("b"), "For b");

    // A change made elsewhere in the Home (another view of the same thread) shows here.
    const auto before = drafts.count();
    h.model->setReplyDraft("a", "Rewritten");
    EXPECT_EQ(thread.draft(), "Rewritten");
    EXPECT_EQ(drafts.count(), before + 1);
    // A change of another thread's draft announces nothing here.
    h.model->setReplyDraft("b", "Other");
    EXPECT_EQ(drafts.count(), before + 1);

    // Escape ends the edit without a user action; Cancel counts as one.
    thread.cancelEditing();
    EXPECT_FALSE(h.model->editing().contains("a"));
    thread.startEditing("ma", "again");
    thread.cancelEditing(true);
    EXPECT_FALSE(h.model->editing().contains("a"));
    std::vector<std::string> actions;
    for (const auto& p : h.chat.analytics.pending()) {
        if (p.event == "ui_action") {
            actions.push_back(std::string(p.properties.at("controlId").as_string()));
        }
    }
    EXPECT_EQ(std::ranges::count(actions, "ChatView.cancel_editing"), 1);
}

TEST(HomeThreadTest, RepliesAndEditsGoOutThroughTheHome) {
    HomeHarness h;
    h.chat.pushSnapshot(stateOf({chatSummary("a")}),
                        {chatRecord("a", {user("ma", "first", "2026-03-01T09:00:00Z")})});
    ChatThreadModel thread;
    thread.setChats(h.chat.model.get());
    thread.setHome(h.model->threads());
    QSignalSpy ownerAsked(&thread, &ChatThreadModel::replyRequested);

    thread.setItem("a", "a");
    thread.setDraft("  One more thing  ");
    thread.reply();
    // The draft is cleared before the host answers, and the message shows as pending.
    EXPECT_EQ(thread.draft(), "");
    EXPECT_EQ(h.model->drafts().at("a"), "");
    ASSERT_TRUE(spinUntil([&] { return h.chat.model->pending().contains("a"); }));
    EXPECT_EQ(h.chat.model->pending().at("a").front().text, "One more thing");
    EXPECT_EQ(ownerAsked.count(), 0);

    // An item without a chat keeps its text and says why.
    thread.setItem("lonely", std::nullopt);
    thread.setDraft("Keep me");
    EXPECT_FALSE(thread.replyBlocked().isEmpty());
    thread.reply();
    EXPECT_EQ(thread.draft(), "Keep me");
    EXPECT_EQ(h.model->unsentReason(), ChatThreadModel::noChatText);

    // Without the Home the thread's owner is asked to send.
    ChatThreadModel bare;
    QSignalSpy bareAsked(&bare, &ChatThreadModel::replyRequested);
    bare.setItem("x", "x");
    bare.setDraft("text");
    bare.reply();
    EXPECT_EQ(bareAsked.count(), 1);
    EXPECT_EQ(bare.draft(), "text");
}

TEST(HomeThreadTest, ARequestedEntryIsRevealedAndHighlightedForAWhile) {
    HomeHarness h;
    h.chat.pushSnapshot(stateOf({chatSummary("a")}),
                        {chatRecord("a", {user("m1", "one", "2026-03-01T09:00:00Z"),
                                          assistant("a1", "two", "t1", "2026-03-01T09:01:00Z"),
                                          user("m2", "three", "2026-03-01T09:10:00Z")})});
    ChatThreadModel thread;
    thread.setChats(h.chat.model.get());
    thread.setHome(h.model->threads());
    thread.setItem("a", "a");
    QSignalSpy revealed(&thread, &ChatThreadModel::reveal);
    QSignalSpy entries(&thread, &ChatThreadModel::entryChanged);

    // The Home opens the thread at a message: its row is scrolled to and highlighted.
    h.model->select(h.itemOf("a"), std::string("a1"));
    settle();
    EXPECT_EQ(thread.focusID(), "a1");
    ASSERT_EQ(revealed.count(), 1);
    EXPECT_EQ(revealed[0][0].toString(), thread.rowFor("a1"));
    EXPECT_EQ(thread.entryID(), "a1");
    EXPECT_EQ(thread.expansionRequest(), "");

    // The highlight fades after three seconds, and not before.
    h.chat.continuous->advance(std::chrono::milliseconds(2900));
    EXPECT_EQ(thread.focusID(), "a1");
    h.chat.continuous->advance(std::chrono::milliseconds(100));
    EXPECT_EQ(thread.focusID(), "");

    // Asking for the same entry again starts nothing new.
    const auto asked = entries.count();
    h.model->select(h.itemOf("a"), std::string("a1"));
    settle();
    EXPECT_EQ(entries.count(), asked);
    EXPECT_EQ(thread.focusID(), "");
    EXPECT_EQ(revealed.count(), 1);

    // A request to open the entry's run activity is a new request: the entry is placed again.
    h.model->navigate(h.itemOf("a"), std::string("a1"), true);
    settle();
    EXPECT_EQ(thread.focusID(), "a1");
    EXPECT_EQ(revealed.count(), 2);
    EXPECT_FALSE(thread.expansionRequest().isEmpty());

    // An entry no row matches scrolls nowhere; its id stays until the highlight ends.
    h.model->select(h.itemOf("a"), std::string("gone"));
    settle();
    EXPECT_EQ(thread.focusID(), "gone");
    EXPECT_EQ(revealed.count(), 2);
    h.chat.continuous->advance(std::chrono::seconds(3));
    EXPECT_EQ(thread.focusID(), "");

    // Sending a reply clears the highlight at once.
    h.model->select(h.itemOf("a"), std::string("m2"));
    settle();
    EXPECT_EQ(thread.focusID(), "m2");
    thread.setDraft("next");
    thread.reply();
    EXPECT_EQ(thread.focusID(), "");
}

TEST(HomeThreadTest, AnEntryOfAThreadStillLoadingIsFoundOnceItsRecordArrives) {
    HomeHarness h(R"({"chat": {"agent": false}, "methods": {"chat.get": [{"hold": true}]}})");
    h.chat.pushSnapshot(stateOf({chatSummary("a")}));
    ChatThreadModel thread;
    thread.setChats(h.chat.model.get());
    thread.setHome(h.model->threads());
    QSignalSpy revealed(&thread, &ChatThreadModel::reveal);
    thread.setItem("a", "a");
    h.model->select(h.itemOf("a"), std::string("m2"));
    settle();
    EXPECT_EQ(thread.focusID(), "m2");
    EXPECT_EQ(revealed.count(), 0);
    // The fade waits for the search: time passes while the record loads.
    h.chat.continuous->advance(std::chrono::seconds(5));
    EXPECT_EQ(thread.focusID(), "m2");

    h.chat.pushSnapshot(stateOf({chatSummary("a", "2026-03-01T10:00:00Z")}),
                        {chatRecord("a", {user("m1", "one", "2026-03-01T09:00:00Z"),
                                          user("m2", "two", "2026-03-01T09:05:00Z")})});
    ASSERT_EQ(revealed.count(), 1);
    EXPECT_EQ(revealed[0][0].toString(), "m2");
    h.chat.continuous->advance(std::chrono::seconds(3));
    EXPECT_EQ(thread.focusID(), "");
}

TEST(HomeThreadTest, TheThreadReportsHowLongItWasOpenAndInFront) {
    HomeHarness h;
    h.chat.pushSnapshot(stateOf({chatSummary("a")}), {chatRecord("a", {})});
    {
        ChatThreadModel thread;
        thread.setChats(h.chat.model.get());
        thread.setHome(h.model->threads());
        thread.setItem("a", "a");
        thread.opened();
        h.chat.clock.advance(2);
        thread.setInFront(true);
        h.chat.clock.advance(3);
        thread.setInFront(false);
        h.chat.clock.advance(4);
        thread.setInFront(true);
        h.chat.clock.advance(1);
        // Closing comes from the view going away.
    }
    const auto opened = sent(h, "thread_opened");
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].at("chatId").as_string(), "a");
    EXPECT_EQ(opened[0].at("surface").as_string(), "home");
    const auto closed = sent(h, "thread_closed");
    ASSERT_EQ(closed.size(), 1u);
    EXPECT_DOUBLE_EQ(closed[0].at("durationMs").to_number<double>(), 4000.0);
    EXPECT_DOUBLE_EQ(closed[0].at("openMs").to_number<double>(), 10000.0);

    // A thread never in front reports no time in front; opening another item closes the first.
    ChatThreadModel thread;
    thread.setChats(h.chat.model.get());
    thread.setHome(h.model->threads());
    thread.setItem("a", "a");
    thread.opened();
    h.chat.clock.advance(1.5);
    thread.setItem("b", "b");
    const auto next = sent(h, "thread_closed");
    ASSERT_EQ(next.size(), 2u);
    EXPECT_DOUBLE_EQ(next[1].at("durationMs").to_number<double>(), 0.0);
    EXPECT_DOUBLE_EQ(next[1].at("openMs").to_number<double>(), 1500.0);
    const auto reopened = sent(h, "thread_opened");
    ASSERT_EQ(reopened.size(), 3u);
    EXPECT_EQ(reopened[2].at("chatId").as_string(), "b");
}

// Once a closed thread's view has gone, the chat's record is moved out of the pages the view
// filled; the record stays the same chat.
TEST(HomeThreadTest, AClosedThreadsChatRecordMovesToStorageOfItsOwn) {
    HomeHarness h;
    const auto record = chatRecord("a", {user("m1", std::string(300, 'a'))});
    h.chat.pushSnapshot(stateOf({chatSummary("a")}), {record});
    const auto* before = h.chat.model->chat("a");
    ASSERT_TRUE(before);
    {
        ChatThreadModel thread;
        thread.setChats(h.chat.model.get());
        thread.setHome(h.model->threads());
        thread.setItem("a", "a");
        thread.opened();
        ASSERT_EQ(thread.count(), 1);
    }
    EXPECT_EQ(h.chat.model->chat("a"), before) << "not while the view may still be going";
    // The engine's collection, then the record's move.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    const auto* after = h.chat.model->chat("a");
    ASSERT_TRUE(after);
    EXPECT_NE(after, before);
    EXPECT_EQ(*after, record);
}

TEST(HomeThreadTest, RowsShowTheUsersFirstNameAndTheItemsMark) {
    HomeHarness h;
    h.chat.pushSnapshot(stateOf({chatSummary("a")}),
                        {chatRecord("a", {user("m1", "one", "2026-03-01T09:00:00Z"),
                                          assistant("a1", "two", "t1", "2026-03-01T09:01:00Z")})});
    ChatThreadModel thread;
    thread.setChats(h.chat.model.get());
    thread.setHome(h.model->threads());
    thread.setItem("a", "a");
    const auto author = [&](int row) {
        return thread.data(thread.index(row), ChatThreadModel::AuthorNameRole).toString();
    };
    EXPECT_EQ(author(0), "You");
    h.model->personName = [] { return std::optional<std::string>("Ada Lovelace"); };
    EXPECT_EQ(author(0), "Ada");
    EXPECT_EQ(author(1), "Torvane");
    EXPECT_EQ(thread.itemSymbol().toStdString(), h.model->historySymbol(h.itemOf("a")));
}

TEST(HomeThreadTest, RetriesCountAsTheUsersActionsOnTheItem) {
    HomeHarness h(R"({"chat": {"agent": false, "refuseSend": "Quota reached."}})");
    h.chat.pushSnapshot(stateOf({chatSummary("a")}), {chatRecord("a", {})});
    ChatThreadModel thread;
    thread.setChats(h.chat.model.get());
    thread.setHome(h.model->threads());
    thread.setItem("a", "a");

    // A refused reply stays in the thread with why, and its retry is the user's action.
    thread.setDraft("Try this");
    thread.reply();
    ASSERT_TRUE(spinUntil([&] {
        const auto& rows = thread.rows();
        return !rows.empty() &&
               !thread.data(thread.index(0), ChatThreadModel::DeliveryRole).toString().isEmpty();
    }));
    EXPECT_EQ(thread.data(thread.index(0), ChatThreadModel::DeliveryRole).toString(),
              "Not sent: Quota reached.");
    thread.retry(thread.data(thread.index(0), ChatThreadModel::MessageIdRole).toString());
    thread.retryInterrupted();

    std::vector<std::pair<std::string, std::string>> actions;
    for (const auto& p : h.chat.analytics.pending()) {
        if (p.event == "ui_action" && p.properties.contains("objectId")) {
            actions.emplace_back(std::string(p.properties.at("controlId").as_string()),
                                 std::string(p.properties.at("objectId").as_string()));
        }
    }
    EXPECT_EQ(actions, (std::vector<std::pair<std::string, std::string>>{
                           {"ChatView.retry", "a"}, {"ChatView.retry_interrupted", "a"}}));
}

// The thread pane follows the open item through the Home's toolbar state, as its view binds it:
// a chat the user has just started opens as a thread without a chat id, and takes its id as
// soon as the host reports the chat, also when a reader of the chat model (the Home's log, an
// open thread) has read the Home's items before the Home itself heard of the change.
TEST(HomeThreadTest, ANewChatsOpenThreadTakesItsChatIdOnceTheHostReportsTheChat) {
    HomeHarness h(R"({"chat": {"agent": {"steps": ["Reading"], "reply": "Done.", "stepMs": 30}}})");
    // The early reader hears of every change of the chats before the Home does.
    h.model.reset();
    QObject::connect(h.chat.model.get(), &chat::ChatModel::displayVersionChanged, [&] {
        if (h.model) {
            h.model->items();
        }
    });
    h.model =
        std::make_unique<HomeModel>(*h.chat.model, *h.feed, *h.executions, h.chat.analytics,
                                    HomeModel::Dependencies{h.chat.continuous, &h.chat.clock, {}});
    await(h.chat.model->load());
    ASSERT_TRUE(spinUntil([&] { return h.chat.model->isLoaded(); }));
    ChatThreadModel thread;
    thread.setChats(h.chat.model.get());
    thread.setHome(h.model->threads());
    HomeChatToolbarState open;
    QObject::connect(&open, &HomeChatToolbarState::changed, [&] {
        thread.setItemIDText(open.itemIDText());
        thread.setChatIDText(open.chatIDText());
    });
    open.setModel(h.model.get());

    h.model->setDraft("Plan my trip");
    await(h.model->start(chat::PresentedIn::home, {}));
    const auto id = h.model->selectedID().value_or("");
    ASSERT_EQ(thread.itemIDText().toStdString(), id) << "the new chat's thread opened";
    ASSERT_TRUE(spinUntil([&] { return h.chat.model->summary(id) != nullptr; }));
    EXPECT_TRUE(spinUntil([&] { return thread.chatIDText().toStdString() == id; }))
        << "the thread never took its chat id";
    EXPECT_EQ(thread.replyBlocked(), "");
}

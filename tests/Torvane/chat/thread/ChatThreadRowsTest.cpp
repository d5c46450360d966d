// The rows of a thread: the sources merged and ordered by time, then what can be shared and
// edited, runs shown again after a resume, superseded work, turn bounds, the root and groups.

#include "Torvane/chat/ChatThreadRows.h"

#include <boost/json.hpp>
#include <functional>
#include <gtest/gtest.h>

using namespace torvane::chat;
using torvane::contracts::Chat;
using torvane::contracts::ChatEntry;
using torvane::contracts::ChatMessage;
using torvane::contracts::ChatRole;
using torvane::contracts::FluffyKind;
using torvane::contracts::RevisionEntry;

namespace {

// A time `s` seconds after 10:00 on a fixed day.
std::string at(int s) {
    return ChatThreadRows::isoTime(1'750'000'000.0 + s);
}

ChatDisplayRow message(std::string id, ChatRole role, int s, std::string text = "text",
                       std::optional<std::string> turn = std::nullopt) {
    ChatMessage m;
    m.id = id;
    m.role = role;
    m.createdAt = at(s);
    m.text = std::move(text);
    m.turnId = turn
                   ? turn
                   : (role == ChatRole::assistant ? std::optional<std::string>("t") : std::nullopt);
    ChatDisplayRow d;
    d.id = role == ChatRole::user ? id : "chat:response:" + id;
    d.message = std::make_shared<const ChatMessage>(m);
    d.createdAt = m.createdAt;
    return d;
}
ChatDisplayRow user(std::string id, int s, std::string text = "text") {
    return message(std::move(id), ChatRole::user, s, std::move(text));
}
ChatDisplayRow agent(std::string id, int s, std::string text = "text") {
    return message(std::move(id), ChatRole::assistant, s, std::move(text));
}

ChatThreadSources sources(std::vector<ChatDisplayRow> display) {
    ChatThreadSources s;
    s.itemID = "item";
    s.chatID = "chat";
    s.display = std::move(display);
    s.file = [](const std::string& path) {
        return ComposerAttachment(QString::fromStdString("/files/" + path));
    };
    return s;
}

ChatThreadSources::Revision run(std::string id, int s, std::set<std::string> resumedAfter = {}) {
    RevisionEntry e;
    e.kind = FluffyKind::execution;
    e.executionId = id;
    e.createdAt = at(s);
    e.title = "Run " + id;
    ChatRowRun activity;
    activity.id = id;
    activity.text = "ran " + id;
    activity.createdAt = e.createdAt;
    activity.resumedAfter = std::move(resumedAfter);
    return {e, activity};
}

std::vector<std::string> ids(const std::vector<ChatRow>& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows) {
        out.push_back(r.id);
    }
    return out;
}

const ChatRow& find(const std::vector<ChatRow>& rows, const std::string& id) {
    for (const auto& r : rows) {
        if (r.id == id) {
            return r;
        }
    }
    throw std::runtime_error("no row " + id);
}

} // namespace

TEST(ChatThreadRowsTest, OrderIsByInstantWithGatheredOrderBreakingTies) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> rows; // id, createdAt
        std::vector<std::string> order;
    };
    const std::vector<Case> cases = {
        {"equal times keep their gathered order",
         {{"confirmed", "2025-06-01T08:00:00Z"}, {"pending", "2025-06-01T08:00:00Z"}},
         {"confirmed", "pending"}},
        {"unreadable times come first, in gathered order",
         {{"a", "2025-06-01T08:00:00Z"}, {"bad", "yesterday"}, {"empty", ""}},
         {"bad", "empty", "a"}},
        {"fractions and offsets compare as instants",
         {{"late", "2025-06-01T08:00:00.5Z"},
          {"early", "2025-06-01T08:00:00Z"},
          {"earliest", "2025-06-01T09:59:59+02:00"}},
         {"earliest", "early", "late"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ChatRow> rows;
        for (const auto& [id, time] : c.rows) {
            ChatRow row;
            row.id = id;
            row.createdAt = time;
            rows.push_back(row);
        }
        ChatThreadRows::order(rows);
        EXPECT_EQ(ids(rows), c.order);
    }
}

TEST(ChatThreadRowsTest, SourcesMergeIntoOneTimeline) {
    auto s = sources({user("U1", 10), agent("A1", 20)});
    s.sentToPhone = {1'750'000'015.0, 1'750'000'016.25};
    s.revisions = {run("run-1", 30)};
    RevisionEntry suggestion;
    suggestion.kind = FluffyKind::suggestion;
    suggestion.revision = 2;
    suggestion.createdAt = at(5);
    suggestion.message = "Try this";
    s.revisions.push_back({suggestion, std::nullopt});
    RevisionEntry noID;
    noID.kind = FluffyKind::execution;
    s.revisions.push_back({noID, std::nullopt});
    ChatRowRun requested;
    requested.id = "asked";
    requested.text = "Starting…";
    requested.createdAt = at(40);
    s.requested = requested;

    const auto rows = ChatThreadRows::rows(s);
    EXPECT_EQ(ids(rows),
              (std::vector<std::string>{"revision-2", "U1", "item:sentToPhone:1750000015.0",
                                        "item:sentToPhone:1750000016.25", "chat:response:A1",
                                        "run-1", "asked"}));
    const auto& phone = find(rows, "item:sentToPhone:1750000016.25");
    EXPECT_EQ(phone.createdAt, "2025-06-15T15:06:56.250Z");
    EXPECT_EQ(phone.echo, ChatRowEcho::sentToPhone);
    EXPECT_EQ(phone.text, "");
    // The suggestion is the root: it shares nothing of its own, and without a record no chat.
    EXPECT_EQ(rows[0].text, "Try this");
    EXPECT_FALSE(rows[0].shareID);
    EXPECT_FALSE(rows[0].sharesChat);
    EXPECT_EQ(find(rows, "run-1").shareID, "run-1");
    EXPECT_EQ(find(rows, "run-1").extras().title, "Run run-1");
    EXPECT_EQ(find(rows, "run-1").text, "ran run-1");
    EXPECT_FALSE(find(rows, "asked").shareID);
}

TEST(ChatThreadRowsTest, RunRowsShowProgressAndShareOnlyWhenSettled) {
    auto s = sources({});
    auto active = run("r", 1);
    active.activity->isActive = true;
    active.activity->progress = "Opening the page";
    s.revisions = {active};
    auto rows = ChatThreadRows::rows(s);
    EXPECT_EQ(rows[0].text, "Opening the page");
    EXPECT_FALSE(rows[0].shareID);
}

TEST(ChatThreadRowsTest, MessageRowsCarryTextFilesAuthorsAndShares) {
    auto highlighted =
        user("U2", 20, std::string(ChatThreadRows::highlightPrefix) + "  \n the words \n");
    auto withFiles = user("U3", 30, "see these\n📎 attachments/a.png\n📎 attachments/b.pdf");
    auto prefixLater = user("U4", 40, std::string("x ") + ChatThreadRows::highlightPrefix);
    auto s = sources({user("SHARED", 1, "shared\n📎 attachments/s.png"), agent("A0", 2), highlighted,
                      withFiles, prefixLater, agent("NOTURN", 50)});
    auto noTurn = *s.display.back().message;
    noTurn.turnId.reset();
    s.display.back().message = std::make_shared<const ChatMessage>(std::move(noTurn));
    Chat record;
    record.id = "chat";
    ChatEntry shared;
    shared.kind = torvane::contracts::PurpleKind::message;
    shared.message = torvane::contracts::Message(*s.display[0].message);
    record.entries = {shared};
    record.sharedEntries = 1;
    s.chat = &record;

    auto rows = ChatThreadRows::rows(s);
    const auto& sharedRow = find(rows, "SHARED");
    EXPECT_EQ(sharedRow.extras().author, "Someone");
    EXPECT_EQ(sharedRow.text, "shared\n📎 attachments/s.png");
    EXPECT_TRUE(sharedRow.extras().attachments.empty());
    EXPECT_FALSE(sharedRow.editID);
    EXPECT_TRUE(sharedRow.sharesChat);
    EXPECT_FALSE(find(rows, "chat:response:A0").extras().author);

    EXPECT_EQ(find(rows, "U2").text, "the words");
    EXPECT_EQ(find(rows, "U4").text, std::string("x ") + ChatThreadRows::highlightPrefix);
    const auto& files = find(rows, "U3");
    EXPECT_EQ(files.text, "see these");
    ASSERT_EQ(files.extras().attachments.size(), 2u);
    EXPECT_EQ(files.extras().attachments[1].path, "/files/attachments/b.pdf");
    EXPECT_EQ(files.shareID, "U3");
    EXPECT_EQ(files.editID, "U3");
    // An assistant message without a turn cannot be shared.
    EXPECT_FALSE(find(rows, "chat:response:NOTURN").shareID);

    record.sharedBy = "Ada";
    rows = ChatThreadRows::rows(s);
    EXPECT_EQ(find(rows, "SHARED").extras().author, "Ada");
}

TEST(ChatThreadRowsTest, EditableMessagesAreTheUsersAfterTheLastRun) {
    struct Case {
        const char* name;
        bool running;
        bool pending;
        bool runAfter;
        bool editable;
    };
    const std::vector<Case> cases = {
        {"idle, confirmed, last", false, false, false, true},
        {"chat running", true, false, false, false},
        {"still pending", false, true, false, false},
        {"a run row after it", false, false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = sources({user("U1", 10)});
        s.running = c.running;
        if (c.pending) {
            PendingChatMessage p(
                at(10), "text",
                QUuid::fromString(QStringLiteral("{6f1c7a3e-0000-4000-8000-000000000001}")));
            auto sent = *s.display[0].message;
            sent.id = p.upperID();
            s.display[0].message = std::make_shared<const ChatMessage>(std::move(sent));
            s.pending = {p};
        }
        if (c.runAfter) {
            s.revisions = {run("r", 20)};
        }
        const auto rows = ChatThreadRows::rows(s);
        const auto& u = rows[0];
        EXPECT_EQ(u.editID.has_value(), c.editable);
    }
}

// The thread list builds its rows as the idle chat has them and reads their share actions as
// the running chat has them: that reading is the rows built while it runs, messages, grouped
// messages and the runs among them alike.
TEST(ChatThreadRowsTest, SharesReadWhileRunningAreThoseOfTheRowsBuiltWhileRunning) {
    auto s = sources({user("U1", 10), agent("A1", 20), user("U2", 400), user("U3", 410),
                      agent("A2", 420), user("U4", 900)});
    s.revisions = {run("run-1", 30), run("run-2", 430)};
    const auto idle = ChatThreadRows::rows(s);
    s.running = true;
    const auto running = ChatThreadRows::rows(s);
    ASSERT_EQ(ids(idle), ids(running));
    bool messageShared = false;
    bool runShared = false;
    bool groupShares = false;
    for (std::size_t i = 0; i < idle.size(); ++i) {
        SCOPED_TRACE(idle[i].id);
        EXPECT_EQ(idle[i].shareIDWhile(true), running[i].shareID);
        EXPECT_EQ(idle[i].shareIDWhile(false), idle[i].shareID);
        EXPECT_EQ(idle[i].shareThrough(true), running[i].shareThrough());
        messageShared = messageShared || (idle[i].messageID && idle[i].shareID);
        runShared = runShared || (idle[i].extras().execution && running[i].shareID);
        groupShares = groupShares || idle[i].shareThrough();
    }
    // The case holds each kind of share that a running chat keeps or takes away.
    EXPECT_TRUE(messageShared);
    EXPECT_TRUE(runShared);
    EXPECT_TRUE(groupShares);
}

TEST(ChatThreadRowsTest, PendingMessagesKeepTheirAttachments) {
    PendingChatMessage p(
        at(10), "look",
        QUuid::fromString(QStringLiteral("{6f1c7a3e-0000-4000-8000-000000000002}")));
    p.attachments = {ComposerAttachment(QStringLiteral("/tmp/x.png"))};
    auto s = sources({user(p.upperID(), 10, "look")});
    s.pending = {p};
    const auto rows = ChatThreadRows::rows(s);
    ASSERT_EQ(rows[0].extras().attachments.size(), 1u);
    EXPECT_EQ(rows[0].extras().attachments[0].path, "/tmp/x.png");
    EXPECT_FALSE(rows[0].shareID);
}

TEST(ChatThreadRowsTest, TurnContinuedByTheUserShowsOnlyItsWork) {
    auto s = sources({user("U1", 0), message("A1", ChatRole::assistant, 10, "so far", "T"),
                      message("U2", ChatRole::user, 20, "also this", "T")});
    const auto rows = ChatThreadRows::rows(s);
    const auto& a = find(rows, "chat:response:A1");
    EXPECT_EQ(a.text, "");
    EXPECT_EQ(a.part, ChatRow::Part::work);
    ASSERT_FALSE(a.extras().updates.empty());
    EXPECT_EQ(a.extras().updates.back(), "so far");
}

TEST(ChatThreadRowsTest, PlaceholderShowsTheDraftUnlessStoppedOrEarlierWork) {
    ChatDisplayRow thinking;
    thinking.id = "chat:response:9";
    thinking.createdAt = at(30);
    ChatDisplayRow earlier = thinking;
    earlier.id = "chat:response:8";
    earlier.isEarlierWork = true;
    auto s = sources({user("U1", 0), earlier, thinking});
    s.draft = "Half a repl";
    s.running = true;
    const auto rows = ChatThreadRows::rows(s);
    EXPECT_TRUE(find(rows, "chat:response:9").isPlaceholder);
    EXPECT_EQ(find(rows, "chat:response:9").text, "Half a repl");
    EXPECT_EQ(find(rows, "chat:response:8").text, "");
    EXPECT_EQ(find(rows, "chat:response:9").navigationID(), "chat:response:9");
    EXPECT_EQ(find(rows, "U1").navigationID(), "U1");
}

TEST(ChatThreadRowsTest, ResumedRunShowsAgainAfterTheMessage) {
    auto s = sources({user("U1", 0), user("U2", 100)});
    s.revisions = {run("r", 50, {"u2"})};
    const auto rows = ChatThreadRows::rows(s);
    EXPECT_EQ(ids(rows), (std::vector<std::string>{"U1", "r", "U2", "r:after:u2"}));
    EXPECT_EQ(rows[1].part, ChatRow::Part::work);
    EXPECT_FALSE(rows[1].shareID);
    EXPECT_EQ(rows[3].part, ChatRow::Part::whole);
    EXPECT_FALSE(rows[3].extras().title);
    EXPECT_EQ(rows[3].shareID, "r");
    // Turn bounds: the run belongs after U1 up to U2; its copy after U2 to the end.
    EXPECT_EQ(rows[1].after, "U1");
    EXPECT_EQ(rows[1].until, "U2");
    EXPECT_EQ(rows[3].after, "U2");
    EXPECT_FALSE(rows[3].until);
}

TEST(ChatThreadRowsTest, SeveralResumedRunsEachFollowTheirMessage) {
    auto s = sources({user("U1", 0), user("U2", 100), user("U3", 200), user("U4", 300)});
    s.revisions = {run("r1", 50, {"u2", "u4"}), run("r2", 150, {"u3"})};
    const auto rows = ChatThreadRows::rows(s);
    EXPECT_EQ(ids(rows), (std::vector<std::string>{"U1", "r1", "U2", "r1:after:u2", "r2", "U3",
                                                   "r2:after:u3", "U4", "r1:after:u4"}));
}

TEST(ChatThreadRowsTest, SourcesAboutToGoGiveTheRowsThatKeptSourcesGive) {
    // The build from sources about to go takes the display rows' ids and updates: every row
    // that reads one, a copy of a resumed run or a group's included, reads it before it goes.
    struct Case {
        const char* name;
        std::function<ChatThreadSources()> make;
    };
    const std::vector<Case> cases = {
        {"messages, runs and sent-to-phone events",
         [] {
             auto s = sources({user("U1", 10), agent("A1", 20)});
             s.sentToPhone = {1'750'000'015.0};
             s.revisions = {run("run-1", 30)};
             return s;
         }},
        {"a reply with earlier parts, continued by the user",
         [] {
             auto d = message("A1", ChatRole::assistant, 10, "so far", "T");
             d.updates = {"first", "second"};
             return sources({user("U1", 0), d, message("U2", ChatRole::user, 20, "more", "T")});
         }},
        {"runs resumed after messages",
         [] {
             auto s = sources({user("U1", 0), user("U2", 100), user("U3", 200)});
             s.revisions = {run("r1", 50, {"u2", "u3"})};
             return s;
         }},
        {"a waiting message with its files",
         [] {
             PendingChatMessage p(
                 at(10), "look",
                 QUuid::fromString(QStringLiteral("{6f1c7a3e-0000-4000-8000-000000000003}")));
             p.attachments = {ComposerAttachment(QStringLiteral("/tmp/x.png"))};
             auto s = sources({user(p.upperID(), 10, "look"), agent("A1", 20)});
             s.pending = {p};
             return s;
         }},
        {"groups of close rows",
         [] {
             return sources(
                 {user("U1", 0), user("U2", 10), user("U3", 20), agent("A1", 30), agent("A2", 40)});
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto kept = c.make();
        const auto expected = ChatThreadRows::rows(kept);
        auto going = kept;
        const auto taken = ChatThreadRows::rows(std::move(going));
        EXPECT_EQ(ids(taken), ids(expected));
        EXPECT_EQ(taken, expected);
    }
}

TEST(ChatThreadRowsTest, TurnBoundsStartAtTheFirstOfConsecutiveUserMessages) {
    auto s = sources({agent("A0", 0), user("U1", 1000), user("U2", 1001), agent("A1", 1002),
                      user("U3", 2000), agent("A2", 3000)});
    const auto rows = ChatThreadRows::rows(s);
    EXPECT_FALSE(rows[0].after);
    EXPECT_EQ(rows[0].until, "U1");
    EXPECT_EQ(find(rows, "chat:response:A1").after, "U1");
    EXPECT_EQ(find(rows, "chat:response:A1").until, "U3");
    EXPECT_EQ(find(rows, "chat:response:A2").after, "U3");
    EXPECT_FALSE(find(rows, "chat:response:A2").until);
    EXPECT_FALSE(find(rows, "U1").after);
}

TEST(ChatThreadRowsTest, GroupsStartFromTheSecondPair) {
    struct Case {
        const char* name;
        std::vector<ChatDisplayRow> display;
        std::vector<std::string> continues; // ids of rows that continue
        std::map<std::string, std::vector<std::string>> grouped;
    };
    const std::vector<Case> cases = {
        {"rows 0 and 1 are never examined", {agent("A", 0), agent("B", 10)}, {}, {}},
        {"rows 1 and 2 group",
         {user("U", 0), agent("A", 1000), agent("B", 1010)},
         {"chat:response:B"},
         {{"chat:response:A", {"chat:response:B"}}}},
        {"three 100 s apart group under the first; 400 s later starts none",
         {user("U", 0), agent("A", 1000), agent("B", 1100), agent("C", 1200), agent("D", 1600)},
         {"chat:response:B", "chat:response:C"},
         {{"chat:response:A", {"chat:response:B", "chat:response:C"}}}},
        {"user and agent never group", {agent("A", 0), user("U", 1), agent("B", 2)}, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto rows = ChatThreadRows::rows(sources(c.display));
        std::vector<std::string> continues;
        std::map<std::string, std::vector<std::string>> grouped;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (rows[i].continues) {
                continues.push_back(rows[i].id);
                EXPECT_TRUE(rows[i - 1].continued);
            }
            if (!rows[i].extras().grouped.empty()) {
                grouped[rows[i].id] = ids(rows[i].extras().grouped);
            }
        }
        EXPECT_EQ(continues, c.continues);
        EXPECT_EQ(grouped, c.grouped);
    }
}

TEST(ChatThreadRowsTest, GroupCopiesItsTextsAndSharesThroughItsLastShareableRow) {
    auto row = [](std::string id, std::string text, std::optional<std::string> share) {
        ChatRow r;
        r.id = std::move(id);
        r.text = std::move(text);
        r.shareID = std::move(share);
        return r;
    };
    ChatRow first = row("1", "a", std::nullopt);
    first.editExtras().grouped = {row("2", "", "s2"), row("3", "c", std::nullopt)};
    EXPECT_EQ(first.copyText(), "a\n\nc");
    EXPECT_EQ(first.shareThrough(), "s2");
    EXPECT_EQ(first.extras().grouped[1].copyText(), "c");
    EXPECT_FALSE(first.extras().grouped[1].shareThrough());

    ChatRow result = row("r", "Running…", "r");
    result.editExtras().execution = ChatRowRun();
    result.editExtras().execution->id = "r";
    result.editExtras().execution->resultText = "The answer";
    EXPECT_EQ(result.copyText(), "The answer");
}

TEST(ChatThreadRowsTest, RootSharesTheChatOnlyWithItsRecord) {
    auto s = sources({user("U1", 0)});
    s.sentToPhone = {1'749'999'000.0};
    EXPECT_FALSE(ChatThreadRows::rows(s)[1].sharesChat);
    Chat record;
    s.chat = &record;
    const auto rows = ChatThreadRows::rows(s);
    EXPECT_FALSE(rows[0].sharesChat); // the echo is never the root
    EXPECT_TRUE(rows[1].sharesChat);
}

// A feedback report about a row carries the records it shows, each whole, under fixed keys in a
// fixed order, and nothing when the row shows neither a message the chat holds nor a revision.
TEST(ChatThreadRowsTest, FeedbackCarriesTheRowsMessageEntryAndRunRecord) {
    const std::vector<ChatDisplayRow> display = {user("U1", 0, "Plan it"), agent("A1", 5, "Done")};
    auto revision = run("x-1", 9);
    torvane::contracts::Execution record;
    record.id = "x-1";
    record.chatId = "chat";
    record.revision = 3;
    record.status = torvane::contracts::ExecutionStatus::succeeded;
    struct Case {
        const char* name;
        std::optional<std::string> messageID;
        bool hasRevision;
        bool hasRecord;
        // The keys of the document in order; empty: no document.
        std::vector<std::string> keys;
    };
    const std::vector<Case> cases = {
        {"a message the chat holds", "A1", false, false, {"message"}},
        {"a revision row without a message", std::nullopt, true, false, {"entry"}},
        {"a run row with its record", std::nullopt, true, true, {"entry", "execution"}},
        {"a message with an entry and a run", "U1", true, true, {"message", "entry", "execution"}},
        {"a message the chat no longer holds", "gone", false, false, {}},
        {"nothing to carry", std::nullopt, false, true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ChatRow row;
        row.id = "row";
        row.messageID = c.messageID;
        if (c.hasRevision) {
            row.editExtras().revision = revision.entry;
        }
        row.editExtras().execution = revision.activity;
        if (c.hasRecord) {
            row.editExtras().execution->record = record;
        }
        const auto json = ChatThreadRows::feedbackJSON(row, display);
        if (c.keys.empty()) {
            EXPECT_FALSE(json) << *json;
            continue;
        }
        ASSERT_TRUE(json);
        const auto doc = boost::json::parse(*json).as_object();
        std::vector<std::string> keys;
        for (const auto& [key, value] : doc) {
            keys.emplace_back(key);
        }
        EXPECT_EQ(keys, c.keys);
        if (doc.contains("message")) {
            EXPECT_EQ(doc.at("message").at("id"), c.messageID->c_str());
        }
        if (doc.contains("entry")) {
            EXPECT_EQ(doc.at("entry").at("executionId"), "x-1");
            EXPECT_EQ(doc.at("entry").at("title"), "Run x-1");
        }
        if (doc.contains("execution")) {
            EXPECT_EQ(doc.at("execution").at("revision"), 3);
            EXPECT_EQ(doc.at("execution").at("status"), "succeeded");
            EXPECT_EQ(doc.at("execution").at("chatId"), "chat");
        }
    }
}

// A row's id or bound that is there but empty is not one that is missing: a message the host
// stored with an empty id is still found by it, and a share id of no text is still a share.
TEST(ChatThreadRowsTest, AnEmptyTextIsThereAndOnlyAMissingOneIsNot) {
    const auto message = std::make_shared<const std::string>("");
    struct Case {
        const char* name = "";
        OptionalText text;
        bool there = false;
    };
    const Case cases[] = {
        {"missing", std::nullopt, false},
        {"missing, from a plain optional", std::optional<std::string>(), false},
        {"an empty text of its own", std::string(), true},
        {"a text without storage", SharedText(), true},
        {"an empty part of a message", SharedText(message, *message), true},
        {"an empty plain optional", std::optional<std::string>(""), true},
        {"a text", "U1", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.text.has_value(), c.there);
        EXPECT_EQ(c.text == std::nullopt, !c.there);
        EXPECT_EQ(c.text == OptionalText(), !c.there);
        EXPECT_EQ(c.text == OptionalText(std::string()), c.there && c.text->empty());

        ChatRow row;
        row.id = "row";
        row.messageID = c.text;
        row.shareID = c.text;
        EXPECT_EQ(row.navigationID(), c.there ? c.text->str() : "row");
        EXPECT_EQ(row.shareIDWhile(false).has_value(), c.there);

        OptionalText copy = c.text;
        EXPECT_EQ(copy, c.text);
        copy.reset();
        EXPECT_FALSE(copy.has_value());
        EXPECT_EQ(copy->str(), "");
        EXPECT_EQ(copy.emplace(SharedText()).str(), "");
        EXPECT_TRUE(copy.has_value());
    }
}

// A long thread holds every row: a row makes its block of rarely used parts only when it has one
// of them, and a row whose block was made and emptied again is the same row as one without it, so
// the list does not announce it as changed.
TEST(ChatThreadRowsTest, OnlyARowWithRarePartsHoldsThemAndEitherWayRowsCompareByWhatTheySay) {
    struct Case {
        const char* name;
        ChatThreadSources sources;
        std::string row;
        bool made = false;
    };
    auto continued = sources({user("U1", 0), message("A1", ChatRole::assistant, 10, "so far", "T"),
                              message("U2", ChatRole::user, 20, "also this", "T")});
    auto withRun = sources({user("U1", 0)});
    withRun.revisions = {run("r", 5)};
    auto grouped = sources({user("U0", 0), agent("A0", 5), user("U1", 100), user("U2", 110)});
    ChatDisplayRow thinking;
    thinking.id = "chat:response:9";
    thinking.createdAt = at(30);
    std::vector<Case> cases;
    cases.push_back({"a plain message", sources({user("U1", 0), agent("A1", 10)}), "U1", false});
    cases.push_back(
        {"a plain reply", sources({user("U1", 0), agent("A1", 10)}), "chat:response:A1", false});
    cases.push_back({"a placeholder", sources({user("U1", 0), thinking}), thinking.id, false});
    cases.push_back(
        {"a message with files", sources({user("U1", 0, "see\n📎 attachments/a.png")}), "U1", true});
    cases.push_back({"a reply's work before a follow-up", continued, "chat:response:A1", true});
    cases.push_back({"the follow-up itself", continued, "U2", false});
    cases.push_back({"a run", withRun, "r", true});
    cases.push_back({"the first of a group", grouped, "U1", true});
    cases.push_back({"the grouped one", grouped, "U2", false});
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto rows = ChatThreadRows::rows(c.sources);
        const auto& row = find(rows, c.row);
        EXPECT_EQ(row.hasExtras(), c.made);

        // Made or not, the rows read and compare alike.
        ChatRow other = row;
        if (!other.hasExtras()) {
            other.editExtras();
            EXPECT_TRUE(other.hasExtras());
            EXPECT_EQ(other, row);
            EXPECT_EQ(row, other);
        }
        // A copy holds its own: changing it leaves the row as it was.
        ChatRow copy = row;
        copy.editExtras().updates.push_back("changed");
        EXPECT_NE(copy, row);
        EXPECT_EQ(row.extras().updates.size() + 1, copy.extras().updates.size());
    }
}

// A turn's activity as the progress view shows it: rows of steps, the draft, the current
// narration and step, the counts, a row's text and the stretch between follow-ups.

#include "Torvane/chat/ChatActivity.h"

#include <gtest/gtest.h>

using namespace torvane::chat;
using torvane::contracts::BrowserTaskStatus;
using torvane::contracts::ChatActivityEntry;
using torvane::contracts::ChatActivityEntryKind;

namespace {

ChatActivityEntry step(std::string id, std::string group = "g", bool failed = false) {
    ChatActivityEntry e;
    e.id = id;
    e.kind = ChatActivityEntryKind::action;
    e.group = std::move(group);
    e.status = failed ? BrowserTaskStatus::failed : BrowserTaskStatus::completed;
    e.text = "did " + id;
    e.icon = "hammer";
    return e;
}

ChatActivityEntry entry(std::string id, ChatActivityEntryKind kind) {
    ChatActivityEntry e;
    e.id = id;
    e.kind = kind;
    e.text = "said " + id;
    e.status = BrowserTaskStatus::completed;
    return e;
}
ChatActivityEntry narration(std::string id) {
    return entry(std::move(id), ChatActivityEntryKind::commentary);
}
ChatActivityEntry reply(std::string id) {
    return entry(std::move(id), ChatActivityEntryKind::reply);
}
ChatActivityEntry followUp(std::string id) {
    return entry(std::move(id), ChatActivityEntryKind::followUp);
}

// Each row as its entries' ids joined by ",".
std::vector<std::string> ids(const std::vector<ChatActivityRow>& rows) {
    std::vector<std::string> out;
    for (const auto& row : rows) {
        std::string s;
        for (const auto& e : row.entries) {
            s += (s.empty() ? "" : ",") + e.id;
        }
        out.push_back(s);
    }
    return out;
}
std::string ids(const std::optional<ChatActivityRow>& row) {
    return row ? ids(std::vector{*row}).front() : "-";
}

} // namespace

TEST(ChatActivityTest, SnapshotGroupsStepsAndPicksTheCurrentState) {
    struct Case {
        const char* name;
        std::vector<ChatActivityEntry> entries;
        bool running;
        std::vector<std::string> rows;
        std::string commentary;
        std::string latest;
        std::size_t actions;
        std::size_t updates;
    };
    const std::vector<Case> cases = {
        {"empty", {}, true, {}, "-", "-", 0, 0},
        {"a failed step splits a group, a good one after it splits again",
         {step("1"), step("2"), step("3"), step("4", "g", true), step("5")},
         false,
         {"1,2,3", "4", "5"},
         "-",
         "-",
         5,
         0},
        {"narration ends a run of steps",
         {step("1"), narration("c"), step("2")},
         false,
         {"1", "c", "2"},
         "-",
         "-",
         2,
         1},
        {"two narrations, two groups",
         {narration("c1"), narration("c2"), step("1", "a"), step("2", "b")},
         false,
         {"c1", "c2", "1", "2"},
         "-",
         "-",
         2,
         2},
        {"running: the draft reply is left out and steps around it join",
         {step("a1"), narration("c"), step("a2"), reply("r"), step("a3")},
         true,
         {"a1", "c", "a2,a3"},
         "c",
         "a2,a3",
         3,
         1},
        {"ended: the reply stays and splits the steps",
         {step("a1"), narration("c"), step("a2"), reply("r"), step("a3")},
         false,
         {"a1", "c", "a2", "r", "a3"},
         "-",
         "-",
         3,
         2},
        {"running: a reply before a narration is no draft",
         {reply("r"), narration("c")},
         true,
         {"r", "c"},
         "c",
         "-",
         0,
         2},
        {"follow-ups never show or count",
         {step("1"), followUp("f"), step("2")},
         true,
         {"1,2"},
         "-",
         "1,2",
         2,
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ChatActivitySnapshot snapshot(c.entries, c.running);
        EXPECT_EQ(ids(snapshot.rows), c.rows);
        EXPECT_EQ(ids(snapshot.commentary), c.commentary);
        EXPECT_EQ(ids(snapshot.latest), c.latest);
        EXPECT_EQ(snapshot.actionCount(), c.actions);
        EXPECT_EQ(snapshot.updateCount(), c.updates);
    }
}

TEST(ChatActivityTest, DraftIsTheReplyAfterTheLastNarration) {
    struct Case {
        const char* name;
        std::vector<ChatActivityEntry> entries;
        std::optional<std::string> draft;
    };
    const std::vector<Case> cases = {
        {"empty", {}, std::nullopt},
        {"steps only", {step("1"), step("2")}, std::nullopt},
        {"reply then steps", {narration("c"), reply("r"), step("1")}, "r"},
        {"narration after the reply", {reply("r"), narration("c"), step("1")}, std::nullopt},
        {"follow-up after the reply", {reply("r"), followUp("f")}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto d = ChatActivityEntries::draft(c.entries);
        EXPECT_EQ(d ? std::optional(d->id) : std::nullopt, c.draft);
    }
}

TEST(ChatActivityTest, RowTextNamesTheSiteOfSeveralBrowserSteps) {
    auto browse = [](std::string id, std::optional<std::string> site) {
        auto e = step(std::move(id), "browser:tab");
        e.icon = "globe";
        e.site = std::move(site);
        return e;
    };
    EXPECT_EQ((ChatActivityRow{{browse("1", "example.org"), browse("2", "example.org")}}.text()),
              "Using example.org");
    EXPECT_EQ((ChatActivityRow{{browse("1", "example.org")}}.text()), "did 1");
    EXPECT_EQ((ChatActivityRow{{browse("1", std::nullopt), browse("2", std::nullopt)}}.text()),
              "did 2");
    auto other = browse("2", "example.org");
    other.group = "files";
    EXPECT_EQ((ChatActivityRow{{browse("1", "example.org"), other}}.text()), "did 2");
}

TEST(ChatActivityTest, BetweenCutsAtFollowUpMarkers) {
    const std::vector<ChatActivityEntry> list = {step("a"), followUp("f1"), step("b"),
                                                 step("c"), followUp("f2"), step("d")};
    struct Case {
        const char* name;
        std::optional<std::string> after;
        std::optional<std::string> until;
        std::vector<std::string> ids;
    };
    const std::vector<Case> cases = {
        {"both absent", std::nullopt, std::nullopt, {"a", "f1", "b", "c", "f2", "d"}},
        {"after a marker in another case", "F1", std::nullopt, {"b", "c", "f2", "d"}},
        {"between two markers", "f1", "F2", {"b", "c"}},
        {"after names no follow-up", "zz", "f2", {"a", "f1", "b", "c"}},
        {"until before after", "f2", "f1", {}},
        {"a step's id is no marker", "b", std::nullopt, {"a", "f1", "b", "c", "f2", "d"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> got;
        for (const auto& e : ChatActivityEntries::between(list, c.after, c.until)) {
            got.push_back(e.id);
        }
        EXPECT_EQ(got, c.ids);
    }
    const std::vector<ChatActivityEntry> short_ = {step("a"), followUp("f1"), step("b"), step("c")};
    std::vector<std::string> got;
    for (const auto& e : ChatActivityEntries::between(short_, "F1", std::nullopt)) {
        got.push_back(e.id);
    }
    EXPECT_EQ(got, (std::vector<std::string>{"b", "c"}));
}

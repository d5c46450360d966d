// The review sheet of proposed folders and the folder slot of a Home row: which proposals the
// sheet takes and in which order, its groups, counts, texts and what its confirm files and
// declines (with the two faults it mends: a proposal whose folder has gone, a pick of a folder
// that has gone), when a row's slot shows and in which form, and both against the stand-in host:
// one "homeFolders.act" for the whole confirm, and a row's accept and decline.

#include "Torvane/home/folders/HomeFolderRowSlot.h"
#include "Torvane/home/folders/HomeFolderSortSheet.h"
#include "Torvane/runtime/JSONValue.h"
#include "tests/Torvane/home/folders/SidebarHarness.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <set>

namespace torvane::home::testing {
namespace {

using namespace std::chrono_literals;
namespace sheet = HomeFolderSortSheet;

// The folders "work", "home" and "play"; the chats p1 to p4 proposed (p1, p2 for Work, p3 for
// Home, p4 for Play); f1 filed in Work; n1 not proposed.
contracts::HomeFoldersSnapshot proposing() {
    auto s = hostState(0,
                       {hostFolder("work", "Work", 5), hostFolder("home", "Home", 3),
                        hostFolder("play", "Play", 1)},
                       {{"f1", "work"}});
    s.manual.classified = {{"p1", "work"}, {"p2", "work"}, {"p3", "home"},
                           {"p4", "play"}, {"f1", "home"}, {"n1", ""}};
    s.manual.classifiedFor = s.manual.folderSignature();
    return s;
}

// A folder model without a host: it shows the states handed to it, on a clock of its own.
struct Proposals {
    Proposals() {
        runtime::testing::app();
        model.apply(event(R"({"type":"runtime.connection","connected":true})"));
        show(proposing());
    }
    static runtime::RuntimeEvent event(const std::string& json) {
        contracts::CodingPath path;
        return runtime::RuntimeEvent::decode(boost::json::parse(json), path);
    }
    void show(contracts::HomeFoldersSnapshot state) {
        state.revision = ++revision;
        model.apply(event(R"({"type":"homeFolders.updated","snapshot":)" +
                          runtime::JSONValue::encode(state).text() + "}"));
    }
    // An item of the chat, `minutes` before now.
    HomeItem item(const std::string& id, std::optional<std::string> chat, int minutes) const {
        HomeItem i;
        i.id = id;
        i.chatID = std::move(chat);
        i.historyDate = std::chrono::time_point_cast<Instant::duration>(clock.now()) -
                        std::chrono::minutes(minutes);
        i.date = i.historyDate;
        return i;
    }
    std::vector<sheet::Entry> entries(const std::vector<HomeItem>& items) const {
        return sheet::entries(
            model, HomeItemList(items), [](const HomeItem& i) { return "Title of " + i.id; },
            [this](const HomeItem& i) { return i.chatID && hidden.contains(*i.chatID); });
    }
    sheet::Choices choices() const {
        return sheet::Choices(entries({item("i1", "p1", 10), item("i2", "p2", 20),
                                       item("i3", "p3", 30), item("i4", "p4", 40)}));
    }

    QTemporaryDir dir;
    identity::UserDefaults defaults{dir.filePath("defaults.ini")};
    identity::test::ManualClock clock;
    HomeOrganization model{
        {&defaults, nullptr, &clock, std::make_shared<runtime::ManualTimerSource>()}};
    std::int64_t revision = 0;
    // The chats the user archived.
    std::set<std::string> hidden;
};

std::vector<std::string> entryIDs(const std::vector<sheet::Entry>& entries) {
    std::vector<std::string> out;
    for (const auto& e : entries) {
        out.push_back(e.id + ":" + e.suggested.id);
    }
    return out;
}

TEST(FolderSortSheet, TakesEachOpenProposalOnceNewestFirst) {
    Proposals f;
    struct Case {
        const char* name;
        std::vector<HomeItem> items;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"newest first; filed, unproposed, meetings and old items left out",
         {f.item("i3", "p3", 30), f.item("i1", "p1", 10), f.item("if", "f1", 5),
          f.item("in", "n1", 5), f.item("meeting", std::nullopt, 1), f.item("old", "p4", 25 * 60)},
         {"p1:work", "p3:home"}},
        {"equal dates keep the items' order",
         {f.item("i2", "p2", 10), f.item("i4", "p4", 10), f.item("i1", "p1", 10)},
         {"p2:work", "p4:play", "p1:work"}},
        {"a chat of two items is listed once",
         {f.item("a", "p1", 10), f.item("b", "p1", 5)},
         {"p1:work"}},
        {"an archived chat is not proposed",
         {f.item("i1", "p1", 10), f.item("i2", "archived", 5)},
         {"p1:work"}},
    };
    f.hidden = {"archived"};
    auto withArchived = proposing();
    withArchived.manual.classified["archived"] = "work";
    withArchived.manual.classifiedFor = withArchived.manual.folderSignature();
    f.show(withArchived);
    for (const auto& c : cases) {
        EXPECT_EQ(entryIDs(f.entries(c.items)), c.expected) << c.name;
    }

    // The first item of the chat titles and dates the row, also when only a later one is new
    // enough to be proposed.
    const auto twice = f.entries({f.item("first", "p1", 25 * 60), f.item("second", "p1", 5)});
    ASSERT_EQ(twice.size(), 1u);
    EXPECT_EQ(twice[0].title, "Title of first");
    EXPECT_EQ(twice[0].date, f.item("first", "p1", 25 * 60).historyDate);

    // Folders off, or suggestions off: nothing to review.
    f.model.setShowsSuggestions(false);
    EXPECT_TRUE(f.entries({f.item("i1", "p1", 10)}).empty());
}

TEST(FolderSortSheet, CountsTextsAndWhatTheConfirmMoves) {
    Proposals f;
    struct Case {
        const char* name;
        std::function<void(sheet::Choices&)> choose;
        std::size_t checked;
        sheet::Confirm confirm;
    };
    const std::vector<Case> cases = {
        {"all checked",
         [](sheet::Choices&) {},
         4,
         {{{"p1", "work"}, {"p2", "work"}, {"p3", "home"}, {"p4", "play"}},
          {"p1", "p2", "p3", "p4"},
          {}}},
        {"one unchecked",
         [](sheet::Choices& c) { c.setOn("p2", false); },
         3,
         {{{"p1", "work"}, {"p3", "home"}, {"p4", "play"}}, {"p1", "p3", "p4"}, {{"p2", "work"}}}},
        {"all unchecked: each declined with its proposed folder",
         [](sheet::Choices& c) {
             for (const auto* id : {"p1", "p2", "p3", "p4"}) {
                 c.setOn(id, false);
             }
         },
         0,
         {{}, {}, {{"p1", "work"}, {"p2", "work"}, {"p3", "home"}, {"p4", "play"}}}},
        {"changed: filed there, neither accepted nor declined",
         [](sheet::Choices& c) { c.choose("p1", "play"); },
         4,
         {{{"p1", "play"}, {"p2", "work"}, {"p3", "home"}, {"p4", "play"}},
          {"p2", "p3", "p4"},
          {}}},
        {"changed and back: accepted",
         [](sheet::Choices& c) {
             c.choose("p1", "play");
             c.choose("p1", "work");
         },
         4,
         {{{"p1", "work"}, {"p2", "work"}, {"p3", "home"}, {"p4", "play"}},
          {"p1", "p2", "p3", "p4"},
          {}}},
        {"changed and unchecked: declined with the proposed folder",
         [](sheet::Choices& c) {
             c.choose("p3", "play");
             c.setOn("p3", false);
         },
         3,
         {{{"p1", "work"}, {"p2", "work"}, {"p4", "play"}}, {"p1", "p2", "p4"}, {{"p3", "home"}}}},
    };
    for (const auto& c : cases) {
        auto choices = f.choices();
        c.choose(choices);
        EXPECT_EQ(choices.counted(f.model), 4u) << c.name;
        EXPECT_EQ(choices.checked(f.model), c.checked) << c.name;
        const auto got = choices.confirm(f.model);
        EXPECT_EQ(got.filing, c.confirm.filing) << c.name;
        EXPECT_EQ(got.accepted, c.confirm.accepted) << c.name;
        EXPECT_EQ(got.declining, c.confirm.declining) << c.name;
    }

    // An unchecked row keeps its pick on its chip.
    auto choices = f.choices();
    choices.choose("p3", "play");
    choices.setOn("p3", false);
    EXPECT_EQ(choices.shown(f.model, choices.entries()[2]).id, "play");

    EXPECT_EQ(sheet::header(1), "Torvane has a folder in mind for 1 chat in Other. Uncheck any to "
                                "leave in Other, or pick another folder.");
    EXPECT_EQ(sheet::header(3), "Torvane has a folder in mind for 3 chats in Other. Uncheck any "
                                "to leave in Other, or pick another folder.");
    EXPECT_EQ(sheet::header(0), "Torvane has a folder in mind for 0 chats in Other. Uncheck any "
                                "to leave in Other, or pick another folder.");
    EXPECT_EQ(sheet::confirmTitle(1), "Move 1 Chat");
    EXPECT_EQ(sheet::confirmTitle(2), "Move 2 Chats");
    EXPECT_EQ(sheet::confirmTitle(0), "Move 0 Chats");
}

TEST(FolderSortSheet, GroupsFollowTheFoldersAndFlipOnlyTheirOwnRows) {
    Proposals f;
    auto choices = f.choices();
    const auto names = [&] {
        std::vector<std::string> out;
        for (const auto& g : choices.groups(f.model)) {
            out.push_back(g.folder.name + ":" + std::to_string(g.entries.size()));
        }
        return out;
    };
    EXPECT_EQ(names(), (std::vector<std::string>{"Work:2", "Home:1", "Play:1"}));

    auto groups = choices.groups(f.model);
    EXPECT_TRUE(choices.allOn(groups[0]));
    choices.setOn("p2", false);
    EXPECT_FALSE(choices.allOn(groups[0]));
    // "Check All" checks the group's rows and no other.
    choices.setOn("p3", false);
    choices.setAllOn(groups[0], true);
    EXPECT_TRUE(choices.isOn("p1"));
    EXPECT_TRUE(choices.isOn("p2"));
    EXPECT_FALSE(choices.isOn("p3"));
    choices.setAllOn(groups[0], false);
    EXPECT_FALSE(choices.isOn("p1"));
    EXPECT_TRUE(choices.isOn("p4"));

    // A rename shows at once; the folders' new order orders the groups.
    auto state = proposing();
    std::swap(state.manual.folders[0], state.manual.folders[2]);
    state.manual.folders[2].name = "Job";
    f.show(state);
    EXPECT_EQ(names(), (std::vector<std::string>{"Play:1", "Home:1", "Job:2"}));
}

TEST(FolderSortSheet, AProposalOfAGoneFolderIsNeitherCountedNorMoved) {
    Proposals f;
    auto choices = f.choices();
    choices.setOn("p4", false);
    // "Play" is removed while the sheet is open: its row leaves the groups, the counts and the
    // confirm, and its proposal stays open.
    auto state = proposing();
    state.manual.folders.pop_back();
    f.show(state);
    EXPECT_EQ(choices.groups(f.model).size(), 2u);
    EXPECT_EQ(choices.counted(f.model), 3u);
    EXPECT_EQ(choices.checked(f.model), 3u);
    const auto got = choices.confirm(f.model);
    EXPECT_FALSE(got.filing.contains("p4"));
    EXPECT_FALSE(got.declining.contains("p4"));
    EXPECT_EQ(got.filing.size(), 3u);
}

TEST(FolderSortSheet, APickOfAGoneFolderFilesIntoTheProposedOne) {
    Proposals f;
    auto choices = f.choices();
    choices.choose("p1", "play");
    // "Play" goes: p1's chip shows Work again and the confirm files it there, as accepted.
    auto state = proposing();
    state.manual.folders.pop_back();
    f.show(state);
    EXPECT_EQ(choices.shown(f.model, choices.entries()[0]).id, "work");
    const auto got = choices.confirm(f.model);
    EXPECT_EQ(got.filing.at("p1"), "work");
    EXPECT_TRUE(got.accepted.contains("p1"));
}

TEST(FolderRowSlot, ShowsByTheRowAndThePane) {
    using In = HomeFolderRowSlotRules::Input;
    using Out = HomeFolderRowSlotRules::Shows;
    struct Case {
        const char* name;
        In in;
        Out out;
    };
    const std::vector<Case> cases = {
        {"no chat", {false, true, true, true, true, false, false}, {}},
        {"folders off", {true, false, true, true, true, false, false}, {}},
        {"at rest", {true, true, false, false, false, false, false}, {false, false, false}},
        {"pointed at", {true, true, false, false, true, false, false}, {true, false, false}},
        {"just filed", {true, true, false, true, false, false, false}, {true, false, false}},
        {"proposed", {true, true, true, false, false, false, false}, {true, true, false}},
        {"proposed beside the pane",
         {true, true, true, false, false, true, false},
         {false, false, true}},
        {"proposed beside the pane, pointed at",
         {true, true, true, false, true, true, false},
         {true, true, true}},
        {"beside the pane, slot hovered",
         {true, true, false, false, true, true, true},
         {true, false, false}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HomeFolderRowSlotRules::shows(c.in), c.out) << c.name;
    }
    EXPECT_EQ(HomeFolderRowSlotRules::suggests("Work"), "Torvane suggests Work");
}

// ---- against the stand-in host ------------------------------------------------------------

std::string proposingScenario(const contracts::HomeFoldersSnapshot& state) {
    return R"({"chat":{"agent":false},"homeFolders":{"snapshot":)" +
           runtime::JSONValue::encode(state).text() + "}}";
}

struct Proposed : SidebarHarness {
    Proposed()
        : SidebarHarness(proposingScenario(proposing())) {
        std::vector<contracts::ChatSummary> list;
        int minute = 0;
        for (const auto* id : {"p1", "p2", "p3", "p4", "f1", "n1"}) {
            const auto at = isoText(std::chrono::time_point_cast<Instant::duration>(
                clock.now() - std::chrono::minutes(++minute)));
            auto s = summary(id, at);
            s.createdAt = at;
            s.title = std::string("Chat ") + id;
            list.push_back(s);
        }
        chatsAre(list);
        load();
    }
};

TEST(FolderSortSheetState, OneRequestFilesThenDeclinesAndACancelSendsNothing) {
    Proposed h;
    HomeFolderSortSheetState state;
    state.setModel(h.home.get());
    state.setOrganization(h.model.get());
    // Before it is shown the sheet has nothing to move.
    EXPECT_FALSE(state.canConfirm());
    EXPECT_EQ(state.confirmText(), "Move 0 Chats");
    state.take();
    EXPECT_EQ(state.groups().size(), 3);
    EXPECT_EQ(state.confirmText(), "Move 4 Chats");
    EXPECT_TRUE(state.header().contains("for 4 chats in Other"));
    EXPECT_EQ(state.row("p1", 0).value("name").toString(), "Work");
    EXPECT_EQ(state.row("p1", 0).value("title").toString(), "Chat p1");

    state.setOn("p2", false);
    state.choose("p3", "play");
    EXPECT_EQ(state.confirmText(), "Move 3 Chats");
    EXPECT_FALSE(state.groupAllOn("work", state.revision()));
    const auto before = h.received("homeFolders.act");
    ASSERT_TRUE(state.confirm());
    ASSERT_TRUE(h.waitFor("homeFolders.act", before + 1));
    const auto sent = h.requests("homeFolders.act").back().at("actions").as_array();
    std::vector<std::string> actions;
    for (const auto& a : sent) {
        const auto& o = a.as_object();
        actions.push_back(std::string(o.at("type").as_string()) + " " +
                          std::string(o.at("chatId").as_string()) + " " +
                          std::string(o.at("folderId").as_string()));
    }
    EXPECT_EQ(actions, (std::vector<std::string>{"fileChat p1 work", "fileChat p3 play",
                                                 "fileChat p4 play", "declineFolder p2 work"}));
    ASSERT_TRUE(h.settle());
    EXPECT_EQ(h.model->folderOf().at("p3"), "play");
    EXPECT_TRUE(h.model->pendingFolderSuggestions().empty());
    EXPECT_EQ(h.received("homeFolders.act"), before + 1);

    // A second sheet over no open proposal cannot confirm; Return and the button do nothing.
    HomeFolderSortSheetState empty;
    empty.setModel(h.home.get());
    empty.setOrganization(h.model.get());
    empty.take();
    EXPECT_FALSE(empty.canConfirm());
    EXPECT_FALSE(empty.confirm());
    EXPECT_EQ(h.received("homeFolders.act"), before + 1);
}

TEST(FolderSortSheetState, TheConfirmWaitsForTheLink) {
    Proposed h;
    HomeFolderSortSheetState state;
    state.setModel(h.home.get());
    state.setOrganization(h.model.get());
    state.take();
    EXPECT_TRUE(state.canConfirm());
    h.link(false);
    ASSERT_TRUE(spinUntil([&] { return !h.model->connected(); }));
    EXPECT_FALSE(state.canConfirm());
    EXPECT_FALSE(state.confirm());
    EXPECT_EQ(h.received("homeFolders.act"), 0u);
}

TEST(FolderRowSlot, AcceptFilesAndDeclineRecordsAndBothGlow) {
    Proposed h;
    HomeFolderRowSlot accepting;
    accepting.setOrganization(h.model.get());
    accepting.setChatID("p1");
    accepting.setSuggestedFolderID("work");
    EXPECT_TRUE(accepting.suggestion());
    EXPECT_EQ(accepting.suggestionHelp(), "Torvane suggests Work");
    EXPECT_EQ(accepting.folderName(), "Other");
    accepting.accept();
    EXPECT_EQ(h.model->folderOf().at("p1"), "work");
    EXPECT_TRUE(accepting.flashing());
    // Filed, it shows its folder and no longer the proposal.
    EXPECT_FALSE(accepting.suggestion());
    EXPECT_EQ(accepting.folderName(), "Work");

    HomeFolderRowSlot declining;
    declining.setOrganization(h.model.get());
    declining.setChatID("p3");
    declining.setSuggestedFolderID("home");
    declining.decline();
    EXPECT_FALSE(accepting.flashing());
    EXPECT_TRUE(declining.flashing());
    ASSERT_TRUE(h.settle());
    EXPECT_EQ(h.model->book().declinedFolders.at("p3"), "home");
    const auto acts = h.requests("homeFolders.act");
    ASSERT_EQ(acts.size(), 2u);
    EXPECT_EQ(acts[0].at("actions").at(0).at("type").as_string(), "fileChat");
    EXPECT_EQ(acts[1].at("actions").at(0).at("type").as_string(), "declineFolder");
    EXPECT_EQ(h.recorded("home_organization_suggestion").size(), 2u);
    // The glow ends 1.4 s later.
    h.waits->advance(1400ms);
    EXPECT_FALSE(declining.flashing());

    // Without the link the pill is inert.
    h.link(false);
    ASSERT_TRUE(spinUntil([&] { return !h.model->connected(); }));
    HomeFolderRowSlot inert;
    inert.setOrganization(h.model.get());
    inert.setChatID("p2");
    inert.setSuggestedFolderID("work");
    EXPECT_FALSE(inert.canEdit());
    inert.accept();
    inert.decline();
    EXPECT_EQ(h.requests("homeFolders.act").size(), 2u);
}

} // namespace
} // namespace torvane::home::testing

// The folder sidebar's decisions as tables, on a folder model fed the host's folder states
// directly: its metrics and records, which chats each open folder lists and in which order, which
// place is selected, the pulse and the hint, a folder's menu, the list's rows with their more and
// fewer buttons, and where a dragged folder lands.

#include "Torvane/home/folders/HomeFolderSidebarFolders.h"
#include "Torvane/home/folders/HomeFolderSidebarState.h"
#include "Torvane/runtime/JSONValue.h"
#include "tests/Torvane/home/folders/FolderHarness.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace torvane::home::testing {
namespace {

using namespace std::chrono_literals;
namespace list = HomeFolderSidebarList;

// A folder model without a host: it shows the states handed to it.
struct Folders {
    Folders() {
        runtime::testing::app();
        model.apply(event(R"({"type":"runtime.connection","connected":true})"));
    }
    static runtime::RuntimeEvent event(const std::string& json) {
        contracts::CodingPath path;
        return runtime::RuntimeEvent::decode(boost::json::parse(json), path);
    }
    void show(const contracts::HomeFoldersSnapshot& state) {
        model.apply(event(R"({"type":"homeFolders.updated","snapshot":)" +
                          runtime::JSONValue::encode(state).text() + "}"));
    }
    QTemporaryDir dir;
    identity::UserDefaults defaults{dir.filePath("defaults.ini")};
    HomeOrganization model{{&defaults, nullptr, &identity::Clock::system(),
                            std::make_shared<runtime::ManualTimerSource>()}};
};

HomeItem item(std::string id, std::optional<std::string> chat, int minute) {
    HomeItem i;
    i.id = std::move(id);
    i.chatID = std::move(chat);
    i.date = Instant(std::chrono::sys_days(std::chrono::year(2026) / 3 / 1)) +
             std::chrono::minutes(minute);
    return i;
}

// The Home's items with what the sidebar reads of them, and a count of the reads.
struct Home {
    std::vector<HomeItem> items;
    // The items as the Home lists them, made anew at each read.
    HomeItemList list;
    std::map<std::string, Instant> revisited;
    std::set<std::string> hidden;
    int reads = 0;
    HomeFolderSidebarFolders::Sources sources() {
        HomeFolderSidebarFolders::Sources s;
        s.items = [this]() -> const HomeItemList& {
            ++reads;
            list = HomeItemList(items);
            return list;
        };
        s.shows = [this](const HomeItem& i) { return !hidden.contains(i.id); };
        s.date = [this](const HomeItem& i) {
            const auto r = revisited.find(i.id);
            return r == revisited.end() ? i.date : std::max(i.date, r->second);
        };
        s.title = [](const HomeItem& i) { return "Title of " + i.id; };
        return s;
    }
};

std::vector<std::string> listedIDs(const SidebarFolderChats& chats) {
    std::vector<std::string> out;
    for (const auto& c : chats.listed) {
        out.push_back(c.id);
    }
    return out;
}

// ---- metrics and records ----------------------------------------------------------------------

TEST(FolderSidebarRecords, MetricsAndTheOpenThreadsMatch) {
    EXPECT_DOUBLE_EQ(SidebarMetrics::chatInset(1), 22);
    EXPECT_DOUBLE_EQ(SidebarMetrics::chatInset(1.5), 27);
    EXPECT_DOUBLE_EQ(list::width(300, 1.3), 390);
    EXPECT_DOUBLE_EQ(SidebarMetrics::chatRowHeight * 1.5, 36);

    const SidebarOpenThread open{"item-1", "chat-1"};
    const struct {
        SidebarChat chat;
        bool of;
    } cases[] = {
        {{"item-1", std::nullopt, "t"}, true}, // the same item
        {{"item-2", "chat-1", "t"}, true},     // another item of the same chat
        {{"item-2", "chat-2", "t"}, false},
        {{"item-2", std::nullopt, "t"}, false}, // no chat id, another item
    };
    for (const auto& c : cases) {
        EXPECT_EQ(open.isOf(c.chat), c.of) << c.chat.id;
    }
    EXPECT_FALSE((SidebarOpenThread{"item-2", std::nullopt}).isOf({"item-1", std::nullopt, "t"}));
    EXPECT_TRUE(SidebarFolderChats{}.listed.empty());
    EXPECT_EQ(SidebarFolderChats{}.count, 0);
}

// ---- the open folders' chats ------------------------------------------------------------------

TEST(FolderSidebarFolders, OpenFoldersListTheirNewestChats) {
    Folders f;
    f.show(hostState(1, {hostFolder("work", "Work"), hostFolder("home", "Home")},
                     {{"w0", "work"},
                      {"w1", "work"},
                      {"w2", "work"},
                      {"w3", "work"},
                      {"w4", "work"},
                      {"w5", "work"},
                      {"w6", "work"},
                      {"w7", "work"},
                      {"w8", "work"},
                      {"w9", "work"},
                      {"w10", "work"},
                      {"w11", "work"},
                      {"lost", "gone"},
                      {"h1", "home"}}));
    Home home;
    for (int i = 0; i < 12; ++i) {
        const auto id = "w" + std::to_string(i);
        home.items.push_back(item("i-" + id, id, i));
    }
    home.items.push_back(item("meeting", std::nullopt, 30));
    home.items.push_back(item("i-lost", "lost", 31));
    home.items.push_back(item("i-free", "free", 32));
    home.items.push_back(item("i-h1", "h1", 33));

    // Nothing open: no entry, and the items are not read.
    EXPECT_TRUE(HomeFolderSidebarFolders::openFolders(f.model, home.sources()).empty());
    EXPECT_EQ(home.reads, 0);

    f.model.toggleOpen("work");
    f.model.toggleOpen(unfiledKey);
    auto open = HomeFolderSidebarFolders::openFolders(f.model, home.sources());
    EXPECT_EQ(home.reads, 1) << "one read for all open folders";
    ASSERT_EQ(open.size(), 2u) << "a closed folder has no entry";
    EXPECT_EQ(open["work"].count, 12);
    EXPECT_EQ(listedIDs(open["work"]),
              (std::vector<std::string>{"i-w11", "i-w10", "i-w9", "i-w8", "i-w7"}));
    EXPECT_EQ(open["work"].listed[0].title, "Title of i-w11");
    // Other: no chat id, a folder the book lacks, no filing; never a filed chat.
    EXPECT_EQ(listedIDs(open[unfiledKey]),
              (std::vector<std::string>{"i-free", "i-lost", "meeting"}));

    // With 15 shown, all twelve; filtered and upcoming items are in no folder.
    f.model.showMore("work");
    home.hidden = {"i-w11", "i-free"};
    open = HomeFolderSidebarFolders::openFolders(f.model, home.sources());
    EXPECT_EQ(open["work"].count, 11);
    EXPECT_EQ(open["work"].listed.size(), 11u);
    EXPECT_EQ(listedIDs(open[unfiledKey]), (std::vector<std::string>{"i-lost", "meeting"}));

    // An open folder with no chats has an empty entry.
    f.model.toggleOpen("home");
    home.items.pop_back();
    open = HomeFolderSidebarFolders::openFolders(f.model, home.sources());
    EXPECT_EQ(open["home"], SidebarFolderChats{});
}

TEST(FolderSidebarFolders, ARevisitRaisesAChatAndEqualDatesKeepTheirOrder) {
    Folders f;
    f.show(hostState(1, {hostFolder("work", "Work")},
                     {{"a", "work"}, {"b", "work"}, {"c", "work"}, {"d", "work"}}));
    f.model.toggleOpen("work");
    Home home;
    home.items = {item("A", "a", 10), item("B", "b", 20), item("C", "c", 20), item("D", "d", 5)};
    home.revisited["D"] = home.items[0].date + 60min;
    const auto open = HomeFolderSidebarFolders::openFolders(f.model, home.sources());
    EXPECT_EQ(listedIDs(open.at("work")), (std::vector<std::string>{"D", "B", "C", "A"}));
}

// ---- places, pulse and hint -------------------------------------------------------------------

TEST(FolderSidebarList, WhichPlaceIsSelected) {
    using L = HomeModel::List;
    const struct {
        bool dock;
        Scope scope;
        L showing;
        list::Selection selection;
    } cases[] = {
        {true, AllChats{}, L::all, {true, false, false, false}},
        {true, InFolder{"a"}, L::saved, {true, false, false, false}}, // the dock page: Home alone
        {false, AllChats{}, L::all, {false, true, false, false}},
        {false, InFolder{"a"}, L::all, {false, false, false, false}},
        {false, Unfiled{}, L::all, {false, false, false, false}},
        {false, InFolder{"a"}, L::saved, {false, false, true, false}},
        {false, AllChats{}, L::scheduled, {false, false, false, true}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(list::selection(c.dock, c.scope, c.showing), c.selection)
            << c.dock << " " << c.scope.index() << " " << int(c.showing);
    }
}

TEST(FolderSidebarList, ThePulseAndTheHint) {
    using SR = SortRun;
    const std::optional<SR> none;
    const std::optional<SR> running = SR{"r", SortKind::unfiled, SR::Running{}};
    const std::optional<SR> done = SR{"r", SortKind::unfiled, SR::Done{}};
    const std::optional<SR> failed = SR{"r", SortKind::unfiled, SR::Failed{"no"}};
    const struct {
        bool reached;
        bool noFolders;
        FolderMode mode;
        std::optional<SR> run;
        bool pulses;
        bool hint;
    } cases[] = {
        {true, true, FolderMode::manual, none, true, true},
        {true, true, FolderMode::auto_, none, false, true},
        {true, true, FolderMode::manual, running, false, false},
        {true, true, FolderMode::manual, done, true, false},
        {true, true, FolderMode::manual, failed, true, false},
        {false, true, FolderMode::manual, none, false, false},
        {true, false, FolderMode::manual, none, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.reached << c.noFolders << int(c.mode) << c.run.has_value());
        EXPECT_EQ(list::pulses(c.reached, c.noFolders, c.mode, c.run), c.pulses);
        EXPECT_EQ(list::hintShows(c.reached, c.noFolders, c.run), c.hint);
    }
}

// ---- a folder's menu --------------------------------------------------------------------------

TEST(FolderSidebarList, AFoldersMenu) {
    Folders f;
    auto described = hostFolder("b", "Home", 3);
    described.description = "Family";
    f.show(hostState(1, {hostFolder("a", "Work", 5), described, hostFolder("c", "Odd", 12)}));
    const struct {
        std::string id;
        std::string describe;
        bool up;
        bool down;
        std::optional<std::size_t> checked;
    } cases[] = {
        {"a", "Add Description\u2026", false, true, 5},
        {"b", "Edit Description\u2026", true, true, 3},
        {"c", "Add Description\u2026", true, false, std::nullopt}, // its colour has no item
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const auto menu = list::folderMenu(f.model, c.id);
        EXPECT_EQ(menu.describe, c.describe);
        EXPECT_EQ(menu.canMoveUp, c.up);
        EXPECT_EQ(menu.canMoveDown, c.down);
        EXPECT_TRUE(menu.enabled);
        ASSERT_EQ(menu.colors.size(), 9u);
        EXPECT_EQ(menu.colors[0].first, "Red");
        EXPECT_EQ(menu.colors[8].first, "Gray");
        for (std::size_t i = 0; i < menu.colors.size(); ++i) {
            EXPECT_EQ(menu.colors[i].second, c.checked == i) << i;
        }
    }
    f.show(hostState(2, {hostFolder("a", "Work", 5)}));
    const auto single = list::folderMenu(f.model, "a");
    EXPECT_FALSE(single.canMoveUp);
    EXPECT_FALSE(single.canMoveDown);
    f.model.apply(Folders::event(R"({"type":"runtime.connection","connected":false})"));
    EXPECT_FALSE(list::folderMenu(f.model, "a").enabled) << "disconnected";
}

// ---- rows -------------------------------------------------------------------------------------

TEST(FolderSidebarList, MoreAndFewerChats) {
    Folders f;
    f.show(hostState(1, {hostFolder("a", "Work")}));
    f.model.toggleOpen("a");
    const auto rowsFor = [&](std::int64_t count) {
        SidebarFolderChats chats;
        chats.count = count;
        for (std::int64_t i = 0; i < std::min(count, f.model.shownLimit("a")); ++i) {
            chats.listed.push_back({"i" + std::to_string(i), "c" + std::to_string(i), "t"});
        }
        return list::rows(f.model, {{"a", chats}}, std::nullopt);
    };
    const auto more =
        [&](const std::vector<SidebarRowShows>& rows) -> std::optional<std::pair<bool, bool>> {
        for (const auto& r : rows) {
            if (r.kind == SidebarRowShows::Kind::more) {
                return std::pair{r.showsMore, r.showsLess};
            }
        }
        return std::nullopt;
    };
    EXPECT_EQ(more(rowsFor(5)), std::nullopt) << "five: no row";
    EXPECT_EQ(more(rowsFor(6)), (std::pair{true, false}));
    std::vector<std::int64_t> shown;
    for (int i = 0; i < 3; ++i) {
        f.model.showMore("a");
        shown.push_back(f.model.shownLimit("a"));
    }
    EXPECT_EQ(shown, (std::vector<std::int64_t>{15, 25, 35}));
    f.model.showLess("a");
    f.model.showMore("a");
    EXPECT_EQ(more(rowsFor(6)), (std::pair{false, true}));
    EXPECT_EQ(more(rowsFor(40)), (std::pair{true, true}));
}

TEST(FolderSidebarList, RowsInTheirOrderWithTheSelectionAndTheOpenThread) {
    Folders f;
    f.show(hostState(1, {hostFolder("a", "Work", 5), hostFolder("b", "Home", 3)}));
    f.model.toggleOpen("b");
    f.model.toggleOpen(unfiledKey);
    f.model.setScope(InFolder{"b"});
    const std::map<std::string, SidebarFolderChats> chats = {
        {"b", {{{"i1", "c1", "One"}, {"i2", "c2", "Two"}}, 2}},
        {unfiledKey, {{{"m1", std::nullopt, "Meeting"}}, 1}},
    };
    const auto rows = list::rows(f.model, chats, SidebarOpenThread{"other", "c2"});
    std::vector<std::string> keys;
    for (const auto& r : rows) {
        keys.push_back(r.key);
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"folder:a", "folder:b", "chat:b:i1", "chat:b:i2",
                                              "unfiled", "chat:unfiled:m1"}));
    EXPECT_FALSE(rows[0].selected);
    EXPECT_TRUE(rows[1].selected);
    EXPECT_TRUE(rows[1].open);
    EXPECT_FALSE(rows[2].threadOpen);
    EXPECT_TRUE(rows[3].threadOpen) << "the open chat, by its chat id";
    EXPECT_EQ(rows[4].title, "Other");
    EXPECT_EQ(rows[5].scopeKey, unfiledKey);
}

// ---- where a dragged folder lands -------------------------------------------------------------

TEST(FolderSidebarList, TheFolderEdgeOfADrop) {
    using E = list::Edge;
    const struct {
        std::optional<Drag> drag;
        DropTarget target;
        double y;
        std::optional<E> edge;
    } cases[] = {
        {FolderDrag{"a"}, FolderTarget{"b"}, 0, E::top},
        {FolderDrag{"a"}, FolderTarget{"b"}, 13.9, E::top},
        {FolderDrag{"a"}, FolderTarget{"b"}, 14, E::bottom},
        // At zoom 2 the row is 56 high; the edge still lies 14 points down.
        {FolderDrag{"a"}, FolderTarget{"b"}, 20, E::bottom},
        {FolderDrag{"a"}, FolderTarget{"a"}, 3, std::nullopt}, // its own row
        {FolderDrag{"a"}, UnfiledTarget{}, 3, std::nullopt},
        {ChatDrag{"c"}, FolderTarget{"b"}, 3, std::nullopt},
        {std::nullopt, FolderTarget{"b"}, 3, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(list::folderEdge(c.drag, c.target, c.y), c.edge) << c.y;
    }
}

} // namespace
} // namespace torvane::home::testing

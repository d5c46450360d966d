// The sort run's block, the folder options menu, the items of a chat's folder menu, the open
// chat's folder button and the list chrome: what each shows as tables over the folder model's
// states, and what their choices send to the stand-in host.

#include "Torvane/home/folders/HomeFolderChrome.h"
#include "Torvane/home/folders/HomeFolderMenuItems.h"
#include "Torvane/home/folders/SidebarFolderOptions.h"
#include "Torvane/home/folders/SidebarSortStatus.h"
#include "Torvane/home/log/HomeLogTint.h"
#include "Torvane/home/window/HomeToolbarState.h"
#include "tests/Torvane/home/folders/SidebarHarness.h"

#include <gtest/gtest.h>

namespace torvane::home::testing {
namespace {

using namespace std::chrono_literals;
namespace status = SidebarSortStatusRules;
namespace options = SidebarFolderOptions;
using Entry = HomeFolderMenu::Entry;

std::string scenarioWith(const contracts::HomeFoldersSnapshot& state,
                         const std::string& rest = "") {
    return R"({"chat":{"agent":false},"homeFolders":{"snapshot":)" +
           runtime::JSONValue::encode(state).text() + rest + "}}";
}

// Work (a) with c1, Home (b); c9 filed under a folder the book lacks.
contracts::HomeFoldersSnapshot two() {
    return hostState(0, {hostFolder("a", "Work", 5), hostFolder("b", "Home", 3)},
                     {{"c1", "a"}, {"c9", "gone"}});
}

std::vector<std::string> actionTypes(const boost::json::value& request) {
    std::vector<std::string> out;
    for (const auto& a : request.at("actions").as_array()) {
        out.emplace_back(a.at("type").as_string());
    }
    return out;
}

// ---- the sort run's block -------------------------------------------------------------------

TEST(SidebarSortStatus, MarkTitleTextAndButtonsByPhase) {
    using M = status::Mark;
    using B = status::Button;
    const SortRun::Phase running = SortRun::Running{};
    const SortRun::Phase done = SortRun::Done{{12, 3, 2}};
    const SortRun::Phase failed = SortRun::Failed{"There are no chats to sort yet."};
    const struct {
        SortKind kind;
        SortRun::Phase phase;
        status::Shows want;
    } cases[] = {
        {SortKind::unfiled,
         running,
         {M::spinner, "Sorting chats in Other\u2026", "", true, B::undo, "Undo", false}},
        {SortKind::firstRun,
         running,
         {M::spinner, "Sorting past chats\u2026", "", true, B::undo, "Undo", false}},
        {SortKind::resortAll,
         running,
         {M::spinner, "Re-sorting all chats\u2026", "", true, B::undo, "Undo", false}},
        {SortKind::resortAll,
         done,
         {M::done, "All chats re-sorted", "Sorted 12 chats into 3 folders. 2 stay in Other.", false,
          B::undo, "Undo", true}},
        {SortKind::firstRun,
         done,
         {M::done, "Your chats are in folders", "Sorted 12 chats into 3 folders. 2 stay in Other.",
          false, B::undo, "Undo", true}},
        {SortKind::unfiled,
         done,
         {M::done, "Chats in Other sorted",
          "Filed 10 chats from Other into 3 folders. 2 stay in Other.", false, B::undo, "Undo",
          true}},
        {SortKind::resortAll,
         failed,
         {M::failed, "Couldn't sort past chats", "There are no chats to sort yet.", false, B::retry,
          "Try Again", true}},
        {SortKind::firstRun,
         failed,
         {M::failed, "Couldn't sort past chats", "There are no chats to sort yet.", false, B::retry,
          "Try Again", true}},
        {SortKind::unfiled,
         failed,
         {M::failed, "Couldn't sort Other", "There are no chats to sort yet.", false, B::retry,
          "Try Again", true}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(status::shows({"r", c.kind, c.phase}), c.want) << c.want.title;
    }
    EXPECT_TRUE(status::opensModal(std::nullopt));
    EXPECT_TRUE(status::opensModal(FolderModal{ConfirmingModal{}}));
    EXPECT_FALSE(status::opensModal(FolderModal{SortingModal{}}));
}

// A run started here shows at once at 0.03; "Undo" takes it away; a failed run's "Try Again"
// sends a dismissal and a new start of the same kind; a click on the block shows the progress,
// while its buttons never do.
TEST(SidebarSortStatus, FollowsTheRunAndActs) {
    FolderHarness h(scenarioWith(two(), R"(,"stepMs":100000)"));
    h.load();
    SidebarSortStatusState block;
    block.setOrganization(h.model.get());
    EXPECT_FALSE(block.shown());
    h.model->startSort(SortKind::unfiled);
    h.model->hideSortModal();
    ASSERT_TRUE(block.shown());
    EXPECT_EQ(block.mark(), "spinner");
    EXPECT_EQ(block.title(), "Sorting chats in Other\u2026");
    EXPECT_TRUE(block.showsProgress());
    EXPECT_DOUBLE_EQ(block.progress(), 0.03);
    EXPECT_FALSE(block.closes());
    EXPECT_EQ(block.buttonText(), "Undo");

    block.press();
    EXPECT_FALSE(block.shown());
    EXPECT_FALSE(h.model->modal().has_value()) << "the button does not open the modal";
    ASSERT_TRUE(h.waitFor("homeFolders.act", 2));
    EXPECT_EQ(actionTypes(h.requests("homeFolders.act")[1]), std::vector<std::string>{"undoSort"});

    // The host reports a failed run.
    auto state = two();
    state.revision = 50;
    state.sort = contracts::HomeFolderSort{};
    state.sort->id = "s1";
    state.sort->kind = contracts::HomeFolderSortKind::resortAll;
    state.sort->phase = contracts::HomeFolderSortPhase::failed;
    state.sort->failure = contracts::HomeFolderSortFailure::noFolders;
    ASSERT_TRUE(h.settle());
    h.push(state);
    ASSERT_TRUE(spinUntil([&] { return block.mark() == "failed"; }));
    EXPECT_EQ(block.title(), "Couldn't sort past chats");
    EXPECT_EQ(block.detail(), "Torvane didn't propose any folders. Try again.");
    EXPECT_EQ(block.buttonText(), "Try Again");
    EXPECT_TRUE(block.closes());

    block.showDetails();
    EXPECT_EQ(h.model->modal(), std::optional<FolderModal>(SortingModal{}));
    h.model->hideSortModal();
    block.press();
    EXPECT_EQ(block.mark(), "spinner") << "retried at once";
    EXPECT_FALSE(h.model->modal().has_value());
    ASSERT_TRUE(h.waitFor("homeFolders.act", 3));
    const auto retry = h.requests("homeFolders.act")[2];
    EXPECT_EQ(actionTypes(retry), (std::vector<std::string>{"dismissSort", "startSort"}));
    EXPECT_EQ(retry.at("actions").as_array()[1].at("kind"), "resortAll");

    // Offline, the buttons leave the block as it was.
    h.link(false);
    ASSERT_TRUE(spinUntil([&] { return !h.model->connected(); }));
    block.press();
    EXPECT_TRUE(block.shown());
}

// ---- the folder options ---------------------------------------------------------------------

struct Shown {
    options::Item::Kind kind;
    bool checked;
    bool enabled;
    friend bool operator==(const Shown&, const Shown&) = default;
};

TEST(SidebarFolderOptions, SectionsItemsAndEnabledStates) {
    using K = options::Item::Kind;
    const auto flat = [](const std::vector<options::Section>& menu) {
        std::vector<Shown> out;
        for (const auto& s : menu) {
            for (const auto& i : s.items) {
                out.push_back({i.kind, i.checked, i.enabled});
            }
        }
        return out;
    };
    options::Reads live{true, true, Assignment::auto_, true, std::nullopt, true};
    auto notLoaded = live;
    notLoaded.loaded = false;
    auto offline = live;
    offline.connected = false;
    auto noFolders = live;
    noFolders.hasFolders = false;
    auto running = live;
    running.run = SortRun{"r", SortKind::unfiled, SortRun::Running{}};
    auto done = live;
    done.run = SortRun{"r", SortKind::unfiled, SortRun::Done{}};
    auto failed = live;
    failed.run = SortRun{"r", SortKind::unfiled, SortRun::Failed{"x"}};
    auto manualHidden = live;
    manualHidden.assignment = Assignment::manual;
    manualHidden.showsSuggestions = false;
    const struct {
        const char* name;
        options::Reads reads;
        std::vector<Shown> want;
    } cases[] = {
        {"live",
         live,
         {{K::autoFile, true, true},
          {K::manualFile, false, true},
          {K::suggestions, true, true},
          {K::resortAll, false, true},
          {K::sortUnfiled, false, true}}},
        {"before the first snapshot",
         notLoaded,
         {{K::autoFile, true, false},
          {K::manualFile, false, false},
          {K::suggestions, true, true},
          {K::resortAll, false, false},
          {K::sortUnfiled, false, false}}},
        {"offline",
         offline,
         {{K::autoFile, true, false},
          {K::manualFile, false, false},
          {K::suggestions, true, true},
          {K::resortAll, false, false},
          {K::sortUnfiled, false, false}}},
        {"no folder",
         noFolders,
         {{K::autoFile, true, true},
          {K::manualFile, false, true},
          {K::suggestions, true, true},
          {K::resortAll, false, true},
          {K::sortUnfiled, false, false}}},
        {"running",
         running,
         {{K::autoFile, true, true},
          {K::manualFile, false, true},
          {K::suggestions, true, true},
          {K::showProgress, false, true}}},
        {"done", done, flat(options::menu(live))},
        {"failed", failed, flat(options::menu(live))},
        {"manual, hidden",
         manualHidden,
         {{K::autoFile, false, true},
          {K::manualFile, true, true},
          {K::suggestions, false, true},
          {K::resortAll, false, true},
          {K::sortUnfiled, false, true}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(flat(options::menu(c.reads)), c.want) << c.name;
    }

    const auto menu = options::menu(live);
    ASSERT_EQ(menu.size(), 3u);
    EXPECT_EQ(menu[0].header, "Folder settings");
    EXPECT_EQ(menu[1].header, "Folder suggestions");
    EXPECT_EQ(menu[2].header, "Sort actions");
    EXPECT_EQ(menu[0].items[0].title, "Auto file");
    EXPECT_EQ(menu[0].items[0].note,
              "Torvane automatically files a chat to a folder when it is confident.");
    EXPECT_EQ(menu[0].items[1].title, "Manual file");
    EXPECT_EQ(menu[0].items[1].note, "You file each chat to a folder.");
    EXPECT_EQ(menu[1].items[0].note, "Torvane suggests a folder if unsure.");
    EXPECT_EQ(options::menu(manualHidden)[1].items[0].note,
              "Torvane suggests a folder only when it's confident.");
    EXPECT_EQ(menu[2].items[0].title, "Re-sort all chats");
    EXPECT_EQ(menu[2].items[1].title, "Sort chats in Other");
    EXPECT_EQ(options::menu(running)[2].items[0].title, "Show sorting progress\u2026");
}

TEST(SidebarFolderOptions, ChoicesReachTheModelAndAnalytics) {
    SidebarHarness h(scenarioWith(two()));
    SidebarFolderOptionsState menu;
    menu.setOrganization(h.model.get());
    menu.setModel(h.home.get());

    // Before the first snapshot only the suggestions item works, and it is saved.
    menu.choose("auto", true);
    menu.choose("resortAll", false);
    EXPECT_FALSE(h.model->modal().has_value());
    menu.choose("suggestions", false);
    EXPECT_FALSE(h.model->showsSuggestions());
    EXPECT_EQ(h.recorded("home_organization_suggestions").size(), 1u);
    EXPECT_TRUE(h.recorded("home_organization_assignment").empty());

    h.load();
    // The checked "Auto file" chosen again sets it again and reports it again.
    menu.choose("auto", false);
    menu.choose("auto", false);
    ASSERT_TRUE(h.waitFor("homeFolders.act", 2));
    for (const auto& request : h.requests("homeFolders.act")) {
        EXPECT_EQ(actionTypes(request), std::vector<std::string>{"setAssignment"});
        EXPECT_EQ(request.at("actions").as_array()[0].at("assignment"), "auto");
    }
    const auto assignments = h.recorded("home_organization_assignment");
    ASSERT_EQ(assignments.size(), 2u);
    EXPECT_EQ(assignments[1].at("value"), "auto");
    menu.choose("manual", false);
    EXPECT_EQ(h.recorded("home_organization_assignment")[2].at("value"), "manual");

    // The sort items only open the confirmation; "Show sorting progress…" is not offered now.
    menu.choose("showProgress", false);
    EXPECT_FALSE(h.model->modal().has_value());
    menu.choose("sortUnfiled", false);
    EXPECT_EQ(h.model->modal(), std::optional<FolderModal>(ConfirmingModal{SortKind::unfiled}));
    menu.choose("resortAll", false);
    EXPECT_EQ(h.model->modal(), std::optional<FolderModal>(ConfirmingModal{SortKind::resortAll}));
    EXPECT_FALSE(h.model->sortRun().has_value()) << "no sort is started from the menu";
}

// ---- a chat's folder menu -------------------------------------------------------------------

TEST(HomeFolderMenuItems, ItemsMarksAndEnabledStates) {
    using K = Entry::Kind;
    FolderHarness none(scenarioWith(hostState(0)));
    none.load();
    EXPECT_EQ(HomeFolderMenu::entries(*none.model, "c1"),
              (std::vector<Entry>{{K::other, "", "Other", 0, true, true},
                                  {K::divider, "", "", 0, false, false},
                                  {K::newFolder, "", "New Folder\u2026", 0, false, true}}));

    FolderHarness h(scenarioWith(two()));
    const auto marks = [&](const std::string& chat) {
        std::vector<std::string> out;
        for (const auto& e : HomeFolderMenu::entries(*h.model, chat)) {
            out.push_back(e.kind == K::divider
                              ? std::string("-")
                              : e.name + (e.checked ? "*" : "") + (e.enabled ? "" : "(off)"));
        }
        return out;
    };
    // Listed but disabled until the first snapshot.
    EXPECT_EQ(marks("c1"), (std::vector<std::string>{"Other*(off)", "-", "New Folder\u2026(off)"}));
    h.load();
    const struct {
        std::string chat;
        std::vector<std::string> want;
    } cases[] = {
        {"c1", {"Work*", "Home", "-", "Other", "-", "New Folder\u2026"}},
        {"c2", {"Work", "Home", "-", "Other*", "-", "New Folder\u2026"}},
        {"c9", {"Work", "Home", "-", "Other", "-", "New Folder\u2026"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(marks(c.chat), c.want) << c.chat;
    }
    const auto work = HomeFolderMenu::entries(*h.model, "c1")[0];
    EXPECT_EQ(work.folderID, "a");
    EXPECT_EQ(work.color, 5);
}

// The marked folder chosen again files the chat once more; from a row each filing lights the
// row for 1.4 s, from the pane button never; "New Folder…" asks for a folder that takes the chat.
TEST(HomeFolderMenuItems, ChoosingFilesAndFlashes) {
    FolderHarness h(scenarioWith(two()));
    h.load();
    HomeFolderMenuItemsState row;
    row.setOrganization(h.model.get());
    row.setChatID("c1");
    row.setFlashes(true);
    EXPECT_TRUE(row.shown()[0].checked);
    row.choose("a");
    EXPECT_EQ(h.model->justFiled(), "c1");
    h.waits->advance(1399ms);
    EXPECT_EQ(h.model->justFiled(), "c1");
    row.choose("a");
    h.waits->advance(1399ms);
    EXPECT_EQ(h.model->justFiled(), "c1") << "the second filing lights it again";
    h.waits->advance(1ms);
    EXPECT_EQ(h.model->justFiled(), std::nullopt);
    ASSERT_TRUE(h.waitFor("homeFolders.act", 2));
    for (const auto& request : h.requests("homeFolders.act")) {
        const auto& action = request.at("actions").as_array()[0];
        EXPECT_EQ(action.at("type"), "fileChat");
        EXPECT_EQ(action.at("chatId"), "c1");
        EXPECT_EQ(action.at("folderId"), "a");
    }
    EXPECT_EQ(h.recorded("home_organization_move").size(), 2u);

    HomeFolderMenuItemsState pane;
    pane.setOrganization(h.model.get());
    pane.setChatID("c2");
    pane.choose("b");
    EXPECT_EQ(h.model->folderOf().at("c2"), "b");
    EXPECT_EQ(h.model->justFiled(), std::nullopt);
    EXPECT_TRUE(pane.shown()[1].checked) << "the mark follows the filing";
    pane.choose("");
    EXPECT_FALSE(h.model->folderOf().contains("c2"));
    EXPECT_EQ(h.recorded("home_organization_move").size(), 4u);
    pane.newFolder();
    EXPECT_EQ(h.model->prompt(), std::optional<Prompt>(NewFolderPrompt{"c2"}));

    h.link(false);
    ASSERT_TRUE(spinUntil([&] { return !h.model->canEdit(); }));
    row.choose("b");
    EXPECT_EQ(h.model->folderOf().at("c1"), "a");
    EXPECT_EQ(h.model->justFiled(), std::nullopt) << "nothing filed, nothing lit";
}

// ---- the pane button and the list chrome ----------------------------------------------------

TEST(HomeFolderChrome, PaneButtonByFiling) {
    FolderHarness h(scenarioWith(two()));
    h.load();
    const struct {
        std::string chat;
        HomeFolderChrome::PaneButton want;
    } cases[] = {
        {"c1", {true, true, "Work", 5}},
        {"c2", {true, false, "Other", 0}},
        // Filed under a folder the book no longer holds: the same as no folder.
        {"c9", {true, false, "Other", 0}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HomeFolderChrome::paneButton(*h.model, c.chat), c.want) << c.chat;
    }
    auto off = two();
    off.enabled = false;
    off.revision = 9;
    h.push(off);
    ASSERT_TRUE(spinUntil([&] { return !h.model->enabled(); }));
    EXPECT_FALSE(HomeFolderChrome::paneButton(*h.model, "c1").shown);
}

TEST(HomeFolderChrome, HintBarAndTint) {
    SidebarHarness h(scenarioWith(two()));
    h.load();
    const auto recent = h.clock.now() - 1h;
    h.model->items = [&] { return std::vector<Item>{{"c2", recent}, {"c3", recent}}; };
    HomeOrganizationListChromeState chrome;
    chrome.setOrganization(h.model.get());
    chrome.setDark(false);
    chrome.setAccent(QColor(0, 122, 255));

    auto proposed = two();
    proposed.revision = 5;
    proposed.manual.classified = {{"c2", "b"}};
    proposed.manual.classifiedFor = Book::from(proposed.manual).signature();
    const auto shows = [&](const Scope& scope) {
        h.model->setScope(scope);
        chrome.refresh();
        return chrome.barShows();
    };
    EXPECT_FALSE(shows(Unfiled{})) << "no proposal yet";
    h.push(proposed);
    ASSERT_TRUE(spinUntil([&] { return h.model->revision() == 5; }));
    EXPECT_TRUE(shows(Unfiled{}));
    EXPECT_FALSE(shows(AllChats{}));
    EXPECT_FALSE(shows(InFolder{"a"}));
    EXPECT_TRUE(chrome.hasTint());
    EXPECT_EQ(chrome.tint(), *h.model->folderTint({false, QColor(0, 122, 255)}));
    EXPECT_FALSE(shows(InFolder{"gone"}));
    EXPECT_FALSE(chrome.hasTint()) << "a folder the book lacks has no colour";
    EXPECT_TRUE(shows(Unfiled{}));
    EXPECT_FALSE(chrome.hasTint());

    // The last proposal declined: the bar goes.
    h.model->decline(*h.model->folder(std::string("b")), "c2");
    chrome.refresh();
    EXPECT_FALSE(chrome.barShows());

    chrome.reviewProposals();
    EXPECT_TRUE(h.model->sortingSheet());
    EXPECT_DOUBLE_EQ(chrome.tintTop(), 0.09);
    EXPECT_DOUBLE_EQ(chrome.tintBottom(), 0.03);
}

// The list toolbar's title block and the colour of the log's marks follow the folder in scope:
// its icon, its description (which opens its prompt) and its colour; without a folder in scope,
// or with one the book no longer holds, the accent colour and no description.
TEST(HomeFolderChrome, TheListTitleAndTheLogsMarksFollowTheFolderInScope) {
    auto state = two();
    state.manual.folders[0].description = "Client work and invoices";
    FolderHarness h(scenarioWith(state));
    h.load();
    HomeListToolbarState bar;
    bar.setOrganization(h.model.get());
    HomeLogTint tint;
    tint.setOrganization(h.model.get());
    const QColor accent(0, 122, 255);
    tint.setAccent(accent);
    int changes = 0;
    QObject::connect(&bar, &HomeListToolbarState::changed, [&] { ++changes; });

    struct Case {
        const char* name;
        Scope scope;
        bool scopesFolder;
        bool hasFolder;
        int color;
        QString description;
    };
    const std::vector<Case> cases = {
        {"all chats", AllChats{}, false, false, 0, ""},
        {"a folder with a description", InFolder{"a"}, true, true, 5, "Client work and invoices"},
        {"a folder without one", InFolder{"b"}, true, true, 3, ""},
        {"a folder the book lacks", InFolder{"gone"}, true, false, 0, ""},
        {"other", Unfiled{}, false, false, 0, ""},
    };
    std::set<QRgb> colours;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = changes;
        const bool moves = h.model->scope() != c.scope;
        h.model->setScope(c.scope);
        if (c.hasFolder) {
            EXPECT_EQ(tint.color(), *h.model->folderTint({false, accent}));
            EXPECT_NE(tint.color(), accent);
            colours.insert(tint.color().rgb());
        } else {
            EXPECT_EQ(tint.color(), accent);
        }
        if (moves) {
            EXPECT_GT(changes, before) << "the bar hears of the new scope";
        }
        EXPECT_EQ(bar.scopesFolder(), c.scopesFolder);
        EXPECT_EQ(bar.hasFolder(), c.hasFolder);
        EXPECT_EQ(bar.folderColor(), c.color);
        EXPECT_EQ(bar.folderDescription(), c.description);
    }
    EXPECT_EQ(colours.size(), 2u) << "each folder in its own colour";

    // The description opens the folder's prompt; without a folder there is none to open.
    bar.describeFolder();
    EXPECT_FALSE(h.model->prompt());
    h.model->setScope(InFolder{"a"});
    bar.describeFolder();
    ASSERT_TRUE(h.model->prompt());
    EXPECT_EQ(*h.model->prompt(), Prompt(DescribeFolderPrompt{"a"}));

    // Folders off: no folder in scope whatever the scope says, and the accent colour.
    auto off = state;
    off.enabled = false;
    off.revision = 9;
    h.push(off);
    ASSERT_TRUE(spinUntil([&] { return !h.model->enabled(); }));
    EXPECT_FALSE(bar.scopesFolder());
    EXPECT_EQ(bar.folderDescription(), "");
    EXPECT_EQ(tint.color(), accent);
}

} // namespace
} // namespace torvane::home::testing

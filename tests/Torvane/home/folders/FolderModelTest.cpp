// The folder model's rules over the host's state: scope and sidebar, the settings it keeps,
// the edits with their guards, the prompt, the highlight and drag and drop, sort-run operations
// and the first run, and folder suggestions.

#include "tests/Torvane/home/folders/FolderHarness.h"

#include <gtest/gtest.h>

namespace torvane::home::testing {
namespace {

namespace copy = HomeFolderCopy;
using namespace std::chrono_literals;

std::string scenarioWith(const contracts::HomeFoldersSnapshot& state,
                         const std::string& rest = "") {
    return R"({"chat":{"agent":false},"homeFolders":{"snapshot":)" +
           runtime::JSONValue::encode(state).text() + rest + "}}";
}

// Three folders, a, b and c, with c1 in a and c2 in b.
contracts::HomeFoldersSnapshot three() {
    return hostState(
        0, {hostFolder("a", "Work", 5), hostFolder("b", "Home", 3), hostFolder("c", "Play", 1)},
        {{"c1", "a"}, {"c2", "b"}, {"c9", "gone"}});
}

Item item(std::optional<std::string> chat) {
    return Item{std::move(chat), {}};
}

std::vector<std::string> ids(const HomeOrganization& m) {
    std::vector<std::string> out;
    for (const auto& f : m.folders()) {
        out.push_back(f.id);
    }
    return out;
}

// ---- scope and sidebar ----------------------------------------------------------------------

TEST(FolderModel, ScopeMembershipNameAndTint) {
    FolderHarness h(scenarioWith(three()));
    h.load();
    auto& m = *h.model;
    int narrowed = 0;
    m.onNarrowed = [&] { ++narrowed; };
    const struct {
        Scope scope;
        std::optional<std::string> chat;
        bool in;
    } cases[] = {
        {AllChats{}, std::nullopt, true},
        {Unfiled{}, std::nullopt, true},
        {Unfiled{}, "c1", false},
        {Unfiled{}, "c3", true},
        {Unfiled{}, "c9", true}, // filed under a folder the book lacks
        {InFolder{"a"}, "c1", true},
        {InFolder{"a"}, "c2", false},
        {InFolder{"a"}, std::nullopt, false},
        {InFolder{"gone"}, "c9", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(m.includes(item(c.chat), c.scope), c.in) << c.chat.value_or("(none)");
    }
    const Appearance dark{true, {}};
    m.setScope(InFolder{"b"});
    EXPECT_EQ(narrowed, 1);
    EXPECT_EQ(m.scopeName(), "Home");
    EXPECT_EQ(m.folderTint(dark), folderColor(FolderPalette::earth, 3, dark));
    EXPECT_TRUE(m.narrows());
    m.setScope(InFolder{"b"});
    EXPECT_EQ(narrowed, 2) << "every assignment of a narrowing scope tells the Home";
    m.setScope(Unfiled{});
    EXPECT_EQ(m.scopeName(), "Other");
    EXPECT_EQ(m.folderTint(dark), std::nullopt);
    m.setScope(InFolder{"nowhere"});
    EXPECT_EQ(m.scopeName(), "All chats");
    EXPECT_EQ(m.folderTint(dark), std::nullopt);
    m.setScope(AllChats{});
    EXPECT_EQ(narrowed, 4);
    // With the feature off everything is included and nothing narrows, but the name stays.
    m.setScope(InFolder{"a"});
    m.setEnabledSetting(false);
    EXPECT_TRUE(m.includes(item("c2")));
    EXPECT_FALSE(m.narrows());
    EXPECT_FALSE(m.sidebarVisible(1));
    EXPECT_EQ(m.scopeName(), "Work");
    EXPECT_EQ(m.folderTint(dark), std::nullopt);
}

TEST(FolderModel, ScopeFollowsTheBooksAndTheMode) {
    FolderHarness h(scenarioWith(three()));
    h.load();
    auto& m = *h.model;
    m.setScope(InFolder{"a"});
    m.toggleOpen("a");
    m.toggleOpen("unfiled");
    // A snapshot that no longer holds the folder in scope returns the Home to all chats.
    h.push(hostState(5, {hostFolder("b", "Home")}));
    EXPECT_EQ(m.scope(), Scope(AllChats{}));
    EXPECT_EQ(m.expandedFolders(), (std::set<std::string>{"a", "unfiled"}));
    // Another book in force: the scope goes back to all chats and every folder closes.
    m.setScope(InFolder{"b"});
    auto automatic = hostState(6, {hostFolder("b", "Home")});
    automatic.folderMode = contracts::HomeFolderMode::auto_;
    h.push(automatic);
    EXPECT_EQ(m.scope(), Scope(AllChats{}));
    EXPECT_TRUE(m.expandedFolders().empty());
    EXPECT_TRUE(m.folders().empty()) << "no automatic book yet";
    EXPECT_EQ(m.manual().folders.size(), 1u);
    // Removing the folder in scope does the same.
    h.push(three());
    h.link(false);
    h.push(three());
    h.link(true);
    m.setScope(InFolder{"c"});
    m.removeFolder("c");
    EXPECT_EQ(m.scope(), Scope(AllChats{}));
    EXPECT_EQ(ids(m), (std::vector<std::string>{"a", "b"}));
    // Revealing an item outside the scope shows all chats.
    m.setScope(InFolder{"a"});
    m.reveal(item("c1"));
    EXPECT_EQ(m.scope(), Scope(InFolder{"a"}));
    m.reveal(item("c2"));
    EXPECT_EQ(m.scope(), Scope(AllChats{}));
}

TEST(FolderModel, SidebarRoomAndOpenFolders) {
    FolderHarness h;
    auto& m = *h.model;
    EXPECT_TRUE(m.roomForSidebar(1)) << "before the Home has a width";
    m.setHomeWidth(590);
    EXPECT_FALSE(m.roomForSidebar(1));
    m.setHomeWidth(591);
    EXPECT_TRUE(m.roomForSidebar(1));
    m.setSidebarWidth(380);
    m.setHomeWidth(1480);
    EXPECT_FALSE(m.roomForSidebar(2));
    m.setHomeWidth(1481);
    EXPECT_TRUE(m.sidebarVisible(2));
    m.resizeSidebar(230, -150, 2); // 155: hidden instead
    EXPECT_FALSE(m.sidebarShown());
    m.resizeSidebar(230, 400, 2);
    EXPECT_EQ(m.sidebarWidth(), 380);

    m.toggleOpen("a");
    m.toggleOpen("a");
    EXPECT_TRUE(m.expandedFolders().empty());
    EXPECT_EQ(m.shownLimit("a"), 5);
    EXPECT_TRUE(m.offersShowMore("a", 12));
    EXPECT_FALSE(m.offersShowLess("a", 12));
    m.showMore("a");
    EXPECT_EQ(m.shownLimit("a"), 15);
    EXPECT_FALSE(m.offersShowMore("a", 12));
    EXPECT_TRUE(m.offersShowLess("a", 12));
    m.showLess("a");
    EXPECT_TRUE(m.shownChats().empty());
    EXPECT_FALSE(m.offersShowMore("b", 5));
}

// ---- settings -------------------------------------------------------------------------------

TEST(FolderModel, SettingsAreWrittenOnEveryAssignmentButTheWidth) {
    FolderHarness h;
    auto& m = *h.model;
    EXPECT_FALSE(h.defaults.contains(FolderSettings::key)) << "nothing written at start";
    int notified = 0;
    QObject::connect(&m, &HomeOrganization::settingsChanged, [&] { ++notified; });
    m.setSidebarWidth(300);
    EXPECT_FALSE(h.defaults.contains(FolderSettings::key));
    EXPECT_EQ(notified, 1);
    m.setSidebarShown(true); // unchanged: written, nobody told
    EXPECT_EQ(notified, 1);
    ASSERT_TRUE(h.defaults.contains(FolderSettings::key));
    const auto stored = FolderSettings::read(h.defaults.string(FolderSettings::key));
    EXPECT_EQ(stored.sidebarWidth, 300);
    m.setFolderPalette(FolderPalette::nord);
    EXPECT_EQ(FolderSettings::read(h.defaults.string(FolderSettings::key)).palette,
              FolderPalette::nord);
    // A new model reads what was written.
    HomeOrganization next(HomeOrganization::Dependencies{&h.defaults, nullptr, &h.clock, h.waits});
    EXPECT_EQ(next.settings(), m.settings());
}

TEST(FolderModel, AnUnreadableStoredValueStaysUntilTheNextSave) {
    FolderHarness h;
    h.defaults.set(FolderSettings::key, R"({"enabled":false,"sidebarWidth":"x"})");
    HomeOrganization m(HomeOrganization::Dependencies{&h.defaults, nullptr, &h.clock, h.waits});
    EXPECT_TRUE(m.enabled());
    EXPECT_EQ(h.defaults.string(FolderSettings::key), R"({"enabled":false,"sidebarWidth":"x"})");
    m.save();
    EXPECT_EQ(FolderSettings::read(h.defaults.string(FolderSettings::key)), FolderSettings{});
}

// ---- edits ----------------------------------------------------------------------------------

TEST(FolderModel, MakingFolders) {
    FolderHarness h(scenarioWith(three()));
    h.load();
    auto& m = *h.model;
    // A name that differs only in letter case and spaces files into the existing folder.
    const auto existing = m.createFolder("  wORK ", std::string("c5"));
    ASSERT_TRUE(existing);
    EXPECT_EQ(existing->id, "a");
    EXPECT_EQ(m.folderOf().at("c5"), "a");
    EXPECT_EQ(h.recorded("home_organization_move").size(), 1u);
    EXPECT_EQ(m.createFolder("     "), std::nullopt);
    const auto long250 = m.createFolder(std::string(250, 'n'));
    ASSERT_TRUE(long250);
    EXPECT_EQ(long250->name, std::string(200, 'n'));
    EXPECT_EQ(long250->color, 6) << "after 5, 3 and 1 comes 6";
    ASSERT_TRUE(h.settle());
    ASSERT_TRUE(h.waitFor("homeFolders.act", 2));
    EXPECT_EQ(
        h.requests("homeFolders.act")[0],
        boost::json::parse(R"({"actions":[{"type":"fileChat","chatId":"c5","folderId":"a"}]})"));
}

TEST(FolderModel, RenamingDescribingColouringAndRemoving) {
    FolderHarness h(scenarioWith(three()));
    h.load();
    auto& m = *h.model;
    m.rename("a", "  ");
    m.rename("a", " Job ");
    EXPECT_EQ(m.folder(std::string("a"))->name, "Job");
    m.describe("a", "what goes here");
    EXPECT_EQ(m.folder(std::string("a"))->description, "what goes here");
    m.describe("a", "   ");
    EXPECT_EQ(m.folder(std::string("a"))->description, std::nullopt);
    m.recolor("b", 12);
    EXPECT_EQ(m.folder(std::string("b"))->color, 12);
    m.rename("zz", "Nothing"); // sent all the same
    m.requestRemove("b");
    ASSERT_TRUE(m.prompt());
    EXPECT_EQ(promptID(*m.prompt()), "remove-b");
    EXPECT_TRUE(m.folder(std::string("b")));
    m.setAsksBeforeRemovingFolder(false);
    m.requestRemove("b");
    EXPECT_FALSE(m.folder(std::string("b")));
    ASSERT_TRUE(h.waitFor("homeFolders.act", 6));
    const auto sent = h.requests("homeFolders.act");
    EXPECT_EQ(sent[0].at("actions").at(0).at("type"), "renameFolder");
    EXPECT_EQ(sent[2].at("actions").at(0),
              boost::json::parse(R"({"type":"describeFolder","folderId":"a"})"));
    EXPECT_EQ(sent[4].at("actions").at(0).at("folderId"), "zz");
    EXPECT_EQ(sent[5].at("actions").at(0),
              boost::json::parse(R"({"type":"removeFolder","folderId":"b"})"));
}

TEST(FolderModel, Reordering) {
    FolderHarness h(scenarioWith(three()));
    h.load();
    auto& m = *h.model;
    const struct {
        std::function<void()> edit;
        std::vector<std::string> order;
    } cases[] = {
        {[&] { m.moveFolder("a", -1); }, {"a", "b", "c"}},
        {[&] { m.moveFolder("c", 1); }, {"a", "b", "c"}},
        {[&] { m.moveFolder("zz", 1); }, {"a", "b", "c"}},
        {[&] { m.placeFolder("a", "a", true); }, {"a", "b", "c"}},
        {[&] { m.moveFolder("a", 1); }, {"b", "a", "c"}},
        {[&] { m.placeFolder("c", "b", false); }, {"c", "b", "a"}},
        {[&] { m.placeFolder("c", "a", true); }, {"b", "a", "c"}},
    };
    for (const auto& c : cases) {
        c.edit();
        EXPECT_EQ(ids(m), c.order);
    }
    ASSERT_TRUE(h.waitFor("homeFolders.act", 3));
    EXPECT_EQ(
        h.requests("homeFolders.act")[0],
        boost::json::parse(R"({"actions":[{"type":"orderFolders","folderIds":["b","a","c"]}]})"));
}

// Each filing is reported, into a folder or out of one. (The analytics allowlist carries no
// Boolean values, so "filed" itself does not leave the app.)
TEST(FolderModel, FilingIsReported) {
    FolderHarness h(scenarioWith(three()));
    h.load();
    h.model->move("c1", std::nullopt);
    h.model->move("c3", std::string("b"));
    EXPECT_EQ(h.recorded("home_organization_move").size(), 2u);
    EXPECT_FALSE(h.model->folderOf().contains("c1"));
    EXPECT_EQ(h.model->folderOf().at("c3"), "b");
}

TEST(FolderModel, TheJustFiledHighlightFollowsTheLatestChat) {
    FolderHarness h;
    auto& m = *h.model;
    m.flashFiled("c1");
    h.waits->advance(1s);
    m.flashFiled("c2");
    EXPECT_EQ(m.justFiled(), "c2");
    h.waits->advance(1s);
    EXPECT_EQ(m.justFiled(), "c2");
    h.waits->advance(400ms);
    EXPECT_EQ(m.justFiled(), std::nullopt);
}

// ---- drag and drop --------------------------------------------------------------------------

TEST(FolderModel, DraggingAndDropping) {
    FolderHarness h(scenarioWith(three()));
    h.load();
    auto& m = *h.model;
    // Let go outside every target: the watch ends the drag.
    h.buttonDown = true;
    EXPECT_EQ(m.beginDrag(ChatDrag{"c3"}), "torvane-chat:c3");
    EXPECT_TRUE(m.isDraggingChat());
    h.waits->advance(100ms);
    h.waits->advance(50ms);
    EXPECT_TRUE(m.dragging());
    h.buttonDown = false;
    h.waits->advance(50ms);
    EXPECT_EQ(m.dragging(), std::nullopt);

    const struct {
        Drag drag;
        DropTarget target;
        bool accepted;
    } accepts[] = {
        {ChatDrag{"c3"}, FolderTarget{"a"}, true}, {ChatDrag{"c3"}, UnfiledTarget{}, true},
        {ChatDrag{"c3"}, NewFolderTarget{}, true}, {FolderDrag{"a"}, FolderTarget{"b"}, true},
        {FolderDrag{"a"}, UnfiledTarget{}, false}, {FolderDrag{"a"}, NewFolderTarget{}, false},
    };
    for (const auto& c : accepts) {
        EXPECT_EQ(m.beginDrag(c.drag), m.beginDrag(c.drag));
        EXPECT_EQ(m.accepts(c.target), c.accepted);
    }
    EXPECT_EQ(m.beginDrag(FolderDrag{"a"}), "torvane-folder:a");
    EXPECT_FALSE(m.drop(UnfiledTarget{}, false));
    EXPECT_EQ(m.dragging(), std::nullopt);
    m.beginDrag(FolderDrag{"a"});
    EXPECT_TRUE(m.drop(FolderTarget{"a"}, false)) << "its own row: taken, nothing moves";
    m.beginDrag(FolderDrag{"a"});
    EXPECT_TRUE(m.drop(FolderTarget{"c"}, true));
    EXPECT_EQ(ids(m), (std::vector<std::string>{"b", "c", "a"}));

    // A dropped chat lands a moment later.
    m.beginDrag(ChatDrag{"c3"});
    EXPECT_TRUE(m.drop(FolderTarget{"b"}, false));
    EXPECT_FALSE(m.folderOf().contains("c3"));
    h.waits->advance(250ms);
    EXPECT_EQ(m.folderOf().at("c3"), "b");
    m.beginDrag(ChatDrag{"c3"});
    m.drop(UnfiledTarget{}, false);
    h.waits->advance(250ms);
    EXPECT_FALSE(m.folderOf().contains("c3"));
    m.beginDrag(ChatDrag{"c4"});
    m.drop(NewFolderTarget{}, false);
    EXPECT_EQ(m.prompt(), std::nullopt);
    h.waits->advance(250ms);
    ASSERT_TRUE(m.prompt());
    EXPECT_EQ(promptID(*m.prompt()), "new-folder-c4");
    // Without a drag, or while the link is down, nothing lands.
    EXPECT_FALSE(m.drop(FolderTarget{"a"}, false));
    h.link(false);
    m.beginDrag(ChatDrag{"c3"});
    EXPECT_FALSE(m.accepts(FolderTarget{"a"}));
    EXPECT_FALSE(m.drop(FolderTarget{"a"}, false));
}

// ---- sort runs and the first run ------------------------------------------------------------

contracts::HomeFolderSort running(SortKind kind) {
    auto sort = starting(kind);
    sort.id = "run1";
    sort.step = contracts::HomeFolderSortStep::filing;
    return sort;
}

TEST(FolderModel, SortOperationsWhileARunRuns) {
    auto state = three();
    state.sort = running(SortKind::resortAll);
    FolderHarness h(scenarioWith(state));
    h.load();
    auto& m = *h.model;
    m.startSort(SortKind::unfiled);
    EXPECT_EQ(m.modal(), FolderModal(SortingModal{}));
    m.hideSortModal();
    m.confirmSort(SortKind::unfiled);
    EXPECT_EQ(m.modal(), FolderModal(SortingModal{}));
    m.runAuto();
    m.setFolderMode(FolderMode::auto_); // no automatic book: a run, which is refused here
    EXPECT_EQ(m.autoStatus(), AutoStatus(AutoRunning{"Sorting 0 of 0 chats\u2026"}));
    h.drain();
    EXPECT_EQ(h.received("homeFolders.act"), 0u);
    EXPECT_TRUE(h.recorded("home_organization_sort").empty());
    // Giving up a whole-book re-sort only dismisses it.
    m.abandonSort();
    EXPECT_EQ(m.modal(), std::nullopt);
    EXPECT_EQ(m.sortRun(), std::nullopt);
    ASSERT_TRUE(h.waitFor("homeFolders.act", 1));
    EXPECT_EQ(h.requests("homeFolders.act")[0],
              boost::json::parse(R"({"actions":[{"type":"dismissSort"}]})"));
}

TEST(FolderModel, FolderModeAndTheFirstRunChoice) {
    FolderHarness h(scenarioWith(three(), R"(,"stepMs":100000)"));
    h.load();
    auto& m = *h.model;
    m.setFolderMode(FolderMode::auto_);
    EXPECT_TRUE(m.isSorting());
    EXPECT_EQ(sortRunOf(m.sort())->kind, SortKind::resortAll);
    ASSERT_TRUE(h.waitFor("homeFolders.act", 1));
    EXPECT_EQ(h.requests("homeFolders.act")[0],
              boost::json::parse(R"({"actions":[{"type":"startSort","kind":"resortAll"}]})"));
    ASSERT_TRUE(h.settle());
    // Giving up a first run ends in the manual choice.
    m.undoSort();
    m.showFirstRun();
    EXPECT_EQ(m.modal(), FolderModal(ChoosingModal{}));
    m.chooseAutomatic();
    EXPECT_EQ(m.assignment(), Assignment::auto_);
    m.abandonSort();
    EXPECT_EQ(m.modal(), std::nullopt);
    EXPECT_EQ(m.assignment(), Assignment::manual);
    EXPECT_EQ(h.seen, (std::vector<std::string>{"folders", "folders"}));
    const auto whatsNew = h.recorded("whats_new");
    ASSERT_EQ(whatsNew.size(), 2u);
    EXPECT_EQ(whatsNew[1].at("action"), "manual");
    ASSERT_TRUE(h.waitFor("homeFolders.act", 4));
    EXPECT_EQ(h.requests("homeFolders.act")[3],
              boost::json::parse(R"({"actions":[{"type":"dismissSort"},
                  {"type":"setAssignment","assignment":"manual"},
                  {"type":"setFolderMode","folderMode":"manual"}]})"));
    const auto undo = h.recorded("home_organization_sort");
    EXPECT_EQ(undo[0].at("action"), "undo");
    EXPECT_EQ(undo[0].at("kind"), "resortAll");
    m.putOffFirstRun();
    EXPECT_EQ(h.recorded("whats_new").back().at("action"), "dismissed");
}

TEST(FolderModel, UnfiledBlockersInOrder) {
    FolderHarness h;
    auto& m = *h.model;
    std::vector<Item> home;
    m.items = [&] { return home; };
    EXPECT_EQ(m.unfiledBlocker(), std::string(copy::Failed::notConnected));
    h.push(hostState(1));
    h.link(true);
    EXPECT_EQ(m.unfiledBlocker(), std::string(copy::SortUnfiled::noFolders));
    h.push(hostState(2, {hostFolder("a", "Work")}, {{"c1", "a"}, {"c2", "a"}}));
    home = {item("c1"), item("c2")};
    EXPECT_EQ(m.unfiledBlocker(), std::string(copy::SortUnfiled::noChats))
        << "all filed, though fewer than 3";
    home = {item("c1"), item("c2"), item("c3"), item("c3"), item(std::nullopt)};
    EXPECT_EQ(m.unfiledCount(), 1);
    EXPECT_EQ(m.unfiledBlocker(), std::string(copy::SortUnfiled::tooFewFiled));
    h.push(hostState(3, {hostFolder("a", "Work")}, {{"c1", "a"}, {"c2", "a"}, {"c4", "a"}}));
    home.push_back(item("c4"));
    EXPECT_EQ(m.unfiledBlocker(), std::nullopt);
}

TEST(FolderModel, FirstRunReadiness) {
    FolderHarness h;
    auto& m = *h.model;
    std::vector<Item> home;
    for (int i = 0; i < 19; ++i) {
        home.push_back(item("c" + std::to_string(i)));
    }
    home.push_back(item("c0"));
    m.items = [&] { return home; };
    m.setSidebarShown(false);
    EXPECT_FALSE(m.isReadyForFirstRun());
    EXPECT_EQ(m.firstRunCountedChats(), 19);
    EXPECT_FALSE(m.sidebarShown());
    home.push_back(item("c19"));
    EXPECT_TRUE(m.isReadyForFirstRun());
    EXPECT_TRUE(m.sidebarShown());
    EXPECT_FALSE(m.introCanOpen()) << "nothing loaded yet";
    h.push(hostState(1));
    EXPECT_TRUE(m.introCanOpen());
}

// ---- suggestions ----------------------------------------------------------------------------

TEST(FolderModel, SuggestedFolders) {
    FolderHarness h;
    auto& m = *h.model;
    auto state = hostState(1, {hostFolder("a", "Work"), hostFolder("b", "Home")}, {{"filed", "a"}});
    auto& book = state.manual;
    book.classifiedFor = Book::from(book).signature();
    book.classified = {{"sure", "a"},     {"unsure", "b"}, {"filed", "b"},
                       {"declined", "a"}, {"other", "b"},  {"empty", ""},
                       {"missing", "z"},  {"auto", "a"},   {"old", "a"}};
    book.sure = {"sure"};
    book.declinedFolders = {{"declined", "a"}, {"other", "a"}};
    book.autoFiled = {"auto"};
    h.push(state);
    const auto now = h.clock.now();
    const auto suggested = [&](const std::string& chat, identity::TimePoint at) {
        const auto f = m.suggestedFolder(Item{chat, at});
        return f ? f->id : std::string("-");
    };
    const auto recent = now - std::chrono::hours(1);
    const auto dayOld = now - std::chrono::hours(24);
    const struct {
        std::string chat;
        identity::TimePoint at;
        std::string underAuto, underManual;
    } cases[] = {
        {"sure", recent, "-", "a"},     {"unsure", recent, "b", "-"}, {"filed", recent, "-", "-"},
        {"declined", recent, "-", "-"}, {"other", recent, "b", "-"},  {"empty", recent, "-", "-"},
        {"missing", recent, "-", "-"},  {"auto", recent, "-", "-"},   {"old", dayOld, "-", "-"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(suggested(c.chat, c.at), c.underAuto) << c.chat;
    }
    state.assignment = contracts::HomeFolderMode::manual;
    state.revision = 2;
    h.push(state);
    for (const auto& c : cases) {
        EXPECT_EQ(suggested(c.chat, c.at), c.underManual) << c.chat;
    }
    // A renamed folder changes the signature: no suggestion until the host classifies again.
    state.manual.folders[0].name = "Job";
    state.revision = 3;
    h.push(state);
    EXPECT_EQ(suggested("sure", recent), "-");
    // Recolouring keeps it.
    state.manual.folders[0].name = "Work";
    state.manual.folders[0].color = 0;
    state.revision = 4;
    h.push(state);
    EXPECT_EQ(suggested("sure", recent), "a");
    m.setShowsSuggestions(false);
    EXPECT_EQ(suggested("sure", recent), "-");
    m.items = [&] { return std::vector<Item>{Item{"sure", recent}}; };
    EXPECT_TRUE(m.pendingFolderSuggestions().empty());
    m.setShowsSuggestions(true);
    ASSERT_EQ(m.pendingFolderSuggestions().size(), 1u);
    EXPECT_EQ(m.pendingFolderSuggestions()[0].second.id, "a");
}

TEST(FolderModel, AnsweringSuggestions) {
    FolderHarness h(scenarioWith(three()));
    h.load();
    auto& m = *h.model;
    m.applySuggestions({}, {}, {});
    m.applySuggestions({{"c5", "a"}, {"c6", "b"}}, {"c5"}, {{"c7", "c"}});
    EXPECT_EQ(m.folderOf().at("c5"), "a");
    EXPECT_EQ(m.manual().declinedFolders.at("c7"), "c");
    ASSERT_TRUE(h.waitFor("homeFolders.act", 1));
    EXPECT_EQ(h.requests("homeFolders.act")[0].at("actions").as_array().size(), 3u);
    EXPECT_EQ(h.recorded("home_organization_move").size(), 2u);
    const auto answers = h.recorded("home_organization_suggestion");
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0].at("kind"), "folder");
    const auto work = *m.folder(std::string("a"));
    m.accept(work, "c8");
    m.decline(work, "c9");
    EXPECT_EQ(m.folderOf().at("c8"), "a");
    EXPECT_EQ(m.manual().declinedFolders.at("c9"), "a");
    EXPECT_EQ(h.recorded("home_organization_suggestion").size(), 4u);
    ASSERT_TRUE(h.waitFor("homeFolders.act", 3));
    EXPECT_EQ(h.received("homeFolders.act"), 3u);
}

} // namespace
} // namespace torvane::home::testing

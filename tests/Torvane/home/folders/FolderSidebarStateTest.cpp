// The folder sidebar's state over the real Home model and folder model on the stand-in host:
// choosing places and chats, what a change redraws, the folder questions and their answers, the
// divider, and drops; with hand-driven time.

#include "Torvane/home/folders/HomeFolderDividerState.h"
#include "Torvane/home/folders/HomeOrganizationPrompts.h"
#include "tests/Torvane/home/folders/SidebarHarness.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace torvane::home::testing {
namespace {

using namespace std::chrono_literals;

std::string scenarioWith(const contracts::HomeFoldersSnapshot& state) {
    return R"({"chat":{"agent":false},"homeFolders":{"snapshot":)" +
           runtime::JSONValue::encode(state).text() + "}}";
}

// "Work" holds c1 and c2, "Home" c3, "Play" nothing; c4 and c5 are in no folder.
contracts::HomeFoldersSnapshot books() {
    return hostState(0,
                     {hostFolder("work", "Work", 5), hostFolder("home", "Home", 3),
                      hostFolder("play", "Play", 1)},
                     {{"c1", "work"}, {"c2", "work"}, {"c3", "home"}});
}

std::vector<contracts::ChatSummary> fiveChats() {
    std::vector<contracts::ChatSummary> out;
    for (int i = 1; i <= 5; ++i) {
        auto s = summary("c" + std::to_string(i), "2026-03-01T1" + std::to_string(i) + ":00:00Z");
        s.createdAt = s.updatedAt;
        s.title = "Chat " + std::to_string(i);
        out.push_back(s);
    }
    return out;
}

struct Loaded : SidebarHarness {
    Loaded()
        : SidebarHarness(scenarioWith(books())) {
        load();
        chatsAre(fiveChats());
        sidebar->refresh();
    }
    std::vector<std::string> actions() {
        std::vector<std::string> out;
        for (const auto& p : recorded("ui_action")) {
            out.emplace_back(p.at("controlId").as_string());
        }
        return out;
    }
};

TEST(FolderSidebarState, ChoosingAPlaceChangesWhatTheHomeShows) {
    Loaded h;
    auto& s = *h.sidebar;
    auto& home = *h.home;
    EXPECT_TRUE(s.homeSelected()) << "the Home starts on the dock page";
    EXPECT_FALSE(s.allChatsSelected());

    s.showAllChats();
    s.refresh();
    EXPECT_FALSE(home.showsDock());
    EXPECT_TRUE(s.allChatsSelected());
    EXPECT_FALSE(s.homeSelected());

    // A folder: all chats is no longer selected, though the list is all; Saved drops the folder.
    s.showOpening("work");
    s.refresh();
    EXPECT_FALSE(s.allChatsSelected());
    EXPECT_TRUE(h.model->isOpen("work"));
    EXPECT_EQ(home.showing(), HomeModel::List::all);
    s.showList("saved");
    s.refresh();
    EXPECT_TRUE(s.savedSelected());
    EXPECT_EQ(h.model->scope(), Scope{AllChats{}});

    // Home with a search typed: the search goes, the list and scope are all, the dock shows.
    s.showUnfiled();
    home.setSearchText("Chat");
    s.showHome();
    s.refresh();
    EXPECT_EQ(home.searchText(), "");
    EXPECT_TRUE(home.showsDock());
    EXPECT_EQ(home.showing(), HomeModel::List::all);
    EXPECT_EQ(h.model->scope(), Scope{AllChats{}});
    EXPECT_TRUE(s.homeSelected());
    EXPECT_FALSE(s.allChatsSelected() || s.savedSelected() || s.scheduledSelected());
    const auto all = h.actions();
    EXPECT_EQ(std::count(all.begin(), all.end(), "HomeView.home"), 1);
    EXPECT_EQ(std::count(all.begin(), all.end(), "HomeView.saved"), 1);
}

TEST(FolderSidebarState, AFolderClosesAPaneShowingAChatOutsideIt) {
    Loaded h;
    auto& s = *h.sidebar;
    auto& home = *h.home;
    const struct {
        std::string open; // the chat in the pane
        std::string place;
        bool closes;
    } cases[] = {
        {"c3", "work", true},                         // a chat of another folder
        {"c1", "work", false},                        // of this folder
        {"c4", "other", false},                       // in no folder, and "Other" chosen
        {"c1", "other", true},  {"c3", "all", false}, // All chats never closes it
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.open + " " + c.place);
        home.openThread(h.itemOf(c.open));
        ASSERT_TRUE(home.showsThread());
        if (c.place == "all") {
            s.showAllChats();
        } else if (c.place == "other") {
            s.showUnfiled();
        } else {
            s.showOpening(QString::fromStdString(c.place));
        }
        EXPECT_EQ(home.showsThread(), !c.closes);
        s.showAllChats();
    }
}

TEST(FolderSidebarState, AChatRowOpensItsChatWhereItIsListed) {
    Loaded h;
    auto& s = *h.sidebar;
    auto& home = *h.home;
    // A chat no longer among the Home's items changes nothing.
    s.openChat("gone", "work", nullptr);
    EXPECT_EQ(h.model->scope(), Scope{AllChats{}});
    EXPECT_FALSE(home.showsThread());

    s.openChat("c2", "work", nullptr);
    EXPECT_EQ(h.model->scope(), Scope{InFolder{"work"}});
    EXPECT_TRUE(home.showsThread());
    ASSERT_TRUE(home.selected());
    EXPECT_EQ(home.selected()->chatID, std::optional<std::string>("c2"));
    s.openChat("c4", unfiledKey, nullptr);
    EXPECT_EQ(h.model->scope(), Scope{Unfiled{}});
}

TEST(FolderSidebarState, OnlyWhatChangedIsDrawnAgain) {
    Loaded h;
    auto& s = *h.sidebar;
    EXPECT_EQ(h.rowKeys(),
              (std::vector<std::string>{"folder:work", "folder:home", "folder:play", "unfiled"}));
    const auto before = s.computations();
    s.toggleOpen("work");
    EXPECT_EQ(h.rowKeys(), (std::vector<std::string>{"folder:work", "chat:work:c2", "chat:work:c1",
                                                     "folder:home", "folder:play", "unfiled"}));
    EXPECT_EQ(s.rows()->lastChanges().drawnChats, 2);
    EXPECT_GT(s.computations(), before);

    // Another folder renamed: the open folder's chats are the same, so no chat row is drawn.
    h.model->rename("play", "Games");
    s.refresh();
    EXPECT_EQ(s.rows()->lastChanges().drawnChats, 0);
    EXPECT_EQ(s.rows()->lastChanges().changed, 1) << "the renamed folder's row";
    // The open thread marks its row alone.
    h.home->openThread(h.itemOf("c1"));
    s.refresh();
    EXPECT_EQ(s.rows()->lastChanges().changedChats, 1);
    // A chat filed out of the open folder leaves it.
    h.model->move("c2", std::nullopt);
    EXPECT_EQ(h.rowKeys(), (std::vector<std::string>{"folder:work", "chat:work:c1", "folder:home",
                                                     "folder:play", "unfiled"}));
}

TEST(FolderSidebarState, DropsWhileConnectedAndANewFolderForAChat) {
    Loaded h;
    auto& s = *h.sidebar;
    h.model->beginDrag(ChatDrag{"c4"});
    s.refresh();
    EXPECT_TRUE(s.draggingChat());
    EXPECT_TRUE(s.accepts("folder", "work"));
    EXPECT_TRUE(s.accepts("newFolder", ""));
    EXPECT_FALSE(s.accepts("elsewhere", ""));
    EXPECT_TRUE(s.drop("newFolder", "", false));
    h.waits->advance(249ms);
    EXPECT_EQ(h.model->prompt(), std::nullopt);
    h.waits->advance(1ms);
    ASSERT_TRUE(h.model->prompt());
    EXPECT_EQ(promptID(*h.model->prompt()), "new-folder-c4");
    EXPECT_EQ(h.model->folders().size(), 3u) << "no folder before the prompt is answered";

    h.model->beginDrag(FolderDrag{"play"});
    EXPECT_EQ(s.folderEdge("work", 10), "top");
    EXPECT_EQ(s.folderEdge("play", 10), "");
    EXPECT_TRUE(s.drop("folder", "work", true));
    EXPECT_EQ(h.folderNames(), (std::vector<std::string>{"Work", "Play", "Home"}));

    // Disconnected: no zone and nothing lands.
    h.link(false);
    h.model->beginDrag(ChatDrag{"c4"});
    s.refresh();
    EXPECT_FALSE(s.canEdit());
    EXPECT_FALSE(s.accepts("folder", "work"));
    EXPECT_FALSE(s.drop("unfiled", "", false));
    EXPECT_FALSE(s.folderMenu("work").value("enabled").toBool());
}

TEST(FolderSidebarState, AChatIsListedUnderItsLatestLine) {
    SidebarHarness h;
    // Lines of every kind (none: the item's own date), some later than the chat, one of a shared
    // chat from before it was shared, and runs that ended, failed and still run.
    auto plain = summary("plain", "2026-03-01T10:00:00Z");
    auto texted = summary("texted");
    texted.textedAt = {"2026-03-02T08:00:00Z", "2026-03-01T12:00:00Z"};
    auto engaged = summary("engaged");
    engaged.engagements = {{"2026-03-03T09:00:00Z", contracts::ChatEngagementKind::replied, "Hi"}};
    auto ran = summary("ran");
    contracts::RevisionEntry finished;
    finished.kind = contracts::FluffyKind::execution;
    finished.status = contracts::ExecutionStatus::failed;
    finished.completedAt = "2026-03-04T07:00:00Z";
    contracts::RevisionEntry running = finished;
    running.status = contracts::ExecutionStatus::running;
    running.completedAt = "2026-03-09T07:00:00Z";
    ran.entries = {finished, running};
    auto revised = summary("revised");
    contracts::RevisionEntry first;
    first.kind = contracts::FluffyKind::suggestion;
    first.revision = 1;
    first.createdAt = "2026-03-08T07:00:00Z";
    contracts::RevisionEntry second = first;
    second.revision = 2;
    second.createdAt = "2026-03-05T07:00:00Z";
    revised.entries = {second, first};
    auto shared = summary("shared");
    shared.sharedEntries = 1;
    shared.createdAt = "2026-03-02T00:00:00Z";
    shared.textedAt = {"2026-03-01T23:00:00Z"};
    h.chatsAre({plain, texted, engaged, ran, revised, shared});
    const struct {
        std::string chat;
        std::string listed;
    } cases[] = {
        {"plain", ""},
        {"texted", "2026-03-02T08:00:00Z"},
        {"engaged", "2026-03-03T09:00:00Z"},
        {"ran", "2026-03-04T07:00:00Z"},
        {"revised", "2026-03-05T07:00:00Z"}, // the first revision is the chat itself
        {"shared", ""},                      // its texting is the original chat's
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chat);
        const auto& items = h.home->items();
        const auto item = std::find_if(items.begin(), items.end(),
                                       [&](const HomeItem& i) { return i.id == c.chat; });
        ASSERT_NE(item, items.end());
        const auto lines = h.home->echoes(*item);
        const auto byLines = lines.empty() ? item->date : std::max(item->date, lines.back().date);
        EXPECT_EQ(h.home->listedAt(*item), byLines);
        EXPECT_EQ(h.home->listedAt(*item),
                  c.listed.empty() ? item->date : std::max(item->date, homeDate(c.listed)));
        // An item that is a copy, not one of the Home's own, is read the same.
        const HomeItem copy = *item;
        EXPECT_EQ(h.home->listedAt(copy), byLines);
    }
}

// ---- the folder questions ---------------------------------------------------------------------

TEST(FolderPrompts, TheRemovalsQuestionSaysWhatMoves) {
    auto state = books();
    state.manual.folderOf = {{"c1", "work"}, {"c2", "work"}, {"c3", "work"}, {"c4", "home"}};
    SidebarHarness h(scenarioWith(state));
    h.load();
    HomeOrganizationPromptsState prompts;
    prompts.setOrganization(h.model.get());
    const struct {
        std::string folder;
        std::string title;
        std::string message;
    } cases[] = {
        {"play", "Remove \u201cPlay\u201d?", "It has no chats in it."},
        {"home", "Remove \u201cHome\u201d?", "Its chat will move to the Other folder."},
        {"work", "Remove \u201cWork\u201d?", "Its 3 chats will move to the Other folder."},
        {"nowhere", "Remove \u201c\u201d?", "It has no chats in it."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        h.model->setPrompt(RemoveFolderPrompt{c.folder});
        EXPECT_TRUE(prompts.alertShown());
        EXPECT_FALSE(prompts.sheetShown());
        EXPECT_FALSE(prompts.asksName());
        EXPECT_EQ(prompts.title().toStdString(), c.title);
        EXPECT_EQ(prompts.message().toStdString(), c.message);
    }
    // "Remove" removes; the alert's closing clears the prompt.
    h.model->setPrompt(RemoveFolderPrompt{"work"});
    prompts.remove();
    prompts.alertClosed();
    EXPECT_EQ(h.folderNames(), (std::vector<std::string>{"Home", "Play"}));
    EXPECT_EQ(h.model->prompt(), std::nullopt);
    // "Don't ask again": the next removal happens without a question.
    EXPECT_FALSE(prompts.dontAsk());
    prompts.setDontAsk(true);
    EXPECT_FALSE(h.model->asksBeforeRemovingFolder());
    EXPECT_TRUE(prompts.dontAsk());
    h.sidebar->remove("play");
    EXPECT_EQ(h.model->prompt(), std::nullopt);
    EXPECT_EQ(h.folderNames(), (std::vector<std::string>{"Home"}));
}

TEST(FolderPrompts, NamingAFolder) {
    SidebarHarness h(scenarioWith(books()));
    h.load();
    h.chatsAre(fiveChats());
    HomeOrganizationPromptsState prompts;
    prompts.setOrganization(h.model.get());
    const struct {
        std::optional<std::string> forChat;
        std::string typed;
        std::vector<std::string> folders;
        Scope scope;
        std::optional<std::string> filed; // where c5 is filed afterwards
    } cases[] = {
        {std::nullopt, "   ", {"Work", "Home", "Play"}, AllChats{}, std::nullopt},
        {std::nullopt, "wORK", {"Work", "Home", "Play"}, InFolder{"work"}, std::nullopt},
        {"c5", "home", {"Work", "Home", "Play"}, AllChats{}, "home"},
        {"c5", "  Trips ", {"Work", "Home", "Play", "Trips"}, AllChats{}, "made"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        h.model->setScope(AllChats{});
        h.model->setPrompt(NewFolderPrompt{c.forChat});
        EXPECT_EQ(prompts.title(), "New Folder");
        EXPECT_EQ(prompts.confirmText(), "Create");
        EXPECT_EQ(prompts.name(), "") << "a new folder's name starts empty";
        prompts.setName(QString::fromStdString(c.typed));
        prompts.commit();
        prompts.alertClosed();
        EXPECT_EQ(prompts.name(), "");
        EXPECT_EQ(h.folderNames(), c.folders);
        EXPECT_EQ(h.model->scope(), c.scope);
        const auto filed = h.model->folderOf().find("c5");
        if (!c.filed) {
            EXPECT_EQ(filed, h.model->folderOf().end());
        } else if (*c.filed == "made") {
            ASSERT_NE(filed, h.model->folderOf().end());
            EXPECT_EQ(h.model->folder(filed->second)->name, "Trips");
        } else {
            ASSERT_NE(filed, h.model->folderOf().end());
            EXPECT_EQ(filed->second, *c.filed);
        }
    }
    // A folder made from the sidebar becomes the scope.
    h.model->setPrompt(NewFolderPrompt{});
    prompts.setName("Music");
    prompts.commit();
    ASSERT_TRUE(std::holds_alternative<InFolder>(h.model->scope()));
    EXPECT_EQ(h.model->folder(std::get<InFolder>(h.model->scope()).id)->name, "Music");

    // A rename starts from the folder's name; a new prompt after a cancel starts empty.
    h.sidebar->rename("home");
    EXPECT_EQ(prompts.title(), "Rename Folder");
    EXPECT_EQ(prompts.confirmText(), "Rename");
    EXPECT_EQ(prompts.name(), "Home");
    prompts.setName("House");
    prompts.alertClosed(); // cancelled
    h.sidebar->newFolder();
    EXPECT_EQ(prompts.name(), "");
    h.sidebar->rename("home");
    prompts.setName("House");
    prompts.commit();
    EXPECT_EQ(h.model->folder("home")->name, "House");
}

// Create and Rename take a name only as typed: nothing but spaces, or a name past the limit,
// leaves Create off with the reason under the field, and pressing it (or Return) anyway changes
// nothing. A name in use says what it does.
TEST(FolderPrompts, TheNameFieldSaysWhyANameIsNotTaken) {
    SidebarHarness h(scenarioWith(books()));
    h.load();
    h.chatsAre(fiveChats());
    const std::string longest(200, 'a');
    const struct {
        organization::Prompt prompt;
        std::string typed;
        HomeOrganizationPromptTexts::NameCheck check;
    } cases[] = {
        {NewFolderPrompt{}, "", {false, "Enter a name for the folder."}},
        {NewFolderPrompt{}, "  \t ", {false, "Enter a name for the folder."}},
        {NewFolderPrompt{}, " Trips ", {true, ""}},
        {NewFolderPrompt{}, longest, {true, ""}},
        {NewFolderPrompt{},
         std::string(230, 'a'),
         {false, "A folder name can have at most 200 characters; this one has 230."}},
        {NewFolderPrompt{}, "wORK", {true, "\u201CWork\u201D exists: it opens."}},
        {NewFolderPrompt{"c5"},
         "home",
         {true, "\u201CHome\u201D exists: the chat is filed there."}},
        {RenameFolderPrompt{"home"}, "HOME", {true, ""}},
        {RenameFolderPrompt{"home"}, "Work", {true, "Another folder is named \u201CWork\u201D."}},
        {RenameFolderPrompt{"home"}, " ", {false, "Enter a name for the folder."}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HomeOrganizationPromptTexts::checkName(*h.model, c.prompt, c.typed), c.check)
            << c.typed;
    }

    HomeOrganizationPromptsState prompts;
    prompts.setOrganization(h.model.get());
    h.model->setPrompt(NewFolderPrompt{});
    EXPECT_FALSE(prompts.nameAccepted()) << "an empty field";
    QSignalSpy checked(&prompts, &HomeOrganizationPromptsState::nameCheckChanged);
    prompts.setName(QString(230, QLatin1Char('a')));
    EXPECT_FALSE(prompts.nameAccepted());
    EXPECT_FALSE(prompts.commit());
    EXPECT_TRUE(h.model->prompt()) << "the question stays";
    EXPECT_EQ(h.folderNames(), (std::vector<std::string>{"Work", "Home", "Play"}));
    prompts.setName(QString(231, QLatin1Char('a')));
    EXPECT_EQ(checked.count(), 2) << "the count in the note changed";
    prompts.setName(QStringLiteral("Trips"));
    EXPECT_TRUE(prompts.nameAccepted());
    EXPECT_EQ(prompts.nameNote(), "");
    EXPECT_TRUE(prompts.commit());
    EXPECT_EQ(h.folderNames(), (std::vector<std::string>{"Work", "Home", "Play", "Trips"}));
}

TEST(FolderPrompts, TheDescriptionSheet) {
    SidebarHarness h(scenarioWith(books()));
    h.load();
    HomeOrganizationPromptsState prompts;
    prompts.setOrganization(h.model.get());
    h.sidebar->describe("work");
    EXPECT_TRUE(prompts.sheetShown());
    EXPECT_FALSE(prompts.alertShown()) << "a description is never asked in the alert";
    EXPECT_EQ(prompts.description(), "");
    prompts.saveDescription(QString(400, QLatin1Char('x')));
    EXPECT_EQ(h.model->folder("work")->description, std::string(300, 'x'));
    EXPECT_EQ(prompts.description(), QString(300, QLatin1Char('x')));
    prompts.saveDescription(" \n ");
    EXPECT_EQ(h.model->folder("work")->description, std::nullopt) << "a blank removes it";
    // The sheet's closing clears its prompt; an alert's prompt that replaced it stays.
    h.model->setPrompt(RenameFolderPrompt{"work"});
    prompts.sheetClosed();
    EXPECT_TRUE(h.model->prompt());
    h.model->setPrompt(DescribeFolderPrompt{"work"});
    prompts.sheetClosed();
    EXPECT_EQ(h.model->prompt(), std::nullopt);
}

// ---- the divider ------------------------------------------------------------------------------

TEST(FolderSidebarDivider, ResizingAndHiding) {
    const struct {
        double zoom;
        std::vector<double> moves;
        double width;
        bool shown;
    } cases[] = {
        {1, {-10, -40}, 230, true}, // 190 proposed: the least width
        {1, {-69}, 230, true},      // 161
        {1, {-71}, 230, false},     // 159: hidden, width kept
        {1, {300}, 380, true},      // the cap
        {1.5, {30}, 250, true},     // 30 on screen is 20 at zoom 1.5
        {1, {0.5}, 230.5, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        FolderHarness h;
        HomeFolderDividerState divider;
        divider.setOrganization(h.model.get());
        divider.setZoom(c.zoom);
        for (double m : c.moves) {
            divider.moved(m);
        }
        EXPECT_EQ(h.model->sidebarWidth(), c.width);
        EXPECT_EQ(h.model->sidebarShown(), c.shown);
        divider.ended();
        EXPECT_FALSE(divider.dragging());
    }
}

TEST(FolderSidebarDivider, TheWidthIsSavedOnceADragEndsAndKeptForTheNextLaunch) {
    FolderHarness h;
    HomeFolderDividerState divider;
    divider.setOrganization(h.model.get());
    divider.moved(40);
    divider.moved(70);
    EXPECT_EQ(h.model->sidebarWidth(), 300);
    const auto stored = [&] { return h.defaults.string("homeOrganization").value_or(""); };
    const auto storedWidth = [&]() -> std::optional<double> {
        boost::system::error_code error;
        const auto value = boost::json::parse(stored(), error);
        if (error || !value.is_object() || !value.as_object().contains("sidebarWidth")) {
            return std::nullopt;
        }
        return value.as_object().at("sidebarWidth").to_number<double>();
    };
    EXPECT_NE(storedWidth(), 300) << "nothing is written during the drag";
    divider.ended();
    EXPECT_EQ(storedWidth(), 300);
    // A second drag measures from where the first left the width.
    divider.moved(-20);
    EXPECT_EQ(h.model->sidebarWidth(), 280);
    divider.ended();

    // Hiding saves at once; the rest of that drag changes and writes nothing.
    divider.moved(-200);
    EXPECT_FALSE(h.model->sidebarShown());
    h.defaults.set("homeOrganization", "written elsewhere");
    divider.moved(-250);
    divider.ended();
    EXPECT_EQ(stored(), "written elsewhere");

    h.defaults.remove("homeOrganization");
    h.model->setSidebarShown(true);
    divider.moved(20);
    divider.ended();
    HomeOrganization relaunched({&h.defaults, nullptr, &h.clock, h.waits});
    EXPECT_EQ(relaunched.sidebarWidth(), 300);
    EXPECT_TRUE(relaunched.sidebarShown());
}

} // namespace
} // namespace torvane::home::testing

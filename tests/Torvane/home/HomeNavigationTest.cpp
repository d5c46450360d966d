// Moving through the Home by keyboard and menu on the real Home model and the stand-in host:
// the open chat, previous and next, archiving the open chat and moving to its neighbour, asking
// to delete it, focus requests, the key table and its filter on real windows, leaving an empty
// text box when a row is clicked, and the menu commands' enabled rules and actions.

#include "Torvane/home/data/HomeNavigation.h"

#include "Torvane/home/window/HomeKeys.h"
#include "Torvane/home/window/HomeMenuCommands.h"
#include "tests/Torvane/home/HomeHarness.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

using namespace torvane;
using namespace torvane::home;
using namespace torvane::home::testing;

namespace {

// Key presses reach windows only in a GUI application, made before anything makes a plain one.
class GuiEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "torvane-home-navigation";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance()) {
            new QGuiApplication(argc, argv);
        }
    }
};
const auto* const gui = ::testing::AddGlobalTestEnvironment(new GuiEnvironment);

// A Home holding chats a, b, c listed in that order.
struct Listed {
    explicit Listed(std::vector<std::string> ids = {"a", "b", "c"},
                    std::map<std::string, ThreadState> threads = {}) {
        std::vector<ChatSummary> chats;
        for (const auto& id : ids) {
            chats.push_back(chatSummary(id));
        }
        h.chat.pushSnapshot(stateOf(chats, std::move(threads)));
        for (const auto& id : ids) {
            h.model->listed.push_back(h.itemOf(id));
        }
    }
    std::optional<std::string> open() {
        const auto item = HomeNavigation::openChat(*h.model);
        return item ? std::optional(item->id) : std::nullopt;
    }
    HomeHarness h;
};

// The zoom the keys and the menu read.
class Zoom : public QObject {
    Q_OBJECT
    Q_PROPERTY(double scale MEMBER scale NOTIFY changed)
    Q_PROPERTY(bool canZoomIn READ canZoomIn NOTIFY changed)
    Q_PROPERTY(bool canZoomOut READ canZoomOut NOTIFY changed)

public:
    double scale = 1;
    bool canZoomIn() const { return scale < 2; }
    bool canZoomOut() const { return scale > 0.85; }
    Q_INVOKABLE void zoomIn() {
        scale = std::min(2.0, scale + 0.25);
        emit changed();
    }
    Q_INVOKABLE void zoomOut() {
        scale = std::max(0.85, scale - 0.15);
        emit changed();
    }
    Q_INVOKABLE void reset() {
        scale = 1;
        emit changed();
    }

signals:
    void changed();
};

} // namespace

TEST(HomeNavigationTest, NeighborIsTheNextElseThePreviousElseNone) {
    struct Case {
        std::vector<int> items;
        std::size_t index;
        std::optional<int> neighbor;
    };
    for (const auto& c : std::vector<Case>{{{1, 2, 3}, 0, 2},
                                           {{1, 2, 3}, 1, 3},
                                           {{1, 2, 3}, 2, 2},
                                           {{1}, 0, std::nullopt},
                                           {{1, 2}, 1, 1}}) {
        EXPECT_EQ(neighbor(c.items, c.index), c.neighbor) << c.index;
    }
}

TEST(HomeNavigationTest, ShowAdjacentStopsAtBothEndsAndFallsBackToTheLastListed) {
    struct Case {
        const char* name;
        std::optional<std::string> open; // none: the pane is closed
        int offset;
        std::optional<std::string> opens;
    };
    const std::vector<Case> cases = {
        {"next of the first", "a", 1, "b"},
        {"previous of the last", "c", -1, "b"},
        {"previous of the first stays", "a", -1, "a"},
        {"next of the last stays", "c", 1, "c"},
        {"pane closed, next", std::nullopt, 1, "c"},
        {"pane closed, previous", std::nullopt, -1, "c"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Listed l;
        if (c.open) {
            l.h.model->openThread(l.h.itemOf(*c.open));
        }
        const auto before = l.h.model->navigationRequest();
        HomeNavigation::showAdjacent(*l.h.model, c.offset);
        EXPECT_EQ(l.open(), c.opens);
        if (c.open != c.opens) {
            EXPECT_NE(l.h.model->navigationRequest(), before);
            EXPECT_EQ(l.h.model->navigationTargetID(), c.opens);
        }
    }
}

TEST(HomeNavigationTest, TheOpenChatMatchesByIdOrChatAndAFilteredOutOneCountsAsNone) {
    Listed l;
    auto& model = *l.h.model;
    // The open chat is not listed: both directions open the last listed item.
    model.openThread(l.h.itemOf("b"));
    model.listed = {l.h.itemOf("a"), l.h.itemOf("c")};
    HomeNavigation::showAdjacent(model, -1);
    EXPECT_EQ(l.open(), "c");

    // A listed item with the same chat under another id is the open chat.
    auto twin = l.h.itemOf("a");
    twin.id = "pending-a";
    model.listed = {l.h.itemOf("c"), twin, l.h.itemOf("b")};
    model.openThread(l.h.itemOf("a"));
    HomeNavigation::showAdjacent(model, 1);
    EXPECT_EQ(l.open(), "b");

    // Without a list the views wrote, the log's rows are the list.
    model.listed.clear();
    ASSERT_EQ(model.logModel()->count(), 3);
    model.closeThread();
    HomeNavigation::showAdjacent(model, 1);
    EXPECT_EQ(l.open(), model.logModel()->items().back().id);

    // An empty list opens nothing.
    Listed none(std::vector<std::string>{});
    HomeNavigation::showAdjacent(*none.h.model, 1);
    EXPECT_EQ(none.open(), std::nullopt);
}

TEST(HomeNavigationTest, ArchivingTheOpenChatHidesItOffersUndoAndOpensItsNeighbour) {
    struct Case {
        const char* name;
        std::vector<std::string> ids;
        std::optional<std::string> open;
        std::optional<std::string> opens; // none: nothing open afterwards
    };
    const std::vector<Case> cases = {
        {"the middle one opens the next", {"a", "b", "c"}, "b", "c"},
        {"the last one opens the previous", {"a", "b", "c"}, "c", "b"},
        {"a lone item opens nothing", {"a"}, "a", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Listed l(c.ids);
        auto& model = *l.h.model;
        model.openThread(l.h.itemOf(*c.open));
        ASSERT_TRUE(HomeNavigation::canArchiveOpenChat(model));
        HomeNavigation::archiveOpenChat(model);
        EXPECT_TRUE(model.chat().isHidden(*c.open));
        ASSERT_TRUE(model.undo());
        EXPECT_EQ(model.undo()->text, "Archived");
        EXPECT_EQ(l.open(), c.opens);
    }

    // With the pane closed nothing is archived, and previous and next both open the last item.
    for (const int offset : {-1, 1}) {
        Listed l;
        EXPECT_FALSE(HomeNavigation::canArchiveOpenChat(*l.h.model));
        HomeNavigation::archiveOpenChat(*l.h.model);
        EXPECT_FALSE(l.h.model->undo());
        HomeNavigation::showAdjacent(*l.h.model, offset);
        EXPECT_EQ(l.open(), "c");
    }
}

TEST(HomeNavigationTest, RunningUnchattedAndArchivedChatsCannotBeArchived) {
    Listed l({"a", "running", "hidden"}, {{"running", thread(ThreadPhase::executing)}});
    auto& model = *l.h.model;
    model.chat().hide("hidden", true);
    auto pending = l.h.itemOf("a");
    pending.chatID.reset();
    struct Case {
        const char* name;
        HomeItem item;
        bool can;
    };
    for (const auto& c : std::vector<Case>{{"idle", l.h.itemOf("a"), true},
                                           {"running", l.h.itemOf("running"), false},
                                           {"archived", l.h.itemOf("hidden"), false},
                                           {"no chat yet", pending, false}}) {
        EXPECT_EQ(HomeNavigation::canArchive(model, c.item), c.can) << c.name;
    }
    model.openThread(l.h.itemOf("running"));
    HomeNavigation::archiveOpenChat(model);
    EXPECT_FALSE(model.chat().isHidden("running"));
    EXPECT_EQ(l.open(), "running");
}

TEST(HomeNavigationTest, AskingToDeleteNeedsAnOpenChatWithAChatAndFocusRequestsAreFresh) {
    Listed l;
    auto& model = *l.h.model;
    HomeNavigation::askToDeleteOpenChat(model);
    EXPECT_FALSE(model.deleting());
    model.openThread(l.h.itemOf("b"));
    HomeNavigation::askToDeleteOpenChat(model);
    ASSERT_TRUE(model.deleting());
    EXPECT_EQ(model.deleting()->id, "b");

    model.focus(HomeFocus::Box::search);
    const auto first = HomeNavigation::focusRequest(model, HomeFocus::Box::search);
    model.focus(HomeFocus::Box::search);
    const auto second = HomeNavigation::focusRequest(model, HomeFocus::Box::search);
    ASSERT_TRUE(first && second);
    EXPECT_NE(*first, *second);
    EXPECT_EQ(HomeNavigation::focusRequest(model, HomeFocus::Box::reply), std::nullopt);
}

// ---- keys --------------------------------------------------------------------------------------

TEST(HomeKeysTest, TheKeyTable) {
    const auto ctrl = Qt::ControlModifier;
    const auto none = Qt::NoModifier;
    HomeKeyContext idle;
    HomeKeyContext open = idle;
    open.showsThread = open.hasOpenChat = open.openChatHasChat = open.canArchiveOpenChat = true;
    open.offersUndo = true;
    open.canZoomIn = true;
    auto typing = open;
    typing.box = HomeTextBox::multiLine;
    auto field = open;
    field.box = HomeTextBox::singleLine;
    auto composing = open;
    composing.box = HomeTextBox::composing;
    auto editing = typing;
    editing.editsSelectedItem = true;
    auto atLargest = open;
    atLargest.canZoomIn = false;
    auto running = open;
    running.canArchiveOpenChat = false;
    auto noChat = open;
    noChat.openChatHasChat = false;
    // A row of a list has the keyboard: the sidebar's (arrows and Return), a card of the log
    // other than the open one (Return opens it).
    auto onRow = open;
    onRow.focusAnswersArrows = onRow.focusAnswersReturn = true;
    auto onCard = open;
    onCard.focusAnswersReturn = true;

    struct Case {
        const char* name;
        HomeKeyPress press;
        HomeKeyContext context;
        HomeKeyDecision decision;
    };
    const auto act = [](const char* name) { return HomeKeyDecision{true, name}; };
    const HomeKeyDecision pass;
    const HomeKeyDecision swallow{true, std::nullopt};
    const std::vector<Case> cases = {
        {"ctrl = zooms in", {Qt::Key_Equal, ctrl}, open, act("zoom_in")},
        {"ctrl = while typing", {Qt::Key_Equal, ctrl}, typing, act("zoom_in")},
        {"ctrl = at the largest step", {Qt::Key_Equal, ctrl}, atLargest, pass},
        {"escape leaves a text box", {Qt::Key_Escape, none}, typing, act("leave_box")},
        {"escape stays in a one-line field", {Qt::Key_Escape, none}, field, pass},
        {"escape stays while composing", {Qt::Key_Escape, none}, composing, pass},
        {"escape stays in an inline edit", {Qt::Key_Escape, none}, editing, pass},
        {"escape closes the chat", {Qt::Key_Escape, none}, open, act("close_chat")},
        {"escape with nothing open", {Qt::Key_Escape, none}, idle, pass},
        {"up", {Qt::Key_Up, none}, open, act("previous_chat")},
        {"down", {Qt::Key_Down, none}, idle, act("next_chat")},
        {"down held", {Qt::Key_Down, none, true}, open, swallow},
        {"shift up", {Qt::Key_Up, Qt::ShiftModifier}, open, pass},
        {"keypad down", {Qt::Key_Down, Qt::KeypadModifier}, open, act("next_chat")},
        {"return replies", {Qt::Key_Return, none}, open, act("reply")},
        {"keypad enter replies", {Qt::Key_Enter, Qt::KeypadModifier}, noChat, act("reply")},
        {"return with nothing open", {Qt::Key_Return, none}, idle, pass},
        {"alt return", {Qt::Key_Return, Qt::AltModifier}, open, pass},
        {"ctrl backspace deletes", {Qt::Key_Backspace, ctrl}, open, act("delete_chat")},
        {"ctrl backspace without a chat", {Qt::Key_Backspace, ctrl}, noChat, pass},
        {"backspace alone", {Qt::Key_Backspace, none}, open, pass},
        {"e archives", {Qt::Key_E, none}, open, act("archive")},
        {"e held", {Qt::Key_E, none, true}, open, swallow},
        {"shift e", {Qt::Key_E, Qt::ShiftModifier}, open, pass},
        {"e on a running chat", {Qt::Key_E, none}, running, pass},
        {"ctrl z undoes", {Qt::Key_Z, ctrl}, open, act("undo")},
        {"ctrl z without an offer", {Qt::Key_Z, ctrl}, idle, pass},
        {"ctrl shift z", {Qt::Key_Z, ctrl | Qt::ShiftModifier}, open, pass},
        {"typing e", {Qt::Key_E, none}, typing, pass},
        {"typing down", {Qt::Key_Down, none}, typing, pass},
        {"typing return", {Qt::Key_Return, none}, typing, pass},
        {"typing ctrl backspace", {Qt::Key_Backspace, ctrl}, typing, pass},
        {"typing ctrl z", {Qt::Key_Z, ctrl}, typing, pass},
        {"another key", {Qt::Key_X, none}, open, pass},
        {"down on a row", {Qt::Key_Down, none}, onRow, pass},
        {"up on a row", {Qt::Key_Up, none}, onRow, pass},
        {"return on a row", {Qt::Key_Return, none}, onRow, pass},
        {"e on a row", {Qt::Key_E, none}, onRow, act("archive")},
        {"return on another card", {Qt::Key_Return, none}, onCard, pass},
        {"down on another card", {Qt::Key_Down, none}, onCard, act("next_chat")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HomeKeys::decide(c.press, c.context), c.decision) << c.name;
    }
}

TEST(HomeKeysTest, PressesOfTheHomeWindowActAndReportOthersGoOn) {
    Listed l;
    auto& model = *l.h.model;
    QWindow home;
    QWindow settings;
    Zoom zoom;
    HomeKeys keys;
    keys.setModel(&model);
    keys.setWindow(&home);
    keys.setZoom(&zoom);
    const auto press = [](QWindow& window, int key, Qt::KeyboardModifiers modifiers = {}) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers);
        QCoreApplication::sendEvent(&window, &event);
        return event.isAccepted();
    };

    press(home, Qt::Key_Down);
    EXPECT_EQ(l.open(), "c");
    press(home, Qt::Key_Up);
    EXPECT_EQ(l.open(), "b");
    press(home, Qt::Key_E);
    EXPECT_TRUE(model.chat().isHidden("b"));
    EXPECT_EQ(l.open(), "c");
    press(home, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_FALSE(model.chat().isHidden("b"));
    EXPECT_FALSE(model.undo());
    press(home, Qt::Key_Backspace, Qt::ControlModifier);
    ASSERT_TRUE(model.deleting());
    EXPECT_EQ(model.deleting()->id, "c");
    press(home, Qt::Key_Equal, Qt::ControlModifier);
    EXPECT_EQ(zoom.scale, 1.25);

    // Another window of the app, a covered Home and a Home without its window take nothing.
    press(settings, Qt::Key_Escape);
    EXPECT_TRUE(model.showsThread());
    keys.setCovered(true);
    press(home, Qt::Key_Escape);
    EXPECT_TRUE(model.showsThread());
    keys.setCovered(false);
    press(home, Qt::Key_Escape);
    EXPECT_FALSE(model.showsThread());

    std::vector<std::string> ids;
    for (const auto& p : l.h.chat.recorded("ui_action")) {
        ids.push_back(std::string(p.at("controlId").as_string()));
    }
    EXPECT_EQ(ids,
              (std::vector<std::string>{"HomeKeys.next_chat", "HomeKeys.previous_chat",
                                        "HomeKeys.archive", "HomeKeys.undo", "HomeKeys.delete_chat",
                                        "HomeKeys.zoom_in", "HomeKeys.close_chat"}));
    for (const auto& p : l.h.chat.recorded("ui_action")) {
        EXPECT_EQ(p.at("surface"), "home");
    }
}

// Whatever opens over the Home window covers it, a tooltip aside: a popup, a menu, a dialog.
TEST(HomeKeysTest, AnOpenPopupMenuOrDialogCoversTheWindowButATooltipDoesNot) {
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(R"(
        import QtQuick
        import QtQuick.Controls
        ApplicationWindow {
            width: 400
            height: 300
            Popup { objectName: "popup"; width: 50; height: 50 }
            Menu { objectName: "menu"; MenuItem { text: "Item" } }
            Dialog { objectName: "dialog"; modal: true; title: "Sure?" }
            ToolTip { objectName: "tooltip"; text: "Tip" }
        })",
                      QUrl());
    std::unique_ptr<QObject> root(component.create());
    auto* window = qobject_cast<QQuickWindow*>(root.get());
    ASSERT_TRUE(window) << component.errorString().toStdString();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    EXPECT_FALSE(HomeKeys::popupOpen(window));
    EXPECT_FALSE(HomeKeys::popupOpen(nullptr));

    const std::vector<std::pair<const char*, bool>> cases = {
        {"popup", true}, {"menu", true}, {"dialog", true}, {"tooltip", false}};
    for (const auto& [name, covers] : cases) {
        SCOPED_TRACE(name);
        auto* popup = root->findChild<QObject*>(name);
        ASSERT_TRUE(popup);
        QMetaObject::invokeMethod(popup, "open");
        ASSERT_TRUE(QTest::qWaitFor([&] { return popup->property("opened").toBool(); }));
        EXPECT_EQ(HomeKeys::popupOpen(window), covers);
        QMetaObject::invokeMethod(popup, "close");
        ASSERT_TRUE(QTest::qWaitFor([&] { return !popup->property("visible").toBool(); }));
        EXPECT_FALSE(HomeKeys::popupOpen(window)) << "closed, it covers nothing";
    }
}

// A click on a row of the Home's lists takes the focus out of an empty box only: an editable
// box (the composer or the search field) that holds text keeps it, and so does anything else.
TEST(HomeKeysTest, LeavingTheEmptyBoxTakesTheFocusOnlyFromAnEmptyEditableBox) {
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(R"(
        import QtQuick
        Window {
            width: 300
            height: 200
            TextEdit { objectName: "composer"; width: 100; height: 20 }
            TextInput { objectName: "search"; y: 30; width: 100; height: 20 }
            TextEdit { objectName: "readOnly"; y: 60; width: 100; height: 20; readOnly: true }
            Item { objectName: "row"; y: 90; width: 100; height: 20; activeFocusOnTab: true }
        })",
                      QUrl());
    std::unique_ptr<QObject> root(component.create());
    auto* window = qobject_cast<QQuickWindow*>(root.get());
    ASSERT_TRUE(window) << component.errorString().toStdString();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));

    struct Case {
        const char* focused;
        const char* text;
        bool leaves;
    };
    const std::vector<Case> cases = {
        {"composer", "", true}, {"composer", "a", false}, {"search", "", true},
        {"search", "a", false}, {"readOnly", "", false},  {"row", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.focused) + " holding \"" + c.text + "\"");
        auto* item = root->findChild<QQuickItem*>(c.focused);
        ASSERT_TRUE(item);
        if (item->metaObject()->indexOfProperty("text") >= 0) {
            item->setProperty("text", QString::fromUtf8(c.text));
        }
        item->forceActiveFocus();
        ASSERT_EQ(window->activeFocusItem(), item);
        HomeKeys::leaveEmptyBox(window);
        EXPECT_EQ(window->activeFocusItem() != item, c.leaves);
    }
    // No window, or a window that is no Qt Quick window, is left alone.
    HomeKeys::leaveEmptyBox(nullptr);
    QWindow plain;
    HomeKeys::leaveEmptyBox(&plain);
}

// ---- menu commands -----------------------------------------------------------------------------

TEST(HomeMenuCommandsTest, ItemsAreEnabledByTheFocusedHomeItsPaneAndTheZoom) {
    HomeMenuState noHome;
    noHome.canZoomIn = noHome.canZoomOut = true;
    noHome.actualSize = false;
    HomeMenuState closed;
    closed.hasHome = true;
    closed.canZoomIn = closed.canZoomOut = true;
    HomeMenuState open = closed;
    open.showsThread = true;
    HomeMenuState largest = open;
    largest.canZoomIn = false;
    largest.actualSize = false;
    HomeMenuState smallest = open;
    smallest.canZoomOut = false;
    smallest.actualSize = false;

    struct Case {
        HomeMenuState state;
        const char* name;
        std::vector<std::string> enabled;
    };
    const std::vector<Case> cases = {
        {noHome, "no Home in focus", {"new_chat"}},
        {closed,
         "pane closed at actual size",
         {"new_chat", "search", "zoom_in", "zoom_out", "previous_chat", "next_chat"}},
        {open,
         "pane open",
         {"new_chat", "search", "zoom_in", "zoom_out", "previous_chat", "next_chat", "reply",
          "archive", "delete_chat", "close_chat"}},
        {largest,
         "largest zoom",
         {"new_chat", "search", "zoom_out", "actual_size", "previous_chat", "next_chat", "reply",
          "archive", "delete_chat", "close_chat"}},
        {smallest,
         "smallest zoom",
         {"new_chat", "search", "zoom_in", "actual_size", "previous_chat", "next_chat", "reply",
          "archive", "delete_chat", "close_chat"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> enabled;
        for (const auto& item : HomeMenuCommands::items()) {
            if (!item.action.empty() && HomeMenuCommands::enabled(item.action, c.state)) {
                enabled.push_back(item.action);
            }
        }
        EXPECT_EQ(enabled, c.enabled) << c.name;
    }
    // The ellipsis of "Delete Chat…" is the one character.
    const auto& all = HomeMenuCommands::items();
    EXPECT_TRUE(std::any_of(all.begin(), all.end(),
                            [](const auto& i) { return i.title == "Delete Chat\u2026"; }));
}

TEST(HomeMenuCommandsTest, CommandsActOnTheFocusedHomeAndReportAsMenuActions) {
    Listed l;
    auto& model = *l.h.model;
    Zoom zoom;
    HomeMenuCommands commands;
    commands.setModel(&model);
    commands.setZoom(&zoom);
    int opened = 0;
    QObject::connect(&commands, &HomeMenuCommands::openHomeRequested, [&] { ++opened; });

    // Without a focused Home only "New Chat" acts; it asks the session's Home for its box.
    commands.trigger("search");
    EXPECT_FALSE(model.focused());
    commands.trigger("new_chat");
    EXPECT_EQ(opened, 1);
    ASSERT_TRUE(model.focused());
    EXPECT_EQ(model.focused()->box, HomeFocus::Box::newChat);

    const int before = commands.revision();
    commands.setHome(&model);
    EXPECT_GT(commands.revision(), before);
    commands.trigger("search");
    EXPECT_EQ(model.focused()->box, HomeFocus::Box::search);
    commands.trigger("next_chat");
    EXPECT_EQ(l.open(), "c");
    EXPECT_TRUE(commands.isEnabled("archive"));
    commands.trigger("archive");
    EXPECT_TRUE(model.chat().isHidden("c"));
    EXPECT_EQ(l.open(), "b");
    commands.trigger("zoom_in");
    EXPECT_EQ(zoom.scale, 1.25);
    EXPECT_TRUE(commands.isEnabled("actual_size"));
    commands.trigger("actual_size");
    EXPECT_EQ(zoom.scale, 1);
    commands.trigger("close_chat");
    EXPECT_FALSE(model.showsThread());
    EXPECT_FALSE(commands.isEnabled("reply"));

    std::vector<std::string> ids;
    for (const auto& p : l.h.chat.recorded("ui_action")) {
        EXPECT_EQ(p.at("surface"), "menu");
        ids.push_back(std::string(p.at("controlId").as_string()));
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"HomeCommands.new_chat", "HomeCommands.search",
                                             "HomeCommands.next_chat", "HomeCommands.archive",
                                             "HomeCommands.zoom_in", "HomeCommands.actual_size",
                                             "HomeCommands.close_chat"}));
}

#include "HomeNavigationTest.moc"

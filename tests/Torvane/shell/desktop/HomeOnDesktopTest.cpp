// The Home of the real app on the test desktop, used as a person, a screen reader or an agent
// uses it: keys pressed with XTEST, controls read and pressed through our AT-SPI backend. The
// app runs in this process on the session's harness (the stand-in host holds a few chats), so
// each press is checked by what it did to the app.

#include "Torvane/capture/RecordingModel.h"
#include "Torvane/home/data/HomeClock.h"
#include "Torvane/home/data/HomeNavigation.h"
#include "Torvane/home/log/HomeLog.h"
#include "Torvane/home/window/HomeKeys.h"
#include "Torvane/kit/AppStyle.h"
#include "Torvane/kit/FeedbackRequests.h"
#include "Torvane/kit/MessageLinks.h"
#include "Torvane/kit/Theme.h"
#include "Torvane/meetings/MeetingRecorder.h"
#include "Torvane/permissions/PermissionsModel.h"
#include "Torvane/shell/AppShell.h"
#include "platform/input/InputDesktop.h"
#include "platform/permissions/PermissionChecks.h"
#include "platform/workspace/Workspace.h"
#include "tests/Torvane/shell/AppHarness.h"
#include "tests/desktop/PeerApp.h"
#include "tests/desktop/ScreenReader.h"
#include "tests/desktop/ScreenTree.h"

#include <QAccessible>
#include <QApplication>
#include <QColor>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGlyphRun>
#include <QImage>
#include <QKeyEvent>
#include <QMimeData>
#include <QQmlExtensionPlugin>
#include <QQuickTextDocument>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimeZone>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <set>

Q_IMPORT_QML_PLUGIN(Torvane_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_RunsPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_PermissionsPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_Settings_SectionsPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_SettingsPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_Onboarding_AnchorsPlugin)

using namespace torvane;
using namespace torvane::shell;
using namespace torvane::shell::testing;
using platform::ax::AXError;
using session::AppPhase;
using torvane::testing::Heard;
using torvane::testing::itemsWhere;
using torvane::testing::ScreenReader;
using torvane::testing::walkScreen;

namespace {

constexpr const char* mainTitle = "Torvane";

// Keysyms of the keys the tests press.
constexpr std::uint32_t down = 0xff54;
constexpr std::uint32_t escape = 0xff1b;
constexpr std::uint32_t backspace = 0xff08;
constexpr std::uint32_t controlL = 0xffe3;
constexpr std::uint32_t shiftL = 0xffe1;
constexpr std::uint32_t tab = 0xff09;
constexpr std::uint32_t returnKey = 0xff0d;
constexpr std::uint32_t up = 0xff52;

// A time on the harness's clock `days` days before its today, at `hour` local time, as ISO text.
std::string dayAt(const identity::Clock& clock, int days, int hour) {
    const auto now = QDateTime::fromSecsSinceEpoch(identity::unixSeconds(clock.now()));
    return QDateTime(now.date().addDays(-days), QTime(hour, 0))
        .toUTC()
        .toString(Qt::ISODate)
        .toStdString();
}

// One chat of the stand-in host, with its first message (the user's) and, when `ran`, a run
// that finished with `runText`, so that its card shows the run's outcome rather than the user's
// waiting message.
std::string chat(const std::string& id, const std::string& title, const std::string& at,
                 const std::string& text, bool ran = false, const std::string& runText = "Done.") {
    const auto message = R"({"id": ")" + id + R"(-m1", "role": "user", "text": )" +
                         boost::json::serialize(boost::json::value(text)) + R"(, "createdAt": ")" +
                         at + R"(", "capturedLocalTime": "09:00"})";
    std::string revisions;
    if (ran) {
        revisions = R"(, "revisions": [{"kind": "execution", "revision": 1, "shortLabel": ")" +
                    title + R"(", "executionId": "run-)" + id +
                    R"(", "status": "succeeded", "createdAt": ")" + at + R"(", "completedAt": ")" +
                    at + R"(", "text": )" + boost::json::serialize(boost::json::value(runText)) +
                    "}]";
    }
    return R"({"id": ")" + id + R"(", "title": ")" + title + R"(", "createdAt": ")" + at +
           R"(", "updatedAt": ")" + at +
           R"(", "engagements": [], "entries": [], "isUnread": false, "textedAt": [], "messages": [)" +
           message + "]" + revisions + "}";
}

// Counts the releases of each key that reach a window of the app: a key posted on the desktop has
// been handled once its release has arrived.
class KeysArriving : public QObject {
public:
    KeysArriving() { QCoreApplication::instance()->installEventFilter(this); }
    ~KeysArriving() override { QCoreApplication::instance()->removeEventFilter(this); }
    int released(std::uint32_t keysym) const {
        const auto it = released_.find(keysym);
        return it == released_.end() ? 0 : it->second;
    }
    // Every release, whatever the key: Shift turns Tab into another key symbol.
    int total() const { return total_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyRelease && qobject_cast<QWindow*>(watched)) {
            ++released_[static_cast<QKeyEvent*>(event)->nativeVirtualKey()];
            ++total_;
        }
        return false;
    }

private:
    std::map<std::uint32_t, int> released_;
    int total_ = 0;
};

class HomeInApp : public ::testing::Test {
protected:
    ScreenReader reader;
    KeysArriving keys;
    std::unique_ptr<AppHarness> a;
    // The Home opens on its dock page; the tests of the log leave it for the log of all chats,
    // as the sidebar's "All chats" does.
    bool showsLog = true;

    // The app signed in and ready, its Home showing the chats of `chats` (the stand-in's
    // "chat" section members after "agent"), its keys going to the main window.
    void launch(const std::function<std::string(const identity::Clock&)>& chats,
                std::function<void(AppDelegate::Dependencies&)> adjust = {}) {
        a = std::make_unique<AppHarness>([&](AppDelegate::Dependencies& d) {
            d.defaults->set("hasCompletedOnboarding", true);
            if (adjust) {
                adjust(d);
            }
        });
        a->harness.writeScenario(R"({"chat": {"agent": false, )" + chats(a->harness.clock) + "}}");
        a->harness.storeSignIn("u1", true);
        QSignalSpy launched(a->delegate.get(), &AppDelegate::launched);
        a->app->start({}, false);
        ASSERT_TRUE(spinUntil([&] { return launched.count() == 1; }));
        ASSERT_EQ(a->session().phase(), AppPhase::ready)
            << a->session().startupErrorText().toStdString();
        a->probe().setRuntimeConnected(true);
        if (showsLog) {
            a->session().home()->setShowsDock(false);
        }
        a->app->show("main");
        // The keys go to the active window; a window manager that was still starting may have
        // left the new window without the focus, so it is asked for again until it has it.
        ASSERT_TRUE(spinUntil([&] {
            auto* w = a->app->window("main");
            if (w && !w->isActive()) {
                w->requestActivate();
            }
            return w && w->isActive();
        })) << "the main window never became active";
    }
    void TearDown() override {
        if (a) {
            a->app->quit();
            EXPECT_TRUE(spinUntil([&] { return a->exits == 1; }));
            a.reset();
        }
    }

    home::HomeModel& home() { return *a->session().home(); }
    std::string openItem() {
        const auto open = home::HomeNavigation::openChat(home());
        return open ? open->id : std::string("none");
    }
    QQuickWindow* mainWindow() { return qobject_cast<QQuickWindow*>(a->app->window("main")); }

    // The first element of this role and name of which `holds` is true, once there is one.
    std::optional<Heard> find(const std::string& role, const std::string& name,
                              const std::function<bool(const Heard&)>& holds = {}) {
        std::optional<Heard> found;
        spinUntil([&] {
            for (auto& e : reader.elements(mainTitle)) {
                if ((role.empty() || e.role == role) && e.name == name && (!holds || holds(e))) {
                    found = std::move(e);
                    return true;
                }
            }
            return false;
        });
        return found;
    }
    // The element, which must be there.
    Heard need(const std::string& role, const std::string& name,
               const std::function<bool(const Heard&)>& holds = {}) {
        auto e = find(role, name, holds);
        if (!e) {
            std::string has;
            for (const auto& other : reader.elements(mainTitle)) {
                has += "\n  " + other.role + " \"" + other.name + "\"" +
                       (other.has("showing") ? " (showing)" : "");
            }
            ADD_FAILURE() << "no " << role << " \"" << name
                          << "\" as expected; the window has:" << has;
            return {};
        }
        return *e;
    }
    // Whether no element of this role and name shows, once none does.
    bool gone(const std::string& role, const std::string& name) {
        return spinUntil([&] {
            for (const auto& e : reader.elements(mainTitle)) {
                if (e.role == role && e.name == name && e.has("showing")) {
                    return false;
                }
            }
            return true;
        });
    }
    void press(const Heard& e) { EXPECT_EQ(reader.act(e, "AXPress"), AXError::success) << e.name; }
    // Saves the main window as build/screenshots/home-<name>.png, for a person to look at.
    void picture(const std::string& name) {
        QCoreApplication::processEvents();
        const auto dir = QString::fromLocal8Bit(qgetenv("TORVANE_BINARY_DIR")) + "/screenshots";
        QDir().mkpath(dir);
        EXPECT_TRUE(mainWindow()->grabWindow().save(dir + "/home-" + QString::fromStdString(name) +
                                                    ".png"));
    }
    static bool showing(const Heard& e) { return e.has("showing"); }
    std::string attribute(const Heard& e, const char* name) {
        return reader.offThread<std::string>([&] {
            const auto value = reader.bus().copyAttributeValue(e.element, name);
            auto* s = platform::ax::asString(value.value);
            return s ? *s : std::string();
        });
    }

    // Presses and releases a key as the user does, holding Control around it when asked.
    void key(std::uint32_t keysym, bool control = false) {
        auto& input = *platform::desktopBackends().input;
        const auto route = platform::input::Route::toGlobal();
        if (control) {
            ASSERT_FALSE(input.postKey(route, {controlL, true, 0}));
        }
        const int before = keys.released(keysym);
        ASSERT_FALSE(input.postKey(route, {keysym, true, 0})) << keysym;
        ASSERT_FALSE(input.postKey(route, {keysym, false, 0})) << keysym;
        if (control) {
            ASSERT_FALSE(input.postKey(route, {controlL, false, 0}));
        }
        ASSERT_TRUE(spinUntil([&] { return keys.released(keysym) > before; }))
            << "the key never reached the app: " << keysym;
    }
    // Presses and releases a key while `modifier` (a key symbol: Shift, Control) is held, and
    // waits until both releases have reached the app.
    void keyWith(std::uint32_t keysym, std::uint32_t modifier) {
        auto& input = *platform::desktopBackends().input;
        const auto route = platform::input::Route::toGlobal();
        const int before = keys.total();
        ASSERT_FALSE(input.postKey(route, {modifier, true, 0}));
        ASSERT_FALSE(input.postKey(route, {keysym, true, 0})) << keysym;
        ASSERT_FALSE(input.postKey(route, {keysym, false, 0})) << keysym;
        ASSERT_FALSE(input.postKey(route, {modifier, false, 0}));
        ASSERT_TRUE(spinUntil([&] { return keys.total() >= before + 2; }))
            << "the key never reached the app: " << keysym;
    }
    // The element a screen reader hears as focused in the window; none while none is.
    // The innermost one: Qt also says a list or group around the focused control is focused.
    std::optional<Heard> focusedNode(const std::string& window = mainTitle) {
        return torvane::testing::focusedNode(reader, window);
    }
    // The accessible name of the item that has the keyboard in the main window, as the user
    // sees it focused.
    std::string focusedItemName() {
        auto* item = mainWindow()->activeFocusItem();
        if (!item) {
            return {};
        }
        auto* iface = QAccessible::queryAccessibleInterface(item);
        return iface ? iface->text(QAccessible::Name).toStdString() : std::string();
    }
    // Clicks the middle of an element with the left button.
    void click(const Heard& e) { ASSERT_NO_FATAL_FAILURE(pointerTo(middle(e), true)); }
    decltype(platform::input::MouseEvent::point) middle(const Heard& e) {
        const auto frame = reader.offThread<platform::ax::Rect>([&] {
            auto value = reader.bus().copyAttributeValue(e.element, "AXFrame");
            auto* r = value.value ? std::get_if<platform::ax::Rect>(&*value.value) : nullptr;
            return r ? *r : platform::ax::Rect{};
        });
        return {frame.x + frame.width / 2, frame.y + frame.height / 2};
    }
    // Moves the pointer onto a point of an item of the app, as the user's hand does; with
    // `press`, clicks there with the left button.
    void pointAt(const QQuickItem* item, qreal x, qreal y, bool press = false) {
        const auto at = item->window()->mapToGlobal(item->mapToScene(QPointF(x, y)));
        ASSERT_NO_FATAL_FAILURE(pointerTo({at.x(), at.y()}, press));
    }
    // Moves the pointer onto the middle of an element, as the user's hand does.
    void hover(const Heard& e) { ASSERT_NO_FATAL_FAILURE(pointerTo(middle(e), false)); }
    // Moves the pointer to a point of the screen; with `press`, clicks there with the left button.
    void pointerTo(decltype(platform::input::MouseEvent::point) at, bool press) {
        using Type = platform::input::MouseEventType;
        std::vector<Type> types{Type::mouseMoved};
        if (press) {
            types.insert(types.end(), {Type::leftMouseDown, Type::leftMouseUp});
        }
        for (auto type : types) {
            platform::input::MouseEvent m;
            m.type = type;
            m.point = at;
            ASSERT_FALSE(platform::desktopBackends().input->postMouse(
                platform::input::Route::toGlobal(), m));
        }
    }
};

std::string twoChats(const identity::Clock& clock) {
    return R"("chats": [)" + chat("chat-a", "Plan the offsite", dayAt(clock, 0, 9), "Plan it") +
           "," + chat("chat-b", "Book flights", dayAt(clock, 0, 10), "Book them") + "]";
}

TEST_F(HomeInApp, KeysActOnlyWhileNothingCoversTheHome) {
    launch(twoChats);
    need("AXButton", "Plan the offsite");
    need("AXButton", "Book flights");

    // An open menu of the menu bar takes Down for itself: no chat opens.
    press(need("AXMenuItem", "Chat"));
    need("AXMenuItem", "Previous Chat", showing);
    key(down);
    EXPECT_EQ(openItem(), "none") << "Down moved in the menu, not through the chats";
    key(escape);
    ASSERT_TRUE(gone("AXMenuItem", "Previous Chat"));
    EXPECT_EQ(openItem(), "none") << "Escape closed the menu only";

    // Uncovered, Down opens the last listed chat.
    key(down);
    ASSERT_TRUE(spinUntil([&] { return openItem() != "none"; })) << "Down opened no chat";
    const auto opened = openItem();

    // Once the opened thread shows its message, a text box of it that took the keyboard lets it
    // go on Escape.
    const std::function<bool(QQuickItem*)> showsMessage = [&](QQuickItem* item) {
        if (QString::fromLatin1(item->metaObject()->className())
                .startsWith(QLatin1String("ChatMessageView"))) {
            return true;
        }
        const auto children = item->childItems();
        return std::any_of(children.begin(), children.end(), showsMessage);
    };
    ASSERT_TRUE(spinUntil([&] { return showsMessage(mainWindow()->contentItem()); }))
        << "the opened thread never showed its message";
    if (home::HomeKeys::textBox(mainWindow()->activeFocusItem()) != home::HomeTextBox::none) {
        key(escape);
    }
    ASSERT_EQ(openItem(), opened);

    // The delete confirmation covers the Home: E archives nothing, Escape closes the dialog and
    // leaves the chat open.
    key(backspace, true);
    ASSERT_TRUE(spinUntil([&] { return home().deleting().has_value(); }));
    need("AXButton", "Delete", showing);
    key('e');
    EXPECT_FALSE(a->session().chats()->isHidden(opened));
    key(escape);
    ASSERT_TRUE(gone("AXButton", "Delete"));
    EXPECT_EQ(openItem(), opened) << "Escape closed the dialog, not the chat";

    // The Google Workspace reconnect sheet covers it too.
    torvane::contracts::CodingPath path;
    a->probe().apply(runtime::RuntimeEvent::decode(
        boost::json::parse(R"({"type": "workspace.updated", "snapshot": {"state":
            "reconnect_required", "email": "ada@example.com", "readGrants": ["gmail"],
            "writeGrants": [], "observers": {}}})"),
        path));
    need("AXButton", "Reconnect", showing);
    key(down);
    key('e');
    EXPECT_EQ(openItem(), opened);
    EXPECT_FALSE(a->session().chats()->isHidden(opened));
    press(need("AXButton", "Not Now", showing));
    ASSERT_TRUE(gone("AXButton", "Reconnect"));

    // And once nothing covers it, Escape closes the chat again.
    key(escape);
    EXPECT_TRUE(spinUntil([&] { return openItem() == "none"; }));
}

TEST_F(HomeInApp, MenusListTheirCommandsAndSeparatorsAndTheirItemsPress) {
    // A menu is no item: what draws its dividers is made in the menu's list when it draws.
    ViewMessages unplaced({QStringLiteral("not placed in the graphics scene")});
    launch(twoChats);
    need("AXButton", "Plan the offsite");
    const auto composerFocused = [&] {
        const auto box = find("", "Give Torvane a task\u2026");
        return box && box->has("focused");
    };
    // A menu's items are made when it first opens; its shortcuts act before that.
    key('n', true);
    EXPECT_TRUE(spinUntil(composerFocused)) << "Ctrl+N before any menu opened did nothing";
    key(escape);
    EXPECT_TRUE(spinUntil([&] { return !composerFocused(); }));

    press(need("AXMenuItem", "Chat"));
    need("AXMenuItem", "Previous Chat", showing);
    picture("menu-chat");
    std::vector<std::string> shown;
    for (const auto& e : reader.elements(mainTitle)) {
        // A divider is a separator, not an item without a name that screen readers list.
        EXPECT_FALSE(e.role == "AXMenuItem" && e.name.empty()) << "an item with no name";
        if (e.role == "AXMenuItem" && e.has("showing") && e.name != "Chat" && e.name != "Torvane" &&
            e.name != "File" && e.name != "Edit" && e.name != "View" && e.name != "Help") {
            shown.push_back(e.name);
        } else if (e.role == "AXSplitter" && e.has("showing")) {
            shown.emplace_back("-");
        }
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"Previous Chat", "Next Chat", "-", "Reply",
                                               "Archive", "Delete Chat\u2026", "-", "Close Chat"}));
    key(escape);
    EXPECT_TRUE(gone("AXMenuItem", "Previous Chat"));

    // "New Chat" puts the keyboard into "Give Torvane a task…", by the menu and by Ctrl+N.
    press(need("AXMenuItem", "File"));
    press(need("AXMenuItem", "New Chat", showing));
    EXPECT_TRUE(spinUntil(composerFocused)) << "New Chat left the focus where it was";
    key(escape); // the box lets the keyboard go
    EXPECT_TRUE(spinUntil([&] { return !composerFocused(); }));
    key('n', true);
    EXPECT_TRUE(spinUntil(composerFocused)) << "Ctrl+N left the focus where it was";

    // An item's press runs its command and closes the menu.
    press(need("AXMenuItem", "Chat"));
    press(need("AXMenuItem", "Next Chat", showing));
    EXPECT_TRUE(spinUntil([&] { return openItem() != "none"; })) << "Next Chat opened nothing";
    EXPECT_TRUE(gone("AXMenuItem", "Previous Chat"));

    // The app menu's shortcuts act before it first opens too: Ctrl+, brings up the settings.
    key(',', true);
    EXPECT_TRUE(spinUntil([&] {
        const auto* settings = a->app->window("settings");
        return settings != nullptr && settings->isVisible();
    })) << "Ctrl+, before the Torvane menu opened did nothing";
    EXPECT_EQ(unplaced.lines(), std::vector<std::string>{});
}

// Each menu of the menu bar shows the keys of its items beside their titles, and draws an item
// that cannot be chosen now dimmed, as the tray's menu does; a screen reader hears the same keys
// as the item's key binding.
TEST_F(HomeInApp, MenusShowEachItemsKeysAndDrawDisabledItemsDimmed) {
    launch(twoChats);
    need("AXButton", "Plan the offsite");
    struct Case {
        std::string menu;
        std::string item;
        std::string keys;
        bool enabled;
    };
    // The Home with no chat open: the thread's commands cannot be chosen.
    const std::vector<Case> cases = {
        {"Torvane", "Settings\u2026", "Ctrl+,", true},
        {"Torvane", "Quit Torvane", "Ctrl+Q", true},
        {"File", "New Chat", "Ctrl+N", true},
        {"Edit", "Search", "Ctrl+F", true},
        {"View", "Zoom In", "Ctrl++", true},
        {"View", "Zoom Out", "Ctrl+-", true},
        {"View", "Actual Size", "Ctrl+0", false},
        {"Chat", "Previous Chat", "Up", true},
        {"Chat", "Next Chat", "Down", true},
        {"Chat", "Reply", "Return", false},
        {"Chat", "Archive", "E", false},
        {"Chat", "Delete Chat\u2026", "Ctrl+Backspace", false},
        {"Chat", "Close Chat", "Esc", false},
        {"Help", "Send feedback\u2026", "", true},
    };
    const auto dimmed = messages::Theme::shared().tertiary();
    std::string open;
    std::string last;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.menu + " \u203a " + c.item);
        if (open != c.menu) {
            if (!open.empty()) {
                key(escape);
                ASSERT_TRUE(gone("AXMenuItem", last)) << "the menu stayed open";
            }
            press(need("AXMenuItem", c.menu));
            open = c.menu;
        }
        last = c.item;
        const auto e = need("AXMenuItem", c.item, showing);
        EXPECT_EQ(e.has("enabled"), c.enabled);
        // What a screen reader hears as the item's keys.
        const auto binding = reader.call(e, QStringLiteral("org.a11y.atspi.Action"),
                                         QStringLiteral("GetKeyBinding"), {0});
        EXPECT_EQ(binding.arguments().value(0).toString().toStdString(), c.keys);
        // What the user sees: the keys drawn at the item's end, and the item dimmed when it
        // cannot be chosen.
        const auto drawn = itemsWhere(mainWindow()->contentItem(), [&](QQuickItem* item) {
            return item->metaObject()->indexOfProperty("shortcutText") >= 0 &&
                   item->property("text").toString().toStdString() == c.item;
        });
        ASSERT_EQ(drawn.size(), 1u);
        const auto keysShown = itemsWhere(drawn[0], [](QQuickItem* item) {
            return item->objectName() == QLatin1String("menuCommandKeys");
        });
        ASSERT_EQ(keysShown.size(), 1u);
        EXPECT_EQ(keysShown[0]->property("text").toString().toStdString(), c.keys);
        const auto colour = keysShown[0]->property("color").value<QColor>();
        EXPECT_EQ(colour == dimmed, !c.enabled) << colour.name().toStdString();
        if (c.item == "Next Chat") {
            picture("menu-chat");
        }
    }
    key(escape);
}

// A menu's title in the menu bar is lit only while its menu is open or the pointer is on it: once
// the menu has been used, however it closed, the title is dark again with the pointer elsewhere.
TEST_F(HomeInApp, AMenuBarTitleIsDarkAgainOnceItsMenuHasBeenUsed) {
    launch(twoChats);
    const auto card = need("AXButton", "Plan the offsite");
    const auto lit = [&] {
        const auto titles = itemsWhere(mainWindow()->contentItem(), [](QQuickItem* item) {
            return item->inherits("QQuickMenuBarItem") &&
                   item->property("text").toString() == QLatin1String("Chat");
        });
        if (titles.size() != 1) {
            ADD_FAILURE() << "no one title Chat in the menu bar";
            return true;
        }
        // Drawn lit: its background shows.
        auto* background = titles[0]->property("background").value<QQuickItem*>();
        return background && background->isVisible();
    };
    struct Case {
        const char* how;
        std::function<void()> close;
    };
    const std::vector<Case> cases = {
        {"Escape with the pointer on its title", [&] { key(escape); }},
        {"its title clicked again", [&] { click(need("AXMenuItem", "Chat")); }},
        {"an item chosen", [&] { click(need("AXMenuItem", "Previous Chat", showing)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        click(need("AXMenuItem", "Chat"));
        need("AXMenuItem", "Previous Chat", showing);
        EXPECT_TRUE(lit()) << "the open menu's title is not lit";
        c.close();
        ASSERT_TRUE(gone("AXMenuItem", "Previous Chat"));
        hover(card);
        EXPECT_TRUE(spinUntil([&] { return !lit(); })) << "the title stayed lit";
    }
    picture("menu-bar-after-use");
}

// Tab goes through every part of the Home in reading order (the sidebar, the list's toolbar,
// the chats, the composer) and around again, Shift+Tab back; at each stop the node a screen
// reader hears as focused is the control the user sees focused, named. The composer takes the
// keyboard as its named text box.
TEST_F(HomeInApp, TabReachesEveryPartOfTheHomeInReadingOrderAndBack) {
    launch(twoChats);
    need("AXButton", "Plan the offsite");
    const std::string composer = "Give Torvane a task\u2026";
    std::vector<std::string> stops;
    for (int i = 0; i < 80; ++i) {
        ASSERT_NO_FATAL_FAILURE(key(tab));
        const auto name = focusedItemName();
        ASSERT_FALSE(name.empty())
            << "Tab stopped on a control with no name after " << ::testing::PrintToString(stops);
        // The screen reader's focused node is the same control.
        EXPECT_TRUE(spinUntil([&] {
            const auto node = focusedNode();
            return node && node->name == name;
        })) << "the bus's focus is not on "
            << name << " but on "
            << (focusedNode() ? focusedNode()->role + " " + focusedNode()->name : "nothing");
        if (name == composer) {
            const auto node = focusedNode();
            ASSERT_TRUE(node);
            EXPECT_TRUE(node->role == "AXTextArea" || node->role == "AXTextField")
                << "the composer took the focus as " << node->role;
        }
        if (!stops.empty() && name == stops.front()) {
            break;
        }
        stops.push_back(name);
    }
    const auto at = [&](const std::string& name) {
        const auto it = std::find(stops.begin(), stops.end(), name);
        return it == stops.end() ? -1 : static_cast<int>(it - stops.begin());
    };
    SCOPED_TRACE(::testing::PrintToString(stops));
    // In reading order: the sidebar's places, the list's toolbar, the chats, the composer.
    const std::vector<std::string> order = {"All chats", "Filters", "Plan the offsite",
                                            "Book flights", composer};
    for (std::size_t i = 0; i < order.size(); ++i) {
        EXPECT_GE(at(order[i]), 0) << "Tab never reached " << order[i];
        if (i > 0) {
            EXPECT_LT(at(order[i - 1]), at(order[i])) << order[i - 1] << " after " << order[i];
        }
    }
    EXPECT_NE(stops.size(), 80u) << "Tab never came around";
    picture("tab-order");

    // Shift+Tab goes back through the same stops.
    for (std::size_t i = stops.size(); i-- > 1;) {
        ASSERT_NO_FATAL_FAILURE(keyWith(tab, shiftL));
        EXPECT_EQ(focusedItemName(), stops[i]) << "Shift+Tab went elsewhere";
    }
}

// Once a list has the keyboard, the arrows move through it and Return opens the focused row:
// the sidebar's rows, and the log's chats, where the focus follows the chat the arrows open.
TEST_F(HomeInApp, TheArrowsMoveThroughAFocusedListAndReturnOpensItsRow) {
    launch(twoChats);
    need("AXButton", "Plan the offsite");
    const auto tabTo = [&](const std::string& name) {
        for (int i = 0; i < 80 && focusedItemName() != name; ++i) {
            ASSERT_NO_FATAL_FAILURE(key(tab));
        }
        ASSERT_EQ(focusedItemName(), name) << "Tab never reached " << name;
    };
    // The sidebar: Down and Up move between its rows, Return shows the focused place.
    ASSERT_NO_FATAL_FAILURE(tabTo("All chats"));
    key(down);
    const auto below = focusedItemName();
    EXPECT_NE(below, "All chats") << "Down left the keyboard on the row";
    EXPECT_EQ(openItem(), "none") << "Down in the sidebar opened a chat";
    key(up);
    EXPECT_EQ(focusedItemName(), "All chats");
    key(down);
    key(returnKey);
    EXPECT_TRUE(spinUntil([&] {
        const auto row = find("AXButton", below);
        return row && row->has("selected");
    })) << "Return did not show "
        << below;

    // The log: Return opens the focused chat; Down opens the next one and the keyboard and the
    // screen reader's focus go with it.
    home().setShowsDock(false);
    home().setShowing(home::HomeModel::List::all);
    ASSERT_NO_FATAL_FAILURE(tabTo("Plan the offsite"));
    key(returnKey);
    ASSERT_TRUE(spinUntil([&] { return openItem() == "chat-a"; })) << "Return opened nothing";
    key(down);
    ASSERT_TRUE(spinUntil([&] { return openItem() == "chat-b"; })) << "Down opened nothing";
    EXPECT_TRUE(spinUntil([&] { return focusedItemName() == "Book flights"; }))
        << "the keyboard stayed on " << focusedItemName();
    EXPECT_TRUE(spinUntil([&] {
        const auto node = focusedNode();
        return node && node->name == "Book flights";
    })) << "the bus's focus is not on the chat open";
    picture("log-keyboard");
}

// From the search field Down or Return goes into the results: the first opens and takes the
// keyboard.
TEST_F(HomeInApp, DownOrReturnInTheSearchFieldGoesIntoTheResults) {
    launch(twoChats);
    need("AXButton", "Plan the offsite");
    for (const auto keysym : {down, returnKey}) {
        SCOPED_TRACE(keysym);
        home().closeThread();
        key('f', true);
        ASSERT_TRUE(spinUntil([&] { return focusedItemName() == "Search"; }));
        key(keysym);
        EXPECT_TRUE(spinUntil([&] { return openItem() == "chat-a"; }))
            << "the first result did not open: " << openItem();
        EXPECT_TRUE(spinUntil([&] { return focusedItemName() == "Plan the offsite"; }))
            << "the keyboard stayed on " << focusedItemName();
    }
}

// The feedback form's text box lets the keyboard go on Tab and Shift+Tab, as a form's fields do;
// Ctrl+Tab writes a tab into it.
TEST_F(HomeInApp, TabLeavesTheFeedbackTextAndCtrlTabWritesATab) {
    launch(twoChats);
    press(need("AXButton", "Send feedback"));
    QQuickWindow* form = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        form = qobject_cast<QQuickWindow*>(a->app->window("feedback"));
        if (form && form->isVisible() && !form->isActive()) {
            form->requestActivate();
        }
        return form && form->isActive() && form->activeFocusItem() &&
               form->activeFocusItem()->objectName() == QLatin1String("feedbackText");
    })) << "the form's text box never had the keyboard";
    auto* text = form->activeFocusItem();
    key('a');
    ASSERT_NO_FATAL_FAILURE(keyWith(tab, controlL));
    EXPECT_EQ(text->property("text").toString(), QStringLiteral("a\t")) << "Ctrl+Tab wrote no tab";
    key(tab);
    EXPECT_NE(form->activeFocusItem(), text) << "Tab stayed in the text box";
    EXPECT_EQ(text->property("text").toString(), QStringLiteral("a\t")) << "Tab was written";
    ASSERT_NO_FATAL_FAILURE(keyWith(tab, shiftL));
    EXPECT_EQ(form->activeFocusItem(), text) << "Shift+Tab did not come back to the text box";
    EXPECT_EQ(text->property("text").toString(), QStringLiteral("a\t"));
    form->close();
}

// Every screen's tree as a screen reader walks it: each control the keyboard can reach has a
// role and a name, each control that can be checked says whether it is, and the node heard as
// focused is the control that has the keyboard.
TEST_F(HomeInApp, EveryScreensTreeNamesItsControlsAndFocusesWhatTheUserSees) {
    launch(twoChats);
    need("AXButton", "Plan the offsite");
    const auto walk = [&](const std::string& screen, QQuickWindow* window) {
        SCOPED_TRACE(screen);
        return walkScreen(reader, window);
    };
    walk("the log", mainWindow());
    press(need("AXButton", "Plan the offsite"));
    ASSERT_TRUE(spinUntil([&] { return openItem() == "chat-a"; }));
    need("AXButton", "Close chat", showing);
    walk("an open chat", mainWindow());
    key('n', true);
    ASSERT_TRUE(spinUntil([&] { return focusedItemName() == "Give Torvane a task\u2026"; }));
    walk("the composer focused", mainWindow());
    key(escape);
    home().setShowsDock(true);
    walk("the dock page", mainWindow());

    a->app->show("settings");
    QQuickWindow* settings = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        settings = qobject_cast<QQuickWindow*>(a->app->window("settings"));
        return settings && settings->isVisible();
    }));
    EXPECT_GT(walk("Settings", settings), 0) << "no switch of Settings was heard";
    settings->close();

    press(need("AXButton", "Send feedback"));
    QQuickWindow* form = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        form = qobject_cast<QQuickWindow*>(a->app->window("feedback"));
        return form && form->isVisible() && form->activeFocusItem();
    }));
    walk("the feedback form", form);
    form->close();
}

TEST_F(HomeInApp, TheStandardButtonsOfADialogPress) {
    launch([](const identity::Clock& clock) {
        const auto at = dayAt(clock, 0, 9);
        return R"("chats": [{"id": "chat-link", "title": "Shared notes", "createdAt": ")" + at +
               R"(", "updatedAt": ")" + at +
               R"(", "engagements": [], "entries": [], "isUnread": false, "textedAt": [],
                "messages": [
                {"id": "m1", "role": "user", "text": "Where are the notes?", "createdAt": ")" +
               at + R"(", "capturedLocalTime": "09:00"},
                {"id": "m2", "role": "assistant", "text":
                 "They are in [the notes](ftp://files.example.invalid/notes.txt).",
                 "createdAt": ")" +
               at + R"(", "capturedLocalTime": "09:00"}]}])";
    });
    press(need("AXButton", "Shared notes"));
    ASSERT_TRUE(spinUntil([&] { return openItem() == "chat-link"; }));
    // A link of no web or mail address asks first; the dialog's Cancel closes it.
    const auto link = need("AXLink", "the notes", showing);
    press(link);
    press(need("AXButton", "Cancel", showing));
    EXPECT_TRUE(gone("AXButton", "Open")) << "Cancel left the question open";
}

TEST_F(HomeInApp, AFailedDeleteKeepsItsConfirmationOpenWithTheError) {
    launch([](const identity::Clock& clock) {
        return R"("refuseDelete": "The chat could not be deleted.", "chats": [)" +
               chat("chat-a", "Plan the offsite", dayAt(clock, 0, 9), "Plan it", true) + "]";
    });
    // From the card's menu, under the pointer.
    const auto card = need("AXButton", "Plan the offsite");
    hover(card);
    press(need("AXButton", "More actions", showing));
    press(need("AXMenuItem", "Delete thread\u2026", showing));
    press(need("AXButton", "Delete", showing));
    need("AXStaticText", "The chat could not be deleted.", showing);
    EXPECT_TRUE(find("AXButton", "Delete", showing)) << "the confirmation went away";
    EXPECT_TRUE(home().item("chat-a")) << "the chat is still there";
    picture("delete-refused");
    press(need("AXButton", "Cancel", showing));
    EXPECT_TRUE(gone("AXButton", "Delete"));

    // From the message strip of the open thread.
    press(card);
    ASSERT_TRUE(spinUntil([&] { return openItem() == "chat-a"; }));
    press(need("", "Message actions"));
    press(need("AXMenuItem", "Delete thread\u2026", showing));
    press(need("AXButton", "Delete", showing));
    need("AXStaticText", "The chat could not be deleted.", showing);
    EXPECT_TRUE(find("AXButton", "Delete", showing)) << "the confirmation went away";
    press(need("AXButton", "Cancel", showing));
    EXPECT_TRUE(gone("AXButton", "Delete"));
}

// Feedback about a row of the open thread carries what the row shows, whole: the user's message
// its record, the run's row its revision entry and the host's record of the run.
TEST_F(HomeInApp, FeedbackAboutAThreadRowCarriesItsMessageOrItsRunsEntryAndRecord) {
    launch([](const identity::Clock& clock) {
        const auto at = dayAt(clock, 0, 9);
        return R"("chats": [)" + chat("chat-a", "Plan the offsite", at, "Plan it", true) +
               R"(]}, "runs": {"executions": [{"canOpen": true, "chatId": "chat-a", "createdAt": ")" +
               at + R"(", "id": "run-chat-a", "operationPoint": "note", "revision": 4,
               "shortLabel": "Plan the offsite", "status": "succeeded", "suggestionTitle": "Plan",
               "updatedAt": ")" +
               at + R"("}])";
    });
    press(need("AXButton", "Plan the offsite"));
    ASSERT_TRUE(spinUntil([&] { return openItem() == "chat-a"; }));
    // The run's record reaches the thread with the host's runs.
    ASSERT_TRUE(
        spinUntil([&] { return home().executions().firstExecution("chat-a").has_value(); }));
    auto& requests = sharing::FeedbackRequests::shared();
    // The thread's two rows with actions: the user's message and the run.
    std::vector<Heard> strips;
    ASSERT_TRUE(spinUntil([&] {
        strips.clear();
        for (auto& e : reader.elements(mainTitle)) {
            if (e.name == "Message actions" && showing(e)) {
                strips.push_back(std::move(e));
            }
        }
        return strips.size() == 2;
    })) << "the thread shows "
        << strips.size() << " rows with actions";
    std::set<std::vector<std::string>> carried;
    for (const auto& strip : strips) {
        const auto opened = requests.opened();
        press(strip);
        const auto send = need("AXMenuItem", "Send feedback\u2026", showing);
        if (carried.empty()) {
            picture("message-menu");
        }
        press(send);
        ASSERT_TRUE(spinUntil([&] { return requests.opened() == opened + 1; }));
        const auto& attachment = requests.current().attachment;
        ASSERT_TRUE(attachment && attachment->json) << "the report carries no records";
        const auto doc = boost::json::parse(*attachment->json).as_object();
        std::vector<std::string> keys;
        for (const auto& [key, value] : doc) {
            keys.emplace_back(key);
        }
        carried.insert(keys);
        if (doc.contains("message")) {
            EXPECT_EQ(doc.at("message").at("id"), "chat-a-m1");
        }
        if (doc.contains("entry")) {
            EXPECT_EQ(doc.at("entry").at("executionId"), "run-chat-a");
            ASSERT_TRUE(doc.contains("execution")) << "the run row's report lacks the run";
            EXPECT_EQ(doc.at("execution").at("id"), "run-chat-a");
            EXPECT_EQ(doc.at("execution").at("revision"), 4);
        }
    }
    // The message's report carries its record alone; the run's its entry, then its record.
    EXPECT_EQ(carried, (std::set<std::vector<std::string>>{{"message"}, {"entry", "execution"}}));
}

TEST_F(HomeInApp, ACardShowsItsMessageAsOneRenderedParagraph) {
    launch([](const identity::Clock& clock) {
        // The card shows what its dock item does: here the outcome of the chat's run.
        return R"("chats": [)" +
               chat("chat-a", "Plan the offsite", dayAt(clock, 0, 9), "Plan the offsite", true,
                    "Plan the **offsite** with `Dana`:\n\n- book the room\n- order lunch") +
               "]";
    });
    const auto card = need("AXButton", "Plan the offsite");
    EXPECT_EQ(attribute(card, "AXDescription"),
              "Plan the offsite with Dana: book the room order lunch");
    picture("card-message");
}

// The day headings as a screen reader lists them, in order.
std::vector<std::string> headings(ScreenReader& reader) {
    std::vector<std::string> out;
    for (const auto& e : reader.elements(mainTitle)) {
        // The log's day headings, not the folder sidebar's nor the title of the list shown.
        if (e.role == "AXHeading" && e.has("showing") && e.name != "Folders" &&
            e.name != "All chats") {
            out.push_back(e.name);
        }
    }
    return out;
}

TEST_F(HomeInApp, TodayAndYesterdayMoveOnAtMidnight) {
    // The Home's clock ticks on time moved by hand.
    auto waits = std::make_shared<runtime::ManualTimerSource>();
    launch(
        [](const identity::Clock& clock) {
            return R"("chats": [)" +
                   chat("chat-a", "Plan the offsite", dayAt(clock, 0, 9), "Plan it") + "]";
        },
        [&](AppDelegate::Dependencies& d) { d.session.continuousTimers = waits; });
    // Five seconds before the end of the clock's day.
    const auto now = QDateTime::fromSecsSinceEpoch(identity::unixSeconds(a->harness.clock.now()));
    const QDateTime lastSeconds(now.date(), QTime(23, 59, 55));
    a->harness.clock.set(identity::TimePoint(std::chrono::seconds(lastSeconds.toSecsSinceEpoch())));
    need("AXButton", "Plan the offsite");
    ASSERT_TRUE(spinUntil([&] { return headings(reader) == std::vector<std::string>{"Today"}; }))
        << "the chat's day is not today";
    auto* log = mainWindow()->findChild<home::HomeLog*>();
    ASSERT_TRUE(log);
    EXPECT_EQ(log->today(), now.date());

    // Ten seconds on, the Home's clock ticks in the next day.
    a->harness.clock.advance(10);
    waits->advance(home::HomeClock::interval);
    EXPECT_TRUE(spinUntil([&] {
        return headings(reader) == std::vector<std::string>{"Yesterday", "Today"};
    })) << "the headings stayed on the old day";
    EXPECT_EQ(log->today(), now.date().addDays(1)) << "the calendar's today stayed behind";
}

TEST_F(HomeInApp, FilesDroppedOnTheLogBecomeFilesOfTheNewChatsDraft) {
    launch(twoChats);
    need("AXButton", "Plan the offsite");
    const QString file = a->harness.dir.filePath("agenda.txt");
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("Thursday: the offsite.\n");
    }
    // A drag from the file manager that ends over the log.
    auto* zone = mainWindow()->findChild<QQuickItem*>(QStringLiteral("logDropZone"));
    ASSERT_TRUE(zone);
    const QPointF at = zone->mapToScene(QPointF(zone->width() / 2, zone->height() / 3));
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(file)});
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(mainWindow(), &enter);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(mainWindow(), &drop);

    // The file is the draft's, in the Home model, and its tile shows in the log's composer.
    ASSERT_TRUE(spinUntil([&] { return home().draftAttachments().size() == 1; }))
        << "the dropped file never reached the new chat's draft";
    EXPECT_EQ(home().draftAttachments()[0].path, file);
    need("AXButton", "agenda.txt", showing);
    picture("dropped-file");
}

TEST_F(HomeInApp, AFilesTileOpensItsPreviewAndItsMenuShowsItInTheFileManager) {
    launch(twoChats);
    need("AXButton", "Plan the offsite");
    // The file manager the menu reaches, seen from here.
    auto* workspace = new platform::workspace::SimulatedWorkspace;
    messages::MessageLinks::shared().setWorkspace(
        std::unique_ptr<platform::workspace::SimulatedWorkspace>(workspace));
    const QString image = a->harness.dir.filePath("venue.png");
    {
        QImage picture(320, 200, QImage::Format_RGB32);
        picture.fill(QColor(40, 120, 200));
        ASSERT_TRUE(picture.save(image, "png"));
    }
    const QString text = a->harness.dir.filePath("agenda.txt");
    {
        QFile out(text);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("Thursday: the offsite.\n");
    }
    // Two files of the new chat's draft, as the add button or a drop leaves them.
    home().setDraftAttachments({chat::ComposerAttachment(image), chat::ComposerAttachment(text)});

    // A press on the image's tile opens the preview at it, a window of its own named after the
    // file; Next steps to the other file, and Close ends the preview.
    press(need("AXButton", "venue.png", showing));
    ASSERT_TRUE(spinUntil([&] { return reader.hasWindow("venue.png"); }))
        << "the preview did not open";
    const auto previous = reader.waitFor("venue.png", "AXButton", "Previous");
    ASSERT_TRUE(previous);
    EXPECT_FALSE(previous->enabled) << "the first file has none before it";
    const auto next = reader.waitFor("venue.png", "AXButton", "Next");
    ASSERT_TRUE(next && next->enabled);
    auto* preview = qobject_cast<QQuickWindow*>([&]() -> QWindow* {
        for (auto* w : QGuiApplication::topLevelWindows()) {
            if (w->objectName() == QStringLiteral("attachmentPreview") && w->isVisible()) {
                return w;
            }
        }
        return nullptr;
    }());
    ASSERT_TRUE(preview);
    auto* shown = preview->findChild<QQuickItem*>(QStringLiteral("previewImage"));
    ASSERT_TRUE(shown);
    ASSERT_TRUE(spinUntil([&] { return shown->property("status").toInt() == 1; }))
        << "the image never loaded";
    {
        const auto dir = QString::fromLocal8Bit(qgetenv("TORVANE_BINARY_DIR")) + "/screenshots";
        QDir().mkpath(dir);
        EXPECT_TRUE(preview->grabWindow().save(dir + "/home-attachment-preview.png"));
    }
    press(*next);
    ASSERT_TRUE(spinUntil([&] { return reader.hasWindow("agenda.txt"); }))
        << "Next did not step to the other file";
    // A text file shows its words, not only its icon.
    auto* words = preview->findChild<QQuickItem*>(QStringLiteral("previewText"));
    ASSERT_TRUE(words);
    EXPECT_TRUE(spinUntil([&] {
        return words->isVisible() &&
               words->property("text").toString() == QStringLiteral("Thursday: the offsite.\n");
    })) << "the text file's words are not shown";
    {
        const auto dir = QString::fromLocal8Bit(qgetenv("TORVANE_BINARY_DIR")) + "/screenshots";
        auto& theme = messages::Theme::shared();
        const auto scheme = theme.scheme();
        for (const bool light : {true, false}) {
            theme.setScheme(light ? messages::Theme::Scheme::light : messages::Theme::Scheme::dark);
            QCoreApplication::processEvents();
            EXPECT_TRUE(preview->grabWindow().save(dir + "/home-attachment-preview-text-" +
                                                   (light ? "light" : "dark") + ".png"));
        }
        theme.setScheme(scheme);
    }
    const auto close = reader.waitFor("agenda.txt", "AXButton", "Close");
    ASSERT_TRUE(close);
    press(*close);
    EXPECT_TRUE(spinUntil([&] { return !reader.hasWindow("agenda.txt"); }))
        << "Close left the preview up";

    // A right click on the text file's tile opens its menu; its items are named and pressable
    // over the bus, and "Show in File Manager" shows the file there.
    // The Home has the keys again once the preview has gone.
    ASSERT_TRUE(spinUntil([&] {
        if (!mainWindow()->isActive()) {
            mainWindow()->requestActivate();
        }
        return mainWindow()->isActive();
    }));
    const auto tile = need("AXButton", "agenda.txt", showing);
    const auto rightClick = [&] {
        ASSERT_NO_FATAL_FAILURE(hover(tile));
        for (auto type : {platform::input::MouseEventType::rightMouseDown,
                          platform::input::MouseEventType::rightMouseUp}) {
            platform::input::MouseEvent m;
            m.type = type;
            // The button by its number: 1 is the right one.
            m.button = 1;
            m.point = middle(tile);
            ASSERT_FALSE(platform::desktopBackends().input->postMouse(
                platform::input::Route::toGlobal(), m));
        }
    };
    std::optional<Heard> open;
    for (int attempt = 0; attempt < 5 && !open; ++attempt) {
        ASSERT_NO_FATAL_FAILURE(rightClick());
        open = find("AXMenuItem", "Open", showing);
    }
    ASSERT_TRUE(open) << "the right click opened no menu";
    picture("attachment-menu");
    press(need("AXMenuItem", "Show in File Manager", showing));
    const auto revealed = platform::workspace::SimulatedWorkspace::Call{
        "reveal", QFileInfo(text).canonicalFilePath().toStdString()};
    EXPECT_TRUE(spinUntil([&] {
        const auto calls = workspace->calls();
        return std::find(calls.begin(), calls.end(), revealed) != calls.end();
    })) << "the file was not shown in the file manager";
    EXPECT_TRUE(gone("AXMenuItem", "Show in File Manager")) << "the menu stayed open";

    // From the keyboard, as the desktop's other apps do: the Menu key and Shift+F10 on the tile
    // that has the keys open the same menu, and Escape closes it. (Qt Quick gives an item no
    // accessibility action of its own to show its menu; its items are pressable once it shows.)
    const auto tiles = itemsWhere(mainWindow()->contentItem(), [](QQuickItem* item) {
        return item->property("tileId").isValid() &&
               item->property("fileName").toString() == QStringLiteral("agenda.txt");
    });
    ASSERT_EQ(tiles.size(), 1u);
    auto* focused = tiles.front();
    constexpr std::uint32_t menuKey = 0xff67;
    constexpr std::uint32_t f10 = 0xffc7;
    constexpr std::uint32_t shiftL = 0xffe1;
    constexpr std::uint32_t escape = 0xff1b;
    for (const bool shiftF10 : {false, true}) {
        SCOPED_TRACE(shiftF10 ? "Shift+F10" : "Menu");
        ASSERT_TRUE(spinUntil([&] {
            focused->forceActiveFocus(Qt::TabFocusReason);
            return focused->hasActiveFocus();
        }));
        if (shiftF10) {
            ASSERT_NO_FATAL_FAILURE(keyWith(f10, shiftL));
        } else {
            ASSERT_NO_FATAL_FAILURE(key(menuKey));
        }
        ASSERT_TRUE(find("AXMenuItem", "Show in File Manager", showing))
            << "the key opened no menu";
        if (!shiftF10) {
            picture("attachment-menu-keys");
        }
        ASSERT_NO_FATAL_FAILURE(key(escape));
        EXPECT_TRUE(gone("AXMenuItem", "Show in File Manager")) << "Escape left the menu open";
    }
    home().setDraftAttachments({});
}

TEST_F(HomeInApp, ALostPermissionPausesTheRecorderAndAsksOverTheHome) {
    platform::permissions::SimulatedPermissionChecks grants;
    launch(
        [](const identity::Clock& clock) {
            return R"("chats": [)" +
                   chat("chat-a", "Plan the offsite", dayAt(clock, 0, 9), "Plan it") +
                   R"(]}, "recorder": {"state": "recording")";
        },
        [&](AppDelegate::Dependencies& d) {
            auto base = d.session.platformServices;
            d.session.platformServices = [base, &grants] {
                auto services = base();
                services.capture.permissions = &grants;
                return services;
            };
        });
    need("AXButton", "Plan the offsite");
    auto& recording = *a->session().recording();
    auto loading = recording.load();
    ASSERT_TRUE(spinUntil([&] { return recording.hasSnapshot() && !recording.isPaused(); }));

    // The accessibility bus goes away; coming back to the app reads the permissions again.
    grants.setAccessibility(false);
    a->session().permissions()->refresh();
    need("AXStaticText", "Torvane needs access to keep recording.", showing);
    picture("permission-guard");
    EXPECT_TRUE(spinUntil([&] { return recording.isPaused(); })) << "the recorder kept recording";
    press(need("AXButton", "Not Now", showing));
    EXPECT_TRUE(gone("AXStaticText", "Torvane needs access to keep recording."));
}

// Paused screen observation shows at the top of the log with the way back: "Resume" starts the
// recorder again as the user's action, and the notice goes. The notice's slot makes it without
// a binding loop.
TEST_F(HomeInApp, WhileObservationIsPausedTheLogSaysSoAndResumeStartsItAgain) {
    ViewMessages loops({QStringLiteral("Binding loop detected")});
    platform::permissions::SimulatedPermissionChecks grants;
    launch(
        [](const identity::Clock& clock) {
            return R"("chats": [)" +
                   chat("chat-a", "Plan the offsite", dayAt(clock, 0, 9), "Plan it") +
                   R"(]}, "recorder": {"state": "paused")";
        },
        [&](AppDelegate::Dependencies& d) {
            auto base = d.session.platformServices;
            d.session.platformServices = [base, &grants] {
                auto services = base();
                services.capture.permissions = &grants;
                return services;
            };
        });
    need("AXButton", "Plan the offsite");
    auto& recording = *a->session().recording();
    auto loading = recording.load();
    ASSERT_TRUE(spinUntil([&] { return recording.hasSnapshot() && recording.isPaused(); }));

    need("AXStaticText", "Torvane is paused", showing);
    const auto resume = need("AXButton", "Resume", showing);
    // The Home's one notice capsule, as the undo offer and the zoom badge draw it.
    auto* notice = mainWindow()->findChild<QQuickItem*>(QStringLiteral("pausedNotice"));
    ASSERT_TRUE(notice);
    EXPECT_TRUE(QString::fromLatin1(notice->metaObject()->className()).startsWith("HomeNotice"))
        << notice->metaObject()->className();
    auto& theme = messages::Theme::shared();
    const auto scheme = theme.scheme();
    for (const bool light : {true, false}) {
        theme.setScheme(light ? messages::Theme::Scheme::light : messages::Theme::Scheme::dark);
        QCoreApplication::processEvents();
        picture(std::string("paused-banner-") + (light ? "light" : "dark"));
    }
    theme.setScheme(scheme);
    picture("paused-banner");
    press(resume);
    EXPECT_TRUE(spinUntil([&] { return !recording.isPaused(); })) << "the recorder stayed paused";
    EXPECT_TRUE(gone("AXStaticText", "Torvane is paused"));
    bool reported = false;
    for (const auto& e : a->harness.sent("ui_action", {"controlId", "surface"})) {
        reported = reported || (e.at("controlId").as_string() == "ScreenPausedBanner.resume" &&
                                e.at("surface").as_string() == "home");
    }
    EXPECT_TRUE(reported) << "the resume was not reported as the user's action";
    EXPECT_EQ(loops.lines(), std::vector<std::string>{});
}

TEST_F(HomeInApp, AnOpenedSharedChatShowsInTheHome) {
    launch([](const identity::Clock& clock) {
        return R"("chats": [)" + chat("chat-a", "Plan the offsite", dayAt(clock, 0, 9), "Plan it") +
               R"(], "shared": {"share_trip": )" +
               chat("chat-trip", "Trip to Lisbon", dayAt(clock, 0, 8), "Plan three days") + "}";
    });
    need("AXButton", "Plan the offsite");
    a->session().openSharedChat("share_trip", "key-trip");
    press(need("AXButton", "Open", showing));
    EXPECT_TRUE(spinUntil([&] { return openItem() == "chat-trip"; }))
        << "the imported chat was not opened";
    need("AXButton", "Trip to Lisbon", showing);
}

// The Home opens on the dock's page: the chats of the dock's rail as the log's cards, under the
// heading "Home" that counts them, in the log's place; showing the log of all chats hides it.
// The heading is the window's title bar there, and pressed it does what a double click does.
TEST_F(HomeInApp, TheDockPageShowsWhileTheHomeShowsTheDock) {
    showsLog = false;
    // Chats of the last hour, which the rail lists.
    launch([](const identity::Clock& clock) {
        const auto ago = [&](int minutes) {
            return QDateTime::fromSecsSinceEpoch(identity::unixSeconds(clock.now()) - 60 * minutes)
                .toUTC()
                .toString(Qt::ISODate)
                .toStdString();
        };
        return R"("chats": [)" + chat("chat-a", "Plan the offsite", ago(20), "Plan it") + "," +
               chat("chat-b", "Book flights", ago(10), "Book them") + "]";
    });
    ASSERT_TRUE(home().showsDockPage());
    const auto heading = need("AXHeading", "Home, 2 threads", showing);
    need("AXButton", "Plan the offsite", showing);
    need("AXButton", "Book flights", showing);
    EXPECT_TRUE(gone("AXList", "Home log"));
    picture("dock-page");

    ASSERT_NE(std::find(heading.actions.begin(), heading.actions.end(), "AXPress"),
              heading.actions.end());
    press(heading);
    EXPECT_TRUE(spinUntil([&] { return mainWindow()->visibility() == QWindow::Maximized; }));
    press(need("AXHeading", "Home, 2 threads", showing));
    EXPECT_TRUE(spinUntil([&] { return mainWindow()->visibility() != QWindow::Maximized; }));

    home().setShowsDock(false);
    EXPECT_TRUE(gone("AXHeading", "Home, 2 threads"));
    need("AXList", "Home log", showing);
    home().setShowsDock(true);
    need("AXHeading", "Home, 2 threads", showing);
}

// An empty rail: "All clear!" and the "All chats" link, which over AT-SPI shows the log of all
// chats in the page's place.
TEST_F(HomeInApp, TheEmptyDockPagesAllChatsLinkShowsTheLog) {
    showsLog = false;
    launch([](const identity::Clock&) { return std::string(R"("chats": [])"); });
    need("AXHeading", "Home", showing);
    const auto link = need("AXLink", "All chats", showing);
    picture("dock-page-empty");
    press(link);
    EXPECT_TRUE(spinUntil([&] { return !home().showsDock(); }));
    EXPECT_EQ(home().showing(), home::HomeModel::List::all);
    need("AXList", "Home log", showing);
    EXPECT_TRUE(gone("AXLink", "All chats"));
}

// ---- texts cut short and the room of the controls beside them ------------------------------

// The visible item under `root` (itself included) for which `holds` is true.
QQuickItem* findItem(QQuickItem* root, const std::function<bool(QQuickItem*)>& holds) {
    if (!root || !root->isVisible()) {
        return nullptr;
    }
    if (holds(root)) {
        return root;
    }
    for (auto* child : root->childItems()) {
        if (auto* found = findItem(child, holds)) {
            return found;
        }
    }
    return nullptr;
}
bool classNamed(const QObject* o, const char* prefix) {
    return QString::fromLatin1(o->metaObject()->className()).startsWith(QLatin1String(prefix));
}
// A shown tooltip of the window that reads `text` whole.
QQuickItem* tooltipReading(QQuickWindow* window, const QString& text) {
    return findItem(window->contentItem(), [&](QQuickItem* item) {
        if (item->property("text").toString() != text) {
            return false;
        }
        for (auto* up = item->parentItem(); up; up = up->parentItem()) {
            if (classNamed(up, "QQuickPopupItem")) {
                return true;
            }
        }
        return false;
    });
}
QRectF sceneRect(const QQuickItem* item) {
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

// At 1280×800 with a thread open, as on a small laptop: a chat's title too long for its row is
// cut with "…", ends before the row's hover buttons once they show, and reads whole in its
// name and its tooltip; the search field keeps room for a query; the search results' heading
// is cut the same way.
TEST_F(HomeInApp, TextsCutShortEndInAnEllipsisAndReadWholeInTheirNameAndTooltip) {
    const std::string longTitle =
        "Compare the prices of three laptops under 1000 dollars for a student who travels often";
    launch([&](const identity::Clock& clock) {
        return R"("chats": [)" +
               chat("chat-long", longTitle, dayAt(clock, 0, 9), "Compare them", true) + "," +
               chat("chat-b", "Book flights", dayAt(clock, 0, 10), "Book them", true) +
               R"(]}, "recorder": {"state": "recording")";
    });
    // Observation on, so that no paused notice lies over the top of the log.
    auto& recording = *a->session().recording();
    auto loading = recording.load();
    ASSERT_TRUE(spinUntil([&] { return recording.hasSnapshot() && !recording.isPaused(); }));
    mainWindow()->resize(1280, 800);
    ASSERT_TRUE(spinUntil([&] { return mainWindow()->width() == 1280; }));
    press(need("AXButton", "Book flights"));
    ASSERT_TRUE(spinUntil([&] { return openItem() == "chat-b"; }));

    const auto whole = QString::fromStdString(longTitle);
    QQuickItem* title = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        title = findItem(mainWindow()->contentItem(), [&](QQuickItem* item) {
            return item->objectName() == QLatin1String("homeLogCardTitle") &&
                   item->property("text").toString() == whole;
        });
        return title != nullptr;
    }));
    EXPECT_TRUE(spinUntil([&] { return title->property("truncated").toBool(); }))
        << "the title runs to the row's edge uncut";
    EXPECT_EQ(title->property("elide").toInt(), Qt::ElideRight);
    const auto card = need("AXButton", longTitle);
    EXPECT_TRUE(find("AXButton", longTitle)) << "the card's name is the whole title";

    auto* search = a->item("main", "searchBar");
    ASSERT_TRUE(search);
    EXPECT_GE(search->width(), 200) << "the search field shrank to a few letters";
    picture("long-title-1280x800");

    // Under the pointer the hover buttons take their own room: the title ends before them.
    hover(card);
    need("AXButton", "More actions", showing);
    QQuickItem* icons = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        auto* row = title;
        while (row && row->property("itemId").toString() != QLatin1String("chat-long")) {
            row = row->parentItem();
        }
        icons =
            findItem(row, [](QQuickItem* item) { return classNamed(item, "HomeLogActionIcons"); });
        return icons != nullptr;
    }));
    EXPECT_TRUE(spinUntil([&] { return sceneRect(title).right() <= sceneRect(icons).left(); }))
        << "the title runs under the hover buttons: it ends at " << sceneRect(title).right()
        << ", they start at " << sceneRect(icons).left();
    EXPECT_TRUE(spinUntil([&] { return tooltipReading(mainWindow(), whole) != nullptr; }))
        << "no tooltip with the whole title";
    picture("long-title-hovered-1280x800");

    // The heading of the search results: its detail cut, whole in its name and its tooltip.
    const auto query = QStringLiteral("laptops for a student who travels often and needs a "
                                      "long battery");
    home().setSearchText(query.toStdString());
    QQuickItem* detail = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        detail = findItem(mainWindow()->contentItem(), [&](QQuickItem* item) {
            return item->objectName() == QLatin1String("homeLogHeadingDetail") &&
                   item->property("text").toString().contains(query);
        });
        return detail && detail->property("truncated").toBool();
    })) << "no heading detail cut short";
    const auto detailText = detail->property("text").toString();
    need("AXStaticText", detailText.toStdString());
    hover(need("AXStaticText", detailText.toStdString()));
    EXPECT_TRUE(spinUntil([&] { return tooltipReading(mainWindow(), detailText) != nullptr; }))
        << "no tooltip with the whole heading";
    picture("search-heading-1280x800");
}

// The text a text item's document holds.
QString documentText(QQuickItem* textItem) {
    auto* document = textItem->property("textDocument").value<QQuickTextDocument*>();
    return document && document->textDocument() ? document->textDocument()->toPlainText()
                                                : QString();
}
// The glyphs a text item lays out that its fonts cannot draw (the missing-glyph box).
int missingGlyphs(QQuickItem* textItem) {
    auto* document = textItem->property("textDocument").value<QQuickTextDocument*>();
    if (!document || !document->textDocument()) {
        return -1;
    }
    int missing = 0;
    for (auto block = document->textDocument()->begin(); block.isValid(); block = block.next()) {
        if (!block.layout()) {
            continue;
        }
        for (const auto& run : block.layout()->glyphRuns()) {
            const auto glyphs = run.glyphIndexes();
            missing += static_cast<int>(std::count(glyphs.begin(), glyphs.end(), 0u));
        }
    }
    return missing;
}

// A message sent with a file carries an attachment line ("📎 " and the file's path in the app
// folder), which the host and every other reader of the chat split off again. The card's echo
// of it draws every character it shows, the clip too.
TEST_F(HomeInApp, TheEchoOfAMessageWithAFileDrawsEveryCharacter) {
    launch([](const identity::Clock& clock) {
        return R"("chats": [)" +
               chat("chat-file", "Use a file", dayAt(clock, 0, 9),
                    "Use this file\n\xF0\x9F\x93\x8E attachments/x/report.pdf") +
               "]";
    });
    need("AXButton", "Use a file");
    QQuickItem* surface = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        auto* message = findItem(mainWindow()->contentItem(), [](QQuickItem* item) {
            return item->objectName() == QLatin1String("homeLogCardMessage");
        });
        surface = message ? message->property("surface").value<QQuickItem*>() : nullptr;
        return surface && documentText(surface).contains("attachments/");
    })) << "the card shows no echo of the message";
    EXPECT_EQ(missingGlyphs(surface), 0)
        << "drawn as a box: " << documentText(surface).toStdString();
    picture("echo-with-file");
}

// The pointer on a thread's message shows the message's icons wherever it rests in the row, over
// its text too, and they stay while it moves onto them: the icon under the pointer takes the
// hover, the row stays hovered, and a click on "More actions" opens the message's menu.
TEST_F(HomeInApp, AThreadMessagesIconsStayUnderThePointerAndAnswerItsClick) {
    launch(twoChats);
    press(need("AXButton", "Plan the offsite"));
    ASSERT_TRUE(spinUntil([&] { return openItem() == "chat-a"; }));
    // The user's message in the thread, and its text.
    QQuickItem* row = nullptr;
    QQuickItem* text = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        row = findItem(mainWindow()->contentItem(), [](QQuickItem* item) {
            return item->property("messageId").toString() == QLatin1String("chat-a-m1") &&
                   item->property("rowHovered").isValid();
        });
        text = row ? findItem(row,
                              [](QQuickItem* item) {
                                  return item->objectName() == QLatin1String("messageText");
                              })
                   : nullptr;
        return text != nullptr;
    })) << "the thread shows no row of the user's message";
    // The thread may still be settling into place: the pointer follows the text until the row
    // under it answers.
    ASSERT_TRUE(spinUntil([&] {
        pointAt(text, 4, text->height() / 2);
        return row->property("rowHovered").toBool();
    })) << "the pointer on the message's text leaves the row unhovered";
    QQuickItem* icon = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        icon = findItem(row, [](QQuickItem* item) {
            return item->objectName() == QLatin1String("messageIcon-more");
        });
        return icon && icon->parentItem()->opacity() > 0.99;
    })) << "the pointer on the message shows no icons";
    auto* strip = icon->parentItem();
    ASSERT_NO_FATAL_FAILURE(pointAt(icon, icon->width() / 2, icon->height() / 2));
    ASSERT_TRUE(spinUntil([&] { return icon->property("hovered").toBool(); }))
        << "the icon never took the pointer";
    EXPECT_TRUE(row->property("rowHovered").toBool()) << "the row lost the hover to its own icon";
    EXPECT_TRUE(strip->parentItem()->property("stripShown").toBool())
        << "the message's icons went as the pointer reached them";
    picture("thread-message-icons-under-the-pointer");

    const auto opened = sharing::FeedbackRequests::shared().opened();
    ASSERT_NO_FATAL_FAILURE(pointAt(icon, icon->width() / 2, icon->height() / 2, true));
    press(need("AXMenuItem", "Send feedback\u2026", showing));
    EXPECT_TRUE(spinUntil([&] {
        return sharing::FeedbackRequests::shared().opened() == opened + 1;
    })) << "the message's menu, opened by a click on its icon, did not act";
}

// Settings › Access lists what this desktop grants, in its words: no Full Disk Access, which
// Linux has not, and no restart that a grant here never needs.
TEST_F(HomeInApp, SettingsAccessListsOnlyWhatThisDesktopGrants) {
    launch(twoChats);
    a->app->show("settings");
    QWindow* settings = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        settings = a->app->window("settings");
        return settings && settings->isVisible();
    }));
    const auto title = settings->title().toStdString();
    const auto named = [&](const std::string& name) {
        std::optional<Heard> found;
        spinUntil([&] {
            for (auto& e : reader.elements(title)) {
                if (e.name == name && e.has("showing")) {
                    found = std::move(e);
                    return true;
                }
            }
            return false;
        });
        return found;
    };
    const auto tab = named("Access");
    ASSERT_TRUE(tab) << "no Access tab";
    press(*tab);
    ASSERT_TRUE(named("Screen Recording")) << "the Access page never showed";
    ASSERT_TRUE(named("Accessibility"));
    ASSERT_TRUE(named("Enable each permission above for Torvane."));
    for (const auto& e : reader.elements(title)) {
        for (const std::string foreign : {"Full Disk Access", "quit and reopen"}) {
            EXPECT_EQ(e.name.find(foreign), std::string::npos) << e.role << " \"" << e.name << "\"";
        }
    }
    QCoreApplication::processEvents();
    const auto dir = QString::fromLocal8Bit(qgetenv("TORVANE_BINARY_DIR")) + "/screenshots";
    QDir().mkpath(dir);
    EXPECT_TRUE(
        qobject_cast<QQuickWindow*>(settings)->grabWindow().save(dir + "/settings-access.png"));
}

} // namespace

int main(int argc, char** argv) {
    // Drawn as the app draws them: its style, and Qt Quick's software renderer.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    torvane::messages::useAppStyle();
    QApplication app(argc, argv);
    return torvane::testing::runDesktopTests(argc, argv);
}

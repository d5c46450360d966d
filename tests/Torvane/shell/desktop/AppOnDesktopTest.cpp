// The real app on the test desktop, read from outside as a screen reader reads it: through our
// AT-SPI backend. It runs on the stand-in host with a keyring of its own and fresh user
// folders, so it is a first run that shows setup's sign-in step; on a desktop with a system
// tray its tray icon opens the tray menu.

#include "platform/accessibility/AtspiAccessibility.h"
#include "platform/desktop/DesktopBackends.h"
#include "tests/desktop/PeerApp.h"
#include "tests/desktop/TrayIcon.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDir>
#include <QTemporaryDir>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include <xcb/xcb.h>

using namespace torvane::platform;
using namespace torvane::platform::ax;
using torvane::testing::PeerApp;
using torvane::testing::trayIconOf;
using torvane::testing::waitUntil;

namespace {

const AtspiAccessibility& bus() {
    return *desktopBackends().atspi;
}

std::string text(const AXResult<Value>& r) {
    auto* s = r.value ? std::get_if<std::string>(&*r.value) : nullptr;
    return s ? *s : std::string();
}

struct Control {
    std::string role;
    std::string title;
    bool enabled = false;
};

// Every element under `root` with its role, title (else its value, else its description) and
// enabled state.
std::vector<Control> controls(const Element& root) {
    const std::vector<std::string> attributes = {"AXRole", "AXTitle", "AXValue", "AXEnabled",
                                                 "AXDescription"};
    TreeReadRequest request{attributes, true, {}, 5000, 0};
    std::vector<Control> out;
    const auto entries = bus().readTree(root, request);
    if (!entries) {
        return out;
    }
    for (const auto& e : *entries) {
        if (e.error != AXError::success) {
            continue;
        }
        const auto value = [&](std::size_t i) {
            auto* s =
                e.attributes[i].value ? std::get_if<std::string>(&*e.attributes[i].value) : nullptr;
            return s ? *s : std::string();
        };
        auto* enabled =
            e.attributes[3].value ? std::get_if<bool>(&*e.attributes[3].value) : nullptr;
        std::string title = value(1);
        for (std::size_t i : {2u, 4u}) {
            if (title.empty()) {
                title = value(i);
            }
        }
        out.push_back({value(0), title, enabled && *enabled});
    }
    return out;
}

std::optional<Control> find(const std::vector<Control>& all, const std::string& role,
                            const std::string& title) {
    for (const auto& c : all) {
        if (c.role == role && c.title == title) {
            return c;
        }
    }
    return std::nullopt;
}

// The app's window with this title once it shows on the accessibility bus.
std::optional<Element> windowOf(pid_t pid, const std::string& title) {
    std::optional<Element> window;
    waitUntil([&] {
        auto windows = bus().copyAttributeValue(bus().applicationElement(pid), "AXWindows");
        auto* list = windows.value ? std::get_if<ElementList>(&*windows.value) : nullptr;
        for (const auto& w : list ? *list : ElementList{}) {
            if (text(bus().copyAttributeValue(w, "AXTitle")) == title) {
                window = w;
                return true;
            }
        }
        return false;
    });
    return window;
}

// A Qt popup menu is no child of its app on the accessibility bus (Qt lists no popup among an
// app's windows), so a screen reader learns of it from the event that it shows. This listens
// for that event on the accessibility bus; the menu it names is then read and pressed through
// our accessibility backend like any other element.
class PopupWatcher : public QObject {
    Q_OBJECT

public:
    PopupWatcher() {
        bus_ = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(
            QString::fromStdString(bus().busAddress()), QStringLiteral("torvane-shell-popups")));
        // Apps send an event only while someone listens for it.
        bus_->call(QDBusMessage::createMethodCall("org.a11y.atspi.Registry",
                                                  "/org/a11y/atspi/registry",
                                                  "org.a11y.atspi.Registry", "RegisterEvent")
                   << QStringLiteral("object:state-changed:showing"));
        bus_->connect(QString(), QString(), "org.a11y.atspi.Event.Object", "StateChanged", this,
                      SLOT(stateChanged(QDBusMessage)));
    }
    ~PopupWatcher() override {
        QDBusConnection::disconnectFromBus(QStringLiteral("torvane-shell-popups"));
    }

    // The newest menu shown, when one was.
    std::optional<Element> menu() {
        QCoreApplication::processEvents();
        for (auto it = shown_.rbegin(); it != shown_.rend(); ++it) {
            const Element e = bus().elementAt(it->first.toStdString(), it->second.toStdString());
            if (text(bus().copyAttributeValue(e, "AXRole")) == "AXMenu") {
                return e;
            }
        }
        return std::nullopt;
    }
    // Whether the element is on screen now (the bus's "showing" state).
    bool showing(const Element& e) {
        const auto where = bus().address(e);
        auto reply = bus_->call(QDBusMessage::createMethodCall(
            QString::fromStdString(where->first), QString::fromStdString(where->second),
            "org.a11y.atspi.Accessible", "GetState"));
        const auto words = qdbus_cast<QList<uint>>(reply.arguments().value(0));
        constexpr unsigned showingBit = 25;
        return !words.isEmpty() && (words[0] & (1u << showingBit)) != 0;
    }

private slots:
    void stateChanged(const QDBusMessage& message) {
        const auto args = message.arguments();
        if (args.size() >= 2 && args[0].toString() == "showing" && args[1].toInt() == 1) {
            shown_.emplace_back(message.service(), message.path());
        }
    }

private:
    std::unique_ptr<QDBusConnection> bus_;
    std::vector<std::pair<QString, QString>> shown_;
};

// The app with a keyring of its own on this desktop's session bus and fresh user folders, with
// a client on the accessibility bus that listens to what shows and hides, as a screen reader
// does.
class RunningApp : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(desktopBackends().atspi, nullptr) << desktopBackends().reason;
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
            const QString folder = home.filePath(QString::fromLatin1(name));
            QDir().mkpath(folder);
            ::setenv(name, folder.toLocal8Bit().constData(), 1);
        }
        // The keyring reads its password once, to the end of its input.
        keyring = std::make_unique<PeerApp>(PeerApp::start(
            "sh", {"-c", "echo throw-away | exec gnome-keyring-daemon --foreground --unlock "
                         "--components=secrets"}));
        ASSERT_TRUE(waitUntil([] {
            return QDBusConnection::sessionBus().interface()->isServiceRegistered(
                QStringLiteral("org.freedesktop.secrets"));
        })) << "the keyring did not start";
        popups = std::make_unique<PopupWatcher>();
        app = std::make_unique<PeerApp>(PeerApp::start(TORVANE_APP));
    }
    void TearDown() override {
        // The app quits in order on SIGTERM, as on a quit from the session: anything but a
        // clean exit (a crash while its windows go, a quit that never ends) fails the test. A
        // test skipped at once may stop the app before it listens for the signal.
        if (app && !IsSkipped()) {
            EXPECT_EQ(app->stop(), torvane::testing::ProcessEnding::exited(0));
        }
        app.reset();
        popups.reset();
        keyring.reset();
    }

    QTemporaryDir home;
    std::unique_ptr<PeerApp> keyring;
    std::unique_ptr<PopupWatcher> popups;
    std::unique_ptr<PeerApp> app;
};

TEST_F(RunningApp, ShowsSetupsSignInStepWithItsButtonToScreenReaders) {
    const auto window = windowOf(app->pid(), "Torvane");
    ASSERT_TRUE(window) << "the main window never showed on the accessibility bus";
    std::optional<Control> button;
    // The button reads "Starting…" until the session has started, then asks to sign in.
    ASSERT_TRUE(waitUntil([&] {
        button = find(controls(*window), "AXButton", "Sign in with Google");
        return button && button->enabled;
    })) << "the sign-in button never showed enabled";
    const auto all = controls(*window);
    EXPECT_TRUE(find(all, "AXImage", "Torvane")) << "the product mark has its name";
    EXPECT_TRUE(find(all, "AXMenuBar", "Main menu") || find(all, "AXMenuBar", ""))
        << "the menu bar is there";
}

// ---- the tray ---------------------------------------------------------------------

// A right click on a window, as the tray's icon gets it.
void rightClick(xcb_window_t window) {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    auto* at = xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, window, root, 4, 4),
                                               nullptr);
    for (const std::uint8_t type : {XCB_BUTTON_PRESS, XCB_BUTTON_RELEASE}) {
        xcb_button_press_event_t event{};
        event.response_type = type;
        event.detail = 3;
        event.time = XCB_CURRENT_TIME;
        event.root = root;
        event.event = window;
        event.child = XCB_NONE;
        event.event_x = 4;
        event.event_y = 4;
        event.root_x = at ? at->dst_x : 0;
        event.root_y = at ? at->dst_y : 0;
        event.same_screen = 1;
        event.state = type == XCB_BUTTON_RELEASE ? XCB_BUTTON_MASK_3 : 0;
        xcb_send_event(c, 0, window,
                       type == XCB_BUTTON_PRESS ? XCB_EVENT_MASK_BUTTON_PRESS
                                                : XCB_EVENT_MASK_BUTTON_RELEASE,
                       reinterpret_cast<const char*>(&event));
    }
    xcb_flush(c);
    std::free(at);
    xcb_disconnect(c);
}

// The tray menu, opened by a right click on the app's tray icon.
Element openTrayMenu(PopupWatcher& popups, pid_t pid) {
    std::optional<xcb_window_t> icon;
    EXPECT_TRUE(waitUntil([&] { return (icon = trayIconOf(pid)).has_value(); }))
        << "the tray never embedded the app's icon";
    // The app answers once it has started; a click before that is simply not seen.
    EXPECT_TRUE(windowOf(pid, "Torvane"));
    std::optional<Element> menu;
    int clicks = 0;
    EXPECT_TRUE(icon && waitUntil([&] {
                    if (clicks++ % 500 == 0) {
                        rightClick(*icon);
                    }
                    menu = popups.menu();
                    return menu.has_value();
                }))
        << "no menu showed on the accessibility bus";
    return menu.value_or(Element{});
}

// Every child of the menu with its role, title and enabled state.
std::vector<std::pair<Control, Element>> itemsOf(const Element& menu) {
    std::vector<std::pair<Control, Element>> out;
    const auto children = bus().copyAttributeValue(menu, "AXChildren");
    for (const auto& child :
         asElementList(children.value) ? *asElementList(children.value) : ElementList{}) {
        const auto read =
            bus().copyMultipleAttributeValues(child, {"AXRole", "AXTitle", "AXEnabled"});
        const auto& a = read.value.value_or(std::vector<AttributeAnswer>(3));
        auto* enabled = a[2].value ? std::get_if<bool>(&*a[2].value) : nullptr;
        auto* role = asString(a[0].value);
        auto* title = asString(a[1].value);
        out.push_back({{role ? *role : "", title ? *title : "", enabled && *enabled}, child});
    }
    return out;
}

TEST_F(RunningApp, TheTrayMenuListsItsShownItemsInOrderTheDisabledOnesDisabled) {
    if (std::getenv("TORVANE_TEST_DESKTOP_TRAY") == nullptr) {
        GTEST_SKIP() << "this desktop has no system tray";
    }
    auto& popups = *this->popups;
    const Element menu = openTrayMenu(popups, app->pid());
    std::vector<std::string> listed;
    for (const auto& [item, element] : itemsOf(menu)) {
        listed.push_back(item.role == "AXMenuItem" ? item.title + (item.enabled ? "" : " (off)")
                                                   : item.role);
        EXPECT_TRUE(popups.showing(element)) << item.role << " " << item.title << " is hidden";
    }
    // No hidden item ("Update Required…", the meeting's stop and pause) is listed.
    const std::vector<std::string> expected = {
        "Open Torvane", "Show Dock (off)", "Resume Torvane (off)",          "Record Meeting (off)",
        "AXSplitter",   "Settings\u2026",  "Check for Updates\u2026 (off)", "AXSplitter",
        "Quit Torvane"};
    EXPECT_EQ(listed, expected);
}

TEST_F(RunningApp, PressingATrayItemRunsItAndClosesTheMenu) {
    if (std::getenv("TORVANE_TEST_DESKTOP_TRAY") == nullptr) {
        GTEST_SKIP() << "this desktop has no system tray";
    }
    auto& popups = *this->popups;
    const Element menu = openTrayMenu(popups, app->pid());
    std::optional<Element> settings;
    std::optional<Element> updates;
    for (const auto& [item, element] : itemsOf(menu)) {
        if (item.title == "Settings\u2026") {
            settings = element;
        } else if (item.title == "Check for Updates\u2026") {
            updates = element;
        }
    }
    ASSERT_TRUE(settings && updates);
    // A disabled item does nothing, and the menu stays.
    bus().performAction(*updates, "AXPress");
    EXPECT_TRUE(popups.showing(menu));
    EXPECT_EQ(bus().performAction(*settings, "AXPress"), AXError::success);
    EXPECT_TRUE(windowOf(app->pid(), "Settings")) << "the item's command runs";
    EXPECT_TRUE(waitUntil([&] { return !popups.showing(menu); }))
        << "the menu closes as after a click";
}

} // namespace

int main(int argc, char** argv) {
    return torvane::testing::runDesktopTests(argc, argv);
}

#include "AppOnDesktopTest.moc"

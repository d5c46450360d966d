// The real app on the test desktop, read from outside as a screen reader reads it: through our
// AT-SPI backend. It runs on the stand-in host with a keyring of its own and fresh user
// folders, so it is a first run that shows setup's sign-in step; on a desktop with a system
// tray its tray icon opens the tray menu, and on one without, its icon comes with a tray that
// comes later.

#include "platform/accessibility/AtspiAccessibility.h"
#include "platform/desktop/DesktopBackends.h"
#include "tests/desktop/PeerApp.h"
#include "tests/desktop/TrayIcon.h"
#include "tests/desktop/TrayMenuReader.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace torvane::platform;
using namespace torvane::platform::ax;
using torvane::testing::hasSystemTray;
using torvane::testing::itemsOf;
using torvane::testing::openTrayMenu;
using torvane::testing::PeerApp;
using torvane::testing::PopupWatcher;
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
        keyring = std::make_unique<PeerApp>(PeerApp::startKeyring());
        ASSERT_TRUE(waitUntil(torvane::testing::secretsServed)) << "the keyring did not start";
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

    // What a feature needs loads when the feature is first used: at the sign-in screen the app
    // maps no meeting codec (FFmpeg), no web engine, no OpenGL, no OpenSSL (an update's
    // signature check loads it) and no libpulse (the sound module brings it once the sound
    // server is first needed).
    QFile maps(QStringLiteral("/proc/%1/maps").arg(app->pid()));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    const QByteArray mapped = maps.readAll();
    ASSERT_TRUE(mapped.contains("libQt6Quick.so")) << "the app's own libraries are listed";
    for (const char* library :
         {"libavcodec.so", "libavformat.so", "libtorvane-meeting-codec.so",
          "libQt6WebEngineCore.so", "libGLX_mesa", "libLLVM", "_dri.so", "libcrypto.so",
          "libpulse.so", "libsndfile.so", "libtorvane-sound.so"}) {
        EXPECT_FALSE(mapped.contains(library)) << library << " is mapped";
    }
    // Nor does it follow the sound server before anyone signs in: its thread is not there.
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(app->pid()));
    for (const auto& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile name(tasks.filePath(task + QStringLiteral("/comm")));
        ASSERT_TRUE(name.open(QIODevice::ReadOnly));
        EXPECT_FALSE(name.readAll().startsWith("torvane.meeting")) << "the sound thread runs";
    }
}

// ---- the tray ---------------------------------------------------------------------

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
        "Open Torvane", "Hide Dock (off)", "Resume Torvane (off)",          "Record Meeting (off)",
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
    EXPECT_TRUE(windowOf(app->pid(), "Torvane Settings")) << "the item's command runs";
    EXPECT_TRUE(waitUntil([&] { return !popups.showing(menu); }))
        << "the menu closes as after a click";
}

// The test desktop's window manager given a system tray while it runs, as a panel that starts
// after the apps does, and its own configuration back afterwards.
class LateTray {
public:
    LateTray()
        : config_(std::string(std::getenv("TORVANE_TEST_DESKTOP")) + "/jwmrc") {
        std::ifstream in(config_);
        original_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        std::string withTray = original_;
        withTray.insert(withTray.rfind("</JWM>"),
                        "<Tray x=\"0\" y=\"-1\" height=\"32\"><Dock/></Tray>");
        up_ = reload(withTray) && waitUntil([] { return hasSystemTray(); });
    }
    ~LateTray() {
        EXPECT_TRUE(reload(original_) && waitUntil([] { return !hasSystemTray(); }))
            << "the window manager kept the tray";
    }
    LateTray(const LateTray&) = delete;
    LateTray& operator=(const LateTray&) = delete;

    bool up() const { return up_; }

private:
    bool reload(const std::string& config) const {
        std::ofstream(config_, std::ios::trunc) << config;
        return PeerApp::start("jwm", {"-restart"}).wait() ==
               torvane::testing::ProcessEnding::exited(0);
    }

    std::string config_;
    std::string original_;
    bool up_ = false;
};

TEST_F(RunningApp, ItsIconComesWithATrayThatComesAfterItAndOpensTheMenu) {
    if (std::getenv("TORVANE_TEST_DESKTOP_TRAY") != nullptr) {
        GTEST_SKIP() << "this desktop has its tray from the start";
    }
    ASSERT_FALSE(hasSystemTray());
    // The window shows in the same turn as the icon, into no tray.
    ASSERT_TRUE(windowOf(app->pid(), "Torvane")) << "the app never showed its window";
    const LateTray tray;
    ASSERT_TRUE(tray.up()) << "the window manager did not take up a tray";
    auto& popups = *this->popups;
    // The menu is made at the first click on the icon there.
    const Element menu = openTrayMenu(popups, app->pid());
    std::vector<std::string> titles;
    for (const auto& [item, element] : itemsOf(menu)) {
        titles.push_back(item.title);
    }
    EXPECT_NE(std::find(titles.begin(), titles.end(), "Open Torvane"), titles.end())
        << "the tray's menu lists no \"Open Torvane\"";
}

} // namespace

int main(int argc, char** argv) {
    return torvane::testing::runDesktopTests(argc, argv);
}

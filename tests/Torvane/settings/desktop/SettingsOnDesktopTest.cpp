// The Settings window of the signed-in app on the test desktop, used as a screen reader or a
// computer-use agent uses it: read and pressed through our AT-SPI backend. The app runs in this
// process on the session's harness (the stand-in host), so each press is checked by what it
// did; the window is also saved as a picture beside the build for a person to compare.

#include "Torvane/settings/SettingsHub.h"
#include "tests/Torvane/shell/AppHarness.h"
#include "tests/desktop/PeerApp.h"
#include "tests/desktop/ScreenReader.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QQmlExtensionPlugin>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSignalSpy>
#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(Torvane_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_SettingsPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_PermissionsPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_CapturePlugin)
Q_IMPORT_QML_PLUGIN(Torvane_RunsPlugin)

using namespace torvane;
using namespace torvane::shell;
using namespace torvane::shell::testing;
using platform::ax::AXError;
using session::AppPhase;
using torvane::testing::Heard;
using torvane::testing::ScreenReader;

namespace {

constexpr const char* title = "Settings";

class SettingsOnDesktop : public ::testing::Test {
protected:
    SettingsOnDesktop()
        : a([](AppDelegate::Dependencies& d) { d.defaults->set("hasCompletedOnboarding", true); }) {
        a.harness.writeScenario(
            R"({"research": {"enabled": true, "revision": "2", "cloud": true}})");
        a.harness.storeSignIn("u1", true);
        QSignalSpy launched(a.delegate.get(), &AppDelegate::launched);
        a.app->start(false);
        EXPECT_TRUE(spinUntil([&] { return launched.count() == 1; }));
        EXPECT_EQ(a.session().phase(), AppPhase::ready);
        a.app->show("settings");
        EXPECT_TRUE(spinUntil(
            [&] { return a.app->window("settings") && a.app->window("settings")->isExposed(); }));
    }
    ~SettingsOnDesktop() override {
        a.app->quit();
        EXPECT_TRUE(spinUntil([&] { return a.exits == 1; }));
    }

    Heard need(const std::string& role, const std::string& name,
               const std::function<bool(const Heard&)>& holds = {}) {
        auto e = reader.waitFor(title, role, name, holds);
        if (!e) {
            std::string has;
            for (const auto& other : reader.elements(title)) {
                has += "\n  " + other.role + " \"" + other.name + "\"";
            }
            ADD_FAILURE() << "no " << role << " \"" << name << "\"; the window has:" << has;
            return {};
        }
        return *e;
    }
    void press(const Heard& e) { EXPECT_EQ(reader.act(e, "AXPress"), AXError::success) << e.name; }
    // Saves the window as build/screenshots/settings-<name>.png.
    void picture(const std::string& name) {
        auto* window = a.app->window("settings");
        ASSERT_TRUE(window);
        QCoreApplication::processEvents();
        const auto image = window->grabWindow();
        const auto dir = QString::fromLocal8Bit(qgetenv("TORVANE_BINARY_DIR")) + "/screenshots";
        QDir().mkpath(dir);
        EXPECT_TRUE(image.save(dir + "/settings-" + QString::fromStdString(name) + ".png"));
        EXPECT_GE(image.width(), 660);
    }

    AppHarness a;
    ScreenReader reader;
};

TEST_F(SettingsOnDesktop, TheHubShowsOnceSignedInItsTabsAndSearchAreReachableAndPressable) {
    // The tabs, the search field and the General page's controls, by role and name.
    need("AXTextField", "Search");
    for (const char* tab : {"Time Back", "General", "Access", "Privacy", "Account"}) {
        need("AXRow", tab);
    }
    EXPECT_FALSE(reader.find(title, "AXRow", "Developer")) << "developer mode is off";
    need("AXCheckBox", "Enable Torvane");
    need("AXCheckBox", "Open at Login");
    picture("general");

    // Pressing a tab opens its page.
    press(need("AXRow", "Privacy"));
    need("AXCheckBox", "Contribute data");
    need("AXStaticText", "Sharing");
    picture("privacy");
    press(need("AXRow", "Account"));
    need("AXButton", "Sign Out");
    need("AXButton", "Link a device");
    picture("account");
}

TEST_F(SettingsOnDesktop, ASearchListsItsResultsAndAChosenOneOpensItsRow) {
    auto* hub = a.item("settings", "settingsHub");
    ASSERT_TRUE(hub);
    auto* state = hub->property("hub").value<settings::SettingsHub*>();
    ASSERT_TRUE(state);
    state->setProperty("query", "privacy");
    for (const char* entry : {"Don\u2019t look at apps and websites", "Always protected",
                              "Latest activity", "Offer to record meetings", "Contribute data"}) {
        need("AXRow", entry);
    }
    picture("search");
    // Reading the bus runs the app's event loop, so the whole jump may pass during a read: the
    // highlights are recorded as they come.
    std::vector<QString> lit;
    QSignalSpy scrolled(state, SIGNAL(scrollRequested(QString)));
    const auto record = QObject::connect(state, &settings::SettingsHub::highlightChanged, [&] {
        lit.push_back(state->property("highlight").toString());
        if (lit.back() == "sharing") {
            picture("jump");
        }
    });
    press(need("AXRow", "Contribute data"));
    EXPECT_TRUE(spinUntil([&] { return lit.size() >= 2; }));
    QObject::disconnect(record);
    EXPECT_EQ(lit, (std::vector<QString>{"sharing", ""})) << "lit once, then out";
    EXPECT_EQ(scrolled.count(), 3);
    EXPECT_EQ(state->property("tab").toString(), "privacy");
    need("AXCheckBox", "Contribute data", [](const Heard& e) { return e.has("showing"); });
}

} // namespace

int main(int argc, char** argv) {
    // Drawn as the app draws them: its style, and Qt Quick's software renderer.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QQuickStyle::setStyle(QStringLiteral("Fusion"));
    QApplication app(argc, argv);
    return torvane::testing::runDesktopTests(argc, argv);
}

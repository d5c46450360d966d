// The versions page of the signed-in app's settings on the test desktop, used as a screen reader
// or a computer-use agent uses it, through our AT-SPI backend: from the Developer tab to the
// page, its "Show" control, the problems list, a switch that stops work after asking, the wait
// for the runtime's restart on hand-moved time, and the snapshot prompt. The app runs in this
// process on the session's harness (the stand-in host); pictures land in build/screenshots.

#include "Torvane/kit/AppStyle.h"
#include "Torvane/settings/sections/SettingsSections.h"
#include "Torvane/settings/versions/VersionsPages.h"
#include "Torvane/settings/versions/VersionsPaneModel.h"
#include "tests/Torvane/session/SessionTest.h"
#include "tests/Torvane/shell/AppHarness.h"
#include "tests/desktop/DisplayLooker.h"
#include "tests/desktop/PeerApp.h"
#include "tests/desktop/ScreenReader.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(Torvane_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_SettingsPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_Settings_SectionsPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_Settings_VersionsPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_PermissionsPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_CapturePlugin)
Q_IMPORT_QML_PLUGIN(Torvane_RunsPlugin)

using namespace torvane;
using namespace torvane::shell;
using namespace torvane::shell::testing;
using platform::ax::AXError;
using runtime::testing::spinUntil;
using session::AppPhase;
using settings::versions::VersionsPaneModel;
using torvane::testing::DisplayLooker;
using torvane::testing::Heard;
using torvane::testing::ScreenReader;

namespace {

constexpr const char* title = "Torvane Settings";

// The version the user picked is gone; the default starts from data of its own while a sort of
// the user's folders is under way on the main data.
constexpr const char* scenario = R"({"versions": {
    "version": "gone", "source": "developer", "assigned": {},
    "versions": [{"name": "default", "description": "What runs unless someone picks another.",
                  "roruz": {"planner": {}}, "suggestions": {}, "meetings": {}, "state": "fresh",
                  "mine": false, "problems": []}],
    "state": {"active": "main", "saved": [], "holds": [], "owned": []},
    "work": [{"chatId": "c1", "token": "t1", "label": "Sorting your folders"}],
    "pick": {"name": "gone", "problem": "It needs a worker this build no longer has."},
    "removable": [], "problems": []}})";

// The host's own versions, the default running on the main data.
constexpr const char* runningScenario = "{}";

class VersionsOnDesktop : public ::testing::Test {
protected:
    explicit VersionsOnDesktop(const char* hostScenario = scenario)
        : a([this](AppDelegate::Dependencies& d) {
            d.defaults->set("hasCompletedOnboarding", true);
            d.defaults->set("devMode", true);
            d.session.continuousTimers = continuous;
        }) {
        a.harness.writeScenario(hostScenario);
        a.harness.storeSignIn("u1", true);
        QSignalSpy launched(a.delegate.get(), &AppDelegate::launched);
        a.app->start({}, false);
        EXPECT_TRUE(spinUntil([&] { return launched.count() == 1; }));
        EXPECT_EQ(a.session().phase(), AppPhase::ready);
        a.app->show("settings");
        EXPECT_TRUE(spinUntil(
            [&] { return a.app->window("settings") && a.app->window("settings")->isExposed(); }));
    }
    ~VersionsOnDesktop() override {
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
    static bool shows(const Heard& e) { return e.has("showing"); }
    // Saves the window as build/screenshots/settings-versions-<name>.png.
    void picture(const std::string& name) {
        auto* window = a.app->window("settings");
        ASSERT_TRUE(window);
        QCoreApplication::processEvents();
        const auto image = window->grabWindow();
        const auto dir = QString::fromLocal8Bit(qgetenv("TORVANE_BINARY_DIR")) + "/screenshots";
        QDir().mkpath(dir);
        EXPECT_TRUE(
            image.save(dir + "/settings-versions-" + QString::fromStdString(name) + ".png"));
    }
    VersionsPaneModel* pane() {
        auto* page = a.item("settings", "versionsPage");
        return page ? page->property("model").value<VersionsPaneModel*>() : nullptr;
    }
    std::vector<std::string> sent(const std::string& method) {
        std::vector<std::string> out;
        for (const auto& p : session::testing::sentParams(a.session(), method)) {
            out.push_back(p.text());
        }
        return out;
    }
    // Moves the session's clock and continuous timers on by a second, the page's poll answered.
    void second() {
        a.harness.clock.advance(1);
        continuous->advance(std::chrono::seconds(1));
        QCoreApplication::processEvents();
        spinUntil(
            [&] { return session::AppSessionProbe(a.session()).runtime().pendingCount() == 0; });
    }
    void openPage() {
        press(need("AXRow", "Developer"));
        press(need("AXButton", "Versions"));
        ASSERT_TRUE(spinUntil([&] { return pane() && !pane()->working() && pane()->status(); }));
    }

    std::shared_ptr<runtime::ManualTimerSource> continuous =
        std::make_shared<runtime::ManualTimerSource>();
    AppHarness a;
    ScreenReader reader;
};

TEST_F(VersionsOnDesktop, TheDeveloperTabListsThePageAndItsControlsAreNamedAndPressable) {
    openPage();
    need("AXTabGroup", "Show");
    const auto active = need("AXRadioButton", "Active version", shows);
    const auto all = need("AXRadioButton", "All versions", shows);
    EXPECT_TRUE(active.has("checked"));
    need("AXStaticText", "No version is running.", shows);
    need("AXButton", "Check again", [](const Heard& e) { return shows(e) && e.enabled; });
    need("AXButton", "Run default on main data", shows);
    need("AXStaticText", "It needs a worker this build no longer has.", shows);
    need("AXButton", "Forget \u201cgone\u201d", [](const Heard& e) { return e.enabled; });
    need("AXStaticText",
         "\u2191\u2193 move \u00b7 space toggle \u00b7 \u2190\u2192 change \u00b7 Ctrl+S save",
         shows);
    picture("none-running");

    press(all);
    need("AXRadioButton", "All versions", [](const Heard& e) { return e.has("checked"); });
    EXPECT_TRUE(reader.waitUntilGone(title, "AXStaticText", "No version is running."));
    EXPECT_EQ(pane()->tab(), VersionsPaneModel::Tab::All);
    press(need("AXRadioButton", "Active version"));
    need("AXStaticText", "No version is running.", shows);

    // "Check again" asks the analytics service again.
    press(need("AXButton", "Check again"));
    ASSERT_TRUE(spinUntil([&] { return !sent("versions.resync").empty(); }));
}

TEST_F(VersionsOnDesktop, RunningTheDefaultAsksToStopTheWorkThenWaitsOutTheRestart) {
    openPage();
    press(need("AXButton", "Run default on main data", shows));
    const std::string question =
        "Stop this work and switch?\n\nSorting your folders\n\nUnfinished work will be stopped.";
    need("AXStaticText", question, shows);
    need("AXButton", "Cancel", shows);
    const auto stop = need("AXButton", "Stop and switch", shows);
    picture("stop-and-switch");
    press(stop);
    ASSERT_TRUE(spinUntil([&] { return pane()->restarting(); }));
    EXPECT_EQ(sent("versions.choose"),
              std::vector<std::string>{R"({"version":"default","stopWork":["t1"]})"});
    const std::string line = "Changing data \u00b7 0:00. A switch takes a few seconds; copying "
                             "data takes up to a minute.";
    need("AXStaticText", line, shows);
    second();
    need("AXStaticText",
         "Changing data \u00b7 0:01. A switch takes a few seconds; copying data takes up to a "
         "minute.",
         shows);
    const auto hint = reader.find(title, "AXStaticText",
                                  "\u2191\u2193 move \u00b7 space toggle \u00b7 \u2190\u2192 "
                                  "change \u00b7 Ctrl+S save");
    EXPECT_TRUE(!hint || !shows(*hint)) << "the timer takes the hint's place";
    picture("restarting");
    // The host answers two reads with its restart, the first failing; the third is plain.
    for (int i = 0; i < 5 && pane()->restarting(); ++i) {
        second();
    }
    ASSERT_FALSE(pane()->restarting());
    EXPECT_EQ(pane()->runningName(), "default");
    EXPECT_TRUE(reader.waitUntilGone(title, "AXStaticText", "No version is running."));
    EXPECT_EQ(session::AppSessionProbe(a.session()).runtime().pendingCount(), 0u);
}

class VersionsOnDesktopRunning : public VersionsOnDesktop {
protected:
    VersionsOnDesktopRunning()
        : VersionsOnDesktop(runningScenario) {}
};

TEST_F(VersionsOnDesktopRunning,
       TheSnapshotPromptTakesItsNameFromTheBusAndSavesOnlyANameThatFollowsTheRule) {
    openPage();
    need("AXStaticText", "default", shows);
    press(need("AXButton", "Save a snapshot\u2026",
               [](const Heard& e) { return shows(e) && e.enabled; }));
    const auto field = need("AXTextField", "Name", shows);
    EXPECT_TRUE(field.has("editable"));
    EXPECT_TRUE(reader.valueSettable(field));
    need("AXButton", "Save", [](const Heard& e) { return shows(e) && !e.enabled; });
    need("AXButton", "Cancel", shows);
    ASSERT_EQ(reader.setText(field, "a.b"), AXError::success);
    EXPECT_TRUE(spinUntil([&] { return pane()->stateName() == "a.b"; }));
    need("AXButton", "Save", [](const Heard& e) { return shows(e) && !e.enabled; });
    ASSERT_EQ(reader.setText(field, " monday "), AXError::success);
    const auto save =
        need("AXButton", "Save", [](const Heard& e) { return shows(e) && e.enabled; });
    picture("snapshot");
    press(save);
    ASSERT_TRUE(spinUntil([&] { return !sent("versions.saveState").empty(); }));
    EXPECT_EQ(sent("versions.saveState"), std::vector<std::string>{R"({"name":"monday"})"});
    EXPECT_TRUE(reader.waitUntilGone(title, "AXTextField", "Name"));
}

// The name a line of the card has on the bus: its texts joined by spaces.
std::string lineName(const QVariantMap& row) {
    QStringList parts;
    for (const auto* role : {"first", "value", "about"}) {
        const auto text = row.value(QString::fromLatin1(role)).toString().trimmed();
        if (!text.isEmpty()) {
            parts << text;
        }
    }
    return parts.join(u' ').toStdString();
}

TEST_F(VersionsOnDesktopRunning, AVersionIsEditedByKeysSavedSavedAsNewDeletedAndFollowedBack) {
    openPage();
    auto* window = a.app->window("settings");
    window->requestActivate();
    ASSERT_TRUE(spinUntil([&] { return window->isActive(); }));
    ASSERT_TRUE(spinUntil([&] { return pane()->focused(); }));
    // Every line is a button named by its text (lines below the fold are on the bus, though not
    // showing).
    auto* lines = pane()->lines();
    for (int i = 0; i < lines->count(); ++i) {
        const auto row = lines->get(i);
        const auto kind = row.value("kind").toString();
        if (kind == "worker" || kind == "setting" || kind == "flag" || kind == "state") {
            need("AXButton", lineName(row), [](const Heard& e) { return e.enabled; });
        }
    }
    need("AXButton", "More", shows);
    need("AXButton", "Where state is kept", shows);

    // Posted keys: Down to the state line, Down to the first worker (planner), Down to its
    // depth, Right stores its next value.
    DisplayLooker x;
    const auto key = [&](std::uint32_t keysym) {
        x.tap(keysym);
        QCoreApplication::processEvents();
    };
    key(0xff54); // Down
    ASSERT_TRUE(spinUntil([&] { return pane()->selectedIndex() >= 0; }));
    key(0xff54);
    key(0xff54);
    ASSERT_TRUE(spinUntil([&] {
        return pane()->selectedIndex() >= 0 &&
               lines->get(pane()->selectedIndex()).value("key").toString() ==
                   "setting\x1froruz\x1fplanner\x1f"
                   "depth";
    }));
    key(0xff53); // Right
    ASSERT_TRUE(spinUntil([&] { return pane()->edited(); }));
    EXPECT_EQ(pane()->draft()->roruz.at("planner").at("depth"), "1");
    need("AXButton", "Discard");
    need("AXButton", "Save as new version\u2026", [](const Heard& e) { return e.enabled; });
    picture("card-edited");
    // Up to the state line; Right gives the version data of its own, empty at its first run.
    const auto selectedKey = [&] {
        return pane()->selectedIndex() >= 0
                   ? lines->get(pane()->selectedIndex()).value("key").toString()
                   : QString();
    };
    const auto upTo = [&](const QString& wanted) {
        for (int i = 0; i < 6 && selectedKey() != wanted; ++i) {
            const QString from = selectedKey();
            key(0xff52); // Up
            // A line at a time: the next look once the selection has left the line it was on.
            spinUntil([&] { return selectedKey() != from; });
        }
        return selectedKey() == wanted;
    };
    ASSERT_TRUE(upTo(QStringLiteral("state")));
    key(0xff53); // Right
    ASSERT_TRUE(spinUntil([&] { return pane()->draft()->state == "fresh"; }));

    // The default is built in: Ctrl+S asks for a new name.
    const auto ctrl = x.codeOf(0xffe3);
    x.fake(XCB_KEY_PRESS, ctrl);
    x.tap(0x73);
    x.fake(XCB_KEY_RELEASE, ctrl);
    ASSERT_TRUE(spinUntil([&] { return pane()->naming(); }));
    const auto name = need("AXTextField", "Name", shows);
    need("AXButton", "Save and Run", [](const Heard& e) { return shows(e) && !e.enabled; });
    ASSERT_EQ(reader.setText(name, "deeper"), AXError::success);
    const auto saveAndRun =
        need("AXButton", "Save and Run", [](const Heard& e) { return shows(e) && e.enabled; });
    picture("new-version");
    press(saveAndRun);
    // Its own data means a switch of data while the folders are sorted: it asks, then the
    // runtime restarts.
    press(need("AXButton", "Stop and switch", shows));
    ASSERT_TRUE(spinUntil([&] { return pane()->restarting(); }));
    for (int i = 0; i < 6 && pane()->restarting(); ++i) {
        second();
    }
    ASSERT_FALSE(pane()->restarting());
    EXPECT_EQ(pane()->runningName(), "deeper");
    EXPECT_EQ(sent("versions.choose"),
              std::vector<std::string>{R"({"version":"deeper","stopWork":["work_sort_1"]})"});
    EXPECT_TRUE(pane()->runningMine());
    ASSERT_TRUE(spinUntil([&] { return pane()->focused(); })) << "the card takes the focus back";

    // Now the user's own: keys edit it and Ctrl+S saves over it. The selection stayed on the
    // state line; Down goes to the first worker.
    key(0xff54);
    const QString planner = QStringLiteral("worker\x1froruz\x1fplanner");
    ASSERT_TRUE(spinUntil([&] { return selectedKey() == planner; }));
    key(0x20); // Space: planner off
    ASSERT_TRUE(spinUntil([&] { return pane()->edited(); }));
    need("AXButton", "Save", [](const Heard& e) { return e.enabled; });
    x.fake(XCB_KEY_PRESS, ctrl);
    x.tap(0x73);
    x.fake(XCB_KEY_RELEASE, ctrl);
    ASSERT_TRUE(spinUntil([&] { return sent("versions.save").size() == 2 && !pane()->busy(); }));
    EXPECT_EQ(sent("versions.save")[1].substr(0, 27), R"({"name":"deeper","version":)");
    ASSERT_TRUE(spinUntil([&] { return !pane()->edited(); }));
    EXPECT_FALSE(pane()->running()->roruz.contains("planner"));

    // The list: copy the new version as code, delete the one with its own data.
    press(need("AXRadioButton", "All versions"));
    need("AXStaticText", "Running", shows);
    const auto mores = [&] {
        std::vector<Heard> out;
        for (const auto& e : reader.elements(title)) {
            if (e.role == "AXButton" && e.name == "More" && shows(e)) {
                out.push_back(e);
            }
        }
        return out;
    };
    // The user's own versions have menus: monday-try and deeper, in the list's order.
    ASSERT_TRUE(spinUntil([&] { return mores().size() == 2; }));
    press(mores()[1]);
    press(need("AXMenuItem", "Copy as code", shows));
    ASSERT_TRUE(spinUntil([&] {
        return QGuiApplication::clipboard()->text().startsWith(QStringLiteral("'deeper': {"));
    }));
    EXPECT_TRUE(QGuiApplication::clipboard()->text().endsWith(u','));
    press(mores()[0]);
    need("AXMenuItem", "monday-try", shows);
    picture("list-menu");
    press(need("AXMenuItem", "Delete, with its data\u2026", shows));
    need("AXStaticText", "Delete \u201cmonday-try\u201d and its separate data?", shows);
    press(need("AXButton", "Delete", shows));
    ASSERT_TRUE(spinUntil([&] { return !sent("versions.delete").empty() && !pane()->busy(); }));
    EXPECT_EQ(sent("versions.delete"), std::vector<std::string>{R"({"name":"monday-try"})"});
    EXPECT_TRUE(reader.waitUntilGone(title, "AXStaticText", "monday-try"));
    picture("list");

    // Back to the version the analytics service assigns.
    press(need("AXRadioButton", "Active version"));
    press(need("AXButton", "More", shows));
    need("AXMenuItem", "Ask PostHog again", shows);
    picture("header-menu");
    press(need("AXMenuItem", "Run PostHog\u2019s version (default)",
               [](const Heard& e) { return shows(e) && e.enabled; }));
    // Back on the main data: the runtime restarts once more.
    ASSERT_TRUE(spinUntil([&] { return pane()->restarting(); }));
    for (int i = 0; i < 6 && pane()->restarting(); ++i) {
        second();
    }
    ASSERT_TRUE(spinUntil([&] { return pane()->runningName() == "default" && !pane()->busy(); }));
    EXPECT_EQ(sent("versions.choose").back().find("version"), std::string::npos);
    EXPECT_EQ(pane()->pillText(), "Set by PostHog");
}

} // namespace

int main(int argc, char** argv) {
    // Drawn as the app draws them: its style, and Qt Quick's software renderer.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    torvane::messages::useAppStyle();
    QApplication app(argc, argv);
    // As the app does at start-up.
    torvane::settings::registerSections();
    torvane::settings::versions::registerPages();
    return torvane::testing::runDesktopTests(argc, argv);
}

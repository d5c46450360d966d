// The whole app on the stand-in host: what a launch shows and reports, the reactions that bring
// the main window forward, the tray menu's actions, the app's links, quitting in order, and
// what screen readers learn of the unlock screen's code field.

#include "Torvane/capture/RecordingModel.h"
#include "Torvane/home/window/HomeMenuCommands.h"
#include "Torvane/identity/NativeAnalytics.h"
#include "Torvane/kit/FeedbackRequests.h"
#include "Torvane/kit/Theme.h"
#include "Torvane/kit/WidgetPalette.h"
#include "Torvane/overlays/dock/AmbientDockModel.h"
#include "Torvane/session/WindowCoordinator.h"
#include "Torvane/shell/InstallLocation.h"
#include "platform/desktop/DesktopBackends.h"
#include "platform/permissions/PermissionChecks.h"
#include "tests/Torvane/identity/LoopbackHttpServer.h"
#include "tests/Torvane/session/SessionTest.h"
#include "tests/Torvane/shell/AppHarness.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QQmlExtensionPlugin>
#include <QQmlListReference>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(Torvane_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_Onboarding_AnchorsPlugin)

using namespace torvane;
using namespace torvane::shell;
using namespace torvane::shell::testing;
using session::AppPhase;

namespace {

std::vector<std::string> actions(AppHarness& a) {
    std::vector<std::string> out;
    for (const auto& e : a.harness.sent("ui_action", {"controlId", "surface"})) {
        out.push_back(std::string(e.at("controlId").as_string()) + " " +
                      std::string(e.at("surface").as_string()));
    }
    return out;
}

// A start at login on a desktop with a tray: once set up, the app starts with its tray icon only.
constexpr TorvaneApp::Launch atLogin{.atLogin = true, .trayAvailable = true};

void launch(AppHarness& a, AppPhase until, TorvaneApp::Launch how = atLogin) {
    QSignalSpy launched(a.delegate.get(), &AppDelegate::launched);
    a.app->start(how, false);
    ASSERT_TRUE(spinUntil([&] { return launched.count() == 1; }));
    ASSERT_EQ(a.session().phase(), until) << a.session().startupErrorText().toStdString();
}

TEST(App, AFirstRunShowsTheMainWindowAtOnceWithSignInAndReportsTheLaunch) {
    AppHarness a;
    QSignalSpy shown(a.app.get(), &TorvaneApp::shown);
    launch(a, AppPhase::signedOut);
    ASSERT_GE(shown.count(), 1);
    EXPECT_EQ(shown.at(0).at(0).toString(), "main") << "a first run opens the window at launch";
    auto* window = a.app->window("main");
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->title(), "Torvane");
    EXPECT_EQ(window->minimumSize(), QSize(920, 596));
    auto* button = a.item("main", "signInButton");
    ASSERT_TRUE(button) << "setup starts with the sign-in step";
    EXPECT_EQ(button->property("text").toString(), "Sign in with Google");
    EXPECT_TRUE(button->isEnabled());

    const auto opened = a.harness.sent("main_app_opened", {"surface", "ready"});
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], (boost::json::object{{"surface", "home"}, {"ready", false}}));
    const auto snapshot =
        a.harness.sent("settings_snapshot", {"automaticUpdates", "openAtLogin", "developerMode",
                                             "handOff", "meetingPrompts"});
    ASSERT_EQ(snapshot.size(), 1u);
    EXPECT_EQ(snapshot[0], (boost::json::object{{"automaticUpdates", true},
                                                {"openAtLogin", false},
                                                {"developerMode", false},
                                                {"handOff", false},
                                                {"meetingPrompts", true}}));
    a.app->quit();
    ASSERT_TRUE(spinUntil([&] { return a.exits == 1; }));
}

void completeSetup(AppDelegate::Dependencies& d) {
    d.defaults->set("hasCompletedOnboarding", true);
}

TEST(App, AfterSetupTheAppStartsWithTheTrayOnlyAndASignedOutPhaseBringsTheWindow) {
    AppHarness a(completeSetup);
    std::vector<QString> order;
    QObject::connect(a.app.get(), &TorvaneApp::shown,
                     [&](const QString& id) { order.push_back(id); });
    a.app->start(atLogin, false);
    EXPECT_TRUE(order.empty()) << "no window at a login start once setup is complete";
    ASSERT_TRUE(spinUntil([&] { return a.session().phase() == AppPhase::signedOut; }));
    EXPECT_EQ(order, std::vector<QString>{"main"}) << "signed out brings the main window";
    auto* button = a.item("main", "signInButton");
    ASSERT_TRUE(button);
    EXPECT_EQ(button->property("text").toString(), "Sign in with Google");

    // Each phase but starting and ready brings the window forward again.
    for (auto phase : {AppPhase::needsInvite, AppPhase::ready, AppPhase::needsPairing,
                       AppPhase::starting, AppPhase::failed}) {
        a.probe().setPhase(phase);
    }
    EXPECT_EQ(order, (std::vector<QString>{"main", "main", "main", "main"}));
    a.app->quit();
    ASSERT_TRUE(spinUntil([&] { return a.exits == 1; }));
}

TEST(App, OnlyAStartAtLoginWithATrayLeavesTheMainWindowClosedOnceSetUp) {
    struct Case {
        bool completed, offersInstall, atLogin, tray, presents;
    };
    for (const auto& c : std::vector<Case>{
             {false, false, true, true, true},  // setup not done: always
             {true, true, true, true, true},    // the install offer: always
             {true, false, false, true, true},  // the user started it
             {true, false, false, false, true}, // ... on a desktop without a tray
             {true, false, true, false, true},  // at login, but nothing would show the tray icon
             {true, false, true, true, false},  // at login with a tray: the tray icon only
         }) {
        EXPECT_EQ(
            TorvaneApp::presentsMainWindowAtLaunch(c.completed, c.offersInstall,
                                                   {.atLogin = c.atLogin, .trayAvailable = c.tray}),
            c.presents)
            << c.completed << c.offersInstall << c.atLogin << c.tray;
    }

    // The user's own start after setup shows the window at once, before the session has started.
    AppHarness a(completeSetup);
    QSignalSpy shown(a.app.get(), &TorvaneApp::shown);
    a.app->start({.atLogin = false, .trayAvailable = true}, false);
    ASSERT_EQ(shown.count(), 1);
    EXPECT_EQ(shown.at(0).at(0).toString(), "main");
    EXPECT_TRUE(a.app->window("main")->isVisible());
    a.app->quit();
    ASSERT_TRUE(spinUntil([&] { return a.exits == 1; }));
}

TEST(App, TheUpdateRequiredGateReplacesEveryScreenAndTheMenuOffersTheUpdate) {
    AppHarness a(completeSetup);
    a.harness.writeScenario(
        R"({"start":[{"event":{"type":"runtime.updateRequired","message":"This build is too old."}}]})");
    launch(a, AppPhase::signedOut);
    ASSERT_TRUE(spinUntil([&] { return a.session().updateRequired().has_value(); }));
    EXPECT_EQ(a.app->shell()->screen(), AppShell::Screen::updateRequired);
    auto* message = a.item("main", "updateMessage");
    ASSERT_TRUE(message);
    EXPECT_EQ(message->property("text").toString(), "This build is too old.");
    EXPECT_EQ(message->property("textFormat").toInt(), Qt::PlainText);
    EXPECT_TRUE(a.item("main", "rebuildNote")->isVisible()) << "updates are off in this build";
    EXPECT_FALSE(a.item("main", "updateButton")->isVisible());

    const auto items = a.app->trayItems();
    EXPECT_EQ(items.front().title, "Update Required\u2026");
    EXPECT_TRUE(items.front().visible);
    EXPECT_FALSE(items.front().enabled) << "disabled without updates";
    const auto* menu = a.app->trayMenu().menu();
    ASSERT_FALSE(menu->actions().isEmpty());
    EXPECT_TRUE(menu->actions().front()->isVisible());
    EXPECT_FALSE(menu->actions().front()->isEnabled());
    a.app->quit();
    ASSERT_TRUE(spinUntil([&] { return a.exits == 1; }));
}

TEST(App, AFailedStartShowsItsReasonAndTryAgainStartsAgainAsATracedAction) {
    AppHarness a(completeSetup);
    a.harness.writeScenario(R"({"methods":{"app.configure":[
        {"line":{"kind":"response","id":"$id","ok":false,"error":"The host refused."}}]}})");
    launch(a, AppPhase::failed);
    EXPECT_EQ(a.app->shell()->screen(), AppShell::Screen::failure);
    auto* detail = a.item("main", "failureDetail");
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->property("text").toString(), "The host refused.");

    a.harness.writeScenario("{}");
    QMetaObject::invokeMethod(a.item("main", "tryAgain"), "clicked");
    ASSERT_TRUE(spinUntil([&] { return a.session().phase() == AppPhase::signedOut; }));
    EXPECT_THAT(actions(a), ::testing::Contains("AppShellView.try_again onboarding"));
    a.app->quit();
    ASSERT_TRUE(spinUntil([&] { return a.exits == 1; }));
}

TEST(App, TheTrayMenuOpensTheAppAndItsSettingsAsTracedActions) {
    AppHarness a(completeSetup);
    launch(a, AppPhase::signedOut);
    const auto items = a.app->trayItems();
    const auto find = [&](const std::string& title) {
        return *std::find_if(items.begin(), items.end(),
                             [&](const MenuItem& i) { return i.title == title; });
    };
    a.app->window("main")->hide();
    a.app->choose(find("Open Torvane"));
    EXPECT_TRUE(a.app->window("main")->isVisible());
    a.app->choose(find("Settings\u2026"));
    ASSERT_TRUE(a.app->window("settings"));
    EXPECT_TRUE(a.app->window("settings")->isVisible());
    EXPECT_EQ(a.app->window("settings")->title(), "Torvane Settings");
    a.app->choose(find("Check for Updates\u2026")); // disabled: nothing happens
    a.app->command("TorvaneApp.system_status");
    EXPECT_THAT(actions(a), ::testing::ElementsAre("TorvaneApp.open_home menu_bar",
                                                   "TorvaneApp.settings menu_bar",
                                                   "TorvaneApp.system_status app"));
    a.app->quit();
    ASSERT_TRUE(spinUntil([&] { return a.exits == 1; }));
}

TEST(App, TheDockItemHidesAndShowsTheDockAndFollowsIt) {
    AppHarness a(completeSetup);
    a.harness.storeSignIn("u1", true);
    launch(a, AppPhase::ready);
    const auto item = [&] {
        const auto items = a.app->trayItems();
        return *std::find_if(items.begin(), items.end(),
                             [](const MenuItem& i) { return i.controlID == AppMenus::toggleDock; });
    };
    auto& dock = *a.session().dock();
    ASSERT_TRUE(dock.isVisible());
    EXPECT_EQ(item().title, "Hide Dock");
    EXPECT_TRUE(item().enabled);
    a.app->choose(item());
    EXPECT_FALSE(dock.isVisible());
    EXPECT_EQ(item().title, "Show Dock");
    // The dock shown from elsewhere: the item follows.
    dock.toggle(contracts::DockToggleTrigger::modifierDoubleTap);
    EXPECT_EQ(item().title, "Hide Dock");
    ASSERT_TRUE(spinUntil(
        [&] { return session::testing::sentParams(a.session(), "analytics.track").size() >= 2; }));
    EXPECT_EQ(session::testing::sentParams(a.session(), "analytics.track").front().text(),
              R"({"event":"dock_toggled","trigger":"menu_bar","visible":false})");
    a.app->quit();
    ASSERT_TRUE(spinUntil([&] { return a.exits == 1; }));
}

TEST(App, TheRecordingItemPausesAndResumesTheRecorderOnceItsStateIsKnown) {
    AppHarness a(completeSetup);
    // The recorder's state waits until the test lets it go: the launch itself ends only after
    // the session's activation, which the recorder's answer could otherwise beat.
    a.harness.writeScenario(
        R"({"recorder":{"state":"recording"},"methods":{"recorder.snapshot":[{"hold":true}]}})");
    a.harness.storeSignIn("u1", true);
    launch(a, AppPhase::ready);
    const auto item = [&] {
        const auto items = a.app->trayItems();
        return *std::find_if(items.begin(), items.end(), [](const MenuItem& i) {
            return i.controlID == AppMenus::toggleRecording;
        });
    };
    EXPECT_EQ(item().title, "Resume Torvane");
    EXPECT_FALSE(item().enabled) << "no recorder state yet";
    auto& recording = *a.session().recording();
    runtime::testing::await(a.probe().runtime().call(
        "test.release", runtime::JSONValue::parse(R"({"result":{"state":"recording"}})")));
    ASSERT_TRUE(spinUntil([&] { return recording.hasSnapshot(); }));
    EXPECT_EQ(item().title, "Pause Torvane");
    EXPECT_TRUE(item().enabled);
    EXPECT_EQ(item().enabledProperty, false);
    // The menu itself follows.
    const auto titled = [&](const char* title) {
        for (auto* action : a.app->trayMenu().menu()->actions()) {
            if (action->text() == title) {
                return action;
            }
        }
        return static_cast<QAction*>(nullptr);
    };
    ASSERT_TRUE(titled("Pause Torvane"));
    EXPECT_TRUE(titled("Pause Torvane")->isEnabled());

    a.app->choose(item());
    EXPECT_FALSE(item().enabled) << "no second change while one is in flight";
    ASSERT_TRUE(spinUntil([&] { return recording.stateText() == "paused" && item().enabled; }));
    EXPECT_EQ(item().title, "Resume Torvane");
    EXPECT_EQ(item().enabledProperty, true);

    // Without the screen capture permission the recorder stays paused and the window shows why.
    auto* permissions = platform::desktopBackends().simulatedPermissions;
    ASSERT_TRUE(permissions);
    permissions->setScreenCapture(false);
    ASSERT_EQ(a.app->window("main"), nullptr) << "set up and ready: the app runs in the tray";
    a.app->choose(item());
    ASSERT_TRUE(a.app->window("main"));
    EXPECT_TRUE(a.app->window("main")->isVisible());
    EXPECT_EQ(recording.stateText(), "paused");
    permissions->setScreenCapture(true);
    a.app->choose(item());
    ASSERT_TRUE(spinUntil([&] { return recording.stateText() == "recording"; }));
    EXPECT_THAT(actions(a), ::testing::ElementsAre("TorvaneApp.toggle_recording menu_bar",
                                                   "TorvaneApp.toggle_recording menu_bar",
                                                   "TorvaneApp.toggle_recording menu_bar"));
    const auto enabled = a.harness.sent("ui_action", {"enabled"});
    ASSERT_EQ(enabled.size(), 3u);
    EXPECT_EQ(enabled[0].at("enabled"), false);
    EXPECT_EQ(enabled[1].at("enabled"), true);
    a.app->quit();
    ASSERT_TRUE(spinUntil([&] { return a.exits == 1; }));
}

// The brightest grey of a rectangle of the picture.
int brightest(const QImage& image, const QRect& r) {
    int most = 0;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            most = std::max(most, qGray(image.pixel(x, y)));
        }
    }
    return most;
}

TEST(App, TheTrayMenuIsDrawnInTheThemeItsDisabledItemsDimmerThanTheOthers) {
    AppHarness a(completeSetup);
    auto& theme = messages::Theme::shared();
    theme.setScheme(messages::Theme::Scheme::dark);
    messages::applyWidgetTheme();
    launch(a, AppPhase::signedOut);
    QMenu* menu = a.app->trayMenu().menu();
    menu->ensurePolished();
    menu->adjustSize();
    const QImage picture = menu->grab().toImage();
    const QPalette& palette = menu->palette();
    EXPECT_EQ(palette.color(QPalette::Window), theme.background()) << "the theme's background";
    EXPECT_EQ(palette.color(QPalette::Text), theme.foreground()) << "the theme's text";

    std::map<QString, int> brightness;
    for (QAction* action : menu->actions()) {
        if (!action->isSeparator()) {
            brightness[action->text()] = brightest(picture, menu->actionGeometry(action));
        }
    }
    ASSERT_TRUE(brightness.count("Open Torvane") && brightness.count("Hide Dock"));
    ASSERT_FALSE(menu->actions().at(1)->isEnabled())
        << "the dock item is disabled until the session is ready";
    // The dark menu behind the items, and text on it: no item is drawn black on black.
    EXPECT_LT(qGray(picture.pixel(picture.width() - 3, picture.height() / 2)), 60);
    for (const auto& enabled : {"Open Torvane", "Settings\u2026", "Quit Torvane"}) {
        EXPECT_GT(brightness[enabled], 200) << enabled;
        for (const auto& disabled : {"Hide Dock", "Resume Torvane", "Check for Updates\u2026"}) {
            // Without a bright etched copy below the text, which a light palette draws.
            EXPECT_LT(brightness[disabled], brightness[enabled] - 40)
                << disabled << " against " << enabled;
        }
    }
    a.app->quit();
    ASSERT_TRUE(spinUntil([&] { return a.exits == 1; }));
}

TEST(App, QuittingWaitsForTheSessionToShutDownAndASecondQuitEndsAtOnce) {
    AppHarness a(completeSetup);
    // The host keeps "session.clear" unanswered, so the shutdown waits on it.
    a.harness.writeScenario(R"({"methods":{"session.clear":[{"journal":"clear"},{"hold":true}]}})");
    launch(a, AppPhase::signedOut);
    a.app->quit();
    EXPECT_TRUE(a.delegate->terminationPending());
    ASSERT_TRUE(spinUntil([&] { return a.harness.journalCount("clear") == 1; }));
    EXPECT_EQ(a.exits, 0) << "the first quit waits for the shutdown";
    auto released = runtime::testing::watch(a.probe().runtime().call("test.release"));
    ASSERT_TRUE(spinUntil([&] { return a.exits == 1; }));
    EXPECT_FALSE(a.probe().runtime().processIdentifier()) << "the host was stopped first";
}

TEST(App, ASecondQuitWhileTheShutdownRunsEndsAtOnce) {
    AppHarness a(completeSetup);
    a.harness.writeScenario(R"({"methods":{"session.clear":[{"hold":true}]}})");
    launch(a, AppPhase::signedOut);
    a.app->quit();
    a.app->quit();
    EXPECT_EQ(a.exits, 1);
    // The app goes while the first quit still waits for the shutdown, which its end finishes:
    // the quit of an app that is gone is not run.
    a.app.reset();
    a.delegate.reset();
    EXPECT_EQ(a.exits, 1);
}

TEST(App, ASecondQuitWhileTheShutdownWaitsForAHostThatDoesNotExitEndsAtOnce) {
    AppHarness a(completeSetup);
    a.harness.writeScenario(
        R"({"onInputEnd":[{"journal":"input ended"},{"stay":true}],"onTerm":[]})");
    launch(a, AppPhase::signedOut);
    const auto ended = a.harness.journalCount("input ended"); // hosts of the start-up's own
    a.app->quit();
    ASSERT_TRUE(spinUntil([&] { return a.harness.journalCount("input ended") > ended; }));
    a.app->quit();
    EXPECT_EQ(a.exits, 1);
    // No event loop runs after the app has gone: its end finishes the shutdown's wait itself,
    // and the quit of an app that is gone is not run.
    a.app.reset();
    a.delegate.reset();
    EXPECT_EQ(a.exits, 1);
}

TEST(App, LinksOfTheSchemeAsWrittenReachTheSessionAndAnInviteBringsTheAppForward) {
    AppHarness a(completeSetup);
    a.delegate->open({"TORVANE://invite/NOPE", "Torvane://invite/NOPE", "torvane://invite/",
                      "torvane://other/NOPE", "--flag", "torvane://chat/share-1"});
    EXPECT_EQ(a.session().inviteCode(), "");
    EXPECT_FALSE(a.app->window("main")) << "no link of ours: nothing comes forward";

    a.delegate->open({"torvane://invite/a/CODE-7", "torvane://chat/share-1#the-key"});
    EXPECT_EQ(a.session().inviteCode(), "CODE-7");
    ASSERT_TRUE(a.app->window("main"));
    EXPECT_TRUE(a.app->window("main")->isVisible());
    EXPECT_EQ(a.probe().pendingSharedChats(), 1u) << "the shared chat waits until the app is ready";
}

TEST(App, TheHomeReportsThatTheAppIsInteractiveOncePerProcess) {
    AppShell::resetInteractiveReport();
    AppHarness a(completeSetup);
    a.probe().setPhase(AppPhase::ready);
    a.app->shell()->homeShown();
    a.app->shell()->homeShown();
    const auto sent = a.harness.sent("app_interactive", {"surface", "durationMs"});
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].at("surface"), "home");
    EXPECT_TRUE(sent[0].at("durationMs").is_number());
}

TEST(App, TheHomeGivesBackWhatTheSignInLeftOnceItIsMadeEachTimeItShows) {
    // Collected inside the call, the engine would run its collection and drop compiled views
    // while the Home's own views were still being completed.
    AppHarness a(completeSetup);
    a.app->show("main");
    a.probe().setPhase(AppPhase::signedOut);
    ASSERT_TRUE(a.item("main", "signInView"));
    const auto release = a.app->shell()->releaseAfterHomeShown;
    ASSERT_TRUE(release) << "the app gives the memory back";
    int released = 0;
    bool homeMade = false;
    a.app->shell()->releaseAfterHomeShown = [&] {
        ++released;
        homeMade = a.item("main", "home") != nullptr;
        release();
    };
    for (int shown = 1; shown <= 2; ++shown) {
        SCOPED_TRACE(shown);
        a.probe().setPhase(AppPhase::ready);
        ASSERT_TRUE(spinUntil([&] { return released == shown; }));
        EXPECT_TRUE(homeMade);
        EXPECT_TRUE(a.item("main", "home")) << "the Home stays";
        a.probe().setPhase(AppPhase::signedOut);
        ASSERT_TRUE(spinUntil([&] { return a.item("main", "signInView") != nullptr; }));
    }
    a.probe().setPhase(AppPhase::ready);
    ASSERT_TRUE(spinUntil([&] { return released == 3; }));
    a.app->shell()->homeShown();
    EXPECT_EQ(released, 3) << "not inside the call";
    EXPECT_TRUE(spinUntil([&] { return released == 4; }));
    a.app->shell()->releaseAfterHomeShown = release;
}

TEST(App, TheHomeMenusShowTheirTitlesAtSignInAndTheirCommandsOnceOneOpensOrTheHomeShows) {
    const auto entries = [](QObject* menu) { return QQmlListReference(menu, "entries").count(); };
    std::map<std::string, qsizetype> commands;
    for (const auto& item : home::HomeMenuCommands::items()) {
        ++commands[item.menu];
    }
    struct Case {
        const char* name;
        bool setUp;
        std::function<void(AppHarness&, QObject* edit)> fill;
    };
    const Case cases[] = {
        {"a menu opens at sign-in", false,
         [](AppHarness&, QObject* edit) { QMetaObject::invokeMethod(edit, "open"); }},
        {"the Home shows", true,
         [](AppHarness& a, QObject*) { a.probe().setPhase(AppPhase::ready); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::function<void(AppDelegate::Dependencies&)> adjust;
        if (c.setUp) {
            adjust = completeSetup;
        }
        AppHarness a(adjust);
        if (c.setUp) {
            a.app->show("main");
            a.probe().setPhase(AppPhase::signedOut);
        } else {
            launch(a, AppPhase::signedOut);
        }
        ASSERT_TRUE(a.item("main", "signInView"));
        auto* window = a.app->window("main");
        ASSERT_TRUE(window);
        auto* bar = window->property("menuBar").value<QObject*>();
        ASSERT_TRUE(bar);
        QQmlListReference menus(bar, "menus");
        std::vector<std::string> titles;
        std::map<std::string, QObject*> byTitle;
        for (qsizetype i = 0; i < menus.count(); ++i) {
            const auto title = menus.at(i)->property("title").toString().toStdString();
            titles.push_back(title);
            byTitle[title] = menus.at(i);
        }
        EXPECT_EQ(titles,
                  (std::vector<std::string>{"Torvane", "File", "Edit", "View", "Chat", "Help"}));
        for (const auto& [menu, count] : commands) {
            ASSERT_TRUE(byTitle.count(menu)) << menu;
            EXPECT_EQ(entries(byTitle[menu]), 0) << menu << " holds nothing at sign-in";
        }
        c.fill(a, byTitle["Edit"]);
        for (const auto& command : commands) {
            auto* menu = byTitle[command.first];
            const auto count = command.second;
            EXPECT_TRUE(spinUntil([&] { return entries(menu) == count; }))
                << command.first << " holds " << entries(menu) << " of its " << count;
        }
        a.app->quit();
        ASSERT_TRUE(spinUntil([&] { return a.exits == 1; }));
    }
}

TEST(App, TheUnlockFieldFiltersItsCodeAndScreenReadersNeverHearIt) {
    AppHarness a(completeSetup);
    a.app->show("main");
    a.probe().setPhase(AppPhase::needsPairing);
    auto* field = a.item("main", "codeField");
    ASSERT_TRUE(field);
    auto* unlock = a.item("main", "unlockButton");
    a.app->shell()->setPairingCode("1234");
    EXPECT_FALSE(unlock->isEnabled());
    a.app->shell()->setPairingCode("1234 5678 9");
    EXPECT_EQ(field->property("text").toString(), "12345678");
    EXPECT_TRUE(unlock->isEnabled());

    QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(field);
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->role(), QAccessible::EditableText);
    EXPECT_TRUE(reader->state().passwordEdit);
    EXPECT_EQ(reader->text(QAccessible::Name), "Pairing code");
    for (auto t : {QAccessible::Value, QAccessible::Description, QAccessible::Help}) {
        EXPECT_FALSE(reader->text(t).contains("1234")) << t;
    }
    EXPECT_EQ(reader->textInterface(), nullptr);
    EXPECT_EQ(reader->editableTextInterface(), nullptr);
    EXPECT_EQ(reader->valueInterface(), nullptr);
    // It is reached from its parent like any other control.
    QAccessibleInterface* parent = reader->parent();
    ASSERT_TRUE(parent);
    EXPECT_GE(parent->indexOfChild(reader), 0);

    // The recovery field stays exactly as typed and is just as silent.
    QMetaObject::invokeMethod(a.item("main", "modeSwitch"), "clicked");
    a.app->shell()->setRecoveryEntry("ABCD-EFGH-1234-5678-IJKL-MNOP-9012-QRST");
    EXPECT_EQ(field->property("text").toString(), "ABCD-EFGH-1234-5678-IJKL-MNOP-9012-QRST");
    EXPECT_TRUE(unlock->isEnabled());
    EXPECT_EQ(reader->text(QAccessible::Name), "Recovery code");
    EXPECT_TRUE(reader->text(QAccessible::Value).isEmpty());
    QMetaObject::invokeMethod(a.item("main", "modeSwitch"), "clicked");
    EXPECT_EQ(field->property("text").toString(), "12345678") << "each mode keeps its text";
}

TEST(App, TheInstallOfferComesFirstAndAFailedInstallSaysWhyAndCanBeTriedAgain) {
    AppHarness a(completeSetup);
    a.probe().setPhase(AppPhase::failed);
    AppShell shell(a.session(), a.harness.analytics, nullptr, true);
    EXPECT_EQ(shell.screen(), AppShell::Screen::moveToApplications) << "ahead of the failure";
    int attempts = 0;
    shell.moveToApplications = [&]() -> QCoro::Task<void> {
        ++attempts;
        throw InstallError(
            "Torvane could not move the copy at \u201C/home/u/Applications/Torvane\u201D "
            "to the trash.");
        co_return;
    };
    shell.install();
    ASSERT_TRUE(spinUntil([&] { return !shell.installBusy(); }));
    EXPECT_EQ(shell.installError(),
              "Torvane could not move the copy at \u201C/home/u/Applications/Torvane\u201D to the "
              "trash. You can also copy Torvane into Applications yourself.");
    shell.install();
    ASSERT_TRUE(spinUntil([&] { return !shell.installBusy(); }));
    EXPECT_EQ(attempts, 2);

    shell.skipInstall();
    EXPECT_FALSE(shell.offersInstall());
    EXPECT_EQ(shell.screen(), AppShell::Screen::failure) << "the phase decides once skipped";
    EXPECT_THAT(actions(a),
                ::testing::ElementsAre("MoveToApplicationsView.install onboarding",
                                       "MoveToApplicationsView.install onboarding",
                                       "MoveToApplicationsView.dont_install onboarding"));
}

TEST(App, WithUpdatesOnANewUpdateRequiredTextStartsOneBackgroundCheck) {
    identity::test::LoopbackHttpServer feed;
    feed.answer = [](const identity::test::LoopbackHttpServer::Request&) {
        return std::optional(identity::test::LoopbackHttpServer::Answer{200, appcast("")});
    };
    AppHarness a([&](AppDelegate::Dependencies& d) {
        completeSetup(d);
        d.updates.feed = QUrl(feed.url() + "/appcast.xml");
        d.updates.currentVersion = "42";
    });
    a.harness.writeScenario(R"({"methods":{"test.gate":[
        {"event":{"type":"runtime.updateRequired","message":"Update to keep going."}},
        {"event":{"type":"runtime.updateRequired","message":"Update to keep going."}},
        {"respond":{}}]}})");
    launch(a, AppPhase::signedOut);
    EXPECT_EQ(a.delegate->updater().checksStarted(), 0);
    runtime::testing::await(a.probe().runtime().call("test.gate"));
    ASSERT_TRUE(spinUntil([&] { return a.session().updateRequired().has_value(); }));
    EXPECT_EQ(a.delegate->updater().checksStarted(), 1) << "the same text again starts no other";
    EXPECT_TRUE(a.app->window("main")->isVisible());
    EXPECT_TRUE(a.item("main", "updateButton")->isVisible());
    EXPECT_TRUE(a.app->trayItems().front().enabled);
    ASSERT_TRUE(
        spinUntil([&] { return a.delegate->updater().status() == Updater::Status::upToDate; }));
    a.app->quit();
    ASSERT_TRUE(spinUntil([&] { return a.exits == 1; }));
}

TEST(App, ASessionThatBecomesReadyAfterSetupChecksTheAnnouncementsOnceTheChatsArrive) {
    bool chatsArrived = false;
    int readyAsked = 0;
    AppHarness a([&](AppDelegate::Dependencies& d) {
        completeSetup(d);
        d.intros = {{"feature", [] { return true; },
                     [&](home::HomeModel*) {
                         ++readyAsked;
                         return true;
                     },
                     [] { return true; }, [] { return false; }, [] {}}};
        WhatsNewLaunchCheck chats;
        chats.hasChats = [&] { return chatsArrived; };
        chats.loadChats = []() -> QCoro::Task<void> { co_return; };
        d.chats = chats;
    });
    a.probe().setPhase(AppPhase::ready);
    a.timers->advance(std::chrono::milliseconds(250));
    EXPECT_EQ(readyAsked, 0) << "not before the chats have arrived";
    chatsArrived = true;
    a.timers->advance(std::chrono::milliseconds(250));
    EXPECT_EQ(readyAsked, 1);
    EXPECT_TRUE(a.delegate->whatsNew().isDue("feature"));
    a.probe().setPhase(AppPhase::signedOut);
    a.probe().setPhase(AppPhase::ready);
    EXPECT_EQ(a.timers->pendingCount(), 0u) << "an announcement reached needs no check";
}

TEST(App, ADelegateThatGoesWhileItWaitsEndsTheWaitAndLeavesNothingOnTheTimers) {
    // Each wait of the delegate's own, as when a start at login quits before the chats have
    // come or before a previous instance has gone. A wait left pending held its timer as the
    // timer held it, and neither was ever freed.
    enum class Wait { launchCheck, previousInstance };
    for (const Wait wait : {Wait::launchCheck, Wait::previousInstance}) {
        SCOPED_TRACE(wait == Wait::launchCheck ? "the launch check" : "a previous instance");
        QTemporaryDir dir;
        SingleInstance previous(dir.filePath("instance"));
        SingleInstance next(dir.filePath("instance"));
        int readyAsked = 0;
        AppHarness a([&](AppDelegate::Dependencies& d) {
            completeSetup(d);
            d.intros = {{"feature", [] { return true; },
                         [&](home::HomeModel*) {
                             ++readyAsked;
                             return true;
                         },
                         [] { return true; }, [] { return false; }, [] {}}};
            WhatsNewLaunchCheck chats;
            chats.hasChats = [] { return false; };
            chats.loadChats = []() -> QCoro::Task<void> { co_return; };
            d.chats = chats;
            if (wait == Wait::previousInstance) {
                d.instance = &next;
            }
        });
        std::optional<QCoro::Task<void>> launching;
        if (wait == Wait::launchCheck) {
            a.probe().setPhase(AppPhase::ready);
        } else {
            ASSERT_TRUE(previous.listen());
            launching = a.delegate->launch();
        }
        ASSERT_EQ(a.timers->pendingCount(), 1u) << "the delegate waits";
        a.app.reset();
        a.delegate.reset();
        EXPECT_EQ(a.timers->pendingCount(), 0u) << "the wait ends with the delegate";
        EXPECT_FALSE(next.isListening()) << "a launch that ends there goes no further";
        a.timers->advance(std::chrono::seconds(30));
        EXPECT_EQ(readyAsked, 0);
    }
}

TEST(App, TheUsersWindowsCloseWhenTheyGoTheHostExitsAndTheAppQuits) {
    // Each way a signed-in user's session ends, with a result window of theirs open.
    enum class End { signOut, hostExit, quit };
    for (const End end : {End::signOut, End::hostExit, End::quit}) {
        SCOPED_TRACE(static_cast<int>(end));
        AppHarness a(completeSetup);
        a.harness.storeSignIn("u1", true);
        launch(a, AppPhase::ready);
        auto result = std::make_unique<QWindow>();
        result->show();
        a.session().windows().keep("chat-1", result.get());
        switch (end) {
        case End::signOut:
            a.session().signOut();
            ASSERT_TRUE(spinUntil([&] { return a.session().phase() == AppPhase::signedOut; }));
            break;
        case End::hostExit:
            a.probe().runtime().call(
                "test.run", runtime::JSONValue::object(
                                {{"actions", runtime::JSONValue::parse(R"([{"exit":1}])")}}));
            ASSERT_TRUE(spinUntil([&] { return a.session().phase() == AppPhase::failed; }));
            break;
        case End::quit:
            a.app->quit();
            ASSERT_TRUE(spinUntil([&] { return a.exits == 1; }));
            break;
        }
        EXPECT_FALSE(result->isVisible());
        EXPECT_EQ(a.session().windows().count(), 0u);
        if (end != End::quit) {
            a.app->quit();
            ASSERT_TRUE(spinUntil([&] { return a.exits == 1; }));
        }
    }
}

// Presses a control as a screen reader or an agent does, through its accessibility interface.
void pressAccessibly(QQuickItem* item) {
    QAccessibleInterface* control = QAccessible::queryAccessibleInterface(item);
    ASSERT_TRUE(control && control->actionInterface());
    control->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
}

TEST(App, ASharedChatWaitsForTheUsersGoAheadAndAFailedOneIsToldInAnAlert) {
    AppHarness a(completeSetup);
    a.harness.storeSignIn("u1", true);
    launch(a, AppPhase::ready);
    a.probe().setRuntimeConnected(true);
    ASSERT_EQ(a.app->window("main"), nullptr);
    a.session().openSharedChat("share_a", "key-a");
    a.session().openSharedChat("share_b", "key-b");
    // The offer brings the main window forward.
    ASSERT_TRUE(a.app->window("main") && a.app->window("main")->isVisible());
    auto* offer = a.item("main", "sharedChatOffer");
    auto* failure = a.item("main", "sharedChatFailure");
    ASSERT_TRUE(offer && failure);
    EXPECT_TRUE(offer->isVisible());
    EXPECT_FALSE(failure->isVisible());
    QAccessibleInterface* dialog = QAccessible::queryAccessibleInterface(offer);
    EXPECT_EQ(dialog->role(), QAccessible::Dialog);
    EXPECT_EQ(dialog->text(QAccessible::Name), "Open the shared chat?");

    pressAccessibly(a.item("main", "declineSharedChat"));
    ASSERT_EQ(a.session().sharedChatOfferText(), "share_b") << "the next link is offered";
    EXPECT_TRUE(offer->isVisible());
    pressAccessibly(a.item("main", "openSharedChat"));
    // The stand-in knows no such share.
    ASSERT_TRUE(spinUntil([&] { return failure->isVisible(); }));
    EXPECT_FALSE(offer->isVisible());
    QAccessibleInterface* alert = QAccessible::queryAccessibleInterface(failure);
    EXPECT_EQ(alert->role(), QAccessible::Dialog);
    EXPECT_EQ(alert->text(QAccessible::Name), "Torvane couldn't open the shared chat");
    EXPECT_EQ(alert->text(QAccessible::Description), "This chat link is not valid.");
    auto* ok = a.item("main", "dismissSharedChatFailure");
    EXPECT_EQ(ok->property("text").toString(), "OK");
    pressAccessibly(ok);
    EXPECT_FALSE(failure->isVisible());
    EXPECT_EQ(a.session().sharedChatFailure(), std::nullopt);
    a.app->quit();
    ASSERT_TRUE(spinUntil([&] { return a.exits == 1; }));
}

TEST(App, AnAccountWithoutAccessCanSignOutAtTheGate) {
    AppHarness a(completeSetup);
    a.harness.storeSignIn("u1", false);
    launch(a, AppPhase::needsInvite);
    auto* signOut = a.item("main", "useDifferentAccount");
    ASSERT_TRUE(signOut && signOut->isVisible());
    EXPECT_EQ(signOut->property("text").toString(), "Use a different account");
    pressAccessibly(signOut);
    ASSERT_TRUE(spinUntil([&] { return a.session().phase() == AppPhase::signedOut; }));
    EXPECT_EQ(a.app->shell()->screen(), AppShell::Screen::signIn);
    a.app->quit();
    ASSERT_TRUE(spinUntil([&] { return a.exits == 1; }));
}

// The feedback store outlives every app of the process: once an app has gone it reports to the
// process's own analytics, never to the analytics its session took with it.
TEST(App, TheFeedbackStoreLetsGoOfTheAnalyticsOfAnAppThatHasGone) {
    auto& feedback = sharing::FeedbackRequests::shared();
    {
        AppHarness a(completeSetup);
        EXPECT_EQ(&feedback.analytics(), &a.delegate->analytics());
        a.app.reset();
        EXPECT_EQ(&feedback.analytics(), &identity::NativeAnalytics::shared());
    }
    AppHarness next(completeSetup);
    EXPECT_EQ(&feedback.analytics(), &next.delegate->analytics());
    EXPECT_EQ(feedback.available(), next.delegate->analytics().configured());
}

TEST(App, TheAnnouncementsCheckAsksTheSessionsChatModelForTheChats) {
    int readyAsked = 0;
    AppHarness a([&](AppDelegate::Dependencies& d) {
        completeSetup(d);
        d.intros = {{"feature", [] { return true; },
                     [&](home::HomeModel*) {
                         ++readyAsked;
                         return true;
                     },
                     [] { return true; }, [] { return false; }, [] {}}};
    });
    launch(a, AppPhase::signedOut);
    ASSERT_FALSE(a.session().chats()->isLoaded());
    a.probe().setPhase(AppPhase::ready);
    ASSERT_TRUE(spinUntil([&] { return a.session().chats()->isLoaded(); }))
        << "the check asked the host for the chats";
    // The check goes on once the load's waiter resumes, which the event loop does after the
    // model says it is loaded.
    a.timers->advance(std::chrono::milliseconds(250));
    EXPECT_TRUE(spinUntil([&] { return readyAsked > 0; }));
    EXPECT_EQ(readyAsked, 1);
    a.app->quit();
    ASSERT_TRUE(spinUntil([&] { return a.exits == 1; }));
}

TEST(WindowCoordinatorTest, ClosingTheUsersWindowsClosesHiddenOnesAndForgetsThemAll) {
    session::WindowCoordinator coordinator;
    auto first = std::make_unique<QWindow>();
    auto replaced = std::make_unique<QWindow>();
    auto second = std::make_unique<QWindow>();
    replaced->show();
    coordinator.keep("chat-1", replaced.get());
    coordinator.keep("chat-1", first.get());
    EXPECT_FALSE(replaced->isVisible()) << "a replaced window is closed";
    first->show();
    coordinator.keep("chat-2", second.get()); // hidden, as after the user closed it
    EXPECT_EQ(coordinator.window("chat-1"), first.get());
    coordinator.closeUserWindows();
    EXPECT_FALSE(first->isVisible());
    EXPECT_EQ(coordinator.count(), 0u);
    EXPECT_EQ(coordinator.window("chat-2"), nullptr);
}

TEST(App, TheSignInButtonSignsInThroughTheSessionAndWaitsWhileItRuns) {
    AppHarness a(completeSetup);
    launch(a, AppPhase::signedOut);
    auto* button = a.item("main", "signInButton");
    ASSERT_TRUE(button);
    QMetaObject::invokeMethod(button, "clicked");
    ASSERT_TRUE(spinUntil([&] { return a.harness.browserOpened.size() == 1; }))
        << "the Google sign-in opens in the browser";
    EXPECT_TRUE(a.session().authenticationIsBusy());
    EXPECT_FALSE(button->isEnabled()) << "no second sign-in while one runs";
    EXPECT_TRUE(a.item("main", "signInBusy")->isVisible());
    EXPECT_THAT(actions(a), ::testing::ElementsAre("AppShellView.sign_in_or_continue onboarding"));
    a.app->quit();
    ASSERT_TRUE(spinUntil([&] { return a.exits == 1; }));
}

TEST(App, ANewMachineUnlocksFromTheUnlockScreenAndAWrongCodeSaysWhy) {
    AppHarness a(completeSetup);
    a.harness.writeScenario(R"({"vault":{"pairingRequired":true,"joinCode":"24681357"}})");
    a.harness.storeSignIn("u1", true);
    launch(a, AppPhase::needsPairing);
    ASSERT_TRUE(a.app->window("main") && a.app->window("main")->isVisible());
    auto& shell = *a.app->shell();
    auto* unlock = a.item("main", "unlockButton");
    ASSERT_TRUE(unlock);

    shell.setPairingCode("1111 1111");
    ASSERT_TRUE(unlock->isEnabled());
    QMetaObject::invokeMethod(unlock, "clicked");
    ASSERT_TRUE(spinUntil([&] { return !shell.pairingError().isEmpty(); }));
    auto* error = a.item("main", "pairingError");
    EXPECT_EQ(error->property("text").toString(), "This pairing code is not valid.");
    EXPECT_TRUE(error->isVisible());
    EXPECT_EQ(shell.pairingCode(), "11111111") << "the code stays to be corrected";

    shell.setPairingCode("24681357");
    // Return in the field unlocks as the button does.
    QMetaObject::invokeMethod(a.item("main", "codeField"), "accepted");
    ASSERT_TRUE(spinUntil([&] { return a.session().phase() == AppPhase::ready; }));
    EXPECT_EQ(shell.screen(), AppShell::Screen::home);
    a.app->quit();
    ASSERT_TRUE(spinUntil([&] { return a.exits == 1; }));
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

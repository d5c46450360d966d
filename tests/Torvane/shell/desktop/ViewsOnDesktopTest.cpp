// The shell's screens and windows on the test desktop, used as a screen reader or a
// computer-use agent uses them: read and pressed through our AT-SPI backend. The app runs in
// this process on the session's harness (the stand-in host), so each press is checked by what
// it did to the app; the reading and pressing go over the accessibility bus all the same.

#include "Torvane/kit/AppStyle.h"
#include "Torvane/kit/FeedbackRequests.h"
#include "Torvane/shell/AppShell.h"
#include "tests/Torvane/identity/LoopbackHttpServer.h"
#include "tests/Torvane/shell/AppHarness.h"
#include "tests/desktop/PeerApp.h"
#include "tests/desktop/ScreenReader.h"
#include "tests/desktop/ScreenTree.h"

#include <QApplication>
#include <QClipboard>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlExtensionPlugin>
#include <QQuickWindow>
#include <QSignalSpy>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <memory>

Q_IMPORT_QML_PLUGIN(Torvane_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_Onboarding_AnchorsPlugin)

using namespace torvane;
using namespace torvane::shell;
using namespace torvane::shell::testing;
using platform::ax::AXError;
using session::AppPhase;
using torvane::testing::Heard;
using torvane::testing::ScreenReader;

namespace {

constexpr const char* mainTitle = "Torvane";

std::vector<std::string> actions(AppHarness& a) {
    std::vector<std::string> out;
    for (const auto& e : a.harness.sent("ui_action", {"controlId", "surface"})) {
        out.push_back(std::string(e.at("controlId").as_string()) + " " +
                      std::string(e.at("surface").as_string()));
    }
    return out;
}

bool contains(const std::vector<std::string>& all, const std::string& one) {
    return std::find(all.begin(), all.end(), one) != all.end();
}

// The app launched to `until`, its main window shown.
void launch(AppHarness& a, AppPhase until) {
    QSignalSpy launched(a.delegate.get(), &AppDelegate::launched);
    a.app->start({}, false);
    ASSERT_TRUE(spinUntil([&] { return launched.count() == 1; }));
    ASSERT_EQ(a.session().phase(), until) << a.session().startupErrorText().toStdString();
    a.app->show("main");
}

// Quits the app the usual way, which lets the session's work in flight end.
void quit(AppHarness& a) {
    a.app->quit();
    ASSERT_TRUE(spinUntil([&] { return a.exits == 1; }));
}

// A view of the shell in a window of its own, for screens the app only shows in states a test
// cannot reach (a copy running from a read-only place).
std::unique_ptr<QObject> host(QQmlEngine& engine, const QByteArray& qml,
                              const QVariantMap& properties) {
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport Torvane.Shell\n" + qml, QUrl());
    std::unique_ptr<QObject> window(component.createWithInitialProperties(properties));
    EXPECT_TRUE(window) << component.errorString().toStdString();
    return window;
}

class ShellOnDesktop : public ::testing::Test {
protected:
    ScreenReader reader;

    // The element, which must be there.
    Heard need(const std::string& window, const std::string& role, const std::string& name,
               const std::function<bool(const Heard&)>& holds = {}) {
        auto e = reader.waitFor(window, role, name, holds);
        if (!e) {
            std::string has;
            for (const auto& other : reader.elements(window)) {
                has += "\n  " + other.role + " \"" + other.name + "\"";
            }
            ADD_FAILURE() << window << " has no " << role << " \"" << name
                          << "\" as expected; it has:" << has;
            return {};
        }
        return *e;
    }
    void press(const Heard& e) { EXPECT_EQ(reader.act(e, "AXPress"), AXError::success) << e.name; }
    static bool showing(const Heard& e) { return e.has("showing"); }
};

struct Expected {
    std::string role;
    std::string name;
    bool enabled;
    bool showing;
    std::vector<std::string> actions;
};

TEST_F(ShellOnDesktop, TheSignInStepHasItsControlsWithTheirRolesAndItsButtonSignsIn) {
    AppHarness a;
    launch(a, AppPhase::signedOut);
    const std::vector<Expected> expected = {
        {"AXMenuBar", "Main menu", true, true, {}},
        {"AXMenuItem", "Torvane", true, true, {"AXPress"}},
        {"AXMenuItem", "Help", true, true, {"AXPress"}},
        {"AXImage", "Torvane", true, true, {}},
        {"AXButton", "Sign in with Google", true, true, {"AXPress"}},
        // Not "unknown", and only shown while signing in.
        {"AXProgressIndicator", "Signing in", true, false, {}},
    };
    need(mainTitle, "AXButton", "Sign in with Google", [](const Heard& e) { return e.enabled; });
    const auto all = reader.elements(mainTitle);
    for (const auto& x : expected) {
        auto it = std::find_if(all.begin(), all.end(), [&](const Heard& e) {
            return e.role == x.role && e.name == x.name;
        });
        ASSERT_NE(it, all.end()) << x.role << " \"" << x.name << "\" is missing";
        EXPECT_EQ(it->enabled, x.enabled) << x.name;
        EXPECT_EQ(it->has("showing"), x.showing) << x.name;
        for (const auto& action : x.actions) {
            EXPECT_THAT(it->actions, ::testing::Contains(action)) << x.name;
        }
        EXPECT_FALSE(it->has("busy")) << x.name;
    }
    // The signed-out screen's whole tree as a screen reader walks it.
    auto* main = qobject_cast<QQuickWindow*>(a.app->window("main"));
    ASSERT_TRUE(main);
    torvane::testing::walkScreen(reader, main);

    press(need(mainTitle, "AXButton", "Sign in with Google"));
    EXPECT_TRUE(spinUntil([&] {
        return contains(actions(a), "AppShellView.sign_in_or_continue onboarding");
    })) << "the press signs in as a click does";
    quit(a);
}

TEST_F(ShellOnDesktop, TheSignInErrorOpensAndItsTextIsReadOnly) {
    AppHarness a;
    launch(a, AppPhase::signedOut);
    a.probe().setStartupError("The host refused.");
    const auto disclosure = need(mainTitle, "AXCheckBox", "Unable to sign in. Please try again.");
    EXPECT_EQ(disclosure.value, 0.0);
    auto detail = reader.find(mainTitle, "AXTextField", "Sign-in error");
    ASSERT_TRUE(detail);
    EXPECT_FALSE(detail->has("showing")) << "closed at first";

    press(disclosure);
    need(mainTitle, "AXCheckBox", "Unable to sign in. Please try again.",
         [](const Heard& e) { return e.value == 1.0; });
    detail = need(mainTitle, "AXTextField", "Sign-in error",
                  [](const Heard& e) { return e.has("showing"); });
    EXPECT_EQ(reader.text(*detail), "The host refused.");
    EXPECT_TRUE(detail->has("read-only"));
    EXPECT_FALSE(detail->has("editable")) << "no screen reader offers to edit it";
    EXPECT_FALSE(reader.valueSettable(*detail));
    EXPECT_FALSE(reader.interfaces(*detail).count("org.a11y.atspi.EditableText"));
    // The bus takes editing calls for any element: written all the same, it keeps its text.
    for (const auto& [method, arguments] : std::vector<std::pair<QString, QVariantList>>{
             {"SetTextContents", {QStringLiteral("Overwritten")}},
             {"InsertText", {0, QStringLiteral("x"), 1}},
             {"DeleteText", {0, 3}}}) {
        reader.call(*detail, "org.a11y.atspi.EditableText", method, arguments);
        EXPECT_EQ(reader.text(*detail), "The host refused.") << method.toStdString();
    }

    press(disclosure);
    EXPECT_TRUE(reader.waitUntilGone(mainTitle, "AXTextField", "Sign-in error"));
    quit(a);
}

TEST_F(ShellOnDesktop, TheWindowMenuOpensItsItemsActAndClose) {
    AppHarness a;
    launch(a, AppPhase::signedOut);
    press(need(mainTitle, "AXMenuItem", "Torvane"));
    const auto settings = need(mainTitle, "AXMenuItem", "Settings\u2026",
                               [](const Heard& e) { return e.has("showing"); });
    EXPECT_TRUE(settings.enabled);
    const auto updates = need(mainTitle, "AXMenuItem", "Check for Updates\u2026");
    EXPECT_FALSE(updates.enabled) << "a build without updates has the command disabled";
    EXPECT_FALSE(updates.has("sensitive"));
    press(updates);
    EXPECT_EQ(a.app->window("updates"), nullptr) << "a disabled item does nothing";

    press(settings);
    ASSERT_TRUE(spinUntil([&] {
        return a.app->window("settings") && a.app->window("settings")->isVisible();
    })) << "the press runs the item's command";
    EXPECT_TRUE(reader.hasWindow("Torvane Settings"));
    EXPECT_TRUE(reader.waitUntilGone(mainTitle, "AXMenuItem", "Settings\u2026"))
        << "the menu closes as after a click";

    press(need(mainTitle, "AXMenuItem", "Help"));
    press(need(mainTitle, "AXMenuItem", "System Status",
               [](const Heard& e) { return e.has("showing"); }));
    EXPECT_TRUE(spinUntil([&] { return contains(actions(a), "TorvaneApp.system_status app"); }));

    press(need(mainTitle, "AXMenuItem", "Torvane"));
    press(need(mainTitle, "AXMenuItem", "Quit Torvane",
               [](const Heard& e) { return e.has("showing"); }));
    EXPECT_TRUE(spinUntil([&] { return a.exits == 1; })) << "quitting goes the usual way";
}

TEST_F(ShellOnDesktop, ThePairingScreensButtonsActOnlyWhileEnabledAndItsBusyIndicatorIsBusy) {
    AppHarness a;
    launch(a, AppPhase::signedOut);
    a.probe().setPhase(AppPhase::needsPairing);
    auto unlock = need(mainTitle, "AXButton", "Unlock");
    auto* unlockButton = a.item("main", "unlockButton");
    ASSERT_TRUE(unlockButton);
    QSignalSpy unlocked(unlockButton, SIGNAL(clicked()));
    EXPECT_FALSE(unlock.enabled) << "no code yet";
    EXPECT_FALSE(unlock.has("focusable"));
    press(unlock);
    EXPECT_EQ(unlocked.count(), 0) << "a disabled button is not pressed";

    a.app->shell()->setPairingCode("12345678");
    unlock = need(mainTitle, "AXButton", "Unlock", [](const Heard& e) { return e.enabled; });
    // The code's field is a password field: no text to read, none to set, none to copy.
    const auto code = need(mainTitle, "AXTextField", "Pairing code");
    const auto offered = reader.interfaces(code);
    EXPECT_FALSE(offered.count("org.a11y.atspi.Text"));
    EXPECT_FALSE(offered.count("org.a11y.atspi.EditableText"));
    EXPECT_NE(reader.text(code), "12345678");
    QGuiApplication::clipboard()->clear();
    for (const auto& [method, arguments] : std::vector<std::pair<QString, QVariantList>>{
             {"SetTextContents", {QStringLiteral("00000000")}},
             {"InsertText", {0, QStringLiteral("9"), 1}},
             {"DeleteText", {0, 8}},
             {"CutText", {0, 8}},
             {"CopyText", {0, 8}}}) {
        reader.call(code, "org.a11y.atspi.EditableText", method, arguments);
        EXPECT_EQ(a.item("main", "codeField")->property("text").toString(), "12345678")
            << method.toStdString();
        EXPECT_FALSE(QGuiApplication::clipboard()->text().contains("1234")) << method.toStdString();
    }
    press(unlock);
    EXPECT_TRUE(spinUntil([&] { return unlocked.count() == 1; }));

    // The unlock scene plays above the screen's texts, nothing of it on the bus; flipping the
    // switch makes a new scene of the other variant, which starts from its first frame.
    QQuickItem* scene = a.item("main", "unlockDemo");
    ASSERT_TRUE(scene);
    EXPECT_EQ(scene->size(), QSizeF(560, 260));
    EXPECT_FALSE(scene->property("usingRecoveryCode").toBool());
    const QPointer<QQuickItem> pairingScene = scene;
    for (const auto& e : reader.elements(mainTitle)) {
        for (const std::string drawn :
             {"Your other computer", "5170 2648", "DEVICES", "Unlocked"}) {
            EXPECT_EQ(e.name.find(drawn), std::string::npos) << e.role << " \"" << e.name << "\"";
        }
    }
    press(need(mainTitle, "AXButton", "Or use your recovery code"));
    need(mainTitle, "AXTextField", "Recovery code");
    need(mainTitle, "AXButton", "Or use a code from another computer");
    EXPECT_TRUE(spinUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return pairingScene.isNull();
    })) << "the pairing scene goes";
    scene = a.item("main", "unlockDemo");
    ASSERT_TRUE(scene);
    EXPECT_TRUE(scene->property("usingRecoveryCode").toBool());
    auto* sceneState = scene->property("sceneState").value<QObject*>();
    ASSERT_TRUE(sceneState);
    EXPECT_EQ(sceneState->property("typed").toString(), QString()) << "from its first frame";

    a.probe().setPairingBusy(true);
    const auto busy = need(mainTitle, "AXProgressIndicator", "Connecting securely",
                           [](const Heard& e) { return e.has("showing"); });
    EXPECT_TRUE(busy.has("busy"));
    EXPECT_FALSE(need(mainTitle, "AXButton", "Sign out").enabled);
    a.probe().setPairingBusy(false);

    press(need(mainTitle, "AXButton", "Sign out", [](const Heard& e) { return e.enabled; }));
    EXPECT_TRUE(spinUntil([&] { return !a.harness.sent("logout_completed", {}).empty(); }))
        << "the press signs out";
    quit(a);
}

TEST_F(ShellOnDesktop, TheFailureScreensTryAgainStartsAgain) {
    AppHarness a(
        [](AppDelegate::Dependencies& d) { d.defaults->set("hasCompletedOnboarding", true); });
    a.harness.writeScenario(R"({"methods":{"app.configure":[
        {"line":{"kind":"response","id":"$id","ok":false,"error":"The host refused."}}]}})");
    launch(a, AppPhase::failed);
    need(mainTitle, "AXStaticText", "The host refused.");
    a.harness.writeScenario("{}");
    press(need(mainTitle, "AXButton", "Try Again"));
    EXPECT_TRUE(spinUntil([&] { return a.session().phase() == AppPhase::signedOut; }));
    quit(a);
}

TEST_F(ShellOnDesktop, TheInstallOffersButtonsInstallOrGoOn) {
    AppHarness a;
    AppShell offer(a.session(), a.harness.analytics, nullptr, true);
    int attempts = 0;
    offer.moveToApplications = [&]() -> QCoro::Task<void> {
        ++attempts;
        co_return;
    };
    auto window = host(a.engine,
                       "AppWindow { title: \"Install\"; visible: true; width: 700; height: 500\n"
                       "  required property AppShell offer\n"
                       "  MoveToApplicationsView { anchors.fill: parent; shell: offer } }",
                       {{"offer", QVariant::fromValue(&offer)}});
    ASSERT_TRUE(window);
    need("Install", "AXImage", "Torvane moving into Applications");
    press(need("Install", "AXButton", "Don\u2019t Install"));
    EXPECT_TRUE(spinUntil([&] { return !offer.offersInstall(); }));
    press(need("Install", "AXButton", "Install"));
    EXPECT_TRUE(spinUntil([&] { return attempts == 1; }));
    // Installing: both buttons wait.
    need("Install", "AXButton", "Installing\u2026", [](const Heard& e) { return !e.enabled; });
}

TEST_F(ShellOnDesktop, TheUpdatesWindowsCheckBoxTurnsAutomaticChecksOnAndOff) {
    AppHarness a;
    launch(a, AppPhase::signedOut);
    a.app->show("updates");
    auto& updater = a.delegate->updater();
    const bool before = updater.automaticallyChecks();
    auto box = need("Software Update", "AXCheckBox", "Check automatically");
    EXPECT_EQ(box.value, before ? 1.0 : 0.0);
    press(box);
    EXPECT_TRUE(spinUntil([&] { return updater.automaticallyChecks() != before; }));
    need("Software Update", "AXCheckBox", "Check automatically",
         [&](const Heard& e) { return e.value == (before ? 0.0 : 1.0); });
    press(box);
    EXPECT_TRUE(spinUntil([&] { return updater.automaticallyChecks() == before; }));
    quit(a);
}

TEST_F(ShellOnDesktop, TheUpdateGatesButtonChecksForTheUpdateInItsWindow) {
    identity::test::LoopbackHttpServer feed;
    feed.answer = [](const identity::test::LoopbackHttpServer::Request&) {
        return std::optional(identity::test::LoopbackHttpServer::Answer{200, appcast("")});
    };
    AppHarness a([&](AppDelegate::Dependencies& d) {
        d.defaults->set("hasCompletedOnboarding", true);
        d.updates.feed = QUrl(feed.url() + "/appcast.xml");
        d.updates.currentVersion = "42";
    });
    a.harness.writeScenario(R"({"start":[{"event":{"type":"runtime.updateRequired",
        "message":"This build is too old."}}]})");
    launch(a, AppPhase::signedOut);
    need(mainTitle, "AXStaticText", "This build is too old.", showing);
    auto& updater = a.delegate->updater();
    // The gate's own check in the background ends first.
    ASSERT_TRUE(spinUntil([&] { return updater.status() == Updater::Status::upToDate; }));
    const int checks = updater.checksStarted();

    press(need(mainTitle, "AXButton", "Update", showing));
    EXPECT_TRUE(spinUntil([&] { return contains(actions(a), "UpdateRequiredView.update app"); }));
    EXPECT_TRUE(spinUntil([&] { return updater.checksStarted() == checks + 1; }));
    EXPECT_TRUE(spinUntil([&] { return reader.hasWindow("Software Update"); }))
        << "the check shows its window";
    quit(a);
}

TEST_F(ShellOnDesktop, TheInviteGateSignsOut) {
    AppHarness a(
        [](AppDelegate::Dependencies& d) { d.defaults->set("hasCompletedOnboarding", true); });
    a.harness.storeSignIn("u1", false);
    launch(a, AppPhase::needsInvite);
    press(need(mainTitle, "AXButton", "Use a different account"));
    EXPECT_TRUE(spinUntil([&] { return a.session().phase() == AppPhase::signedOut; }));
    quit(a);
}

TEST_F(ShellOnDesktop, TheSharedChatsAlertsAnswerTheirButtons) {
    AppHarness a(
        [](AppDelegate::Dependencies& d) { d.defaults->set("hasCompletedOnboarding", true); });
    a.harness.storeSignIn("u1", true);
    launch(a, AppPhase::ready);
    a.probe().setRuntimeConnected(true);
    a.session().openSharedChat("share_a", "key-a");
    a.session().openSharedChat("share_b", "key-b");
    need(mainTitle, "AXWindow", "Open the shared chat?", showing);
    need(mainTitle, "AXHeading", "Open the shared chat?", showing);
    press(need(mainTitle, "AXButton", "Not Now", showing));
    EXPECT_TRUE(spinUntil([&] { return a.session().sharedChatOfferText() == "share_b"; }))
        << "the next link is offered";
    press(need(mainTitle, "AXButton", "Open", showing));
    // The stand-in knows no such share: the failure's alert tells it, and offers feedback about
    // it, which closes the alert and opens the feedback window about what it said.
    need(mainTitle, "AXWindow", "Torvane couldn't open the shared chat", showing);
    need(mainTitle, "AXButton", "OK", showing);
    press(need(mainTitle, "AXButton", "Share Feedback", showing));
    EXPECT_TRUE(spinUntil([&] { return !a.session().sharedChatFailure().has_value(); }));
    EXPECT_TRUE(reader.waitUntilGone(mainTitle, "AXButton", "OK"));
    ASSERT_TRUE(spinUntil([&] {
        auto* w = a.app->window("feedback");
        return w && w->isExposed();
    }));
    need("Send Feedback", "AXHeading", "Did something go wrong?");
    const auto& request = sharing::FeedbackRequests::shared().current();
    EXPECT_EQ(request.shown, "Torvane couldn't open the shared chat. This chat link is not valid.");
    EXPECT_EQ(request.trigger, sharing::FeedbackRequest::Trigger::error);
    quit(a);
}

// A screen reader listens to what the app shows and hides; closing the windows at the end used
// to crash the app in Qt's own accessible item of the menu bar's items.
TEST_F(ShellOnDesktop, QuittingWhileAScreenReaderListensEndsCleanly) {
    auto a = std::make_unique<AppHarness>();
    QDBusConnection listener = QDBusConnection::connectToBus(
        QString::fromStdString(reader.bus().busAddress()), QStringLiteral("listener"));
    listener.call(QDBusMessage::createMethodCall("org.a11y.atspi.Registry",
                                                 "/org/a11y/atspi/registry",
                                                 "org.a11y.atspi.Registry", "RegisterEvent")
                  << QStringLiteral("object:state-changed:showing"));
    launch(*a, AppPhase::signedOut);
    need(mainTitle, "AXMenuItem", "Help");
    quit(*a);
    a.reset();
    QDBusConnection::disconnectFromBus(QStringLiteral("listener"));
}

} // namespace

int main(int argc, char** argv) {
    // Drawn as the app draws them: its style, and Qt Quick's software renderer, which starts no
    // OpenGL stack (whose driver thread keeps memory to the end that the leak check reports).
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    torvane::messages::useAppStyle();
    QApplication app(argc, argv);
    return torvane::testing::runDesktopTests(argc, argv);
}

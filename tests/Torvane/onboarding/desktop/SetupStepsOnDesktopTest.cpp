// The setup steps on the test desktop, used as a screen reader or a computer-use agent uses
// them: read and pressed through our AT-SPI backend, in this process on a session signed in on
// the stand-in host. The screen check reads the real display and the app's own window; the
// recovery code is saved through the real save panel into a folder of the test's. Each step is
// left as a picture in build/screenshots for a person to compare with the design.

#include "Torvane/onboarding/ChromeStepModel.h"
#include "Torvane/shell/ControlAccessible.h"
#include "platform/permissions/PermissionChecks.h"
#include "tests/Torvane/session/SessionTest.h"
#include "tests/desktop/ScreenReader.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <gtest/gtest.h>
#include <sys/stat.h>

Q_IMPORT_QML_PLUGIN(Torvane_OnboardingPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_MessagesPlugin)

using namespace torvane;
using platform::ax::AXError;
using session::testing::SessionHarness;
using torvane::testing::Heard;
using torvane::testing::ScreenReader;

namespace {

constexpr const char* title = "Setup";

// A window of the main window's size that shows one step, with a flow that records each
// continue.
constexpr const char* host = R"(
import QtQuick
import QtQuick.Window
import Torvane.Messages
import Torvane.Onboarding
Window {
    id: window
    title: "Setup"
    width: 920
    height: 596
    color: Theme.background
    visible: true
    property var continued: []
    property QtObject flow: QtObject {
        function continueFrom(step) { window.continued = window.continued.concat([step]) }
    }
    property QtObject session
    property Item step: null
    function show(component, properties) {
        if (step)
            step.destroy()
        properties.session = session
        properties.flow = flow
        step = component.createObject(window.contentItem, properties)
        step.anchors.fill = window.contentItem
    }
    property Component permission: Component { PermissionStep {} }
    property Component workspace: Component { WorkspaceStep {} }
    property Component chrome: Component { ChromeStep {} }
    property Component privacy: Component { PrivacyStep {} }
}
)";

class SetupStepsOnDesktop : public ::testing::Test {
protected:
    void start(const std::string& scenario) {
        harness = std::make_unique<SessionHarness>(session::testing::sourceDir());
        harness->permissionChecks = &permissions;
        harness->makeWorkspace = [] {
            return std::make_unique<platform::workspace::SimulatedWorkspace>();
        };
        session = session::testing::startSignedIn(*harness, scenario);
        engine.addImportPath(QStringLiteral(":/qt/qml"));
        QQmlComponent component(&engine);
        component.setData(host, QUrl());
        window.reset(qobject_cast<QQuickWindow*>(component.create()));
        ASSERT_TRUE(window) << component.errorString().toStdString();
        window->setProperty("session", QVariant::fromValue<QObject*>(session.get()));
        ASSERT_TRUE(session::testing::spinUntil([&] { return window->isExposed(); }));
    }
    ~SetupStepsOnDesktop() override {
        window.reset();
        if (session) {
            runtime::testing::stopHostCleanly(session::AppSessionProbe(*session).runtime());
        }
    }

    void show(const char* step, const QVariantMap& properties = {}) {
        QMetaObject::invokeMethod(window.get(), "show", Q_ARG(QVariant, window->property(step)),
                                  Q_ARG(QVariant, QVariant(properties)));
        // The step shown before is gone before anything is read.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QObject* model() {
        auto* step = window->property("step").value<QQuickItem*>();
        return step ? step->property("model").value<QObject*>() : nullptr;
    }
    QStringList continued() const { return window->property("continued").toStringList(); }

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
    // Saves the window as build/screenshots/setup-<name>.png.
    void picture(const std::string& name) {
        QCoreApplication::processEvents();
        const auto image = window->grabWindow();
        const auto dir = QString::fromLocal8Bit(qgetenv("TORVANE_BINARY_DIR")) + "/screenshots";
        QDir().mkpath(dir);
        EXPECT_TRUE(image.save(dir + "/setup-" + QString::fromStdString(name) + ".png"));
    }
    std::vector<std::string> funnel(const std::string& event, const std::string& key) const {
        std::vector<std::string> out;
        for (const auto& e : harness->sent(event, {key})) {
            const auto* v = e.if_contains(key);
            out.push_back(v && v->is_string() ? std::string(v->as_string()) : std::string());
        }
        return out;
    }

    platform::permissions::SimulatedPermissionChecks permissions;
    std::unique_ptr<SessionHarness> harness;
    std::unique_ptr<session::AppSession> session;
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window;
    ScreenReader reader;
};

TEST_F(SetupStepsOnDesktop, ThePermissionStepsAskThenTheScreenCheckSeesTheRealDisplay) {
    start("{}");
    session->onboardingAnalytics().begin("app", false, true);
    permissions.setAccessibility(false);
    permissions.setScreenCapture(false);
    session->permissions()->refresh();
    show("permission", {{"permission", "accessibility"}});
    need("AXHeading", "Torvane helps you in your apps");
    need("AXStaticText", "Accessibility allows Torvane to interact with your apps to help you "
                         "wherever you are working.");
    need("AXButton", "Have questions about privacy?");
    picture("accessibility-off");
    press(need("AXButton", "Enable Accessibility"));
    permissions.setAccessibility(true);
    session->permissions()->refresh();
    need("AXStaticText", "Accessibility is on");
    picture("accessibility-on");
    press(need("AXButton", "Continue"));
    ASSERT_TRUE(session::testing::spinUntil([&] { return continued().size() == 1; }));

    show("permission", {{"permission", "screenRecording"}});
    need("AXButton", "Enable Screen Recording");
    picture("screen-recording-off");
    permissions.setScreenCapture(true);
    session->permissions()->refresh();
    need("AXStaticText", "Screen Recording is on. Now click Ask for access.");
    picture("screen-recording-ready");
    // The real check: the display's root window and this window, read off the GUI thread.
    window->requestActivate();
    press(need("AXButton", "Ask for access"));
    need("AXStaticText", "Screen access confirmed");
    EXPECT_FALSE(need("AXButton", "Ask for access").enabled) << "disabled until it moves on";
    picture("screen-recording-confirmed");
    ASSERT_TRUE(session::testing::spinUntil([&] { return continued().size() == 2; }));
    EXPECT_EQ(continued(), (QStringList{"accessibility", "screenRecording"}));
    EXPECT_EQ(funnel("onboarding_check_completed", "status"), std::vector<std::string>{"succeeded"})
        << "the capture error, if any: "
        << funnel("onboarding_check_completed", "errorCode").front();
}

TEST_F(SetupStepsOnDesktop, TheWorkspaceAndChromeStepsShowEachOfTheirStates) {
    start(R"({"workspace":{"consent":"browser"},"runs":{"awaitsExtension":true}})");
    onboarding::ChromeStepModel::activate() = [](QWindow&) {};
    show("workspace");
    press(need("AXButton", "Connect Google Workspace"));
    need("AXButton", "Finish in Browser");
    picture("workspace-pending");
    session::testing::await(session::AppSessionProbe(*session).runtime().call(
        "test.workspace.finish", runtime::JSONValue::object({})));
    need("AXStaticText", "Google Workspace is connected");
    picture("workspace-connected");
    press(need("AXButton", "Continue"));

    show("chrome");
    need("AXButton", "Skip for now");
    picture("chrome");
    press(need("AXButton", "Install Chrome extension"));
    need("AXStaticText", "Waiting for you to click Add to Chrome\u2026");
    picture("chrome-waiting");
    session::testing::await(session::AppSessionProbe(*session).runtime().call(
        "test.browser.installExtension", runtime::JSONValue::object({})));
    need("AXStaticText", "The Chrome extension is installed");
    EXPECT_TRUE(reader.waitUntilGone(title, "AXButton", "Skip for now"));
    picture("chrome-installed");
    press(need("AXButton", "Continue"));
    EXPECT_EQ(continued(), (QStringList{"workspace", "chrome"}));
}

TEST_F(SetupStepsOnDesktop, ARecoveryCodeIsSavedThroughTheSavePanelForTheUserAlone) {
    // The user's Downloads folder is one of the test's.
    QTemporaryDir home;
    QDir().mkpath(home.filePath("Downloads"));
    const QByteArray ownHome = qgetenv("HOME");
    qputenv("HOME", home.path().toLocal8Bit());
    start(R"({"research":{"enabled":false,"revision":"1","cloud":true}})");
    ASSERT_TRUE(session::testing::spinUntil([&] { return session->researchConsent().cloud; }));
    show("privacy");
    need("AXHeading", "Your data stays yours");
    need("AXButton", "Skip for now");
    auto download =
        need("AXButton", "Download recovery code", [](const Heard& e) { return e.enabled; });
    picture("privacy-offer");
    press(download);
    // Qt's own save panel, in the Downloads folder with the suggested name.
    auto save = need("AXButton", "Save");
    picture("privacy-save-panel");
    press(save);
    need("AXStaticText", "Recovery code saved");
    need("AXButton", "Show in the file manager");
    picture("privacy-saved");
    const QString path = home.filePath("Downloads/Torvane Recovery Code.txt");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(file.readAll()).split(u'\n').size(), 16);
    struct stat info {};
    ASSERT_EQ(::stat(path.toLocal8Bit().constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    press(need("AXButton", "Continue"));
    EXPECT_EQ(continued(), QStringList{"privacy"});
    qputenv("HOME", ownHome);
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Fusion"));
    // The app's own accessible controls: Qt Quick's alone would not act on a press.
    torvane::shell::installControlAccessibility();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

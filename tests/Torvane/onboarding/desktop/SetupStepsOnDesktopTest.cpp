// The setup steps on the test desktop, used as a screen reader or a computer-use agent uses
// them: read and pressed through our AT-SPI backend, in this process on a session signed in on
// the stand-in host. The screen check reads the real display and the app's own window; the
// recovery code is saved through the real save panel into a folder of the test's. Each step is
// left as a picture in build/screenshots for a person to compare with the design. The
// Accessibility, Screen Recording, Google Workspace, Chrome extension and privacy steps play
// their scenes above their captions, off the bus, and their moments are pictured in both looks
// at zoom 1 and 2.

#include "Torvane/kit/AppStyle.h"
#include "Torvane/kit/FeedbackRequests.h"
#include "Torvane/kit/OverlayTimers.h"
#include "Torvane/kit/Theme.h"
#include "Torvane/meetings/MeetingRecorder.h"
#include "Torvane/onboarding/ChromeStepModel.h"
#include "Torvane/onboarding/ContextDemoState.h"
#include "Torvane/onboarding/demos/ChromeDemoState.h"
#include "Torvane/onboarding/demos/FormDemoState.h"
#include "Torvane/onboarding/demos/OffLimitsDemoState.h"
#include "Torvane/onboarding/demos/WorkspaceDemoState.h"
#include "Torvane/overlays/cards/OverlayTypography.h"
#include "Torvane/overlays/pointer/PointerDevice.h"
#include "Torvane/permissions/PermissionsModel.h"
#include "Torvane/runtime/TimerSource.h"
#include "Torvane/settings/SettingsContext.h"
#include "Torvane/shell/ControlAccessible.h"
#include "platform/input/InputDesktop.h"
#include "platform/permissions/PermissionChecks.h"
#include "platform/screenshot/X11ScreenCapture.h"
#include "tests/Torvane/session/SessionTest.h"
#include "tests/desktop/ScreenReader.h"
#include "tests/desktop/ScreenTree.h"
#include "tests/desktop/WebEngineHelpers.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickItemGrabResult>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

Q_IMPORT_QML_PLUGIN(Torvane_OnboardingPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_Onboarding_DemosPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_OverlaysPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_KitPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_MessagesPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_Settings_SectionsPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_Onboarding_AnchorsPlugin)

using namespace torvane;
using platform::ax::AXError;
using session::testing::SessionHarness;
using torvane::testing::Heard;
using torvane::testing::ScreenReader;

namespace {

constexpr const char* title = "Setup";

// A window of the main window's size and look (the app's window with its palette) that shows
// one step, with a flow that records each continue.
constexpr const char* host = R"(
import QtQuick
import QtQuick.Window
import Torvane.Kit
import Torvane.Onboarding
import Torvane.Shell
AppWindow {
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
    function show(component, properties, withSession, withFlow) {
        if (step)
            step.destroy()
        if (withSession)
            properties.session = session
        if (withFlow)
            properties.flow = flow
        step = component.createObject(window.contentItem, properties)
        step.anchors.fill = window.contentItem
    }
    property Component permission: Component { PermissionStep {} }
    property Component workspace: Component { WorkspaceStep {} }
    property Component chrome: Component { ChromeStep {} }
    property Component privacy: Component { PrivacyStep {} }
    property Component onboarding: Component { OnboardingView {} }
    property Component ready: Component { ReadyPage {} }
    property Component gate: Component { InviteGateView {} }
    property Component sections: Component {
        Column {
            spacing: 18
            Item { width: 1; height: 20 }
            InviteSection { session: window.session; x: 30; width: 640 }
            GiveTimeBackSection { session: window.session; x: 30; width: 640 }
        }
    }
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
        // The "Share feedback" links report through the session's analytics, as in the app.
        sharing::FeedbackRequests::shared().setAnalytics(&harness->analytics);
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
        sharing::FeedbackRequests::shared().setAnalytics(nullptr);
        if (session) {
            runtime::testing::stopHostCleanly(session::AppSessionProbe(*session).runtime());
        }
    }

    void show(const char* step, const QVariantMap& properties = {}) {
        const std::string name = step;
        const bool withSession = name != "ready" && name != "sections";
        const bool withFlow = withSession && name != "onboarding" && name != "gate";
        QMetaObject::invokeMethod(window.get(), "show", Q_ARG(QVariant, window->property(step)),
                                  Q_ARG(QVariant, QVariant(properties)),
                                  Q_ARG(QVariant, withSession), Q_ARG(QVariant, withFlow));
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
    // Saves the window as build/screenshots/setup-<name>.png: as it draws itself, or, for a
    // page of the web engine (which draws apart from the window's scene), as the display shows
    // it.
    void picture(const std::string& name, bool fromScreen = false) {
        QCoreApplication::processEvents();
        QImage image = window->grabWindow();
        if (fromScreen) {
            static const auto screen = platform::screenshot::connectX11();
            const auto shown = screen ? screen->captureScreen() : std::nullopt;
            ASSERT_TRUE(shown) << "the display could not be read";
            image = shown->copy(QRect(window->position(), window->size()));
        }
        const auto dir = QString::fromLocal8Bit(qgetenv("TORVANE_BINARY_DIR")) + "/screenshots";
        QDir().mkpath(dir);
        EXPECT_TRUE(image.save(dir + "/setup-" + QString::fromStdString(name) + ".png"));
    }
    QQuickItem* item(const char* name) const {
        return window->contentItem()->findChild<QQuickItem*>(QString::fromLatin1(name));
    }

    // The step's scene: loaded in the slot above the caption at the stage's size, and nothing
    // of it on the bus, so that the step's own controls are all a screen reader meets.
    QQuickItem* sceneAboveCaption(const char* scene, const std::vector<std::string>& drawn) {
        QQuickItem* stage = item(scene);
        QQuickItem* caption = item("setupCaption");
        EXPECT_NE(stage, nullptr) << "no " << scene << " in the step's slot";
        EXPECT_NE(caption, nullptr);
        if (!stage || !caption) {
            return nullptr;
        }
        const QRectF at = stage->mapRectToItem(window->contentItem(),
                                               QRectF(0, 0, stage->width(), stage->height()));
        EXPECT_EQ(at.size(), QSizeF(560, 260));
        EXPECT_LE(at.bottom(), caption->mapToItem(window->contentItem(), QPointF()).y());
        for (const auto& e : reader.elements(title)) {
            for (const auto& text : drawn) {
                EXPECT_EQ(e.name.find(text), std::string::npos)
                    << e.role << " \"" << e.name << "\" is the scene's, on the bus";
            }
        }
        return stage;
    }
    // Hands the scene timers of the test's, so that its script stands still between the
    // moments pictured; the stage starts its pass again on them.
    void holdScene(QQuickItem* stage) {
        sceneClock = std::make_shared<runtime::ManualTimerSource>();
        sceneTimers = std::make_unique<messages::OverlayTimers>(sceneClock);
        stage->setProperty("timers", QVariant::fromValue<QObject*>(sceneTimers.get()));
    }
    // Moves the scene's clock on in small steps until `reached` holds (at most `limit` s).
    bool advanceUntil(const std::function<bool()>& reached, double limit = 40) {
        const auto step = std::chrono::milliseconds(25);
        for (double t = 0; t < limit && !reached(); t += 0.025) {
            sceneClock->advance(step);
        }
        return reached();
    }
    // Saves the stage as build/screenshots/setup-scene-<name>-<look>-<zoom>.png, in the dark and
    // the light look, drawn at zoom 1 and 2.
    void pictureScene(QQuickItem* stage, const std::string& name) {
        auto& theme = messages::Theme::shared();
        const auto before = theme.scheme();
        const auto dir = QString::fromLocal8Bit(qgetenv("TORVANE_BINARY_DIR")) + "/screenshots";
        QDir().mkpath(dir);
        for (const auto scheme : {messages::Theme::Scheme::dark, messages::Theme::Scheme::light}) {
            theme.setScheme(scheme);
            for (const int zoom : {1, 2}) {
                const auto grab = stage->grabToImage(QSize(560 * zoom, 260 * zoom));
                ASSERT_TRUE(grab) << name;
                bool ready = false;
                QObject::connect(grab.data(), &QQuickItemGrabResult::ready, [&] { ready = true; });
                ASSERT_TRUE(session::testing::spinUntil([&] { return ready; })) << name;
                const auto file =
                    QStringLiteral("%1/setup-scene-%2-%3-%4.png")
                        .arg(dir, QString::fromStdString(name),
                             scheme == messages::Theme::Scheme::dark ? QStringLiteral("dark")
                                                                     : QStringLiteral("light"))
                        .arg(zoom);
                EXPECT_TRUE(grab->image().save(file)) << file.toStdString();
            }
        }
        theme.setScheme(before);
    }
    // The sharpest step in grey between neighbouring pixels of the item's top third, where the
    // pages keep their text and the badge does not reach: text drawn sharp steps by far more
    // than a blurred copy of it does.
    int sharpestStep(QQuickItem* item) {
        const auto grab = item->grabToImage();
        if (!grab) {
            ADD_FAILURE() << "the page could not be pictured";
            return 255;
        }
        bool ready = false;
        QObject::connect(grab.data(), &QQuickItemGrabResult::ready, [&] { ready = true; });
        if (!session::testing::spinUntil([&] { return ready; })) {
            ADD_FAILURE() << "the page's picture never came";
            return 255;
        }
        const QImage image = grab->image().convertToFormat(QImage::Format_RGB32);
        int sharpest = 0;
        for (int y = 0; y < image.height() / 3; ++y) {
            for (int x = 1; x < image.width(); ++x) {
                sharpest = std::max(
                    sharpest, std::abs(qGray(image.pixel(x, y)) - qGray(image.pixel(x - 1, y))));
            }
        }
        return sharpest;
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
    std::shared_ptr<runtime::ManualTimerSource> sceneClock;
    std::unique_ptr<messages::OverlayTimers> sceneTimers;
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
    // The status reads as the one sentence it is: its runs (plain, bold, plain) meet with one
    // space's room where the text has a space and none where it has none.
    std::vector<QQuickItem*> runs;
    const std::function<void(QQuickItem*)> collect = [&](QQuickItem* item) {
        if (item->objectName() == QLatin1String("setupStatusRun") && item->isVisible()) {
            runs.push_back(item);
        }
        for (auto* child : item->childItems()) {
            collect(child);
        }
    };
    collect(window->contentItem());
    ASSERT_EQ(runs.size(), 3u) << "\"Screen Recording is on. Now click \", the bold "
                                  "\"Ask for access\" and \".\"";
    std::sort(runs.begin(), runs.end(), [](QQuickItem* l, QQuickItem* r) {
        return l->mapToScene({0, 0}).x() < r->mapToScene({0, 0}).x();
    });
    for (std::size_t i = 0; i + 1 < runs.size(); ++i) {
        const auto text = runs[i]->property("text").toString();
        const QFontMetricsF metrics(runs[i]->property("font").value<QFont>());
        const qreal inkEnd =
            runs[i]->mapToScene({metrics.horizontalAdvance(text.trimmed()), 0}).x();
        const qreal next = runs[i + 1]->mapToScene({0, 0}).x();
        const qreal space = text.endsWith(QLatin1Char(' ')) ? metrics.horizontalAdvance(' ') : 0;
        EXPECT_NEAR(next - inkEnd, space, 0.5) << "after \"" << text.toStdString() << "\"";
    }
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

// The Accessibility step plays the new-hire form above its caption, off the bus, while its
// button presses; its moments (mid-typing, at the submit button, welcomed) in pictures.
TEST_F(SetupStepsOnDesktop, TheAccessibilityStepPlaysTheFormSceneAboveItsCaption) {
    start("{}");
    permissions.setAccessibility(false);
    session->permissions()->refresh();
    show("permission", {{"permission", "accessibility"}});
    need("AXButton", "Enable Accessibility");
    QQuickItem* stage = sceneAboveCaption(
        "formDemo", {"Welcome aboard!", "Submit", "New hire form", "Preferred name", "ABOUT YOU"});
    ASSERT_NE(stage, nullptr);
    auto* form = stage->property("sceneState").value<onboarding::demos::FormDemoState*>();
    ASSERT_NE(form, nullptr);
    QQuickItem* content = item("formContent");
    QQuickItem* welcome = item("welcomePage");
    ASSERT_TRUE(content && welcome);

    holdScene(stage);
    ASSERT_TRUE(advanceUntil([&] { return form->values().at(2).size() >= 8; }));
    ASSERT_TRUE(session::testing::spinUntil([&] { return content->y() == -56; }))
        << "the form scrolls the third field into view";
    pictureScene(stage, "form-typing");

    ASSERT_TRUE(advanceUntil([&] {
        return form->values().at(12) == QStringLiteral("\u1E97") && form->focusedIndex() == -1;
    }));
    ASSERT_TRUE(session::testing::spinUntil([&] { return content->y() == -396; }));
    pictureScene(stage, "form-submit");

    ASSERT_TRUE(advanceUntil([&] { return form->isSubmitted(); }));
    ASSERT_TRUE(session::testing::spinUntil([&] { return welcome->opacity() == 1; }));
    pictureScene(stage, "form-welcomed");

    press(need("AXButton", "Enable Accessibility"));
    EXPECT_TRUE(sceneAboveCaption("formDemo", {"Welcome to the", "You start today."}));
}

// The Google Workspace step plays the calendar once above its caption, off the bus, and its
// button presses; mid-drag and titled in pictures.
TEST_F(SetupStepsOnDesktop, TheWorkspaceStepPlaysTheCalendarSceneAboveItsCaption) {
    start(R"({"workspace":{"consent":"browser"}})");
    show("workspace");
    need("AXButton", "Connect Google Workspace");
    QQuickItem* stage = sceneAboveCaption("workspaceDemo", {"Team lunch", "first day!"});
    ASSERT_NE(stage, nullptr);
    auto* calendar = stage->property("sceneState").value<onboarding::demos::WorkspaceDemoState*>();
    ASSERT_NE(calendar, nullptr);
    QQuickItem* event = item("firstDayEvent");
    ASSERT_NE(event, nullptr);

    holdScene(stage);
    ASSERT_TRUE(advanceUntil([&] { return calendar->dragged() > 0; }));
    ASSERT_TRUE(session::testing::spinUntil([&] { return event->height() >= 40; }))
        << "the event grows under the pointer";
    pictureScene(stage, "calendar-dragging");

    ASSERT_TRUE(advanceUntil([&] { return calendar->isNamed(); }));
    ASSERT_TRUE(session::testing::spinUntil([&] { return event->height() == 90; }));
    advanceUntil([] { return false; }, 1);
    pictureScene(stage, "calendar-titled");
    EXPECT_EQ(sceneClock->pendingCount(), 0u) << "it plays once";

    press(need("AXButton", "Connect Google Workspace"));
    need("AXButton", "Finish in Browser");
}

// The Screen Recording step plays the mail, the chat and the suggestion card once above its
// caption, off the bus, with every overlay card's text at 85 % meanwhile, and its button
// presses; the label with its gesture, the click and the card in pictures.
TEST_F(SetupStepsOnDesktop, TheScreenRecordingStepPlaysTheContextSceneAboveItsCaption) {
    start("{}");
    permissions.setScreenCapture(false);
    session->permissions()->refresh();
    auto& typography = overlays::OverlayTypography::shared();
    const double before = typography.scale();
    show("permission", {{"permission", "screenRecording"}});
    need("AXButton", "Enable Screen Recording");
    QQuickItem* stage = sceneAboveCaption(
        "contextDemo", {"Inbox", "general", "Ready for Friday", "RIGHT-CLICK", "new hire form"});
    ASSERT_NE(stage, nullptr);
    auto* scene = stage->property("sceneState").value<onboarding::ContextDemoState*>();
    ASSERT_NE(scene, nullptr);
    ASSERT_TRUE(session::testing::spinUntil([&] { return scene->onScreen(); }));
    EXPECT_DOUBLE_EQ(typography.scale(), 0.85);
    EXPECT_GE(overlays::PointerDevice::shared().followers(), 1) << "the device is followed";

    holdScene(stage);
    QQuickItem* label = item("contextLabel");
    QQuickItem* card = item("contextCard");
    ASSERT_TRUE(label && card);
    ASSERT_TRUE(advanceUntil([&] { return scene->showsHint(); }));
    advanceUntil([] { return false; }, 0.9);
    // The label rides 8 right of and below the pointer's tip, which comes to rest at the stop.
    ASSERT_TRUE(session::testing::spinUntil([&] {
        return label->opacity() == 1 && std::abs(label->x() - (112 + 8)) < 0.5 &&
               std::abs(label->y() - (144 + 8)) < 0.5;
    })) << label->x()
        << ", " << label->y();
    pictureScene(stage, "context-hint");
    ASSERT_TRUE(advanceUntil([&] { return scene->showsClickGlyph(); }));
    advanceUntil([] { return false; }, 0.04);
    pictureScene(stage, "context-click");
    ASSERT_TRUE(advanceUntil([&] { return !scene->showsClickGlyph(); }));
    // The card's spring settles on the scene's clock.
    advanceUntil([] { return false; }, 1.5);
    ASSERT_TRUE(session::testing::spinUntil([&] { return card->opacity() == 1; }));
    EXPECT_EQ(card->position(), QPointF(120, 152));
    EXPECT_FALSE(card->isEnabled()) << "the card takes no input";
    auto* detail = card->findChild<QQuickItem*>(QStringLiteral("interactionDetailOverlay"));
    ASSERT_TRUE(detail);
    EXPECT_DOUBLE_EQ(detail->property("textWidth").toDouble(), 250);
    // The label's frame is as wide as the wider of its two lines.
    QQuickItem* icon = item("contextLabelIcon");
    ASSERT_TRUE(icon);
    EXPECT_DOUBLE_EQ(label->width(), std::max(icon->property("captionPlate").toSizeF().width(),
                                              icon->property("reminderPlate").toSizeF().width()));
    EXPECT_TRUE(icon->property("showsReminder").toBool()) << "only its reminder line shows";
    // Only the first occurrence of each phrase is marked.
    // Only the first occurrence of each phrase is marked: from the mail's eighth word on.
    QQuickItem* body = item("contextMailBody");
    ASSERT_TRUE(body);
    EXPECT_EQ(body->property("markStart").toInt(), 7);
    pictureScene(stage, "context-card");
    EXPECT_EQ(sceneClock->pendingCount(), 0u) << "it plays once";

    press(need("AXButton", "Enable Screen Recording"));
    EXPECT_TRUE(sceneAboveCaption("contextDemo", {"Ready for Friday", "intro talk"}));
    show("chrome");
    ASSERT_TRUE(session::testing::spinUntil([&] { return typography.scale() == before; }))
        << "the scale comes back when the scene goes";
}

// The Chrome extension step loops the business-card order above its caption, off the bus;
// mid-typing and ordered in pictures.
TEST_F(SetupStepsOnDesktop, TheChromeStepPlaysTheBrowserTabSceneAboveItsCaption) {
    start(R"({"runs":{"awaitsExtension":true}})");
    onboarding::ChromeStepModel::activate() = [](QWindow&) {};
    show("chrome");
    need("AXButton", "Install Chrome extension");
    QQuickItem* stage = sceneAboveCaption(
        "chromeDemo", {"Business cards", "Q3 plan", "Order", "Quantity", "printshop"});
    ASSERT_NE(stage, nullptr);
    auto* chrome = stage->property("sceneState").value<onboarding::demos::ChromeDemoState*>();
    ASSERT_NE(chrome, nullptr);
    holdScene(stage);
    ASSERT_TRUE(advanceUntil([&] { return chrome->values().at(1).size() >= 8; }));
    ASSERT_TRUE(session::testing::spinUntil([&] { return item("chromeShop")->opacity() == 1; }));
    pictureScene(stage, "chrome-typing");
    ASSERT_TRUE(advanceUntil([&] { return chrome->isOrdered(); }));
    ASSERT_TRUE(session::testing::spinUntil([&] { return item("chromeOrdered")->opacity() == 1; }));
    pictureScene(stage, "chrome-ordered");
    press(need("AXButton", "Skip for now"));
    EXPECT_TRUE(session::testing::spinUntil([&] { return continued().size() == 1; }));
}

// The privacy step loops the off-limits scene above its caption, off the bus; the sign-in page
// blurred and both pages blurred in pictures.
TEST_F(SetupStepsOnDesktop, ThePrivacyStepPlaysTheOffLimitsSceneAboveItsCaption) {
    start(R"({"research":{"enabled":false,"revision":"1","cloud":true}})");
    show("privacy");
    need("AXHeading", "Your data stays yours");
    need("AXButton", "Skip for now");
    QQuickItem* stage = sceneAboveCaption(
        "offLimitsDemo", {"Sign in to your bank", "Intro talk", "Harbor Trust", "$4,218.06"});
    ASSERT_NE(stage, nullptr);
    auto* off = stage->property("sceneState").value<onboarding::demos::OffLimitsDemoState*>();
    ASSERT_NE(off, nullptr);
    holdScene(stage);
    QQuickItem* signIn = item("signInLookedAway");
    QQuickItem* bank = item("bankLookedAway");
    ASSERT_TRUE(signIn && bank);
    ASSERT_TRUE(advanceUntil([&] { return off->password().size() == 6; }));
    ASSERT_TRUE(session::testing::spinUntil([&] { return signIn->property("blurred").toBool(); }));
    EXPECT_FALSE(bank->property("blurred").toBool());
    pictureScene(stage, "off-limits-sign-in");
    ASSERT_TRUE(advanceUntil([&] { return off->cursor()->isPressed() && off->bankHidden(); }));
    ASSERT_TRUE(session::testing::spinUntil([&] { return bank->property("blurred").toBool(); }));
    pictureScene(stage, "off-limits-both");
    // Once both are wholly out of sight nothing of either page reads sharp, although neither
    // page's content has a ground of its own.
    ASSERT_TRUE(advanceUntil([&] {
        return bank->property("amount").toDouble() >= 1 &&
               signIn->property("amount").toDouble() >= 1;
    }));
    EXPECT_LT(sharpestStep(bank), 60) << "the bank's page reads sharp through its blur";
    EXPECT_LT(sharpestStep(signIn), 60) << "the sign-in page reads sharp through its blur";
    press(need("AXButton", "Skip for now"));
    EXPECT_TRUE(session::testing::spinUntil([&] { return continued().size() == 1; }));
}

// A failed connection: the error row with "Share feedback" beside it, both on the bus.
TEST_F(SetupStepsOnDesktop, AFailureOnAStepShowsItsErrorBesideShareFeedback) {
    start(
        R"({"methods":{"workspace.connect":[{"respond":{"ok":false,"error":"Google refused the request."}}]}})");
    show("workspace");
    press(need("AXButton", "Connect Google Workspace"));
    need("AXStaticText", "Google refused the request.");
    need("AXButton", "Share feedback");
    need("AXButton", "Try again");
    picture("workspace-error");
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
    // The lock before the heading, once it has turned into the padlock.
    ASSERT_TRUE(session::testing::spinUntil(
        [&] { return item("setupLock")->property("done").toBool(); }, std::chrono::seconds(10)));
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

TEST_F(SetupStepsOnDesktop, TheWaitlistsAnswersOpenInsideTheWindowAtEverySizeAndTakeAClick) {
    start("{}");
    auto* input = platform::desktopBackends().input;
    ASSERT_TRUE(input);
    // The main window's smallest size, and taller ones up to most of the screen.
    for (const int height : {596, 760, 1400}) {
        SCOPED_TRACE(height);
        window->resize(920, height);
        ASSERT_TRUE(session::testing::spinUntil([&] { return window->height() == height; }));
        show("gate");
        press(need("AXPopUpButton", "How did you find us?"));
        // Every answer lies inside the window, whole, and inside the list's visible part.
        const QRectF inside(0, 0, window->width(), window->height());
        // The list's rows live in the popup's own layer, not under the step.
        const auto row = [&](const std::string& key) -> QQuickItem* {
            auto* popup = window->contentItem()->findChild<QObject*>("heardFromAnswers");
            auto* list = popup ? popup->property("contentItem").value<QQuickItem*>() : nullptr;
            const QString name = QString::fromStdString("heardFromAnswer-" + key);
            std::function<QQuickItem*(QQuickItem*)> under = [&](QQuickItem* at) -> QQuickItem* {
                for (auto* child : at->childItems()) {
                    if (child->objectName() == name) {
                        return child;
                    }
                    if (auto* found = under(child)) {
                        return found;
                    }
                }
                return nullptr;
            };
            return list ? under(list) : nullptr;
        };
        QQuickItem* last = nullptr;
        ASSERT_TRUE(session::testing::spinUntil([&] {
            last = row("other");
            return last && last->isVisible() && last->height() > 0;
        }));
        for (const char* key : {"friend", "google", "linkedin", "x", "other"}) {
            SCOPED_TRACE(key);
            auto* answer = row(key);
            ASSERT_NE(answer, nullptr);
            const QRectF at =
                answer->mapRectToScene(QRectF(0, 0, answer->width(), answer->height()));
            EXPECT_TRUE(inside.contains(at)) << "row at " << at.y() << "-" << at.bottom()
                                             << " in a window " << window->height() << " tall";
        }
        if (height == 596) {
            picture("invite-gate-answers-smallest");
        }
        // A click of the real pointer on the last answer chooses it.
        const QPointF centre = last->mapToGlobal(QPointF(last->width() / 2, last->height() / 2));
        using platform::input::MouseEvent;
        using platform::input::MouseEventType;
        for (const auto type : {MouseEventType::mouseMoved, MouseEventType::leftMouseDown,
                                MouseEventType::leftMouseUp}) {
            MouseEvent e;
            e.type = type;
            e.point = {centre.x(), centre.y()};
            EXPECT_FALSE(input->postMouse(platform::input::Route::toGlobal(), e));
        }
        need("AXStaticText", "You\u2019ve moved up the waitlist. Thanks!");
        // The next size starts from a question not yet answered.
        session->settings()->defaults().remove("heardFromAnswered");
    }
}

TEST_F(SetupStepsOnDesktop, AFreshHomesPanelTakesAFullPathAndAFileThatCannotBeWrittenMakesNoCode) {
    // A fresh home: no Downloads folder yet.
    QTemporaryDir home;
    QTemporaryDir elsewhere;
    const QByteArray ownHome = qgetenv("HOME");
    qputenv("HOME", home.path().toLocal8Bit());
    start(R"({"research":{"enabled":false,"revision":"1","cloud":true}})");
    ASSERT_TRUE(session::testing::spinUntil([&] { return session->researchConsent().cloud; }));
    show("privacy");
    auto* input = platform::desktopBackends().input;
    ASSERT_TRUE(input);
    const auto key = [&](std::uint32_t keysym, std::uint32_t modifier = 0) {
        const auto route = platform::input::Route::toGlobal();
        if (modifier) {
            EXPECT_FALSE(input->postKey(route, {modifier, true, 0}));
        }
        EXPECT_FALSE(input->postKey(route, {keysym, true, 0}));
        EXPECT_FALSE(input->postKey(route, {keysym, false, 0}));
        if (modifier) {
            EXPECT_FALSE(input->postKey(route, {modifier, false, 0}));
        }
    };
    // Types `path` over the name in the panel's name field, as a user does, and saves.
    const auto saveAs = [&](const QString& path) {
        press(need("AXButton", "Download recovery code", [](const Heard& e) { return e.enabled; }));
        need("AXButton", "Save");
        const auto* dialog =
            window->contentItem()->findChild<QObject*>(QStringLiteral("recoverySaveDialog"));
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->property("currentFolder").toUrl(), QUrl::fromLocalFile(home.path()))
            << "the panel opens in a folder that exists";
        std::optional<Heard> field;
        ASSERT_TRUE(session::testing::spinUntil([&] {
            for (const auto& e : reader.elements(title)) {
                if (e.role == "AXTextField" && reader.text(e) == "Torvane Recovery Code.txt") {
                    field = e;
                }
            }
            return field.has_value();
        })) << "no name field holding the suggested name";
        ASSERT_EQ(reader.offThread<AXError>([&] {
            return reader.bus().setAttributeValue(field->element, "AXFocused", true);
        }),
                  AXError::success);
        ASSERT_TRUE(session::testing::spinUntil([&] {
            return reader.find(title, "AXTextField", field->name).value_or(Heard{}).has("focused");
        }));
        key('a', 0xffe3); // Control+A
        EXPECT_FALSE(input->postText(platform::input::Route::toGlobal(), path.toStdU16String()));
        ASSERT_TRUE(
            session::testing::spinUntil([&] { return reader.text(*field) == path.toStdString(); }));
        key(0xff0d); // Return ends the name's editing
        if (auto save = reader.find(title, "AXButton", "Save"); save && save->has("showing")) {
            press(*save);
        }
    };

    // A folder that does not exist: the alert names the file and why, and no code is made.
    const QString missing = elsewhere.filePath("missing/Torvane Recovery Code.txt");
    saveAs(missing);
    need("AXStaticText", "\u201c" + missing.toStdString() +
                             "\u201d can\u2019t be written: No such file or directory.");
    picture("privacy-save-failed");
    EXPECT_EQ(session::testing::sentParams(*session, "vault.recovery.create").size(), 0u)
        << "the code the user holds still works";
    press(need("AXButton", "OK"));

    // A full path typed as the name: saved there, for the user alone.
    const QString chosen = elsewhere.filePath("keys.txt");
    saveAs(chosen);
    need("AXStaticText", "Recovery code saved");
    EXPECT_EQ(session::testing::sentParams(*session, "vault.recovery.create").size(), 1u);
    QFile file(chosen);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(file.readAll()).split(u'\n').size(), 16);
    struct stat info {};
    ASSERT_EQ(::stat(chosen.toLocal8Bit().constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(QDir(home.path()).entryList({"*.txt", ".torvane-*"}, QDir::Files | QDir::Hidden),
              QStringList())
        << "nothing was written in the panel's folder";
    EXPECT_EQ(QDir(elsewhere.path()).entryList({".torvane-*"}, QDir::Files | QDir::Hidden),
              QStringList());
    qputenv("HOME", ownHome);
}

// The stand-in identity provider of the run command, for its two static legal pages.
class LegalPages {
public:
    LegalPages() {
        const QString source = QString::fromLocal8Bit(qgetenv("TORVANE_SOURCE_DIR"));
        const QString binary = QString::fromLocal8Bit(qgetenv("TORVANE_BINARY_DIR"));
        settings = dir.filePath("settings.json");
        // The run's secret, as the run command gives it; the pages need none.
        auto environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TORVANE_LOCAL_IDENTITY_SECRET"),
                           QStringLiteral("a-secret-of-this-test-run-0123456789abcdef"));
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral("node"),
                      {source + "/client/local-identity/main.js", "--settings", settings, "--key",
                       dir.filePath("key.json"), "--app-info",
                       binary + "/share/torvane/AppInfo.json"});
        session::testing::spinUntil([&] { return QFile::exists(settings); });
        QFile file(settings);
        if (file.open(QIODevice::ReadOnly)) {
            base = QJsonDocument::fromJson(file.readAll())
                       .object()
                       .value("IDENTITY_TOOLKIT_URI")
                       .toString();
        }
    }
    ~LegalPages() {
        process.terminate();
        process.waitForFinished(10000);
    }
    QTemporaryDir dir;
    QString settings;
    QString base;
    QProcess process;
};

TEST_F(SetupStepsOnDesktop, EveryScreenOfTheFlowShowsAndTheLegalPageOpensInItsSheet) {
    LegalPages pages;
    ASSERT_FALSE(pages.base.isEmpty()) << "the stand-in provider did not start";
    qputenv("TORVANE_TERMS_URL", (pages.base + "/legal/terms").toUtf8());
    qputenv("TORVANE_PRIVACY_URL", (pages.base + "/legal/privacy").toUtf8());
    start("{}");
    show("onboarding");
    need("AXHeading", "Before we begin");
    picture("legal");
    // The documents are links of the theme, not grey bezels of the platform: their text in the
    // link colour on no fill.
    const std::function<QQuickItem*(QQuickItem*, const QString&)> named =
        [&](QQuickItem* under, const QString& name) -> QQuickItem* {
        if (under->objectName() == name) {
            return under;
        }
        for (auto* child : under->childItems()) {
            if (auto* found = named(child, name)) {
                return found;
            }
        }
        return nullptr;
    };
    for (const char* link : {"termsButton", "privacyButton"}) {
        auto* button = named(window->contentItem(), QString::fromLatin1(link));
        ASSERT_TRUE(button) << link;
        auto* text = button->property("contentItem").value<QQuickItem*>();
        ASSERT_TRUE(text) << link;
        EXPECT_EQ(text->property("color").value<QColor>(), messages::Theme::shared().link())
            << link;
        auto* background = button->property("background").value<QQuickItem*>();
        ASSERT_TRUE(background) << link;
        EXPECT_EQ(background->property("color").value<QColor>().alpha(), 0)
            << link << " draws a filled bezel";
    }
    press(need("AXButton", "Terms of Service"));
    need("AXButton", "Open in browser");
    ASSERT_TRUE(session::testing::spinUntil(
        [&] {
            auto* web = item("legalWebEngine");
            return web && !web->property("loading").toBool() &&
                   web->property("loadProgress").toInt() == 100;
        },
        std::chrono::seconds(60)))
        << "the stand-in's page never loaded";
    EXPECT_EQ(item("legalWebEngine")->property("title").toString(), "Terms of Service");
    // The page draws apart from the window, a few frames after it loaded: the display shows
    // the dark text of its heading on its white background.
    EXPECT_TRUE(session::testing::spinUntil(
        [&] {
            static const auto screen = platform::screenshot::connectX11();
            auto* web = item("legalWebEngine");
            const QPoint corner = web->mapToGlobal(QPointF(0, 0)).toPoint();
            const auto top = screen
                                 ? screen->captureArea(QRect(corner, QSize(int(web->width()), 140)))
                                 : std::nullopt;
            if (!top) {
                return false;
            }
            int white = 0;
            int dark = 0;
            int all = 0;
            for (int y = 0; y < top->height(); y += 2) {
                for (int x = 0; x < top->width(); x += 2) {
                    const int lightness = top->pixelColor(x, y).lightness();
                    white += lightness > 245 ? 1 : 0;
                    dark += lightness < 100 ? 1 : 0;
                    ++all;
                }
            }
            return white > all / 2 && dark > 20;
        },
        std::chrono::seconds(30)))
        << "the page never showed on the display";
    picture("legal-sheet", true);
    const auto renderers = [] {
        const auto helpers = torvane::testing::webEngineHelpers(getpid());
        return std::count_if(helpers.begin(), helpers.end(),
                             [](const auto& helper) { return helper.renderer; });
    };
    EXPECT_GT(renderers(), 0) << "no process of the web engine renders the page";
    press(need("AXButton", "Done"));
    // Closing the sheet lets the page go, and with it the process that rendered it.
    EXPECT_TRUE(session::testing::spinUntil(
        [&] { return item("legalWebEngine") == nullptr && renderers() == 0; },
        std::chrono::seconds(30)))
        << "the closed sheet still holds its page, or the page's render process";
    auto box =
        need("AXCheckBox", "I agree to the Terms of Service and acknowledge the Privacy Policy.");
    EXPECT_FALSE(box.has("checked"));
    press(box);
    need("AXCheckBox", "I agree to the Terms of Service and acknowledge the Privacy Policy.",
         [](const Heard& e) { return e.has("checked"); });
    press(need("AXButton", "Continue", [](const Heard& e) { return e.enabled; }));
    need("AXHeading", "It\u2019s Torvane\u2019s first day of work!");
    picture("first-day");
    press(need("AXButton", "Get started"));
    need("AXHeading", "Your data stays yours");

    show("ready", {{"error", "The recorder could not start: the display went away."}});
    need("AXHeading", "Ready when you are!");
    need("AXStaticText", "The recorder could not start: the display went away.");
    need("AXButton", "Share feedback");
    picture("ready-error");
    show("ready");
    need("AXButton", "Start walkthrough");
    picture("ready");

    show("gate");
    need("AXHeading", "You\u2019re on the waitlist");
    need("AXTextField", "Invite code");
    need("AXButton", "Paste");
    need("AXButton", "Join Torvane");
    auto picker = need("AXPopUpButton", "How did you find us?");
    picture("invite-gate");
    // The picker's items are there to choose once it opens.
    press(picker);
    press(need("AXMenuItem", "Google or YouTube"));
    need("AXStaticText", "You\u2019ve moved up the waitlist. Thanks!");
    picture("invite-gate-answered");

    show("sections");
    need("AXButton", "Copy Link", [](const Heard& e) { return e.enabled; });
    picture("invite-sections");
}

// Every page of setup as a screen reader walks it: each control the keyboard can reach has a
// role and a name, the "I agree" box says whether it is ticked, and the node heard as focused
// is the control with the keyboard.
TEST_F(SetupStepsOnDesktop, EverySetupPagesTreeNamesItsControlsAndSaysWhatIsChecked) {
    start(R"({"research":{"enabled":false,"revision":"1","cloud":true}})");
    window->requestActivate();
    const auto walk = [&](const std::string& page) {
        SCOPED_TRACE(page);
        return torvane::testing::walkScreen(reader, window.get());
    };
    show("onboarding");
    const std::string agree = "I agree to the Terms of Service and acknowledge the Privacy Policy.";
    auto box = need("AXCheckBox", agree);
    EXPECT_EQ(walk("the legal page"), 1) << "the box was not heard";
    press(box);
    need("AXCheckBox", agree, [](const Heard& e) { return e.has("checked"); });
    EXPECT_EQ(walk("the legal page, agreed"), 1);
    press(need("AXButton", "Continue", [](const Heard& e) { return e.enabled; }));
    need("AXHeading", "It\u2019s Torvane\u2019s first day of work!");
    walk("the first day");
    // The keyboard on the page's button: the bus hears that button focused.
    need("AXButton", "Get started");
    const auto buttons = torvane::testing::itemsWhere(window->contentItem(), [](QQuickItem* i) {
        return i->inherits("QQuickAbstractButton") &&
               i->property("text").toString() == QLatin1String("Get started");
    });
    ASSERT_EQ(buttons.size(), 1u);
    buttons.front()->forceActiveFocus(Qt::TabFocusReason);
    ASSERT_TRUE(session::testing::spinUntil([&] {
        const auto node = torvane::testing::focusedNode(reader, title);
        return node && node->name == "Get started";
    })) << "the bus never heard the button focused";
    walk("the first day, its button focused");

    for (const auto& [permission, heading] :
         {std::pair{"accessibility", "Torvane helps you in your apps"},
          std::pair{"screenRecording", "Torvane helps you before you ask"}}) {
        show("permission", {{"permission", permission}});
        need("AXHeading", heading);
        walk(permission);
    }
    show("workspace");
    need("AXButton", "Connect Google Workspace");
    walk("the workspace step");
    show("chrome");
    need("AXButton", "Skip for now");
    walk("the chrome step");
    show("privacy");
    need("AXHeading", "Your data stays yours");
    walk("the privacy step");
    show("ready");
    need("AXButton", "Start walkthrough");
    walk("the ready page");
    show("gate");
    need("AXButton", "Join Torvane");
    walk("the invite gate");
}

} // namespace

int main(int argc, char** argv) {
    // The legal documents' web view.
    QtWebEngineQuick::initialize();
    QApplication app(argc, argv);
    // As the app draws: Qt Quick's software renderer.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    torvane::messages::useAppStyle();
    // The app's own accessible controls: Qt Quick's alone would not act on a press.
    torvane::shell::installControlAccessibility();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

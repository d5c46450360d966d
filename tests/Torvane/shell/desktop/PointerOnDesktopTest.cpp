// The pointer's item in the whole app on the test desktop, over an app no one here wrote: a live
// suggestion of the stand-in host waits beside the pointer as its icon, in a window that
// bypasses the window manager and follows XTEST motion, while the app under it keeps the focus.
// Pictures in build/screenshots/pointer-*.png.

#include "Torvane/home/window/HomeZoom.h"
#include "Torvane/kit/AppStyle.h"
#include "Torvane/overlays/cards/InteractionOverlayPanel.h"
#include "Torvane/overlays/cards/OverlayEnvironment.h"
#include "Torvane/overlays/pointer/CursorTrackingPanel.h"
#include "Torvane/overlays/pointer/InteractionOverlayHost.h"
#include "platform/desktop/DesktopBackends.h"
#include "platform/screenshot/X11ScreenCapture.h"
#include "tests/Torvane/session/SessionTest.h"
#include "tests/Torvane/shell/AppHarness.h"
#include "tests/desktop/DisplayLooker.h"
#include "tests/desktop/PeerApp.h"
#include "tests/desktop/ScreenReader.h"

#include <QApplication>
#include <QDir>
#include <QSignalSpy>
#include <cstring>
#include <gtest/gtest.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

using namespace torvane;
using namespace torvane::shell;
using namespace torvane::shell::testing;
using torvane::testing::PeerApp;

namespace {

// The display as another program sees it, and XTEST input on it.
using Looker = torvane::testing::DisplayLooker;

QString screenshots() {
    const auto dir = QString::fromLocal8Bit(qgetenv("TORVANE_BINARY_DIR")) + "/screenshots";
    QDir().mkpath(dir);
    return dir;
}

void keep(const QRect& around, const QString& name) {
    auto screen = platform::screenshot::connectX11();
    ASSERT_TRUE(screen);
    const auto image = screen->captureArea(around.adjusted(-60, -60, 60, 60) &
                                           QGuiApplication::primaryScreen()->geometry());
    ASSERT_TRUE(image) << name.toStdString();
    image->save(screenshots() + "/pointer-" + name + ".png");
}

// Whether the screen shows a dark pixel in the area (the icon's plate over the light editor).
bool darkAt(const QRect& area) {
    auto screen = platform::screenshot::connectX11();
    const auto image = screen ? screen->captureArea(area) : std::nullopt;
    if (!image) {
        return false;
    }
    for (int y = 0; y < image->height(); ++y) {
        for (int x = 0; x < image->width(); ++x) {
            if (qGray(image->pixel(x, y)) < 60) {
                return true;
            }
        }
    }
    return false;
}

// The card panel is as high as the card on show (which a change of what it shows builds anew)
// and the margins above and below.
bool fits(overlays::CursorTrackingOverlay& tracking) {
    auto* panel = tracking.cardPanel();
    auto* card = panel ? panel->findChild<QQuickItem*>("interactionDetailOverlay") : nullptr;
    return card && std::abs(panel->height() - (card->implicitHeight() + 60)) < 1;
}

class PointerOnDesktop : public ::testing::Test {
protected:
    // The app signed in and set up, and Mousepad in front of it.
    void launch(AppHarness& a) {
        // A host without a scenario finds a suggestion of its own a few seconds after sign-in
        // and shows it live, and a newer suggestion takes the pointer even from an open card: on
        // a slow machine it would replace the one this test shows while the test reads it. A
        // scenario that names no first suggestion: the host shows only what the test asks for.
        a.harness.writeScenario("{}");
        a.harness.storeSignIn("u1", true);
        QSignalSpy launched(a.delegate.get(), &AppDelegate::launched);
        a.app->start({}, false);
        ASSERT_TRUE(spinUntil([&] { return launched.count() == 1; }));
        ASSERT_EQ(a.session().phase(), session::AppPhase::ready)
            << a.session().startupErrorText().toStdString();
        ASSERT_TRUE(a.app->overlays()->host());
        editor.emplace(PeerApp::start("mousepad", {"--disable-server"}));
        ASSERT_TRUE(spinUntil(
            [&] { return x.active() != 0 && x.pidOf(x.active()) == std::uint32_t(editor->pid()); },
            std::chrono::seconds(60)))
            << "Mousepad did not come to the front";
        editorWindow = x.active();
        ASSERT_TRUE(spinUntil([&] { return editorReportsActive(); }))
            << "Mousepad's accessibility never reported its window active";
    }

    overlays::CursorTrackingPanel& panel(AppHarness& a) {
        return static_cast<overlays::CursorTrackingPanel&>(
            a.app->overlays()->host()->card().panel());
    }

    // The stand-in host shows a suggestion live, as it finds one while the user works.
    void showSuggestion(AppHarness& a) {
        const auto shown = runtime::testing::await(a.probe().runtime().call<contracts::Suggestion>(
            "test.suggestions.show",
            runtime::JSONValue::parse(
                R"({"suggestion":{"id":"live-1","title":"Book the room for Thursday",)"
                R"("shortLabel":"Book room","operationPoint":"google_calendar",)"
                R"("message":"The Thursday review has no room yet. Book the big room for it?"}})")));
        ASSERT_TRUE(shown.value) << shown.errorText();
    }

    // The whole app of a user who finished setup.
    static std::unique_ptr<AppHarness> setUpApp() {
        return std::make_unique<AppHarness>(
            [](AppDelegate::Dependencies& d) { d.defaults->set("hasCompletedOnboarding", true); });
    }

    // Whether the editor's own accessibility reports one of its windows as the active one.
    bool editorReportsActive() const {
        return torvane::testing::ScreenReader().reportsActive(editor->pid());
    }

    Looker x;
    std::optional<PeerApp> editor;
    std::uint32_t editorWindow = 0;
};

TEST_F(PointerOnDesktop, ALiveSuggestionWaitsBesideThePointerOverAnotherApp) {
    auto app = setUpApp();
    auto& a = *app;
    launch(a);
    // Into the editor's text, a little left of its middle.
    const auto editorFrame = x.frameOf(editorWindow);
    ASSERT_FALSE(editorFrame.isEmpty());
    const QPoint at = editorFrame.center() - QPoint(120, 40);
    x.movePointer(at.x(), at.y());
    showSuggestion(a);
    auto& tracking = panel(a).tracking();
    ASSERT_TRUE(spinUntil([&] {
        return tracking.iconWindow() && tracking.iconWindow()->isVisible();
    })) << "no icon came up beside the pointer";
    const auto icon = std::uint32_t(tracking.iconWindow()->winId());
    EXPECT_TRUE(x.overrideRedirect(icon));
    EXPECT_TRUE(spinUntil([&] { return x.origin(icon) == at + QPoint(8, 8); }))
        << "the icon is not 8 right of and below the pointer";
    EXPECT_EQ(a.session().cursor()->activeChatID(), "live-1");
    // It follows the pointer; the editor keeps the focus all along.
    const QPoint next = at + QPoint(60, 30);
    x.movePointer(next.x(), next.y());
    EXPECT_TRUE(spinUntil([&] { return x.origin(icon) == next + QPoint(8, 8); }))
        << "the icon did not follow the pointer";
    EXPECT_EQ(x.active(), editorWindow);
    EXPECT_TRUE(editorReportsActive()) << "the editor's own accessibility lost its active window";
    // Once the editor has drawn again where the icon was.
    EXPECT_TRUE(spinUntil([&] { return !darkAt(QRect(at + QPoint(8, 8), QSize(30, 16))); }));
    keep(QRect(next, QSize(200, 40)), "icon-over-mousepad");
    EXPECT_EQ(a.harness.sent("suggestion_impression", {}).size(), 1u);
}

TEST_F(PointerOnDesktop, ARightClickOpensTheCardWithoutReachingTheAppAndEscapeDismissesIt) {
    // The Home's zoom lives in the process's own preferences: at 100 % to begin with, and again
    // when the test ends.
    auto& zoom = home::HomeZoom::shared();
    zoom.reset();
    struct ZoomBack {
        home::HomeZoom& zoom;
        ~ZoomBack() { zoom.reset(); }
    } zoomBack{zoom};
    auto app = setUpApp();
    auto& a = *app;
    launch(a);
    // The icon's fade runs on the real clock, and what this test does before its right clicks
    // (the test app, the zoom) can outlast it on a slow build: the fade is not under test here.
    a.session().cursor()->fadeAfterSeconds = 3600;
    // The test app under the pointer, which says which buttons reach it.
    auto under = PeerApp::startTestApp(
        {"--fill", "#336699", "--pos", "100,100", "--size", "600x500", "--title", "Under"});
    x.movePointer(300, 250);
    // Clicked until it shows and reports the click: then it is up, under the pointer and active.
    bool up = false;
    for (int i = 0; i < 30 && !up; ++i) {
        x.click(3);
        up = under.waitForLine("right press", std::chrono::milliseconds(500)).has_value();
    }
    ASSERT_TRUE(up) << "the test app never got a right click";
    ASSERT_TRUE(under.waitForLine("right release"));
    x.click(1);
    ASSERT_TRUE(under.waitForLine("left release"));
    const auto active = x.active();

    showSuggestion(a);
    auto& tracking = panel(a).tracking();
    ASSERT_TRUE(
        spinUntil([&] { return tracking.iconWindow() && tracking.iconWindow()->isVisible(); }));
    auto* host = a.app->overlays()->host();
    ASSERT_TRUE(spinUntil([&] {
        return host->armsRightClick() && a.app->overlays()->monitor() &&
               a.app->overlays()->monitor()->monitor().hasRightClickInterceptor() &&
               a.app->overlays()->monitor()->monitor().rightClickInterceptor().holdsButton();
    })) << "the right click was never armed";

    // The right click opens the card where the icon was, and the app never gets it.
    x.click(3);
    ASSERT_TRUE(spinUntil([&] { return a.session().cursor()->isDetailPresented(); }))
        << "the right click did not open the card";
    ASSERT_TRUE(
        spinUntil([&] { return tracking.cardPanel() && tracking.cardPanel()->isVisible(); }));
    const auto card = tracking.cardPanel()->geometry();
    EXPECT_EQ(card.topLeft() + QPoint(30, 30), QPoint(308, 258))
        << "the card is not at the pointer";
    EXPECT_EQ(card.width(), 406);
    // The panel fits the card's own height once the card has told it.
    EXPECT_TRUE(spinUntil([&] { return fits(tracking); })) << "the panel never fit its card";
    EXPECT_TRUE(a.app->overlays()->host()->card().environment()->hasDismissal());
    // The card and its run button are found on screen, for the card's collapse into the dock:
    // they are read only from a window the display shows (exposed), which can come after the
    // window is made visible.
    auto* cursor = a.session().cursor();
    std::optional<overlays::CollapseFrames> frames;
    ASSERT_TRUE(spinUntil([&] {
        frames = cursor->cardFrames ? cursor->cardFrames() : std::nullopt;
        return frames.has_value();
    })) << "the card's frames were not found; the card's window exposed: "
        << tracking.cardPanel()->isExposed();
    EXPECT_EQ(frames->card.topLeft(), QPointF(card.topLeft() + QPoint(30, 30)));
    EXPECT_FALSE(frames->onto.isEmpty());
    EXPECT_TRUE(frames->card.contains(frames->onto)) << "the run button is not on the card";
    keep(tracking.cardPanel()->geometry().adjusted(10, 10, -10, -10), "card-at-pointer");
    EXPECT_EQ(x.active(), active) << "the card took the focus from the app";
    // A left click on the app, away from the card, comes after whatever the app got.
    x.movePointer(150, 500);
    x.click(1);
    std::vector<std::string> before;
    ASSERT_TRUE(under.waitForLine("left release", std::chrono::seconds(30), &before));
    for (const auto& line : before) {
        EXPECT_NE(line.rfind("right ", 0), 0u) << "the app got the card's right click: " << line;
    }

    // Escape dismisses it, and the host hears of it.
    x.tap(0xff1b);
    ASSERT_TRUE(spinUntil([&] { return !a.session().cursor()->isInvoked(); }))
        << "Escape did not dismiss the card";
    EXPECT_TRUE(spinUntil([&] {
        for (const auto& p : session::testing::sentParams(a.session(), "analytics.track")) {
            if (p.member("event") == runtime::JSONValue(std::string("overlay_dismissed")) &&
                p.member("method") == runtime::JSONValue(std::string("escape"))) {
                return true;
            }
        }
        return false;
    })) << "the host never received overlay_dismissed";
    EXPECT_FALSE(tracking.isVisible());

    // At the Home's largest zoom (2, a card scale of 1.5) the card opens half as large again.
    while (zoom.canZoomIn()) {
        zoom.zoomIn();
    }
    x.movePointer(120, 200);
    const auto again = runtime::testing::await(a.probe().runtime().call<contracts::Suggestion>(
        "test.suggestions.show",
        runtime::JSONValue::parse(R"({"suggestion":{"id":"live-2","title":"Compare the quotes",)"
                                  R"("shortLabel":"Quotes","operationPoint":"browser_use",)"
                                  R"("message":"You opened three supplier quotes today. Put )"
                                  R"(their prices side by side?"}})")));
    ASSERT_TRUE(again.value);
    ASSERT_TRUE(spinUntil([&] {
        auto* monitor = a.app->overlays()->monitor();
        return a.session().cursor()->activeChatID() == "live-2" && monitor &&
               monitor->monitor().hasRightClickInterceptor() &&
               monitor->monitor().rightClickInterceptor().holdsButton();
    })) << "live-2 "
        << (a.session().cursor()->activeChatID() == "live-2") << " monitor "
        << (a.app->overlays()->monitor() != nullptr);
    x.click(3);
    ASSERT_TRUE(spinUntil([&] { return tracking.cardPanel()->isVisible(); }));
    EXPECT_EQ(tracking.cardPanel()->width(), 579);
    EXPECT_TRUE(spinUntil([&] { return fits(tracking); })) << "the panel never fit its card";
    keep(tracking.cardPanel()->geometry().adjusted(10, 10, -10, -10), "card-at-pointer-zoom-2");

    // Over the accessibility bus the card's window is named by its title, its message is read,
    // and its reject control is named and presses: the card goes, and the app keeps the focus.
    torvane::testing::ScreenReader reader;
    // The card's window also holds the reject control of a layout it does not show; the user's
    // is the one showing.
    const auto reject = reader.waitFor("Compare the quotes", "AXButton", "Reject suggestion",
                                       [](const auto& e) { return e.has("showing"); });
    ASSERT_TRUE(reject) << "the card's reject control is not on the bus";
    // Its message is read too, as text named by its words: a label with no name is never read.
    EXPECT_TRUE(reader.waitFor("Compare the quotes", "AXStaticText",
                               "You opened three supplier quotes today. Put their prices side by "
                               "side?",
                               [](const auto& e) { return e.has("showing"); }))
        << "the card's message is not read over the bus";
    EXPECT_EQ(reader.act(*reject, "AXPress"), platform::ax::AXError::success);
    EXPECT_TRUE(spinUntil([&] { return !a.session().cursor()->isInvoked(); }))
        << "pressing the reject control over the bus did not close the card";
    EXPECT_EQ(x.active(), active) << "pressing over the bus took the focus";
    under.stop();
}

} // namespace

int main(int argc, char** argv) {
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    torvane::messages::useAppStyle();
    QApplication app(argc, argv);
    return torvane::testing::runDesktopTests(argc, argv);
}

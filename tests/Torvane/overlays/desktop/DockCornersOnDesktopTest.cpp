// The dock's rail dragged between two displays on the test desktop: one Xvfb screen split into
// two RandR monitors with `xrandr --setmonitor`, the real dock model and windows over the
// stand-in host's link, and the pointer moved and pressed through XTEST. The rail rests at the
// bottom right of the main display, follows the drag onto the other display, springs into a
// corner of it and is remembered there for this pair of displays; with one display again it
// goes back at once. A picture in build/screenshots/dock-corners-moved.png.

#include "Torvane/home/log/HomeLogDismissals.h"
#include "Torvane/overlays/AmbientDockModel.h"
#include "Torvane/overlays/AmbientDockOverlay.h"
#include "Torvane/overlays/AmbientDockPanelWindow.h"
#include "Torvane/overlays/InteractionOverlayPanel.h"
#include "Torvane/shell/ControlAccessible.h"
#include "platform/windows/OverlayWindows.h"
#include "platform/windows/X11DisplayScreens.h"
#include "tests/Torvane/overlays/OverlaysHarness.h"
#include "tests/desktop/DisplayLooker.h"
#include "tests/desktop/PeerApp.h"

#include <QApplication>
#include <QDir>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QScreen>
#include <QTemporaryDir>
#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(Torvane_OverlaysPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_HomePlugin)
Q_IMPORT_QML_PLUGIN(Torvane_ChatPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_RunsPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_SuggestionsPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_PermissionsPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_SharingPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_MessagesPlugin)

using namespace torvane;
using namespace torvane::overlays;
using namespace torvane::overlays::testing;
using torvane::testing::PeerApp;
using namespace std::chrono_literals;

namespace {

bool spin(const std::function<bool()>& condition) {
    return torvane::testing::waitUntil([&] {
        QCoreApplication::processEvents();
        return condition();
    });
}

void xrandr(const std::vector<std::string>& args) {
    auto run = PeerApp::start("xrandr", args);
    EXPECT_EQ(run.wait(20s), torvane::testing::ProcessEnding::exited(0)) << args.front();
}

struct Corners : OverlaysHarness {
    Corners() {
        chat.clock.set(std::chrono::sys_days{std::chrono::year{2026} / 3 / 1} + 11h);
        store = std::make_unique<home::HomeLogDismissals>(chat.defaults);
        AmbientDockModel::Dependencies deps;
        deps.dismissals = store.get();
        deps.defaults = &chat.defaults;
        deps.timers = timers;
        deps.minuteTimers = timers;
        deps.clock = &chat.clock;
        deps.screens = &platform::windows::applicationScreens();
        dock = std::make_unique<AmbientDockModel>(*model, nullptr, deps);
        engine.addImportPath(QStringLiteral(":/qt/qml"));
        AmbientDockOverlay::Dependencies show;
        show.engine = &engine;
        show.windows = &windows;
        show.displays = &platform::windows::applicationScreens();
        show.placementDefaults = &placement;
        overlay = std::make_unique<AmbientDockOverlay>(*dock, std::move(show));
    }
    ~Corners() {
        overlay.reset();
        dock.reset();
    }
    InteractionOverlayPanel& rail() const {
        return static_cast<AmbientDockPanelWindow&>(overlay->panel().railWindow()).panel();
    }

    std::shared_ptr<runtime::ManualTimerSource> timers =
        std::make_shared<runtime::ManualTimerSource>();
    QTemporaryDir dir;
    identity::UserDefaults placement{dir.filePath(QStringLiteral("placement.ini"))};
    std::unique_ptr<home::HomeLogDismissals> store;
    std::unique_ptr<AmbientDockModel> dock;
    QQmlEngine engine;
    platform::windows::X11OverlayWindows windows;
    std::unique_ptr<AmbientDockOverlay> overlay;
};

} // namespace

TEST(DockCornersOnDesktop, TheRailIsDraggedOntoTheOtherDisplayAndRemembersIt) {
    xrandr({"--setmonitor", "torvane-left", "1280/338x1600/423+0+0", "screen"});
    xrandr({"--setmonitor", "torvane-right", "1280/338x1600/423+1280+0", "none"});
    auto& screens = platform::windows::applicationScreens();
    ASSERT_TRUE(spin([&] { return screens.screens().size() == 2; }));
    const auto main = *screens.mainScreen();
    const auto other = screens.screens()[screens.screens()[0] == main ? 1 : 0];

    Corners c;
    ASSERT_NE(c.overlay->corners(), nullptr);
    EXPECT_EQ(c.dock->placement(),
              (AmbientDockPlacement{main.displayNumber, AmbientDockCorner::bottomRight}));
    ASSERT_TRUE(spin([&] { return c.rail().isVisible() && c.rail().opacity() > 0; }));
    const QRectF mainFrame(main.visibleFrame.x, main.visibleFrame.y, main.visibleFrame.width,
                           main.visibleFrame.height);
    ASSERT_TRUE(spin([&] { return mainFrame.contains(c.rail().geometry()); }))
        << c.rail().geometry().x() << "," << c.rail().geometry().y();

    // Pressed in the rail, dragged straight across to the right half of the other display and
    // released: however fast the throw, that display's lower right corner.
    const QRect at = c.rail().geometry();
    const torvane::testing::DisplayLooker x;
    QPoint p(at.center().x(), at.top() + 20);
    x.movePointer(p.x(), p.y());
    spin([] { return true; });
    x.fake(XCB_BUTTON_PRESS, 1);
    const QPoint to(int(other.frame.maxX()) - 300, p.y());
    for (int i = 1; i <= 30; ++i) {
        x.movePointer(p.x() + (to.x() - p.x()) * i / 30, p.y() + (to.y() - p.y()) * i / 30);
        QCoreApplication::processEvents();
    }
    ASSERT_TRUE(spin([&] { return c.dock->isLifted(); })) << "the drag began";
    x.fake(XCB_BUTTON_RELEASE, 1);
    ASSERT_TRUE(spin([&] { return !c.overlay->corners()->isDragging(); }));
    EXPECT_EQ(c.dock->placement().displayID, other.displayNumber);
    EXPECT_EQ(c.dock->placement().corner, AmbientDockCorner::bottomRight);
    // The spring runs on the app's own timers, in real time.
    EXPECT_TRUE(spin([&] { return !c.overlay->corners()->isSettling(); }));
    EXPECT_FALSE(c.dock->isRepositioning());
    const QRectF otherFrame(other.visibleFrame.x, other.visibleFrame.y, other.visibleFrame.width,
                            other.visibleFrame.height);
    ASSERT_TRUE(spin([&] { return otherFrame.contains(c.rail().geometry()); }))
        << c.rail().geometry().x() << "," << c.rail().geometry().y();
    EXPECT_EQ(c.rail().geometry().right() + 1, int(other.visibleFrame.maxX()) - 16);
    {
        // The rail and its surroundings on the display it now sits on, once it has drawn.
        const QRect around = c.rail().geometry().adjusted(-40, -40, 40, 40);
        auto* screen = QGuiApplication::screenAt(c.rail().geometry().center());
        ASSERT_NE(screen, nullptr);
        QImage picture;
        EXPECT_TRUE(spin([&] {
            // Qt takes the place on the root window relative to the screen's own corner.
            const QPoint on = around.topLeft() - screen->geometry().topLeft();
            picture =
                screen->grabWindow(0, on.x(), on.y(), around.width(), around.height()).toImage();
            const QPoint inside = c.rail().geometry().center() - around.topLeft();
            return !picture.isNull() && picture.pixelColor(inside) != QColor(Qt::black);
        })) << "the rail draws where it came to rest";
        const auto dir = QString::fromLocal8Bit(qgetenv("TORVANE_BINARY_DIR")) + "/screenshots";
        QDir().mkpath(dir);
        EXPECT_TRUE(picture.save(dir + "/dock-corners-moved.png"));
    }

    // One display again: at once back to the main display; both again: the remembered corner.
    xrandr({"--delmonitor", "torvane-right"});
    xrandr({"--delmonitor", "torvane-left"});
    ASSERT_TRUE(spin([&] { return screens.screens().size() == 1; }));
    EXPECT_EQ(c.dock->placement().displayID, screens.screens().front().displayNumber);
    EXPECT_FALSE(c.overlay->corners()->isSettling());
    xrandr({"--setmonitor", "torvane-left", "1280/338x1600/423+0+0", "screen"});
    xrandr({"--setmonitor", "torvane-right", "1280/338x1600/423+1280+0", "none"});
    ASSERT_TRUE(spin([&] { return screens.screens().size() == 2; }));
    EXPECT_EQ(c.dock->placement(),
              (AmbientDockPlacement{other.displayNumber, AmbientDockCorner::bottomRight}));
    xrandr({"--delmonitor", "torvane-right"});
    xrandr({"--delmonitor", "torvane-left"});
}

int main(int argc, char** argv) {
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QQuickStyle::setStyle(QStringLiteral("Fusion"));
    QApplication app(argc, argv);
    shell::installControlAccessibility();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

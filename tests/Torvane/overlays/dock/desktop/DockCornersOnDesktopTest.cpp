// The dock's rail dragged between two displays on the test desktop: one Xvfb screen split into
// two RandR monitors with `xrandr --setmonitor`, the real dock model and windows over the
// stand-in host's link, and the pointer moved and pressed through XTEST. The rail rests at the
// bottom right of the main display, follows the drag onto the other display, springs into a
// corner of it and is remembered there for this pair of displays; with one display again it
// goes back at once. A picture in build/screenshots/dock-corners-moved.png. While the rail is
// dragged both displays show the corner guides, shaped to their outlines without a compositing
// manager and dimmed under one (build/screenshots/dock-guides-*.png).

#include "Torvane/home/log/HomeLogDismissals.h"
#include "Torvane/kit/AppStyle.h"
#include "Torvane/overlays/cards/InteractionOverlayPanel.h"
#include "Torvane/overlays/dock/AmbientDockGuideWindow.h"
#include "Torvane/overlays/dock/AmbientDockModel.h"
#include "Torvane/overlays/dock/AmbientDockOverlay.h"
#include "Torvane/overlays/dock/AmbientDockPanelWindow.h"
#include "Torvane/shell/ControlAccessible.h"
#include "platform/desktop/DesktopBackends.h"
#include "platform/windows/DisplayScreens.h"
#include "platform/windows/OverlayWindows.h"
#include "tests/Torvane/overlays/OverlaysHarness.h"
#include "tests/Torvane/overlays/dock/desktop/DockOnScreenHarness.h"
#include "tests/desktop/DisplayLooker.h"
#include "tests/desktop/PeerApp.h"
#include "tests/desktop/SplitDisplays.h"
#include "tests/desktop/TopLevelWindow.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QDir>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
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
Q_IMPORT_QML_PLUGIN(Torvane_KitPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_MessagesPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_Onboarding_AnchorsPlugin)

using namespace torvane;
using namespace torvane::overlays;
using namespace torvane::overlays::testing;
using torvane::testing::joinDisplays;
using torvane::testing::PeerApp;
using torvane::testing::splitDisplays;
using torvane::testing::topLevelOf;
using namespace std::chrono_literals;

namespace {

bool spin(const std::function<bool()>& condition) {
    return torvane::testing::waitUntil([&] {
        QCoreApplication::processEvents();
        return condition();
    });
}

struct Corners : DockOnScreen {};

// Presses the rail at `from` and moves the pointer to `to` in 30 steps, holding the button. The
// rail reads where the pointer is when it handles each event, so the pointer moves on only once
// the press has been handled: a press that reaches the rail after the pointer went on is taken
// where the pointer ended, and the moves after it cover too little to begin a drag. Whether the
// rail took the press.
bool pressAndMove(const torvane::testing::DisplayLooker& x, InteractionOverlayPanel& rail,
                  QPoint from, QPoint to) {
    // The presses the rail was handed, and for a failure's message the windows handed others.
    struct Presses : QObject {
        explicit Presses(QWindow& rail)
            : rail(rail) {}
        bool eventFilter(QObject* to, QEvent* e) override {
            if (e->type() == QEvent::MouseButtonPress && to->isWindowType()) {
                if (to == &rail) {
                    ++seen;
                } else {
                    elsewhere += " " + std::string(to->metaObject()->className()) + " \"" +
                                 to->objectName().toStdString() + "\"";
                }
            }
            return false;
        }
        QWindow& rail;
        int seen = 0;
        std::string elsewhere;
    } presses(rail);
    // The rail takes clicks only once it shows, and its shape follows its surface as that
    // springs in: the press waits until the display server has the pointer in the rail.
    const auto top = topLevelOf(x, xcb_window_t(rail.winId()));
    if (!spin([&] {
            x.movePointer(from.x(), from.y());
            return x.underPointer() == top;
        })) {
        ADD_FAILURE() << "the display server never had the pointer in the rail";
        return false;
    }
    // For a failure's message: whether the display server handed this process a press at all,
    // as a core or an XInput event (the toolkit's own), before the toolkit made one of it.
    struct Native : QAbstractNativeEventFilter {
        bool nativeEventFilter(const QByteArray&, void* message, qintptr*) override {
            auto* e = static_cast<xcb_generic_event_t*>(message);
            const int type = e->response_type & 0x7f;
            if (type == XCB_BUTTON_PRESS) {
                core += 1;
            } else if (type == XCB_GE_GENERIC) {
                auto* g = reinterpret_cast<xcb_ge_generic_event_t*>(e);
                if (g->event_type == 4 /* XI_ButtonPress */) {
                    xi += 1;
                }
            }
            return false;
        }
        int core = 0;
        int xi = 0;
    } native;
    QCoreApplication::instance()->installNativeEventFilter(&native);
    QCoreApplication::instance()->installEventFilter(&presses);
    x.fake(XCB_BUTTON_PRESS, 1);
    const bool pressed = spin([&] { return presses.seen > 0; });
    QCoreApplication::instance()->removeEventFilter(&presses);
    QCoreApplication::instance()->removeNativeEventFilter(&native);
    if (!pressed) {
        // Whether the server holds the button down, and whether another client holds the
        // pointer (a grab of our own would be refused with "already grabbed" too).
        auto* q = xcb_query_pointer_reply(x.conn, xcb_query_pointer(x.conn, x.root), nullptr);
        const int mask = q ? q->mask : -1;
        free(q);
        auto* g = xcb_grab_pointer_reply(
            x.conn,
            xcb_grab_pointer(x.conn, 0, x.root, XCB_EVENT_MASK_BUTTON_PRESS, XCB_GRAB_MODE_ASYNC,
                             XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE, XCB_CURRENT_TIME),
            nullptr);
        const int grab = g ? g->status : -1;
        free(g);
        xcb_ungrab_pointer(x.conn, XCB_CURRENT_TIME);
        xcb_flush(x.conn);
        ADD_FAILURE() << "the press never reached the rail; pressed instead:" << presses.elsewhere
                      << "; under the pointer " << x.underPointer() << ", the rail " << top
                      << "; presses handed to this process: " << native.core << " core, "
                      << native.xi << " XInput; the server's button mask " << mask
                      << "; a grab of the pointer answered " << grab << "; the rail's flags "
                      << int(rail.flags()) << ", shown " << rail.isVisible() << ", shaped "
                      << !rail.mask().isEmpty();
    }
    for (int i = 1; i <= 30; ++i) {
        x.movePointer(from.x() + (to.x() - from.x()) * i / 30,
                      from.y() + (to.y() - from.y()) * i / 30);
        QCoreApplication::processEvents();
    }
    return pressed;
}

} // namespace

TEST(DockCornersOnDesktop, TheRailIsDraggedOntoTheOtherDisplayAndRemembersIt) {
    splitDisplays();
    auto& screens = platform::applicationScreens();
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
    const torvane::testing::DisplayLooker x;
    // Pressed where the display server has the rail, which on a loaded machine can lag the
    // toolkit's geometry.
    const auto railWindow = std::uint32_t(c.rail().winId());
    ASSERT_TRUE(spin([&] { return x.frameOf(railWindow) == c.rail().geometry(); }));
    const QRect at = x.frameOf(railWindow);
    const QPoint p(at.center().x(), at.top() + 20);
    ASSERT_TRUE(pressAndMove(x, c.rail(), p, QPoint(int(other.frame.maxX()) - 300, p.y())))
        << "the press reached the rail";
    ASSERT_TRUE(spin([&] { return c.dock->isLifted(); })) << "the drag began";
    x.fake(XCB_BUTTON_RELEASE, 1);
    ASSERT_TRUE(spin([&] { return !c.overlay->corners()->isDragging(); }));
    EXPECT_EQ(c.dock->placement().displayID, other.displayNumber);
    EXPECT_EQ(c.dock->placement().corner, AmbientDockCorner::bottomRight);
    // The spring runs on the app's own timers, in real time.
    EXPECT_TRUE(spin([&] { return !c.overlay->corners()->isSettling(); }));
    // Done moving once the display server answered where the pointer is.
    EXPECT_TRUE(spin([&] { return !c.dock->isRepositioning(); }));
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
    joinDisplays();
    ASSERT_TRUE(spin([&] { return screens.screens().size() == 1; }));
    EXPECT_EQ(c.dock->placement().displayID, screens.screens().front().displayNumber);
    EXPECT_FALSE(c.overlay->corners()->isSettling());
    splitDisplays();
    ASSERT_TRUE(spin([&] { return screens.screens().size() == 2; }));
    EXPECT_EQ(c.dock->placement(),
              (AmbientDockPlacement{other.displayNumber, AmbientDockCorner::bottomRight}));
    joinDisplays();
}

namespace {

// The windows on the root from the bottom up, each as the top-level ancestor of `windows`
// (their frames under a reparenting window manager); -1 for one not found.
std::vector<int> stackingOf(const torvane::testing::DisplayLooker& x,
                            const std::vector<std::uint32_t>& windows) {
    auto* tree = xcb_query_tree_reply(x.conn, xcb_query_tree(x.conn, x.root), nullptr);
    std::vector<xcb_window_t> children;
    if (tree) {
        auto* c = xcb_query_tree_children(tree);
        children.assign(c, c + xcb_query_tree_children_length(tree));
        free(tree);
    }
    std::vector<int> out;
    for (auto w : windows) {
        const auto top = topLevelOf(x, w);
        const auto it = std::find(children.begin(), children.end(), top);
        out.push_back(it == children.end() ? -1 : int(it - children.begin()));
    }
    return out;
}

QImage grabDesktop(const QRect& area) {
    auto* screen = QGuiApplication::primaryScreen();
    const QPoint on = area.topLeft() - screen->geometry().topLeft();
    return screen->grabWindow(0, on.x(), on.y(), area.width(), area.height()).toImage();
}

} // namespace

TEST(DockCornersOnDesktop, GuidesCoverBothDisplaysDuringADragWithAndWithoutACompositor) {
    splitDisplays();
    auto& screens = platform::applicationScreens();
    ASSERT_TRUE(spin([&] { return screens.screens().size() == 2; }));
    const auto main = *screens.mainScreen();
    const auto other = screens.screens()[screens.screens()[0] == main ? 1 : 0];
    const torvane::testing::DisplayLooker x;

    Corners c;
    ASSERT_NE(c.overlay->corners(), nullptr);
    auto& corners = *c.overlay->corners();
    EXPECT_TRUE(corners.guidePanels().empty()) << "no guides window until a drag";
    // The guides windows, one per display, as the first drag made them.
    std::vector<InteractionOverlayPanel*> guides;
    auto takeGuides = [&] {
        ASSERT_EQ(corners.guidePanels().size(), 2u);
        for (const auto& g : corners.guidePanels()) {
            auto* window = dynamic_cast<AmbientDockGuideWindow*>(g.get());
            ASSERT_NE(window, nullptr);
            guides.push_back(&window->panel());
            EXPECT_TRUE(window->panel().flags().testFlag(Qt::WindowTransparentForInput));
            EXPECT_TRUE(window->panel().flags().testFlag(Qt::WindowDoesNotAcceptFocus));
            EXPECT_EQ(window->panel().level(), InteractionOverlayPanel::dimmingLevel);
        }
    };
    ASSERT_TRUE(spin([&] { return c.rail().isVisible() && c.rail().opacity() > 0; }));
    const QRectF mainFrame(main.visibleFrame.x, main.visibleFrame.y, main.visibleFrame.width,
                           main.visibleFrame.height);
    ASSERT_TRUE(spin([&] { return mainFrame.contains(c.rail().geometry()); }));
    const QPoint middleOfMain(int(main.frame.x + main.frame.width / 2),
                              int(main.frame.y + main.frame.height / 2));
    const QColor undimmed = grabDesktop(QRect(middleOfMain, QSize(1, 1))).pixelColor(0, 0);

    // Presses the rail and drags it onto the other display's lower half, holding the button.
    // The press goes where the display server has the rail, once it rests: on a loaded machine
    // the toolkit's geometry can run ahead of the server's, and a press beside the rail drags
    // nothing.
    auto dragAcross = [&] {
        const auto rail = std::uint32_t(c.rail().winId());
        if (!spin(
                [&] { return !corners.isSettling() && x.frameOf(rail) == c.rail().geometry(); })) {
            ADD_FAILURE() << "the rail never came to rest where the display server has it";
            return false;
        }
        const QRect at = x.frameOf(rail);
        const QPoint p(at.center().x(), at.top() + 20);
        if (!pressAndMove(x, c.rail(), p,
                          QPoint(int(other.frame.x + other.frame.width / 2), p.y()))) {
            ADD_FAILURE() << "the press never reached the rail";
            return false;
        }
        if (!spin([&] { return corners.isDragging(); })) {
            ADD_FAILURE() << "the press on the rail began no drag";
            return false;
        }
        return spin([&] {
            const auto& target = corners.guideModel().target();
            return target && target->placement.displayID == other.displayNumber;
        });
    };
    auto release = [&] {
        x.fake(XCB_BUTTON_RELEASE, 1);
        EXPECT_TRUE(spin([&] { return !corners.isDragging(); }));
        // The guides fade, then go with the rail's lift.
        EXPECT_TRUE(spin([&] { return !guides[0]->isVisible() && !guides[1]->isVisible(); }));
        EXPECT_EQ(c.rail().level(), InteractionOverlayPanel::floatingLevel);
        EXPECT_TRUE(spin([&] { return !corners.isSettling(); }));
    };
    const auto dir = QString::fromLocal8Bit(qgetenv("TORVANE_BINARY_DIR")) + "/screenshots";
    QDir().mkpath(dir);

    // Without a compositing manager: cut to the outlines, nothing dimmed.
    ASSERT_TRUE(dragAcross()) << "the highlight follows the rail onto the other display";
    ASSERT_NO_FATAL_FAILURE(takeGuides());
    ASSERT_TRUE(spin([&] { return guides[0]->isVisible() && guides[1]->isVisible(); }));
    for (auto* g : guides) {
        const auto frame = x.frameOf(std::uint32_t(g->winId()));
        EXPECT_TRUE(frame == QRect(0, 0, 1280, 1600) || frame == QRect(1280, 0, 1280, 1600))
            << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
        EXPECT_FALSE(g->translucent());
        EXPECT_FALSE(g->mask().isEmpty());
        EXPECT_FALSE(g->mask().contains(QPoint(640, 800))) << "the middle stays uncovered";
    }
    EXPECT_EQ(c.rail().level(), InteractionOverlayPanel::draggingLevel);
    EXPECT_TRUE(spin([&] {
        const auto order =
            stackingOf(x, {std::uint32_t(guides[0]->winId()), std::uint32_t(guides[1]->winId()),
                           std::uint32_t(c.rail().winId())});
        return order[0] >= 0 && order[1] >= 0 && order[2] > order[0] && order[2] > order[1];
    })) << "the dragged rail floats above the guides";
    EXPECT_TRUE(spin([&] {
        return grabDesktop(QRect(middleOfMain, QSize(1, 1))).pixelColor(0, 0) == undimmed;
    }));
    QImage solid;
    EXPECT_TRUE(spin([&] {
        solid = grabDesktop(QRect(0, 0, 2560, 1600));
        // The highlighted outline on the other display, solid, drawn.
        const auto target = corners.guideModel().target();
        return target &&
               solid.pixelColor(int(target->frame.x + 4),
                                int(target->frame.y + target->frame.height / 2)) != undimmed;
    })) << "the outlines show";
    EXPECT_TRUE(solid.save(dir + "/dock-guides-two-displays-solid.png"));
    release();

    // Under a compositing manager: both displays dimmed but for the holes at their corners.
    auto compositor = PeerApp::start("xcompmgr");
    ASSERT_TRUE(spin([&] { return x.compositorRuns(); })) << "the compositor did not start";
    // The compositor paints the desktop's background itself.
    const QPoint middleOfOther(int(other.frame.x + other.frame.width / 2),
                               int(other.frame.y + other.frame.height / 4));
    QColor composited;
    ASSERT_TRUE(spin([&] {
        const auto picture = grabDesktop(QRect(0, 0, 2560, 1600));
        composited = picture.pixelColor(middleOfMain);
        return composited.redF() > 0.2 && picture.pixelColor(middleOfOther) == composited;
    }));
    ASSERT_TRUE(dragAcross());
    ASSERT_TRUE(spin([&] { return guides[0]->isVisible() && guides[1]->isVisible(); }));
    for (auto* g : guides) {
        EXPECT_TRUE(spin([&] { return g->translucent() && g->mask().isEmpty(); }));
    }
    QImage dimmed;
    EXPECT_TRUE(spin([&] {
        dimmed = grabDesktop(QRect(0, 0, 2560, 1600));
        auto darker = [&](QPoint p) {
            const QColor now = dimmed.pixelColor(p);
            return now.redF() < composited.redF() * 0.6;
        };
        // The main display's top left hole, left clear.
        const auto& all = corners.guideModel().slotList();
        const auto hole = std::find_if(all.begin(), all.end(), [&](const AmbientDockSlot& s) {
            return s.placement ==
                   AmbientDockPlacement{main.displayNumber, AmbientDockCorner::topLeft};
        });
        return darker(middleOfMain) && darker(middleOfOther) && hole != all.end() &&
               dimmed.pixelColor(int(hole->frame.x + hole->frame.width / 2),
                                 int(hole->frame.y + hole->frame.height / 2)) == composited;
    })) << "both displays dimmed but for the holes: "
        << qPrintable(composited.name()) << " became "
        << qPrintable(dimmed.pixelColor(middleOfMain).name()) << " and "
        << qPrintable(dimmed.pixelColor(middleOfOther).name());
    // The window itself holds black at 0.74 there, once faded in.
    EXPECT_TRUE(spin([&] { return guides[0]->grabWindow().pixelColor(640, 800).alpha() == 189; }));
    EXPECT_TRUE(dimmed.save(dir + "/dock-guides-two-displays.png"));
    release();
    joinDisplays();
}

int main(int argc, char** argv) {
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    torvane::messages::useAppStyle();
    QApplication app(argc, argv);
    shell::installControlAccessibility();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

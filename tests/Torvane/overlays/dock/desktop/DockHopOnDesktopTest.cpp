// The dock hop on the test desktop: the real dock model and windows over the stand-in host's
// link, three chats on the rail, and a hop connected to the dock as the session connects it. Its
// dot is a real window of the software cursor's kind, moved on a hand-driven clock: it shows
// where the card was, arcs above the straight way mid-flight, never takes the focus or the
// pointer's clicks, and lands in its chat's row, which fills. A picture of the dot in flight in
// build/screenshots/dock-hop-flight.png. A fade is the window's opacity under a compositing
// manager, and without one the dot stays solid until it hides.

#include "Torvane/home/log/HomeLogDismissals.h"
#include "Torvane/kit/AppStyle.h"
#include "Torvane/kit/Theme.h"
#include "Torvane/overlays/cards/InteractionOverlayPanel.h"
#include "Torvane/overlays/dock/AmbientDockModel.h"
#include "Torvane/overlays/dock/AmbientDockOverlay.h"
#include "Torvane/overlays/dock/AmbientDockPanelWindow.h"
#include "Torvane/overlays/dock/DockHop.h"
#include "Torvane/shell/ControlAccessible.h"
#include "platform/cursor/CursorDesktop.h"
#include "platform/cursor/QtCursorDesktop.h"
#include "platform/windows/OverlayWindows.h"
#include "platform/windows/X11DisplayScreens.h"
#include "tests/Torvane/overlays/OverlaysHarness.h"
#include "tests/Torvane/overlays/dock/desktop/DockOnScreenHarness.h"
#include "tests/desktop/DisplayLooker.h"
#include "tests/desktop/PeerApp.h"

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

namespace {

bool spin(const std::function<bool()>& condition) {
    return torvane::testing::waitUntil([&] {
        QCoreApplication::processEvents();
        return condition();
    });
}

struct Dock : DockOnScreen {
    Dock() {
        // As the session connects them.
        QPointer<AmbientDockModel> model(dock.get());
        hop.dockLanding = [model](const std::string& id) -> std::optional<DockHop::Landing> {
            const auto landing = model ? model->iconLanding(id) : std::nullopt;
            if (!landing) {
                return std::nullopt;
            }
            return DockHop::Landing{landing->center, landing->opacity};
        };
        hop.isDockShown = [model] { return model && model->isVisible(); };
        hop.onArrival = [model](std::optional<std::string> id, bool fills) {
            if (model) {
                model->arrive(std::move(id), fills);
            }
        };
    }
    // Chats c1 (newest) to c3 on the stand-in host.
    void holdChats() {
        std::vector<contracts::ChatSummary> list;
        for (int i = 1; i <= 3; ++i) {
            auto s = chatSummary("c" + std::to_string(i),
                                 "2026-03-01T10:5" + std::to_string(9 - i) + ":00Z");
            s.shortLabel =
                std::vector<std::string>{"Flights", "Invoice", "Lunch"}[std::size_t(i - 1)];
            list.push_back(s);
        }
        chat.pushSnapshot(stateOf(std::move(list), {}));
        QCoreApplication::processEvents();
    }
    // One step of the flight's clock, and the display server's answers.
    void step() {
        timers->advance(DockHop::moveInterval);
        QCoreApplication::processEvents();
    }

    platform::cursor::QtCursorDesktop desktop;
    DockHop hop{{&desktop, timers}};
};

// The top-level window of ours whose frame is about the dot's window at `center`.
QWindow* dotWindow(QPointF center) {
    for (auto* w : QGuiApplication::topLevelWindows()) {
        if (w->isVisible() && w->width() == int(DockHop::viewSize) &&
            w->geometry().contains(center.toPoint())) {
            return w;
        }
    }
    return nullptr;
}

} // namespace

TEST(DockHopOnDesktop, AHopFliesAlongTheArcAndLandsInItsRowWhichFills) {
    Dock d;
    d.holdChats();
    ASSERT_EQ(d.dock->items().size(), 3u);
    ASSERT_TRUE(spin([&] { return d.rail().isVisible() && d.rail().opacity() > 0; }));
    std::optional<AmbientDockModel::Landing> row;
    // The rail's window takes its rows' height a moment after the model has them.
    ASSERT_TRUE(spin([&] {
        row = d.dock->iconLanding("c2");
        return row && QRectF(d.rail().geometry()).contains(row->center);
    })) << "the row is never on the rail";

    // From the middle of the screen, where a card collapsed, into the second row (the rail is
    // at the bottom right).
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QPointF from(screen.center().x() - 300, screen.center().y());
    ASSERT_TRUE(d.hop.begin("c2", std::string("c2"), true));
    EXPECT_EQ(d.dock->arrivingChatID(), std::optional<std::string>("c2"));
    d.hop.hop("c2", "c2");
    d.hop.show("c2", from);
    ASSERT_TRUE(d.hop.isHopping());
    QWindow* dot = nullptr;
    ASSERT_TRUE(spin([&] { return (dot = dotWindow(from)) != nullptr; })) << "the dot shows";
    EXPECT_TRUE(dot->flags().testFlag(Qt::WindowTransparentForInput));
    EXPECT_TRUE(dot->flags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_FALSE(dot->isActive());

    // Half-way in time: on the arc, well above the straight line between the ends.
    const int half = int(DockHop::hopDuration / DockHop::moveInterval) / 2;
    for (int i = 0; i < half; ++i) {
        d.step();
    }
    const QPointF mid = *d.hop.dotCenter();
    const double t = half * std::chrono::duration<double>(DockHop::moveInterval).count() /
                     DockHop::hopDuration.count();
    const QPointF onArc = DockHop::point(from, row->center, t);
    EXPECT_NEAR(mid.x(), onArc.x(), 1);
    EXPECT_NEAR(mid.y(), onArc.y(), 1);
    EXPECT_LT(mid.y(), (from.y() + row->center.y()) / 2 - DockHop::arc);
    ASSERT_TRUE(spin([&] { return dot->geometry().contains(mid.toPoint()); }))
        << "the window follows the dot";
    {
        // The dot in flight between its start and the rail, once drawn.
        const QRect around =
            QRectF(from, row->center).normalized().adjusted(-60, -120, 60, 60).toRect();
        auto* on = QGuiApplication::screenAt(mid.toPoint());
        ASSERT_NE(on, nullptr);
        const auto background = [&](QPoint p) {
            return on->grabWindow(0, p.x(), p.y(), 1, 1).toImage().pixelColor(0, 0);
        };
        // The filled dot in the theme's foreground at its centre.
        const QColor ink = messages::Theme::shared().foreground();
        const auto near = [&](QColor c) {
            return std::abs(c.red() - ink.red()) + std::abs(c.green() - ink.green()) +
                       std::abs(c.blue() - ink.blue()) <
                   60;
        };
        EXPECT_TRUE(spin([&] { return near(background(mid.toPoint())); }))
            << background(mid.toPoint()).name().toStdString();
        const QImage picture =
            on->grabWindow(0, around.x(), around.y(), around.width(), around.height()).toImage();
        const auto dir = QString::fromLocal8Bit(qgetenv("TORVANE_BINARY_DIR")) + "/screenshots";
        QDir().mkpath(dir);
        EXPECT_TRUE(picture.save(dir + "/dock-hop-flight.png"));
    }

    // It lands in the row and the row fills.
    QPointF last = mid;
    while (d.hop.isBusy()) {
        last = d.hop.dotCenter().value_or(last);
        d.step();
    }
    EXPECT_NEAR(last.x(), row->center.x(), 2);
    EXPECT_NEAR(last.y(), row->center.y(), 2);
    EXPECT_FALSE(dot->isVisible());
    EXPECT_FALSE(d.dock->arrivingChatID());
    EXPECT_EQ(d.dock->filledChatID(), std::optional<std::string>("c2"));
    EXPECT_EQ(d.dock->poppedChatID(), std::optional<std::string>("c2"));
}

TEST(DockHopOnDesktop, AFadeIsTheWindowsOpacityWithACompositorAndAHideAtTheEndWithout) {
    Dock d;
    const torvane::testing::DisplayLooker x;
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QPointF at(screen.center());
    const auto pixel = [&] {
        auto* on = QGuiApplication::screenAt(at.toPoint());
        return on->grabWindow(0, int(at.x()), int(at.y()), 1, 1).toImage().pixelColor(0, 0);
    };
    for (const bool composited : {false, true}) {
        SCOPED_TRACE(composited ? "with a compositor" : "without one");
        std::optional<torvane::testing::PeerApp> compositor;
        if (composited) {
            compositor.emplace(torvane::testing::PeerApp::start("xcompmgr"));
            ASSERT_TRUE(spin([&] { return x.compositorRuns(); }));
            // The compositor paints the desktop's background itself.
            ASSERT_TRUE(spin([&] { return pixel().redF() > 0.2; }));
        }
        const QColor before = pixel();
        ASSERT_TRUE(d.hop.begin("hand-off", std::nullopt, true));
        d.hop.show("hand-off", at);
        QWindow* dot = nullptr;
        ASSERT_TRUE(spin([&] { return (dot = dotWindow(at)) != nullptr; }));
        ASSERT_TRUE(spin([&] { return pixel() != before; })) << "the dot shows";
        const QColor full = pixel();
        d.hop.fade("hand-off");
        for (int i = 0; i < int(DockHop::fadeDuration / DockHop::moveInterval) / 2; ++i) {
            d.step();
        }
        EXPECT_NEAR(dot->opacity(), 0.5, 0.1);
        if (composited) {
            EXPECT_TRUE(spin([&] {
                const QColor now = pixel();
                return now != full && now != before;
            })) << "half faded";
        } else {
            // Nothing can be translucent: the dot stays as it is until it hides.
            spin([] { return true; });
            EXPECT_EQ(pixel(), full);
        }
        while (d.hop.isBusy()) {
            d.step();
        }
        EXPECT_TRUE(spin([&] { return pixel() == before; })) << "gone at the end";
        if (compositor) {
            compositor->stop();
            ASSERT_TRUE(spin([&] { return !x.compositorRuns(); }));
        }
    }
}

int main(int argc, char** argv) {
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    torvane::messages::useAppStyle();
    QApplication app(argc, argv);
    shell::installControlAccessibility();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

// The dock's windows under the window manager, over an app no one here wrote, on the real dock
// model and the stand-in host's link: the rail at the bottom right of the work area and the card
// of a hovered row beside it, both above other windows, on every desktop and out of the task bar
// and the pager, named on the accessibility bus, never taking the focus; hidden, both unmapped
// without a compositing manager and transparent in place under xcompmgr. Pictures in
// build/screenshots/dock-*.png, dark and light, with and without the compositor.

#include "Torvane/home/log/HomeLogDismissals.h"
#include "Torvane/kit/AppStyle.h"
#include "Torvane/kit/Theme.h"
#include "Torvane/overlays/cards/InteractionOverlayPanel.h"
#include "Torvane/overlays/dock/AmbientDockModel.h"
#include "Torvane/overlays/dock/AmbientDockOverlay.h"
#include "Torvane/overlays/dock/AmbientDockPanelWindow.h"
#include "Torvane/shell/ControlAccessible.h"
#include "platform/windows/OverlayWindows.h"
#include "platform/windows/X11DisplayScreens.h"
#include "tests/Torvane/overlays/OverlaysHarness.h"
#include "tests/desktop/DisplayLooker.h"
#include "tests/desktop/PeerApp.h"
#include "tests/desktop/ScreenReader.h"
#include "tests/desktop/ScreenTree.h"

#include <QApplication>
#include <QDir>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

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
using torvane::messages::Theme;
using torvane::testing::PeerApp;
using torvane::testing::ScreenReader;
using namespace std::chrono_literals;

namespace {

using Looker = torvane::testing::DisplayLooker;

bool spin(const std::function<bool()>& condition) {
    return torvane::testing::waitUntil([&] {
        QCoreApplication::processEvents();
        return condition();
    });
}

// What the window manager and the display hold of a window.
struct Seen {
    explicit Seen(const Looker& x)
        : x(x) {}
    bool mapped(std::uint32_t w) const {
        auto* r =
            xcb_get_window_attributes_reply(x.conn, xcb_get_window_attributes(x.conn, w), nullptr);
        const bool on = r && r->map_state == XCB_MAP_STATE_VIEWABLE;
        free(r);
        return on;
    }
    std::vector<xcb_atom_t> states(std::uint32_t w) const {
        auto* r = xcb_get_property_reply(
            x.conn, xcb_get_property(x.conn, 0, w, x.atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 0, 32),
            nullptr);
        std::vector<xcb_atom_t> out;
        if (r && r->format == 32) {
            const auto* a = static_cast<const xcb_atom_t*>(xcb_get_property_value(r));
            out.assign(a, a + xcb_get_property_value_length(r) / 4);
        }
        free(r);
        return out;
    }
    bool has(std::uint32_t w, const char* state) const {
        const auto all = states(w);
        return std::find(all.begin(), all.end(), x.atom(state)) != all.end();
    }
    const Looker& x;
};

std::vector<contracts::ChatSummary> chats(int n) {
    std::vector<contracts::ChatSummary> out;
    for (int i = 1; i <= n; ++i) {
        char updated[32];
        std::snprintf(updated, sizeof updated, "2026-03-01T10:%02d:00Z", 60 - i);
        auto s = chatSummary("c" + std::to_string(i), updated);
        s.title = "Topic " + std::to_string(i);
        s.shortLabel = "Topic " + std::to_string(i);
        out.push_back(s);
    }
    return out;
}

QString screenshots() {
    const auto dir = QString::fromLocal8Bit(qgetenv("TORVANE_BINARY_DIR")) + "/screenshots";
    QDir().mkpath(dir);
    return dir;
}

struct Dock : OverlaysHarness {
    Dock() {
        chat.clock.set(std::chrono::sys_days{std::chrono::year{2026} / 3 / 1} + 11h);
        store = std::make_unique<home::HomeLogDismissals>(chat.defaults);
        AmbientDockModel::Dependencies deps;
        deps.dismissals = store.get();
        deps.defaults = &chat.defaults;
        deps.timers = timers;
        deps.minuteTimers = timers;
        deps.clock = &chat.clock;
        deps.screens = screens.get();
        dock = std::make_unique<AmbientDockModel>(*model, nullptr, deps);
        engine.addImportPath(QStringLiteral(":/qt/qml"));
    }
    ~Dock() {
        overlay.reset();
        dock.reset();
    }
    void show() {
        AmbientDockOverlay::Dependencies deps;
        deps.engine = &engine;
        deps.windows = &windows;
        deps.displays = screens.get();
        overlay = std::make_unique<AmbientDockOverlay>(*dock, std::move(deps));
    }
    InteractionOverlayPanel& rail() const {
        return static_cast<AmbientDockPanelWindow&>(overlay->panel().railWindow()).panel();
    }
    InteractionOverlayPanel& card() const {
        return static_cast<AmbientDockPanelWindow&>(overlay->panel().cardWindow()).panel();
    }
    // The rail's surface has come to rest at its open width (its springs take a moment).
    bool settled() const {
        auto* surface = rail().findChild<QQuickItem*>("dockSurface");
        return surface && std::abs(surface->width() - (dock->labelContentWidth() + 58)) < 0.5;
    }
    // The card on screen is drawn in the theme's scheme: light or dark on the whole.
    bool looks(const QRect& area, bool light) const {
        const QRect c = area.adjusted(8, 8, -8, -8);
        const auto image = QGuiApplication::primaryScreen()
                               ->grabWindow(0, c.x(), c.y(), c.width(), c.height())
                               .toImage();
        double sum = 0;
        for (int y = 0; y < image.height(); y += 4) {
            for (int x = 0; x < image.width(); x += 4) {
                sum += qGray(image.pixel(x, y));
            }
        }
        const double mean =
            sum / std::max(1.0, double((image.height() / 4 + 1) * (image.width() / 4 + 1)));
        return light ? mean > 150 : mean < 100;
    }
    void keep(const QString& name) const {
        if (card().isVisible() && card().opacity() > 0) {
            EXPECT_TRUE(spin([&] { return looks(card().geometry(), !Theme::shared().isDark()); }))
                << "the card is not drawn in the theme's scheme";
        }
        // The rail is judged where the dock put it, its place read at each try: the toolkit's
        // geometry follows the window manager's answers, which a busy machine sends late after
        // the rail moves (the place it left can pass for a dark rail).
        EXPECT_TRUE(spin([&] {
            return rail().geometry() == overlay->panel().dockFrame().toAlignedRect();
        })) << "the rail's window never came to the dock's frame";
        if (auto* surface = rail().findChild<QQuickItem*>("dockSurface")) {
            const auto on = [&] {
                return surface->mapRectToScene(QRectF(0, 0, surface->width(), surface->height()))
                    .toAlignedRect()
                    .translated(rail().position());
            };
            EXPECT_TRUE(spin([&] { return looks(on(), !Theme::shared().isDark()); }))
                << "the rail is not drawn in the theme's scheme";
        }
        const QRect around =
            rail()
                .geometry()
                .united(card().isVisible() && card().opacity() > 0 ? card().geometry() : QRect())
                .adjusted(-24, -24, 24, 24) &
            QGuiApplication::primaryScreen()->geometry();
        QCoreApplication::processEvents();
        const auto image =
            QGuiApplication::primaryScreen()
                ->grabWindow(0, around.x(), around.y(), around.width(), around.height())
                .toImage();
        EXPECT_TRUE(image.save(screenshots() + "/dock-" + name + ".png"));
    }

    std::shared_ptr<runtime::ManualTimerSource> timers =
        std::make_shared<runtime::ManualTimerSource>();
    std::unique_ptr<platform::windows::DisplayScreens> screens =
        platform::windows::connectX11Screens();
    std::unique_ptr<home::HomeLogDismissals> store;
    std::unique_ptr<AmbientDockModel> dock;
    QQmlEngine engine;
    platform::windows::X11OverlayWindows windows;
    std::unique_ptr<AmbientDockOverlay> overlay;
};

} // namespace

TEST(DockPanelOnDesktop, TheRailAndCardFloatOverAnAppAndHideAsTheDisplayAllows) {
    Looker x;
    Seen seen(x);
    auto zenity = PeerApp::start("zenity", {"--info", "--title", "The user's app", "--text",
                                            "Working here", "--width", "1400", "--height", "1000"});
    ASSERT_TRUE(spin([&] { return x.active() != 0 && x.nameOf(x.active()) == "The user's app"; }))
        << "zenity never became active";
    const auto user = x.active();

    Dock d;
    d.chat.pushSnapshot(stateOf(chats(3)));
    QCoreApplication::processEvents();
    ASSERT_EQ(d.dock->items().size(), 3u);
    Theme::shared().setScheme(Theme::Scheme::dark);
    d.show();
    ASSERT_TRUE(spin([&] { return d.rail().isVisible() && seen.mapped(d.rail().winId()); }))
        << "the rail never showed";
    const auto rail = std::uint32_t(d.rail().winId());
    // At the bottom right of the work area, 16 in from its edges.
    const QRectF area = QGuiApplication::primaryScreen()->availableGeometry();
    const auto frame = d.overlay->panel().dockFrame();
    EXPECT_EQ(frame.right(), area.right() - 16);
    EXPECT_EQ(frame.bottom(), area.bottom() - 16);
    EXPECT_TRUE(spin([&] { return x.frameOf(rail).topLeft() == frame.topLeft().toPoint(); }));
    for (const char* state : {"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_STICKY",
                              "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"}) {
        EXPECT_TRUE(seen.has(rail, state)) << state;
    }

    // A hovered row opens its card beside the rail; the user's app keeps the focus.
    d.dock->setRailHovered(true);
    d.dock->hover(QStringLiteral("c2"));
    ASSERT_TRUE(spin([&] { return d.card().isVisible() && seen.mapped(d.card().winId()); }))
        << "the card never showed";
    const auto card = std::uint32_t(d.card().winId());
    EXPECT_TRUE(seen.has(card, "_NET_WM_STATE_STICKY"));
    EXPECT_TRUE(d.card().findChild<QQuickItem*>("homeItemDetail")) << "no Home item detail";
    EXPECT_TRUE(spin([&] {
        return std::abs(d.card().geometry().right() + 1 - d.overlay->panel().dockFrame().left()) <
               1;
    })) << "the card is not beside the rail";
    EXPECT_EQ(x.active(), user) << "the dock took the focus";
    ScreenReader reader;
    EXPECT_TRUE(reader.hasWindow(AmbientDockOverlay::railTitle));
    EXPECT_TRUE(reader.hasWindow(AmbientDockOverlay::cardTitle));
    EXPECT_TRUE(spin([&] { return d.settled(); })) << "the rail never opened its labels";
    // Both trees as a screen reader walks them: the rail's rows and the card's controls.
    torvane::testing::walkScreen(reader, &d.rail());
    torvane::testing::walkScreen(reader, &d.card());
    d.keep("open-dark-solid");
    Theme::shared().setScheme(Theme::Scheme::light);
    d.keep("open-light-solid");

    // Hidden without a compositing manager: both windows are unmapped.
    d.dock->toggle(contracts::DockToggleTrigger::menuBar);
    EXPECT_TRUE(spin([&] { return !seen.mapped(rail) && !seen.mapped(card); }))
        << "a hidden dock left a window on screen";

    // Under xcompmgr: shown translucent, and hidden in place, transparent and letting clicks by.
    auto compositor = PeerApp::start("xcompmgr");
    ASSERT_TRUE(spin([&] { return x.compositorRuns(); })) << "the compositor did not start";
    d.dock->toggle(contracts::DockToggleTrigger::menuBar);
    d.dock->setRailHovered(true);
    d.dock->hover(QStringLiteral("c2"));
    ASSERT_TRUE(spin([&] { return seen.mapped(rail) && seen.mapped(card); }));
    EXPECT_TRUE(d.rail().translucent());
    EXPECT_TRUE(d.rail().mask().isEmpty());
    EXPECT_TRUE(spin([&] { return d.settled(); }));
    d.keep("open-light-composited");
    Theme::shared().setScheme(Theme::Scheme::dark);
    d.keep("open-dark-composited");
    d.dock->toggle(contracts::DockToggleTrigger::menuBar);
    QCoreApplication::processEvents();
    EXPECT_TRUE(spin([&] { return d.rail().opacity() == 0 && d.card().opacity() == 0; }));
    EXPECT_TRUE(seen.mapped(rail));
    EXPECT_TRUE(d.rail().flags().testFlag(Qt::WindowTransparentForInput));
    EXPECT_EQ(x.active(), user);

    // The overlay goes: so do its windows.
    d.overlay.reset();
    EXPECT_TRUE(spin([&] { return !seen.mapped(rail); }));
}

TEST(DockPanelOnDesktop, EachCornerAtItsSizesFoldedAndOpenInBothSchemesWithAndWithoutACompositor) {
    Looker x;
    Dock d;
    d.chat.pushSnapshot(stateOf(chats(3)));
    QCoreApplication::processEvents();
    d.show();
    ASSERT_TRUE(spin([&] { return d.rail().isVisible(); }));
    const auto main = d.screens->mainScreen();
    ASSERT_TRUE(main);
    const QRectF area(main->visibleFrame.x, main->visibleFrame.y, main->visibleFrame.width,
                      main->visibleFrame.height);
    EXPECT_EQ(d.dock->rowHeight(), 38);
    std::optional<PeerApp> compositor;
    for (const bool composited : {false, true}) {
        if (composited) {
            compositor.emplace(PeerApp::start("xcompmgr"));
            ASSERT_TRUE(spin([&] { return x.compositorRuns(); }));
        }
        const QString look = composited ? "composited" : "solid";
        for (const auto corner : allCorners) {
            const QString where = QString::fromUtf8(rawValue(corner).data());
            SCOPED_TRACE(where.toStdString() + " " + look.toStdString());
            d.dock->setPlacement({main->displayNumber, corner});
            // Folded: 52 wide with a 44 surface, 16 in from the corner's two edges, once the
            // held size has gone.
            d.dock->setRailHovered(false);
            d.dock->endHover(QStringLiteral("c2"));
            d.timers->advance(std::chrono::duration_cast<runtime::TimerSource::Duration>(
                std::chrono::seconds(2)));
            ASSERT_TRUE(spin([&] {
                auto* surface = d.rail().findChild<QQuickItem*>("dockSurface");
                return d.rail().width() == 52 &&
                       (!d.card().isVisible() || d.card().opacity() == 0) && surface &&
                       std::abs(surface->width() - 44) < 0.5;
            })) << "the rail did not fold";
            const auto f = d.overlay->panel().dockFrame();
            EXPECT_EQ(f.width(), 52);
            EXPECT_EQ(isLeft(corner) ? f.left() - area.left() : area.right() - f.right(), 16);
            EXPECT_EQ(isTop(corner) ? f.top() - area.top() : area.bottom() - f.bottom(), 16);
            for (const auto scheme : {Theme::Scheme::dark, Theme::Scheme::light}) {
                Theme::shared().setScheme(scheme);
                d.keep(where + "-folded-" + (scheme == Theme::Scheme::dark ? "dark-" : "light-") +
                       look);
            }
            // Open: the labels out and the card of row 2 beside the rail, 346 wide.
            d.dock->setRailHovered(true);
            d.dock->hover(QStringLiteral("c2"));
            ASSERT_TRUE(spin([&] {
                return d.settled() && d.card().isVisible() && d.card().opacity() > 0 &&
                       d.overlay->panel().isDetailBeside(d.overlay->panel().dockFrame());
            })) << "the card did not open beside the rail";
            EXPECT_EQ(d.card().width(), 346);
            for (const auto scheme : {Theme::Scheme::dark, Theme::Scheme::light}) {
                Theme::shared().setScheme(scheme);
                d.keep(where + "-open-" + (scheme == Theme::Scheme::dark ? "dark-" : "light-") +
                       look);
            }
        }
    }
}

int main(int argc, char** argv) {
    // Drawn as the app draws its views, in its style, with its accessible controls.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    torvane::messages::useAppStyle();
    QApplication app(argc, argv);
    shell::installControlAccessibility();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

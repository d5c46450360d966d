// The app's windows as the window manager of the test desktop (jwm) places them, read from the
// X server as another program reads them: the Home's frame on screen when the app starts with
// the Home (as after a restart), its place taken again at the next start only while it is still
// on a screen; the secondary windows (settings, feedback, updates) each a transient of the main
// window (WM_TRANSIENT_FOR), centred over it, titled, and closed by Escape and Ctrl+W from the
// keyboard (XTEST); and each screen of the main window with its own size, so that the signed-out
// screen after a sign-out does not keep the Home's. The app runs in this process on the session's
// harness and the stand-in host. Pictures in build/screenshots/windows-*.png.

#include "Torvane/core/UserDefaults.h"
#include "Torvane/home/window/HomeWindowSize.h"
#include "Torvane/kit/AppStyle.h"
#include "Torvane/shell/AppShell.h"
#include "tests/Torvane/session/SessionTest.h"
#include "tests/Torvane/shell/AppHarness.h"
#include "tests/desktop/DisplayLooker.h"
#include "tests/desktop/PeerApp.h"

#include <QApplication>
#include <QDir>
#include <QQmlExtensionPlugin>
#include <QQuickWindow>
#include <QScreen>
#include <QSignalSpy>
#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

Q_IMPORT_QML_PLUGIN(Torvane_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_Onboarding_AnchorsPlugin)

using namespace torvane;
using namespace torvane::shell;
using namespace torvane::shell::testing;
using session::AppPhase;
using Looker = torvane::testing::DisplayLooker;

namespace {

struct Edges {
    int left = 0, right = 0, top = 0, bottom = 0;
};

// The frame the window manager draws around a window, as it tells it (_NET_FRAME_EXTENTS).
std::optional<Edges> frameExtents(const Looker& x, std::uint32_t w) {
    auto* r = xcb_get_property_reply(
        x.conn,
        xcb_get_property(x.conn, 0, w, x.atom("_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL, 0, 4),
        nullptr);
    std::optional<Edges> e;
    if (r && xcb_get_property_value_length(r) == 16) {
        const auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(r));
        e = Edges{int(v[0]), int(v[1]), int(v[2]), int(v[3])};
    }
    free(r);
    return e;
}

std::uint32_t transientFor(const Looker& x, std::uint32_t w) {
    auto* r = xcb_get_property_reply(
        x.conn, xcb_get_property(x.conn, 0, w, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 0, 1),
        nullptr);
    std::uint32_t parent = 0;
    if (r && xcb_get_property_value_length(r) == 4) {
        parent = *static_cast<const std::uint32_t*>(xcb_get_property_value(r));
    }
    free(r);
    return parent;
}

bool viewable(const Looker& x, std::uint32_t w) {
    auto* r =
        xcb_get_window_attributes_reply(x.conn, xcb_get_window_attributes(x.conn, w), nullptr);
    const bool on = r && r->map_state == XCB_MAP_STATE_VIEWABLE;
    free(r);
    return on;
}

// The whole frame of a window on the root window: its content's place with the window
// manager's edges around it; empty until the manager has framed it.
QRect frameOnScreen(const Looker& x, std::uint32_t w) {
    const auto edges = frameExtents(x, w);
    const QRect client = x.frameOf(w);
    if (!edges || client.isEmpty()) {
        return {};
    }

    return client.adjusted(-edges->left, -edges->top, edges->right, edges->bottom);
}

QString rect(const QRect& r) {
    return QStringLiteral("%1,%2 %3×%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

void picture(QQuickWindow& w, const QString& name) {
    const auto dir = QString::fromLocal8Bit(qgetenv("TORVANE_BINARY_DIR")) + "/screenshots";
    QDir().mkpath(dir);
    const QRect area =
        QRect(w.framePosition(), w.frameGeometry().size()).adjusted(-20, -20, 20, 20) &
        w.screen()->geometry();
    QCoreApplication::processEvents();
    const auto image =
        w.screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
    EXPECT_TRUE(image.save(dir + "/windows-" + name + ".png"));
}

class WindowsOnDesktop : public ::testing::Test {
protected:
    static std::unique_ptr<AppHarness> signedIn() {
        auto a = std::make_unique<AppHarness>([](AppDelegate::Dependencies& d) {
            d.defaults->set("hasCompletedOnboarding", true);
            d.defaults->set("onboarding.firstSuggestionV2Completed", true);
        });
        a->harness.storeSignIn("u1", true);
        return a;
    }
    // Starts the app as a returning user does: the main window opens on the Home.
    static void start(AppHarness& a, AppPhase phase = AppPhase::ready) {
        QSignalSpy launched(a.delegate.get(), &AppDelegate::launched);
        a.app->start({}, false);
        ASSERT_TRUE(spinUntil([&] { return launched.count() == 1; }));
        ASSERT_EQ(a.session().phase(), phase) << a.session().startupErrorText().toStdString();
    }
    static void quit(AppHarness& a) {
        a.app->quit();
        ASSERT_TRUE(spinUntil([&] { return a.exits == 1; }));
    }
    // The main window's frame once the window manager has framed and placed it and the Home
    // has settled its size.
    QRect settledFrame(AppHarness& a) {
        auto* main = a.app->window("main");
        EXPECT_TRUE(main);
        return main ? settledFrame(*main) : QRect();
    }
    // A window's frame once the window manager has framed and placed it at the size its content
    // asked for (a window may take its size only after it shows), the same for twenty looks.
    QRect settledFrame(QQuickWindow& w) {
        const auto id = std::uint32_t(w.winId());
        QRect frame;
        QRect last;
        int same = 0;
        spinUntil([&] {
            frame = viewable(x, id) && x.frameOf(id).size() == w.size() ? frameOnScreen(x, id)
                                                                        : QRect();
            same = !frame.isEmpty() && frame == last ? same + 1 : 0;
            last = frame;
            return same >= 20;
        });
        return frame;
    }
    bool activate(QQuickWindow& w) {
        w.requestActivate();
        return spinUntil([&] { return x.active() == std::uint32_t(w.winId()) && w.isActive(); });
    }
    void press(std::initializer_list<std::uint32_t> keys) {
        for (auto k : keys) {
            x.fake(XCB_KEY_PRESS, x.codeOf(k));
        }
        for (auto it = std::rbegin(keys); it != std::rend(keys); ++it) {
            x.fake(XCB_KEY_RELEASE, x.codeOf(*it));
        }
    }

    Looker x;
    identity::UserDefaults& places = identity::UserDefaults::standard();
};

// Started on the Home, the window manager places the window: its frame, title bar included,
// lies on the screen. Quit and started again, the Home takes the frame it had; a saved frame no
// screen holds any more (a screen since unplugged) is left out and the manager places it again.
TEST_F(WindowsOnDesktop, TheHomeIsPlacedOnScreenAndTakesItsPlaceAgainAtTheNextStart) {
    places.remove(home::HomeWindowSize::frameKey);
    places.remove(home::HomeWindowSize::sizeKey);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QRect moved;
    {
        auto a = signedIn();
        start(*a);
        ASSERT_EQ(a->app->shell()->screenName(), "home");
        const QRect frame = settledFrame(*a);
        ASSERT_FALSE(frame.isEmpty()) << "the window manager never framed the Home";
        EXPECT_TRUE(screen.contains(frame))
            << "the Home's frame " << rect(frame).toStdString() << " is not on the screen "
            << rect(screen).toStdString();
        // Grown to fit the screen, not left at its smallest.
        EXPECT_GT(frame.width(), 1000);
        picture(*a->app->window("main"), "home-first-start");
        // The user moves it, and quits.
        a->app->window("main")->setFramePosition(QPoint(140, 90));
        moved = settledFrame(*a);
        ASSERT_EQ(moved.topLeft(), QPoint(140, 90)) << rect(moved).toStdString();
        quit(*a);
    }
    {
        auto a = signedIn();
        start(*a);
        const QRect frame = settledFrame(*a);
        EXPECT_EQ(frame, moved) << "placed at " << rect(frame).toStdString();
        picture(*a->app->window("main"), "home-restored");
        quit(*a);
    }
    struct Case {
        const char* name = "";
        QRect frame;
    };
    const Case gone[] = {
        {"right of every screen", QRect(screen.right() + 200, 100, 1200, 900)},
        {"title bar above the screen", QRect(100, -40, 1200, 900)},
        {"a sliver left on the screen", QRect(screen.right() - 30, 200, 1200, 900)},
    };
    for (const auto& c : gone) {
        places.setValue(home::HomeWindowSize::frameKey, c.frame);
        places.setValue(home::HomeWindowSize::sizeKey, QSize(1190, 868));
        auto a = signedIn();
        start(*a);
        const QRect frame = settledFrame(*a);
        EXPECT_TRUE(screen.contains(frame))
            << c.name << ": placed at " << rect(frame).toStdString();
        quit(*a);
    }
    places.remove(home::HomeWindowSize::frameKey);
    places.remove(home::HomeWindowSize::sizeKey);
}

// Every secondary window belongs to the main window, opens centred over it with its title, and
// closes with Escape and again with Ctrl+W; the main window keeps Escape for the Home and closes
// with Ctrl+W.
TEST_F(WindowsOnDesktop, SecondaryWindowsOpenCentredOverTheMainWindowAndCloseFromTheKeyboard) {
    auto a = signedIn();
    start(*a);
    auto* main = a->app->window("main");
    ASSERT_TRUE(main);
    const QRect parent = settledFrame(*a);
    ASSERT_FALSE(parent.isEmpty());
    struct Case {
        const char* id;
        const char* title;
    };
    const Case windows[] = {
        {"settings", "Torvane Settings"},
        {"feedback", "Send Feedback"},
        {"updates", "Software Update"},
    };
    for (const auto& c : windows) {
        SCOPED_TRACE(c.id);
        if (std::string(c.id) == "feedback") {
            a->app->command(QStringLiteral("TorvaneApp.send_feedback"));
        } else {
            a->app->show(QString::fromLatin1(c.id));
        }
        auto* w = a->app->window(QString::fromLatin1(c.id));
        ASSERT_TRUE(w);
        auto id = std::uint32_t(w->winId());
        // Read once the window has its content's size: the feedback form is made only when its
        // window shows, and a window placed for its empty size grows down from that corner.
        const QRect frame = settledFrame(*w);
        ASSERT_FALSE(frame.isEmpty())
            << "the window manager never framed it at " << w->width() << "×" << w->height()
            << " (its X window " << rect(x.frameOf(id)).toStdString() << ")";
        EXPECT_EQ(transientFor(x, id), std::uint32_t(main->winId()));
        EXPECT_EQ(x.nameOf(id), c.title);
        // Centred over the main window, to a pixel either way.
        EXPECT_LE(std::abs(frame.center().x() - parent.center().x()), 1)
            << rect(frame).toStdString() << " over " << rect(parent).toStdString();
        EXPECT_LE(std::abs(frame.center().y() - parent.center().y()), 1)
            << rect(frame).toStdString() << " over " << rect(parent).toStdString();
        picture(*w, QStringLiteral("%1-over-home").arg(QLatin1String(c.id)));

        for (const auto& keys : {std::vector<std::uint32_t>{XK_Escape},
                                 std::vector<std::uint32_t>{XK_Control_L, XK_w}}) {
            if (!w->isVisible()) {
                a->app->show(QString::fromLatin1(c.id));
            }
            // A window shown again may have a new X window.
            id = std::uint32_t(w->winId());
            ASSERT_TRUE(spinUntil([&] { return viewable(x, id); }));
            ASSERT_TRUE(activate(*w)) << "the window never became active";

            for (auto k : keys) {
                x.fake(XCB_KEY_PRESS, x.codeOf(k));
            }
            for (auto k = keys.rbegin(); k != keys.rend(); ++k) {
                x.fake(XCB_KEY_RELEASE, x.codeOf(*k));
            }
            EXPECT_TRUE(spinUntil([&] { return !w->isVisible() && !viewable(x, id); }))
                << (keys.size() == 1 ? "Escape" : "Ctrl+W") << " did not close it";
        }
    }
    // The main window is no dialog: Escape leaves it open.
    ASSERT_TRUE(activate(*main));
    x.tap(XK_Escape);
    spinUntil([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_TRUE(main->isVisible());
    // Ctrl+W closes it as it closes every window; the app goes on without it.
    const auto mainId = std::uint32_t(main->winId());
    press({XK_Control_L, XK_w});
    EXPECT_TRUE(spinUntil([&] { return !main->isVisible() && !viewable(x, mainId); }))
        << "Ctrl+W left the main window open";
    EXPECT_EQ(a->exits, 0);
    quit(*a);
}

// The Home grows the main window; after a sign-out the signed-out screen takes back the window's
// own size, about the centre the user had the Home at, instead of keeping the Home's.
TEST_F(WindowsOnDesktop, AfterSignOutTheSignedOutScreenHasItsOwnSize) {
    places.remove(home::HomeWindowSize::frameKey);
    places.remove(home::HomeWindowSize::sizeKey);
    auto a = signedIn();
    start(*a);
    auto* main = a->app->window("main");
    ASSERT_TRUE(main);
    const QRect home = settledFrame(*a);
    ASSERT_GT(main->width(), 1000) << "the Home did not grow";
    session::testing::await(a->session().signOut());
    ASSERT_TRUE(spinUntil([&] { return a->app->shell()->screenName() != "home"; }));
    EXPECT_TRUE(spinUntil([&] { return main->size() == QSize(920, 596); }))
        << "the signed-out screen kept " << main->width() << "×" << main->height();
    const QRect after = settledFrame(*a);
    EXPECT_TRUE(QGuiApplication::primaryScreen()->availableGeometry().contains(after))
        << rect(after).toStdString();
    EXPECT_LE((after.center() - home.center()).manhattanLength(), 2)
        << rect(after).toStdString() << " from " << rect(home).toStdString();
    picture(*main, "signed-out-after-sign-out");
    quit(*a);
}

} // namespace

int main(int argc, char** argv) {
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    torvane::messages::useAppStyle();
    QApplication app(argc, argv);
    return torvane::testing::runDesktopTests(argc, argv);
}

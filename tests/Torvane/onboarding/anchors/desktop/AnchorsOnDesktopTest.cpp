// The marks under the window manager of the test desktop, with two desktops: a mark of a window
// on the desktop the user is on has the window's place on the screen, the same mark once the user
// went to the other desktop has none while its window still counts as holding marks, and coming
// back gives the frame again.

#include "Torvane/onboarding/anchors/FirstSuggestionAnchor.h"
#include "platform/windows/OverlayWindows.h"
#include "platform/windows/XcbSupport.h"

#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <xcb/xcb.h>

using namespace torvane::onboarding::anchors;

namespace {

// Runs the event loop until `ready` holds; false when the deadline passed first. A tick wakes
// the loop now and then, so that the deadline is seen and a condition that changes on the
// display server alone (a property read back) is checked again.
bool waitUntil(const std::function<bool()>& ready,
               std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    QTimer tick;
    tick.start(20);
    QDeadlineTimer deadline(limit);
    while (!ready()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents);
    }
    return true;
}

// Asks the window manager to show another desktop, as a pager would, over one connection kept
// for the whole test. A connection closed right after its request loses the request whenever
// the display server sees the hang-up before it has read it (it then drops the client
// unread), which a loaded display server often does: opened and closed for each ask, the ask
// never reached the window manager.
class Pager {
public:
    Pager()
        : conn_(torvane::platform::xcb::connectDisplay({}, &root_)) {
        if (xcb_connection_has_error(conn_)) {
            return;
        }
        const char name[] = "_NET_CURRENT_DESKTOP";
        torvane::platform::xcb::Reply atom(xcb_intern_atom_reply(
            conn_, xcb_intern_atom(conn_, 0, sizeof(name) - 1, name), nullptr));
        if (atom) {
            currentDesktop_ = atom->atom;
        }
    }
    ~Pager() { xcb_disconnect(conn_); }
    Pager(const Pager&) = delete;
    Pager& operator=(const Pager&) = delete;

    bool connected() const { return currentDesktop_ != XCB_NONE; }
    void show(std::uint32_t desktop) {
        torvane::platform::xcb::sendWindowManagerMessage(conn_, root_, root_, currentDesktop_,
                                                         {desktop, XCB_CURRENT_TIME, 0, 0, 0});
    }

private:
    xcb_window_t root_ = 0;
    xcb_connection_t* conn_;
    xcb_atom_t currentDesktop_ = XCB_NONE;
};

// What the window manager says of the desktops, for a failure's message: how many, which one
// is current, and whether it still names its check window.
std::string desktopState() {
    auto* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return "the display cannot be reached";
    }
    auto* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    auto read = [&](const char* name) -> std::string {
        auto* atom = xcb_intern_atom_reply(
            c, xcb_intern_atom(c, 1, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
        std::string out = "none";
        if (atom && atom->atom != XCB_ATOM_NONE) {
            auto* prop = xcb_get_property_reply(
                c, xcb_get_property(c, 0, screen->root, atom->atom, XCB_ATOM_ANY, 0, 1), nullptr);
            if (prop && xcb_get_property_value_length(prop) >= 4) {
                out = std::to_string(
                    *static_cast<const std::uint32_t*>(xcb_get_property_value(prop)));
            }
            free(prop);
        }
        free(atom);
        return out;
    };
    const std::string check = read("_NET_SUPPORTING_WM_CHECK");
    std::string out = "desktops " + read("_NET_NUMBER_OF_DESKTOPS") + ", current " +
                      read("_NET_CURRENT_DESKTOP") + ", check window " + check;
    if (check != "none") {
        // The window manager's check window goes with it.
        auto* geometry = xcb_get_geometry_reply(
            c, xcb_get_geometry(c, static_cast<xcb_window_t>(std::stoul(check))), nullptr);
        out += geometry ? " (there)" : " (gone: the window manager ended)";
        free(geometry);
    }
    xcb_disconnect(c);
    return out;
}

// Shows `desktop` and waits until the window manager says it is current.
bool goTo(Pager& pager, torvane::platform::windows::OverlayWindows& windows,
          std::uint32_t desktop) {
    pager.show(desktop);
    return waitUntil([&] { return windows.currentDesktop() == desktop; });
}

} // namespace

TEST(AnchorsOnDesktopTest, AMarkOnAnotherDesktopHasNoFrameButItsWindowStillHoldsIt) {
    Pager pager;
    ASSERT_TRUE(pager.connected()) << "the display cannot be reached";
    torvane::platform::windows::X11OverlayWindows windows;
    FirstSuggestionAnchors::shared().setDesktop(&windows);
    ASSERT_TRUE(waitUntil([&] { return windows.currentDesktop().has_value(); }))
        << "the window manager tells no desktop";
    ASSERT_TRUE(goTo(pager, windows, 0)) << desktopState();

    QQuickWindow window;
    window.setTitle(QStringLiteral("Marked"));
    window.setGeometry(200, 150, 320, 200);
    auto* holder = new QQuickItem(window.contentItem());
    holder->setPosition({20, 30});
    holder->setSize({100, 40});
    auto* mark = new FirstSuggestionAnchor(holder);
    mark->setTarget(FirstSuggestionTarget::homeThread());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const auto target = FirstSuggestionTarget::homeThread();
    ASSERT_TRUE(waitUntil([&] { return FirstSuggestionAnchor::screenFrame(target).has_value(); }));
    const auto frame = *FirstSuggestionAnchor::screenFrame(target);
    const QPointF origin = window.mapToGlobal(QPointF(0, 0));
    EXPECT_EQ(frame, QRectF(origin + QPointF(20, 30), QSizeF(100, 40)));

    // The user goes to the second desktop: the window stays on the first.
    ASSERT_TRUE(goTo(pager, windows, 1)) << desktopState();
    ASSERT_TRUE(waitUntil([&] { return !FirstSuggestionAnchor::screenFrame(target); }))
        << "a mark on another desktop has no frame";
    EXPECT_EQ(FirstSuggestionAnchor::window(target), nullptr);
    EXPECT_TRUE(FirstSuggestionAnchor::contains(&window));

    ASSERT_TRUE(goTo(pager, windows, 0)) << desktopState();
    ASSERT_TRUE(waitUntil([&] { return FirstSuggestionAnchor::screenFrame(target).has_value(); }));
    EXPECT_EQ(FirstSuggestionAnchor::screenFrame(target)->size(), QSizeF(100, 40));
    FirstSuggestionAnchors::shared().setDesktop(nullptr);
}

// A mark's frame needs its window exposed, and a window is shown before the display exposes it;
// under a compositing manager (xcompmgr) the exposure comes on its own, after every move, resize
// and change of the shown state. The registry is told of it, so that the walkthrough's spotlight
// finds the frame: before, the last word it had was of a window not exposed yet, without a frame,
// and the spotlight's callout for it never showed.
TEST(AnchorsOnDesktopTest, AMarkIsHeardOnceItsWindowIsExposed) {
    QProcess compositor;
    compositor.start(QStringLiteral("xcompmgr"), {});
    ASSERT_TRUE(compositor.waitForStarted());
    // Whether the window was exposed each time the registry was told; made before the window, so
    // that it outlives what the window's going still tells the registry.
    std::vector<bool> heard;
    QQuickWindow window;
    window.setTitle(QStringLiteral("Marked"));
    window.setGeometry(200, 150, 320, 200);
    auto* mark = new FirstSuggestionAnchor(window.contentItem());
    mark->setTarget(FirstSuggestionTarget::askHome());
    const auto target = FirstSuggestionTarget::askHome();
    QObject::connect(&FirstSuggestionAnchors::shared(), &FirstSuggestionAnchors::geometryChanged,
                     &window, [&] { heard.push_back(window.isExposed()); });
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(waitUntil([&] { return !heard.empty() && heard.back(); }))
        << "the registry last heard of the window before it was exposed";
    EXPECT_TRUE(FirstSuggestionAnchor::screenFrame(target).has_value());
    compositor.terminate();
    compositor.waitForFinished();
}

int main(int argc, char** argv) {
    // Drawn as the app draws its views.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

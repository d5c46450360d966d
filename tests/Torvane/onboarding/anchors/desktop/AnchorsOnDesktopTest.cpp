// The marks under the window manager of the test desktop, with two desktops: a mark of a window
// on the desktop the user is on has the window's place on the screen, the same mark once the user
// went to the other desktop has none while its window still counts as holding marks, and coming
// back gives the frame again.

#include "Torvane/onboarding/anchors/FirstSuggestionAnchor.h"
#include "platform/windows/OverlayWindows.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <chrono>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <xcb/xcb.h>

using namespace torvane::onboarding::anchors;

namespace {

// Waits for `ready` with a deadline, letting the window system's events in.
bool waitUntil(const std::function<bool()>& ready,
               std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!ready()) {
        if (std::chrono::steady_clock::now() > until) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// Asks the window manager to show another desktop, as a pager would.
void showDesktop(std::uint32_t desktop) {
    auto* c = xcb_connect(nullptr, nullptr);
    auto* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const char name[] = "_NET_CURRENT_DESKTOP";
    auto* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof(name) - 1, name), nullptr);
    xcb_client_message_event_t e{};
    e.response_type = XCB_CLIENT_MESSAGE;
    e.format = 32;
    e.window = screen->root;
    e.type = atom->atom;
    e.data.data32[0] = desktop;
    e.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(c, 0, screen->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&e));
    xcb_flush(c);
    free(atom);
    xcb_disconnect(c);
}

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

// Shows `desktop` and waits until the window manager says it is current. A request that comes
// while the window manager is busy with a new window can go unanswered: it is asked again, as a
// pager's user would click again.
bool goTo(torvane::platform::windows::OverlayWindows& windows, std::uint32_t desktop) {
    for (int ask = 0; ask < 10; ++ask) {
        showDesktop(desktop);
        if (waitUntil([&] { return windows.currentDesktop() == desktop; },
                      std::chrono::seconds(1))) {
            return true;
        }
    }
    return false;
}

} // namespace

// Off until the window manager's desktop switch is traced: alone it passes run after run, but in
// a whole run beside many other test desktops the window manager has again left the request to
// show the second desktop unanswered, asked ten times, while its check window still stood.
TEST(AnchorsOnDesktopTest, DISABLED_AMarkOnAnotherDesktopHasNoFrameButItsWindowStillHoldsIt) {
    torvane::platform::windows::X11OverlayWindows windows;
    FirstSuggestionAnchors::shared().setDesktop(&windows);
    ASSERT_TRUE(waitUntil([&] { return windows.currentDesktop().has_value(); }))
        << "the window manager tells no desktop";
    ASSERT_TRUE(goTo(windows, 0)) << desktopState();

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
    ASSERT_TRUE(goTo(windows, 1)) << desktopState();
    ASSERT_TRUE(waitUntil([&] { return !FirstSuggestionAnchor::screenFrame(target); }))
        << "a mark on another desktop has no frame";
    EXPECT_EQ(FirstSuggestionAnchor::window(target), nullptr);
    EXPECT_TRUE(FirstSuggestionAnchor::contains(&window));

    ASSERT_TRUE(goTo(windows, 0)) << desktopState();
    ASSERT_TRUE(waitUntil([&] { return FirstSuggestionAnchor::screenFrame(target).has_value(); }));
    EXPECT_EQ(FirstSuggestionAnchor::screenFrame(target)->size(), QSizeF(100, 40));
    FirstSuggestionAnchors::shared().setDesktop(nullptr);
}

int main(int argc, char** argv) {
    // Drawn as the app draws its views.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

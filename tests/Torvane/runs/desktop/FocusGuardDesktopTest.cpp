// The focus guard's window queries, input tap and hand-back on the test desktop: our test app
// is the user's app, and a window the test makes with a browser's class (owned by a child
// process) is the browser that takes the front. Every input here is posted (XTEST), so the
// tap hears it as a program's; the user's own input is the simulated desktop's to test.

#include "Torvane/runs/FocusGuard.h"
#include "platform/focus/X11FocusDesktop.h"
#include "tests/desktop/DisplayLooker.h"
#include "tests/desktop/PeerApp.h"

#include <QCoreApplication>
#include <cstring>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <vector>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

using namespace torvane::platform::focus;
using torvane::runs::FocusGuard;
using torvane::runs::FocusGuardLogic;
using torvane::runs::FocusGuardReport;
using torvane::testing::PeerApp;
using torvane::testing::waitUntil;

namespace {

// A connection of the test's own, for what the test does as another program would.
class Display : public torvane::testing::DisplayLooker {
public:
    // A browser's window owned by `pid`, shown over the top-left of the screen.
    xcb_window_t browserWindow(pid_t pid) {
        const auto w = xcb_generate_id(conn);
        const std::uint32_t values[] = {0xffffff};
        xcb_create_window(conn, XCB_COPY_FROM_PARENT, w, root, 0, 0, 1000, 800, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, visual, XCB_CW_BACK_PIXEL, values);
        const char windowClass[] = "google-chrome\0Google-chrome";
        xcb_change_property(conn, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                            sizeof windowClass, windowClass);
        const auto owner = std::uint32_t(pid);
        xcb_change_property(conn, XCB_PROP_MODE_REPLACE, w, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL,
                            32, 1, &owner);
        xcb_map_window(conn, w);
        xcb_flush(conn);
        return w;
    }

    // A posted key (the logo key when `logo`) or button press and release.
    void postKey(bool logo) {
        auto* mapping =
            xcb_get_modifier_mapping_reply(conn, xcb_get_modifier_mapping(conn), nullptr);
        std::uint8_t code = 38; // a letter key of the usual layouts
        if (logo && mapping) {
            code = xcb_get_modifier_mapping_keycodes(mapping)[6 * mapping->keycodes_per_modifier];
        }
        free(mapping);
        xcb_test_fake_input(conn, XCB_KEY_PRESS, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(conn, XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(conn);
    }
    void postClick() {
        xcb_test_fake_input(conn, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(conn, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(conn);
    }

    xcb_visualid_t visual = xcb_setup_roots_iterator(xcb_get_setup(conn)).data->root_visual;
};

std::unique_ptr<X11FocusDesktop> connectDesktop() {
    std::string error;
    auto desktop = X11FocusDesktop::connect({}, &error);
    EXPECT_TRUE(desktop) << error;
    return desktop;
}

// The test app in front, its window placed where the browser's window will cover it.
PeerApp userApp(X11FocusDesktop& desktop) {
    auto app =
        PeerApp::startTestApp({"--title", "User App", "--size", "600x400", "--pos", "40,40"});
    app.send("raise");
    EXPECT_TRUE(app.waitForLine("ok raise"));
    EXPECT_TRUE(waitUntil([&] { return desktop.frontProcess() == app.pid(); }));
    return app;
}

TEST(FocusGuardDesktopTest, TheWindowQueriesFollowTheWindowManager) {
    auto desktop = connectDesktop();
    ASSERT_TRUE(desktop);
    auto pump = [&] { desktop->pump({}, {}); };
    auto app = userApp(*desktop);
    const auto user = desktop->app(app.pid());
    ASSERT_TRUE(user);
    EXPECT_TRUE(user->regular);
    EXPECT_FALSE(user->isBrowser);
    ASSERT_TRUE(user->launchedSecondsAgo);
    EXPECT_LT(*user->launchedSecondsAgo, 120);
    EXPECT_FALSE(desktop->covered(app.pid()));
    EXPECT_EQ(desktop->app(999999), std::nullopt) << "no such process";

    Display display;
    auto owner = PeerApp::start("sleep", {"600"});
    const auto window = display.browserWindow(owner.pid());
    ASSERT_TRUE(waitUntil([&] {
        pump();
        return desktop->browserWindows().contains(window);
    }));
    const auto browser = desktop->app(owner.pid());
    ASSERT_TRUE(browser);
    EXPECT_TRUE(browser->isBrowser);
    EXPECT_TRUE(browser->regular);

    display.activate(window);
    ASSERT_TRUE(waitUntil([&] {
        pump();
        return desktop->frontProcess() == owner.pid();
    }));
    ASSERT_TRUE(waitUntil([&] {
        pump();
        return desktop->covered(app.pid());
    })) << "the browser's window lies over the app's";
    EXPECT_FALSE(desktop->covered(owner.pid()));

    // Raised without activation: uncovered, and the browser stays the front app.
    desktop->raise(app.pid());
    ASSERT_TRUE(waitUntil([&] {
        pump();
        return !desktop->covered(app.pid());
    }));
    EXPECT_EQ(desktop->frontProcess(), owner.pid());

    desktop->bringBack(app.pid());
    EXPECT_EQ(desktop->frontProcess(), app.pid()) << "at once, while the request is on its way";
    ASSERT_TRUE(waitUntil([&] {
        pump();
        const auto active = desktop->readActiveWindow();
        return active && *active != window && desktop->frontProcess() == app.pid();
    }));
}

TEST(FocusGuardDesktopTest, BringingBackByBoundsActivatesTheAppsWindowWithThoseBounds) {
    auto desktop = connectDesktop();
    ASSERT_TRUE(desktop);
    auto pump = [&] { desktop->pump({}, {}); };
    auto app = userApp(*desktop);
    const auto main = desktop->readActiveWindow();
    ASSERT_TRUE(main);
    app.send("open-details");
    ASSERT_TRUE(app.waitForLine("ok open-details"));
    std::optional<std::uint32_t> details;
    ASSERT_TRUE(waitUntil([&] {
        pump();
        details = desktop->readActiveWindow();
        return details && *details != *main;
    })) << "the second window never became active";
    // The second window's bounds, as the test's own connection sees them.
    Display display;
    auto* g =
        xcb_get_geometry_reply(display.conn, xcb_get_geometry(display.conn, *details), nullptr);
    auto* at = xcb_translate_coordinates_reply(
        display.conn, xcb_translate_coordinates(display.conn, *details, display.root, 0, 0),
        nullptr);
    ASSERT_TRUE(g && at);
    const torvane::platform::ax::Rect detailsBounds{double(at->dst_x), double(at->dst_y),
                                                    double(g->width), double(g->height)};
    free(g);
    free(at);

    // Both windows are the same app's: the bounds tell which one comes back.
    const struct {
        torvane::platform::ax::Rect bounds;
        std::uint32_t expected;
    } cases[] = {
        {{40, 40, 600, 400}, *main}, {detailsBounds, *details}, {{42, 38, 600, 404}, *main}};
    for (const auto& c : cases) {
        // On a busy machine the app's own request for its second window (Qt sends it once the
        // window is shown, which may be after the window manager has already made it active)
        // can reach the window manager after this one: whenever the window manager makes
        // another window active, it is asked again, as a pager would.
        std::string seen; // the windows it made active on the way, for a failure's message
        const auto expected = std::optional<std::uint32_t>(c.expected);
        const auto heard = [&] {
            const auto now = desktop->readActiveWindow();
            seen.append(std::to_string(now.value_or(0))).append(" ");
            if (now != expected) {
                desktop->bringBack(app.pid(), c.bounds);
            }
        };
        desktop->bringBack(app.pid(), c.bounds);
        EXPECT_TRUE(waitUntil([&] {
            desktop->pump(heard, {});
            return desktop->readActiveWindow() == expected;
        })) << c.bounds.x
            << "," << c.bounds.y << ": window " << desktop->readActiveWindow().value_or(0)
            << " active, not " << c.expected << " (the main window " << *main << ", the second "
            << *details << "; made active on the way: " << seen << ")";
    }
}

TEST(FocusGuardDesktopTest, TheTapHearsPostedInputAsAProgramsWithoutKeys) {
    auto desktop = connectDesktop();
    ASSERT_TRUE(desktop);
    auto app = userApp(*desktop);
    ASSERT_TRUE(desktop->listen());
    EXPECT_TRUE(desktop->listen()) << "listening twice is listening";
    std::vector<InputNotice> heard;
    auto pump = [&] { desktop->pump({}, [&](const InputNotice& n) { heard.push_back(n); }); };
    pump();
    heard.clear();

    Display display;
    display.postKey(false);
    display.postClick();
    display.postKey(true);
    ASSERT_TRUE(waitUntil([&] {
        pump();
        return heard.size() >= 4;
    }));
    EXPECT_EQ(heard[0], (InputNotice{InputNotice::Kind::keyDown, true, app.pid(), false}));
    EXPECT_EQ(heard[1], (InputNotice{InputNotice::Kind::buttonDown, true, {}, false}));
    EXPECT_EQ(heard[2], (InputNotice{InputNotice::Kind::commandChanged, true, {}, true}));
    EXPECT_EQ(heard[3], (InputNotice{InputNotice::Kind::commandChanged, true, {}, false}));
}

TEST(FocusGuardDesktopTest, ABrowserWindowThatTakesTheFrontDuringATaskIsHandedBack) {
    auto probe = connectDesktop();
    ASSERT_TRUE(probe);
    auto app = userApp(*probe);

    std::mutex mutex;
    std::vector<FocusGuardReport> reports;
    FocusGuard guard(connectDesktop(), [&](FocusGuardReport r) {
        std::lock_guard lock(mutex);
        reports.push_back(std::move(r));
    });
    // The guard takes the app in front for the user's at its first check.
    guard.setTaskRunning(true);
    ASSERT_TRUE(waitUntil([&] {
        bool known = false;
        guard.inspect([&](const FocusGuardLogic& logic) {
            known = logic.userApp() && logic.userApp()->pid == app.pid();
        });
        return known;
    }));

    Display display;
    auto owner = PeerApp::start("sleep", {"600"});
    const auto window = display.browserWindow(owner.pid());
    display.activate(window);
    ASSERT_TRUE(waitUntil([&] {
        std::lock_guard lock(mutex);
        return !reports.empty();
    })) <<
        [&] {
            probe->pump({}, {});
            const auto front = probe->frontProcess();
            const auto a = front ? probe->app(*front) : std::nullopt;
            std::string userKnown;
            guard.inspect([&](const FocusGuardLogic& logic) {
                userKnown = logic.userApp() ? std::to_string(logic.userApp()->pid) : "none";
            });
            return "front " + (front ? std::to_string(*front) : "none") + " app " +
                   std::to_string(app.pid()) + " owner " + std::to_string(owner.pid()) +
                   " front is app " + (a ? "yes browser " + std::to_string(a->isBrowser) : "no") +
                   " user " + userKnown;
        }();
    {
        std::lock_guard lock(mutex);
        EXPECT_EQ(reports[0].outcome, "handed_back");
        EXPECT_EQ(reports[0].reason, "chrome_popup");
        EXPECT_EQ(reports[0].kind, "chrome");
    }
    // The window manager gives the front back to the user's app.
    ASSERT_TRUE(waitUntil([&] {
        probe->pump({}, {});
        const auto active = probe->readActiveWindow();
        return active && *active != window && probe->frontProcess() == app.pid();
    }));
}

} // namespace

int main(int argc, char** argv) {
    return torvane::testing::runDesktopTests(argc, argv);
}

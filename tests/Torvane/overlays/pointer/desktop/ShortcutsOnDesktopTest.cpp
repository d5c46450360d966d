// The global shortcuts on the test desktop, every gesture made through XTEST as a user's keyboard
// and mouse would: the right-click interceptor's grab of the real right button (what the test app
// under the pointer gets, a disarm mid-press, a press from before the arming, a grab another
// program holds), and the shortcut monitor over the real XInput2 listener on the pointer model
// of the overlays' harness (double taps of the logo key and Alt, Escape held, a left click, a
// right click that opens the card and never reaches the app). The desktop's touch devices report
// no contacts, so no three-finger gesture arrives. The listener's thread wakes for pointer
// motion only while the left button drags, and a drag the server ran before it took the
// listener's selection of motion is still reported.

#include "Torvane/capture/TrackpadInputMonitor.h"
#include "Torvane/overlays/pointer/CursorInteractionMonitor.h"
#include "Torvane/overlays/pointer/RightClickInterceptor.h"
#include "platform/clock/Clock.h"
#include "platform/input/RightButtonGrab.h"
#include "platform/input/TouchContactSource.h"
#include "platform/input/XInputEventSource.h"
#include "tests/Torvane/overlays/OverlaysHarness.h"
#include "tests/desktop/PeerApp.h"

#include <QApplication>
#include <QDir>
#include <algorithm>
#include <atomic>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <regex>
#include <string>
#include <utility>
#include <vector>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

using namespace torvane;
using namespace torvane::overlays;
using namespace torvane::overlays::testing;
using torvane::testing::PeerApp;
using torvane::testing::waitUntil;

namespace {

constexpr std::uint32_t superL = 0xffeb;
constexpr std::uint32_t shiftL = 0xffe1;
constexpr std::uint32_t altL = 0xffe9;
constexpr std::uint32_t escapeKey = 0xff1b;
constexpr std::uint32_t letterA = 'a';

// A user's keyboard and mouse, through XTEST; each call returns once the server has it.
class User {
public:
    User() {
        conn_ = xcb_connect(nullptr, nullptr);
        root_ = xcb_setup_roots_iterator(xcb_get_setup(conn_)).data->root;
        const auto* setup = xcb_get_setup(conn_);
        const auto first = setup->min_keycode;
        const int count = setup->max_keycode - first + 1;
        auto* map = xcb_get_keyboard_mapping_reply(
            conn_, xcb_get_keyboard_mapping(conn_, first, std::uint8_t(count)), nullptr);
        const auto* syms = xcb_get_keyboard_mapping_keysyms(map);
        for (int code = 0; code < count; ++code) {
            for (int level = 0; level < map->keysyms_per_keycode; ++level) {
                const auto sym = syms[code * map->keysyms_per_keycode + level];
                if (!codes_.count(sym)) {
                    codes_[sym] = std::uint8_t(first + code);
                }
            }
        }
        free(map);
    }
    ~User() { xcb_disconnect(conn_); }

    void key(std::uint32_t keysym, bool press) {
        fake(press ? XCB_KEY_PRESS : XCB_KEY_RELEASE, codes_.at(keysym));
    }
    void tap(std::uint32_t keysym) {
        key(keysym, true);
        key(keysym, false);
    }
    void button(std::uint8_t button, bool press) {
        fake(press ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, button);
    }
    void click(std::uint8_t b) {
        button(b, true);
        button(b, false);
    }
    void move(int x, int y) { fake(XCB_MOTION_NOTIFY, 0, x, y); }

    // Another program's grab of the right button.
    bool grabRightButton() {
        auto* error = xcb_request_check(
            conn_,
            xcb_grab_button_checked(
                conn_, 0, root_, XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE,
                XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE, 3, XCB_MOD_MASK_ANY));
        free(error);
        return !error;
    }
    void ungrabRightButton() {
        xcb_ungrab_button(conn_, 3, root_, XCB_MOD_MASK_ANY);
        sync();
    }

    // Holds the server for this connection alone: the server takes no other client's request
    // (it still sends every client its events) until `release`.
    void holdServer() {
        xcb_grab_server(conn_);
        sync();
    }
    void releaseServer() {
        xcb_ungrab_server(conn_);
        sync();
    }

private:
    void fake(std::uint8_t type, std::uint8_t detail, int x = 0, int y = 0) {
        xcb_test_fake_input(conn_, type, detail, XCB_CURRENT_TIME,
                            type == XCB_MOTION_NOTIFY ? root_ : XCB_NONE, std::int16_t(x),
                            std::int16_t(y), 0);
        sync();
    }
    void sync() { free(xcb_get_input_focus_reply(conn_, xcb_get_input_focus(conn_), nullptr)); }

    xcb_connection_t* conn_;
    xcb_window_t root_;
    std::map<std::uint32_t, std::uint8_t> codes_;
};

// The test app as a plain window under the pointer, with the keyboard focus.
struct App {
    App() {
        user.move(300, 250);
        // Clicked until it shows and reports the click: then it is up and under the pointer.
        bool up = false;
        for (int i = 0; i < 30 && !up; ++i) {
            user.click(3);
            up = app.waitForLine("right press", std::chrono::milliseconds(500)).has_value();
        }
        EXPECT_TRUE(up) << "the test app never got a right click";
        EXPECT_TRUE(app.waitForLine("right release"));
        leftClick(); // the window manager gives it the focus on a click
    }

    // A left click on the app, once the app has it.
    void leftClick() {
        user.click(1);
        EXPECT_TRUE(app.waitForLine("left release"));
    }

    // The right presses and releases the app got since the last call: a left click comes after
    // them. (Buttons reach an app in the order they were pressed, also when the window manager
    // holds them for a moment; keys may overtake them then.)
    std::vector<std::string> rightClicks() {
        user.click(1);
        std::vector<std::string> before;
        EXPECT_TRUE(app.waitForLine("left release", std::chrono::seconds(30), &before));
        std::vector<std::string> clicks;
        for (auto& line : before) {
            if (line.rfind("right ", 0) == 0) {
                clicks.push_back(line);
            }
        }
        return clicks;
    }

    User user;
    PeerApp app = PeerApp::startTestApp(
        {"--fill", "#336699", "--pos", "100,100", "--size", "500x400", "--title", "Under"});
};

const std::vector<std::string> aClick = {"right press", "right release"};
const std::vector<std::string> nothing = {};

bool settle(const std::function<bool()>& condition) {
    return waitUntil([&] {
        QCoreApplication::processEvents();
        return condition();
    });
}

} // namespace

TEST(RightClickInterceptorOnDesktop, TakesTheArmedClicksAndLeavesEveryOtherToTheApp) {
    App a;
    platform::input::X11RightButtonGrab grab;
    int presses = 0;
    RightClickInterceptor interceptor([&] { ++presses; }, &grab);
    EXPECT_EQ(a.rightClicks(), nothing);

    // Armed: the press and its release both stay away from the app; onPress runs once.
    interceptor.setArmed(true);
    ASSERT_TRUE(interceptor.holdsButton()) << grab.lastError();
    a.user.click(3);
    EXPECT_TRUE(settle([&] { return presses == 1 && !interceptor.swallowsNextRelease(); }));
    EXPECT_EQ(a.rightClicks(), nothing);

    // Disarmed mid-press: the release is still taken; the next click reaches the app.
    a.user.button(3, true);
    EXPECT_TRUE(settle([&] { return presses == 2; }));
    interceptor.setArmed(false);
    a.user.button(3, false);
    EXPECT_TRUE(settle([&] { return !interceptor.swallowsNextRelease(); }));
    EXPECT_EQ(a.rightClicks(), nothing);
    a.user.click(3);
    EXPECT_EQ(a.rightClicks(), aClick);

    // A press made before the arming releases to the app; the next click is taken.
    a.user.button(3, true);
    interceptor.setArmed(true);
    a.user.button(3, false);
    EXPECT_EQ(a.rightClicks(), aClick);
    a.user.click(3);
    EXPECT_TRUE(settle([&] { return presses == 3 && !interceptor.swallowsNextRelease(); }));
    EXPECT_EQ(a.rightClicks(), nothing);
    EXPECT_EQ(presses, 3);

    // Another program holds the button: the arming takes nothing and reports nothing; once it
    // lets go, the next arming takes the button.
    interceptor.setArmed(false);
    ASSERT_TRUE(a.user.grabRightButton());
    interceptor.setArmed(true);
    EXPECT_FALSE(interceptor.holdsButton());
    EXPECT_EQ(grab.lastError(), "another program holds the right mouse button");
    a.user.click(3);
    a.user.ungrabRightButton();
    EXPECT_EQ(a.rightClicks(), nothing); // the other program got it
    QCoreApplication::processEvents();
    EXPECT_EQ(presses, 3);
    interceptor.setArmed(false);
    interceptor.setArmed(true);
    EXPECT_TRUE(interceptor.holdsButton());
    a.user.click(3);
    EXPECT_TRUE(settle([&] { return presses == 4; }));

    // Left clicks never come here.
    a.leftClick();
    EXPECT_EQ(a.rightClicks(), nothing);
    QCoreApplication::processEvents();
    EXPECT_EQ(presses, 4);
}

TEST(ShortcutsOnDesktop, EveryGestureThroughTheRealListener) {
    App a;
    OverlaysHarness h;
    platform::input::XInputEventSource listener;
    capture::InputEventTap tap(listener);
    platform::input::XITouchContactSource touches;
    QObject home;
    capture::TrackpadInputMonitor trackpad(touches, platform::SystemClock::shared(), &home);
    platform::input::X11RightButtonGrab grab;
    DockShortcuts dock;
    int toggles = 0;
    int asks = 0;
    int dockEscapes = 0;
    dock.toggle = [&] { ++toggles; };
    dock.ask = [&] { ++asks; };
    dock.dismissOpenItem = [&] { ++dockEscapes; };
    auto host = std::make_unique<CursorInteractionMonitorHost>(
        *h.cursor, dock,
        CursorInteractionMonitor::Dependencies{&tap, &trackpad, &grab, [] { return true; }, nullptr,
                                               nullptr});
    // As the card host arms it: the icon up, no card open.
    auto update = [&] {
        host->update(true, h.cursor->isInvoked() && !h.cursor->isDetailPresented() &&
                               !h.cursor->isLooking());
    };
    update();
    ASSERT_TRUE(host->monitor().subscribed()) << listener.lastError();
    EXPECT_FALSE(trackpad.running()) << "the test desktop's devices report no touches";
    // Every event before an Alt double tap has been handled once the dock's Ask counts it.
    auto barrier = [&] {
        const int before = asks;
        a.user.tap(altL);
        a.user.tap(altL);
        EXPECT_TRUE(settle([&] { return asks == before + 1; }));
    };

    // The logo key twice: the dock toggles once.
    a.user.tap(superL);
    a.user.tap(superL);
    EXPECT_TRUE(settle([&] { return toggles == 1; }));
    // The logo key, a letter, the logo key: none.
    a.user.tap(superL);
    a.user.tap(letterA);
    a.user.tap(superL);
    barrier();
    EXPECT_EQ(toggles, 1);

    // A live suggestion beside the pointer: a left click with the mouse opens no card.
    auto s = offer("s1");
    h.know(s.operationPoint);
    h.cursor->showLiveSuggestion(s);
    update();
    a.leftClick();
    barrier();
    EXPECT_TRUE(settle([&] { return host->monitor().pendingChecks() == 0; }));
    EXPECT_FALSE(h.cursor->isDetailPresented());

    // A right click opens the card and never reaches the app.
    a.user.button(3, true);
    EXPECT_TRUE(settle([&] { return h.cursor->isDetailPresented(); }));
    update(); // the card is open: disarmed, the release still taken
    EXPECT_FALSE(grab.grabbed());
    a.user.button(3, false);
    EXPECT_EQ(a.rightClicks(), nothing);
    // With the card open a right click reaches the app.
    a.user.click(3);
    EXPECT_EQ(a.rightClicks(), aClick);

    // Escape held: the card is dismissed, then the dock's card, once.
    a.user.key(escapeKey, true);
    a.user.key(escapeKey, true); // the key repeats
    a.user.key(escapeKey, false);
    barrier();
    EXPECT_FALSE(h.cursor->isInvoked());
    EXPECT_EQ(h.lastOutcome(), "escape");
    EXPECT_EQ(dockEscapes, 1);
    update();

    // The host's end gives the button and the listener back.
    h.cursor->showLiveSuggestion(offer("s2"));
    update();
    EXPECT_TRUE(grab.grabbed());
    host.reset();
    EXPECT_FALSE(grab.grabbed());
    EXPECT_FALSE(tap.installed());
    a.user.click(3);
    EXPECT_EQ(a.rightClicks(), aClick);
}

namespace {

// How often this process's input listener thread has been put on a CPU (its schedstat's count
// of runs): once for each time it woke.
std::uint64_t listenerRuns() {
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const auto& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        std::ifstream comm(tasks.filePath(task + "/comm").toStdString());
        std::string name;
        std::getline(comm, name);
        if (name != "observer.input-") {
            continue;
        }
        std::ifstream sched(tasks.filePath(task + "/schedstat").toStdString());
        std::uint64_t onCpu = 0, waited = 0, runs = 0;
        sched >> onCpu >> waited >> runs;
        return runs;
    }
    return 0;
}

} // namespace

// A pointer moving with no button held wakes the listener no more than a few times (it selects
// no motion then); a drag with the left button reports its motions, and after the release the
// motion is let go again.
TEST(InputListenerOnDesktop, WakesForPointerMotionOnlyWhileTheLeftButtonDrags) {
    App a;
    platform::input::XInputEventSource listener;
    std::atomic<int> flags{0}, downs{0}, ups{0}, drags{0};
    using platform::input::InputEventType;
    ASSERT_TRUE(listener.start([&](platform::input::InputEvent&& e) {
        flags += e.type == InputEventType::flagsChanged;
        downs += e.type == InputEventType::leftMouseDown;
        ups += e.type == InputEventType::leftMouseUp;
        drags += e.type == InputEventType::leftMouseDragged;
    })) << listener.lastError();
    // Every event before a tap of Shift has been handled once both its changes arrived.
    auto barrier = [&] {
        const int before = flags;
        a.user.tap(shiftL);
        return waitUntil([&] { return flags >= before + 2; });
    };
    auto movesWithoutAButton = [&] {
        ASSERT_TRUE(barrier());
        const auto before = listenerRuns();
        for (int i = 0; i < 100; ++i) {
            a.user.move(150 + i * 3, 200 + i % 5);
        }
        ASSERT_TRUE(barrier());
        EXPECT_LT(listenerRuns() - before, 20u)
            << "the listener woke for motion with no button held";
    };
    movesWithoutAButton();
    EXPECT_EQ(drags, 0);

    a.user.move(300, 250);
    a.user.button(1, true);
    ASSERT_TRUE(waitUntil([&] { return downs == 1; }));
    // Once the drag's first motion is reported the server has the listener's selection of
    // motion, so every motion after it raises an event of its own.
    a.user.move(304, 250);
    ASSERT_TRUE(waitUntil([&] { return drags >= 1; })) << "the drag's start was not reported";
    const int first = drags;
    for (int i = 2; i <= 20; ++i) {
        a.user.move(300 + i * 4, 250);
    }
    a.user.button(1, false);
    ASSERT_TRUE(waitUntil([&] { return ups == 1; }));
    EXPECT_GE(drags - first, 19) << "the drag's motions were not reported (" << first
                                 << " drags before them, " << drags << " in all)";

    const int dragged = drags;
    movesWithoutAButton();
    EXPECT_EQ(drags, dragged) << "motion after the release was reported as a drag";
    listener.stop();
}

// The listener selects motion only once it has read the press, and the server may run the drag
// before it takes that selection (it orders no two clients' requests; here another client holds
// the server meanwhile). The drag is still reported, to where the pointer went: as one motion
// when the button is still down by then, else just before the release.
TEST(InputListenerOnDesktop, ReportsADragTheServerRanBeforeTakingTheSelectionOfMotion) {
    App a;
    platform::input::XInputEventSource listener;
    std::mutex mutex;
    std::vector<platform::input::InputEvent> heard;
    using platform::input::InputEventType;
    ASSERT_TRUE(listener.start([&](platform::input::InputEvent&& e) {
        std::lock_guard lock(mutex);
        heard.push_back(std::move(e));
    })) << listener.lastError();
    auto count = [&](InputEventType type) {
        std::lock_guard lock(mutex);
        return std::count_if(heard.begin(), heard.end(),
                             [&](const auto& e) { return e.type == type; });
    };
    auto lastDragAt = [&](double x, double y) {
        std::lock_guard lock(mutex);
        const auto drag = std::find_if(heard.rbegin(), heard.rend(), [](const auto& e) {
            return e.type == InputEventType::leftMouseDragged;
        });
        return drag != heard.rend() && drag->x == x && drag->y == y;
    };
    // The held server is let go also when a step fails.
    struct Held {
        User& user;
        bool on = false;
        void hold() {
            user.holdServer();
            on = true;
        }
        void release() {
            if (std::exchange(on, false)) {
                user.releaseServer();
            }
        }
        ~Held() { release(); }
    };
    // The listener's recording of the buttons starts when the server gets round to it; until
    // then a press is placed where the pointer is once the press is read. A press made while the
    // server is held, and moved away from, shows which placed it.
    auto recording = [&] {
        Held held{a.user};
        held.hold();
        a.user.move(300, 250);
        a.user.button(1, true);
        a.user.move(330, 250);
        a.user.button(1, false);
        held.release();
        const bool heardUp = waitUntil([&] { return count(InputEventType::leftMouseUp) == 1; });
        std::lock_guard lock(mutex);
        const bool placed = heardUp && heard.front().type == InputEventType::leftMouseDown &&
                            heard.front().x == 300;
        heard.clear();
        return placed;
    };
    ASSERT_TRUE(waitUntil(recording)) << "the server never placed the listener's presses";

    for (const bool releasedWhileHeld : {false, true}) {
        SCOPED_TRACE(releasedWhileHeld ? "the drag is over when the server is let go"
                                       : "the button is down when the server is let go");
        a.user.move(300, 250);
        Held held{a.user};
        held.hold();
        a.user.button(1, true);
        // Whenever the listener reads the press and asks for motion, the server takes that only
        // once it is let go, after the drag.
        for (int i = 1; i <= 10; ++i) {
            a.user.move(300 + i * 4, 250);
        }
        if (releasedWhileHeld) {
            a.user.button(1, false);
        }
        held.release();
        if (!releasedWhileHeld) {
            EXPECT_TRUE(waitUntil([&] { return lastDragAt(340, 250); }))
                << "the drag made before the selection was not reported while the button was down";
            a.user.button(1, false);
        }
        ASSERT_TRUE(waitUntil([&] { return count(InputEventType::leftMouseUp) == 1; }));

        std::lock_guard lock(mutex);
        std::string kinds;
        for (const auto& e : heard) {
            kinds += e.type == InputEventType::leftMouseDown      ? "down"
                     : e.type == InputEventType::leftMouseDragged ? " drag"
                     : e.type == InputEventType::leftMouseUp      ? " up"
                                                                  : " other";
        }
        EXPECT_TRUE(std::regex_match(kinds, std::regex("down( drag)+ up"))) << "heard: " << kinds;
        if (heard.size() >= 3) {
            const auto& up = heard.back();
            const auto& lastDrag = heard[heard.size() - 2];
            EXPECT_EQ(up.x, 340);
            EXPECT_EQ(lastDrag.x, 340) << "the drag did not end where the pointer went";
            EXPECT_EQ(lastDrag.y, 250);
            EXPECT_EQ(lastDrag.eventNumber, heard.front().eventNumber);
            EXPECT_EQ(lastDrag.pressure, 1);
        }
        heard.clear();
    }
    listener.stop();
}

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    return torvane::testing::runDesktopTests(argc, argv);
}

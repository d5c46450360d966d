// The global shortcuts over a simulated listener, touch devices and right button, on the pointer
// overlay's model of the overlays' harness: the gestures in each state, what of an event leaves
// the listener's thread, the monitor's runs, and the right-click interceptor under the desktop's
// rules for presses and releases.

#include "Torvane/overlays/pointer/CursorInteractionMonitor.h"

#include "Torvane/capture/TrackpadInputMonitor.h"
#include "Torvane/overlays/pointer/RightClickInterceptor.h"
#include "platform/clock/Clock.h"
#include "tests/Torvane/overlays/OverlaysHarness.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

using namespace torvane;
using namespace torvane::overlays;
using namespace torvane::overlays::testing;
using platform::input::InputEvent;
using platform::input::InputEventType;
using platform::input::SimulatedInputSource;
using platform::input::SimulatedRightButtonGrab;
using platform::input::SimulatedTouchContactSource;
namespace flags = platform::input::modifierFlags;

namespace {

InputEvent modifiers(std::uint64_t held) {
    InputEvent e;
    e.type = InputEventType::flagsChanged;
    e.flags = held;
    e.keyCode = 133;
    e.keysym = 0xffeb; // Super_L
    return e;
}

InputEvent key(std::uint32_t keysym, std::uint32_t keyCode, std::string text = {},
               bool repeat = false) {
    InputEvent e;
    e.type = InputEventType::keyDown;
    e.keysym = keysym;
    e.keyCode = keyCode;
    e.text = std::move(text);
    e.isRepeat = repeat;
    return e;
}

InputEvent escape(bool repeat = false) {
    return key(0xff1b, 9, "\x1b", repeat);
}

InputEvent ofType(InputEventType type) {
    InputEvent e;
    e.type = type;
    return e;
}

// The monitor over simulated devices, with the dock's hooks counted.
struct Shortcuts {
    explicit Shortcuts(OverlaysHarness& h, bool trusted = true)
        : trusted(trusted) {
        dock.toggle = [this] { ++toggles; };
        dock.ask = [this] { ++asks; };
        dock.dismissOpenItem = [this] { ++dockEscapes; };
        host = std::make_unique<CursorInteractionMonitorHost>(
            *h.cursor, dock,
            CursorInteractionMonitor::Dependencies{
                &tap, &trackpad, &grab, [this] { return this->trusted; }, &clock, timers});
    }
    ~Shortcuts() { host.reset(); }

    CursorInteractionMonitor& monitor() { return host->monitor(); }

    // An event of the desktop at the clock's time `at` (seconds from the start), handed on from
    // the listener's thread and handled on this one.
    void at(double seconds, const InputEvent& event) {
        clock.advance(1000 + seconds - clock.now());
        ASSERT_TRUE(listener.post(event));
        QCoreApplication::processEvents();
    }
    void frame(std::uint64_t device, int fingers) {
        std::thread([&] { touches.frame(device, fingers); }).join();
        QCoreApplication::processEvents();
    }
    void wait(std::chrono::milliseconds ms) {
        timers->advance(ms);
        QCoreApplication::processEvents();
    }

    bool trusted;
    SimulatedInputSource listener;
    capture::InputEventTap tap{listener};
    SimulatedTouchContactSource touches;
    platform::ManualClock clock{1000};
    QObject home;
    capture::TrackpadInputMonitor trackpad{touches, clock, &home};
    SimulatedRightButtonGrab grab;
    std::shared_ptr<runtime::ManualTimerSource> timers =
        std::make_shared<runtime::ManualTimerSource>();
    DockShortcuts dock;
    int toggles = 0;
    int asks = 0;
    int dockEscapes = 0;
    std::unique_ptr<CursorInteractionMonitorHost> host;
};

// Puts a live suggestion beside the pointer, a new one each time.
void iconUp(OverlaysHarness& h) {
    static int made = 0;
    auto s = offer("s" + std::to_string(++made));
    h.know(s.operationPoint);
    h.cursor->showLiveSuggestion(s);
    ASSERT_TRUE(h.cursor->isInvoked());
}

} // namespace

TEST(CursorInteractionMonitor, TheKeyboardGesturesInEachState) {
    struct Step {
        double at;
        InputEvent event;
    };
    struct Case {
        const char* name;
        bool icon;
        bool walkthrough;
        std::vector<Step> steps;
        int toggles;
        int asks;
        int dockEscapes;
        bool iconStays;
    };
    const auto command = modifiers(flags::command);
    const auto option = modifiers(flags::option);
    const auto none = modifiers(0);
    const Case cases[] = {
        {"Command twice within 0.45 s toggles once; a third press does not",
         false,
         false,
         {{0, command}, {0.1, none}, {0.3, command}, {0.35, none}, {0.4, command}},
         1,
         0,
         0,
         true},
        {"Command, a letter, Command: none",
         false,
         false,
         {{0, command}, {0.05, none}, {0.1, key('a', 38, "a")}, {0.2, command}},
         0,
         0,
         0,
         true},
        {"Command held with Shift does not count",
         false,
         false,
         {{0, modifiers(flags::command | flags::shift)},
          {0.1, modifiers(flags::shift)},
          {0.2, modifiers(flags::command | flags::shift)}},
         0,
         0,
         0,
         true},
        {"Command 0.5 s apart: none",
         false,
         false,
         {{0, command}, {0.1, none}, {0.5, command}},
         0,
         0,
         0,
         true},
        {"Option twice opens the dock's Ask",
         true,
         false,
         {{0, option}, {0.1, none}, {0.2, option}},
         0,
         1,
         0,
         true},
        {"a held Escape acts once: the pointer item, then the dock's card",
         true,
         false,
         {{0, escape()}, {0.5, escape(true)}, {0.6, escape(true)}},
         0,
         0,
         1,
         false},
        {"Escape with no icon up: only the dock's card",
         false,
         false,
         {{0, escape()}},
         0,
         0,
         1,
         true},
        {"during the walkthrough nothing acts",
         true,
         true,
         {{0, command},
          {0.1, none},
          {0.2, command},
          {0.25, none},
          {0.3, option},
          {0.35, none},
          {0.4, option},
          {0.5, escape()}},
         0,
         0,
         0,
         true},
        {"Escape is its symbol, not a key code",
         true,
         false,
         {{0, key('q', 9, "q")}, {0.1, key('w', 53, "w")}},
         0,
         0,
         0,
         true},
        {"a left click with a mouse opens no card; key releases and scrolling do nothing",
         true,
         false,
         {{0, ofType(InputEventType::leftMouseDown)},
          {0.05, ofType(InputEventType::leftMouseUp)},
          {0.1, ofType(InputEventType::scrollWheel)},
          {0.2, ofType(InputEventType::keyUp)}},
         0,
         0,
         0,
         true},
    };
    for (const auto& c : cases) {
        OverlaysHarness h;
        if (c.icon) {
            iconUp(h);
        }
        h.cursor->suspendsShortcuts = c.walkthrough;
        Shortcuts s(h);
        s.host->update(true, false);
        ASSERT_TRUE(s.monitor().subscribed()) << c.name;
        for (const auto& step : c.steps) {
            s.at(step.at, step.event);
        }
        s.wait(std::chrono::milliseconds(100)); // past any three-finger check
        EXPECT_EQ(s.toggles, c.toggles) << c.name;
        EXPECT_EQ(s.asks, c.asks) << c.name;
        EXPECT_EQ(s.dockEscapes, c.dockEscapes) << c.name;
        EXPECT_EQ(h.cursor->isInvoked(), c.icon && c.iconStays) << c.name;
        EXPECT_FALSE(h.cursor->isDetailPresented()) << c.name;
        if (c.icon && !c.iconStays) {
            EXPECT_EQ(h.lastOutcome(), "escape") << c.name;
        }
    }
}

TEST(CursorInteractionMonitor, WithoutTheDockItsGesturesDoNothing) {
    OverlaysHarness h;
    iconUp(h);
    Shortcuts s(h);
    s.dock = {}; // the dock has not filled its hooks
    s.host->update(true, false);
    for (const auto& e :
         {modifiers(flags::command), modifiers(0), modifiers(flags::command), modifiers(0),
          modifiers(flags::option), modifiers(0), modifiers(flags::option)}) {
        s.at(0.1, e);
    }
    s.at(0.2, escape());
    // The pointer's half of Escape still acts.
    EXPECT_FALSE(h.cursor->isInvoked());
}

TEST(CursorInteractionMonitor, ThreeFingersOpenTheCardOnlyWhileTheIconIsUp) {
    OverlaysHarness h;
    Shortcuts s(h);
    s.host->update(true, false);

    // No icon: a tap and a click with three fingers open nothing.
    s.frame(1, 3);
    s.frame(1, 0);
    s.frame(1, 3);
    s.at(0.1, ofType(InputEventType::leftMouseDown));
    s.wait(std::chrono::milliseconds(30));
    s.frame(1, 0);
    EXPECT_FALSE(h.cursor->isDetailPresented());

    // A three-finger tap.
    iconUp(h);
    s.frame(1, 3);
    s.frame(1, 0);
    EXPECT_TRUE(h.cursor->isDetailPresented());
    h.cursor->dismissOverlay(contracts::OverlayDismissMethod::escape);

    // A click with three fingers resting: checked 30 ms after the press, not before.
    iconUp(h);
    s.frame(2, 3);
    s.at(1.0, ofType(InputEventType::leftMouseDown));
    s.wait(std::chrono::milliseconds(29));
    EXPECT_FALSE(h.cursor->isDetailPresented());
    s.wait(std::chrono::milliseconds(1));
    EXPECT_TRUE(h.cursor->isDetailPresented());
    s.frame(2, 0);
    h.cursor->dismissOverlay(contracts::OverlayDismissMethod::escape);

    // A click with two fingers, and a click whose check is cancelled by a stop.
    iconUp(h);
    s.frame(3, 2);
    s.at(2.0, ofType(InputEventType::leftMouseDown));
    s.wait(std::chrono::milliseconds(30));
    s.frame(3, 3);
    s.at(3.0, ofType(InputEventType::leftMouseDown));
    s.host->update(false, false);
    s.wait(std::chrono::milliseconds(30));
    EXPECT_FALSE(h.cursor->isDetailPresented());
}

TEST(CursorInteractionMonitor, RunsOnlyWhenTrustedAndStartsFreshEachTime) {
    OverlaysHarness h;
    Shortcuts s(h, false);
    s.host->update(true, false);
    EXPECT_FALSE(s.monitor().started()) << "without accessibility trust";
    EXPECT_EQ(s.listener.starts(), 0);

    s.trusted = true;
    s.host->update(true, false);
    s.host->update(true, false);
    EXPECT_TRUE(s.monitor().started());
    EXPECT_EQ(s.tap.subscriberCount(), 1u);

    // Disabled and enabled again: the subscription is given back and taken again, the first
    // tap is forgotten, and what the listener handed on before the stop is dropped.
    s.at(0, modifiers(flags::command));
    s.at(0.05, modifiers(0));
    ASSERT_TRUE(s.listener.post(modifiers(flags::command))); // queued, not yet handled
    s.host->update(false, false);
    EXPECT_EQ(s.tap.subscriberCount(), 0u);
    EXPECT_FALSE(s.listener.running());
    s.host->update(true, false);
    EXPECT_EQ(s.listener.starts(), 2);
    QCoreApplication::processEvents();
    s.at(0.2, modifiers(0));
    s.at(0.3, modifiers(flags::command));
    EXPECT_EQ(s.toggles, 0);
    s.at(0.35, modifiers(0));
    s.at(0.4, modifiers(flags::command));
    EXPECT_EQ(s.toggles, 1);

    // A listener that cannot be installed: started all the same, the touchpad's taps still come.
    s.host->update(false, false);
    s.listener.setAvailable(false);
    s.host->update(true, false);
    EXPECT_TRUE(s.monitor().started());
    EXPECT_FALSE(s.monitor().subscribed());
    iconUp(h);
    s.frame(1, 3);
    s.frame(1, 0);
    EXPECT_TRUE(h.cursor->isDetailPresented());

    // The host's end gives everything back.
    s.listener.setAvailable(true);
    s.host->update(false, false);
    s.host->update(true, true);
    EXPECT_EQ(s.tap.subscriberCount(), 1u);
    EXPECT_TRUE(s.grab.grabbed());
    s.host.reset();
    EXPECT_EQ(s.tap.subscriberCount(), 0u);
    EXPECT_FALSE(s.grab.grabbed());
}

TEST(CursorInteractionMonitor, OnlyAGesturesFactsLeaveTheListenersThread) {
    // Keys that differ in code, symbol and text hand on the same facts; only Escape's symbol
    // is told apart.
    const std::pair<InputEvent, std::optional<ShortcutEvent>> table[] = {
        {key('a', 38, "a"), ShortcutEvent{InputEventType::keyDown, 0, false, false}},
        {key('z', 52, "z", true), ShortcutEvent{InputEventType::keyDown, 0, false, true}},
        {key(0xff1b, 9, "\x1b"), ShortcutEvent{InputEventType::keyDown, 0, true, false}},
        {key(0xff1b, 66, {}, true), ShortcutEvent{InputEventType::keyDown, 0, true, true}},
        {key('q', 9, "q"), ShortcutEvent{InputEventType::keyDown, 0, false, false}},
        {modifiers(flags::option | flags::shift),
         ShortcutEvent{InputEventType::flagsChanged, flags::option | flags::shift, false, false}},
        {ofType(InputEventType::leftMouseDown),
         ShortcutEvent{InputEventType::leftMouseDown, 0, false, false}},
        {ofType(InputEventType::keyUp), std::nullopt},
        {ofType(InputEventType::rightMouseDown), std::nullopt},
        {ofType(InputEventType::leftMouseDragged), std::nullopt},
        {ofType(InputEventType::scrollWheel), std::nullopt},
    };
    for (const auto& [event, expected] : table) {
        EXPECT_EQ(shortcutEventOf(event), expected)
            << "type " << int(event.type) << ", keysym " << event.keysym;
    }

    // Typing is handled on this thread without a trace in the log.
    static std::mutex logged;
    static std::vector<std::string> messages;
    OverlaysHarness h;
    iconUp(h);
    Shortcuts s(h);
    s.host->update(true, false);
    auto previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& message) {
            std::lock_guard lock(logged);
            messages.push_back(message.toStdString());
        });
    for (const auto& e : {key('s', 39, "s"), key('e', 26, "e"), key('e', 26, "e", true),
                          modifiers(flags::control), key('c', 54, "\x03"), modifiers(0)}) {
        s.at(0.1, e);
    }
    qInstallMessageHandler(previous);
    EXPECT_TRUE(h.cursor->isInvoked());
    std::lock_guard lock(logged);
    EXPECT_TRUE(messages.empty()) << messages.front();
}

TEST(RightClickInterceptor, TakesTheClicksMeantForTheCardAndLeavesTheRest) {
    enum class Step { arm, disarm, press, release, refuse, allow };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        int presses;   // onPress runs
        int appEvents; // presses and releases that reached the app
        int grabs;
        bool holds; // the button is held at the end
    };
    using enum Step;
    const Case cases[] = {
        {"armed: a click's press and release both drop, onPress runs once",
         {arm, press, release},
         1,
         0,
         1,
         true},
        {"a disarm mid-press still drops the release, then clicks reach the app",
         {arm, press, disarm, release, press, release},
         1,
         2,
         1,
         false},
        {"a press made before arming releases to the app; the next click is taken",
         {press, arm, release, press, release},
         1,
         2,
         1,
         true},
        {"two clicks while armed: onPress twice, all four dropped",
         {arm, press, release, press, release},
         2,
         0,
         1,
         true},
        {"arming twice and disarming twice change nothing the second time",
         {arm, arm, disarm, disarm, press, release},
         0,
         2,
         1,
         false},
        {"a refused grab leaves clicks alone; arming again after a disarm tries again",
         {refuse, arm, press, release, allow, arm, press, release, disarm, arm, press, release},
         1,
         4,
         1,
         true},
    };
    for (const auto& c : cases) {
        SimulatedRightButtonGrab grab;
        int presses = 0;
        RightClickInterceptor interceptor([&] { ++presses; }, &grab);
        for (auto step : c.steps) {
            switch (step) {
            case arm:
                interceptor.setArmed(true);
                break;
            case disarm:
                interceptor.setArmed(false);
                break;
            case press:
                grab.press();
                break;
            case release:
                grab.release();
                break;
            case refuse:
                grab.setRefused(true);
                break;
            case allow:
                grab.setRefused(false);
                break;
            }
        }
        EXPECT_EQ(presses, c.presses) << c.name;
        EXPECT_EQ(grab.appEvents(), c.appEvents) << c.name;
        EXPECT_EQ(grab.grabs(), c.grabs) << c.name;
        EXPECT_EQ(interceptor.holdsButton(), c.holds) << c.name;
        EXPECT_FALSE(interceptor.swallowsNextRelease()) << c.name;
    }
}

TEST(RightClickInterceptor, OpeningTheCardDisarmsItAndTheReleaseStillDrops) {
    // As the card host does: the card opens in onPress, which disarms the interceptor.
    SimulatedRightButtonGrab grab;
    int presses = 0;
    auto interceptor = std::make_unique<RightClickInterceptor>(std::function<void()>{}, &grab);
    interceptor = std::make_unique<RightClickInterceptor>(
        [&] {
            ++presses;
            interceptor->setArmed(false);
        },
        &grab);
    interceptor->setArmed(true);
    EXPECT_EQ(grab.press(), SimulatedRightButtonGrab::Receiver::grab);
    EXPECT_FALSE(interceptor->holdsButton());
    EXPECT_TRUE(interceptor->swallowsNextRelease());
    EXPECT_EQ(grab.release(), SimulatedRightButtonGrab::Receiver::grab);
    EXPECT_FALSE(interceptor->swallowsNextRelease());
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(grab.press(), SimulatedRightButtonGrab::Receiver::app);
    grab.release();

    // Its end, armed, gives the button back.
    interceptor->setArmed(true);
    EXPECT_TRUE(grab.grabbed());
    interceptor.reset();
    EXPECT_FALSE(grab.grabbed());
    EXPECT_EQ(grab.press(), SimulatedRightButtonGrab::Receiver::app);
}

TEST(RightClickInterceptor, ARightClickOpensTheCardOfTheIconThroughTheMonitor) {
    OverlaysHarness h;
    iconUp(h);
    Shortcuts s(h);
    // The host arms it while the icon is up with no card open, and disarms it once it opens.
    s.host->update(true, true);
    EXPECT_EQ(s.grab.press(), SimulatedRightButtonGrab::Receiver::grab);
    EXPECT_TRUE(h.cursor->isDetailPresented());
    s.host->update(true, false);
    EXPECT_EQ(s.grab.release(), SimulatedRightButtonGrab::Receiver::grab);
    EXPECT_EQ(s.grab.appEvents(), 0);
    // A right click with the card open reaches the app.
    EXPECT_EQ(s.grab.press(), SimulatedRightButtonGrab::Receiver::app);
    s.grab.release();
}

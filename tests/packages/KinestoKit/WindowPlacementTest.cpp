// The launch focus guard, the quiet restore, the occlusion keep-alive and the agent display on
// the simulated input desktop: what each does to the user's and the target's windows, and that
// every wait ends.

#include "InputSupport.h"
#include "KinestoKit/input/AgentDisplay.h"
#include "KinestoKit/input/LaunchFocusGuard.h"
#include "KinestoKit/input/QuietWindowRestore.h"
#include "KinestoKit/input/WindowOcclusionKeepAlive.h"
#include "platform/desktop/DesktopBackends.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>

using namespace kinesto;
using namespace kinesto::testing;
using torvane::platform::input::PostError;
namespace Mod = torvane::platform::input::Modifier;
namespace win = torvane::platform::windows;
using Kind = ComputerUseError::Kind;
using Step = LaunchFocusStep::Kind;

TEST(LaunchFocusGuard, DecidesEachActivation) {
    struct Case {
        std::optional<ax::ProcessID> focused;
        bool switching;
        LaunchFocusStep step;
    };
    // Launched 10, previous 20.
    const std::vector<Case> cases = {
        {std::nullopt, false, {Step::wait, 0}},
        {10, false, {Step::handBack, 20}},
        {10, true, {Step::stop, 0}},
        {20, true, {Step::wait, 0}},
        {30, false, {Step::follow, 30}},
    };
    for (auto& c : cases) {
        EXPECT_EQ(launchFocusStep(c.focused, 10, 20, c.switching), c.step)
            << c.focused.value_or(-1) << " " << c.switching;
    }
    // The same app launched and previous hands back to itself.
    EXPECT_EQ(launchFocusStep(10, 10, 10, false), (LaunchFocusStep{Step::handBack, 10}));
}

namespace {

// The user's window 1 (pid 20), the launched app's window 2 (pid 10), a third app's 3 (30).
struct GuardDesk : Desk {
    GuardDesk() {
        input.addWindow(1, {20, {0, 0, 400, 300}});
        input.addWindow(2, {10, {50, 50, 400, 300}});
        input.addWindow(3, {30, {90, 90, 400, 300}});
        input.userActivates(1);
    }
};

} // namespace

TEST(LaunchFocusGuard, HandsTheFrontBackFollowsTheUserAndStepsAsideWhenTheUserChooses) {
    {
        GuardDesk desk;
        LaunchFocusGuard::protect(10, 20, desk.services());
        desk.input.userActivates(2); // the launched app comes forward by itself
        EXPECT_EQ(desk.input.activeWindow(), 1u);
        desk.input.userActivates(3); // the user moves to a third app
        desk.input.userActivates(2); // the launched app comes forward again
        EXPECT_EQ(desk.input.activeWindow(), 3u);
    }
    struct Switch {
        std::string how;
        std::uint32_t modifiers;
        std::optional<double> sinceClick;
        bool switching;
    };
    const std::vector<Switch> switches = {
        {"click just now", 0, 0.2, true},
        {"click long ago", 0, 0.6, false},
        {"Super held", Mod::super, std::nullopt, true},
        {"Alt held", Mod::alt, std::nullopt, true},
        {"Shift held", Mod::shift, std::nullopt, false},
    };
    for (auto& s : switches) {
        GuardDesk desk;
        LaunchFocusGuard::protect(10, 20, desk.services());
        desk.input.setHeldModifiers(s.modifiers);
        desk.input.setSecondsSinceLeftMouseDown(s.sinceClick);
        desk.input.userActivates(2);
        EXPECT_EQ(desk.input.activeWindow(), s.switching ? 2u : 1u) << s.how;
        // Once the user chose the app, later activations are left alone.
        desk.input.setHeldModifiers(0);
        desk.input.setSecondsSinceLeftMouseDown(std::nullopt);
        desk.input.userActivates(1);
        desk.input.userActivates(2);
        EXPECT_EQ(desk.input.activeWindow(), s.switching ? 2u : 1u) << s.how;
    }
    // After the guard's time it is gone.
    GuardDesk desk;
    LaunchFocusGuard::protect(10, 20, desk.services());
    EXPECT_EQ(desk.input.watcherCount(), 1u);
    desk.clock.advance(LaunchFocusGuard::duration);
    desk.input.userActivates(2);
    EXPECT_EQ(desk.input.activeWindow(), 2u);
    EXPECT_EQ(desk.input.watcherCount(), 0u);
}

TEST(LaunchFocusGuard, EndsWithItsDesktopAndTouchesNoOtherDesktop) {
    // A guard whose desktop and clock are gone is never reached again when the next one starts.
    auto gone = std::make_unique<GuardDesk>();
    LaunchFocusGuard::protect(10, 20, gone->services());
    gone.reset();

    GuardDesk first;
    GuardDesk second;
    LaunchFocusGuard::protect(10, 20, first.services());
    LaunchFocusGuard::protect(10, 20, second.services());
    // The time is up on the first desktop only; a guard starting on the second leaves the
    // first's alone, and that one lets go at its own next activation.
    first.clock.advance(LaunchFocusGuard::duration);
    LaunchFocusGuard::protect(10, 20, second.services());
    EXPECT_EQ(first.input.watcherCount(), 1u);
    EXPECT_EQ(second.input.watcherCount(), 2u);
    first.input.userActivates(2);
    EXPECT_EQ(first.input.activeWindow(), 2u);
    EXPECT_EQ(first.input.watcherCount(), 0u);
    // An expired guard that saw no activation lets go when the next one starts on its desktop.
    second.clock.advance(LaunchFocusGuard::duration);
    LaunchFocusGuard::protect(10, 20, second.services());
    EXPECT_EQ(second.input.watcherCount(), 1u);
    second.input.userActivates(2);
    EXPECT_EQ(second.input.activeWindow(), 1u);
}

TEST(QuietWindowRestore, PlacesTheWindowOverTheUsersAndKeepsTheUserInFront) {
    EXPECT_EQ(quietRestorePosition({600, 400}, {100, 50, 1000, 800}), (ax::Point{300, 250}));
    EXPECT_EQ(quietRestorePosition({1200, 400}, {100, 50, 1000, 800}), (ax::Point{100, 250}));
    EXPECT_EQ(quietRestorePosition({600, 900}, {100, 50, 1000, 800}), (ax::Point{300, 50}));

    Desk desk;
    desk.input.addWindow(1, {20, {100, 50, 1000, 800}});
    desk.input.addWindow(2, {10, {0, 0, 600, 400}, true});
    desk.input.userActivates(1);
    desk.windows.setFrontmostPID(20);
    // The restored app takes the front as it comes back; the guard gives it back.
    const auto start = desk.clock.now();
    QuietWindowRestore::restore(2, {"Target", std::nullopt, 10, {}}, desk.services());
    auto target = desk.input.window(2);
    EXPECT_FALSE(target->minimized);
    EXPECT_EQ(target->frame.x, 300);
    EXPECT_EQ(target->frame.y, 250);
    EXPECT_EQ(desk.input.activeWindow(), 1u);
    // The user's window was raised again through the whole watch, which ended on time.
    auto raises = desk.input.activations();
    EXPECT_GE(std::count(raises.begin(), raises.end(), 1u), 50);
    EXPECT_NEAR(desk.clock.now() - start, QuietWindowRestore::raiseDuration, 0.03);
}

TEST(QuietWindowRestore, LeavesTheWindowsAloneForAnAppInFrontAndNamesARefusal) {
    Desk desk;
    desk.input.addWindow(2, {10, {0, 0, 600, 400}, true});
    desk.windows.setFrontmostPID(10);
    const auto start = desk.clock.now();
    QuietWindowRestore::restore(2, {"Target", std::nullopt, 10, {}}, desk.services());
    EXPECT_EQ(desk.input.window(2)->frame.x, 0);
    EXPECT_FALSE(desk.input.window(2)->minimized);
    EXPECT_EQ(desk.input.watcherCount(), 0u);
    EXPECT_NEAR(desk.clock.now() - start, QuietWindowRestore::raiseDuration, 0.03);

    Desk refused;
    refused.input.addWindow(1, {20, {0, 0, 100, 100}});
    refused.input.addWindow(2, {10, {0, 0, 600, 400}, true});
    refused.input.userActivates(1);
    refused.windows.setFrontmostPID(20);
    refused.input.failUnminimize(
        PostError{PostError::Kind::unreachable, "window 2 does not exist"});
    TimingLines lines;
    expectError(
        [&] {
            QuietWindowRestore::restore(2, {"Target", std::nullopt, 10, {}}, refused.services());
        },
        Kind::stateUnavailable, "could not restore the minimized window (window 2 does not exist)");
    EXPECT_EQ(lines.labels(), std::vector<std::string>{"quiet_restore.restore"});
    EXPECT_EQ(refused.input.watcherCount(), 1u); // the guard keeps running
}

TEST(WindowOcclusionKeepAlive, SamplesTheWindowUnderTheWindowsAboveIt) {
    const ax::Rect window{0, 0, 160, 160};
    struct Case {
        std::string what;
        ax::Rect bounds;
        std::vector<ax::Rect> covering;
        int grid;
        bool unoccluded;
    };
    const std::vector<Case> cases = {
        {"nothing above", window, {}, 16, true},
        {"fully covered", window, {{-10, -10, 200, 200}}, 16, false},
        {"covered in two halves", window, {{0, 0, 80, 160}, {80, 0, 80, 160}}, 16, false},
        {"one column open", window, {{0, 0, 150, 160}}, 16, true},
        {"centre only, covered", window, {{70, 70, 20, 20}}, 1, false},
        {"centre on the far edge", window, {{0, 0, 80, 80}}, 1, true},
        {"zero width", {0, 0, 0, 160}, {}, 16, false},
        {"no grid", window, {}, 0, false},
    };
    for (auto& c : cases) {
        EXPECT_EQ(windowLooksUnoccluded(c.bounds, c.covering, c.grid), c.unoccluded) << c.what;
    }
}

namespace {

class FakeControl : public WindowOcclusionControlling {
public:
    InputCapability occlusionCapability() const override { return {missing, "occlusion"}; }
    bool setWindowOcclusionNotificationsEnabled(bool enabled, std::uint32_t window) override {
        calls.push_back({window, enabled});
        if (failing.count(window)) {
            throw ComputerUseError::message("refused");
        }
        return true;
    }
    std::vector<std::string> missing;
    std::set<std::uint32_t> failing;
    std::vector<std::pair<std::uint32_t, bool>> calls;
};

} // namespace

TEST(WindowOcclusionKeepAlive, PinsVisibleWindowsOnceAndGivesEachPinBack) {
    win::SimulatedDesktop windows;
    // Window 7 lies fully under another app's window; windows 5 and 6 are in the open.
    windows.setWindows({win::WindowInfo{9, 900, 0, ax::Rect{0, 0, 500, 500}, "Over"},
                        win::WindowInfo{7, 501, 0, ax::Rect{10, 10, 100, 100}, "Under"},
                        win::WindowInfo{5, 501, 0, ax::Rect{600, 0, 100, 100}, "Open"},
                        win::WindowInfo{6, 501, 0, ax::Rect{800, 0, 100, 100}, "Open too"}});
    FakeControl control;
    WindowOcclusionKeepAlive keepAlive;
    EXPECT_FALSE(keepAlive.keepVisible(7, {10, 10, 100, 100}, control, windows));
    EXPECT_TRUE(keepAlive.keepVisible(5, {600, 0, 100, 100}, control, windows));
    EXPECT_TRUE(keepAlive.keepVisible(6, {800, 0, 100, 100}, control, windows));
    // Pinned already: true without asking again, even where it now looks covered.
    EXPECT_TRUE(keepAlive.keepVisible(5, {10, 10, 100, 100}, control, windows));
    EXPECT_EQ(control.calls, (std::vector<std::pair<std::uint32_t, bool>>{{5, false}, {6, false}}));

    control.failing = {6};
    keepAlive.releaseAll(control);
    EXPECT_FALSE(keepAlive.isPinned(5));
    EXPECT_TRUE(keepAlive.isPinned(6));
    control.failing.clear();
    keepAlive.releaseAll(control);
    EXPECT_FALSE(keepAlive.isPinned(6));

    // Without the facility nothing is switched; a refusal records nothing.
    FakeControl missing;
    missing.missing = {"Composite"};
    EXPECT_FALSE(keepAlive.keepVisible(5, {600, 0, 100, 100}, missing, windows));
    FakeControl refusing;
    refusing.failing = {5};
    EXPECT_FALSE(keepAlive.keepVisible(5, {600, 0, 100, 100}, refusing, windows));
    EXPECT_FALSE(keepAlive.isPinned(5));
    EXPECT_TRUE(missing.calls.empty());
}

TEST(AgentDisplay, ReadsThePlacementArgument) {
    const std::vector<std::pair<std::optional<std::string>, WindowPlacement>> good = {
        {std::nullopt, WindowPlacement::keep},
        {" Agent_Display\n", WindowPlacement::agentDisplay},
        {"RESTORE", WindowPlacement::restore},
    };
    for (auto& [text, placement] : good) {
        EXPECT_EQ(parseWindowPlacement(text), placement) << text.value_or("(none)");
    }
    expectError([] { parseWindowPlacement(" agent-display"); }, Kind::message,
                "Invalid window_placement ' agent-display'. Expected one of: keep, agent_display, "
                "restore");
}

TEST(AgentDisplay, PlacesWindowsInFromTheCornerAndPushesLargeOnesBack) {
    const ax::Rect display{2000, 0, 1920, 1080};
    struct Case {
        ax::Size size;
        ax::Point at;
    };
    const std::vector<Case> cases = {
        {{1000, 700}, {2040, 40}},
        {{1900, 700}, {2020, 40}},
        {{2500, 1200}, {2000, 0}},
        {{100, 100}, {2040, 40}},
    };
    for (auto& c : cases) {
        EXPECT_EQ(agentDisplayPlacement(c.size, display, 40, 200), c.at) << c.size.width;
    }
}

namespace {

const ax::Rect region{2624, 0, 1920, 1080};

struct ParkDesk : Desk {
    ParkDesk() {
        input.setAgentRegion(region);
        input.addWindow(31, {501, {100, 80, 640, 480}});
        input.addWindow(32, {501, {300, 200, 400, 300}});
    }
};

} // namespace

TEST(AgentDisplay, ParksAndRestoresWindowsAndEveryWaitEnds) {
    ParkDesk desk;
    AgentDisplay display(desk.services());
    EXPECT_TRUE(display.isSupported());
    EXPECT_EQ(display.park(31, 501), region);
    EXPECT_EQ(desk.input.window(31)->frame.x, region.x + 40);
    EXPECT_EQ(desk.input.window(31)->frame.y, 40);
    // A second park changes nothing.
    desk.input.moveWindow(31, {region.x + 500, 300});
    EXPECT_EQ(display.park(31, 501), region);
    EXPECT_EQ(desk.input.window(31)->frame.x, region.x + 500);
    EXPECT_EQ(display.parkedWindowIDs(501), std::vector<std::uint32_t>{31});
    display.restore(31);
    EXPECT_EQ(desk.input.window(31)->frame.x, 100);
    EXPECT_EQ(desk.input.window(31)->frame.y, 80);
    EXPECT_FALSE(display.displayBounds());

    // A window manager that moves nothing: parking goes on after its waits; restoring says it
    // could not confirm, and keeps the window parked.
    desk.input.setMovesLand(false);
    auto start = desk.clock.now();
    display.park(32, 501);
    EXPECT_NEAR(desk.clock.now() - start,
                AgentDisplay::moveSettle + AgentDisplay::moveFallbackSettle, 0.02);
    EXPECT_TRUE(display.isParked(32));
    desk.input.setMovesLand(true);
    desk.input.moveWindow(32, {region.x + 40, 40});
    desk.input.setMovesLand(false);
    start = desk.clock.now();
    expectError([&] { display.restore(32); }, Kind::stateUnavailable,
                "window_placement 'restore' could not confirm that the window returned to its "
                "original position");
    EXPECT_NEAR(desk.clock.now() - start,
                AgentDisplay::moveSettle + AgentDisplay::moveFallbackSettle, 0.02);
    EXPECT_TRUE(display.isParked(32));
    // The window closes meanwhile: restoring it succeeds, and the region goes with it.
    desk.input.removeWindow(32);
    desk.input.failMoves(PostError{PostError::Kind::unreachable, "window 32 does not exist"});
    display.restore(32);
    EXPECT_FALSE(display.isParked(32));
    EXPECT_FALSE(display.displayBounds());
}

TEST(AgentDisplay, NamesWhatStopsAParkAndRestoresTheRestBeforeReportingAFailure) {
    {
        ParkDesk desk;
        desk.input.setAgentRegion(std::nullopt);
        AgentDisplay display(desk.services());
        EXPECT_FALSE(display.isSupported());
        expectError([&] { display.park(31, 501); }, Kind::message,
                    "window_placement 'agent_display' is unavailable: the simulated desktop holds "
                    "no region off its screens");
    }
    {
        ParkDesk desk;
        AgentDisplay display(desk.services());
        expectError([&] { display.park(99, 501); }, Kind::stateUnavailable,
                    "window_placement 'agent_display' could not read the window position");
        desk.input.failMoves(PostError{PostError::Kind::unreachable, "refused"});
        expectError([&] { display.park(31, 501); }, Kind::stateUnavailable,
                    "window_placement could not move the window (refused)");
        EXPECT_FALSE(display.isParked(31));
    }
    ParkDesk desk;
    AgentDisplay display(desk.services());
    display.park(31, 501);
    display.park(32, 501);
    // Window 31 will not come back; 32 does, and is restored all the same.
    desk.input.setStuck(31, true);
    expectError([&] { display.restoreAll(501); }, Kind::stateUnavailable,
                "window_placement 'restore' could not confirm that the window returned to its "
                "original position");
    EXPECT_TRUE(display.isParked(31));
    EXPECT_FALSE(display.isParked(32));
    EXPECT_EQ(desk.input.window(32)->frame.x, 300);
    desk.input.setStuck(31, false);
    display.restoreAll(501);
    EXPECT_TRUE(display.parkedWindowIDs(501).empty());
}

TEST(BackgroundWindowStateDeathTest, PutsParkedWindowsAndPinsBackAtExit) {
    EXPECT_EXIT(
        {
            const auto& backends = torvane::platform::desktopBackends();
            static SimulatedInputDesktop* input = backends.simulatedInput;
            input->setAgentRegion(region);
            input->addWindow(31, {501, {100, 80, 640, 480}});
            // Registered before the toolkit's own exit handlers, so it runs after them.
            std::atexit([] {
                auto w = input->window(31);
                std::fprintf(stderr, "at exit: window at %.0f,%.0f, drawing pin %s\n", w->frame.x,
                             w->frame.y, input->occlusionSettings()[31] ? "given back" : "kept");
            });
            AgentDisplay::shared().park(31, 501);
            WindowOcclusionKeepAlive::shared().keepVisible(
                31, {100, 80, 640, 480}, *DesktopOcclusionControl::shared(), *backends.windows);
            std::fprintf(stderr, "parked at %.0f, pinned %d\n", input->window(31)->frame.x,
                         int(WindowOcclusionKeepAlive::shared().isPinned(31)));
            std::exit(0);
        },
        ::testing::ExitedWithCode(0),
        "parked at 2664, pinned 1\n(.|\n)*at exit: window at 100,80, drawing pin given back");
}

#include "KinestoKit/cursor/SoftwareCursorOverlay.h"

#include "KinestoKit/cursor/HeadingDrivenCursorMotionModel.h"
#include "platform/cursor/SimulatedCursorDesktop.h"
#include "platform/windows/SimulatedDesktop.h"
#include "tests/packages/KinestoKit/BuilderSupport.h"
#include "tests/packages/KinestoKit/cursor/CandidateSupport.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <boost/json.hpp>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <thread>

using namespace kinesto;
using kinesto::testing::readFile;
using torvane::platform::cursor::Screen;
using torvane::platform::cursor::SimulatedCursorDesktop;
using torvane::platform::cursor::SimulatedCursorPanel;
using torvane::platform::windows::SimulatedDesktop;
using torvane::platform::windows::WindowInfo;

namespace {

constexpr double frame = 1.0 / 120;

// A cursor on a simulated 1440 × 900 screen (panel bar on top: the visible frame starts at
// y = 25), with a scripted window list and environment.
struct Rig {
    SimulatedCursorDesktop desktop;
    SimulatedDesktop windows;
    VisualCursorSupport support;
    std::map<std::string, std::string> environment;
    SoftwareCursorOverlay overlay{desktop, support, [this](const std::string& name) {
                                      auto it = environment.find(name);
                                      return it == environment.end()
                                                 ? std::nullopt
                                                 : std::optional<std::string>(it->second);
                                  }};

    Rig() { overlay.setWindowServer(&windows); }

    SimulatedCursorPanel& panel() { return *desktop.panel(); }
    // The tip as the panel's position shows it.
    CursorPoint tip() {
        auto o = panel().origin();
        return {o.x + 60.35, o.y + 55.7};
    }
    // Keeps the tip of every frame the next operation lets run.
    void recordTips() {
        auto tips = std::make_shared<std::vector<CursorPoint>>();
        recorded = tips;
        desktop.onFrame([this, tips](int) { tips->push_back(tip()); });
    }
    std::shared_ptr<std::vector<CursorPoint>> recorded;
};

// 60.35 points from the left and 70.3 from the bottom of the main screen.
const CursorPoint flyIn{60.35, 900 - 70.3};

double distanceToPath(CursorPoint p, const CursorMotionPath& path) {
    double best = INFINITY;
    for (int i = 0; i <= 2000; ++i) {
        best = std::min(best, distance(p, path.point(i / 2000.0)));
    }
    return best;
}

WindowInfo window(std::uint32_t number, torvane::platform::ax::Rect bounds, int layer = 0) {
    WindowInfo w;
    w.number = number;
    w.ownerPID = 501;
    w.layer = layer;
    w.bounds = bounds;
    return w;
}

} // namespace

TEST(SoftwareCursorOverlay, Switches) {
    struct Case {
        std::optional<std::string> value;
        bool on;
    } cursor[] = {{std::nullopt, true}, {" Off\n", false}, {"0", false}, {"NO", false},
                  {"false", false},     {"offline", true}, {"1", true},  {"", true}};
    for (const auto& c : cursor) {
        Environment env;
        if (c.value) {
            env["KINESTO_VISUAL_CURSOR"] = *c.value;
        }
        EXPECT_EQ(visualCursorEnabled(env), c.on) << c.value.value_or("(unset)");
    }
    struct Floor {
        std::optional<std::string> value;
        double floor;
    } floors[] = {{std::nullopt, 0.15}, {"0.5", 0.5},   {"2", 1},       {"0", 0.15},
                  {"-1", 0.15},         {"fast", 0.15}, {"inf", 0.15},  {"nan", 0.15},
                  {" 0.5", 0.15},       {"0.5 ", 0.15}, {"1e-3", 0.001}};
    for (const auto& f : floors) {
        Environment env;
        if (f.value) {
            env["KINESTO_CURSOR_BURST_FLOOR"] = *f.value;
        }
        EXPECT_EQ(visualCursorBurstFloor(env), f.floor) << f.value.value_or("(unset)");
    }
}

TEST(SoftwareCursorOverlay, TempoFollowsTheRhythm) {
    // Back to back: 0.6 of the previous tempo each time, down to the floor.
    double tempo = 1;
    for (double expected : {0.6, 0.36, 0.216, 0.15, 0.15}) {
        tempo = adaptiveCursorTempo(tempo, 0, 2, 0.15);
        EXPECT_NEAR(tempo, expected, 1e-12);
    }
    EXPECT_NEAR(adaptiveCursorTempo(0.6, 1, 2, 0.15), 0.64, 1e-12);
    EXPECT_EQ(adaptiveCursorTempo(0.2, 5, 2, 0.15), 1);
    EXPECT_EQ(adaptiveCursorTempo(0.2, INFINITY, 2, 0.15), 1);
    EXPECT_EQ(adaptiveCursorTempo(0.6, 0, 2, 0.5), 0.5);
    EXPECT_EQ(adaptiveCursorTempo(0.6, 0, 2, 4), 1);
    EXPECT_EQ(visualCursorIdlePose({3, 4}, 0).angleOffset, 0);
    EXPECT_NEAR(visualCursorIdlePose({3, 4}, std::numbers::pi / 1.6).angleOffset, 0.09, 1e-12);
}

TEST(SoftwareCursorOverlay, ClampsTheWindowIntoTheVisibleFrame) {
    Rig rig;
    rig.desktop.setScreens({{{0, 0, 1440, 900}, {0, 25, 1440, 875}},
                            {{1440, 0, 1000, 600}, {1440, 0, 1000, 600}},
                            {{0, 900, 100, 1000}, {0, 900, 100, 1000}},
                            {{-50, -50, 40, 40}, {-50, -50, 40, 40}}});
    struct Case {
        const char* name;
        CursorPoint in, out;
    } cases[] = {
        {"inside", {700, 400}, {700, 400}},
        {"top-left corner", {0, 0}, {60.35, 25 + 55.7}},
        {"bottom-right corner", {1439, 899}, {1440 - 65.65, 900 - 70.3}},
        {"second screen", {2430, 590}, {2440 - 65.65, 600 - 70.3}},
        {"on no screen: the main one", {5000, -300}, {1440 - 65.65, 25 + 55.7}},
        // A screen narrower than the window: the window starts at its left edge.
        {"narrow screen", {90, 950}, {60.35, 955.7}},
    };
    for (const auto& c : cases) {
        auto out = rig.overlay.clampTipPosition(c.in);
        EXPECT_NEAR(out.x, c.out.x, 1e-9) << c.name;
        EXPECT_NEAR(out.y, c.out.y, 1e-9) << c.name;
    }
    // Two screens make one bounds; a point on none falls back to the main screen.
    EXPECT_EQ(rig.overlay.motionBounds({100, 100}, {200, 200}), (CursorRect{0, 25, 1440, 875}));
    EXPECT_EQ(rig.overlay.motionBounds({100, 100}, {2000, 300}), (CursorRect{0, 0, 2440, 900}));
    EXPECT_EQ(rig.overlay.motionBounds({9000, 9000}, {100, 100}), (CursorRect{0, 25, 1440, 875}));
    rig.desktop.setScreens({}, std::nullopt);
    EXPECT_EQ(rig.overlay.clampTipPosition({-5, 7}), (CursorPoint{-5, 7}));
    EXPECT_FALSE(rig.overlay.motionBounds({1, 1}, {2, 2}));
}

TEST(SoftwareCursorOverlay, FirstMoveFliesInAlongThePlannedPath) {
    Rig rig;
    const CursorPoint target{900, 300};
    const auto planned = rig.overlay.bestMotionCandidate(flyIn, target, std::nullopt).path;
    rig.recordTips();
    const double start = rig.desktop.now();
    rig.overlay.moveCursor(target, std::nullopt);
    rig.desktop.runFrames();
    const auto& tips = *rig.recorded;

    EXPECT_EQ(rig.overlay.state().tempo, 1);
    ASSERT_FALSE(tips.empty());
    EXPECT_NEAR(tips.front().x, flyIn.x, 1e-9);
    EXPECT_NEAR(tips.front().y, flyIn.y, 1e-9);
    // The travel time is the spring's, 1.429 s, in frames of 1/120 s.
    EXPECT_EQ(rig.desktop.frames(), 172);
    EXPECT_NEAR(rig.desktop.now() - start, 172 * frame, 1e-9);
    // Every frame lies on the planned curve (the tip trails its point along it), which
    // bends far from the straight line.
    double offPath = 0, bulge = 0;
    for (const auto& t : tips) {
        offPath = std::max(offPath, distanceToPath(t, planned));
    }
    auto chord = CursorMotionPath::curved(flyIn, target, std::nullopt, 0);
    for (int i = 0; i <= 100; ++i) {
        bulge = std::max(bulge, distanceToPath(planned.point(i / 100.0), chord));
    }
    EXPECT_LT(offPath, 3.0);
    EXPECT_GT(bulge, 40.0);
    EXPECT_LT(distance(*rig.overlay.state().displayedTipPosition, target), 1.0);
    EXPECT_EQ(rig.overlay.state().observationPhase, VisualCursorPhase::moving);
    EXPECT_EQ(rig.overlay.state().lastInteractionEnd, rig.desktop.now());
    EXPECT_EQ(rig.overlay.state().dynamicsRate, 1);
    EXPECT_TRUE(rig.panel().isVisible());
    EXPECT_EQ(rig.panel().orderings(), std::vector<std::string>{"front"});
    // A move neither sways nor hides afterwards.
    EXPECT_EQ(rig.desktop.activeTimers(), 0u);
}

TEST(SoftwareCursorOverlay, CloseMovesSpeedUp) {
    Rig rig;
    rig.overlay.moveCursor({700, 400}, std::nullopt);
    rig.desktop.runFrames();
    struct Step {
        CursorPoint target;
        double pause;
        double tempo;
    } steps[] = {
        {{300, 300}, 0, 0.6},
        {{700, 300}, 0, 0.36},
        {{700, 700}, 1, (0.36 + 0.64 * 0.5) * 0.8}, // half the relaxed gap
    };
    for (const auto& s : steps) {
        rig.desktop.advance(s.pause);
        int before = rig.desktop.frames();
        rig.overlay.moveCursor(s.target, std::nullopt);
        rig.desktop.runFrames();
        EXPECT_NEAR(rig.overlay.state().tempo, s.tempo, 1e-12);
        int frames = rig.desktop.frames() - before;
        double expected = 343.0 / 240 * s.tempo * 120;
        EXPECT_NEAR(frames, expected, 1.01) << s.tempo;
    }
    // No more than 2 points away: no animation, but the interaction counts.
    rig.desktop.advance(0.5);
    int before = rig.desktop.frames();
    auto at = *rig.overlay.state().displayedTipPosition;
    rig.overlay.moveCursor({at.x + 1.2, at.y + 1.5}, std::nullopt);
    rig.desktop.runFrames();
    EXPECT_EQ(rig.desktop.frames(), before);
    EXPECT_EQ(rig.overlay.state().lastInteractionEnd, rig.desktop.now());
}

TEST(SoftwareCursorOverlay, BurstFloorIsReadOnce) {
    Rig rig;
    rig.environment["KINESTO_CURSOR_BURST_FLOOR"] = "0.5";
    rig.overlay.moveCursor({700, 400}, std::nullopt);
    rig.desktop.runFrames();
    rig.environment["KINESTO_CURSOR_BURST_FLOOR"] = "0.2";
    for (double expected : {0.6, 0.5, 0.5}) {
        rig.overlay.moveCursor(
            {rig.overlay.state().displayedTipPosition->x > 500 ? 300.0 : 800.0, 400}, std::nullopt);
        rig.desktop.runFrames();
        EXPECT_NEAR(rig.overlay.state().tempo, expected, 1e-12);
    }
}

TEST(SoftwareCursorOverlay, PulsesPerClick) {
    struct Case {
        MouseButtonKind button;
        int clicks;
        double amplitude;
        int pulses;
    } cases[] = {{MouseButtonKind::right, 2, 0.82, 2},
                 {MouseButtonKind::left, 1, 1.0, 1},
                 {MouseButtonKind::middle, 0, 1.0, 1}};
    for (const auto& c : cases) {
        Rig rig;
        rig.overlay.moveCursor({500, 500}, std::nullopt);
        rig.desktop.runFrames();
        rig.desktop.advance(5);
        std::vector<double> hops;
        rig.desktop.onFrame([&](int) { hops.push_back(rig.overlay.view()->clickProgress); });
        int before = rig.desktop.frames();
        const double start = rig.desktop.now();
        rig.overlay.pulseClick({500, 500}, c.clicks, c.button, std::nullopt);
        rig.desktop.runFrames();
        // Each pulse lasts 0.16 s (20 frames), with 0.05 s (6 frames) between two.
        const int frames = c.pulses * 20 + (c.pulses - 1) * 6;
        EXPECT_NEAR(rig.desktop.frames() - before, frames, 1);
        EXPECT_NEAR(rig.desktop.now() - start, frames * frame, 1.01 * frame);
        double peak = 0;
        int rises = 0;
        for (std::size_t i = 0; i < hops.size(); ++i) {
            peak = std::max(peak, hops[i]);
            rises += hops[i] > 0 && (i == 0 || hops[i - 1] == 0);
        }
        EXPECT_LE(peak, c.amplitude);
        EXPECT_GT(peak, c.amplitude * 0.99);
        EXPECT_EQ(rises, c.pulses);
        EXPECT_EQ(rig.overlay.view()->clickProgress, 0);
        EXPECT_EQ(rig.overlay.state().restingTipPosition, (CursorPoint{500, 500}));
        EXPECT_EQ(rig.overlay.state().observationPhase, VisualCursorPhase::idle);
        EXPECT_EQ(rig.overlay.state().lastInteractionEnd, rig.desktop.now());
        EXPECT_EQ(rig.desktop.activeTimers(), 2u); // the idle sway and the hide
    }
}

TEST(SoftwareCursorOverlay, SettleSwaysInPlaceAndHidesAfterThirtySeconds) {
    Rig rig;
    // Before the first move a settle shows nothing.
    rig.overlay.settle({400, 400}, std::nullopt);
    EXPECT_EQ(rig.desktop.panelsMade(), 0);

    rig.overlay.moveCursor({400, 400}, std::nullopt);
    rig.desktop.runFrames();
    rig.overlay.settle({400, 400}, std::nullopt);
    rig.overlay.settle({400, 400}, std::nullopt);
    EXPECT_EQ(rig.desktop.activeTimers(), 2u); // one sway, one hide
    double low = 0, high = 0, far = 0;
    rig.desktop.onFrame({});
    for (int tick = 0; tick < 180; ++tick) {
        rig.desktop.advance(1.0 / 60);
        low = std::min(low, rig.overlay.view()->rotation);
        high = std::max(high, rig.overlay.view()->rotation);
        far = std::max(far, distance(rig.tip(), {400, 400}));
    }
    EXPECT_EQ(rig.overlay.state().observationPhase, VisualCursorPhase::idle);
    EXPECT_NEAR(rig.overlay.state().idlePhase, 180 * 0.05, 0.051);
    EXPECT_LT(low, -0.05);
    EXPECT_GT(high, 0.05);
    EXPECT_LE(std::max(-low, high), 0.1);
    EXPECT_LT(far, 0.5);

    rig.desktop.advance(27);
    EXPECT_TRUE(rig.panel().isVisible());
    rig.desktop.advance(0.06);
    EXPECT_TRUE(rig.panel().isVisible());
    EXPECT_GT(rig.panel().alpha(), 0);
    EXPECT_LT(rig.panel().alpha(), 1);
    rig.desktop.advance(0.1);
    EXPECT_FALSE(rig.panel().isVisible());
    EXPECT_EQ(rig.panel().alpha(), 1);
    EXPECT_EQ(rig.overlay.state().observationPhase, VisualCursorPhase::hidden);
    EXPECT_FALSE(rig.overlay.state().displayedTipPosition);
    EXPECT_FALSE(rig.overlay.state().restingTipPosition);
    EXPECT_FALSE(rig.overlay.state().visualDynamicsState);
    EXPECT_EQ(rig.desktop.activeTimers(), 0u);
    // The rhythm survives a hide; the next move flies in again.
    EXPECT_TRUE(rig.overlay.state().lastInteractionEnd);
    rig.recordTips();
    rig.overlay.moveCursor({600, 300}, std::nullopt);
    rig.desktop.runFrames();
    EXPECT_NEAR(rig.recorded->front().x, flyIn.x, 1e-9);
    EXPECT_NEAR(rig.recorded->front().y, flyIn.y, 1e-9);
}

TEST(SoftwareCursorOverlay, ShowingAgainWhileFadingOutKeepsTheCursor) {
    Rig rig;
    rig.overlay.moveCursor({400, 400}, std::nullopt);
    rig.desktop.runFrames();
    rig.overlay.settle({400, 400}, std::nullopt);
    rig.desktop.advance(30.05);
    ASSERT_LT(rig.panel().alpha(), 1);
    rig.overlay.settle({420, 400}, std::nullopt);
    rig.desktop.advance(1);
    EXPECT_TRUE(rig.panel().isVisible());
    EXPECT_EQ(rig.panel().alpha(), 1);
    EXPECT_EQ(rig.overlay.state().observationPhase, VisualCursorPhase::idle);
    EXPECT_TRUE(rig.overlay.state().displayedTipPosition);
}

TEST(SoftwareCursorOverlay, ResetStopsAMoveBeforeItsNextFrame) {
    Rig rig;
    rig.overlay.moveCursor({300, 300}, std::nullopt);
    rig.desktop.runFrames();
    rig.overlay.settle({300, 300}, std::nullopt);
    const int before = rig.desktop.frames();
    rig.desktop.onFrame([&](int n) {
        if (n == before + 20) {
            rig.support.resetOnMain(); // on the main thread: resets at once
        }
    });
    rig.overlay.moveCursor({1000, 600}, std::nullopt);
    rig.desktop.runFrames();
    EXPECT_EQ(rig.desktop.frames() - before, 20);
    EXPECT_FALSE(rig.panel().isVisible());
    EXPECT_EQ(rig.panel().orderings().back(), "out");
    EXPECT_EQ(rig.overlay.state().observationPhase, VisualCursorPhase::hidden);
    EXPECT_FALSE(rig.overlay.state().displayedTipPosition);
    EXPECT_FALSE(rig.overlay.state().lastInteractionEnd);
    EXPECT_EQ(rig.overlay.state().tempo, 1);
    EXPECT_EQ(rig.overlay.state().dynamicsRate, 1);
    EXPECT_EQ(rig.desktop.activeTimers(), 0u);
}

TEST(SoftwareCursorOverlay, ResetFromAnotherThreadStopsAMoveAndResetsOnTheMainThread) {
    Rig rig;
    const int before = rig.desktop.frames();
    rig.desktop.onFrame([&](int n) {
        if (n == before + 30) {
            std::thread([&] { rig.support.resetOnMain(); }).join();
        }
    });
    rig.overlay.moveCursor({1000, 600}, std::nullopt);
    rig.desktop.runFrames();
    EXPECT_EQ(rig.desktop.frames() - before, 30);
    // The move stopped at once; the reset itself waits for the main thread's turn.
    EXPECT_TRUE(rig.panel().isVisible());
    EXPECT_FALSE(rig.overlay.state().lastInteractionEnd);
    QCoreApplication::processEvents();
    EXPECT_FALSE(rig.panel().isVisible());
    EXPECT_EQ(rig.overlay.state().observationPhase, VisualCursorPhase::hidden);
}

TEST(SoftwareCursorOverlay, StacksDirectlyAboveTheTargetWindow) {
    Rig rig;
    rig.windows.setWindows({window(31, {200, 150, 600, 400}, 3), window(50, {0, 0, 1440, 900})});
    rig.overlay.moveCursor({500, 300}, CursorTargetWindow{31, 3});
    rig.desktop.runFrames();
    auto orderings = rig.panel().orderings();
    ASSERT_GE(orderings.size(), 3u);
    EXPECT_EQ(orderings[0], "level 3");
    EXPECT_EQ(orderings[1], "above 31");
    // Every frame puts the cursor back above its window, whatever was raised meanwhile.
    EXPECT_EQ(std::count(orderings.begin(), orderings.end(), "above 31"), 2 + rig.desktop.frames());
    EXPECT_EQ(rig.overlay.state().activeTargetWindow, (CursorTargetWindow{31, 3}));

    // Unforced, the same window while shown changes nothing.
    auto count = rig.panel().orderings().size();
    rig.overlay.configureOrdering(CursorTargetWindow{31, 3});
    EXPECT_EQ(rig.panel().orderings().size(), count);
    rig.overlay.configureOrdering(CursorTargetWindow{31, 3}, true);
    EXPECT_EQ(rig.panel().orderings().back(), "above 31");

    // Window number 0 and a window that is gone mean no target: level 0, in front.
    rig.overlay.configureOrdering(CursorTargetWindow{0, 3});
    EXPECT_EQ(rig.panel().orderings().back(), "front");
    EXPECT_EQ(rig.panel().level(), 0);
    EXPECT_FALSE(rig.overlay.state().activeTargetWindow);
    rig.overlay.configureOrdering(CursorTargetWindow{77, 0});
    EXPECT_FALSE(rig.overlay.state().activeTargetWindow);

    // The target closes during a move: from the next frame on the cursor is in front.
    const int before = rig.desktop.frames();
    rig.desktop.onFrame([&](int n) {
        if (n == before + 10) {
            rig.windows.setWindows({window(50, {0, 0, 1440, 900})});
        }
    });
    rig.overlay.moveCursor({300, 500}, CursorTargetWindow{31, 3});
    rig.desktop.runFrames();
    orderings = rig.panel().orderings();
    auto last31 = std::find(orderings.rbegin(), orderings.rend(), "above 31");
    ASSERT_NE(last31, orderings.rend());
    EXPECT_EQ(std::count(orderings.rbegin(), last31, "front"), 1);
    EXPECT_FALSE(rig.overlay.state().activeTargetWindow);
}

TEST(SoftwareCursorOverlay, PrefersPathsThatStayOverTheTargetWindow) {
    Rig rig;
    const CursorPoint a{400, 500}, b{1000, 450};
    const auto bounds = rig.overlay.motionBounds(a, b);
    auto candidates = HeadingDrivenCursorMotionModel::makeCandidates(
        a, b, bounds, rig.overlay.currentForwardVector(),
        SoftwareCursorOverlay::restingForwardVector());
    const auto unconstrained = *OfficialCursorMotionModel::chooseBestCandidate(candidates);
    EXPECT_EQ(rig.overlay.bestMotionCandidate(a, b, std::nullopt), unconstrained);

    // The target window holds one other candidate's whole path and not all of the best
    // one's: the best path crosses out of it over the window below.
    auto boxOf = [](const CursorMotionCandidate& c) {
        double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
        for (auto p : c.path.sampledConstraintPoints(6)) {
            x0 = std::min(x0, p.x), y0 = std::min(y0, p.y);
            x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
        }
        return torvane::platform::ax::Rect{x0 - 1, y0 - 1, x1 - x0 + 2, y1 - y0 + 2};
    };
    auto inside = [](const torvane::platform::ax::Rect& r, CursorPoint p) {
        return p.x >= r.x && p.x < r.x + r.width && p.y >= r.y && p.y < r.y + r.height;
    };
    std::optional<torvane::platform::ax::Rect> target;
    for (const auto& c : candidates) {
        auto box = boxOf(c);
        auto points = unconstrained.path.sampledConstraintPoints(6);
        if (c.identifier != unconstrained.identifier &&
            std::any_of(points.begin(), points.end(), [&](auto p) { return !inside(box, p); })) {
            target = box;
            break;
        }
    }
    ASSERT_TRUE(target);
    rig.windows.setWindows({window(31, *target), window(50, {0, 0, 1440, 900})});
    const CursorTargetWindow w{31, 0};
    const auto chosen = rig.overlay.bestMotionCandidate(a, b, w);
    EXPECT_NE(chosen.identifier, unconstrained.identifier);
    const int most = int(chosen.path.sampledConstraintPoints(6).size());
    EXPECT_EQ(rig.overlay.windowConstraintHitCount(chosen.path, w, 0), most);
    EXPECT_LT(rig.overlay.windowConstraintHitCount(unconstrained.path, w, 0), most);
    // Of the paths that stay over the window the preferred one is taken.
    for (const auto& c : candidates) {
        if (rig.overlay.windowConstraintHitCount(c.path, w, 0) == most) {
            EXPECT_FALSE(SoftwareCursorOverlay::candidatePreference(c, chosen)) << c.identifier;
        }
    }

    // A window above the cursor does not count; the one below it does.
    rig.overlay.prepareWindowIfNeeded();
    const std::uint32_t panel = rig.panel().windowNumber();
    rig.windows.setWindows({window(60, {0, 0, 1440, 900}), window(panel, {0, 0, 126, 126}),
                            window(31, {0, 0, 1440, 900})});
    EXPECT_EQ(rig.overlay.windowID({700, 400}, panel), 31u);
    EXPECT_EQ(rig.overlay.windowID({700, 400}, 0), 60u);
    EXPECT_EQ(rig.overlay.windowID({700, 400}, 12345), 60u);

    // A target no sample point shows leaves the model's choice alone.
    rig.windows.setWindows({window(31, {1300, 800, 50, 50}), window(50, {0, 0, 1440, 900})});
    EXPECT_EQ(rig.overlay.bestMotionCandidate(a, b, w), unconstrained);
}

TEST(SoftwareCursorOverlay, CandidatePreference) {
    const auto make = kinesto::testing::candidate;
    struct Case {
        CursorMotionCandidate a, b;
        bool first;
    } cases[] = {
        {make("z", 99, true), make("a", 1, false), true},
        {make("z", 1, true), make("a", 2, true), true},
        {make("a", 5, false), make("b", 5, false), true},
        {make("b", 5, true), make("a", 5, true), false},
        {make("a", 5, true), make("a", 5, true), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SoftwareCursorOverlay::candidatePreference(c.a, c.b), c.first)
            << c.a.identifier << " " << c.b.identifier;
    }
}

TEST(SoftwareCursorOverlay, DoesNothingWhenSwitchedOffOrWithoutAScreen) {
    Rig off;
    off.environment["KINESTO_VISUAL_CURSOR"] = " Off\n";
    off.overlay.moveCursor({400, 400}, std::nullopt);
    off.desktop.runFrames();
    off.overlay.settle({400, 400}, std::nullopt);
    off.overlay.pulseClick({400, 400}, 1, MouseButtonKind::left, std::nullopt);
    off.desktop.runFrames();
    EXPECT_EQ(off.desktop.panelsMade(), 0);
    EXPECT_EQ(off.desktop.frames(), 0);
    EXPECT_EQ(off.desktop.activeTimers(), 0u);

    Rig headless;
    headless.desktop.setCanPresent(false);
    headless.overlay.moveCursor({400, 400}, std::nullopt);
    headless.desktop.runFrames();
    headless.overlay.settle({400, 400}, std::nullopt);
    EXPECT_EQ(headless.desktop.panelsMade(), 0);
    EXPECT_EQ(headless.desktop.activeTimers(), 0u);
}

TEST(SoftwareCursorOverlay, WritesEveryFrameToTheObservationFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::filesystem::path file = dir.path().toStdString() + "/a/b/cursor.json";
    Rig rig;
    rig.environment["KINESTO_VISUAL_CURSOR_OBSERVATION_FILE"] = " " + file.string() + "\n";
    std::vector<VisualCursorObservationSnapshot> seen;
    rig.desktop.onFrame(
        [&](int) { seen.push_back(VisualCursorObservation::decode(readFile(file))); });
    rig.overlay.moveCursor({800, 500}, std::nullopt);
    rig.desktop.runFrames();
    ASSERT_EQ(int(seen.size()), rig.desktop.frames());
    for (const auto& s : seen) {
        EXPECT_EQ(s.phase, "moving");
        EXPECT_FALSE(s.restingTipPosition);
        EXPECT_TRUE(s.rotation);
    }
    auto last = VisualCursorObservation::decode(readFile(file));
    auto tip = *rig.overlay.state().displayedTipPosition;
    EXPECT_EQ(last.tipPosition, (VisualCursorObservationPoint{tip.x, tip.y}));
    EXPECT_EQ(last.timestamp, rig.desktop.now());
    EXPECT_EQ(last.rotation, rig.overlay.view()->rotation);
    // The folders it made are private to the user.
    struct stat st {};
    ASSERT_EQ(::stat(file.parent_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(file.parent_path().parent_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    rig.overlay.settle({800, 500}, std::nullopt);
    auto idle = VisualCursorObservation::decode(readFile(file));
    EXPECT_EQ(idle.phase, "idle");
    EXPECT_EQ(idle.restingTipPosition, (VisualCursorObservationPoint{800, 500}));

    rig.overlay.reset(true);
    std::ostringstream hidden;
    hidden << R"({"phase":"hidden","timestamp":)"
           << boost::json::serialize(boost::json::value(rig.desktop.now())) << "}";
    EXPECT_EQ(readFile(file), hidden.str());
}

TEST(SoftwareCursorOverlay, StepsDuringAMoveWaitForItAndAResetDropsThem) {
    struct Case {
        const char* name;
        bool reset;
    } cases[] = {{"played in order", false}, {"dropped by a reset", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        const CursorPoint target{1000, 600};
        std::optional<CursorPoint> restingDuringMove;
        int movingFrames = 0;
        rig.desktop.onFrame([&](int n) {
            if (n == 10) {
                rig.overlay.pulseClick({300, 300}, 1, MouseButtonKind::left, std::nullopt);
                if (c.reset) {
                    // From another thread: the move stops at its next frame, and the pulse
                    // that came before the reset never plays.
                    std::thread([&] { rig.support.resetOnMain(); }).join();
                }
            }
            if (rig.overlay.state().observationPhase == VisualCursorPhase::moving) {
                ++movingFrames;
                restingDuringMove = rig.overlay.state().restingTipPosition;
            }
        });
        rig.overlay.moveCursor(target, std::nullopt);
        EXPECT_TRUE(rig.overlay.animating());
        rig.desktop.runFrames();
        EXPECT_FALSE(rig.overlay.animating());
        EXPECT_FALSE(restingDuringMove);
        if (c.reset) {
            EXPECT_EQ(movingFrames, 10);
            EXPECT_FALSE(rig.overlay.state().restingTipPosition);
            QCoreApplication::processEvents();
            EXPECT_EQ(rig.overlay.state().observationPhase, VisualCursorPhase::hidden);
        } else {
            // The whole move, then the pulse where it was asked for.
            EXPECT_NEAR(movingFrames, 343.0 / 240 * 120, 1.01);
            EXPECT_EQ(rig.overlay.state().restingTipPosition, (CursorPoint{300, 300}));
            EXPECT_EQ(rig.overlay.state().observationPhase, VisualCursorPhase::idle);
        }
    }
}

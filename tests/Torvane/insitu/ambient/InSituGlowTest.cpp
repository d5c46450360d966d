// The glow around an asked window over the recording layer, on a hand-driven clock: when it goes,
// how it follows the window (a move is one request and no drawing), the stroke's corner, the
// pulse, and the window that could not be shown.

#include "Torvane/insitu/ambient/InSituGlow.h"

#include "Torvane/insitu/reading/InSituDebug.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <boost/json.hpp>
#include <fstream>
#include <gtest/gtest.h>

using namespace torvane;
using namespace torvane::insitu;
using Event = platform::windows::GlowWindow::Event;

namespace {

constexpr std::uint32_t target = 7;

struct GlowTest : ::testing::Test {
    platform::windows::SimulatedGlowWindow layer;
    std::shared_ptr<runtime::ManualTimerSource> timers =
        std::make_shared<runtime::ManualTimerSource>();
    bool reduced = false;
    // The topmost of the marks' panels over the target window; 0: none shows.
    std::uint32_t marksTop = 0;
    std::unique_ptr<InSituGlow> glow;
    QTemporaryDir dir;

    GlowTest() {
        InSituDebug::setDirectory(dir.path().toStdString());
        InSituDebug::setDeveloperMode(true);
        layer.targets[target] = {QRect(100, 100, 800, 600), true, 0, 0};
        layer.targets[8] = {QRect(300, 300, 200, 200), true, 0, 0};
        InSituGlow::Dependencies d;
        d.layer = &layer;
        d.timers = timers;
        d.reducesMotion = [this] { return reduced; };
        d.stackedAbove = [this](std::uint32_t window) { return window == target ? marksTop : 0; };
        glow = std::make_unique<InSituGlow>(d);
    }
    ~GlowTest() override { InSituDebug::setDeveloperMode(false); }
    void advance(double seconds) {
        timers->advance(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(seconds)));
    }
    // The window the last placement put the glow directly above.
    std::uint32_t placedAbove() const {
        for (auto c = layer.calls.rbegin(); c != layer.calls.rend(); ++c) {
            if (c->what == "place") {
                return std::uint32_t(c->value);
            }
        }
        return 0;
    }
    std::string lastNote() const {
        std::ifstream in(InSituDebug::directory() / "ambient.jsonl");
        std::string line, last;
        while (std::getline(in, line)) {
            last = line;
        }
        return last.empty()
                   ? std::string()
                   : std::string(boost::json::parse(last).as_object().at("what").as_string());
    }
};

} // namespace

TEST_F(GlowTest, ItStandsAroundTheWindowDirectlyAboveIt) {
    glow->show(target);
    EXPECT_TRUE(glow->isShown());
    EXPECT_EQ(glow->frame(), QRect(82, 82, 836, 636));
    EXPECT_EQ(layer.placed, QRect(82, 82, 836, 636));
    ASSERT_GE(layer.count("place"), 1);
    EXPECT_EQ(layer.count("map"), 1);
    EXPECT_TRUE(layer.mapped);
    // Without a compositor the ring is the window's shape, solid, at a fixed alpha, not pulsing.
    EXPECT_EQ(layer.count("shape"), 1);
    EXPECT_FALSE(glow->pulses());
    EXPECT_DOUBLE_EQ(layer.opacity, InSituGlow::steadyAlpha);
}

TEST_F(GlowTest, ItSitsOverTheMarksOnTheWindowAndFollowsTheirRestacks) {
    struct Case {
        const char* what;
        std::uint32_t marks;
        std::uint32_t sibling;
    };
    for (const auto c : {Case{"no marks show", 0, target}, Case{"marks show", 41, 41}}) {
        SCOPED_TRACE(c.what);
        layer.calls.clear();
        marksTop = c.marks;
        glow->show(target);
        ASSERT_EQ(layer.count("place"), 1);
        EXPECT_EQ(placedAbove(), c.sibling);
        // The marks' panels were restacked right above the window: one request puts the glow
        // back over them, with nothing redrawn.
        layer.calls.clear();
        glow->restack();
        ASSERT_EQ(layer.calls.size(), 1u);
        EXPECT_EQ(layer.calls[0].what, "place");
        EXPECT_EQ(std::uint32_t(layer.calls[0].value), c.sibling);
        EXPECT_EQ(layer.calls[0].rect, glow->frame());
        glow->hide();
    }
    // Hidden, or shown around another window, a restack of the marks sends nothing.
    layer.calls.clear();
    glow->restack();
    EXPECT_TRUE(layer.calls.empty());
    glow->show(8);
    EXPECT_EQ(placedAbove(), 8u);
}

TEST_F(GlowTest, FinishWaitsUntilTheGlowHasBeenUpOneAndAHalfSeconds) {
    struct Case {
        double after;
        double hidesIn;
    };
    for (const auto c : {Case{0.4, 1.1}, Case{2.0, 0}}) {
        SCOPED_TRACE(c.after);
        glow->show(target);
        advance(c.after);
        glow->finish();
        if (c.hidesIn > 0) {
            EXPECT_TRUE(glow->isShown());
            advance(c.hidesIn - 0.01);
            EXPECT_TRUE(glow->isShown());
            advance(0.02);
        }
        EXPECT_FALSE(glow->isShown());
        EXPECT_FALSE(glow->isShowing());
        EXPECT_EQ(layer.watched, std::nullopt);
    }
    // Hidden: finish does nothing.
    const auto calls = layer.calls.size();
    glow->finish();
    EXPECT_EQ(layer.calls.size(), calls);
}

TEST_F(GlowTest, AShowWhileAHideIsPendingKeepsTheGlowUp) {
    glow->show(target);
    glow->finish();
    glow->show(8);
    advance(3);
    EXPECT_TRUE(glow->isShown());
    EXPECT_EQ(glow->target(), 8u);
    EXPECT_EQ(layer.watched, 8u);
    EXPECT_EQ(glow->frame(), QRect(282, 282, 236, 236));
}

TEST_F(GlowTest, AMoveKeepingSizeAndPlacementIsOneRequestAndNoDrawing) {
    glow->show(target);
    const auto draws = layer.count("draw");
    const auto shapes = layer.count("shape");
    const auto places = layer.count("place");
    layer.targets[target].frame.moveTo(150, 120);
    layer.post(Event::move, target);
    EXPECT_EQ(layer.count("moveTo"), 1);
    EXPECT_EQ(layer.placed.topLeft(), QPoint(132, 102));
    EXPECT_EQ(layer.count("draw"), draws);
    EXPECT_EQ(layer.count("shape"), shapes);
    EXPECT_EQ(layer.count("place"), places);
    // Against the screen's edge the stroke goes inside: a full update draws it again.
    layer.targets[target].frame.moveTo(0, 0);
    layer.post(Event::move, target);
    EXPECT_EQ(layer.count("moveTo"), 1);
    advance(0);
    EXPECT_EQ(layer.count("draw"), draws + 1);
    EXPECT_EQ(layer.count("place"), places + 1);
}

TEST_F(GlowTest, ItFollowsTheWindowHiddenShownClosedAndIgnoresOthers) {
    glow->show(target);
    layer.targets[target].shown = false;
    layer.post(Event::hide, target);
    EXPECT_FALSE(glow->isShown());
    layer.targets[target].shown = true;
    layer.post(Event::unhide, target);
    // Updates of one turn come together.
    layer.post(Event::resize, target);
    layer.post(Event::reorder, target);
    const auto places = layer.count("place");
    advance(0);
    EXPECT_EQ(layer.count("place"), places + 1);
    EXPECT_TRUE(glow->isShown());
    // Another window's events, and events while hidden, change nothing.
    const auto calls = layer.calls.size();
    layer.watched = 8;
    layer.post(Event::close, 8);
    EXPECT_EQ(layer.calls.size(), calls);
    layer.watched = target;
    // Closed: out, but still showing until hidden.
    layer.post(Event::close, target);
    EXPECT_FALSE(glow->isShown());
    EXPECT_TRUE(glow->isShowing());
}

TEST_F(GlowTest, TheStrokesCornerIsCappedAtHalfItsRectangle) {
    struct Case {
        QSizeF stroke;
        double radius = 0;
        bool inside = false;
        double corner = 0;
    };
    const Case cases[] = {
        {{14, 14}, 10, false, 7},    // a 10 × 10 target, stroke outside
        {{800, 600}, 10, false, 12}, // the default radius outside
        {{800, 600}, 10, true, 8},   // and inside
        {{800, 600}, 0, true, 0},    // never below 0
        {{800, 6}, 10, false, 3},    // half the height
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(InSituGlow::cornerRadius(c.stroke, c.radius, c.inside), c.corner);
    }
}

TEST_F(GlowTest, ThePulseEasesDownAndUpAndReducedMotionHoldsIt) {
    EXPECT_DOUBLE_EQ(InSituGlow::pulseAlpha(0), 1);
    EXPECT_DOUBLE_EQ(InSituGlow::pulseAlpha(1.2), 0.25);
    EXPECT_DOUBLE_EQ(InSituGlow::pulseAlpha(2.4), 1);
    EXPECT_NEAR(InSituGlow::pulseAlpha(0.6), 0.625, 1e-9);
    layer.isComposited = true;
    glow->show(target);
    EXPECT_TRUE(glow->pulses());
    // With a compositor the drawing is painted into the whole window.
    EXPECT_EQ(layer.count("draw"), 1);
    advance(0.6);
    EXPECT_NEAR(layer.opacity, 0.625, 0.05);
    glow->hide();
    EXPECT_FALSE(glow->pulses());
    EXPECT_EQ(timers->pendingCount(), 0u);
    reduced = true;
    glow->show(target);
    EXPECT_FALSE(glow->pulses());
    EXPECT_DOUBLE_EQ(layer.opacity, 0.8);
    EXPECT_EQ(timers->pendingCount(), 0u);
}

TEST_F(GlowTest, AWindowThatCouldNotBeShownLeavesItNotShownWithItsNote) {
    struct Case {
        std::uint32_t window;
        bool failsCreate, failsShape, failsMap;
        const char* note;
    };
    // Each on a window of its own size, so that the second draws afresh.
    const Case cases[] = {
        {target, false, false, true, "Ask: no glow, its window could not be shown"},
        {8, false, true, false, "Ask: no glow, its window could not be shaped"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.note);
        layer.failsCreate = c.failsCreate;
        layer.failsShape = c.failsShape;
        layer.failsMap = c.failsMap;
        glow->show(c.window);
        EXPECT_FALSE(glow->isShown());
        EXPECT_FALSE(layer.mapped);
        EXPECT_EQ(lastNote(), c.note);
        // A move then is a full update, which tries again and succeeds.
        layer.failsShape = layer.failsMap = false;
        layer.post(Event::move, c.window);
        advance(0);
        EXPECT_TRUE(glow->isShown());
        glow->hide();
    }
    // A layer that lacks what it needs shows nothing and says which.
    layer.isAvailable = false;
    layer.calls.clear();
    glow->show(target);
    EXPECT_FALSE(glow->isShowing());
    EXPECT_TRUE(layer.calls.empty());
    EXPECT_EQ(lastNote(), "Ask: no glow, an X11 extension is missing on this display");
}

// The reveal of resting ambient marks by tables, on a hand-driven clock with the pointer set by
// the test: nearness, clicks and selections, dwell, the Shift peek, the hold over a mark, and
// settings of 0 kept as stored.

#include "Torvane/insitu/overlay/InSituReveal.h"

#include "Torvane/identity/NativeAnalytics.h"

#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

using namespace torvane;
using namespace torvane::insitu;
using Type = platform::input::InputEventType;
namespace mods = platform::input::modifierFlags;

namespace {

struct RevealTest : ::testing::Test {
    QTemporaryDir dir;
    identity::UserDefaults defaults{dir.filePath("d.ini")};
    AmbientMarks marks{defaults};
    InSituState state{marks};
    std::shared_ptr<runtime::ManualTimerSource> timers =
        std::make_shared<runtime::ManualTimerSource>();
    QPointF pointer{0, 0};
    std::vector<bool> peeks;
    std::unique_ptr<InSituReveal> reveal;
    // One mark, 100 × 20 at (500, 500).
    const QRectF bounds{500, 500, 100, 20};

    RevealTest() {
        marks.setIsOn(true);
        marks.setResting(0);
        marks.setListensAlways(false);
        marks.setListensDwell(false);
        marks.setListensProximity(false);
        marks.setListensActivity(false);
        marks.setHoldsOnMark(false);
        marks.setRadius(80);
        InSituReveal::Dependencies d;
        d.timers = timers;
        d.pointer = [this] { return pointer; };
        d.peeked = [this](bool on) { peeks.push_back(on); };
        reveal = std::make_unique<InSituReveal>(state, marks, d);
        reveal->marks = [this] { return std::vector<InSituReveal::Mark>{{"m", bounds}}; };
    }
    void advance(double seconds) {
        timers->advance(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(seconds)));
    }
    double level() const {
        const auto& l = state.levels();
        return l.count("m") ? l.at("m") : -1;
    }
    void hear(Type type, QPointF at, std::uint64_t flags = 0) { reveal->heard({type, at, flags}); }
};

} // namespace

TEST_F(RevealTest, NearnessRevealsFullyWithinHalfTheRadiusAndNotBeyondIt) {
    marks.setListensProximity(true);
    struct Case {
        double distance;
        double level;
    };
    // r = 80: full up to 40, half at 60, none from 80.
    for (const auto c : {Case{0, 1}, Case{40, 1}, Case{60, 0.5}, Case{80, 0}, Case{200, 0}}) {
        SCOPED_TRACE(c.distance);
        pointer = QPointF(600 + c.distance, 510);
        reveal->step();
        EXPECT_DOUBLE_EQ(level(), c.level);
    }
    // Nothing on and resting 0: 0; always: 1.
    marks.setListensProximity(false);
    reveal->step();
    EXPECT_DOUBLE_EQ(level(), 0);
    marks.setListensAlways(true);
    reveal->step();
    EXPECT_DOUBLE_EQ(level(), 1);
}

TEST_F(RevealTest, ClicksAddUpAndADragIsASelectionAtLeastEighteenHigh) {
    marks.setListensActivity(true);
    marks.setActivityLinger(4);
    pointer = QPointF(2000, 2000);
    reveal->start();
    hear(Type::leftMouseDown, {550, 530});
    hear(Type::leftMouseUp, {550, 530});
    reveal->step();
    EXPECT_DOUBLE_EQ(level(), 0.6);
    advance(2); // half the linger: 0.3 left
    EXPECT_DOUBLE_EQ(level(), 0.3);
    hear(Type::leftMouseDown, {550, 530});
    hear(Type::leftMouseUp, {550, 530});
    hear(Type::leftMouseDown, {550, 530});
    hear(Type::leftMouseUp, {550, 530});
    reveal->step();
    EXPECT_DOUBLE_EQ(level(), 1);
    advance(4.1);
    EXPECT_DOUBLE_EQ(level(), 0);
    EXPECT_EQ(reveal->activityCount(), 0u);

    // A horizontal drag: a selection of weight 1, 18 high.
    marks.setShowsListeners(true);
    hear(Type::leftMouseDown, {300, 600});
    hear(Type::leftMouseDragged, {310, 600});
    hear(Type::leftMouseUp, {340, 600});
    reveal->step();
    ASSERT_EQ(state.spots().size(), 1u);
    EXPECT_EQ(state.spots()[0].kind, InSituListenerSpot::Kind::selection);
    EXPECT_EQ(state.spots()[0].rect, QRectF(300, 600, 40, 18).adjusted(-80, -80, 80, 80));
    // The 41st entry drops the oldest.
    for (int i = 0; i < 45; ++i) {
        hear(Type::leftMouseUp, {10, 10});
    }
    EXPECT_EQ(reveal->activityCount(), InSituReveal::activityLimit);
    // Ambient marks off: releases record nothing.
    reveal->stop();
    marks.setIsOn(false);
    hear(Type::leftMouseUp, {10, 10});
    EXPECT_EQ(reveal->activityCount(), 0u);
}

TEST_F(RevealTest, ShiftAloneHeldAPeekSendsItsEventsAndOtherModifiersDoNot) {
    reveal->start();
    struct Case {
        const char* name;
        std::uint64_t flags;
        double hold;
        bool peeks;
    };
    const Case cases[] = {
        {"Shift alone", mods::shift, 0.35, true},
        {"Shift with Caps Lock", mods::shift | mods::capsLock, 0.35, true},
        {"Shift with Super", mods::shift | mods::command, 0.35, false},
        {"Shift let go early", mods::shift, 0.2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        peeks.clear();
        hear(Type::flagsChanged, {}, c.flags);
        advance(c.hold);
        EXPECT_EQ(state.peeking(), c.peeks);
        if (c.peeks) {
            EXPECT_DOUBLE_EQ(level(), 1);
        }
        hear(Type::flagsChanged, {}, 0);
        EXPECT_FALSE(state.peeking());
        const std::vector<bool> expected =
            c.peeks ? std::vector<bool>{true, false} : std::vector<bool>{};
        EXPECT_EQ(peeks, expected);
    }
    // Off: Shift starts nothing.
    marks.setIsOn(false);
    hear(Type::flagsChanged, {}, mods::shift);
    advance(0.5);
    EXPECT_FALSE(state.peeking());
    reveal->stop();
    EXPECT_TRUE(state.levels().empty());
    EXPECT_TRUE(state.spots().empty());
}

TEST_F(RevealTest, DwellRevealsNearThePauseAndFadesOverItsLinger) {
    marks.setListensDwell(true);
    marks.setDwellDelay(1);
    marks.setDwellLinger(4);
    pointer = QPointF(560, 560); // 40 from the mark, within r
    reveal->start();
    advance(1.1);
    EXPECT_EQ(reveal->pauseCount(), 1u);
    EXPECT_DOUBLE_EQ(level(), 1);
    // Creeping 2 points a tick still counts as still: no second pause within r/2.
    for (int i = 0; i < 5; ++i) {
        pointer += QPointF(2, 0);
        advance(0.05);
    }
    EXPECT_EQ(reveal->pauseCount(), 1u);
    pointer = QPointF(2000, 2000);
    advance(2); // half the linger after leaving: still full
    EXPECT_DOUBLE_EQ(level(), 1);
    advance(1);
    EXPECT_DOUBLE_EQ(level(), 0.5);
    advance(1.1);
    EXPECT_DOUBLE_EQ(level(), 0);
    // The pause by the mark went; the pointer resting far away made one of its own.
    EXPECT_EQ(reveal->pauseCount(), 1u);
}

TEST_F(RevealTest, TheHoldOverAMarksNoteShowsItWhateverTheListenersSay) {
    marks.setHoldsOnMark(true);
    state.setHoveredID(std::string("m"));
    reveal->step();
    EXPECT_DOUBLE_EQ(level(), 1);
}

TEST_F(RevealTest, ARadiusOrLingerOfZeroGivesFiniteLevelsThatSettle) {
    marks.setListensProximity(true);
    marks.setListensActivity(true);
    marks.setListensDwell(true);
    marks.setRadius(0);
    marks.setActivityLinger(0);
    marks.setDwellLinger(0);
    reveal->start();
    int changes = 0;
    reveal->onChange = [&] { ++changes; };
    pointer = QPointF(600, 510);
    hear(Type::leftMouseUp, {600, 510});
    for (int i = 0; i < 10; ++i) {
        advance(0.05);
        ASSERT_TRUE(std::isfinite(level()));
    }
    // The levels settle: no change on every tick.
    EXPECT_LE(changes, 2);
}

// The sign-in tour's script on hand-moved timers: where a beat stops and how its card is
// estimated, the timeline of the first and later passes, resizing while a card
// is open or a glide runs, the clicks' clean-up outliving the tour, and reduced motion.

#include "Torvane/onboarding/SignInTourScript.h"

#include "Torvane/overlays/cards/InteractionOverlayContent.h"
#include "Torvane/overlays/cards/OverlayTypography.h"
#include "Torvane/runtime/TimerSource.h"
#include "tests/Torvane/onboarding/FakeOnboardingSession.h"

#include <QGuiApplication>
#include <QSignalSpy>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace torvane;
using namespace torvane::onboarding;

namespace {

constexpr double s = SignInTourScript::tourScale;

// The script on a tour of 1200 × 800 under the sign-in header, on timers moved by hand.
struct Rig {
    Rig() {
        timers = std::make_unique<messages::OverlayTimers>(source);
        script.setTimers(timers.get());
        script.setTopClearance(97.2);
        script.setSize({1200, 800});
    }
    ~Rig() { script.disappear(); }
    double now() const { return std::chrono::duration<double>(source->now()).count(); }
    void advanceTo(double seconds) {
        const auto target = std::chrono::duration_cast<runtime::TimerSource::Duration>(
            std::chrono::duration<double>(seconds));
        source->advance(target - source->now());
    }

    std::shared_ptr<runtime::ManualTimerSource> source =
        std::make_shared<runtime::ManualTimerSource>();
    std::unique_ptr<messages::OverlayTimers> timers;
    SignInTourScript script;
};

// What the view sees change, each with the time it changed at.
struct Event {
    double at;
    std::string what;
};

std::shared_ptr<std::vector<Event>> record(Rig& rig) {
    auto events = std::make_shared<std::vector<Event>>();
    auto& sc = rig.script;
    auto log = [&rig, events](std::string what) {
        events->push_back({rig.now(), std::move(what)});
    };
    QObject::connect(&sc, &SignInTourScript::showsCursorChanged,
                     [log, &sc] { log(sc.showsCursor() ? "pointer shown" : "pointer hidden"); });
    QObject::connect(&sc, &SignInTourScript::cursorChanged, [log, &sc] {
        log("glide " + std::to_string(std::lround(sc.glideDuration() * 1000)));
    });
    QObject::connect(&sc, &SignInTourScript::hintChanged, [log, &sc] {
        log(sc.hintBeat() >= 0 ? "label " + sc.hintText().toStdString() : "label gone");
    });
    QObject::connect(&sc, &SignInTourScript::isPressedChanged,
                     [log, &sc] { log(sc.isPressed() ? "press" : "release"); });
    QObject::connect(&sc, &SignInTourScript::openBeatChanged, [log, &sc] {
        log(sc.openBeat() >= 0 ? "card " + std::to_string(sc.openBeat()) : "card gone");
    });
    QObject::connect(&sc, &SignInTourScript::imprintsChanged,
                     [log, &sc] { log("imprints " + std::to_string(sc.imprints().size())); });
    QObject::connect(&sc, &SignInTourScript::passesChanged,
                     [log, &sc] { log("pass " + std::to_string(sc.passes()) + " done"); });
    QObject::connect(&sc, &SignInTourScript::clickGlyphChanged,
                     [log, &sc] { log(sc.hasClickGlyph() ? "glyph" : "glyph gone"); });
    QObject::connect(sc.clicks(), &QAbstractItemModel::rowsInserted, [log] { log("ring"); });
    QObject::connect(sc.clicks(), &QAbstractItemModel::rowsRemoved, [log] { log("ring gone"); });
    return events;
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

TEST(SignInTourScript, StopPointKeepsTheCardInsideWithTheRightAndBottomBoundsWinning) {
    // The right bound: W − (342 + 6) − 8s − 16; the bottom one: H − card − 8s − 96.
    EXPECT_DOUBLE_EQ(SignInTourScript::overlayWidth(), 342);
    struct Case {
        QPointF at;
        QSizeF size;
        double clearance, card;
        QPointF stop;
    };
    const double right = 348 + 8 * s + 16;
    const double bottom = 8 * s + 96;
    for (const Case& t : {
             Case{{0.06, 0.2}, {1200, 800}, 97.2, 150, {72, 160}},
             // Raised to 16 on the left, to the clearance at the top.
             Case{{0.01, 0.05}, {1200, 800}, 97.2, 150, {16, 97.2}},
             Case{{0.0, 0.0}, {1200, 800}, 97.2, 150, {16, 97.2}},
             // Lowered to the right and bottom bounds.
             Case{{0.9, 0.9}, {1200, 800}, 97.2, 150, {1200 - right, 800 - 150 - bottom}},
             // Too narrow: left of 16, negative when narrower still; too short: above the
             // clearance.
             Case{{0.06, 0.2}, {380, 800}, 97.2, 150, {380 - right, 160}},
             Case{{0.06, 0.2}, {300, 800}, 97.2, 150, {300 - right, 160}},
             Case{{0.06, 0.2}, {1200, 300}, 97.2, 150, {72, 300 - 150 - bottom}},
             // Without a clearance the share of the height stands.
             Case{{0.52, 0.05}, {1200, 800}, 0, 150, {624, 40}},
         }) {
        const QPointF p = SignInTourScript::stopPoint(t.at, t.size, t.clearance, t.card);
        EXPECT_NEAR(p.x(), t.stop.x(), 1e-9) << t.at.x() << " in " << t.size.width();
        EXPECT_NEAR(p.y(), t.stop.y(), 1e-9) << t.at.y() << " in " << t.size.height();
    }
    EXPECT_LT(SignInTourScript::stopPoint({0.06, 0.2}, {300, 800}, 97.2, 150).x(), 0);
}

TEST(SignInTourScript, PlacesEachLayerFromItsPoint) {
    const QPointF p(100, 200);
    struct Case {
        const char* layer;
        QRectF got, expected;
    };
    const double ring = 30 * s;
    const double glyph = 28 * s;
    for (const Case& t : {
             Case{"label", QRectF(SignInTourScript::labelOrigin(p), QSizeF(0, 0)),
                  QRectF(100 + 8 * s, 200 + 8 * s, 0, 0)},
             Case{"card", QRectF(SignInTourScript::overlayOrigin(p), QSizeF(0, 0)),
                  QRectF(100 + 8 * s, 200 + 8 * s, 0, 0)},
             Case{"imprint", QRectF(SignInTourScript::imprintOrigin(p), QSizeF(0, 0)),
                  QRectF(100 + 8 * s + 3, 200 + 8 * s + 3, 0, 0)},
             Case{"ring", SignInTourScript::ringFrame(p),
                  QRectF(100 - ring / 2, 200 - ring / 2, ring, ring)},
             Case{"glyph", SignInTourScript::glyphFrame(p),
                  QRectF(100 - 14 * s, 200 - 15 * s - 4 - glyph, glyph, glyph)},
         }) {
        EXPECT_NEAR(t.got.x(), t.expected.x(), 1e-9) << t.layer;
        EXPECT_NEAR(t.got.y(), t.expected.y(), 1e-9) << t.layer;
        EXPECT_NEAR(t.got.width(), t.expected.width(), 1e-9) << t.layer;
        EXPECT_NEAR(t.got.height(), t.expected.height(), 1e-9) << t.layer;
    }
    // The ring is centred on its click; the glyph's lower edge is 15s + 4 above it.
    EXPECT_EQ(SignInTourScript::ringFrame(p).center(), p);
    EXPECT_NEAR(SignInTourScript::glyphFrame(p).bottom(), 200 - 15 * s - 4, 1e-9);
    EXPECT_NEAR(SignInTourScript::glyphFrame(p).center().x(), 100, 1e-9);
}

TEST(SignInTourScript, EstimatesTheCardInTheOverlayFontsWithItsCap) {
    auto& typography = overlays::OverlayTypography::shared();
    const double before = typography.scale();
    typography.setScale(SignInTourScript::tourScale);
    using overlays::InteractionOverlayContent;
    const SignInBeat& beat = SignInTourScript::script()[0];
    SignInBeat untitled = beat;
    untitled.title.reset();
    const double titleHeight = InteractionOverlayContent::height(
        *beat.title, InteractionOverlayContent::titleFont(1), 323);
    const double textHeight = InteractionOverlayContent::height(
        beat.message, InteractionOverlayContent::textFont(1), 323);
    EXPECT_DOUBLE_EQ(SignInTourScript::cardHeight(untitled), textHeight + 11 + 34.5);
    // A title adds its height and the 3-point gap.
    EXPECT_DOUBLE_EQ(SignInTourScript::cardHeight(beat) - SignInTourScript::cardHeight(untitled),
                     3 + titleHeight);
    EXPECT_GT(titleHeight, 10);
    SignInBeat longOne = beat;
    longOne.message = QString(QStringLiteral("A long message about the work. ")).repeated(60);
    EXPECT_DOUBLE_EQ(SignInTourScript::cardHeight(longOne), 276.75 + 34.5);
    // A larger overlay scale makes a taller estimate.
    typography.setScale(1);
    const double atOne = SignInTourScript::cardHeight(beat);
    typography.setScale(SignInTourScript::tourScale);
    EXPECT_GT(SignInTourScript::cardHeight(beat), atOne);
    typography.setScale(before);
}

// At its own pace, and as a session that plays its tours faster asks: every wait and every glide
// that many times shorter, the same steps in the same order.
TEST(SignInTourScript, PlaysTheTimelineOfTheFirstPassAndTheLaterOnes) {
    struct Case {
        const char* name = "";
        std::optional<double> sessionSpeed; // none: no session
    };
    for (const Case& c : {Case{"no session", std::nullopt}, Case{"a session at its own pace", 1.0},
                          Case{"twice as fast", 2.0}, Case{"ten times as fast", 10.0}}) {
        SCOPED_TRACE(c.name);
        const double k = c.sessionSpeed.value_or(1);
        onboarding::testing::FakeOnboardingSession session;
        Rig rig;
        if (c.sessionSpeed) {
            session.tourSpeedAsked = *c.sessionSpeed;
            rig.script.setSession(&session);
        }
        const auto log = record(rig);
        rig.script.appear();
        EXPECT_DOUBLE_EQ(overlays::OverlayTypography::shared().scale(), 1.18);
        rig.advanceTo(0.2 / k);
        // The pointer shows just outside the left edge, a fifth of the height below the first
        // stop.
        EXPECT_TRUE(rig.script.showsCursor());
        rig.advanceTo(0.3 / k);
        const QPointF first = rig.script.stopPointOf(0);
        const QPointF start(-20, first.y() + 0.2 * 800);
        const QPointF aim = start + 0.75 * (first - start);
        EXPECT_NEAR(rig.script.cursorX(), aim.x(), 1e-9);
        EXPECT_NEAR(rig.script.cursorY(), aim.y(), 1e-9);
        EXPECT_DOUBLE_EQ(rig.script.glideDuration(), 0.5 / k);

        rig.advanceTo(9.7 / k);
        EXPECT_EQ(rig.script.openBeat(), 1);
        // The first imprint stays while the second beat plays.
        EXPECT_EQ(rig.script.imprints(), QList<int>{0});
        rig.advanceTo(35 / k);

        // At the tour's own pace; a glide's length in milliseconds.
        const std::vector<Event> ownPace{
            {0.2, "glide 0"},
            {0.2, "pointer shown"},
            {0.2, "glide 500"},
            {0.7, "label Hi! I'm Torvane"},
            {0.7, "glide 950"},
            {2.15, "press"},
            {2.15, "ring"},
            {2.15, "glyph"},
            {2.2, "release"},
            {2.2, "label gone"},
            {2.2, "card 0"},
            {2.55, "ring gone"},
            {3.05, "glyph gone"},
            {6.7, "imprints 1"},
            {6.7, "card gone"},
            {7.2, "glide 1000"},
            {8.2, "label Sign in to begin"},
            {8.2, "glide 950"},
            {9.65, "press"},
            {9.65, "ring"},
            {9.65, "glyph"},
            {9.7, "release"},
            {9.7, "label gone"},
            {9.7, "card 1"},
            {10.05, "ring gone"},
            {10.55, "glyph gone"},
            {14.2, "imprints 2"},
            {14.2, "card gone"},
            // Every later pass takes 17.5 s: the prints clear as the next approach starts.
            {17.2, "imprints 0"},
            {17.2, "pass 1 done"},
            {17.2, "glide 1000"},
            {18.2, "label Hi! I'm Torvane"},
            {18.2, "glide 950"},
            {19.65, "press"},
            {19.65, "ring"},
            {19.65, "glyph"},
            {19.7, "release"},
            {19.7, "label gone"},
            {19.7, "card 0"},
            {20.05, "ring gone"},
            {20.55, "glyph gone"},
            {24.2, "imprints 1"},
            {24.2, "card gone"},
            {24.7, "glide 1000"},
            {25.7, "label Sign in to begin"},
            {25.7, "glide 950"},
            {27.15, "press"},
            {27.15, "ring"},
            {27.15, "glyph"},
            {27.2, "release"},
            {27.2, "label gone"},
            {27.2, "card 1"},
            {27.55, "ring gone"},
            {28.05, "glyph gone"},
            {31.7, "imprints 2"},
            {31.7, "card gone"},
            {34.7, "imprints 0"},
            {34.7, "pass 2 done"},
            {34.7, "glide 1000"},
        };
        const auto& got = *log;
        ASSERT_EQ(got.size(), ownPace.size());
        for (std::size_t i = 0; i < ownPace.size(); ++i) {
            std::string expected = ownPace[i].what;
            if (expected.rfind("glide ", 0) == 0) {
                expected =
                    "glide " + std::to_string(std::lround(std::stod(expected.substr(6)) / k));
            }
            EXPECT_NEAR(got[i].at, ownPace[i].at / k, 1e-6) << got[i].what;
            EXPECT_EQ(got[i].what, expected) << "at " << got[i].at;
        }
    }
}

TEST(SignInTourScript, PutsTheCardAndThePointerAtTheStopPointOnTheClick) {
    Rig rig;
    rig.script.appear();
    rig.advanceTo(2.2);
    const QPointF stop = rig.script.stopPointOf(0);
    EXPECT_EQ(rig.script.cursor(), stop);
    EXPECT_EQ(rig.script.clickGlyphAt(), stop);
    ASSERT_EQ(rig.script.clicks()->rowCount(), 1);
    EXPECT_EQ(rig.script.clicks()->clicks()[0].at, stop);
    EXPECT_EQ(rig.script.panelOrigin(), stop + QPointF(8 * s, 8 * s));
    // The first beat's card under the header, near the left edge.
    EXPECT_NEAR(stop.x(), 0.06 * 1200, 1e-9);
    EXPECT_NEAR(stop.y(), 0.2 * 800, 1e-9);
}

TEST(SignInTourScript, AResizeMovesAnOpenCardAndThePointerTogetherButNoGlide) {
    Rig rig;
    rig.script.appear();
    // During the approach glide: its target stays.
    rig.advanceTo(0.4);
    const QPointF aim = rig.script.cursor();
    rig.script.setSize({900, 600});
    EXPECT_EQ(rig.script.cursor(), aim);
    EXPECT_DOUBLE_EQ(rig.script.glideDuration(), 0.5);

    // The settle aims for the new size; with the card open a resize moves both at once.
    rig.advanceTo(3);
    ASSERT_EQ(rig.script.openBeat(), 0);
    const QPointF panel = rig.script.panelOrigin();
    const QPointF pointer = rig.script.cursor();
    rig.script.setSize({400, 300});
    const QPointF moved = rig.script.stopPointOf(0) + QPointF(8 * s, 8 * s);
    EXPECT_EQ(rig.script.panelOrigin(), moved);
    EXPECT_EQ(rig.script.cursor(), pointer + (moved - panel));
    EXPECT_DOUBLE_EQ(rig.script.glideDuration(), 0);
    EXPECT_NE(moved, panel);
}

TEST(SignInTourScript, AClicksCleanUpRunsOnAfterTheTourHasGoneAndTheScaleComesBack) {
    auto& typography = overlays::OverlayTypography::shared();
    typography.setScale(1.3);
    Rig rig;
    const auto log = record(rig);
    rig.script.appear();
    rig.advanceTo(2.3);
    rig.script.disappear();
    EXPECT_DOUBLE_EQ(typography.scale(), 1.3);
    EXPECT_FALSE(rig.script.running());
    const auto before = (*log).size();
    rig.advanceTo(40);
    const std::vector<std::string> after{"ring gone", "glyph gone"};
    ASSERT_EQ((*log).size(), before + after.size());
    EXPECT_EQ((*log)[before].what, after[0]);
    EXPECT_NEAR((*log)[before].at, 2.55, 1e-6);
    EXPECT_EQ((*log)[before + 1].what, after[1]);
    EXPECT_NEAR((*log)[before + 1].at, 3.05, 1e-6);
    // The card stays where it stood: the tour is going away.
    EXPECT_EQ(rig.script.openBeat(), 0);
    EXPECT_EQ(rig.source->pendingCount(), 0u);
    typography.setScale(1);
}

// A scene that holds the scale (0.85) while the tour comes over it: whichever leaves first,
// the other's value stays, and the last to leave brings back the scale from before both.
TEST(SignInTourScript, OverlappingTheContextScenesHoldEachPutsBackOnlyWhatItFound) {
    auto& typography = overlays::OverlayTypography::shared();
    ASSERT_DOUBLE_EQ(typography.scale(), 1);
    for (const bool sceneFirst : {true, false}) {
        Rig rig;
        const auto scene = typography.pushScale(0.85);
        rig.script.appear();
        EXPECT_DOUBLE_EQ(typography.scale(), 1.18);
        if (sceneFirst) {
            typography.releaseScale(scene);
            EXPECT_DOUBLE_EQ(typography.scale(), 1.18) << "the tour still shows";
            rig.script.disappear();
        } else {
            rig.script.disappear();
            EXPECT_DOUBLE_EQ(typography.scale(), 0.85) << "the scene still shows";
            typography.releaseScale(scene);
        }
        EXPECT_DOUBLE_EQ(typography.scale(), 1) << sceneFirst;
    }
}

TEST(SignInTourScript, ReducedMotionLeavesTheTourBlankWithTheScaleStillRaised) {
    auto& typography = overlays::OverlayTypography::shared();
    typography.setScale(1);
    Rig rig;
    rig.script.setReduceMotion(true);
    const auto log = record(rig);
    rig.script.appear();
    EXPECT_DOUBLE_EQ(typography.scale(), 1.18);
    rig.advanceTo(30);
    EXPECT_TRUE((*log).empty());
    EXPECT_FALSE(rig.script.showsCursor());
    EXPECT_EQ(rig.source->pendingCount(), 0u);
    // Turning it off later does not start a blank tour.
    rig.script.setReduceMotion(false);
    rig.advanceTo(40);
    EXPECT_TRUE((*log).empty());
    rig.script.disappear();
    EXPECT_DOUBLE_EQ(typography.scale(), 1);
}

// The desktop's preference may come in after the tour appeared, and may change while it plays:
// the tour waits for the first answer, and less motion asked for at any time leaves it blank.
TEST(SignInTourScript, WaitsForTheMotionPreferenceAndStopsWhenLessMotionIsAskedFor) {
    struct Case {
        const char* name;
        // When the preference becomes known (seconds after appearing; 0: known before).
        double knownAt;
        bool reduceAtFirst;
        // When less motion is asked for later (0: never).
        double reduceAt;
        bool playsAt10;
        bool showsPointerAt20;
    };
    const Case cases[] = {
        {"known before, motion on", 0, false, 0, true, true},
        {"answer comes late, less motion", 1.5, true, 0, false, false},
        {"answer comes late, motion on", 1.5, false, 0, true, true},
        {"less motion asked for mid-card", 0, false, 3.0, false, false},
        {"less motion asked for before the start delay", 0, false, 0.1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        if (c.knownAt > 0) {
            rig.script.setMotionKnown(false);
        }
        rig.script.setReduceMotion(c.reduceAtFirst);
        rig.script.appear();
        EXPECT_TRUE(rig.script.running());
        if (c.knownAt > 0) {
            rig.advanceTo(c.knownAt);
            // Nothing played on the early, unknown answer.
            EXPECT_FALSE(rig.script.showsCursor());
            EXPECT_EQ(rig.source->pendingCount(), 0u);
            rig.script.setMotionKnown(true);
        }
        if (c.reduceAt > 0) {
            rig.advanceTo(c.knownAt + c.reduceAt);
            rig.script.setReduceMotion(true);
            EXPECT_FALSE(rig.script.showsCursor());
            EXPECT_EQ(rig.script.openBeat(), -1);
            EXPECT_EQ(rig.script.hintBeat(), -1);
            EXPECT_TRUE(rig.script.imprints().isEmpty());
            EXPECT_FALSE(rig.script.hasClickGlyph());
            EXPECT_EQ(rig.script.clicks()->rowCount(), 0);
            EXPECT_EQ(rig.source->pendingCount(), 0u);
            // Turned off again, the tour stays blank while this showing lasts.
            rig.script.setReduceMotion(false);
        }
        rig.advanceTo(c.knownAt + 10);
        EXPECT_EQ(rig.source->pendingCount() > 0, c.playsAt10);
        rig.advanceTo(c.knownAt + 20);
        EXPECT_EQ(rig.script.showsCursor(), c.showsPointerAt20);
    }
}

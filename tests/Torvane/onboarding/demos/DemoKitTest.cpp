// The demo kit on hand-moved timers: the stage's runner (reduced motion, the loop's pacing,
// leaving mid-pass, coming back), the typing by whole characters, the pretend pointer's moves,
// clicks and rings, and the kit's geometry (windows, the arrow, the product mark, the browser's
// chips), and the blur of a window the product cannot see.

#include "Torvane/kit/MotionPreference.h"
#include "Torvane/kit/OverlayTimers.h"
#include "Torvane/onboarding/demos/DemoBlur.h"
#include "Torvane/onboarding/demos/DemoCursor.h"
#include "Torvane/onboarding/demos/DemoGeometry.h"
#include "Torvane/onboarding/demos/DemoStageRunner.h"
#include "Torvane/onboarding/demos/DemoTabs.h"
#include "Torvane/onboarding/demos/DemoTyping.h"
#include "Torvane/onboarding/demos/TorvaneMarkShape.h"
#include "Torvane/onboarding/demos/TourCursorShape.h"
#include "Torvane/runtime/TimerSource.h"
#include "tests/Torvane/onboarding/demos/DemoRig.h"

#include <QGuiApplication>
#include <QSignalSpy>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

using namespace torvane;
using namespace torvane::onboarding::demos;
using torvane::onboarding::demos::testing::DemoRig;

namespace {

// A scene that records what its stage calls, and whose pass is one wait of `passFor`. Its log
// outlives it: a pass stopped because its scene went unwinds after the scene is gone.
class RecordingScript : public DemoScript {
public:
    struct Call {
        double at;
        std::string what;
    };
    explicit RecordingScript(DemoRig& rig, double passFor = 1.0)
        : rig_(rig)
        , passFor_(passFor) {}

    void reset() override { log->push_back({rig_.now(), "reset"}); }
    void finish() override { log->push_back({rig_.now(), "finish"}); }
    QCoro::Task<> play(DemoRun& run) override {
        // What the pass needs after a wait, held by the pass itself.
        const auto calls = log;
        DemoRig& rig = rig_;
        calls->push_back({rig.now(), "play"});
        try {
            co_await run.pause(passFor_);
        } catch (const DemoCancelled&) {
            calls->push_back({rig.now(), "cancelled"});
            throw;
        }
        calls->push_back({rig.now(), "played"});
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const Call& c : *log) {
            out.push_back(c.what);
        }
        return out;
    }
    const std::vector<Call>& calls() const { return *log; }
    std::shared_ptr<std::vector<Call>> log = std::make_shared<std::vector<Call>>();

private:
    DemoRig& rig_;
    double passFor_;
};

struct Stage {
    explicit Stage(DemoRig& rig, double passFor = 1.0)
        : script(rig, passFor) {
        runner.setTimers(rig.timers.get());
        runner.setScript(&script);
    }
    RecordingScript script;
    DemoStageRunner runner;
};

} // namespace

TEST(DemoStage, ReducedMotionShowsTheFinishedFrameAndPlaysNothing) {
    struct Case {
        DemoStageRunner::Timing timing;
        std::vector<std::string> calls;
    };
    const std::vector<Case> cases{
        {DemoStageRunner::Timing::FirstRun, {"reset", "finish"}},
        {DemoStageRunner::Timing::Setup, {"finish"}},
    };
    for (const Case& c : cases) {
        DemoRig rig;
        rig.setReduceMotion(true);
        Stage stage(rig);
        stage.runner.setTimingPreset(c.timing);
        stage.runner.setActive(true);
        rig.advanceTo(20);
        EXPECT_EQ(stage.script.names(), c.calls);
        EXPECT_EQ(stage.runner.opacity(), 1.0);
        EXPECT_TRUE(stage.runner.opacityMotion().isNone());
        EXPECT_EQ(rig.source->pendingCount(), 0u) << "nothing waits";
    }
}

TEST(DemoStage, LoopsWithTheirTimingsPacing) {
    struct Case {
        DemoStageRunner::Timing timing;
        // When play starts and when the scene is reset again after the first pass.
        double firstPlay, secondReset, secondPlay;
    };
    // A pass of 1 s: setup holds 3.0 s and resets 0.4 s after the fade-out starts, and plays at
    // once; the first run holds 2.2 s, resets 0.45 s after, and plays 0.03 s later.
    const std::vector<Case> cases{
        {DemoStageRunner::Timing::Setup, 0, 1 + 3.4, 1 + 3.4},
        {DemoStageRunner::Timing::FirstRun, 0.03, 0.03 + 1 + 2.65, 0.03 + 1 + 2.65 + 0.03},
    };
    for (const Case& c : cases) {
        DemoRig rig;
        Stage stage(rig);
        stage.runner.setTimingPreset(c.timing);
        stage.runner.setActive(true);
        rig.advanceTo(c.secondPlay + 0.5);
        const auto& calls = stage.script.calls();
        ASSERT_EQ(stage.script.names(),
                  (std::vector<std::string>{"reset", "play", "played", "reset", "play"}));
        EXPECT_NEAR(calls[0].at, 0, 1e-9);
        EXPECT_NEAR(calls[1].at, c.firstPlay, 1e-6);
        EXPECT_NEAR(calls[3].at, c.secondReset, 1e-6);
        EXPECT_NEAR(calls[4].at, c.secondPlay, 1e-6);
    }
}

TEST(DemoStage, FadesOnlyTheSceneAndAFadingStageStartsEmpty) {
    DemoRig rig;
    Stage stage(rig);
    stage.runner.setTimingPreset(DemoStageRunner::Timing::FirstRun);
    EXPECT_EQ(stage.runner.opacity(), 0.0) << "a fading stage shows its card, not its scene";
    stage.runner.setActive(true);
    EXPECT_EQ(stage.runner.opacity(), 0.0) << "still before the first fade-in";
    rig.advanceTo(0.03);
    EXPECT_EQ(stage.runner.opacity(), 1.0);
    EXPECT_EQ(stage.runner.opacityMotion(), DemoMotion::easeOut(0.3));
    rig.advanceTo(0.03 + 1 + 2.2);
    EXPECT_EQ(stage.runner.opacity(), 0.0);
    EXPECT_EQ(stage.runner.opacityMotion(), DemoMotion::easeIn(0.4));

    DemoRig setupRig;
    Stage setup(setupRig);
    EXPECT_EQ(setup.runner.opacity(), 1.0) << "a setup stage shows its scene from the start";
}

TEST(DemoStage, PlaysOnceWithoutLoops) {
    DemoRig rig;
    Stage stage(rig);
    stage.runner.setLoops(false);
    stage.runner.setActive(true);
    rig.advanceTo(30);
    EXPECT_EQ(stage.script.names(), (std::vector<std::string>{"reset", "play", "played"}));
    EXPECT_EQ(stage.runner.opacity(), 1.0);
    EXPECT_EQ(rig.source->pendingCount(), 0u);
}

TEST(DemoStage, LeavingMidPassCallsNothingMoreAndComingBackStartsAfresh) {
    DemoRig rig;
    Stage stage(rig, 2.0);
    stage.runner.setActive(true);
    rig.advanceTo(0.5);
    stage.runner.setActive(false);
    EXPECT_EQ(stage.script.names(), (std::vector<std::string>{"reset", "play", "cancelled"}));
    EXPECT_EQ(rig.source->pendingCount(), 0u) << "the pass's wait went with it";
    rig.advanceTo(20);
    EXPECT_EQ(stage.script.calls().size(), 3u);

    stage.runner.setActive(true);
    rig.advanceTo(20.5);
    EXPECT_EQ(stage.script.names(),
              (std::vector<std::string>{"reset", "play", "cancelled", "reset", "play"}));
}

TEST(DemoStage, LeavingDuringTheHoldOrTheFadeCallsNothingMore) {
    for (const double leaveAt : {1.0 + 1.5, 1.0 + 3.2}) {
        DemoRig rig;
        Stage stage(rig);
        stage.runner.setActive(true);
        rig.advanceTo(leaveAt);
        stage.runner.setActive(false);
        rig.advanceTo(30);
        EXPECT_EQ(stage.script.names(), (std::vector<std::string>{"reset", "play", "played"}))
            << "left at " << leaveAt;
    }
}

TEST(DemoStage, ASceneThatGoesFirstTakesItsPassWithIt) {
    DemoRig rig;
    DemoStageRunner runner;
    runner.setTimers(rig.timers.get());
    auto script = std::make_unique<RecordingScript>(rig, 5.0);
    const auto log = script->log;
    runner.setScript(script.get());
    runner.setActive(true);
    rig.advanceTo(1);
    script.reset();
    EXPECT_EQ(log->back().what, "cancelled");
    EXPECT_EQ(rig.source->pendingCount(), 0u);
    rig.advanceTo(30);
    EXPECT_EQ(log->size(), 3u);
    EXPECT_EQ(runner.script(), nullptr);
}

TEST(DemoTyping, HandsWholeCharactersOneAtATime) {
    struct Case {
        QString text;
        double every;
        QStringList handed;
        double returnsAt;
    };
    const std::vector<Case> cases{
        {QStringLiteral("abc"), 0.1, {"a", "ab", "abc"}, 0.3},
        {QString(), 0.1, {}, 0},
        // A letter and its combining accent arrive together.
        {QStringLiteral("e\u0301x"),
         0.1,
         {QStringLiteral("e\u0301"), QStringLiteral("e\u0301x")},
         0.2},
        {QStringLiteral("\u1E97"), 0.05, {QStringLiteral("\u1E97")}, 0.05},
        // An emoji of several code points is one character.
        {QStringLiteral("\U0001F469\u200D\U0001F4BB!"),
         0.1,
         {QStringLiteral("\U0001F469\u200D\U0001F4BB"),
          QStringLiteral("\U0001F469\u200D\U0001F4BB!")},
         0.2},
    };
    for (const Case& c : cases) {
        DemoRig rig;
        DemoRun run(rig.source);
        QStringList handed;
        std::vector<double> at;
        bool done = false;
        double doneAt = -1;
        auto taskBody = [&]() -> QCoro::Task<> {
            co_await demoType(run, c.text, c.every, [&](const QString& prefix) {
                handed << prefix;
                at.push_back(rig.now());
            });
            done = true;
            doneAt = rig.now();
        };
        auto task = taskBody();
        rig.advanceTo(5);
        EXPECT_EQ(handed, c.handed) << c.text.toStdString();
        EXPECT_TRUE(done);
        EXPECT_NEAR(doneAt, c.returnsAt, 1e-6) << c.text.toStdString();
        for (std::size_t i = 0; i < at.size(); ++i) {
            EXPECT_NEAR(at[i], c.every * static_cast<double>(i), 1e-6);
        }
    }
}

TEST(DemoTyping, AStopLeavesTheLastPrefix) {
    DemoRig rig;
    DemoRun run(rig.source);
    QString shown;
    bool cancelled = false;
    auto taskBody = [&]() -> QCoro::Task<> {
        try {
            co_await demoType(run, QStringLiteral("abc"), 0.1,
                              [&](const QString& prefix) { shown = prefix; });
        } catch (const DemoCancelled&) {
            cancelled = true;
        }
    };
    auto task = taskBody();
    rig.advanceTo(0.15);
    run.stop();
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(shown, QStringLiteral("ab"));
    rig.advanceTo(1);
    EXPECT_EQ(shown, QStringLiteral("ab"));
}

TEST(DemoCursor, AMoveShowsAHiddenPointerAndTravelsOnTwoCurves) {
    DemoCursor cursor;
    QSignalSpy visible(&cursor, &DemoCursor::isVisibleChanged);
    cursor.move({100, 50}, 0.5);
    EXPECT_TRUE(cursor.isVisible());
    EXPECT_EQ(cursor.isVisibleMotion(), DemoMotion::easeOut(0.2));
    EXPECT_EQ(cursor.point(), QPointF(100, 50));
    EXPECT_EQ(cursor.xMotion(), DemoMotion::cubic(0.45, 0.05, 0.25, 1.0, 0.5));
    EXPECT_EQ(cursor.yMotion(), DemoMotion::cubic(0.30, 0.25, 0.20, 1.0, 0.5));
    cursor.move({120, 60}, 0.3);
    EXPECT_EQ(visible.count(), 1) << "a visible pointer stays as it is";

    QSignalSpy xs(&cursor, &DemoCursor::xChanged);
    QSignalSpy xMotions(&cursor, &DemoCursor::xMotionChanged);
    cursor.setX(120, DemoMotion::easeIn(1));
    EXPECT_EQ(xs.count(), 0) << "the same x tells nothing";
    EXPECT_EQ(xMotions.count(), 0);
    cursor.hide();
    EXPECT_FALSE(cursor.isVisible());
    EXPECT_EQ(cursor.isVisibleMotion(), DemoMotion::easeOut(0.2));
}

TEST(DemoCursor, AGlideOfNoTimeJumps) {
    DemoRig rig;
    DemoRun run(rig.source);
    DemoCursor cursor;
    bool done = false;
    auto taskBody = [&]() -> QCoro::Task<> {
        co_await cursor.glide(run, {10, 20}, 0);
        done = true;
    };
    auto task = taskBody();
    EXPECT_TRUE(done);
    EXPECT_TRUE(cursor.xMotion().isNone());
    EXPECT_EQ(cursor.point(), QPointF(10, 20));
}

TEST(DemoCursor, AClickPressesRingsAndReleasesOnItsTimes) {
    DemoRig rig;
    DemoRun run(rig.source);
    DemoCursor cursor;
    cursor.move({40, 30}, 0);
    rig.advanceTo(1);
    double returnedAt = -1;
    auto taskBody = [&]() -> QCoro::Task<> {
        co_await cursor.click(run);
        returnedAt = rig.now();
    };
    auto task = taskBody();
    EXPECT_TRUE(cursor.isPressed());
    EXPECT_EQ(cursor.isPressedMotion(), DemoMotion::easeOut(0.035));
    ASSERT_EQ(cursor.clicks()->rowCount(), 1);
    EXPECT_EQ(cursor.clicks()->clicks().front().at, QPointF(40, 30));
    rig.advanceTo(1.049);
    EXPECT_TRUE(cursor.isPressed());
    rig.advanceTo(1.05);
    EXPECT_FALSE(cursor.isPressed());
    EXPECT_EQ(cursor.isPressedMotion(), DemoMotion::easeOut(0.055));
    EXPECT_NEAR(returnedAt, 1.05, 1e-9);
    rig.advanceTo(1.399);
    EXPECT_EQ(cursor.clicks()->rowCount(), 1);
    rig.advanceTo(1.40);
    EXPECT_EQ(cursor.clicks()->rowCount(), 0) << "the ring goes 0.40 after the click";
    EXPECT_EQ(cursor.pendingRemovals(), 0u);
}

TEST(DemoCursor, TwoClicksLeaveTwoRingsEachOnItsOwnTime) {
    DemoRig rig;
    DemoRun run(rig.source);
    DemoCursor cursor;
    auto clicksBody = [&]() -> QCoro::Task<> {
        co_await cursor.click(run);
        co_await run.pause(0.1);
        co_await cursor.click(run);
    };
    auto clicks = clicksBody();
    rig.advanceTo(0.2);
    EXPECT_EQ(cursor.clicks()->rowCount(), 2);
    rig.advanceTo(0.40);
    EXPECT_EQ(cursor.clicks()->rowCount(), 1);
    rig.advanceTo(0.55);
    EXPECT_EQ(cursor.clicks()->rowCount(), 0);
}

TEST(DemoCursor, AResetAfterAClickClearsTheRingsAndTheLateRemovalDoesNothing) {
    DemoRig rig;
    DemoRun run(rig.source);
    DemoCursor cursor;
    auto click = cursor.click(run);
    rig.advanceTo(0.06);
    ASSERT_EQ(cursor.pendingRemovals(), 1u);
    QSignalSpy removed(cursor.clicks(), &QAbstractItemModel::rowsRemoved);
    QSignalSpy reset(cursor.clicks(), &QAbstractItemModel::modelReset);
    cursor.reset({570, 182});
    EXPECT_EQ(cursor.clicks()->rowCount(), 0);
    EXPECT_EQ(reset.count(), 1);
    EXPECT_FALSE(cursor.isVisible());
    EXPECT_EQ(cursor.point(), QPointF(570, 182));
    EXPECT_TRUE(cursor.xMotion().isNone()) << "a reset moves at once";
    rig.advanceTo(2);
    EXPECT_EQ(removed.count(), 0);
    EXPECT_EQ(rig.source->pendingCount(), 0u);
}

TEST(DemoCursor, ACancelledClickStaysPressedUntilReset) {
    DemoRig rig;
    DemoCursor cursor;
    bool cancelled = false;
    {
        DemoRun run(rig.source);
        auto taskBody = [&]() -> QCoro::Task<> {
            try {
                co_await cursor.click(run);
            } catch (const DemoCancelled&) {
                cancelled = true;
            }
        };
        auto task = taskBody();
        rig.advanceTo(0.02);
        run.stop();
    }
    EXPECT_TRUE(cancelled);
    rig.advanceTo(3);
    EXPECT_TRUE(cursor.isPressed());
    EXPECT_EQ(cursor.clicks()->rowCount(), 1);
    EXPECT_EQ(cursor.pendingRemovals(), 0u);
    cursor.reset({0, 0});
    EXPECT_FALSE(cursor.isPressed());
    EXPECT_EQ(cursor.clicks()->rowCount(), 0);
}

TEST(DemoCursor, AGoneCursorTakesItsRingTimersWithIt) {
    DemoRig rig;
    DemoRun run(rig.source);
    {
        DemoCursor cursor;
        auto click = cursor.click(run);
        rig.advanceTo(0.1);
        EXPECT_EQ(rig.source->pendingCount(), 1u);
    }
    EXPECT_EQ(rig.source->pendingCount(), 0u);
}

TEST(DemoGeometry, WindowsAndPointerFrames) {
    const QRectF window(120, 14, 320, 236);
    const QRectF content = DemoGeometry::windowContent(window);
    EXPECT_EQ(content.top(), 36);
    EXPECT_EQ(content.bottom(), 250);
    EXPECT_EQ(content.left(), 120);
    EXPECT_EQ(content.width(), 320);
    EXPECT_EQ(DemoGeometry::inWindow(window, {10, 5}), QPointF(130, 41));
    EXPECT_EQ(DemoGeometry::onPage(QRectF(20, 30, 200, 150), {10, 5}), QPointF(30, 87));
    // The mark's frame for a pointer at (100, 50), and the arrow's tip on the pointer.
    EXPECT_EQ(DemoGeometry::markFrame({100, 50}), QRectF(QPointF(94, 41), QPointF(106, 56)));
    EXPECT_EQ(DemoGeometry::arrowFrame({100, 50}).topLeft(), QPointF(100, 50));
}

TEST(TourCursorShape, TurnsARectangleIntoTheArrow) {
    struct Case {
        QRectF rect;
        std::vector<QPointF> points;
    };
    for (const Case& t : {
             Case{{0, 0, 12, 16}, {{0, 0}, {0, 16}, {4.5, 11.6}, {12, 11.6}, {0, 0}}},
             // Twice as wide: notch and corner move with the width, the tip stays.
             Case{{0, 0, 24, 16}, {{0, 0}, {0, 16}, {9, 11.6}, {24, 11.6}, {0, 0}}},
             Case{{10, 20, 12, 16}, {{10, 20}, {10, 36}, {14.5, 31.6}, {22, 31.6}, {10, 20}}},
             // A zero rectangle is a single point.
             Case{{5, 5, 0, 0}, {{5, 5}, {5, 5}, {5, 5}, {5, 5}, {5, 5}}},
         }) {
        const QPolygonF path = TourCursorShape::path(t.rect);
        ASSERT_EQ(path.size(), static_cast<qsizetype>(t.points.size()));
        for (std::size_t i = 0; i < t.points.size(); ++i) {
            EXPECT_NEAR(path[static_cast<qsizetype>(i)].x(), t.points[i].x(), 1e-9) << i;
            EXPECT_NEAR(path[static_cast<qsizetype>(i)].y(), t.points[i].y(), 1e-9) << i;
        }
    }
}

TEST(TorvaneMarkShape, FourEllipsesScaledIntoTheRectangleWithAHollowRing) {
    const QPainterPath design = TorvaneMarkShape::path(QRectF(0, 0, 456, 572));
    EXPECT_EQ(design.boundingRect(), QRectF(0, 0, 456, 572));
    EXPECT_EQ(design.fillRule(), Qt::OddEvenFill);

    const QRectF rect(10, 20, 12, 15);
    const QPainterPath mark = TorvaneMarkShape::path(rect);
    const QRectF outer = TorvaneMarkGeometry::map(TorvaneMarkGeometry::designEllipses[2], rect);
    EXPECT_DOUBLE_EQ(outer.left(), 10);
    EXPECT_DOUBLE_EQ(outer.right(), 22);
    EXPECT_DOUBLE_EQ(outer.top(), 20 + 116.0 * 15 / 572);
    EXPECT_DOUBLE_EQ(outer.bottom(), 35);
    EXPECT_EQ(mark.boundingRect(), QRectF(10, 20, 12, 15));

    // The hole, 313 across, is empty; the ring and the discs are filled and apart.
    EXPECT_EQ(TorvaneMarkGeometry::designEllipses[3].size(), QSizeF(313, 313));
    EXPECT_FALSE(design.contains(QPointF(228, 344)));
    EXPECT_TRUE(design.contains(QPointF(228, 116 + 30)));
    EXPECT_TRUE(design.contains(QPointF(129.5, 44.5)));
    EXPECT_TRUE(design.contains(QPointF(326.5, 44.5)));
    EXPECT_FALSE(design.contains(QPointF(129.5, 100))) << "the discs end above the ring";
    QPainterPath nonZero = design;
    nonZero.setFillRule(Qt::WindingFill);
    EXPECT_TRUE(nonZero.contains(QPointF(228, 344))) << "the hole needs the odd-even rule";
}

TEST(DemoTabs, TheGroupChipStandsBeforeEachRunOfProductTabs) {
    struct Case {
        std::vector<bool> product;
        std::vector<bool> before;
    };
    const std::vector<Case> cases{
        {{true, true, false, true}, {true, false, false, true}},
        {{false, true}, {false, true}},
        {{false, false}, {false, false}},
        {{}, {}},
        {{true}, {true}},
    };
    for (const Case& c : cases) {
        std::vector<DemoTab> tabs;
        for (const bool p : c.product) {
            tabs.push_back({QStringLiteral("tab"), p});
        }
        EXPECT_EQ(demoGroupBefore(tabs), c.before);
    }
}

TEST(DemoTabs, AnAddedTabIsOneNewRowAndAnIndexWithNoTabSelectsNone) {
    DemoTabModel model;
    model.setTabs({{QStringLiteral("Mail"), false}, {QStringLiteral("Q3 plan"), true}});
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    model.setTabs({{QStringLiteral("Mail"), false},
                   {QStringLiteral("Q3 plan"), true},
                   {QStringLiteral("Cards"), true}});
    ASSERT_EQ(inserted.count(), 1);
    EXPECT_EQ(inserted.front().at(1).toInt(), 2);
    EXPECT_EQ(inserted.front().at(2).toInt(), 2);
    EXPECT_EQ(reset.count(), 0);
    EXPECT_FALSE(model.data(model.index(2), DemoTabModel::GroupBeforeRole).toBool());
    EXPECT_TRUE(model.data(model.index(1), DemoTabModel::GroupBeforeRole).toBool());

    model.setActive(7);
    for (int row = 0; row < model.rowCount(); ++row) {
        EXPECT_FALSE(model.data(model.index(row), DemoTabModel::SelectedRole).toBool());
    }
    model.setActive(1);
    EXPECT_TRUE(model.data(model.index(1), DemoTabModel::SelectedRole).toBool());
}

TEST(DemoBlur, SpreadsAPictureAndLeavesNoPictureAlone) {
    EXPECT_TRUE(DemoBlur::blurred(QImage(), 6).isNull());
    QImage dot(41, 41, QImage::Format_ARGB32_Premultiplied);
    dot.fill(Qt::transparent);
    dot.setPixelColor(20, 20, Qt::black);
    const QImage soft = DemoBlur::blurred(dot, 6);
    ASSERT_EQ(soft.size(), dot.size());
    EXPECT_LT(soft.pixelColor(20, 20).alpha(), 255);
    EXPECT_GT(soft.pixelColor(23, 20).alpha(), 0) << "the dot spreads";
    EXPECT_EQ(soft.pixelColor(0, 0).alpha(), 0) << "but not to the corners";
    EXPECT_EQ(DemoBlur::blurred(dot, 0), dot.convertToFormat(QImage::Format_ARGB32_Premultiplied));
}

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

// The context-to-suggestion scene on hand-moved timers: its two moves and its beats, that it
// plays once, its end state under reduced motion, the card's text column, and the overlay text
// scale it holds while on screen, given back however it leaves and whoever else holds it.

#include "Torvane/onboarding/ContextDemoState.h"
#include "Torvane/onboarding/demos/DemoStageRunner.h"
#include "Torvane/overlays/cards/InteractionOverlayContent.h"
#include "Torvane/overlays/cards/OverlayTypography.h"
#include "tests/Torvane/onboarding/demos/DemoRig.h"

#include <QGuiApplication>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

using namespace torvane;
using namespace torvane::onboarding;
using demos::DemoCursor;
using demos::DemoMotion;
using demos::DemoStageRunner;
using demos::testing::DemoRig;
using overlays::OverlayTypography;

TEST(ContextDemo, MovesBeatsAndItPlaysOnce) {
    EXPECT_EQ(ContextDemoLayout::firstMove({520, 270}), QPointF(214, 175.5));
    EXPECT_EQ(ContextDemoLayout::cardOrigin, QPointF(120, 152));
    EXPECT_EQ(ContextDemoLayout::glyphOrigin, QPointF(100, 103));

    DemoRig rig;
    ContextDemoState scene;
    DemoStageRunner runner;
    runner.setTimers(rig.timers.get());
    runner.setLoops(false);
    runner.setScript(&scene);

    std::vector<std::pair<double, std::string>> beats;
    const auto note = [&](const std::string& what) { beats.push_back({rig.now(), what}); };
    QObject::connect(&scene, &ContextDemoState::showsMailChanged, [&] { note("mail"); });
    QObject::connect(&scene, &ContextDemoState::messagesChanged,
                     [&] { note("messages " + std::to_string(scene.messages())); });
    QObject::connect(&scene, &ContextDemoState::noticedChanged, [&] { note("noticed"); });
    QObject::connect(&scene, &ContextDemoState::showsHintChanged,
                     [&] { note(scene.showsHint() ? "hint" : "no hint"); });
    QObject::connect(&scene, &ContextDemoState::showsSuggestionChanged, [&] { note("card"); });
    QObject::connect(&scene, &ContextDemoState::showsClickGlyphChanged,
                     [&] { note(scene.showsClickGlyph() ? "glyph" : "no glyph"); });
    DemoCursor* cursor = scene.cursor();
    std::vector<QPointF> moves;
    QObject::connect(cursor, &DemoCursor::yChanged, [&] {
        if (!cursor->yMotion().isNone()) {
            moves.push_back(cursor->point());
            note("move");
        }
    });
    QObject::connect(cursor, &DemoCursor::isPressedChanged, [&] {
        if (cursor->isPressed()) {
            note("click");
        }
    });

    runner.setActive(true);
    EXPECT_EQ(cursor->point(), QPointF(520, 270));
    EXPECT_FALSE(cursor->isVisible()) << "hidden until the first move";
    rig.advanceTo(4.0);
    EXPECT_TRUE(cursor->isVisible());
    rig.advanceTo(60);

    const std::vector<std::pair<double, std::string>> expected{
        {0.3, "mail"},  {1.4, "messages 1"}, {2.1, "messages 2"}, {3.3, "noticed"},
        {4.0, "move"},  {4.8, "hint"},       {4.8, "move"},       {6.6, "glyph"},
        {6.6, "click"}, {6.65, "no hint"},   {6.65, "card"},      {7.45, "no glyph"},
    };
    ASSERT_EQ(beats.size(), expected.size());
    for (std::size_t i = 0; i < beats.size(); ++i) {
        EXPECT_NEAR(beats[i].first, expected[i].first, 1e-6) << expected[i].second;
        EXPECT_EQ(beats[i].second, expected[i].second) << "beat " << i;
    }
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_EQ(moves[0], QPointF(214, 175.5));
    EXPECT_EQ(moves[1], QPointF(112, 144));
    EXPECT_EQ(scene.showsMailMotion(), DemoMotion::spring(0.4, 0.85));
    EXPECT_EQ(scene.noticedMotion(), DemoMotion::easeInOut(0.4));
    EXPECT_EQ(scene.showsHintMotion(), DemoMotion::spring(0.35, 0.85));
    EXPECT_EQ(scene.showsClickGlyphMotion(), DemoMotion::easeOut(0.3));
    EXPECT_EQ(rig.source->pendingCount(), 0u) << "it plays once and keeps its last frame";
    EXPECT_TRUE(scene.showsSuggestion());
    EXPECT_EQ(cursor->point(), QPointF(112, 144));
}

TEST(ContextDemo, ReducedMotionShowsBothWindowsTheMarksAndTheCardWithoutAPointer) {
    DemoRig rig;
    DemoRig::setReduceMotion(true);
    ContextDemoState scene;
    DemoStageRunner runner;
    runner.setTimers(rig.timers.get());
    runner.setLoops(false);
    runner.setScript(&scene);
    runner.setActive(true);
    EXPECT_TRUE(scene.showsMail());
    EXPECT_EQ(scene.messages(), 2);
    EXPECT_TRUE(scene.noticed());
    EXPECT_TRUE(scene.showsSuggestion());
    EXPECT_FALSE(scene.showsHint());
    EXPECT_FALSE(scene.showsClickGlyph());
    EXPECT_FALSE(scene.cursor()->isVisible());
}

TEST(ContextDemo, TheCardsTextColumnIs250WithTheScrollerTakenOffAgain) {
    EXPECT_DOUBLE_EQ(ContextDemoState::cardColumnWidth() - 2 * 8.5 -
                         overlays::InteractionDetailOverlayLayout::scrollerWidth,
                     250);
    EXPECT_DOUBLE_EQ(ContextDemoState::cardMaximumContentHeight(), 276.75);
}

// The scale while the scene shows, with another holder (the sign-in tour's 1.18) coming and
// going around it, and the scene leaving mid-pass or going away while shown.
TEST(ContextDemo, HoldsTheOverlayScaleOnlyWhileOnScreen) {
    auto& typography = OverlayTypography::shared();
    ASSERT_EQ(typography.scale(), 1.0);
    {
        DemoRig rig;
        ContextDemoState scene;
        DemoStageRunner runner;
        runner.setTimers(rig.timers.get());
        runner.setScript(&scene);
        runner.setActive(true);
        scene.setOnScreen(true);
        EXPECT_DOUBLE_EQ(typography.scale(), 0.85);
        // The tour comes over it, and the scene leaves first: the tour's scale stays.
        const auto tour = typography.pushScale(1.18);
        rig.advanceTo(2.0);
        runner.setActive(false);
        scene.setOnScreen(false);
        EXPECT_DOUBLE_EQ(typography.scale(), 1.18);
        typography.releaseScale(tour);
        EXPECT_DOUBLE_EQ(typography.scale(), 1.0);
        // Shown again, and left mid-pass: given back at once.
        runner.setActive(true);
        scene.setOnScreen(true);
        rig.advanceTo(5.0);
        EXPECT_DOUBLE_EQ(typography.scale(), 0.85);
        scene.setOnScreen(false);
        EXPECT_DOUBLE_EQ(typography.scale(), 1.0);
        scene.setOnScreen(true);
    }
    // Gone while shown: the scale comes back all the same.
    EXPECT_DOUBLE_EQ(typography.scale(), 1.0);
    EXPECT_EQ(typography.scaleHolders(), 0u);
}

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

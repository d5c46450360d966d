// The pointer-following panel: its frame beside the pointer and mirrored at the edges of the
// screen's available area, a card keeping its top-left corner, the side announced once per
// crossing while the icon follows the pointer's motions, and what hiding forgets. Offscreen,
// with the pointer, the screens and the motion source simulated and every move recorded.

#include "Torvane/overlays/pointer/CursorTrackingOverlay.h"

#include "Torvane/overlays/cards/InteractionOverlayPanel.h"
#include "platform/input/PointerMotionSource.h"
#include "platform/windows/OverlayWindows.h"

#include <QCoreApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <string>

using namespace torvane;
using namespace torvane::overlays;

namespace {

const CursorScreen oneScreen{{0, 0, 1000, 800}, {0, 0, 1000, 760}};

struct TrackingRig {
    QPointF pointer{100, 100};
    std::vector<QPointF> moves;
    platform::input::SimulatedPointerMotionSource motion;
    platform::windows::SimulatedOverlayWindows windows;
    bool compositing = true;
    std::unique_ptr<CursorTrackingOverlay> overlay;

    TrackingRig() {
        CursorTrackingOverlay::Dependencies deps;
        deps.motion = &motion;
        deps.pointer = [this] { return pointer; };
        deps.screens = [] { return std::vector<CursorScreen>{oneScreen}; };
        deps.mainScreen = [] { return std::optional<CursorScreen>(oneScreen); };
        deps.move = [this](QWindow&, QPointF origin) { moves.push_back(origin); };
        deps.compositing = [this] { return compositing; };
        deps.windows = &windows;
        overlay = std::make_unique<CursorTrackingOverlay>(std::move(deps));
    }
    void showIcon(QSizeF size) {
        overlay->show(size, {8, 8}, QPointF(0, 0), true, false, false,
                      std::make_unique<QQuickItem>());
    }
    void showCard(QSizeF size) {
        overlay->show(size, {0, 0}, QPointF(22, 22), false, true, true,
                      std::make_unique<QQuickItem>());
    }
    void moveTo(QPointF p) {
        pointer = p;
        ASSERT_TRUE(motion.post({1, false}));
        QCoreApplication::processEvents();
    }
};

} // namespace

TEST(CursorFrame, BesideThePointerAndMirroredAtTheEdges) {
    struct Case {
        std::string name;
        QPointF pointer;
        QSizeF size;
        QPointF offset, anchor;
        std::vector<CursorScreen> screens;
        std::optional<CursorScreen> main;
        QRectF frame;
        bool isLeft;
    };
    const std::vector<CursorScreen> one = {oneScreen};
    const std::vector<Case> cases = {
        {"icon at the pointer",
         {100, 100},
         {120, 26},
         {8, 8},
         {0, 0},
         one,
         oneScreen,
         {108, 108, 120, 26},
         false},
        // 20 from the right edge: its right edge 8 left of the pointer.
        {"icon at the right edge",
         {980, 100},
         {120, 26},
         {8, 8},
         {0, 0},
         one,
         oneScreen,
         {852, 108, 120, 26},
         true},
        // Just above the bottom of the available area (a panel below): its bottom 8 above.
        {"icon at the bottom",
         {100, 750},
         {120, 26},
         {8, 8},
         {0, 0},
         one,
         oneScreen,
         {108, 716, 120, 26},
         false},
        {"icon in the corner",
         {980, 750},
         {120, 26},
         {8, 8},
         {0, 0},
         one,
         oneScreen,
         {852, 716, 120, 26},
         true},
        // Wider than either side: mirrored to the left, past the screen's left edge.
        {"wider than the screen",
         {500, 100},
         {1200, 26},
         {8, 8},
         {0, 0},
         one,
         oneScreen,
         {-708, 108, 1200, 26},
         true},
        // The card's top-left where the icon's is: 30 inside the panel, 22 from its anchor.
        {"card at the pointer",
         {100, 100},
         {406, 300},
         {0, 0},
         {22, 22},
         one,
         oneScreen,
         {78, 78, 406, 300},
         false},
        {"card at the right edge",
         {900, 100},
         {406, 300},
         {0, 0},
         {22, 22},
         one,
         oneScreen,
         {516, 78, 406, 300},
         false},
        // The pointer in no screen: the main screen's area decides.
        {"in a gap between screens",
         {1100, 100},
         {120, 26},
         {8, 8},
         {0, 0},
         one,
         oneScreen,
         {972, 108, 120, 26},
         true},
        {"no screens at all",
         {1100, 100},
         {120, 26},
         {8, 8},
         {0, 0},
         {},
         std::nullopt,
         {1108, 108, 120, 26},
         false},
        // No anchor: the panel's centre at the pointer plus the offset.
        {"centred",
         {100, 100},
         {40, 20},
         {0, 0},
         {20, 10},
         one,
         oneScreen,
         {80, 90, 40, 20},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto f =
            cursorframe::atPointer(c.pointer, c.size, c.offset, c.anchor, c.screens, c.main);
        EXPECT_EQ(f, c.frame);
        EXPECT_EQ(cursorframe::isLeftOf(f, c.pointer), c.isLeft);
    }
    // Kept top-left, pushed up at the bottom of the available area.
    EXPECT_EQ(cursorframe::preservingTopLeft({50, 100, 406, 300}, {406, 400}, oneScreen),
              QRectF(50, 100, 406, 400));
    EXPECT_EQ(cursorframe::preservingTopLeft({50, 500, 406, 300}, {406, 400}, oneScreen),
              QRectF(50, 360, 406, 400));
    EXPECT_EQ(cursorframe::preservingTopLeft({50, 500, 406, 300}, {406, 400}, std::nullopt),
              QRectF(50, 500, 406, 400));
}

TEST(CursorTrackingOverlay, TheIconFollowsThePointerAndEachFlipIsAnnouncedOnce) {
    TrackingRig rig;
    int notices = 0;
    QObject::connect(rig.overlay->side(), &CursorPaneSide::changed, [&] { ++notices; });
    rig.showIcon({120, 26});
    ASSERT_TRUE(rig.overlay->iconWindow());
    EXPECT_TRUE(rig.overlay->iconWindow()->isVisible());
    EXPECT_TRUE(rig.overlay->iconWindow()->flags().testFlag(Qt::X11BypassWindowManagerHint));
    EXPECT_TRUE(rig.overlay->iconWindow()->flags().testFlag(Qt::WindowTransparentForInput));
    EXPECT_TRUE(rig.overlay->iconWindow()->flags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(rig.overlay->tracking());
    EXPECT_EQ(rig.overlay->currentFrame(), QRectF(108, 108, 120, 26));
    ASSERT_EQ(rig.moves.size(), 1u); // stacked on top as it shows
    EXPECT_FALSE(rig.overlay->side()->isLeft());

    // Across the point where it flips, back and forth: one notice per crossing.
    rig.moveTo({860, 100});
    rig.moveTo({870, 100});
    EXPECT_EQ(notices, 0);
    rig.moveTo({900, 100});
    EXPECT_TRUE(rig.overlay->side()->isLeft());
    rig.moveTo({910, 100});
    rig.moveTo({920, 100});
    EXPECT_EQ(notices, 1);
    rig.moveTo({860, 100});
    EXPECT_FALSE(rig.overlay->side()->isLeft());
    EXPECT_EQ(notices, 2);
    // One move per motion that changes the origin; none for one that does not.
    EXPECT_EQ(rig.moves.size(), 7u);
    rig.moveTo({860, 100});
    EXPECT_EQ(rig.moves.size(), 7u);
    EXPECT_EQ(rig.moves.back(), QPointF(868, 108));

    // Hiding stops following, and the icon's content goes.
    rig.overlay->impressionID = QStringLiteral("s1");
    rig.overlay->hide();
    EXPECT_FALSE(rig.overlay->isVisible());
    EXPECT_FALSE(rig.overlay->tracking());
    EXPECT_FALSE(rig.overlay->impressionID);
    EXPECT_EQ(rig.overlay->content(), nullptr);
    EXPECT_FALSE(rig.motion.listening());
}

TEST(CursorTrackingOverlay, ACardOpensAtThePointerKeepsItsTopLeftAndNeverShrinks) {
    TrackingRig rig;
    rig.showIcon({120, 26});
    rig.showCard({406, 300});
    auto* panel = rig.overlay->cardPanel();
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_FALSE(rig.overlay->iconWindow()->isVisible());
    EXPECT_FALSE(rig.overlay->tracking());
    EXPECT_FALSE(panel->ignoresMouse());
    EXPECT_EQ(panel->level(), InteractionOverlayPanel::floatingLevel);
    EXPECT_EQ(rig.overlay->currentFrame(), QRectF(78, 78, 406, 300));
    ASSERT_TRUE(rig.overlay->content());

    // A changed, shorter card where the pointer has gone: same top-left, old height.
    rig.pointer = {500, 500};
    rig.showCard({406, 200});
    EXPECT_EQ(rig.overlay->currentFrame(), QRectF(78, 78, 406, 300));
    // Taller: grows downward from the same corner.
    rig.showCard({406, 350});
    EXPECT_EQ(rig.overlay->currentFrame(), QRectF(78, 78, 406, 350));

    // Resizes in place, capped to the available area; bad sizes change nothing.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (const QSizeF bad : {QSizeF(0, 300), QSizeF(406, -1), QSizeF(nan, 300), QSizeF(406, inf)}) {
        rig.overlay->resizePreservingTopLeft(bad);
        EXPECT_EQ(rig.overlay->currentFrame(), QRectF(78, 78, 406, 350));
    }
    rig.overlay->resizePreservingTopLeft({406, 2000});
    EXPECT_EQ(rig.overlay->currentFrame(), QRectF(78, 0, 406, 760));

    // Hidden, the card's content stays installed; a second hide does nothing.
    rig.overlay->presentedKey = QVariantList{QStringLiteral("title")};
    auto* card = rig.overlay->content();
    ASSERT_TRUE(card);
    rig.overlay->hide();
    EXPECT_FALSE(panel->isVisible());
    EXPECT_FALSE(rig.overlay->presentedKey);
    EXPECT_EQ(rig.overlay->content(), card);
    rig.overlay->hide();

    // Back to the icon: at the pointer, following again.
    rig.showIcon({120, 26});
    EXPECT_EQ(rig.overlay->currentFrame(), QRectF(508, 508, 120, 26));
    EXPECT_TRUE(rig.overlay->tracking());
}

TEST(CursorTrackingOverlay, WithoutACompositorTheIconIsCutToItsPlate) {
    TrackingRig rig;
    rig.compositing = false;
    auto content = std::make_unique<QQuickItem>();
    content->setProperty("plateRect", QRectF(0, 0, 120, 26));
    content->setProperty("plateRadius", 5.0);
    rig.overlay->show({120, 26}, {8, 8}, QPointF(0, 0), true, false, false, std::move(content));
    EXPECT_FALSE(rig.overlay->translucent());
    const auto mask = rig.overlay->iconWindow()->mask();
    EXPECT_FALSE(mask.isEmpty());
    EXPECT_TRUE(mask.contains(QPoint(60, 13)));
    EXPECT_FALSE(mask.contains(QPoint(0, 0))); // the rounded corner
    rig.overlay->hide();
    rig.compositing = true;
    rig.showIcon({120, 26});
    EXPECT_TRUE(rig.overlay->translucent());
    EXPECT_TRUE(rig.overlay->iconWindow()->mask().isEmpty());
}

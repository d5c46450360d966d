// The dock's corner placement over a panel of the test's own, scripted screens, a preferences
// file and timers moved by hand: the first launch's corner, a fling that springs into the corner
// it is thrown toward and is remembered, screens that go and come back, and a lock that comes
// while the rail is being dragged.

#include "Torvane/overlays/AmbientDockCorners.h"

#include "Torvane/home/log/HomeLogDismissals.h"
#include "Torvane/overlays/AmbientDockModel.h"
#include "tests/Torvane/overlays/OverlaysHarness.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace torvane;
using namespace torvane::overlays;
using namespace torvane::overlays::testing;
using platform::windows::DisplayScreen;
using platform::windows::SimulatedDisplayScreens;
using C = AmbientDockCorner;
using Phase = OverlayPanelDragPhase;
using namespace std::chrono_literals;

namespace {

const DisplayScreen laptopScreen{{0, 0, 1440, 900}, {0, 0, 1440, 900}, 5, "LAPTOP", "eDP-1"};
const DisplayScreen deskScreen{{1440, 0, 1920, 1080}, {1440, 0, 1920, 1080}, 6, "DESK", "DP-1"};

// A rail of 52 × 200 at its corner, or at the override.
class FakeCornersPanel final : public AmbientDockCornersPanel {
public:
    FakeCornersPanel(SimulatedDisplayScreens& screens, AmbientDockModel*& model)
        : screens_(screens)
        , model_(model) {}

    std::optional<QPointF> railOriginOverride() const override { return override_; }
    void setRailOriginOverride(std::optional<QPointF> origin) override {
        override_ = origin;
        ++renders;
    }
    QRectF dockFrame() const override {
        if (override_) {
            return {*override_, QSizeF(52, 200)};
        }
        return railFrame(model_->placement()).value_or(QRectF());
    }
    std::optional<QRectF> railFrame(const AmbientDockPlacement& placement) const override {
        for (const auto& s : screens_.screens()) {
            if (s.displayNumber == placement.displayID) {
                const auto r =
                    AmbientDockLayout::panelFrame({52, 200}, s.visibleFrame, placement.corner);
                return QRectF(r.x, r.y, r.width, r.height);
            }
        }
        return std::nullopt;
    }
    bool isRailShown() const override { return shown; }
    void setDragHook(DragHook h) override { hook = std::move(h); }
    void setLifted(bool l) override { lifted = l; }
    QPointF pointer() const override { return pointerAt; }

    DragHook hook;
    bool shown = true;
    bool lifted = false;
    int renders = 0;
    QPointF pointerAt;

private:
    SimulatedDisplayScreens& screens_;
    AmbientDockModel*& model_;
    std::optional<QPointF> override_;
};

class CornersHarness : public OverlaysHarness {
public:
    CornersHarness()
        : OverlaysHarness(R"({"chat": {"agent": false}})") {
        store = std::make_unique<home::HomeLogDismissals>(chat.defaults);
        AmbientDockModel::Dependencies deps;
        deps.dismissals = store.get();
        deps.defaults = &chat.defaults;
        deps.timers = timers;
        deps.clock = &chat.clock;
        deps.screens = &screens;
        dock = std::make_unique<AmbientDockModel>(*model, nullptr, deps);
        raw = dock.get();
    }
    ~CornersHarness() {
        corners.reset();
        dock.reset();
    }

    void start() {
        AmbientDockCorners::Dependencies deps;
        deps.panel = &panel;
        deps.screens = &screens;
        deps.defaults = &defaults;
        deps.timers = timers;
        corners = std::make_unique<AmbientDockCorners>(*dock, deps);
    }
    void advance(std::chrono::milliseconds by) { timers->advance(by); }
    // Runs the spring until it rests (or two seconds pass).
    bool rest() {
        for (int i = 0; i < 240 && corners->isSettling(); ++i) {
            advance(9ms);
        }
        return !corners->isSettling();
    }
    double seconds() const { return std::chrono::duration<double>(timers->now()).count(); }

    QTemporaryDir dir;
    identity::UserDefaults defaults{dir.filePath(QStringLiteral("defaults.ini"))};
    SimulatedDisplayScreens screens{{laptopScreen, deskScreen}, 0};
    std::shared_ptr<runtime::ManualTimerSource> timers =
        std::make_shared<runtime::ManualTimerSource>();
    std::unique_ptr<home::HomeLogDismissals> store;
    std::unique_ptr<AmbientDockModel> dock;
    AmbientDockModel* raw = nullptr;
    FakeCornersPanel panel{screens, raw};
    std::unique_ptr<AmbientDockCorners> corners;
};

} // namespace

TEST(AmbientDockCorners, FirstLaunchRestsBottomRightOnTheMainScreenAndSavesIt) {
    CornersHarness h;
    h.start();
    EXPECT_EQ(h.dock->placement(), (AmbientDockPlacement{5, C::bottomRight}));
    EXPECT_EQ(h.defaults.string(AmbientDockPlacementMemory::displayUUIDKey), "LAPTOP");
    EXPECT_EQ(h.defaults.string(AmbientDockPlacementMemory::cornerKey), "bottomRight");
    EXPECT_FALSE(h.corners->isSettling()) << "the first placement jumps";
    EXPECT_EQ(h.panel.railOriginOverride(), std::nullopt);
    EXPECT_TRUE(h.panel.hook) << "unlocked: the rail can be dragged";
}

TEST(AmbientDockCorners, AFlingSpringsIntoTheCornerItIsThrownTowardAndIsRemembered) {
    CornersHarness h;
    h.start();
    // The rail rests at (1372, 684); a press 3 pt from its right edge.
    const double t0 = h.seconds();
    h.panel.hook(Phase::began, {1421, 780}, t0);
    EXPECT_TRUE(h.corners->isDragging());
    EXPECT_EQ(h.corners->gripOffset(), QPointF(-9, 0));
    EXPECT_TRUE(h.dock->isRepositioning());
    EXPECT_TRUE(h.dock->isLifted());
    EXPECT_TRUE(h.panel.lifted);
    EXPECT_FALSE(h.dock->showsIconLabels()) << "labels fold while the rail moves";
    // At the press the offset cancels the grip's 9 pt; the pull of the corner it starts from
    // (9 pt away: 0.486 of the way) comes on top.
    EXPECT_NEAR(h.panel.railOriginOverride()->x(), 1381 - 0.486 * 9 - 9, 1e-9);
    // Held still, the rail glides under the pointer within 0.2 s.
    h.advance(250ms);
    EXPECT_NEAR(h.panel.railOriginOverride()->x(), 1381 - 0.486 * 9, 1e-9);

    // Dragged left across the screen's middle, fast: 2,000 pt/s at release.
    for (int i = 1; i <= 10; ++i) {
        h.advance(10ms);
        h.panel.hook(Phase::moved, {1421.0 - 20 * i * 3, 700}, t0 + 0.03 * i);
    }
    h.panel.hook(Phase::ended, {1421.0 - 600, 700}, t0 + 0.3);
    EXPECT_FALSE(h.corners->isDragging());
    EXPECT_FALSE(h.dock->isLifted());
    EXPECT_FALSE(h.panel.lifted);
    EXPECT_EQ(h.dock->placement(), (AmbientDockPlacement{5, C::bottomLeft}));
    EXPECT_EQ(h.defaults.string(AmbientDockPlacementMemory::cornerKey), "bottomLeft");
    EXPECT_TRUE(h.corners->isSettling());
    EXPECT_TRUE(h.dock->isRepositioning()) << "until the spring rests";

    ASSERT_TRUE(h.rest());
    EXPECT_EQ(h.panel.railOriginOverride(), std::nullopt) << "snapped to its corner";
    EXPECT_FALSE(h.dock->isRepositioning());
    EXPECT_EQ(h.panel.dockFrame().topLeft(), QPointF(16, 684));
}

TEST(AmbientDockCorners, ScreensThatGoAndComeBackJumpToTheirRememberedPlacement) {
    CornersHarness h;
    h.start();
    // A model placement on the desk loses to the one remembered for the two-screen set.
    h.corners.reset();
    h.dock->setPlacement({6, C::topRight});
    h.start();
    EXPECT_EQ(h.dock->placement(), (AmbientDockPlacement{5, C::bottomRight}));

    // Remembered on the desk, top right.
    AmbientDockPlacementMemory(h.defaults).save({6, C::topRight}, {laptopScreen, deskScreen});
    h.corners.reset();
    h.start();
    EXPECT_EQ(h.dock->placement(), (AmbientDockPlacement{6, C::topRight}));

    // The desk unplugged: at once, without a spring, to the last saved corner on the main
    // screen.
    h.screens.setScreens({laptopScreen}, 0);
    EXPECT_FALSE(h.corners->isSettling());
    EXPECT_EQ(h.dock->placement(), (AmbientDockPlacement{5, C::topRight}));
    // Plugged back: the two-screen placement again.
    h.screens.setScreens({laptopScreen, deskScreen}, 0);
    EXPECT_EQ(h.dock->placement(), (AmbientDockPlacement{6, C::topRight}));
    EXPECT_EQ(h.panel.railOriginOverride(), std::nullopt);
}

TEST(AmbientDockCorners, LockingDuringADragEndsItAsAReleaseWhereThePointerWas) {
    CornersHarness h;
    h.start();
    const double t0 = h.seconds();
    h.panel.hook(Phase::began, {1398, 780}, t0);
    h.panel.hook(Phase::moved, {300, 300}, t0 + 0.5);
    h.dock->setPlacementLocked(true);
    QCoreApplication::processEvents();
    EXPECT_FALSE(h.panel.hook) << "locked: no more drags";
    EXPECT_FALSE(h.corners->isDragging());
    EXPECT_FALSE(h.dock->isLifted());
    EXPECT_FALSE(h.panel.lifted);
    // Released over the laptop's top left, it springs there and the labels can show again.
    EXPECT_EQ(h.dock->placement(), (AmbientDockPlacement{5, C::topLeft}));
    ASSERT_TRUE(h.rest());
    EXPECT_FALSE(h.dock->isRepositioning());
    EXPECT_EQ(h.panel.railOriginOverride(), std::nullopt);

    // Unlocking gives the rail its hook back.
    h.dock->setPlacementLocked(false);
    QCoreApplication::processEvents();
    EXPECT_TRUE(h.panel.hook);
}

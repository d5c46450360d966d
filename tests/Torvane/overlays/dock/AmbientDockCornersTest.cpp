// The dock's corner placement over a panel of the test's own, scripted screens, a preferences
// file and timers moved by hand: the first launch's corner, a fling that springs into the corner
// it is thrown toward and is remembered, screens that go and come back, and a lock that comes
// while the rail is being dragged.

#include "Torvane/overlays/dock/AmbientDockCorners.h"

#include "Torvane/home/log/HomeLogDismissals.h"
#include "Torvane/overlays/dock/AmbientDockModel.h"
#include "tests/Torvane/overlays/OverlaysHarness.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <set>
#include <utility>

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

// A screen's guides window that records whether it shows.
struct FakeGuidePanel final : AmbientDockGuidePanel {
    explicit FakeGuidePanel(QRectF f)
        : frame(f) {}
    void orderFront() override {
        shown = true;
        ++fronts;
    }
    void orderOut() override { shown = false; }
    bool isShown() const override { return shown; }
    QRectF frame;
    bool shown = false;
    int fronts = 0;
};

// A rail of 52 × `railHeight` at its corner, or at the override; no rail frame on a display
// in `unknownDisplays`.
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
            return {*override_, QSizeF(52, railHeight)};
        }
        return railFrame(model_->placement()).value_or(QRectF());
    }
    std::optional<QRectF> railFrame(const AmbientDockPlacement& placement) const override {
        for (const auto& s : screens_.screens()) {
            if (s.displayNumber == placement.displayID &&
                !unknownDisplays.contains(placement.displayID)) {
                const auto r = AmbientDockLayout::panelFrame({52, railHeight}, s.visibleFrame,
                                                             placement.corner);
                return QRectF(r.x, r.y, r.width, r.height);
            }
        }
        return std::nullopt;
    }
    bool isRailShown() const override { return shown; }
    void setDragHook(DragHook h) override { hook = std::move(h); }
    void setLifted(bool l) override { lifted = l; }
    QPointF pointer() const override { return pointerAt; }
    void whenPointerKnown(std::function<void(QPointF)> then) override {
        if (answersLater) {
            questions.push_back(std::move(then));
        } else {
            then(pointerAt);
        }
    }
    void answer() {
        for (auto& then : std::exchange(questions, {})) {
            then(pointerAt);
        }
    }
    std::unique_ptr<AmbientDockGuidePanel> makeGuidePanel(AmbientDockGuideModel&,
                                                          const QRectF& screenFrame) override {
        auto made = std::make_unique<FakeGuidePanel>(screenFrame);
        guides.push_back(made.get());
        return made;
    }

    DragHook hook;
    double railHeight = 200;
    std::set<std::uint32_t> unknownDisplays;
    // Every guides window made, the dropped ones too (while the corner placement lives).
    std::vector<FakeGuidePanel*> guides;
    bool shown = true;
    bool lifted = false;
    int renders = 0;
    QPointF pointerAt;
    // The desktop answers where the pointer is only when `answer` is called.
    bool answersLater = false;
    std::vector<std::function<void(QPointF)>> questions;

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
    EXPECT_TRUE(h.panel.lifted) << "over the guides until they are gone";
    EXPECT_EQ(h.dock->placement(), (AmbientDockPlacement{5, C::bottomLeft}));
    EXPECT_EQ(h.defaults.string(AmbientDockPlacementMemory::cornerKey), "bottomLeft");
    EXPECT_TRUE(h.corners->isSettling());
    EXPECT_TRUE(h.dock->isRepositioning()) << "until the spring rests";

    // At rest under the pointer, the rail is hovered once the desktop answers where it is.
    h.panel.answersLater = true;
    h.panel.pointerAt = QPointF(30, 700);
    ASSERT_TRUE(h.rest());
    EXPECT_FALSE(h.panel.lifted);
    EXPECT_EQ(h.panel.railOriginOverride(), std::nullopt) << "snapped to its corner";
    EXPECT_EQ(h.panel.dockFrame().topLeft(), QPointF(16, 684));
    ASSERT_EQ(h.panel.questions.size(), 1u);
    EXPECT_TRUE(h.dock->isRepositioning()) << "folded until the pointer is known";
    EXPECT_FALSE(h.dock->isRailHovered());
    h.panel.answer();
    EXPECT_FALSE(h.dock->isRepositioning());
    EXPECT_TRUE(h.dock->isRailHovered());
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
    EXPECT_FALSE(h.corners->guideModel().isVisible()) << "the guides fade";
    // Released over the laptop's top left, it springs there and the labels can show again.
    EXPECT_EQ(h.dock->placement(), (AmbientDockPlacement{5, C::topLeft}));
    ASSERT_TRUE(h.rest());
    EXPECT_FALSE(h.dock->isRepositioning());
    EXPECT_EQ(h.panel.railOriginOverride(), std::nullopt);
    EXPECT_FALSE(h.panel.lifted);
    EXPECT_FALSE(h.panel.guides[0]->shown || h.panel.guides[1]->shown);

    // Unlocking gives the rail its hook back.
    h.dock->setPlacementLocked(false);
    QCoreApplication::processEvents();
    EXPECT_TRUE(h.panel.hook);
}

namespace {

std::vector<bool> shownGuides(const CornersHarness& h) {
    std::vector<bool> out;
    for (const auto& g : h.corners->guidePanels()) {
        out.push_back(g->isShown());
    }
    return out;
}

} // namespace

TEST(AmbientDockCorners, GuidesShowEveryCornerDuringADragAndGoAMomentAfterTheRelease) {
    CornersHarness h;
    h.start();
    // No window before the first drag; then one per screen, over its whole frame.
    EXPECT_TRUE(h.corners->guidePanels().empty());
    EXPECT_TRUE(h.panel.guides.empty());
    const auto& guides = h.corners->guideModel();
    EXPECT_FALSE(guides.isVisible());

    const double t0 = h.seconds();
    h.panel.hook(Phase::began, {1398, 780}, t0);
    ASSERT_EQ(h.corners->guidePanels().size(), 2u);
    EXPECT_EQ(h.panel.guides[0]->frame, QRectF(0, 0, 1440, 900));
    EXPECT_EQ(h.panel.guides[1]->frame, QRectF(1440, 0, 1920, 1080));
    EXPECT_EQ(shownGuides(h), (std::vector<bool>{true, true}));
    EXPECT_TRUE(guides.isVisible());
    EXPECT_EQ(guides.target(), std::nullopt) << "nothing highlighted before the first move";
    // Screen by screen, corner by corner, at the panel's rail frames.
    ASSERT_EQ(guides.slotList().size(), 8u);
    std::vector<AmbientDockPlacement> order;
    for (const auto& slot : guides.slotList()) {
        order.push_back(slot.placement);
        const auto frame = *h.panel.railFrame(slot.placement);
        EXPECT_EQ(slot.frame, (platform::ax::Rect{frame.x(), frame.y(), 52, 200}));
    }
    EXPECT_EQ(order, (std::vector<AmbientDockPlacement>{{5, C::topLeft},
                                                        {5, C::topRight},
                                                        {5, C::bottomLeft},
                                                        {5, C::bottomRight},
                                                        {6, C::topLeft},
                                                        {6, C::topRight},
                                                        {6, C::bottomLeft},
                                                        {6, C::bottomRight}}));

    // The highlight follows the drag onto the desk's top left, and the release goes there.
    h.panel.hook(Phase::moved, {1300, 700}, t0 + 0.3);
    ASSERT_TRUE(guides.target());
    EXPECT_EQ(guides.target()->placement, (AmbientDockPlacement{5, C::bottomRight}));
    h.panel.hook(Phase::moved, {1500, 100}, t0 + 0.6);
    ASSERT_TRUE(guides.target());
    EXPECT_EQ(*guides.target(), guides.slotList()[4]);
    h.panel.hook(Phase::ended, {1500, 100}, t0 + 0.9);
    EXPECT_EQ(h.dock->placement(), guides.target()->placement);

    // They fade at once; the windows and the rail's lift stay for 0.2 s.
    EXPECT_FALSE(guides.isVisible());
    h.advance(199ms);
    EXPECT_EQ(shownGuides(h), (std::vector<bool>{true, true}));
    EXPECT_TRUE(h.panel.lifted);
    h.advance(1ms);
    EXPECT_EQ(shownGuides(h), (std::vector<bool>{false, false}));
    EXPECT_FALSE(h.panel.lifted);

    // The next drag shows the same windows again.
    h.panel.hook(Phase::began, {1398, 780}, h.seconds());
    EXPECT_EQ(h.panel.guides.size(), 2u);
    EXPECT_EQ(shownGuides(h), (std::vector<bool>{true, true}));
}

TEST(AmbientDockCorners, APressAgainWithinTheFadeKeepsTheGuidesUntilTheLastRelease) {
    CornersHarness h;
    h.start();
    const double t0 = h.seconds();
    h.panel.hook(Phase::began, {1398, 780}, t0);
    h.panel.hook(Phase::ended, {1398, 780}, t0 + 0.1);
    h.advance(150ms);
    h.panel.hook(Phase::began, {1398, 780}, h.seconds());
    EXPECT_TRUE(h.corners->guideModel().isVisible());
    h.advance(100ms);
    EXPECT_EQ(shownGuides(h), (std::vector<bool>{true, true})) << "the first wait is over";
    EXPECT_TRUE(h.panel.lifted);
    h.panel.hook(Phase::ended, {1398, 780}, h.seconds());
    h.advance(150ms);
    EXPECT_EQ(shownGuides(h), (std::vector<bool>{true, true}));
    h.advance(50ms);
    EXPECT_EQ(shownGuides(h), (std::vector<bool>{false, false}));
    EXPECT_FALSE(h.panel.lifted);
}

TEST(AmbientDockCorners, SlotsFollowTheRailsSizeAndTheScreensThatHaveARailFrame) {
    CornersHarness h;
    h.start();
    const double t0 = h.seconds();
    h.panel.hook(Phase::began, {1398, 780}, t0);
    h.panel.hook(Phase::ended, {1398, 780}, t0 + 0.1);
    ASSERT_TRUE(h.rest());

    // A taller rail by the next drag: taller outlines. A display without a rail frame gives
    // none, and its window still dims it.
    h.panel.railHeight = 320;
    h.panel.unknownDisplays = {6};
    h.panel.hook(Phase::began, {1398, 700}, h.seconds());
    const auto& taken = h.corners->guideModel().slotList();
    ASSERT_EQ(taken.size(), 4u);
    for (const auto& slot : taken) {
        EXPECT_EQ(slot.placement.displayID, 5u);
        EXPECT_EQ(slot.frame.height, 320);
    }
    EXPECT_EQ(shownGuides(h), (std::vector<bool>{true, true}));
    h.panel.hook(Phase::ended, {1398, 700}, h.seconds());
    ASSERT_TRUE(h.rest());

    // Screens that change take the windows out; the next drag gives one per screen again.
    h.panel.unknownDisplays.clear();
    const auto before = h.panel.guides.size();
    h.screens.setScreens({deskScreen}, 0);
    EXPECT_TRUE(h.corners->guidePanels().empty());
    EXPECT_EQ(h.panel.guides.size(), before);
    h.panel.hook(Phase::began, {1700, 500}, h.seconds());
    ASSERT_EQ(h.corners->guidePanels().size(), 1u);
    EXPECT_EQ(h.panel.guides.size(), before + 1);
    EXPECT_EQ(h.panel.guides.back()->frame, QRectF(1440, 0, 1920, 1080));
    EXPECT_EQ(shownGuides(h), (std::vector<bool>{true}));
    h.panel.hook(Phase::ended, {1700, 500}, h.seconds());
    ASSERT_TRUE(h.rest());
    EXPECT_EQ(h.corners->slotsOn({laptopScreen, deskScreen}).size(), 4u)
        << "the laptop, gone, has no rail frames";
    h.screens.setScreens({}, std::nullopt);
    EXPECT_TRUE(h.corners->guidePanels().empty());
    EXPECT_TRUE(h.corners->slotsOn({}).empty());
}

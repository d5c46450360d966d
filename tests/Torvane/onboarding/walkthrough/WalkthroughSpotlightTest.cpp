// The walkthrough on screen: the spotlight's rules by table (the walkthrough's screen, the bar's
// place, where the spotlight window takes presses, the main window's move, the guard's decision),
// the simulated guard's press, drag and release, and the panel over the session's walkthrough
// with marks in offscreen windows on simulated screens: its windows and levels, the lifted
// windows given back, the guard held only while a moment shows, and one pass per turn.

#include "Torvane/onboarding/anchors/FirstSuggestionAnchor.h"
#include "Torvane/onboarding/walkthrough/FirstSuggestionSpotlightPanel.h"
#include "Torvane/overlays/cards/InteractionOverlayPanel.h"
#include "Torvane/overlays/dock/AmbientDockModel.h"
#include "platform/input/PointerPressGuard.h"
#include "platform/windows/DisplayScreens.h"
#include "tests/Torvane/onboarding/walkthrough/WalkthroughHarness.h"

#include <QPointer>
#include <QQuickWindow>
#include <QTest>

using namespace torvane;
using namespace torvane::onboarding::anchors;
using namespace torvane::onboarding::walkthrough;
using namespace torvane::onboarding::walkthrough::testing;
using overlays::InteractionOverlayPanel;
using platform::input::PointerPress;
using platform::input::SimulatedPointerPressGuard;
namespace rules = FirstSuggestionSpotlightRules;
using Receiver = SimulatedPointerPressGuard::Receiver;

namespace {

rules::Screen screenAt(double x, std::uint32_t number) {
    return {QRectF(x, 0, 1440, 900), QRectF(x, 30, 1440, 840), number};
}

platform::windows::DisplayScreen displayAt(int x, std::uint32_t number) {
    platform::windows::DisplayScreen s;
    s.frame = {double(x), 0, 1440, 900};
    s.visibleFrame = {double(x), 30, 1440, 840};
    s.displayNumber = number;
    return s;
}

FirstSuggestionPlacedCallout placed(QRectF frame, bool hasNext) {
    FirstSuggestionPlacedCallout p;
    p.frame = frame;
    p.callout.hasNext = hasNext;
    return p;
}

} // namespace

TEST(WalkthroughSpotlightRulesTest, TheWalkthroughScreenIsTheFirstTargetsLargestShare) {
    const std::vector<rules::Screen> two = {screenAt(0, 1), screenAt(1440, 2)};
    struct Case {
        const char* name;
        std::vector<rules::Screen> screens;
        std::optional<QRectF> target;
        std::optional<QPointF> pointer;
        std::optional<std::size_t> main;
        std::optional<std::size_t> expected;
    };
    const std::vector<Case> cases = {
        {"mostly on the second", two, QRectF(1400, 100, 200, 50), std::nullopt, 0, 1},
        {"mostly on the first", two, QRectF(1300, 100, 200, 50), std::nullopt, 1, 0},
        {"equal shares: the earlier", two, QRectF(1340, 100, 200, 50), std::nullopt, 1, 0},
        {"off every screen: the first", two, QRectF(5000, 100, 20, 20), std::nullopt, 1, 0},
        {"no target: under the pointer", two, std::nullopt, QPointF(2000, 10), 0, 1},
        {"no target, pointer off: the main one", two, std::nullopt, QPointF(-50, 10), 1, 1},
        {"no screens", {}, QRectF(0, 0, 10, 10), std::nullopt, 0, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rules::walkthroughScreen(c.screens, c.target, c.pointer, c.main), c.expected)
            << c.name;
    }
}

TEST(WalkthroughSpotlightRulesTest, PlacesTheBarTheWindowsAndWhereTheSpotlightTakesPresses) {
    const QRectF visible(1440, 30, 1440, 840);
    // The bar: 20 below the visible top, 20 from the right, from the left under a top-right dock.
    EXPECT_EQ(rules::controlsFrame(visible, false), QRectF(2880 - 500, 50, 480, 40));
    EXPECT_EQ(rules::controlsFrame(visible, true), QRectF(1460, 50, 480, 40));
    // The attached window around the card, and the callouts' area in a window's coordinates.
    EXPECT_EQ(rules::attachedFrame(QRectF(100, 200, 300, 150)), QRectF(-400, -100, 1300, 750));
    EXPECT_EQ(rules::localBounds(visible, QPointF(1440, 0)), QRectF(20, 50, 1400, 800));
    // A Next callout grows 36 down, and 74 right at the end; one without Next takes nothing.
    const std::vector<FirstSuggestionPlacedCallout> callouts = {
        placed(QRectF(10, 20, 200, 50), true), placed(QRectF(300, 20, 200, 50), false)};
    EXPECT_EQ(rules::clickableRects(callouts, false), std::vector<QRectF>{QRectF(10, 20, 200, 86)});
    EXPECT_EQ(rules::clickableRects(callouts, true), std::vector<QRectF>{QRectF(10, 20, 274, 86)});
    // The main window on another screen comes to the target's, centred; a tall one keeps its
    // bottom on the visible bottom; one on that screen already stays.
    const auto left = screenAt(0, 1);
    const auto right = screenAt(1440, 2);
    EXPECT_EQ(rules::broughtOrigin(QRectF(100, 100, 800, 600), left, right),
              QPointF(1440 + 720 - 400, 450 - 300));
    EXPECT_EQ(rules::broughtOrigin(QRectF(100, 0, 800, 860), left, right),
              QPointF(1440 + 720 - 400, 870 - 860));
    EXPECT_EQ(rules::broughtOrigin(QRectF(1500, 100, 800, 600), right, right), std::nullopt);
    EXPECT_EQ(rules::raisedLevel(false), InteractionOverlayPanel::raisedLevel);
    EXPECT_EQ(rules::raisedLevel(true), InteractionOverlayPanel::spotlightLevel);
    // The levels' one order.
    EXPECT_LT(InteractionOverlayPanel::backdropLevel, InteractionOverlayPanel::raisedLevel);
    EXPECT_LT(InteractionOverlayPanel::raisedLevel, InteractionOverlayPanel::raisedPointerLevel);
    EXPECT_LT(InteractionOverlayPanel::spotlightLevel, InteractionOverlayPanel::tutorialBarLevel);
}

// Without a compositing manager the spotlight window shows black wherever its cut keeps more
// than it draws: the cut follows each piece's outline, the rounded corners left out, and the
// live target shows through its ring.
TEST(WalkthroughSpotlightRulesTest, TheDrawnRegionFollowsTheRoundedPiecesAndLeavesTheRingOpen) {
    // A Next callout below its target: the surface 256 wide at (100, 100), 40 high, the line
    // from 356 to 364 at y 120, the button's circle from (364, 102), its caption under it.
    auto callout = placed(QRectF(100, 100, 300, 40), true);
    callout.callout.side = FirstSuggestionCallout::Side::below;
    callout.target = QRectF(150, 20, 100, 30);
    const auto connector =
        FirstSuggestionPlacement::connector(callout.frame, callout.target, callout.callout.side);
    ASSERT_GE(connector.size(), 2U);
    // A point 6 beside the connector's first piece, across it.
    const bool upright = qFuzzyCompare(connector[0].x(), connector[1].x());
    const QPointF beside =
        (connector[0] + connector[1]) / 2 + (upright ? QPointF(6, 0) : QPointF(0, 6));
    const auto region = rules::drawnRegion({callout}, QRect(500, 500, 200, 40), true);
    struct Case {
        const char* name;
        QPoint at;
        bool drawn;
    };
    const std::vector<Case> cases = {
        {"the surface's middle", {200, 120}, true},
        {"the surface's top left corner", {100, 100}, false},
        {"inside its rounding, top left", {104, 104}, false},
        {"the surface's bottom left corner", {100, 139}, false},
        {"the surface's top right corner", {355, 100}, false},
        {"the surface's edge at mid height", {100, 120}, true},
        {"the line to the button", {360, 120}, true},
        {"above the line", {360, 108}, false},
        {"the button's middle", {382, 120}, true},
        {"the button's top left corner", {364, 102}, false},
        {"under the button's caption", {382, 175}, false},
        {"the caption's middle", {382, 151}, true},
        {"the connector's start", connector.front().toPoint(), true},
        {"the dot at the target", connector.back().toPoint(), true},
        {"beside the connector", beside.toPoint(), false},
        {"the line to Replay", {415, 120}, true},
        {"Replay's middle", {448, 120}, true},
        {"Replay's top left corner", {430, 102}, false},
        {"the ring", {600, 498}, true},
        {"inside the ring: the live target", {600, 520}, false},
        {"the ring's box corner", {577, 497}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(region.contains(c.at), c.drawn) << c.name;
    }
    // A callout without Next over its target (no connector) is its surface alone, at the
    // frame's whole width.
    auto over = placed(QRectF(0, 0, 200, 40), false);
    over.target = QRectF(20, 10, 50, 20);
    const auto plain = rules::drawnRegion({over}, {}, false);
    EXPECT_TRUE(plain.contains(QPoint(190, 20)));
    EXPECT_FALSE(plain.contains(QPoint(199, 0)));
    EXPECT_EQ(plain.boundingRect(), QRect(0, 0, 200, 40));
}

TEST(WalkthroughSpotlightRulesTest, APressLandsOnlyWhereTheMomentAsks) {
    // The bar (not lifted) at the top, the lifted dock with its Ask row.
    const rules::GuardWindow bar{{QRectF(900, 20, 480, 40)}, false};
    const rules::GuardWindow dock{{QRectF(1200, 600, 200, 250)}, true};
    const rules::GuardWindow spotlight{{QRectF(500, 500, 250, 90)}, false};
    const std::vector<rules::GuardWindow> ours = {bar, dock, spotlight};
    const std::vector<QRectF> askRow = {QRectF(1200, 800, 200, 40)};
    struct Case {
        const char* name;
        std::optional<Moment> moment;
        bool right;
        QPointF at;
        std::vector<QRectF> targets;
        bool lands;
    };
    const std::vector<Case> cases = {
        {"no walkthrough: anywhere", std::nullopt, false, QPointF(10, 10), {}, true},
        {"right press at pointer: anywhere", Moment::pointer, true, QPointF(10, 10), {}, true},
        {"left press at pointer on another app",
         Moment::pointer,
         false,
         QPointF(10, 10),
         {},
         false},
        {"right press at another moment", Moment::clickAsk, true, QPointF(10, 10), askRow, false},
        {"clickAsk: the Ask row", Moment::clickAsk, false, QPointF(1250, 820), askRow, true},
        {"clickAsk: the rest of the dock", Moment::clickAsk, false, QPointF(1250, 650), askRow,
         false},
        {"clickAsk: the bar", Moment::clickAsk, false, QPointF(1000, 30), askRow, true},
        {"a Next button", Moment::hoverRow, false, QPointF(600, 550), {}, true},
        {"landing: the dock", Moment::landing, false, QPointF(1250, 820), {}, false},
        {"the desktop or a backdrop", Moment::landing, false, QPointF(100, 400), {}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rules::lands(c.moment, c.right, c.at, ours, c.targets), c.lands) << c.name;
    }
}

TEST(WalkthroughSpotlightRulesTest, ASwallowedPressTakesItsDragAndReleaseWithIt) {
    SimulatedPointerPressGuard guard;
    bool lands = false;
    guard.setHandlers({[&](const PointerPress&) { return lands; }, nullptr});
    // Not held: everything reaches the app.
    EXPECT_EQ(guard.press({1, 1, PointerPress::Button::left}), Receiver::app);
    EXPECT_EQ(guard.release(), Receiver::app);
    ASSERT_TRUE(guard.grab(true));
    EXPECT_EQ(guard.press({1, 1, PointerPress::Button::left}), Receiver::swallowed);
    EXPECT_EQ(guard.drag(), Receiver::swallowed);
    lands = true; // decided afresh only at the next press
    EXPECT_EQ(guard.press({1, 1, PointerPress::Button::right}), Receiver::swallowed);
    EXPECT_EQ(guard.release(), Receiver::swallowed);
    EXPECT_EQ(guard.press({1, 1, PointerPress::Button::left}), Receiver::app);
    EXPECT_EQ(guard.drag(), Receiver::app);
    EXPECT_EQ(guard.release(), Receiver::app);
    // A press whose decision does not come in time goes on.
    lands = false;
    EXPECT_EQ(guard.pressUnanswered(), Receiver::app);
    EXPECT_EQ(guard.release(), Receiver::app);
    // Let go mid-press: the drag's release is the app's again.
    EXPECT_EQ(guard.press({1, 1, PointerPress::Button::left}), Receiver::swallowed);
    guard.ungrab();
    EXPECT_EQ(guard.release(), Receiver::app);
}

namespace {

// A shown overlay panel marking `target` over its whole content.
struct MarkedPanel {
    MarkedPanel(FirstSuggestionTarget target, QRect geometry) {
        window.setGeometry(geometry);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        anchor = new FirstSuggestionAnchor(window.contentItem());
        anchor->setTarget(target);
    }
    InteractionOverlayPanel window;
    FirstSuggestionAnchor* anchor = nullptr;
};

// The session's walkthrough with a spotlight of its own: plain items for views, two simulated
// screens, the simulated window manager and guard, and a trust the test sets.
struct Spotlight {
    Spotlight()
        : screens({displayAt(0, 1), displayAt(1440, 2)}) {
        auto& backends = platform::desktopBackends();
        guard = backends.simulatedPressGuard;
        guard->ungrab();
        guard->setRefused(false);
        FirstSuggestionSpotlightPanel::Dependencies deps;
        deps.makeView = [](const QString& name, const QVariantMap& props) {
            auto item = std::make_unique<QQuickItem>();
            item->setObjectName(name);
            for (auto it = props.begin(); it != props.end(); ++it) {
                item->setProperty(it.key().toUtf8().constData(), it.value());
            }
            return item;
        };
        deps.screens = &screens;
        deps.windows = backends.simulatedOverlayWindows;
        deps.guard = guard;
        deps.trusted = [this] { return trusted; };
        deps.pointer = [] { return QPointF(10, 10); };
        panel = std::make_unique<FirstSuggestionSpotlightPanel>(w.tour(), std::move(deps));
        turn();
    }
    ~Spotlight() {
        panel.reset();
        windows().compositor = false;
    }
    static platform::windows::SimulatedOverlayWindows& windows() {
        return WalkthroughHarness::desktop();
    }
    void at(std::optional<Moment> m) {
        w.probe().setMoment(m);
        turn();
    }
    // Lets the queued pass and the state's update run.
    static void turn() {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    int inputRegionCalls() const {
        return int(std::count_if(windows().calls.begin(), windows().calls.end(),
                                 [](const auto& c) { return c.what == "inputRegion"; }));
    }

    WalkthroughHarness w;
    platform::windows::SimulatedDisplayScreens screens;
    SimulatedPointerPressGuard* guard = nullptr;
    bool trusted = true;
    std::unique_ptr<FirstSuggestionSpotlightPanel> panel;
};

} // namespace

TEST(WalkthroughSpotlightPanelTest, DimsEachScreenLiftsTheDockAndGivesEverythingBackAtTheEnd) {
    Spotlight s;
    Spotlight::windows().compositor = true;
    MarkedPanel dock(FirstSuggestionTarget::dock(), QRect(1440 + 1200, 600, 200, 250));
    dock.window.setLevel(InteractionOverlayPanel::floatingLevel);
    EXPECT_EQ(s.panel->spotlightWindow(), nullptr);
    // Before the first moment nothing of the walkthrough is made, the bar included.
    Spotlight::turn();
    EXPECT_EQ(s.panel->controlsWindow(), nullptr);
    s.at(Moment::landing);
    ASSERT_NE(s.panel->spotlightWindow(), nullptr);
    // One backdrop per screen, at their level; the spotlight over the dock's screen.
    std::vector<QPointer<InteractionOverlayPanel>> backdrops;
    for (auto* b : s.panel->backdropWindows()) {
        backdrops.emplace_back(b);
    }
    ASSERT_EQ(backdrops.size(), 2u);
    EXPECT_EQ(backdrops[0]->geometry(), QRect(0, 0, 1440, 900));
    EXPECT_EQ(backdrops[1]->geometry(), QRect(1440, 0, 1440, 900));
    for (auto& b : backdrops) {
        EXPECT_TRUE(b->isVisible());
        EXPECT_EQ(b->level(), InteractionOverlayPanel::backdropLevel);
        EXPECT_TRUE(b->ignoresMouse()) << "landing lets the backdrops pass presses on";
    }
    EXPECT_EQ(s.panel->spotlightWindow()->geometry(), QRect(1440, 0, 1440, 900));
    EXPECT_EQ(s.panel->spotlightWindow()->level(), InteractionOverlayPanel::spotlightLevel);
    // The bar at the top right of that screen, above everything of the walkthrough.
    ASSERT_TRUE(s.panel->controlsWindow()->isVisible());
    EXPECT_EQ(s.panel->controlsWindow()->geometry(), QRect(2880 - 500, 50, 480, 40));
    EXPECT_EQ(s.panel->controlsWindow()->level(), InteractionOverlayPanel::tutorialBarLevel);
    // The dock is lifted and pinned: another level assigned to it gives way.
    EXPECT_EQ(s.panel->raisedWindows(), std::vector<QWindow*>{&dock.window});
    EXPECT_EQ(dock.window.walkthroughLevel(), InteractionOverlayPanel::raisedLevel);
    dock.window.setLevel(InteractionOverlayPanel::floatingLevel);
    EXPECT_EQ(dock.window.level(), InteractionOverlayPanel::raisedLevel);
    // The views' state, a turn later, in the spotlight window's coordinates.
    EXPECT_EQ(s.panel->state().screenFrame(), QRectF(1440, 0, 1440, 900));
    EXPECT_EQ(s.panel->state().frames().value(FirstSuggestionTarget::dock()),
              QRectF(1200, 600, 200, 250));
    EXPECT_EQ(s.panel->state().bounds(), QRectF(20, 50, 1400, 800));
    // The clickAsk moment's backdrops take presses.
    s.at(Moment::clickAsk);
    for (auto& b : backdrops) {
        EXPECT_FALSE(b->ignoresMouse());
    }
    // A top-right dock on the walkthrough's screen puts the bar at the left.
    s.w.session->dock()->setPlacement({2, overlays::AmbientDockCorner::topRight});
    s.panel->update();
    Spotlight::turn();
    EXPECT_EQ(s.panel->controlsWindow()->geometry(), QRect(1460, 50, 480, 40));
    // Unplugging a screen drops its backdrop, which goes with the screen-sized picture it drew.
    s.screens.setScreens({displayAt(1440, 2)});
    Spotlight::turn();
    ASSERT_TRUE(backdrops[0]);
    EXPECT_TRUE(backdrops[0]->isVisible());
    EXPECT_FALSE(backdrops[1]);
    // While the pointer's card is open the spotlight window is the one around it, and the one
    // over the screen goes with the screen-sized picture it drew; it comes back after.
    QPointer<InteractionOverlayPanel> overScreen = s.panel->spotlightWindow();
    ASSERT_TRUE(overScreen);
    MarkedPanel card(FirstSuggestionTarget::detail(FirstSuggestionSurface::cursor),
                     QRect(1440 + 600, 300, 300, 150));
    s.at(Moment::suggestionOpen);
    ASSERT_NE(s.panel->spotlightWindow(), nullptr);
    EXPECT_EQ(s.panel->spotlightWindow(), s.panel->attachedWindow());
    EXPECT_EQ(s.panel->spotlightWindow()->geometry(), QRect(1440 + 100, 0, 1300, 750));
    EXPECT_TRUE(s.panel->spotlightWindow()->isVisible());
    EXPECT_FALSE(overScreen);
    EXPECT_EQ(s.panel->screenWindow(), nullptr);
    QPointer<InteractionOverlayPanel> aroundCard = s.panel->spotlightWindow();
    s.at(Moment::allSet);
    ASSERT_NE(s.panel->spotlightWindow(), nullptr);
    EXPECT_EQ(s.panel->spotlightWindow(), s.panel->screenWindow());
    EXPECT_EQ(s.panel->spotlightWindow()->geometry(), QRect(1440, 0, 1440, 900));
    EXPECT_TRUE(s.panel->spotlightWindow()->isVisible());
    EXPECT_FALSE(aroundCard);
    overScreen = s.panel->spotlightWindow();
    // The end: every window off, the dock's level and pin given back.
    s.at(std::nullopt);
    EXPECT_EQ(s.panel->spotlightWindow(), nullptr);
    // Hidden, the spotlight window would still hold its screen-sized picture: it is let go.
    EXPECT_FALSE(overScreen);
    EXPECT_EQ(s.panel->screenWindow(), nullptr);
    EXPECT_EQ(s.panel->attachedWindow(), nullptr);
    EXPECT_FALSE(s.panel->controlsWindow()->isVisible());
    // Hidden, a backdrop would still hold its picture: none is kept.
    EXPECT_FALSE(backdrops[0]);
    EXPECT_TRUE(s.panel->backdropWindows().empty());
    EXPECT_TRUE(s.panel->raisedWindows().empty());
    EXPECT_EQ(dock.window.walkthroughLevel(), std::nullopt);
    EXPECT_EQ(dock.window.level(), InteractionOverlayPanel::floatingLevel);
}

TEST(WalkthroughSpotlightPanelTest, WithoutACompositorOnlyTheOtherScreensNoticesShow) {
    Spotlight s;
    Spotlight::windows().compositor = false;
    MarkedPanel dock(FirstSuggestionTarget::dock(), QRect(1440 + 1200, 600, 200, 250));
    s.at(Moment::landing);
    const auto backdrops = s.panel->backdropWindows();
    ASSERT_EQ(backdrops.size(), 2u);
    // The plain test views have no notice to cut to: no full-screen black window anywhere.
    EXPECT_FALSE(backdrops[1]->isVisible());
    EXPECT_FALSE(backdrops[0]->isVisible());
    s.at(std::nullopt);
}

TEST(WalkthroughSpotlightPanelTest, HoldsThePressesOnlyWhileAMomentShowsWithTheTrust) {
    Spotlight s;
    MarkedPanel dock(FirstSuggestionTarget::dock(), QRect(1440 + 1200, 600, 200, 250));
    MarkedPanel row(FirstSuggestionTarget::askRow(), QRect(1440 + 1200, 820, 200, 30));
    // Without the trust nothing is held.
    s.trusted = false;
    s.at(Moment::clickAsk);
    EXPECT_FALSE(s.guard->grabbed());
    s.trusted = true;
    s.panel->update();
    Spotlight::turn();
    ASSERT_TRUE(s.guard->grabbed());
    // The dock's press is decided from the lifted windows and the moment's targets.
    EXPECT_EQ(s.guard->press({1440 + 1300, 830, PointerPress::Button::left}), Receiver::app);
    EXPECT_EQ(s.guard->release(), Receiver::app);
    EXPECT_EQ(s.guard->press({1440 + 1300, 650, PointerPress::Button::left}), Receiver::swallowed);
    EXPECT_EQ(s.guard->drag(), Receiver::swallowed);
    EXPECT_EQ(s.guard->release(), Receiver::swallowed);
    EXPECT_EQ(s.guard->press({100, 100, PointerPress::Button::left}), Receiver::swallowed);
    EXPECT_EQ(s.guard->release(), Receiver::swallowed);
    // The bar takes its presses.
    const auto bar = s.panel->controlsWindow()->geometry().center();
    EXPECT_EQ(s.guard->press({double(bar.x()), double(bar.y()), PointerPress::Button::left}),
              Receiver::app);
    EXPECT_EQ(s.guard->release(), Receiver::app);
    // At `pointer` the right button is left to the pointer's right-click catcher.
    EXPECT_TRUE(s.guard->holdsRight());
    s.at(Moment::pointer);
    EXPECT_TRUE(s.guard->grabbed());
    EXPECT_FALSE(s.guard->holdsRight());
    EXPECT_EQ(s.guard->press({100, 100, PointerPress::Button::right}), Receiver::app);
    EXPECT_EQ(s.guard->release(), Receiver::app);
    EXPECT_EQ(s.guard->press({100, 100, PointerPress::Button::left}), Receiver::swallowed);
    EXPECT_EQ(s.guard->release(), Receiver::swallowed);
    // Each way out lets go of the presses.
    struct Way {
        const char* name;
        std::function<void()> leave;
    };
    const std::vector<Way> ways = {
        {"exit button", [&] { s.w.tour().exit("exit_button"); }},
        {"dismissal", [&] { s.w.tour().dismiss("sign_out"); }},
        {"the panel going (host exit, quit)", [&] { s.panel.reset(); }},
    };
    for (const auto& way : ways) {
        if (!s.panel) {
            break;
        }
        s.at(Moment::clickAsk);
        ASSERT_TRUE(s.guard->grabbed()) << way.name;
        way.leave();
        Spotlight::turn();
        EXPECT_FALSE(s.guard->grabbed()) << way.name;
        EXPECT_EQ(s.guard->press({100, 100, PointerPress::Button::left}), Receiver::app)
            << way.name;
        s.guard->release();
    }
}

// The guard is given where presses go on ahead, so that it decides them on its own thread: the
// rules are the panel's own decision; a change to one of our windows takes them away at once (the
// GUI thread decides meanwhile) and they come back a turn later, worked out from the change.
TEST(WalkthroughSpotlightPanelTest, GivesTheGuardItsRulesAheadAndWorksThemOutAgainAfterAChange) {
    Spotlight s;
    MarkedPanel dock(FirstSuggestionTarget::dock(), QRect(1440 + 1200, 600, 200, 250));
    MarkedPanel row(FirstSuggestionTarget::askRow(), QRect(1440 + 1200, 820, 200, 30));
    s.at(Moment::clickAsk);
    ASSERT_TRUE(s.guard->grabbed());
    const PointerPress onTheRow{1440 + 1300, 830, PointerPress::Button::left};
    const PointerPress onTheDock{1440 + 1300, 650, PointerPress::Button::left};
    const PointerPress whereTheRowGoes{1440 + 1300, 710, PointerPress::Button::left};
    auto rules = s.guard->published();
    ASSERT_TRUE(rules);
    EXPECT_EQ(*rules, *s.panel->pressRules());
    EXPECT_TRUE(rules->lands(onTheRow));
    EXPECT_FALSE(rules->lands(onTheDock));
    EXPECT_FALSE(rules->lands(whereTheRowGoes));
    const auto bar = QRectF(s.panel->controlsWindow()->geometry()).center();
    EXPECT_TRUE(rules->lands({bar.x(), bar.y(), PointerPress::Button::left}));
    EXPECT_FALSE(rules->lands({100, 100, PointerPress::Button::right}));

    // The row hides: the rules go at once, and the GUI thread's answer is the same.
    row.window.hide();
    EXPECT_EQ(s.guard->published(), nullptr);
    EXPECT_EQ(s.guard->press(onTheRow), Receiver::swallowed);
    EXPECT_EQ(s.guard->release(), Receiver::swallowed);
    Spotlight::turn();
    rules = s.guard->published();
    ASSERT_TRUE(rules);
    EXPECT_FALSE(rules->lands(onTheRow)) << "a hidden target still lets presses on";
    // It shows elsewhere: the next rules let presses on there, and only there.
    row.window.setPosition(1440 + 1200, 700);
    row.window.show();
    EXPECT_EQ(s.guard->published(), nullptr);
    for (int i = 0;
         i < 20 && !(s.guard->published() && s.guard->published()->lands(whereTheRowGoes)); ++i) {
        Spotlight::turn();
    }
    rules = s.guard->published();
    ASSERT_TRUE(rules);
    EXPECT_TRUE(rules->lands(whereTheRowGoes));
    EXPECT_FALSE(rules->lands(onTheRow));
    EXPECT_EQ(s.guard->press(whereTheRowGoes), Receiver::app);
    EXPECT_EQ(s.guard->release(), Receiver::app);
    // At `pointer` every right press goes on.
    s.at(Moment::pointer);
    rules = s.guard->published();
    ASSERT_TRUE(rules);
    EXPECT_TRUE(rules->lands({100, 100, PointerPress::Button::right}));
    EXPECT_FALSE(rules->lands({100, 100, PointerPress::Button::left}));
    // The end takes them away with the grab.
    s.at(std::nullopt);
    EXPECT_EQ(s.guard->published(), nullptr);
    EXPECT_FALSE(s.guard->grabbed());
}

TEST(WalkthroughSpotlightPanelTest, ARefusedGuardLeavesTheWalkthroughToItsBarAndIsAskedAgain) {
    Spotlight s;
    s.guard->setRefused(true);
    s.at(Moment::landing);
    EXPECT_FALSE(s.guard->grabbed());
    EXPECT_TRUE(s.panel->controlsWindow()->isVisible());
    s.guard->setRefused(false);
    s.at(Moment::hoverRow);
    EXPECT_TRUE(s.guard->grabbed());
    s.at(std::nullopt);
    EXPECT_FALSE(s.guard->grabbed());
}

TEST(WalkthroughSpotlightPanelTest, ManyChangesInOneTurnGiveOnePassAndAStillRefreshAsksNothing) {
    Spotlight s;
    MarkedPanel dock(FirstSuggestionTarget::dock(), QRect(1440 + 1200, 600, 200, 250));
    s.at(Moment::landing);
    const int passes = s.panel->passes();
    for (int i = 0; i < 100; ++i) {
        s.panel->update();
    }
    Spotlight::turn();
    EXPECT_EQ(s.panel->passes(), passes + 1);
    // A mark that moves without changing anything gives a refresh that sets no region again.
    const int regions = s.inputRegionCalls();
    const int refreshes = s.panel->refreshes();
    emit FirstSuggestionAnchors::shared().geometryChanged(dock.anchor);
    emit FirstSuggestionAnchors::shared().geometryChanged(dock.anchor);
    Spotlight::turn();
    EXPECT_EQ(s.panel->refreshes(), refreshes + 1);
    EXPECT_EQ(s.inputRegionCalls(), regions);
    s.at(std::nullopt);
}

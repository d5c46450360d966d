// The overlay panel: a click told from a drag of the panel (what reaches the content and when,
// the drag's phases), its levels among the overlay panels, and the keys taken only for a text
// field and given back when it hides. Offscreen, with the desktop's window states recorded.

#include "Torvane/overlays/cards/InteractionOverlayPanel.h"
#include "Torvane/overlays/cards/OverlayPressTracker.h"
#include "platform/windows/ActiveWindowMonitor.h"
#include "platform/windows/OverlayWindows.h"

#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTest>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace torvane;
using namespace torvane::overlays;
using Kind = OverlayPanelEvent::Kind;
using Delivery = OverlayPressTracker::Delivery;

namespace {

std::string phaseName(OverlayPanelDragPhase phase) {
    switch (phase) {
    case OverlayPanelDragPhase::began:
        return "began";
    case OverlayPanelDragPhase::moved:
        return "moved";
    case OverlayPanelDragPhase::ended:
        return "ended";
    }
    return "?";
}

// Records the mouse events that reach it, with the buttons they carry.
class Content : public QQuickItem {
public:
    explicit Content(QQuickItem* parent)
        : QQuickItem(parent) {
        setAcceptedMouseButtons(Qt::LeftButton | Qt::RightButton);
    }
    std::vector<std::string> seen;

protected:
    void mousePressEvent(QMouseEvent* e) override {
        seen.push_back(e->button() == Qt::RightButton ? "rightDown" : "down");
        e->accept();
    }
    void mouseMoveEvent(QMouseEvent*) override { seen.push_back("move"); }
    void mouseReleaseEvent(QMouseEvent* e) override {
        seen.push_back(e->button() == Qt::RightButton ? "rightUp" : "up");
    }
};

// A field that takes typing, and the focus at a press, as a text input does.
class Field : public QQuickItem {
public:
    explicit Field(QQuickItem* parent)
        : QQuickItem(parent) {
        setFlag(ItemAcceptsInputMethod);
        setAcceptedMouseButtons(Qt::LeftButton);
    }

protected:
    void mousePressEvent(QMouseEvent* e) override {
        forceActiveFocus(Qt::MouseFocusReason);
        e->accept();
    }
};

} // namespace

TEST(OverlayPressTracker, ClicksAndDragsOfThePanel) {
    struct Step {
        Kind kind;
        QPointF at;
        double time;
    };
    struct Case {
        const char* name;
        bool followsDrags;
        std::vector<Step> steps;
        std::vector<Delivery> deliveries;
        std::vector<std::string> calls; // "click", and the drag phases with place and time
    };
    const Case cases[] = {
        {"a click with a drag follower arrives at release",
         true,
         {{Kind::leftDown, {10, 10}, 1}, {Kind::leftUp, {10, 10}, 2}},
         {Delivery::consume, Delivery::heldThenCurrent},
         {"click"}},
        {"2.9 points is still a click",
         true,
         {{Kind::leftDown, {10, 10}, 1},
          {Kind::leftDragged, {12.9, 10}, 1.5},
          {Kind::leftUp, {12.9, 10}, 2}},
         {Delivery::consume, Delivery::consume, Delivery::heldThenCurrent},
         {"click"}},
        {"3.0 points begins a drag with the press's place and time",
         true,
         {{Kind::leftDown, {10, 10}, 1},
          {Kind::leftDragged, {10, 13}, 1.5},
          {Kind::leftDragged, {10, 20}, 1.7},
          {Kind::leftUp, {10, 21}, 2}},
         {Delivery::consume, Delivery::consume, Delivery::consume, Delivery::consume},
         {"began 10,10 @1", "moved 10,13 @1.5", "moved 10,20 @1.7", "ended 10,21 @2"}},
        {"without a drag follower a press goes through at once",
         false,
         {{Kind::leftDown, {10, 10}, 1},
          {Kind::leftDragged, {10, 30}, 1.5},
          {Kind::leftUp, {10, 30}, 2}},
         {Delivery::pass, Delivery::pass, Delivery::pass},
         {"click"}},
        {"a right press passes while a left one is held",
         true,
         {{Kind::leftDown, {10, 10}, 1}, {Kind::other, {10, 10}, 1.2}, {Kind::leftUp, {10, 10}, 2}},
         {Delivery::consume, Delivery::pass, Delivery::heldThenCurrent},
         {"click"}},
        {"a new press replaces the held one",
         true,
         {{Kind::leftDown, {10, 10}, 1},
          {Kind::leftDown, {50, 50}, 2},
          {Kind::leftDragged, {50, 52}, 2.5},
          {Kind::leftUp, {50, 52}, 3}},
         {Delivery::consume, Delivery::consume, Delivery::consume, Delivery::heldThenCurrent},
         {"click"}},
        {"drags and releases of no held press pass",
         true,
         {{Kind::leftDragged, {10, 10}, 1}, {Kind::leftUp, {10, 10}, 2}},
         {Delivery::pass, Delivery::pass},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OverlayPressTracker tracker;
        std::vector<std::string> calls;
        tracker.onMouseDown = [&] { calls.push_back("click"); };
        if (c.followsDrags) {
            tracker.onDrag = [&](OverlayPanelDragPhase phase, QPointF at, double time) {
                calls.push_back(phaseName(phase) + " " + QString::number(at.x()).toStdString() +
                                "," + QString::number(at.y()).toStdString() + " @" +
                                QString::number(time).toStdString());
            };
        }
        std::vector<Delivery> deliveries;
        for (const auto& s : c.steps) {
            deliveries.push_back(tracker.handle({s.kind, s.at, s.time}));
        }
        EXPECT_EQ(deliveries, c.deliveries);
        EXPECT_EQ(calls, c.calls);
        EXPECT_FALSE(tracker.holdsPress());
    }
}

TEST(OverlayPressTracker, APressHeldWhenTheFollowerLeavesIsStillReleased) {
    OverlayPressTracker tracker;
    int clicks = 0;
    tracker.onMouseDown = [&] { ++clicks; };
    tracker.onDrag = [](OverlayPanelDragPhase, QPointF, double) {};
    EXPECT_EQ(tracker.handle({Kind::leftDown, {0, 0}, 0}), Delivery::consume);
    tracker.onDrag = nullptr;
    EXPECT_EQ(tracker.handle({Kind::leftUp, {0, 0}, 1}), Delivery::heldThenCurrent);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(tracker.handle({Kind::leftDown, {0, 0}, 2}), Delivery::pass);
    EXPECT_EQ(clicks, 2);
}

namespace {

struct PanelFixture {
    platform::windows::SimulatedOverlayWindows windows;
    platform::windows::SimulatedActiveWindowMonitor active;
    QPointF pointer;
    std::unique_ptr<InteractionOverlayPanel> panel;
    Content* content = nullptr;
    Field* field = nullptr;

    PanelFixture() {
        panel = std::make_unique<InteractionOverlayPanel>(InteractionOverlayPanel::Dependencies{
            &windows, &active, [this] { return pointer; }, nullptr});
        panel->resize(200, 100);
        content = new Content(panel->contentItem());
        content->setSize({100, 100});
        field = new Field(panel->contentItem());
        field->setPosition({100, 0});
        field->setSize({100, 100});
    }
    void show() {
        panel->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
    }
    // Presses, moves and releases the left button at window points, the pointer following.
    void press(QPoint at, Qt::MouseButton button = Qt::LeftButton) {
        pointer = at;
        QTest::mousePress(panel.get(), button, {}, at);
    }
    void move(QPoint at) {
        pointer = at;
        QTest::mouseMove(panel.get(), at);
    }
    void release(QPoint at, Qt::MouseButton button = Qt::LeftButton) {
        pointer = at;
        QTest::mouseRelease(panel.get(), button, {}, at);
    }
};

} // namespace

TEST(InteractionOverlayPanel, AClickReachesTheContentAtReleaseAndADragNever) {
    PanelFixture f;
    f.show();
    int clicks = 0;
    std::vector<std::string> phases;
    f.panel->onMouseDown = [&] { ++clicks; };
    f.panel->onDrag = [&](OverlayPanelDragPhase p, QPointF, double) {
        phases.push_back(phaseName(p));
    };

    f.press({20, 20});
    EXPECT_TRUE(f.content->seen.empty()) << "the press is held";
    f.release({20, 20});
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(f.content->seen, (std::vector<std::string>{"down", "up"}));
    EXPECT_TRUE(phases.empty());

    f.content->seen.clear();
    f.press({20, 20});
    f.move({20, 40});
    f.release({20, 40});
    EXPECT_TRUE(f.content->seen.empty());
    EXPECT_EQ(phases, (std::vector<std::string>{"began", "moved", "ended"}));
    EXPECT_EQ(clicks, 1);

    // A right press while the left one is held goes to the content.
    f.press({20, 20});
    f.press({20, 20}, Qt::RightButton);
    EXPECT_EQ(f.content->seen, (std::vector<std::string>{"rightDown"}));

    // Without a drag follower a press goes through at once.
    f.release({20, 20}, Qt::RightButton);
    f.release({20, 20});
    f.panel->onDrag = nullptr;
    f.content->seen.clear();
    f.press({20, 20});
    EXPECT_EQ(f.content->seen, (std::vector<std::string>{"down"}));
    f.release({20, 20});
}

TEST(InteractionOverlayPanel, TheWalkthroughLevelHoldsEveryLaterLevel) {
    PanelFixture f;
    EXPECT_EQ(f.panel->level(), InteractionOverlayPanel::floatingLevel);
    f.panel->setWalkthroughLevel(20);
    EXPECT_EQ(f.panel->level(), InteractionOverlayPanel::floatingLevel) << "not by itself";
    f.panel->setLevel(5);
    EXPECT_EQ(f.panel->level(), 20);
    f.panel->setLevel(8);
    EXPECT_EQ(f.panel->level(), 20);
    f.panel->setWalkthroughLevel(std::nullopt);
    EXPECT_EQ(f.panel->level(), 20) << "clearing it changes nothing until the next assignment";
    f.panel->setLevel(4);
    EXPECT_EQ(f.panel->level(), 4);

    // Shown panels are raised from the lowest level to the highest.
    PanelFixture g;
    f.show();
    g.show();
    g.panel->setLevel(2);
    const auto order = InteractionOverlayPanel::stacking();
    ASSERT_EQ(order.size(), 2u);
    EXPECT_EQ(order[0], g.panel.get());
    EXPECT_EQ(order[1], f.panel.get());
}

TEST(InteractionOverlayPanel, OtherWindowsKeepTheirLevelInTheOrderWhileTheyShow) {
    // The dock's guides, the dragged rail and what flies into the dock above both.
    EXPECT_LT(InteractionOverlayPanel::floatingLevel, InteractionOverlayPanel::dimmingLevel);
    EXPECT_LT(InteractionOverlayPanel::dimmingLevel, InteractionOverlayPanel::draggingLevel);
    EXPECT_LT(InteractionOverlayPanel::draggingLevel, InteractionOverlayPanel::aboveDraggingLevel);

    std::vector<std::string> raised;
    bool dotShown = true;
    auto window = [&](int level, std::string name, bool* shown) {
        return InteractionOverlayPanel::StackedWindow{level, [shown] { return !shown || *shown; },
                                                      [&raised, name] { raised.push_back(name); }};
    };
    const int dot = InteractionOverlayPanel::addStackedWindow(
        window(InteractionOverlayPanel::aboveDraggingLevel, "dot", &dotShown));
    const int low = InteractionOverlayPanel::addStackedWindow(
        window(InteractionOverlayPanel::floatingLevel, "low", nullptr));
    InteractionOverlayPanel::restack();
    EXPECT_EQ(raised, (std::vector<std::string>{"low", "dot"}));

    raised.clear();
    dotShown = false;
    InteractionOverlayPanel::restack();
    EXPECT_EQ(raised, (std::vector<std::string>{"low"})) << "a hidden window is left alone";

    // A new level restacks at once; a removed window is never raised again.
    raised.clear();
    dotShown = true;
    InteractionOverlayPanel::setStackedLevel(dot, 1);
    EXPECT_EQ(raised, (std::vector<std::string>{"dot", "low"}));
    raised.clear();
    InteractionOverlayPanel::removeStackedWindow(dot);
    InteractionOverlayPanel::removeStackedWindow(low);
    InteractionOverlayPanel::restack();
    EXPECT_TRUE(raised.empty());
}

// The keys follow the field's focus, not what is drawn over it: a placeholder laid over an empty
// field (shown, taking no presses) lets a press in the field take them; a field focused without
// a press (a screen reader's focus) takes them through `fieldFocused`; a press outside the field
// that kept its focus from before leaves them where they are.
TEST(InteractionOverlayPanel, TheKeysFollowTheFieldsFocusUnderWhatIsDrawnOverIt) {
    PanelFixture f;
    auto* placeholder = new QQuickItem(f.panel->contentItem());
    placeholder->setPosition({100, 0});
    placeholder->setSize({100, 40});
    placeholder->setEnabled(false);
    f.active.activate({7, 1234});
    f.show();
    f.press({150, 20});
    f.release({150, 20});
    EXPECT_TRUE(f.field->hasFocus());
    EXPECT_TRUE(f.panel->holdsKeys()) << "the placeholder kept the keys from the field";

    // The user went to another window; a press on a plain part keeps the keys there.
    f.panel->dropKeys();
    f.press({20, 20});
    f.release({20, 20});
    EXPECT_FALSE(f.panel->holdsKeys()) << "a press outside the field took the keys for it";

    // Focused some other way, the field tells the panel, which takes the keys; a hidden panel
    // takes none.
    f.panel->fieldFocused(f.field);
    EXPECT_TRUE(f.panel->holdsKeys());
    f.panel->hide();
    f.panel->fieldFocused(f.field);
    EXPECT_FALSE(f.panel->holdsKeys());
}

// The focus moving inside an active panel from its field to a plain part: the keys go back to
// the window they came from only when the panel holds them, and a panel that takes no keys gives
// none anywhere; afterwards a press in the field takes them (where the panel may) and the next
// move gives them back to that same window.
TEST(InteractionOverlayPanel, AFocusMoveOffTheFieldGivesBackOnlyKeysThePanelHolds) {
    using Calls = std::vector<platform::windows::SimulatedOverlayWindows::Call>;
    // Another app's window, far from the numbers the panels' own windows get.
    constexpr std::uint32_t other = 0x4a00007;
    struct Case {
        const char* name;
        bool takesKeys;
        bool holdsAtTheMove;
        Calls atTheMove;
        Calls afterAPress;
    };
    const Case cases[] = {
        {"never takes keys", false, false, {}, {}},
        {"takes keys and holds them", true, true, {{"activate", other}}, {{"activate", other}}},
        {"takes keys, holds none yet", true, false, {}, {{"activate", other}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PanelFixture f;
        auto* plain = new QQuickItem(f.panel->contentItem());
        plain->setSize({50, 50});
        f.panel->setTakesKeys(c.takesKeys);
        f.active.activate({other, 1234});
        f.show();
        if (c.holdsAtTheMove) {
            f.press({150, 20});
            f.release({150, 20});
            ASSERT_TRUE(f.panel->holdsKeys());
        } else {
            f.field->forceActiveFocus();
            f.panel->requestActivate();
        }
        ASSERT_TRUE(QTest::qWaitForWindowActive(f.panel.get()));
        ASSERT_EQ(f.panel->activeFocusItem(), f.field);
        ASSERT_EQ(f.panel->holdsKeys(), c.holdsAtTheMove);

        // The check runs once the move has settled: the posted events are delivered.
        f.windows.calls.clear();
        plain->forceActiveFocus();
        QCoreApplication::sendPostedEvents(f.panel.get());
        EXPECT_FALSE(f.panel->holdsKeys());
        EXPECT_EQ(f.windows.calls, c.atTheMove);

        f.windows.calls.clear();
        f.press({150, 20});
        f.release({150, 20});
        EXPECT_EQ(f.panel->holdsKeys(), c.takesKeys);
        plain->forceActiveFocus();
        QCoreApplication::sendPostedEvents(f.panel.get());
        EXPECT_FALSE(f.panel->holdsKeys());
        EXPECT_EQ(f.windows.calls, c.afterAPress);
    }
}

TEST(InteractionOverlayPanel, ItTakesTheKeysOnlyForAFieldAndGivesThemBackWhenItHides) {
    PanelFixture f;
    f.active.activate({7, 1234});
    f.show();
    const auto id = std::uint32_t(f.panel->winId());
    ASSERT_FALSE(f.windows.calls.empty());
    EXPECT_EQ(f.windows.calls.front(),
              (platform::windows::SimulatedOverlayWindows::Call{"markOverlay", id}));
    EXPECT_TRUE(f.panel->flags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(f.panel->flags().testFlag(Qt::Tool));
    EXPECT_NE(f.panel->type(), Qt::Popup) << "popups are left off the accessibility bus";

    f.press({20, 20});
    f.release({20, 20});
    EXPECT_FALSE(f.panel->holdsKeys()) << "a plain control leaves the keys where they are";
    EXPECT_TRUE(f.panel->flags().testFlag(Qt::WindowDoesNotAcceptFocus));

    f.press({150, 20});
    f.release({150, 20});
    EXPECT_TRUE(f.panel->holdsKeys());
    EXPECT_FALSE(f.panel->flags().testFlag(Qt::WindowDoesNotAcceptFocus));

    f.windows.calls.clear();
    f.panel->hide();
    EXPECT_FALSE(f.panel->holdsKeys());
    EXPECT_TRUE(f.panel->flags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_EQ(f.windows.calls,
              (std::vector<platform::windows::SimulatedOverlayWindows::Call>{{"activate", 7}}));

    // A panel that may not take keys never does.
    f.panel->setTakesKeys(false);
    f.show();
    f.press({150, 20});
    f.release({150, 20});
    EXPECT_FALSE(f.panel->holdsKeys());

    // Ignoring the mouse lets presses through to what is below.
    f.panel->setIgnoresMouse(true);
    EXPECT_TRUE(f.panel->flags().testFlag(Qt::WindowTransparentForInput));
    f.panel->setIgnoresMouse(false);
    EXPECT_FALSE(f.panel->flags().testFlag(Qt::WindowTransparentForInput));
}

namespace {

// Whether a control's current colour of `role` becomes `colour` within a few seconds.
bool spinUntilColour(QQuickItem* control, const char* role, const QColor& colour) {
    QDeadlineTimer deadline(5000);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents();
        const auto* colours = control->property("palette").value<QObject*>();
        if (colours && colours->property(role).value<QColor>() == colour) {
            return true;
        }
    }
    return false;
}

} // namespace

TEST(InteractionOverlayPanel, FollowsThePointerFromAMovesPressUntilTheRelease) {
    PanelFixture f;
    f.panel->setPosition(300, 200);
    f.show();
    std::vector<QPoint> ended;
    QObject::connect(f.panel.get(), &InteractionOverlayPanel::moveEnded,
                     [&](QPoint at) { ended.push_back(at); });
    const QPoint origin = f.panel->position();

    // The press that began the move was at the global (310, 210); the pointer is read globally,
    // so the window's own motion under it does not feed back.
    f.press({10, 10});
    // The move begins once the pointer has gone some way, with that motion perhaps the last one
    // for a while: the panel catches up at once.
    f.pointer = QPointF(318, 214);
    f.panel->beginMove(QPointF(310, 210));
    EXPECT_TRUE(f.panel->isMoving());
    EXPECT_EQ(f.panel->position(), origin + QPoint(8, 4));
    f.pointer = QPointF(340, 250);
    QTest::mouseMove(f.panel.get(), {12, 12});
    EXPECT_EQ(f.panel->position(), origin + QPoint(30, 40));
    f.pointer = QPointF(300, 230);
    QTest::mouseMove(f.panel.get(), {12, 12});
    EXPECT_EQ(f.panel->position(), origin + QPoint(-10, 20));
    f.pointer = QPointF(305, 235);
    QTest::mouseRelease(f.panel.get(), Qt::LeftButton, {}, {12, 12});
    EXPECT_FALSE(f.panel->isMoving());
    EXPECT_EQ(f.panel->position(), origin + QPoint(-5, 25));
    EXPECT_EQ(ended, std::vector<QPoint>{origin + QPoint(-5, 25)});

    // After the release the pointer moves alone.
    f.pointer = QPointF(400, 400);
    QTest::mouseMove(f.panel.get(), {40, 40});
    EXPECT_EQ(f.panel->position(), origin + QPoint(-5, 25));
}

TEST(InteractionOverlayPanel, ControlsKeepTheirActiveColoursInTheInactivePanel) {
    const QPalette before = QGuiApplication::palette();
    QPalette palette = before;
    palette.setColor(QPalette::Active, QPalette::Button, QColor("#3060c0"));
    palette.setColor(QPalette::Inactive, QPalette::Button, QColor("#909090"));
    palette.setColor(QPalette::Active, QPalette::ButtonText, QColor("#101010"));
    palette.setColor(QPalette::Inactive, QPalette::ButtonText, QColor("#707070"));
    QGuiApplication::setPalette(palette);

    PanelFixture f;
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData("import QtQuick.Controls\nButton { text: \"Run\" }", QUrl());
    auto* button = qobject_cast<QQuickItem*>(component.create());
    ASSERT_TRUE(button) << component.errorString().toStdString();
    button->setParentItem(f.panel->contentItem());
    f.show();
    // Another window holds the focus, as the user's app does.
    QWindow other;
    other.resize(50, 50);
    other.show();
    other.requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    ASSERT_FALSE(f.panel->isActive());

    const auto* colours = button->property("palette").value<QObject*>();
    ASSERT_TRUE(colours);
    EXPECT_EQ(colours->property("button").value<QColor>(), QColor("#3060c0"));
    EXPECT_EQ(colours->property("buttonText").value<QColor>(), QColor("#101010"));

    // A new theme's colours are kept the same way.
    palette.setColor(QPalette::Active, QPalette::Button, QColor("#c03060"));
    QGuiApplication::setPalette(palette);
    EXPECT_TRUE(spinUntilColour(button, "button", QColor("#c03060")));

    delete button;
    QGuiApplication::setPalette(before);
}

TEST(InteractionOverlayPanel, WithoutACompositorItIsCutToItsRoundedContent) {
    const auto region = InteractionOverlayPanel::roundedRegion(QRect(0, 0, 346, 120), 13);
    EXPECT_TRUE(region.contains(QPoint(173, 60)));
    EXPECT_TRUE(region.contains(QPoint(173, 0))) << "the top edge between the corners";
    EXPECT_TRUE(region.contains(QPoint(0, 60))) << "the side between the corners";
    EXPECT_FALSE(region.contains(QPoint(0, 0)));
    EXPECT_FALSE(region.contains(QPoint(345, 119)));
    EXPECT_FALSE(region.contains(QPoint(2, 2)));
    EXPECT_TRUE(InteractionOverlayPanel::roundedRegion(QRect(), 13).isEmpty());

    for (bool compositor : {false, true}) {
        SCOPED_TRACE(compositor);
        PanelFixture f;
        f.windows.compositor = compositor;
        f.panel->shapeTo(QRectF(0, 0, 200, 100), 13);
        f.show();
        EXPECT_EQ(f.panel->translucent(), compositor);
        EXPECT_EQ(f.panel->mask().isEmpty(), compositor);
        if (!compositor) {
            EXPECT_EQ(f.panel->mask(),
                      InteractionOverlayPanel::roundedRegion(QRect(0, 0, 200, 100), 13));
        }
    }
}

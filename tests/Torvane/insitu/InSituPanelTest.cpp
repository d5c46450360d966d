// The in-situ panel offscreen: at the normal level and past the window manager (no stays-on-top,
// no window states asked for, out of the overlay panels' levels), the mouse let through while it
// ignores it, the keys taken only for a field and given straight back to the window that had
// them when the field is left or the panel hides, and a canvas cut to its marks only once it
// shows.

#include "Torvane/insitu/overlay/InSituPanel.h"

#include "platform/windows/ActiveWindowMonitor.h"
#include "platform/windows/OverlayWindows.h"

#include <QQuickItem>
#include <QTest>
#include <gtest/gtest.h>

using namespace torvane;
using namespace torvane::insitu;
using Call = platform::windows::SimulatedOverlayWindows::Call;

namespace {

// A field that takes typing, as a text input does, and takes the focus when pressed.
class Field : public QQuickItem {
public:
    explicit Field(QQuickItem* parent)
        : QQuickItem(parent) {
        setFlag(ItemAcceptsInputMethod);
        setFlag(ItemIsFocusScope);
        setAcceptedMouseButtons(Qt::LeftButton);
    }

protected:
    void mousePressEvent(QMouseEvent* e) override {
        forceActiveFocus();
        e->accept();
    }
};

struct PanelFixture {
    explicit PanelFixture(InSituPanel::Kind kind = InSituPanel::Kind::note)
        : panel(kind, &windows, &active) {
        panel.setFrame({10, 10, 200, 100});
        field = new Field(panel.contentItem());
        field->setSize({100, 100});
        button = new QQuickItem(panel.contentItem());
        button->setPosition({100, 0});
        button->setSize({100, 100});
        button->setActiveFocusOnTab(true);
    }
    void show() {
        panel.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    }
    void click(QPoint at) {
        QTest::mousePress(&panel, Qt::LeftButton, {}, at);
        QTest::mouseRelease(&panel, Qt::LeftButton, {}, at);
    }

    platform::windows::SimulatedOverlayWindows windows;
    platform::windows::SimulatedActiveWindowMonitor active;
    InSituPanel panel;
    Field* field = nullptr;
    QQuickItem* button = nullptr;
};

} // namespace

TEST(InSituPanel, StaysAtTheNormalLevelPastTheWindowManager) {
    PanelFixture f;
    f.show();
    const auto flags = f.panel.flags();
    EXPECT_TRUE(flags.testFlag(Qt::BypassWindowManagerHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint));
    EXPECT_NE(f.panel.type(), Qt::Popup) << "popups are left off the accessibility bus";
    for (const auto& call : f.windows.calls) {
        EXPECT_EQ(call.what, "frame") << "no window states are asked for";
    }
    QCoreApplication::processEvents();
    for (auto* p : overlays::InteractionOverlayPanel::stacking()) {
        EXPECT_NE(p, &f.panel) << "the overlay panels' levels never raise it";
    }
    // A frame partly off every screen stays where it was put.
    f.panel.setFrame({-50, -40, 200, 100});
    EXPECT_EQ(f.panel.frame(), QRectF(-50, -40, 200, 100));
    f.panel.setIgnoresMouse(true);
    EXPECT_TRUE(f.panel.flags().testFlag(Qt::WindowTransparentForInput));
    f.panel.setIgnoresMouse(false);
    EXPECT_FALSE(f.panel.flags().testFlag(Qt::WindowTransparentForInput));
}

TEST(InSituPanel, TakesTheKeysForAFieldAndGivesThemStraightBack) {
    PanelFixture f;
    f.active.activate({77, 501});
    f.show();
    // A plain control leaves the keys where they are.
    f.click({150, 20});
    EXPECT_FALSE(f.panel.holdsKeys());
    f.click({20, 20});
    ASSERT_TRUE(f.panel.holdsKeys());
    EXPECT_FALSE(f.panel.flags().testFlag(Qt::WindowDoesNotAcceptFocus));
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.panel.isActive(); }));
    // The field left: the focus goes straight back to the marked window, not through the
    // window manager.
    f.windows.calls.clear();
    f.button->forceActiveFocus();
    EXPECT_FALSE(f.panel.holdsKeys());
    EXPECT_EQ(f.windows.calls, (std::vector<Call>{{"focusInput", 77}}));
    EXPECT_TRUE(f.panel.flags().testFlag(Qt::WindowDoesNotAcceptFocus));
    // Taken again and the panel hidden: given back the same way.
    f.click({20, 20});
    ASSERT_TRUE(f.panel.holdsKeys());
    f.windows.calls.clear();
    f.panel.hide();
    EXPECT_EQ(f.windows.calls, (std::vector<Call>{{"focusInput", 77}}));
}

TEST(InSituPanel, ACanvasTakesNoKeysAndIsCutToItsMarksOnlyWhileItShows) {
    PanelFixture f(InSituPanel::Kind::canvas);
    f.active.activate({77, 501});
    f.panel.setIgnoresMouse(true);
    f.windows.compositor = false;
    f.panel.setDrawnRegion(QRegion(20, 30, 40, 10));
    EXPECT_TRUE(f.panel.mask().isEmpty()) << "nothing is cut while hidden";
    f.panel.prepareToShow();
    f.show();
    EXPECT_EQ(f.panel.mask(), QRegion(20, 30, 40, 10));
    f.panel.setDrawnRegion(QRegion(0, 0, 5, 5));
    EXPECT_EQ(f.panel.mask(), QRegion(0, 0, 5, 5));
    EXPECT_FALSE(f.panel.takesKeys());
    // With a compositor nothing is cut.
    f.panel.hide();
    f.windows.compositor = true;
    f.show();
    EXPECT_TRUE(f.panel.mask().isEmpty());
}

// The cut made from rectangles, shifted when every rectangle moved by one offset and united
// afresh otherwise: each step must give the union of exactly the rectangles it was given.
TEST(InSituPanel, ACanvasCutFromRectanglesIsTheirUnionAfterEveryMove) {
    PanelFixture f(InSituPanel::Kind::canvas);
    f.active.activate({77, 501});
    f.panel.setIgnoresMouse(true);
    f.windows.compositor = false;
    f.show();
    const auto unionOf = [](const std::vector<QRect>& rects) {
        QRegion r;
        for (const auto& rect : rects) {
            r += rect;
        }
        return r;
    };
    const std::vector<QRect> first{{10, 10, 50, 20}, {40, 20, 30, 30}, {200, 5, 10, 10}};
    const struct {
        const char* what;
        std::vector<QRect> rects;
    } steps[] = {
        {"the first cut", first},
        {"all moved by (3, -2)",
         {first[0].translated(3, -2), first[1].translated(3, -2), first[2].translated(3, -2)}},
        {"all moved back", first},
        {"one moved apart from the rest",
         {first[0].translated(3, 0), first[1].translated(3, 0), first[2].translated(0, 9)}},
        {"all moved again from there",
         {first[0].translated(1, 1), first[1].translated(1, 1), first[2].translated(-2, 10)}},
        {"one more rectangle", {first[0], first[1], first[2], {300, 300, 4, 4}}},
        {"one fewer", {first[0], first[1]}},
        {"none", {}},
    };
    for (const auto& step : steps) {
        f.panel.setDrawnRects(step.rects);
        const QRegion want = step.rects.empty() ? QRegion(0, 0, 1, 1) : unionOf(step.rects);
        EXPECT_EQ(f.panel.mask(), want) << step.what;
    }
}

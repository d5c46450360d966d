// The application's own cursor desktop, on Qt's offscreen platform: its timers, the frames of
// the cursor's animations and the cursor window's flags and drawing. Stacking and input on a real X
// display are tested on the project's test desktop.
#include "platform/cursor/QtCursorDesktop.h"

#include "KinestoKit/cursor/CursorGlyph.h"
#include "KinestoKit/cursor/SoftwareCursorOverlay.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QWindow>
#include <gtest/gtest.h>

using torvane::platform::cursor::QtCursorDesktop;

namespace {

// Lets the main loop run until the condition holds; false after a generous deadline.
bool waitFor(QtCursorDesktop& desktop, const std::function<bool()>& condition) {
    const double deadline = desktop.now() + 10;
    while (!condition()) {
        if (desktop.now() > deadline) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    }
    return true;
}

QWindow* cursorWindow() {
    for (auto* w : QGuiApplication::allWindows()) {
        if (w->flags() & Qt::WindowTransparentForInput) {
            return w;
        }
    }
    return nullptr;
}

} // namespace

TEST(QtCursorDesktop, TimersFireOnTheMainLoop) {
    QtCursorDesktop desktop;
    ASSERT_TRUE(desktop.canPresent());
    ASSERT_FALSE(desktop.screens().empty());
    EXPECT_EQ(desktop.mainScreen(), desktop.screens().front());
    int once = 0, repeated = 0, cancelled = 0;
    desktop.startTimer(0.001, false, [&] { ++once; });
    QtCursorDesktop::TimerId self = 0;
    self = desktop.startTimer(0.001, true, [&] {
        if (++repeated == 3) {
            desktop.cancelTimer(self); // from inside its own call
        }
    });
    auto never = desktop.startTimer(0.001, false, [&] { ++cancelled; });
    desktop.cancelTimer(never);
    ASSERT_TRUE(waitFor(desktop, [&] { return once == 1 && repeated == 3; }));
    // A later timer fires after the cancelled and finished ones would have.
    bool later = false;
    desktop.startTimer(0.02, false, [&] { later = true; });
    ASSERT_TRUE(waitFor(desktop, [&] { return later; }));
    EXPECT_EQ(once, 1);
    EXPECT_EQ(repeated, 3);
    EXPECT_EQ(cancelled, 0);
    // An animation's frame comes no sooner than asked.
    const double before = desktop.now();
    double framed = 0;
    desktop.scheduleFrame(1.0 / 120, [&] { framed = desktop.now(); });
    ASSERT_TRUE(waitFor(desktop, [&] { return framed > 0; }));
    EXPECT_GE(framed - before, 0.007);
}

TEST(QtCursorDesktop, CursorStepsReturnToTheMainLoopAndPlayInOrder) {
    QtCursorDesktop desktop;
    kinesto::VisualCursorSupport support;
    kinesto::SoftwareCursorOverlay overlay(desktop, support,
                                           [](const std::string&) { return std::nullopt; });
    // Work queued on the main loop before the steps runs after them, never inside one: a step
    // that let the main loop run in its own call would run it there, halfway through a move.
    bool stepsReturned = false;
    std::optional<bool> ranInsideAStep;
    QMetaObject::invokeMethod(
        qApp, [&] { ranInsideAStep = !stepsReturned; }, Qt::QueuedConnection);
    overlay.moveCursor({700, 400}, std::nullopt);
    EXPECT_TRUE(overlay.animating());
    // Comes in while the move plays, and waits for it.
    overlay.pulseClick({300, 500}, 1, kinesto::MouseButtonKind::left, std::nullopt);
    EXPECT_FALSE(overlay.state().restingTipPosition);
    stepsReturned = true;
    ASSERT_TRUE(waitFor(desktop, [&] { return ranInsideAStep.has_value(); }));
    EXPECT_FALSE(*ranInsideAStep);

    ASSERT_TRUE(waitFor(desktop, [&] { return !overlay.animating(); }));
    EXPECT_EQ(overlay.state().restingTipPosition, (kinesto::CursorPoint{300, 500}));
    EXPECT_EQ(overlay.state().observationPhase, kinesto::VisualCursorPhase::idle);
}

TEST(QtCursorDesktop, CursorWindowTakesNoInputAndNoFocus) {
    QtCursorDesktop desktop;
    kinesto::SoftwareCursorGlyphRenderState state;
    auto panel = desktop.makePanel({126, 126}, [&](QPainter& painter) {
        kinesto::SoftwareCursorGlyphRenderer::draw(painter, state);
    });
    QWindow* window = cursorWindow();
    ASSERT_NE(window, nullptr);
    for (auto flag : {Qt::FramelessWindowHint, Qt::WindowTransparentForInput,
                      Qt::WindowDoesNotAcceptFocus, Qt::X11BypassWindowManagerHint}) {
        EXPECT_TRUE(window->flags() & flag) << flag;
    }
    EXPECT_TRUE(window->requestedFormat().hasAlpha());
    EXPECT_EQ(window->size(), QSize(126, 126));
    EXPECT_FALSE(panel->isVisible());
    EXPECT_NE(panel->windowNumber(), 0u);

    panel->setOrigin(300.75, 200.25);
    panel->orderFront();
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(window->position(), QPoint(300, 200));
    EXPECT_NE(QGuiApplication::focusWindow(), window);
    panel->setAlpha(0.5);
    EXPECT_DOUBLE_EQ(panel->alpha(), 0.5);
    panel->setLevel(3);
    EXPECT_EQ(panel->level(), 3);

    // What the window shows: the glyph with its tip at the tip anchor plus the fraction of a
    // point the window's whole-point position left over.
    panel->setNeedsDisplay();
    QImage shown;
    ASSERT_TRUE(waitFor(desktop, [&] {
        shown = window->screen()->grabWindow(0, 300, 200, 126, 126).toImage();
        return !shown.isNull() && QColor(shown.pixel(int(60.35 + 0.75 + 7), 56)).red() == 43;
    }));
    EXPECT_EQ(QColor(shown.pixel(int(60.35 + 0.75 + 7), 56)).red(), 43);
    panel->orderOut();
    EXPECT_FALSE(panel->isVisible());
}

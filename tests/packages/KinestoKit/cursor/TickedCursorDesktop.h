#pragma once
// A cursor desktop whose windows and screens are a real desktop's and whose time is
// injected: the clock, timers and frames of a simulated desktop. A test on a real display
// thus steps an animation frame by frame, or the idle sway tick by tick, and reads the
// display in between. Before each frame or tick the real desktop handles what is pending
// (paints, window events), without waiting.

#include "platform/cursor/SimulatedCursorDesktop.h"

#include <QCoreApplication>

namespace kinesto::testing {

class TickedCursorDesktop final : public torvane::platform::cursor::CursorDesktop {
public:
    explicit TickedCursorDesktop(CursorDesktop& surfaces)
        : surfaces_(surfaces) {}

    // The injected time: its frame hook, frame count and timers.
    torvane::platform::cursor::SimulatedCursorDesktop& clock() { return clock_; }
    // Moves time on by `seconds`, firing the timers that fall due (idle ticks, the hide).
    void advance(double seconds) {
        QCoreApplication::processEvents();
        clock_.advance(seconds);
    }
    // Plays the running animation to its end, frame by frame.
    void runFrames() { clock_.runFrames(); }

    bool canPresent() const override { return surfaces_.canPresent(); }
    std::vector<torvane::platform::cursor::Screen> screens() const override {
        return surfaces_.screens();
    }
    std::optional<torvane::platform::cursor::Screen> mainScreen() const override {
        return surfaces_.mainScreen();
    }
    std::unique_ptr<torvane::platform::cursor::CursorPanel>
    makePanel(torvane::platform::cursor::Size size, Paint paint) override {
        return surfaces_.makePanel(size, std::move(paint));
    }
    double now() const override { return clock_.now(); }
    TimerId startTimer(double interval, bool repeating, std::function<void()> fire) override {
        return clock_.startTimer(interval, repeating, std::move(fire));
    }
    void cancelTimer(TimerId id) override { clock_.cancelTimer(id); }
    TimerId scheduleFrame(double seconds, std::function<void()> frame) override {
        QCoreApplication::processEvents();
        return clock_.scheduleFrame(seconds, std::move(frame));
    }

private:
    CursorDesktop& surfaces_;
    torvane::platform::cursor::SimulatedCursorDesktop clock_;
};

} // namespace kinesto::testing

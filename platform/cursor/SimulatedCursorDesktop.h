#pragma once
// A cursor desktop that tests drive by hand: screens as scripted, time that moves only when
// told, timers (an animation's frames among them) fired in deadline order, and panels that
// record what was done to them and draw into images.

#include "platform/cursor/CursorDesktop.h"

#include <QImage>
#include <map>
#include <set>
#include <string>

namespace torvane::platform::cursor {

class SimulatedCursorPanel final : public CursorPanel {
public:
    SimulatedCursorPanel(Size size, CursorDesktop::Paint paint, std::uint32_t number);

    void setOrigin(double x, double y) override;
    void orderAbove(std::uint32_t windowID) override;
    void orderFront() override;
    void orderOut() override;
    bool isVisible() const override { return visible_; }
    int level() const override { return level_; }
    void setLevel(int level) override;
    double alpha() const override { return alpha_; }
    void setAlpha(double alpha) override { alpha_ = alpha; }
    std::uint32_t windowNumber() const override { return number_; }
    void setNeedsDisplay() override { ++redraws_; }

    ax::Point origin() const { return origin_; }
    Size size() const { return size_; }
    // What was done to the stacking, in order: "above <id>", "front", "out", "level <n>".
    const std::vector<std::string>& orderings() const { return orderings_; }
    int redraws() const { return redraws_; }
    // The content as drawn now, at the given device pixels per point.
    QImage render(double scale = 1) const;

private:
    Size size_;
    CursorDesktop::Paint paint_;
    std::uint32_t number_;
    ax::Point origin_;
    bool visible_ = false;
    int level_ = 0;
    double alpha_ = 1;
    int redraws_ = 0;
    std::vector<std::string> orderings_;
};

class SimulatedCursorDesktop final : public CursorDesktop {
public:
    // One 1440 × 900 screen whose top 25 points are a panel bar, at time `start`.
    explicit SimulatedCursorDesktop(double start = 1000);

    void setScreens(std::vector<Screen> screens, std::optional<std::size_t> mainIndex = 0);
    void setCanPresent(bool on) { canPresent_ = on; }
    // Moves time on, firing every timer that falls due, in deadline order.
    void advance(double seconds);
    // Moves time on until no animation waits for its next frame: time ends at the last
    // frame's. Timers that fall due meanwhile fire too.
    void runFrames();
    // Runs whenever an animation asks for its next frame, with the number of that wait (from
    // 1), after the animation placed its current frame; a test uses it to act in the middle
    // of an animation.
    void onFrame(std::function<void(int)> hook) { onFrame_ = std::move(hook); }
    int frames() const { return frames_; }
    bool framePending() const { return !frameTimers_.empty(); }
    std::size_t activeTimers() const { return timers_.size(); }
    // The panel made last (none before the first).
    SimulatedCursorPanel* panel() const { return lastPanel_; }
    int panelsMade() const { return panelsMade_; }

    bool canPresent() const override;
    std::vector<Screen> screens() const override { return screens_; }
    std::optional<Screen> mainScreen() const override;
    std::unique_ptr<CursorPanel> makePanel(Size size, Paint paint) override;
    double now() const override { return now_; }
    TimerId startTimer(double interval, bool repeating, std::function<void()> fire) override;
    void cancelTimer(TimerId id) override;
    TimerId scheduleFrame(double seconds, std::function<void()> frame) override;

private:
    struct Timer {
        double deadline = 0;
        double interval = 0;
        bool repeating = false;
        std::function<void()> fire;
    };
    double now_;
    bool canPresent_ = true;
    std::vector<Screen> screens_;
    std::optional<std::size_t> main_;
    void advanceTo(double end);

    std::map<TimerId, Timer> timers_;
    std::set<TimerId> frameTimers_;
    TimerId nextTimer_ = 0;
    std::function<void(int)> onFrame_;
    int frames_ = 0;
    SimulatedCursorPanel* lastPanel_ = nullptr;
    int panelsMade_ = 0;
};

} // namespace torvane::platform::cursor

#pragma once
// The cursor desktop of a running Qt GUI application. On X11 the cursor window is an
// override-redirect window that the window manager never manages: it takes no input (an
// empty input shape), never takes the focus (no input hint), and is restacked directly above
// the frame of the target window (the target's top-level ancestor under the root). With a
// compositing manager it is a 32-bit window with a transparent background; without one its
// bounding shape follows what it draws. Whether one runs is read again at every frame, so the
// window follows a compositor that starts or quits while the cursor shows.

#include "platform/cursor/CursorDesktop.h"

#include <map>

class QTimer;

namespace torvane::platform::cursor {

class QtCursorDesktop final : public CursorDesktop {
public:
    // Whether the cursor windows are stacked and shaped on the application's X11 display when
    // it runs on one, or left to Qt alone (the simulated desktop's).
    enum class Display { used, unused };

    explicit QtCursorDesktop(Display display = Display::used);
    ~QtCursorDesktop() override;
    static QtCursorDesktop& shared();

    bool canPresent() const override;
    std::vector<Screen> screens() const override;
    std::optional<Screen> mainScreen() const override;
    std::unique_ptr<CursorPanel> makePanel(Size size, Paint paint) override;
    double now() const override;
    TimerId startTimer(double interval, bool repeating, std::function<void()> fire) override;
    void cancelTimer(TimerId id) override;

private:
    Display display_;
    TimerId next_ = 0;
    std::map<TimerId, QTimer*> timers_;
};

} // namespace torvane::platform::cursor

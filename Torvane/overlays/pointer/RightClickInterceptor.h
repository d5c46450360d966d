#pragma once
// While the pointer icon waits beside the pointer, a right click anywhere opens its card, and the
// click must not also reach the app under the pointer (it would open that app's context menu).
// Armed, the interceptor holds the desktop's right button (platform/input): each right press
// comes here instead of to the app, runs `onPress` once, and its release comes here too.
// Disarmed, it holds nothing, and every right click reaches the apps as usual.
//
// The grab is held only while armed and given back on every way out: a disarm, the
// interceptor's end (the card host going) and the application's quit. A press taken keeps its
// release here even when the interceptor is disarmed before the button comes up (opening the
// card disarms it), so the app never gets a release without its press; a press the app got
// before the arming keeps its release with the app. When the desktop refuses the grab (another
// program holds the button), clicks are left alone and nothing is reported; the next arming
// tries again.
//
// The newest interceptor has the button: one made before the last one goes (a card host made
// again) is not undone by the old one's end.
//
// GUI thread only; `onPress` runs on it, inside the handling of the press, and returns quickly.

#include "platform/input/RightButtonGrab.h"

#include <QMetaObject>
#include <functional>

namespace torvane::overlays {

class RightClickInterceptor {
public:
    // `grab` is the desktop's right button; the desktop's own when none is given.
    explicit RightClickInterceptor(std::function<void()> onPress,
                                   platform::input::RightButtonGrab* grab = nullptr);
    ~RightClickInterceptor();
    RightClickInterceptor(const RightClickInterceptor&) = delete;
    RightClickInterceptor& operator=(const RightClickInterceptor&) = delete;

    void setArmed(bool value);
    bool armed() const { return armed_; }
    // Between a press taken and its release.
    bool swallowsNextRelease() const { return swallowsNextRelease_; }
    // Whether the right button is held from the apps now.
    bool holdsButton() const { return grab_ && grab_->grabbed(); }

private:
    void updateGrab();
    void pressed();
    void released();

    std::function<void()> onPress_;
    platform::input::RightButtonGrab* grab_;
    bool armed_ = false;
    bool swallowsNextRelease_ = false;
    QMetaObject::Connection quitting_;
};

} // namespace torvane::overlays

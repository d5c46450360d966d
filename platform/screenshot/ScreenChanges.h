#pragma once
// Where the screen has been drawn on, as the display server reports it, so that a reader of a
// small area can wait for a change there instead of reading it on a clock. On an X11 display
// the root window's damage (X11ScreenChanges.h); a test calls the receiver itself.

#include <QRect>
#include <functional>

namespace torvane::platform::screenshot {

class ScreenChanges {
public:
    virtual ~ScreenChanges() = default;
    // Calls `changed`, on the thread that called this, with the bounds of each area of the screen
    // drawn on from now (device pixels, top-left origin), until `stop()`. A second call replaces
    // the receiver. False when changes cannot be had (then nothing is called). When changes stop
    // coming (the display lost), `changed` is called once more, with an empty area, and
    // `watching()` is false by then: a reader waiting for a change learns that none will come.
    virtual bool watch(std::function<void(const QRect&)> changed) = 0;
    virtual void stop() = 0;
    // Whether changes still come: false before `watch()`, after `stop()` and once the display
    // is lost, when a reader has to fall back to its clock.
    virtual bool watching() const = 0;
};

} // namespace torvane::platform::screenshot

#pragma once
// The proof that the app can see the screen: a 2 × 2 picture at the origin of the screen that
// holds the window (the first screen when the window has none), read from the display's root
// window, then a screenshot of the app's own window through the capture the runtime host is
// served with. The pictures are dropped; only whether both could be taken counts. The reads run
// off the GUI thread.

#include "Torvane/capture/CapturePlatform.h"
#include "platform/screenshot/ScreenCapture.h"

#include <QRect>
#include <QWindow>
#include <cstdint>
#include <optional>
#include <qcoro/qcorotask.h>
#include <stdexcept>
#include <string>

namespace torvane::onboarding {

// A failed check: the failure's text and its number, the capture error's case.
class ScreenCaptureCheckError : public std::runtime_error {
public:
    ScreenCaptureCheckError(const std::string& text, int code)
        : std::runtime_error(text)
        , code_(code) {}
    int code() const { return code_; }

private:
    int code_;
};

struct ScreenCaptureTarget {
    // The 2 × 2 area read from the screen; none when there is no screen at all.
    std::optional<QRect> screenArea;
    std::int64_t windowId = 0;
    std::int32_t pid = 0;
    std::optional<std::string> bundleId;
};

// What the check reads for `window`.
ScreenCaptureTarget screenCaptureTarget(const QWindow& window);

// The check's blocking part; throws ScreenCaptureCheckError. `screen` null: the display cannot
// be read.
void captureTestFrameSync(const ScreenCaptureTarget& target,
                          platform::screenshot::ScreenCapture* screen,
                          const capture::CapturePlatform& platform);

// The check of `window` on this process's desktop; throws ScreenCaptureCheckError.
QCoro::Task<void> captureTestFrame(const QWindow& window);

} // namespace torvane::onboarding

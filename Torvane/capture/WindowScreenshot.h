#pragma once
// A picture of one window, named by its window number, as PNG in Base64 with the window's
// size, title and owner. The window is read from its own pixmap, so it need not be in front.
// A window is captured only when its owner is known and nothing it shows is excluded
// (platform::apps::isExcluded: the app, or the page its focus is in).

#include "Torvane/capture/CaptureError.h"
#include "Torvane/capture/CapturePlatform.h"
#include "Torvane/capture/CaptureRecords.h"

#include <QImage>
#include <cstdint>
#include <optional>
#include <utility>

namespace torvane::capture {

class NativeScreenshotCaptureError : public CaptureAreaError {
public:
    enum class Case {
        targetWindowNotFound,
        targetWindowOffscreen,
        imageCaptureFailed,
        screenRecordingPermissionDenied,
        missingWindowId,
        imageEncodingFailed,
        sensitiveAppSuppressed,
        unknownWindowOwner,
    };

    static NativeScreenshotCaptureError targetWindowNotFound(std::int64_t id);
    static NativeScreenshotCaptureError targetWindowOffscreen(std::int64_t id);
    static NativeScreenshotCaptureError imageCaptureFailed(std::int64_t id);
    static NativeScreenshotCaptureError screenRecordingPermissionDenied();
    static NativeScreenshotCaptureError missingWindowId();
    static NativeScreenshotCaptureError imageEncodingFailed();
    static NativeScreenshotCaptureError sensitiveAppSuppressed(std::int64_t id);
    static NativeScreenshotCaptureError unknownWindowOwner(std::int64_t id);
    Case errorCase() const { return case_; }

private:
    NativeScreenshotCaptureError(Case c, const std::string& text)
        : CaptureAreaError(text)
        , case_(c) {}
    Case case_;
};

// The window's image and its window-list entry. Throws NativeScreenshotCaptureError.
std::pair<QImage, platform::windows::WindowInfo>
captureWindowImage(std::int64_t windowId, const CapturePlatform& platform);
// The screenshot record of the target's window. Blocks the calling thread for as long as the
// capture takes; throws NativeScreenshotCaptureError.
NativeScreenshotCapture captureWindowPngSync(const std::optional<NativeSnapshotTarget>& target,
                                             const CapturePlatform& platform);

} // namespace torvane::capture

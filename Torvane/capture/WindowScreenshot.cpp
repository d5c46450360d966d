#include "Torvane/capture/WindowScreenshot.h"

#include "KinestoKit/snapshot/WindowCapture.h"
#include "Torvane/capture/RunningApps.h"
#include "Torvane/capture/TargetResolution.h"
#include "platform/apps/SensitiveApps.h"

#include <QByteArray>
#include <limits>

namespace torvane::capture {

namespace {

using platform::windows::WindowInfo;

// The window's entry, checked as a capture needs it.
WindowInfo windowEntry(std::int64_t windowId, const CapturePlatform& platform) {
    if (windowId < 1 || windowId > std::int64_t(std::numeric_limits<std::uint32_t>::max()) ||
        !platform.windows) {
        throw NativeScreenshotCaptureError::targetWindowNotFound(windowId);
    }
    auto list = platform.windows->windowList(platform::windows::allWindows, 0);
    for (auto& entry : list.value_or(std::vector<WindowInfo>{})) {
        if (entry.number != std::uint32_t(windowId)) {
            continue;
        }
        if (!entry.bounds) {
            throw NativeScreenshotCaptureError::targetWindowNotFound(windowId);
        }
        if (!entry.onScreen) {
            throw NativeScreenshotCaptureError::targetWindowOffscreen(windowId);
        }
        return entry;
    }
    throw NativeScreenshotCaptureError::targetWindowNotFound(windowId);
}

QImage imageOf(std::int64_t windowId, const WindowInfo& entry, const CapturePlatform& platform) {
    kinesto::CaptureServices services{platform.windows, platform.wait};
    auto image =
        kinesto::WindowCapture::captureImage(std::uint32_t(windowId), *entry.bounds, services);
    if (!image || image->isNull()) {
        throw NativeScreenshotCaptureError::imageCaptureFailed(windowId);
    }
    return *image;
}

} // namespace

NativeScreenshotCaptureError NativeScreenshotCaptureError::targetWindowNotFound(std::int64_t id) {
    return {Case::targetWindowNotFound, "No window matches target window id " + std::to_string(id)};
}

NativeScreenshotCaptureError NativeScreenshotCaptureError::targetWindowOffscreen(std::int64_t id) {
    return {Case::targetWindowOffscreen,
            "Target window id " + std::to_string(id) + " is not on screen"};
}

NativeScreenshotCaptureError NativeScreenshotCaptureError::imageCaptureFailed(std::int64_t id) {
    return {Case::imageCaptureFailed,
            "Could not capture window " + std::to_string(id) + " (capture failed or timed out)"};
}

NativeScreenshotCaptureError NativeScreenshotCaptureError::screenRecordingPermissionDenied() {
    return {Case::screenRecordingPermissionDenied, "Screen Recording permission is not granted"};
}

NativeScreenshotCaptureError NativeScreenshotCaptureError::missingWindowId() {
    return {Case::missingWindowId, "Cannot capture a native screenshot without a target window id"};
}

NativeScreenshotCaptureError NativeScreenshotCaptureError::imageEncodingFailed() {
    return {Case::imageEncodingFailed, "Could not encode native screenshot as PNG"};
}

NativeScreenshotCaptureError NativeScreenshotCaptureError::sensitiveAppSuppressed(std::int64_t id) {
    return {Case::sensitiveAppSuppressed,
            "Sensitive app suppressed: window id " + std::to_string(id) + " is not captured"};
}

NativeScreenshotCaptureError NativeScreenshotCaptureError::unknownWindowOwner(std::int64_t id) {
    return {Case::unknownWindowOwner,
            "Unknown window owner: window id " + std::to_string(id) + " is not captured"};
}

std::pair<QImage, WindowInfo> captureWindowImage(std::int64_t windowId,
                                                 const CapturePlatform& platform) {
    auto entry = windowEntry(windowId, platform);
    return {imageOf(windowId, entry, platform), std::move(entry)};
}

NativeScreenshotCapture captureWindowPngSync(const std::optional<NativeSnapshotTarget>& target,
                                             const CapturePlatform& platform) {
    if (!platform.permissions || !platform.permissions->screenCaptureGranted()) {
        throw NativeScreenshotCaptureError::screenRecordingPermissionDenied();
    }
    if (!target || !target->windowId) {
        throw NativeScreenshotCaptureError::missingWindowId();
    }
    const std::int64_t id = *target->windowId;
    auto entry = windowEntry(id, platform);
    std::optional<RunningApp> owner;
    if (entry.ownerPID) {
        owner = runningApplication(*entry.ownerPID, platform);
    }
    // The owner decides before any pixel is read: a window whose owner cannot be told could be
    // a password manager's.
    if (!owner) {
        throw NativeScreenshotCaptureError::unknownWindowOwner(id);
    }
    if (isExcludedApp(owner->bundleIdentifier)) {
        throw NativeScreenshotCaptureError::sensitiveAppSuppressed(id);
    }
    // A browser showing a page on an excluded website: its address is read, nothing else.
    if (platform::apps::excludesWebsites() && platform.accessibility &&
        owner->pid != platform.ownPID) {
        std::optional<platform::ax::Element> focus;
        if (platform.focus) {
            if (auto state = platform.focus->current(); state && state->pid == owner->pid) {
                focus = state->element;
            }
        }
        const auto app = platform.accessibility->applicationElement(owner->pid);
        if (platform::apps::isExcluded(owner->bundleIdentifier, focusedPageURL(app, focus))) {
            throw NativeScreenshotCaptureError::sensitiveAppSuppressed(id);
        }
    }
    const QImage image = imageOf(id, entry, platform);
    auto png = kinesto::pngData(image);
    if (!png) {
        throw NativeScreenshotCaptureError::imageEncodingFailed();
    }
    const auto bytes =
        QByteArray(reinterpret_cast<const char*>(png->data()), qsizetype(png->size()));

    auto nonEmptyText = [](const std::optional<std::string>& s) {
        return s && !s->empty() ? s : std::nullopt;
    };
    const auto title = nonEmptyText(entry.name);
    const auto ownerName = nonEmptyText(owner->name);

    NativeScreenshotCapture record;
    record.pngBase64 = bytes.toBase64().toStdString();
    record.format = "png";
    record.provider = "native-screencapturekit";
    record.captureMode = "desktop-independent-window";
    record.width = image.width();
    record.height = image.height();
    record.sourceId = "window:" + std::to_string(id);
    if (ownerName && title) {
        record.sourceName = *ownerName + " - " + *title;
    } else if (ownerName || title) {
        record.sourceName = ownerName ? *ownerName : *title;
    } else {
        record.sourceName = "Window " + std::to_string(id);
    }
    record.sourceWindowId = id;
    record.sourceWindowTitle = title;
    record.capturedAt = wholeSecondTimestamp(std::chrono::system_clock::now());
    return record;
}

} // namespace torvane::capture

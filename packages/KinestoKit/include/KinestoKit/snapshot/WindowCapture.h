#pragma once
// Finds the window-server window of a snapshot's target, captures its image without
// bringing it forward, lays the app's sheets over it, and makes a bounded PNG of it.

#include "KinestoKit/snapshot/AXReadCache.h"
#include "KinestoKit/support/BlockingAsyncBridge.h"
#include "platform/windows/WindowServer.h"

#include <QImage>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kinesto {

namespace win = torvane::platform::windows;

using PNGData = std::vector<std::uint8_t>;

struct WindowCaptureCandidate {
    std::uint32_t windowID = 0;
    int layer = 0;
    ax::Rect bounds;
    std::optional<std::string> title;
    long long area = 0;
    int frontToBackIndex = 0;
};

// What the capture needs from the platform.
struct CaptureServices {
    const win::WindowServer* windows = nullptr;
    WaitContext wait;
};

struct WindowCapture {
    std::uint32_t windowID = 0;
    int layer = 0;
    ax::Rect bounds;
    std::optional<QImage> image;

    static std::optional<WindowCapture> resolve(ax::ProcessID pid,
                                                std::optional<std::uint32_t> exactWindowID,
                                                const CaptureServices& services);
    static std::optional<WindowCapture> resolveByTitle(ax::ProcessID pid,
                                                       const std::optional<std::string>& titleHint,
                                                       const CaptureServices& services);
    static std::optional<WindowCapture> resolveByTitle(ax::ProcessID pid,
                                                       const std::optional<std::string>& titleHint,
                                                       std::uint32_t options,
                                                       const CaptureServices& services);
    // The fast capture, else the asynchronous one, which blocks the calling thread for up to
    // the capture time-out: for worker threads (the snapshot builder's).
    static std::optional<QImage> captureImage(std::uint32_t windowID, const ax::Rect& bounds,
                                              const CaptureServices& services);
    // The same for the GUI thread: the asynchronous capture is awaited, so the thread goes on
    // serving its event loop meanwhile. The window server must outlive the task.
    static QCoro::Task<std::optional<QImage>>
    captureImageAwaited(std::uint32_t windowID, ax::Rect bounds, CaptureServices services);
    // The asynchronous path alone, bounded by the capture time-out; throws the bridge's
    // errors.
    static std::optional<QImage> captureImageAsync(std::uint32_t windowID, const ax::Rect& bounds,
                                                   const CaptureServices& services);
    static std::vector<WindowCapture> sheets(const Element& window, ax::ProcessID pid,
                                             const CaptureServices& services);
    std::optional<PNGData> pngDataIfAvailable(const std::vector<WindowCapture>& sheets) const;
};

std::optional<WindowCaptureCandidate>
preferredWindowCaptureCandidate(const std::vector<WindowCaptureCandidate>& candidates,
                                const std::optional<std::string>& titleHint);
std::vector<ax::Rect> coveringWindowBounds(std::uint32_t windowID,
                                           const win::WindowServer& windows);
QImage compositeWindowImage(const QImage& base, const ax::Rect& bounds,
                            const std::vector<std::pair<QImage, ax::Rect>>& overlays);
std::optional<PNGData> boundedScreenshotPNGData(const QImage& image, int maxBytes = 900000,
                                                double maxDimension = 1280, double minScale = 0.25);
// The snapshot's image: the reduction above, continued below its smallest scale until the
// PNG is within 900,000 bytes and 1280 pixels on its longer side.
std::optional<PNGData> boundedSnapshotPNGData(const QImage& image);
std::optional<PNGData> pngData(const QImage& image);
std::optional<QImage> resizedImage(const QImage& image, double scale);

} // namespace kinesto

#include "KinestoKit/snapshot/WindowCapture.h"

#include "KinestoKit/snapshot/SnapshotLimits.h"
#include "KinestoKit/support/TimingLog.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace kinesto {

namespace {

bool nonEmpty(const ax::Rect& r) {
    return r.width > 0 && r.height > 0;
}

bool intersects(const ax::Rect& a, const ax::Rect& b) {
    return nonEmpty(a) && nonEmpty(b) && a.minX() < b.maxX() && b.minX() < a.maxX() &&
           a.minY() < b.maxY() && b.minY() < a.maxY();
}

torvane::platform::Clock& clockOf(const CaptureServices& s) {
    return *s.wait.clock;
}

} // namespace

std::optional<WindowCapture> WindowCapture::resolve(ax::ProcessID pid,
                                                    std::optional<std::uint32_t> exactWindowID,
                                                    const CaptureServices& services) {
    if (!exactWindowID || !services.windows) {
        return std::nullopt;
    }
    auto list = services.windows->windowList(win::allWindows, 0);
    if (!list) {
        return std::nullopt;
    }
    for (auto& w : *list) {
        if (w.number != exactWindowID) {
            continue;
        }
        if (w.ownerPID != pid || !w.layer || !w.bounds || !nonEmpty(*w.bounds)) {
            return std::nullopt;
        }
        WindowCapture capture{*w.number, *w.layer, *w.bounds, std::nullopt};
        capture.image = captureImage(capture.windowID, capture.bounds, services);
        return capture;
    }
    return std::nullopt;
}

std::optional<WindowCapture> WindowCapture::resolveByTitle(ax::ProcessID pid,
                                                           const std::optional<std::string>& hint,
                                                           const CaptureServices& services) {
    if (auto c = resolveByTitle(pid, hint, win::onScreenOnly, services)) {
        return c;
    }
    return resolveByTitle(pid, hint, win::allWindows, services);
}

std::optional<WindowCapture> WindowCapture::resolveByTitle(ax::ProcessID pid,
                                                           const std::optional<std::string>& hint,
                                                           std::uint32_t options,
                                                           const CaptureServices& services) {
    if (!services.windows) {
        return std::nullopt;
    }
    auto list = services.windows->windowList(options, 0);
    if (!list) {
        return std::nullopt;
    }
    std::vector<WindowCaptureCandidate> candidates;
    for (std::size_t i = 0; i < list->size(); ++i) {
        auto& w = (*list)[i];
        if (w.ownerPID != pid || !w.number || !w.layer || !w.bounds) {
            continue;
        }
        WindowCaptureCandidate c;
        c.windowID = *w.number;
        c.layer = *w.layer;
        c.bounds = *w.bounds;
        c.title = w.name;
        c.area = static_cast<long long>(w.bounds->width * w.bounds->height);
        c.frontToBackIndex = int(i);
        candidates.push_back(std::move(c));
    }
    auto chosen = preferredWindowCaptureCandidate(candidates, hint);
    if (!chosen) {
        return std::nullopt;
    }
    WindowCapture capture{chosen->windowID, chosen->layer, chosen->bounds, std::nullopt};
    capture.image = captureImage(capture.windowID, capture.bounds, services);
    return capture;
}

std::optional<WindowCaptureCandidate>
preferredWindowCaptureCandidate(const std::vector<WindowCaptureCandidate>& candidates,
                                const std::optional<std::string>& titleHint) {
    std::vector<WindowCaptureCandidate> normal;
    for (auto& c : candidates) {
        if (c.layer == 0 && c.area > 19999) {
            normal.push_back(c);
        }
    }
    std::stable_sort(normal.begin(), normal.end(),
                     [](auto& a, auto& b) { return a.frontToBackIndex < b.frontToBackIndex; });
    if (normal.empty()) {
        if (candidates.empty()) {
            return std::nullopt;
        }
        auto all = candidates;
        std::stable_sort(all.begin(), all.end(), [](auto& a, auto& b) { return a.area > b.area; });
        return all.front();
    }
    const auto& front = normal.front();
    if (titleHint && !titleHint->empty()) {
        for (auto& c : normal) {
            if (c.title == titleHint) {
                if (c.windowID == front.windowID && c.frontToBackIndex == front.frontToBackIndex) {
                    return c;
                }
                return intersects(c.bounds, front.bounds) ? front : c;
            }
        }
    }
    return front;
}

namespace {

// The asynchronous capture of one window at the scale of its screen.
BlockingAsyncBridge::Operation<std::optional<QImage>>
asyncCapture(std::uint32_t windowID, const ax::Rect& bounds, const win::WindowServer* windows) {
    double scale = windows->backingScaleFactor(bounds);
    return [windows, windowID, bounds, scale](auto done) {
        windows->captureWindowAsync(
            windowID, bounds, [done, scale, bounds](win::AsyncCaptureResult r) {
                if (auto* error = std::get_if<std::string>(&r)) {
                    done(*error);
                    return;
                }
                auto image = std::get<std::optional<QImage>>(std::move(r));
                if (image && !image->isNull()) {
                    // The capture is made at the screen's scale, at least one pixel each way.
                    int w = std::max(1, int(std::ceil(scale * bounds.width)));
                    int h = std::max(1, int(std::ceil(scale * bounds.height)));
                    if (image->width() != w || image->height() != h) {
                        *image =
                            image->scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
                    }
                }
                done(std::move(image));
            });
    };
}

// The fast capture, timed; none when it gives no usable image.
std::optional<QImage> hardwareImage(std::uint32_t windowID, const CaptureServices& services) {
    auto& clock = clockOf(services);
    double start = clock.now();
    auto image = services.windows->hardwareCaptureWindow(windowID);
    TimingLog::log("snapshot.capture_hw", start, clock);
    if (image && image->width() >= 1 && image->height() >= 1) {
        return image;
    }
    return std::nullopt;
}

} // namespace

std::optional<QImage> WindowCapture::captureImageAsync(std::uint32_t windowID,
                                                       const ax::Rect& bounds,
                                                       const CaptureServices& services) {
    if (!services.windows) {
        return std::nullopt;
    }
    return BlockingAsyncBridge::run<std::optional<QImage>>(
        screenshotCaptureTimeout, asyncCapture(windowID, bounds, services.windows), services.wait);
}

std::optional<QImage> WindowCapture::captureImage(std::uint32_t windowID, const ax::Rect& bounds,
                                                  const CaptureServices& services) {
    if (!services.windows) {
        return std::nullopt;
    }
    if (auto image = hardwareImage(windowID, services)) {
        return image;
    }
    auto& clock = clockOf(services);
    double start = clock.now();
    std::optional<QImage> result;
    try {
        result = captureImageAsync(windowID, bounds, services);
    } catch (const ComputerUseError&) {
        // A failed or timed-out capture is no image.
        result.reset();
    }
    TimingLog::log("snapshot.capture_sck", start, clock);
    return result;
}

QCoro::Task<std::optional<QImage>> WindowCapture::captureImageAwaited(std::uint32_t windowID,
                                                                      ax::Rect bounds,
                                                                      CaptureServices services) {
    if (!services.windows) {
        co_return std::nullopt;
    }
    if (auto image = hardwareImage(windowID, services)) {
        co_return image;
    }
    auto& clock = clockOf(services);
    double start = clock.now();
    std::optional<QImage> result;
    try {
        result = co_await BlockingAsyncBridge::awaited<std::optional<QImage>>(
            screenshotCaptureTimeout, asyncCapture(windowID, bounds, services.windows),
            services.wait);
    } catch (const ComputerUseError&) {
        // A failed or timed-out capture is no image.
        result.reset();
    }
    TimingLog::log("snapshot.capture_sck", start, clock);
    co_return result;
}

std::vector<WindowCapture> WindowCapture::sheets(const Element& window, ax::ProcessID pid,
                                                 const CaptureServices& services) {
    std::vector<WindowCapture> out;
    auto children = attributeValue(window, "AXChildren");
    auto* list = ax::asElementList(children);
    if (!list) {
        return out;
    }
    for (auto& child : *list) {
        auto role = stringValue(child, "AXRole");
        if (!role || *role != "AXSheet" || !child.backend()) {
            continue;
        }
        auto number = child.backend()->windowNumber(child);
        if (!number || *number == 0) {
            continue;
        }
        if (auto capture = resolve(pid, number, services)) {
            out.push_back(std::move(*capture));
        }
    }
    return out;
}

std::optional<PNGData>
WindowCapture::pngDataIfAvailable(const std::vector<WindowCapture>& sheets) const {
    if (!image) {
        return std::nullopt;
    }
    std::vector<std::pair<QImage, ax::Rect>> overlays;
    for (auto& s : sheets) {
        if (s.image) {
            overlays.emplace_back(*s.image, s.bounds);
        }
    }
    QImage composed = overlays.empty() ? *image : compositeWindowImage(*image, bounds, overlays);
    return boundedSnapshotPNGData(composed);
}

namespace {

std::optional<QSize> pngSize(const PNGData& png) {
    QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(png.data()), qsizetype(png.size()));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "PNG");
    auto size = reader.size();
    return size.isValid() ? std::optional(size) : std::nullopt;
}

bool withinSnapshotBounds(const PNGData& png) {
    auto size = pngSize(png);
    return png.size() <= std::size_t(screenshotResultMaxPNGBytes) && size &&
           std::max(size->width(), size->height()) <= int(screenshotResultMaxDimension);
}

} // namespace

std::optional<PNGData> boundedSnapshotPNGData(const QImage& image) {
    auto png = boundedScreenshotPNGData(image, screenshotResultMaxPNGBytes,
                                        screenshotResultMaxDimension, screenshotResultMinScale);
    if (!png || withinSnapshotBounds(*png)) {
        return png;
    }
    // The reduction stops at its smallest scale, which leaves a very large window (longer side
    // beyond four times the limit) or a hard-to-compress one above the bounds; the image sent
    // for the snapshot must stay within them, so the same steps go on below that scale.
    double scale = std::min(
        screenshotResultMaxDimension / double(std::max(image.width(), image.height())), 1.0);
    while (scale >= screenshotResultMinScale) {
        scale *= 0.85;
    }
    while (true) {
        auto resized = resizedImage(image, scale);
        if (!resized) {
            return png;
        }
        auto smaller = pngData(*resized);
        if (!smaller) {
            return png;
        }
        png = std::move(smaller);
        if (withinSnapshotBounds(*png) || (resized->width() <= 1 && resized->height() <= 1)) {
            return png;
        }
        scale *= 0.85;
    }
}

std::vector<ax::Rect> coveringWindowBounds(std::uint32_t windowID,
                                           const win::WindowServer& windows) {
    std::vector<ax::Rect> out;
    auto list =
        windows.windowList(win::onScreenAboveWindow | win::excludeDesktopElements, windowID);
    if (!list) {
        return out;
    }
    auto self = windows.currentPID();
    for (auto& w : *list) {
        if (w.ownerPID && *w.ownerPID != self && w.layer == 0 && w.bounds) {
            out.push_back(*w.bounds);
        }
    }
    return out;
}

QImage compositeWindowImage(const QImage& base, const ax::Rect& bounds,
                            const std::vector<std::pair<QImage, ax::Rect>>& overlays) {
    if (!(bounds.width > 0)) {
        return base;
    }
    QImage canvas(base.size(), QImage::Format_ARGB32_Premultiplied);
    if (canvas.isNull()) {
        return base;
    }
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    painter.drawImage(QRect(0, 0, base.width(), base.height()), base);
    double s = double(base.width()) / bounds.width;
    for (auto& [image, rect] : overlays) {
        QRectF target(s * (rect.minX() - bounds.minX()), s * (rect.minY() - bounds.minY()),
                      s * rect.width, s * rect.height);
        painter.drawImage(target, image);
    }
    painter.end();
    return canvas;
}

std::optional<PNGData> pngData(const QImage& image) {
    if (image.isNull()) {
        return std::nullopt;
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) {
        return std::nullopt;
    }
    return PNGData(bytes.begin(), bytes.end());
}

std::optional<QImage> resizedImage(const QImage& image, double scale) {
    int w = std::max(1, int(std::lround(image.width() * scale)));
    int h = std::max(1, int(std::lround(image.height() * scale)));
    QImage out = image.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                     .scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (out.isNull()) {
        return std::nullopt;
    }
    return out;
}

std::optional<PNGData> boundedScreenshotPNGData(const QImage& image, int maxBytes,
                                                double maxDimension, double minScale) {
    if (image.width() <= 0 || image.height() <= 0 || maxBytes <= 0) {
        return std::nullopt;
    }
    auto result = pngData(image);
    double scale = std::min(maxDimension / double(std::max(image.width(), image.height())), 1.0);
    if (scale == 1 && result && result->size() <= std::size_t(maxBytes)) {
        return result;
    }
    while (scale >= minScale) {
        auto resized = resizedImage(image, scale);
        if (!resized) {
            break;
        }
        auto png = pngData(*resized);
        if (!png) {
            return result;
        }
        result = std::move(png);
        scale *= 0.85;
        if (result->size() <= std::size_t(maxBytes)) {
            break;
        }
    }
    return result;
}

} // namespace kinesto

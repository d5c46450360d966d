#include "Torvane/insitu/overlay/InSituHighlight.h"

#include "platform/windows/WindowServer.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QRect>
#include <QThreadPool>
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace torvane::insitu {
namespace highlight {

InSituColor selectionColor(bool dark) {
    return dark ? InSituColor{63 / 255.0, 99 / 255.0, 139 / 255.0}
                : InSituColor{179 / 255.0, 215 / 255.0, 1.0};
}

bool isDark(const InSituColor& c) {
    return 0.2126 * c.red + 0.7152 * c.green + 0.0722 * c.blue < 0.5;
}

InSituTint tint(const InSituColor& b) {
    const InSituColor t = selectionColor(isDark(b));
    const auto need = [](double target, double back) {
        if (target > back) {
            return (target - back - close) / std::max(1 - back, 0.001);
        }
        return (back - target) / std::max(back, 0.001);
    };
    double alpha = std::max(need(t.red, b.red), minAlpha);
    alpha = std::max(alpha, need(t.green, b.green));
    alpha = std::max(alpha, need(t.blue, b.blue));
    alpha = std::min(alpha, maxAlpha);
    const auto part = [alpha](double target, double back) {
        return std::clamp((target - back) / alpha + back, 0.0, 1.0);
    };
    return {part(t.red, b.red), part(t.green, b.green), part(t.blue, b.blue), alpha};
}

namespace {

// The smallest whole-pixel rectangle holding `r`, clipped to the picture; none under 2 x 2.
std::optional<QRect> pixels(const QRectF& r, int width, int height) {
    const int left = std::max(0, int(std::floor(r.left())));
    const int top = std::max(0, int(std::floor(r.top())));
    const int right = std::min(width, int(std::ceil(r.right())));
    const int bottom = std::min(height, int(std::ceil(r.bottom())));
    if (right - left < 2 || bottom - top < 2) {
        return std::nullopt;
    }
    return QRect(left, top, right - left, bottom - top);
}

// The upper of the two middle values for an even count.
double median(std::vector<unsigned char>& values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2] / 255.0;
}

} // namespace

std::map<std::string, InSituColor> backgrounds(const std::map<std::string, QRectF>& of,
                                               const QRectF& area, const QImage& picture) {
    std::map<std::string, InSituColor> out;
    if (of.empty() || picture.isNull()) {
        return out;
    }
    // The window server's pictures are read as they come: a converted copy, as large as the
    // window, was made for each marking on a thread of the pool.
    const bool direct = picture.format() == QImage::Format_RGB32 ||
                        picture.format() == QImage::Format_ARGB32 ||
                        picture.format() == QImage::Format_ARGB32_Premultiplied;
    const bool premultiplied = picture.format() == QImage::Format_ARGB32_Premultiplied;
    const QImage image = direct ? picture : picture.convertToFormat(QImage::Format_ARGB32);
    const int w = image.width();
    const int h = image.height();
    for (const auto& [key, word] : of) {
        const QRectF inner = word.translated(-area.topLeft()).adjusted(1, 1, -1, -1);
        if (word.width() < 2 || word.height() < 2) {
            continue;
        }
        std::vector<QRect> regions;
        const QRectF leftStrip(inner.left() - 10, inner.top(), 6, inner.height());
        const QRectF rightStrip(inner.right() + 4, inner.top(), 6, inner.height());
        for (const auto& strip : {leftStrip, rightStrip}) {
            if (const auto r = pixels(strip, w, h)) {
                regions.push_back(*r);
            }
        }
        if (regions.empty()) {
            if (const auto r = pixels(inner, w, h)) {
                regions.push_back(*r);
            }
        }
        if (regions.empty()) {
            continue;
        }
        std::array<std::vector<unsigned char>, 3> channels;
        for (const auto& r : regions) {
            for (int y = r.top(); y <= r.bottom(); ++y) {
                const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
                for (int x = r.left(); x <= r.right(); ++x) {
                    const QRgb p = premultiplied ? qUnpremultiply(row[x]) : row[x];
                    channels[0].push_back(static_cast<unsigned char>(qRed(p)));
                    channels[1].push_back(static_cast<unsigned char>(qGreen(p)));
                    channels[2].push_back(static_cast<unsigned char>(qBlue(p)));
                }
            }
        }
        out[key] = {median(channels[0]), median(channels[1]), median(channels[2])};
    }
    return out;
}

} // namespace highlight

InSituTintSampler::InSituTintSampler(Capture capture, QObject* parent)
    : QObject(parent)
    , capture_(std::move(capture))
    , alive_(std::make_shared<bool>(true)) {
    capturing_.setMaxThreadCount(1);
    capturing_.setExpiryTimeout(-1);
}

InSituTintSampler::~InSituTintSampler() = default;

InSituTintSampler::Capture
InSituTintSampler::windowCapture(const platform::windows::WindowServer* server) {
    return [server](std::uint32_t window) -> std::optional<QImage> {
        if (!server) {
            return std::nullopt;
        }
        return server->hardwareCaptureWindow(window);
    };
}

void InSituTintSampler::sample(std::uint32_t window, const QRectF& area,
                               std::map<std::string, QRectF> of,
                               std::function<void(std::map<std::string, InSituTint>)> done) {
    if (of.empty() || area.width() < 1 || area.height() < 1 || !capture_) {
        return;
    }
    const auto generation = ++generation_;
    ++captures_;
    QPointer<InSituTintSampler> self(this);
    capturing_.start([self, capture = capture_, window, area, of = std::move(of),
                      done = std::move(done), generation]() mutable {
        std::map<std::string, InSituTint> tints;
        if (auto picture = capture(window)) {
            // X11 bounds are pixels: the window's picture has one pixel per point already.
            for (const auto& [key, background] : highlight::backgrounds(of, area, *picture)) {
                tints[key] = highlight::tint(background);
            }
        }
        // Back on the GUI thread, where the sampler is looked at; the tints move on into the
        // callback, which runs once.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, generation, done = std::move(done), tints = std::move(tints)]() mutable {
                if (self && self->generation_ == generation) {
                    done(std::move(tints));
                }
            },
            Qt::QueuedConnection);
    });
}

} // namespace torvane::insitu

#include "moc_InSituHighlight.cpp" // NOLINT(bugprone-suspicious-include)

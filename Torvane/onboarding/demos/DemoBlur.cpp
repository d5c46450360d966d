#include "Torvane/onboarding/demos/DemoBlur.h"

#include <QPainter>
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace torvane::onboarding::demos {

namespace {

// The widths of three box passes that together approximate a Gaussian of deviation `sigma`.
std::array<int, 3> boxWidths(double sigma) {
    constexpr int n = 3;
    const double ideal = std::sqrt(12 * sigma * sigma / n + 1);
    int lower = static_cast<int>(std::floor(ideal));
    if (lower % 2 == 0) {
        --lower;
    }
    lower = std::max(lower, 1);
    const int upper = lower + 2;
    const double m =
        (12 * sigma * sigma - n * lower * lower - 4 * n * lower - 3 * n) / (-4 * lower - 4);
    const int smaller = static_cast<int>(std::lround(m));
    std::array<int, 3> widths{};
    for (int i = 0; i < n; ++i) {
        widths[static_cast<std::size_t>(i)] = i < smaller ? lower : upper;
    }
    return widths;
}

// One box pass along rows (or, with `step` the row length, along columns) of premultiplied
// pixels, channel by channel, with transparent pixels beyond the edges.
void boxPass(const std::vector<std::array<int, 4>>& from, std::vector<std::array<int, 4>>& to,
             int lines, int length, int lineStride, int step, int half) {
    const int width = 2 * half + 1;
    for (int line = 0; line < lines; ++line) {
        const int base = line * lineStride;
        std::array<int, 4> sum{};
        for (int i = 0; i <= half && i < length; ++i) {
            for (int c = 0; c < 4; ++c) {
                sum[c] += from[static_cast<std::size_t>(base + i * step)][c];
            }
        }
        for (int i = 0; i < length; ++i) {
            for (int c = 0; c < 4; ++c) {
                to[static_cast<std::size_t>(base + i * step)][c] = sum[c] / width;
            }
            const int enter = i + half + 1;
            const int leave = i - half;
            for (int c = 0; c < 4; ++c) {
                if (enter < length) {
                    sum[c] += from[static_cast<std::size_t>(base + enter * step)][c];
                }
                if (leave >= 0) {
                    sum[c] -= from[static_cast<std::size_t>(base + leave * step)][c];
                }
            }
        }
    }
}

} // namespace

DemoBlur::DemoBlur(QQuickItem* parent)
    : QQuickPaintedItem(parent) {}

QImage DemoBlur::blurred(const QImage& image, double radius) {
    if (image.isNull()) {
        return {};
    }
    QImage src = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int w = src.width();
    const int h = src.height();
    if (radius <= 0 || w == 0 || h == 0) {
        return src;
    }
    // The radius is in points; the picture may hold more pixels a point.
    const double sigma = radius * src.devicePixelRatio() / 2;
    std::vector<std::array<int, 4>> a(static_cast<std::size_t>(w) * h);
    std::vector<std::array<int, 4>> b(a.size());
    for (int y = 0; y < h; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(src.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            const QRgb p = line[x];
            a[static_cast<std::size_t>(y) * w + x] = {qRed(p), qGreen(p), qBlue(p), qAlpha(p)};
        }
    }
    for (const int box : boxWidths(sigma)) {
        const int half = (box - 1) / 2;
        boxPass(a, b, h, w, w, 1, half);
        boxPass(b, a, w, h, 1, w, half);
    }
    QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
    out.setDevicePixelRatio(src.devicePixelRatio());
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const auto& p = a[static_cast<std::size_t>(y) * w + x];
            line[x] = qRgba(p[0], p[1], p[2], p[3]);
        }
    }
    return out;
}

void DemoBlur::setImage(const QImage& image) {
    source_ = image;
    rebuild();
}

void DemoBlur::setRadius(double radius) {
    if (radius == radius_) {
        return;
    }
    radius_ = radius;
    emit radiusChanged();
    rebuild();
}

void DemoBlur::rebuild() {
    blurred_ = blurred(source_, radius_);
    if (!blurred_.isNull()) {
        ++blurs_;
    }
    emit imageChanged();
    update();
}

void DemoBlur::paint(QPainter* painter) {
    if (blurred_.isNull()) {
        return;
    }
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(QRectF(0, 0, width(), height()), blurred_);
}

} // namespace torvane::onboarding::demos

#include "moc_DemoBlur.cpp" // NOLINT(bugprone-suspicious-include)

#include "Torvane/overlays/CursorContrastSample.h"

#include <QPainter>
#include <algorithm>
#include <array>
#include <cmath>

namespace torvane::overlays {

double CursorContrastSample::plateOpacity() const {
    const double score = (0.42 * std::sqrt(luminance) + 0.2 * variation) / 0.47;
    // NaN fails this test as well as a negative score does.
    if (!(score >= 0)) {
        return 0.4;
    }
    return 0.4 + 0.3 * std::min(score, 1.0);
}

double plateOpacity(const std::optional<CursorContrastSample>& sample) {
    return sample ? sample->plateOpacity() : unsampledPlateOpacity;
}

double linearized(int byte) {
    const double s = std::clamp(byte, 0, 255) / 255.0;
    return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
}

std::optional<CursorContrastSample> contrastStatistics(const QImage& image) {
    if (image.isNull() || image.width() <= 0 || image.height() <= 0) {
        return std::nullopt;
    }
    static const auto table = [] {
        std::array<double, 256> t{};
        for (int c = 0; c < 256; ++c) {
            t[std::size_t(c)] = linearized(c);
        }
        return t;
    }();
    // Drawn into a zeroed buffer of 48 × 12, bytes red, green, blue, alpha.
    QImage buffer(contrastSampleWidth, contrastSampleHeight, QImage::Format_RGBA8888_Premultiplied);
    buffer.fill(0);
    {
        QPainter painter(&buffer);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(0, 0, contrastSampleWidth, contrastSampleHeight), image);
    }
    constexpr int n = contrastSampleWidth * contrastSampleHeight;
    std::array<double, n> values{};
    double sum = 0;
    int i = 0;
    for (int y = 0; y < contrastSampleHeight; ++y) {
        const uchar* p = buffer.constScanLine(y);
        for (int x = 0; x < contrastSampleWidth; ++x, p += 4, ++i) {
            const double l = 0.2126 * table[p[0]] + 0.7152 * table[p[1]] + 0.0722 * table[p[2]];
            values[std::size_t(i)] = l;
            sum += l;
        }
    }
    const double mean = sum / n;
    double squares = 0;
    for (double l : values) {
        squares += (l - mean) * (l - mean);
    }
    return CursorContrastSample{mean, std::sqrt(squares / n)};
}

QImage joinedStrips(const std::vector<QImage>& strips) {
    int width = 0, height = 0;
    for (const auto& s : strips) {
        width = std::max(width, s.width());
        height += s.height();
    }
    if (width <= 0 || height <= 0) {
        return {};
    }
    QImage joined(width, height, QImage::Format_RGB32);
    joined.fill(Qt::black);
    {
        QPainter painter(&joined);
        int top = 0;
        for (const auto& s : strips) {
            painter.drawImage(QRectF(0, top, width, s.height()), s);
            top += s.height();
        }
    }
    return joined.scaled(contrastSampleWidth, contrastSampleHeight, Qt::IgnoreAspectRatio,
                         Qt::SmoothTransformation);
}

namespace {

double area(const QRectF& r) {
    return r.isValid() ? r.width() * r.height() : 0;
}

} // namespace

std::optional<std::vector<QRect>> contrastStrips(const QRectF& label,
                                                 const std::vector<QRectF>& screens, double scale) {
    if (!(label.width() > 0) || !(label.height() > 0) || screens.empty()) {
        return std::nullopt;
    }
    const double half = label.height() / 2;
    const std::array<QRectF, 2> strips = {
        QRectF(label.left(), label.top() - half, label.width(), half),
        QRectF(label.left(), label.bottom(), label.width(), half)};
    const double whole = area(strips[0]) + area(strips[1]);
    std::size_t best = 0;
    double bestArea = -1;
    for (std::size_t i = 0; i < screens.size(); ++i) {
        const double a = area(screens[i] & strips[0]) + area(screens[i] & strips[1]);
        if (a > bestArea) {
            best = i;
            bestArea = a;
        }
    }
    if (bestArea < 0.8 * whole) {
        return std::nullopt;
    }
    std::vector<QRect> out;
    for (const auto& strip : strips) {
        const QRectF visible = screens[best] & strip;
        if (area(visible) <= 0) {
            continue;
        }
        const QRectF device(visible.topLeft() * scale, visible.size() * scale);
        // Rounded out, then kept on the screen's own pixels.
        const QRectF screen(screens[best].topLeft() * scale, screens[best].size() * scale);
        const QRect pixels = device.toAlignedRect() & screen.toAlignedRect();
        if (!pixels.isEmpty()) {
            out.push_back(pixels);
        }
    }
    if (out.empty()) {
        return std::nullopt;
    }
    return out;
}

} // namespace torvane::overlays

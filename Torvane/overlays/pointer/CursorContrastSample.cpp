#include "Torvane/overlays/pointer/CursorContrastSample.h"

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
    // Drawn into a zeroed buffer of 48 × 12 (alpha ignored); an opaque picture of that size
    // already is read as it is.
    QImage buffer;
    if (image.size() == QSize(contrastSampleWidth, contrastSampleHeight) &&
        image.format() == QImage::Format_RGB32) {
        buffer = image;
    } else {
        buffer =
            QImage(contrastSampleWidth, contrastSampleHeight, QImage::Format_ARGB32_Premultiplied);
        buffer.fill(0);
        QPainter painter(&buffer);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(0, 0, contrastSampleWidth, contrastSampleHeight), image);
    }
    constexpr int n = contrastSampleWidth * contrastSampleHeight;
    std::array<double, n> values{};
    double sum = 0;
    int i = 0;
    for (int y = 0; y < contrastSampleHeight; ++y) {
        const auto* p = reinterpret_cast<const QRgb*>(buffer.constScanLine(y));
        for (int x = 0; x < contrastSampleWidth; ++x, ++i) {
            const QRgb c = p[x];
            const double l = 0.2126 * table[std::size_t(qRed(c))] +
                             0.7152 * table[std::size_t(qGreen(c))] +
                             0.0722 * table[std::size_t(qBlue(c))];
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

namespace {

// The picture at 48 × 12, each pixel the mean of the source pixels it covers (the nearest one
// where the source is smaller): what a smooth scaler gives for the few pixels read here, in a
// fraction of its time.
QImage boxScaled(const std::vector<const QRgb*>& source, int sw) {
    constexpr int W = contrastSampleWidth, H = contrastSampleHeight;
    const int sh = int(source.size());
    QImage out(W, H, QImage::Format_RGB32);
    for (int oy = 0; oy < H; ++oy) {
        const int y0 = oy * sh / H;
        const int y1 = std::max(y0 + 1, (oy + 1) * sh / H);
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(oy));
        for (int ox = 0; ox < W; ++ox) {
            const int x0 = ox * sw / W;
            const int x1 = std::max(x0 + 1, (ox + 1) * sw / W);
            unsigned r = 0, g = 0, b = 0, n = 0;
            for (int y = y0; y < y1; ++y) {
                const QRgb* row = source[std::size_t(y)];
                for (int x = x0; x < x1; ++x) {
                    r += unsigned(qRed(row[x]));
                    g += unsigned(qGreen(row[x]));
                    b += unsigned(qBlue(row[x]));
                    ++n;
                }
            }
            line[ox] = qRgb(int((r + n / 2) / n), int((g + n / 2) / n), int((b + n / 2) / n));
        }
    }
    return out;
}

} // namespace

QImage joinedStrips(const std::vector<QImage>& strips) {
    int width = 0, height = 0;
    for (const auto& s : strips) {
        width = std::max(width, s.width());
        height += s.height();
    }
    if (width <= 0 || height <= 0) {
        return {};
    }
    // Every strip as wide as the widest, in 32-bit pixels; the usual two already are.
    std::vector<QImage> rows;
    std::vector<const QRgb*> lines;
    lines.reserve(std::size_t(height));
    rows.reserve(strips.size());
    for (const auto& s : strips) {
        rows.push_back(
            s.width() == width && s.format() == QImage::Format_RGB32
                ? s
                : s.convertToFormat(QImage::Format_RGB32)
                      .scaled(width, s.height(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        for (int y = 0; y < rows.back().height(); ++y) {
            lines.push_back(reinterpret_cast<const QRgb*>(rows.back().constScanLine(y)));
        }
    }
    return boxScaled(lines, width);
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

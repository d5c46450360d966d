#include "KinestoKit/cursor/CursorGlyph.h"

#include <QCoreApplication>
#include <QFile>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <vector>

namespace kinesto {

namespace TorvaneCursorGlyph {

const QColor& ink() {
    static const QColor c = QColor::fromRgbF(43.0f / 255, 43.0f / 255, 43.0f / 255, 1);
    return c;
}

const QColor& white() {
    static const QColor c = QColor::fromRgbF(1, 1, 1, 1);
    return c;
}

void draw(QPainter& painter, double lean, double hop) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.scale(1 - 0.08 * hop, 1 - 0.08 * hop);
    painter.rotate(lean * 180 / std::numbers::pi);
    // The eyes hop further than the ring.
    const QRectF face(-faceRadius, -faceRadius - 0.7 * hop, 2 * faceRadius, 2 * faceRadius);
    const double eyeX = eyeOffset.dx * faceRadius;
    const double eyeY = eyeOffset.dy * faceRadius - 1.575 * hop;
    const QPointF eyes[] = {{-eyeX, eyeY}, {eyeX, eyeY}};
    // The halo is drawn whole before any ink, so ink never shows under white.
    const struct {
        const QColor& color;
        double extra;
    } passes[] = {{white(), haloWidth}, {ink(), 0}};
    for (const auto& pass : passes) {
        QPen pen(pass.color, ringWidth * faceRadius + 2 * pass.extra);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(face);
        painter.setPen(Qt::NoPen);
        painter.setBrush(pass.color);
        const double r = eyeRadius * faceRadius + pass.extra;
        for (const auto& eye : eyes) {
            painter.drawEllipse(eye, r, r);
        }
    }
    painter.restore();
}

} // namespace TorvaneCursorGlyph

void CursorLean::step(double x, double time) {
    if (!lastX || !lastTime) {
        lastX = x;
        lastTime = time;
        return;
    }
    // One long pause counts as a short one: a jump of the cursor cannot throw the lean.
    double dt = std::min(time - *lastTime, 0.05);
    if (dt <= 0) {
        lastX = x;
        lastTime = time;
        return;
    }
    speed += ((x - *lastX) / dt - speed) * (1 - std::exp(-dt / speedSmoothing));
    double target = clamped(speed * maxAngle / fullSpeed, -maxAngle, maxAngle);
    spin += dt * ((target - angle) * stiffness - damping * spin);
    angle += dt * spin;
    lastX = x;
    lastTime = time;
}

namespace SoftwareCursorGlyphRenderer {

namespace {

constexpr double shadowBlur = 2.4;
constexpr double shadowAlpha = 0.35;
// The shadow falls one point below the face.
constexpr double shadowDrop = 1;

// Box blurs of the given radius with zero outside, by running sums, so the cost does not
// grow with the radius: along each row, and down the columns a whole row at a time.
void boxRows(const float* in, float* out, int w, int h, int radius) {
    const float scale = 1.0f / float(2 * radius + 1);
    for (int y = 0; y < h; ++y) {
        const float* src = in + std::ptrdiff_t(y) * w;
        float* dst = out + std::ptrdiff_t(y) * w;
        float sum = 0;
        for (int i = 0; i < std::min(radius, w); ++i) {
            sum += src[i];
        }
        for (int i = 0; i < w; ++i) {
            if (i + radius < w) {
                sum += src[i + radius];
            }
            if (i > radius) {
                sum -= src[i - radius - 1];
            }
            dst[i] = sum * scale;
        }
    }
}

void boxColumns(const float* in, float* out, int w, int h, int radius) {
    const float scale = 1.0f / float(2 * radius + 1);
    std::vector<float> sums(std::size_t(w), 0.0f);
    auto add = [&](int row, float sign) {
        const float* src = in + std::ptrdiff_t(row) * w;
        for (int x = 0; x < w; ++x) {
            sums[std::size_t(x)] += sign * src[x];
        }
    };
    for (int y = 0; y < std::min(radius, h); ++y) {
        add(y, 1);
    }
    for (int y = 0; y < h; ++y) {
        if (y + radius < h) {
            add(y + radius, 1);
        }
        if (y > radius) {
            add(y - radius - 1, -1);
        }
        float* dst = out + std::ptrdiff_t(y) * w;
        for (int x = 0; x < w; ++x) {
            dst[x] = sums[std::size_t(x)] * scale;
        }
    }
}

// Blurs a coverage buffer in place with three box blurs, which together spread like a
// Gaussian of the given deviation (pixels).
void gaussianBlur(std::vector<float>& a, int w, int h, double sigma) {
    // The box widths whose three passes have the Gaussian's variance.
    const double ideal = std::sqrt(12 * sigma * sigma / 3 + 1);
    int lower = int(std::floor(ideal));
    if (lower % 2 == 0) {
        --lower;
    }
    const int upper = lower + 2;
    const int lowerCount = int(std::lround(
        (12 * sigma * sigma - 3.0 * lower * lower - 12.0 * lower - 9) / (-4.0 * lower - 4)));
    std::vector<float> tmp(a.size());
    for (int pass = 0; pass < 3; ++pass) {
        const int radius = ((pass < lowerCount ? lower : upper) - 1) / 2;
        boxRows(a.data(), tmp.data(), w, h, radius);
        boxColumns(tmp.data(), a.data(), w, h, radius);
    }
}

// How far from the tip anything of the face can reach, shadow included.
double reach(double hop) {
    using namespace TorvaneCursorGlyph;
    double h = std::fabs(hop);
    double ring = faceRadius + 0.7 * h + (ringWidth * faceRadius) / 2 + haloWidth;
    double eye = std::hypot(eyeOffset.dx * faceRadius, -eyeOffset.dy * faceRadius + 1.575 * h) +
                 eyeRadius * faceRadius + haloWidth;
    double scale = std::max(1.0, std::fabs(1 - 0.08 * hop));
    return std::max(ring, eye) * scale + 3 * shadowBlur / 2 + shadowDrop + 1;
}

} // namespace

void draw(QPainter& painter, const SoftwareCursorGlyphRenderState& state) {
    const double scale = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const double r = reach(state.clickProgress);
    const QPointF tip(SoftwareCursorGlyphMetrics::tipAnchor.x + state.cursorBodyOffset.dx,
                      SoftwareCursorGlyphMetrics::tipAnchor.y + state.cursorBodyOffset.dy);
    // The layer sits on whole device pixels; the tip's fraction goes into the drawing.
    const double left = std::floor((tip.x() - r) * scale);
    const double top = std::floor((tip.y() - r) * scale);
    const int side = int(std::ceil(2 * r * scale)) + 1;

    // The face goes into a layer of its own, so that one shadow falls from the whole face.
    QImage layer(side, side, QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    {
        QPainter p(&layer);
        p.translate(tip.x() * scale - left, tip.y() * scale - top);
        p.scale(scale, scale);
        TorvaneCursorGlyph::draw(p, state.lean, state.clickProgress);
    }

    std::vector<float> coverage(std::size_t(side) * std::size_t(side));
    for (int y = 0; y < side; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(layer.constScanLine(y));
        float* row = coverage.data() + std::ptrdiff_t(y) * side;
        for (int x = 0; x < side; ++x) {
            row[x] = float(qAlpha(line[x]));
        }
    }
    // A blur of b points spreads like a Gaussian of deviation b ÷ 2.
    gaussianBlur(coverage, side, side, shadowBlur / 2 * scale);
    QImage shadow(side, side, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < side; ++y) {
        auto* line = reinterpret_cast<QRgb*>(shadow.scanLine(y));
        const float* row = coverage.data() + std::ptrdiff_t(y) * side;
        for (int x = 0; x < side; ++x) {
            int a = int(std::lrint(row[x] * float(shadowAlpha)));
            line[x] = qRgba(0, 0, 0, std::clamp(a, 0, 255));
        }
    }
    layer.setDevicePixelRatio(scale);
    shadow.setDevicePixelRatio(scale);

    const QPointF origin(left / scale, top / scale);
    painter.save();
    painter.drawImage(origin + QPointF(0, shadowDrop), shadow);
    painter.drawImage(origin, layer);
    painter.restore();
}

QImage render(const SoftwareCursorGlyphRenderState& state, double scale) {
    const auto size = SoftwareCursorGlyphMetrics::windowSize;
    QImage image(int(std::ceil(size.width * scale)), int(std::ceil(size.height * scale)),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    draw(painter, state);
    return image;
}

} // namespace SoftwareCursorGlyphRenderer

std::optional<QImage> loadReferenceCursorWindowImage(const std::filesystem::path& sourceRoot) {
    auto file = sourceRoot / "packages" / "KinestoKit" / "resources" /
                (std::string(SoftwareCursorGlyphMetrics::referenceImageResourceName) + ".png");
    QImage image;
    if (!image.load(QString::fromStdString(file.string()), "PNG")) {
        return std::nullopt;
    }
    return image;
}

std::optional<QImage> loadReferenceCursorWindowImage() {
    QImage image;
    if (image.load(QStringLiteral(":/KinestoKit/") +
                       QLatin1String(SoftwareCursorGlyphMetrics::referenceImageResourceName) +
                       QStringLiteral(".png"),
                   "PNG")) {
        return image;
    }
    return loadReferenceCursorWindowImage(KINESTOKIT_SOURCE_ROOT);
}

} // namespace kinesto

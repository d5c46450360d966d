#include "tests/packages/KinestoKit/cursor/GlyphReference.h"

#include <QPointF>
#include <cmath>
#include <gtest/gtest.h>
#include <sstream>

namespace kinesto::testing {

namespace {

enum class Expect { ink, white, outside, edge };

constexpr QRgb notCompared = qRgba(255, 0, 255, 128);

// `p` in window points. Points within `margin` points of any outline are edges, where
// anti-aliasing may give anything in between (Qt's coverage ramp spans about a pixel each
// side of an outline).
Expect expectAt(QPointF p, const GlyphPose& pose, double margin) {
    // Undo the body offset, the lean and the squash to reach the face's own coordinates.
    double x = p.x() - 60.35 - pose.body.dx;
    double y = p.y() - 55.7 - pose.body.dy;
    const double squash = 1 - 0.08 * pose.hop;
    double c = std::cos(-pose.lean), s = std::sin(-pose.lean);
    double fx = (x * c - y * s) / squash;
    double fy = (x * s + y * c) / squash;
    margin /= squash;
    const double ringY = -0.7 * pose.hop;
    const double eyeX = 0.512 * 7, eyeY = -1.559 * 7 - 1.575 * pose.hop;
    const double ring = std::fabs(std::hypot(fx, fy - ringY) - 7);
    const double eye = std::min(std::hypot(fx - eyeX, fy - eyeY), std::hypot(fx + eyeX, fy - eyeY));
    // Signed distances to the ink and the halo outlines (negative inside).
    const double ink = std::min(ring - 0.372 * 7 / 2, eye - 0.232 * 7);
    const double halo = std::min(ring - (0.372 * 7 / 2 + 1.7), eye - (0.232 * 7 + 1.7));
    if (std::fabs(ink) < margin || std::fabs(halo) < margin) {
        return Expect::edge;
    }
    return ink < 0 ? Expect::ink : halo < 0 ? Expect::white : Expect::outside;
}

bool close(int a, int b) {
    return std::abs(a - b) <= 3;
}

// Whether a screen pixel is the background, darkened evenly by at most the shadow's 35 %.
bool shadowOver(QRgb pixel, const QColor& background) {
    const double k = double(qRed(pixel) + qGreen(pixel) + qBlue(pixel)) /
                     std::max(1, background.red() + background.green() + background.blue());
    return k >= 0.64 && k <= 1.01 && close(qRed(pixel), int(std::lround(background.red() * k))) &&
           close(qGreen(pixel), int(std::lround(background.green() * k))) &&
           close(qBlue(pixel), int(std::lround(background.blue() * k)));
}

} // namespace

QImage glyphReference(const GlyphPose& pose, double scale) {
    const int side = int(126 * scale);
    QImage image(side, side, QImage::Format_ARGB32);
    for (int py = 0; py < side; ++py) {
        for (int px = 0; px < side; ++px) {
            QPointF p((px + 0.5) / scale, (py + 0.5) / scale);
            switch (expectAt(p, pose, 1.25 / scale)) {
            case Expect::ink:
                image.setPixel(px, py, qRgba(43, 43, 43, 255));
                break;
            case Expect::white:
                image.setPixel(px, py, qRgba(255, 255, 255, 255));
                break;
            case Expect::outside:
                image.setPixel(px, py, qRgba(0, 0, 0, 0));
                break;
            case Expect::edge:
                image.setPixel(px, py, notCompared);
                break;
            }
        }
    }
    return image;
}

GlyphComparison compareWithGlyphReference(const QImage& picture, const QImage& reference,
                                          std::optional<QColor> background) {
    GlyphComparison out;
    if (picture.size() != reference.size()) {
        out.wrong = 1;
        out.wrongPixels.push_back("the picture is not the reference's size");
        return out;
    }
    const QImage r = picture.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < r.height(); ++y) {
        for (int x = 0; x < r.width(); ++x) {
            QRgb e = reference.pixel(x, y), a = r.pixel(x, y);
            if (e == notCompared) {
                continue;
            }
            ++out.compared;
            bool ok;
            if (qAlpha(e) == 0) {
                ok = background ? qAlpha(a) == 255 && shadowOver(a, *background)
                                : qAlpha(a) <= 0.35 * 255 + 1 && qRed(a) <= 2 && qGreen(a) <= 2 &&
                                      qBlue(a) <= 2;
            } else {
                out.ink += qRed(e) == 43;
                ok = qAlpha(a) >= 253 && close(qRed(a), qRed(e)) && close(qGreen(a), qGreen(e)) &&
                     close(qBlue(a), qBlue(e));
            }
            if (!ok && ++out.wrong <= 5) {
                std::ostringstream s;
                s << "pixel " << x << "," << y << " is " << std::hex << a << ", expected " << e;
                out.wrongPixels.push_back(s.str());
            }
        }
    }
    return out;
}

void expectMatchesGlyphReference(const QImage& picture, const QImage& reference,
                                 const std::string& what, std::optional<QColor> background) {
    auto result = compareWithGlyphReference(picture, reference, background);
    for (const auto& w : result.wrongPixels) {
        ADD_FAILURE() << what << ": " << w;
    }
    EXPECT_EQ(result.wrong, 0) << what;
    EXPECT_GT(result.compared, picture.width() * picture.height() / 2) << what;
    EXPECT_GT(result.ink, 0) << what;
}

} // namespace kinesto::testing

#include "KinestoKit/cursor/CursorGlyph.h"

#include <QDir>
#include <QPainter>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <numbers>

using namespace kinesto;

namespace {

constexpr double pi = std::numbers::pi;

// What a point of the cursor window shows, worked out from the face's metrics alone.
enum class Expect { ink, white, outside, edge };

struct Pose {
    double lean = 0;
    double hop = 0;
    CursorVector body;
};

// `p` in window points. Points within `margin` points of any outline are edges, where
// anti-aliasing may give anything in between (Qt's coverage ramp spans about a pixel each
// side of an outline).
Expect expectAt(QPointF p, const Pose& pose, double margin) {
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

// The reference picture: ink, white or clear at every device pixel away from an outline.
QImage reference(const Pose& pose, double scale) {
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
                image.setPixel(px, py, qRgba(255, 0, 255, 128)); // not compared
                break;
            }
        }
    }
    return image;
}

// Compares a rendering with the reference: face pixels exactly, up to rounding; outside the
// face only the soft shadow may show (black, at most 35 % opaque).
void expectMatches(const QImage& rendered, const QImage& expected, const char* what) {
    ASSERT_EQ(rendered.size(), expected.size()) << what;
    const QImage r = rendered.convertToFormat(QImage::Format_ARGB32);
    int compared = 0, wrong = 0, ink = 0;
    for (int y = 0; y < r.height(); ++y) {
        for (int x = 0; x < r.width(); ++x) {
            QRgb e = expected.pixel(x, y), a = r.pixel(x, y);
            if (e == qRgba(255, 0, 255, 128)) {
                continue;
            }
            ++compared;
            bool ok;
            if (qAlpha(e) == 0) {
                ok = qAlpha(a) <= 0.35 * 255 + 1 && qRed(a) <= 2 && qGreen(a) <= 2 && qBlue(a) <= 2;
            } else {
                ink += qRed(e) == 43;
                ok = qAlpha(a) >= 253 && std::abs(qRed(a) - qRed(e)) <= 3 &&
                     std::abs(qGreen(a) - qGreen(e)) <= 3 && std::abs(qBlue(a) - qBlue(e)) <= 3;
            }
            if (!ok && ++wrong <= 5) {
                ADD_FAILURE() << what << ": pixel " << x << "," << y << " is " << std::hex << a
                              << ", expected " << e;
            }
        }
    }
    EXPECT_EQ(wrong, 0) << what;
    EXPECT_GT(compared, r.width() * r.height() / 2) << what;
    EXPECT_GT(ink, 0) << what;
}

// An opaque pixel of that colour, up to rounding.
bool near(QRgb pixel, QColor color) {
    QColor c = QColor::fromRgba(pixel);
    return c.alpha() >= 253 && std::abs(c.red() - color.red()) <= 3 &&
           std::abs(c.green() - color.green()) <= 3 && std::abs(c.blue() - color.blue()) <= 3;
}

QRgb pixelAt(const QImage& image, QPointF point, double scale) {
    return image.pixel(int(point.x() * scale), int(point.y() * scale));
}

} // namespace

TEST(CursorGlyph, RenderingMatchesTheMetrics) {
    struct Case {
        const char* name;
        Pose pose;
        double scale;
    } cases[] = {
        {"at rest", {}, 1},
        {"at rest, twice the density", {}, 2},
        {"leaning", {pi / 6, 0, {}}, 2},
        {"hopping", {0, 1, {}}, 2},
        {"trailing", {-0.2, 0.5, {-2.4, 1.4}}, 1.5},
    };
    for (const auto& c : cases) {
        SoftwareCursorGlyphRenderState state;
        state.lean = c.pose.lean;
        state.clickProgress = c.pose.hop;
        state.cursorBodyOffset = c.pose.body;
        // Rotation and fog are the overlay's, never drawn.
        state.rotation = 1.0;
        state.fogOpacity = 0.3;
        QImage rendered = SoftwareCursorGlyphRenderer::render(state, c.scale);
        EXPECT_EQ(rendered.devicePixelRatio(), c.scale);
        expectMatches(rendered, reference(c.pose, c.scale), c.name);
    }
}

TEST(CursorGlyph, FaceGeometryAndShadow) {
    const double scale = 2;
    QImage rest = SoftwareCursorGlyphRenderer::render({}, scale);
    const QPointF tip(60.35, 55.7);
    // The ring's centre is clear; its rim and the eyes just above it are ink.
    EXPECT_LE(qAlpha(pixelAt(rest, tip, scale)), 2); // the shadow's faint tail at most
    EXPECT_TRUE(near(pixelAt(rest, tip + QPointF(7, 0), scale), QColor(43, 43, 43)));
    EXPECT_TRUE(near(pixelAt(rest, tip + QPointF(3.584, -10.913), scale), QColor(43, 43, 43)));
    EXPECT_TRUE(near(pixelAt(rest, tip + QPointF(-3.584, -10.913), scale), QColor(43, 43, 43)));
    // The soft shadow falls below the face: just under the halo it shows, just above the
    // halo on the same line far less.
    int below = qAlpha(pixelAt(rest, tip + QPointF(0, 10.3), scale));
    int beside = qAlpha(pixelAt(rest, tip + QPointF(10.3, -1), scale));
    EXPECT_GT(below, 20);
    EXPECT_LT(below, 90);
    EXPECT_GT(below, beside);
}

TEST(CursorGlyph, HaloIsDrawnBeforeInk) {
    // Drawn over a red card with the face's centre on a pixel's centre: the rim is ink, the
    // band just outside it white, the middle shows the card.
    QImage card(60, 60, QImage::Format_ARGB32_Premultiplied);
    card.fill(Qt::red);
    QPainter painter(&card);
    painter.translate(30.5, 34.5);
    TorvaneCursorGlyph::draw(painter, 0, 0);
    painter.end();
    EXPECT_TRUE(near(card.pixel(37, 34), QColor(43, 43, 43)));
    EXPECT_TRUE(near(card.pixel(30, 34), QColor(Qt::red)));
    EXPECT_TRUE(near(card.pixel(39, 34), QColor(Qt::white)));
    EXPECT_EQ(TorvaneCursorGlyph::ink(), QColor::fromRgbF(43 / 255.f, 43 / 255.f, 43 / 255.f));
}

TEST(CursorLean, LeansIntoHorizontalMotion) {
    CursorLean lean;
    lean.step(100, 5);
    EXPECT_EQ(lean.angle, 0); // the first step only records
    EXPECT_EQ(lean.lastX, 100);
    // No time passing, or time going back, changes nothing but the record.
    lean.step(180, 5);
    lean.step(200, 4);
    EXPECT_EQ(lean.speed, 0);
    EXPECT_EQ(lean.lastX, 200);
    EXPECT_EQ(lean.lastTime, 4);

    // 1500 points per second for two seconds: full lean, π/6.
    CursorLean right;
    for (int i = 0; i <= 240; ++i) {
        right.step(1500.0 * i / 120, i / 120.0);
    }
    EXPECT_NEAR(right.angle, pi / 6, 1e-3);
    CursorLean left;
    for (int i = 0; i <= 240; ++i) {
        left.step(-1500.0 * i / 120, i / 120.0);
    }
    EXPECT_NEAR(left.angle, -pi / 6, 1e-3);
    // Half speed, half lean.
    CursorLean half;
    for (int i = 0; i <= 600; ++i) {
        half.step(500.0 * i / 120, i / 120.0);
    }
    EXPECT_NEAR(half.angle, pi / 12, 1e-3);

    // A jump after a long pause counts as 0.05 s: 100 points in 0.05 s.
    CursorLean jump;
    jump.step(0, 0);
    jump.step(100, 10);
    EXPECT_NEAR(jump.speed, 2000 * (1 - std::exp(-0.05 / 0.06)), 1e-9);
    EXPECT_EQ(jump.lastTime, 10);
}

TEST(CursorGlyph, ReferencePictureFromTheSourceTree) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    EXPECT_FALSE(loadReferenceCursorWindowImage(root.path().toStdString()));
    ASSERT_TRUE(QDir(root.path()).mkpath("packages/KinestoKit/resources"));
    const QString file =
        root.path() + "/packages/KinestoKit/resources/official-software-cursor-window-252.png";
    QImage picture(252, 252, QImage::Format_ARGB32);
    picture.fill(Qt::blue);
    ASSERT_TRUE(picture.save(file, "PNG"));
    auto loaded = loadReferenceCursorWindowImage(root.path().toStdString());
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->size(), QSize(252, 252));
    QFile::resize(file, 10); // no longer a picture
    EXPECT_FALSE(loadReferenceCursorWindowImage(root.path().toStdString()));
}

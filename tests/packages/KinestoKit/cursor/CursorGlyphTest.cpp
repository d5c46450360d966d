#include "KinestoKit/cursor/CursorGlyph.h"

#include "tests/packages/KinestoKit/cursor/GlyphReference.h"

#include <QDir>
#include <QPainter>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <numbers>

using namespace kinesto;
using kinesto::testing::GlyphPose;

namespace {

using std::numbers::pi;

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
        GlyphPose pose;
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
        kinesto::testing::expectMatchesGlyphReference(
            rendered, kinesto::testing::glyphReference(c.pose, c.scale), c.name);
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

// The drawing values of marks: tints solved from backgrounds and sampled from a picture, the
// highlighter's seeded strokes, the paths and looks of the six styles, trimming by length, and
// the swipe meter.

#include "Torvane/insitu/overlay/InSituDrawing.h"

#include "Torvane/insitu/overlay/InSituCanvasLayers.h"
#include "Torvane/insitu/overlay/InSituHighlight.h"
#include "Torvane/insitu/overlay/InSituSwipeMeter.h"

#include <QPainter>
#include <QThreadPool>
#include <algorithm>
#include <gtest/gtest.h>
#include <random>

namespace torvane::insitu {
namespace {

TEST(InSituTints, SolvedFromTheBackgroundAsTheSelectionColour) {
    struct Case {
        InSituColor background;
        InSituTint expected;
    };
    const Case cases[] = {
        {{1, 1, 1}, {0, 0.47368, 1, 0.29804}},
        {{0, 0, 0}, {0.54902, 0.86275, 1, 0.45}},
        {{0.2, 0.2, 0.2}, {0.31429, 0.65714, 1, 0.41176}},
        // Luminance exactly 0.5 counts as light.
        {{0.5, 0.5, 0.5}, {0.9488, 1, 1, 0.45}},
    };
    for (const auto& c : cases) {
        const auto t = highlight::tint(c.background);
        EXPECT_NEAR(t.red, c.expected.red, 1e-5) << c.background.red;
        EXPECT_NEAR(t.green, c.expected.green, 1e-5) << c.background.red;
        EXPECT_NEAR(t.blue, c.expected.blue, 1e-5) << c.background.red;
        EXPECT_NEAR(t.alpha, c.expected.alpha, 1e-5) << c.background.red;
    }
    // Over either selection colour: that colour at the lowest opacity.
    for (const bool dark : {false, true}) {
        const auto s = highlight::selectionColor(dark);
        const auto t = highlight::tint(s);
        EXPECT_NEAR(t.alpha, 0.2, 1e-12);
        EXPECT_NEAR(t.red, s.red, 1e-12);
        EXPECT_NEAR(t.blue, s.blue, 1e-12);
    }
    // Opacity and components stay in their ranges over a sweep of backgrounds.
    for (double v = 0; v <= 1.0001; v += 0.05) {
        for (const InSituColor b :
             {InSituColor{v, 0, 1 - v}, InSituColor{v, v, 0}, InSituColor{1, v, v}}) {
            const auto t = highlight::tint(b);
            EXPECT_GE(t.alpha, 0.2);
            EXPECT_LE(t.alpha, 0.45);
            for (const double c : {t.red, t.green, t.blue}) {
                EXPECT_GE(c, 0);
                EXPECT_LE(c, 1);
            }
        }
    }
}

QImage filled(int w, int h, QColor colour) {
    QImage image(w, h, QImage::Format_RGBA8888);
    image.fill(colour);
    return image;
}

TEST(InSituTints, SampledBesideTheWordsWithTheUpperMedian) {
    const QRectF area(100, 50, 200, 40);
    // Rows of 10, 20, 30 and 40 in equal shares beside the word: the upper middle value, 30.
    QImage picture = filled(200, 40, Qt::black);
    for (int y = 11; y < 19; ++y) {
        const int v = 10 * (1 + (y - 11) / 2);
        for (int x = 0; x < 200; ++x) {
            picture.setPixelColor(x, y, QColor(v, v, v));
        }
    }
    const auto got = highlight::backgrounds({{"w", QRectF(180, 60, 40, 10)}}, area, picture);
    ASSERT_EQ(got.count("w"), 1u);
    EXPECT_DOUBLE_EQ(got.at("w").red, 30 / 255.0);

    // Too small, empty or without a picture: no entry.
    EXPECT_TRUE(
        highlight::backgrounds({{"thin", QRectF(180, 60, 40, 1.5)}}, area, picture).empty());
    EXPECT_TRUE(highlight::backgrounds({}, area, picture).empty());
    EXPECT_TRUE(highlight::backgrounds({{"w", QRectF(180, 60, 40, 10)}}, area, QImage()).empty());
}

TEST(InSituTints, AWordAtTheLeftEdgeIsSampledFromItsRightStripAlone) {
    const QRectF area(0, 0, 100, 30);
    QImage picture = filled(100, 30, Qt::white);
    // Red where the right strip lies, green inside the word: the answer must be red.
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 100; ++x) {
            picture.setPixelColor(x, y, x >= 44 && x < 52 ? QColor(255, 0, 0) : QColor(0, 255, 0));
        }
    }
    // Read alike in the window server's formats (each channel in its place) and in others.
    for (const auto format : {QImage::Format_RGBA8888, QImage::Format_RGB32, QImage::Format_ARGB32,
                              QImage::Format_ARGB32_Premultiplied, QImage::Format_BGR888}) {
        const auto got = highlight::backgrounds({{"a", QRectF(2, 5, 40, 14)}}, area,
                                                picture.convertToFormat(format));
        ASSERT_EQ(got.count("a"), 1u) << format;
        EXPECT_EQ(got.at("a"), (InSituColor{1, 0, 0})) << format;
    }
    // Both strips outside: the word's own inner box.
    const auto own = highlight::backgrounds({{"b", QRectF(2, 5, 96, 14)}}, QRectF(0, 0, 100, 30),
                                            filled(100, 30, QColor(0, 0, 255)));
    ASSERT_EQ(own.count("b"), 1u);
    EXPECT_EQ(own.at("b"), (InSituColor{0, 0, 1}));
}

TEST(InSituTints, TheSamplerTakesNoPictureForNothing) {
    int captures = 0;
    InSituTintSampler sampler([&](std::uint32_t) -> std::optional<QImage> {
        ++captures;
        return std::nullopt;
    });
    sampler.sample(1, QRectF(0, 0, 100, 100), {}, [](auto) { FAIL(); });
    sampler.sample(1, QRectF(0, 0, 0.5, 100), {{"a", QRectF(1, 1, 5, 5)}}, [](auto) { FAIL(); });
    EXPECT_EQ(sampler.captures(), 0);
    EXPECT_EQ(captures, 0);
}

TEST(InSituStrokes, TheSeededWobbleRepeats) {
    EXPECT_EQ(InSituJitter("abc").state(), 0xe71fa2190541574bULL);
    EXPECT_EQ(InSituJitter("").state(), 0xcbf29ce484222325ULL);
    InSituJitter zero("x");
    EXPECT_EQ(zero.next(0), 0);
    InSituJitter j("seed");
    for (int i = 0; i < 1000; ++i) {
        const double v = j.next(1.5);
        EXPECT_LE(v, 1.4997 + 1e-12);
        EXPECT_GE(v, -1.5);
    }
    const auto path = drawing::highlighterStrokes({QRectF(10, 20, 100, 16)}, "abc");
    ASSERT_EQ(path.elementCount(), 2);
    EXPECT_NEAR(path.elementAt(0).x, 8.5145, 1e-4);
    EXPECT_NEAR(path.elementAt(0).y, 28.81048, 1e-4);
    EXPECT_NEAR(path.elementAt(1).x, 113.4409, 1e-4);
    EXPECT_NEAR(path.elementAt(1).y, 27.28148, 1e-4);
    EXPECT_EQ(drawing::highlighterStrokes({QRectF(10, 20, 100, 16)}, "abc"), path);
    EXPECT_NE(drawing::highlighterStrokes({QRectF(10, 20, 100, 16)}, "abd"), path);
    EXPECT_TRUE(drawing::highlighterStrokes({}, "abc").isEmpty());
}

TEST(InSituStrokes, WidthAndOpacity) {
    EXPECT_NEAR(drawing::highlighterWidth({QRectF(0, 0, 10, 16), QRectF(0, 20, 10, 12)}), 11.04,
                1e-9);
    EXPECT_NEAR(drawing::highlighterWidth({}), 14.72, 1e-9);
    EXPECT_NEAR(drawing::highlighterOpacity(std::nullopt, false), 0.45, 1e-12);
    EXPECT_NEAR(drawing::highlighterOpacity(std::nullopt, true), 0.53, 1e-12);
    EXPECT_NEAR(drawing::highlighterOpacity(InSituTint{0, 0, 0, 0.95}, true), 1, 1e-12);
}

TEST(InSituStyles, PathsOfTheStyles) {
    // A squiggle over a 6 pt line: half-waves of 2.5, 2.5 and 1, the first toward the text.
    const auto s = drawing::squiggles({QRectF(10, 10, 6, 10)}, 2);
    ASSERT_EQ(s.elementCount(), 1 + 3 * 3);
    EXPECT_DOUBLE_EQ(s.elementAt(3).x, 12.5);
    EXPECT_DOUBLE_EQ(s.elementAt(6).x, 15);
    EXPECT_DOUBLE_EQ(s.elementAt(9).x, 16);
    EXPECT_LT(s.elementAt(1).y, 22.5) << "the first crest rises toward the words";
    // A line of no width adds nothing to a squiggle.
    EXPECT_TRUE(drawing::squiggles({QRectF(10, 10, 0, 10)}, 2).isEmpty());
    const auto u = drawing::underlines({QRectF(10, 10, 50, 10)}, 2);
    EXPECT_DOUBLE_EQ(u.elementAt(0).y, 22);
    const auto bar = drawing::marginBar({QRectF(20, 10, 50, 10), QRectF(15, 24, 50, 10)});
    EXPECT_DOUBLE_EQ(bar.elementAt(0).x, 8);
    EXPECT_DOUBLE_EQ(bar.elementAt(0).y, 12);
    EXPECT_DOUBLE_EQ(bar.elementAt(1).y, 32);
    // The dot never comes closer to the left edge than its radius.
    EXPECT_EQ(drawing::dotCentre({QRectF(4, 10, 30, 10)}, 6), QPointF(3, 15));
    EXPECT_EQ(drawing::dotCentre({QRectF(40, 10, 30, 10)}, 6), QPointF(31, 15));
    EXPECT_FALSE(drawing::dotCentre({}, 6));
    // A glow over a 10 pt line with glowY 2 is 14 high, radius 7; over a 40 pt block 14.
    const QRectF g = drawing::glowRegion({QRectF(0, 0, 50, 10)}, 3, 2);
    EXPECT_DOUBLE_EQ(g.height(), 14);
    EXPECT_DOUBLE_EQ(drawing::glowRadius(g), 7);
    EXPECT_DOUBLE_EQ(drawing::glowRadius(drawing::glowRegion({QRectF(0, 0, 50, 40)}, 3, 2)), 14);
}

TEST(InSituStyles, TrimmingFollowsTheLength) {
    const auto two = drawing::underlines({QRectF(0, 0, 100, 10), QRectF(0, 20, 100, 10)}, 0);
    EXPECT_TRUE(drawing::trimmed(two, 0).isEmpty());
    EXPECT_EQ(drawing::trimmed(two, 1), two);
    // Half of two equal lines is the first line whole and nothing of the second.
    const auto half = drawing::trimmed(two, 0.5);
    EXPECT_NEAR(half.length(), 100, 1e-6);
    EXPECT_LT(half.boundingRect().bottom(), 11);
    const auto quarter = drawing::trimmed(two, 0.25);
    EXPECT_NEAR(quarter.boundingRect().right(), 50, 1e-6);
    // Curves are split where the length runs out.
    const auto wave = drawing::squiggles({QRectF(0, 0, 100, 10)}, 2);
    EXPECT_NEAR(drawing::trimmed(wave, 0.3).length(), wave.length() * 0.3, wave.length() * 0.01);
}

TEST(InSituStyles, LooksFollowSettingsHoverAndLevel) {
    drawing::LookSettings s{0.6, 1.5, 0.25, QColor(Qt::blue)};
    using drawing::look;
    // Level 0.9 hovered with a boost of 0.25 shows at 1, never 1.15.
    EXPECT_DOUBLE_EQ(drawing::shownLevel(0.9, true, 0.25), 1);
    EXPECT_DOUBLE_EQ(look({InSituMarkStyle::glow, 0.5, false, false}, s).opacity, 0.3);
    struct Case {
        InSituMarkStyle style;
        bool hovered;
        bool asked;
        double opacity;
        double width;
    };
    const Case cases[] = {
        {InSituMarkStyle::underline, false, false, 0.6 * 0.85, 1.5 * 1.5},
        {InSituMarkStyle::underline, true, false, 0.6 * 0.85, 2 * 1.5},
        {InSituMarkStyle::squiggle, true, false, 0.6 * 0.8, 1.25 * 1.5},
        {InSituMarkStyle::marginBar, false, false, 0.6 * 0.75, 2.5 * 1.5},
        {InSituMarkStyle::marginBar, true, false, 0.6 * 0.75, 3.5 * 1.5},
        {InSituMarkStyle::dot, false, false, 0.6 * 0.85, 6 * 1.5},
        {InSituMarkStyle::dot, true, false, 0.6 * 0.85, 8 * 1.5},
        // Asked for: full strength and weight whatever the settings.
        {InSituMarkStyle::underline, false, true, 0.85, 1.5},
        {InSituMarkStyle::dot, true, true, 0.85, 8},
    };
    for (const auto& c : cases) {
        const auto l = look({c.style, 1, c.hovered, c.asked}, s);
        EXPECT_NEAR(l.opacity, c.opacity, 1e-12) << int(c.style) << c.hovered << c.asked;
        EXPECT_NEAR(l.width, c.width, 1e-12) << int(c.style) << c.hovered << c.asked;
    }
}

TEST(InSituSwipeMeter, SpeedOverTheTrailAndCrossedPoints) {
    InSituSwipeMeter m;
    auto r = m.move({0, 0}, 0);
    EXPECT_FALSE(r.speed);
    EXPECT_EQ(r.crossed, (std::vector<QPointF>{{0, 0}}));
    r = m.move({1, 0}, 0.01);
    EXPECT_FALSE(r.speed) << "a span under 0.015 s";
    m.reset();
    m.move({0, 0}, 0);
    m.move({40, 0}, 0.02);
    r = m.move({80, 0}, 0.04);
    ASSERT_TRUE(r.speed);
    EXPECT_NEAR(*r.speed, 2000, 1e-9);
    // 40 points: 13 steps, 14 points from the previous sample to this one.
    EXPECT_EQ(r.crossed.size(), 14u);
    EXPECT_EQ(r.crossed.front(), QPointF(40, 0));
    EXPECT_EQ(r.crossed.back(), QPointF(80, 0));
    r = m.move({110, 0}, 0.06);
    EXPECT_EQ(r.crossed.size(), 11u) << "a 30 pt jump crosses 11 points";
    r = m.move({115, 0}, 0.07);
    EXPECT_EQ(r.crossed.size(), 2u) << "a 5 pt jump gives its two ends";
    // 0.1 s later the older samples have left: no speed.
    r = m.move({120, 0}, 0.2);
    EXPECT_FALSE(r.speed);
    EXPECT_EQ(m.trail().size(), 1u);
}

TEST(InSituSwipeMeter, RecordingAndThenAskingForTheCrossedPointsReadsAsAMove) {
    // Fast, slow, still, a pause that empties the trail, a start again, a reset.
    struct Sample {
        QPointF p;
        double at = 0;
        bool reset = false;
    };
    const Sample samples[] = {{{0, 0}, 0},     {{1, 0}, 0.01},   {{40, 0}, 0.02},
                              {{80, 0}, 0.04}, {{80, 0}, 0.05},  {{110, 5}, 0.06},
                              {{112, 5}, 0.2}, {{140, 9}, 0.22}, {{0, 0}, 0.23, true},
                              {{3, 4}, 0.25},  {{90, 40}, 0.27}};
    InSituSwipeMeter moved;
    InSituSwipeMeter recorded;
    for (const auto& s : samples) {
        if (s.reset) {
            moved.reset();
            recorded.reset();
        }
        const auto reading = moved.move(s.p, s.at);
        const auto speed = recorded.record(s.p, s.at);
        EXPECT_EQ(speed, reading.speed) << s.at;
        EXPECT_EQ(recorded.crossed(), reading.crossed) << s.at;
        EXPECT_EQ(recorded.trail().size(), moved.trail().size()) << s.at;
    }
}

// The blur as its rule reads: each pass over every row, then every column, each pixel the
// channels' sums of its window (indices clamped to the picture) divided by the window's width.
QImage plainBlur(QImage image, int r) {
    const int w = image.width();
    const int h = image.height();
    const auto at = [&](const QImage& i, int x, int y) {
        return reinterpret_cast<const std::uint32_t*>(i.constScanLine(y))[x];
    };
    const auto averaged = [r](auto pixel) {
        std::uint32_t v = 0;
        for (int c = 0; c < 4; ++c) {
            int sum = 0;
            for (int i = -r; i <= r; ++i) {
                sum += int((pixel(i) >> (c * 8)) & 0xff);
            }
            v |= std::uint32_t(sum / (2 * r + 1)) << (c * 8);
        }
        return v;
    };
    for (int round = 0; round < 3; ++round) {
        QImage rows = image;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                reinterpret_cast<std::uint32_t*>(rows.scanLine(y))[x] =
                    averaged([&](int i) { return at(image, std::clamp(x + i, 0, w - 1), y); });
            }
        }
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                reinterpret_cast<std::uint32_t*>(image.scanLine(y))[x] =
                    averaged([&](int i) { return at(rows, x, std::clamp(y + i, 0, h - 1)); });
            }
        }
    }
    return image;
}

TEST(InSituCanvas, TheGlowBlurIsThreeClampedBoxPassesOverRowsThenColumns) {
    struct Case {
        int width;
        int height;
        int radius;
        // The clear margin around the random pixels.
        int margin;
    };
    const Case cases[] = {
        {60, 30, 5, 10},                  // a glow's picture: a clear margin of twice the radius
        {40, 20, 3, 0},                   // not clear up to the edges
        {37, 23, 4, 2},                   // a margin under the radius
        {12, 9, 8, 1},                    // a window wider than the picture
        {1, 1, 2, 0},    {25, 25, 5, 12}, // one pixel; one not clear pixel in the middle
        {30, 18, 5, 30},                  // all clear
    };
    std::mt19937 random(7);
    for (const auto& c : cases) {
        QImage image(c.width, c.height, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        for (int y = c.margin; y < c.height - c.margin; ++y) {
            for (int x = c.margin; x < c.width - c.margin; ++x) {
                reinterpret_cast<std::uint32_t*>(image.scanLine(y))[x] = std::uint32_t(random());
            }
        }
        const QImage expected = plainBlur(image, c.radius);
        InSituCanvasLayers::boxBlur(image, c.radius);
        EXPECT_EQ(image, expected)
            << c.width << "x" << c.height << " r" << c.radius << " m" << c.margin;
    }
}

// The columns of a picture where something shows.
std::optional<std::pair<int, int>> shownColumns(const QImage& image) {
    std::optional<std::pair<int, int>> out;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) > 0) {
                out = out ? std::pair(std::min(out->first, x), std::max(out->second, x))
                          : std::pair(x, x);
            }
        }
    }
    return out;
}

TEST(InSituCanvas, ASquiggleDrawsOnAsItsPictureToWhereTheTrimmedStrokeEnds) {
    const std::vector<QRectF> line{QRectF(20.3, 10.6, 150, 16)};
    const double width = 1.5;
    const auto paint = [&](InSituCanvasLayers::SquigglePicture& picture, double progress) {
        QImage image(220, 50, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        while (
            InSituCanvasLayers::paintSquiggle(p, picture, line, 2, width, Qt::red, 1, progress)) {
            QThreadPool::globalInstance()->waitForDone();
        }
        return image;
    };
    InSituCanvasLayers::SquigglePicture picture;
    const QImage whole = paint(picture, 1);
    QImage stroked(whole.size(), QImage::Format_ARGB32_Premultiplied);
    stroked.fill(Qt::transparent);
    {
        QPainter p(&stroked);
        p.setRenderHint(QPainter::Antialiasing);
        p.strokePath(drawing::squiggles(line, 2),
                     QPen(Qt::red, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    }
    EXPECT_EQ(whole, stroked) << "shown whole, the picture is the stroke";
    const auto all = shownColumns(whole);
    ASSERT_TRUE(all);
    for (const double progress : {0.1, 0.37, 0.5, 0.83}) {
        const QImage part = paint(picture, progress);
        const auto columns = shownColumns(part);
        ASSERT_TRUE(columns) << progress;
        EXPECT_EQ(columns->first, all->first) << progress;
        // The stroke trimmed there ends at its path's end and the pen's half width, cut on the
        // picture's next whole pixel.
        const double end =
            drawing::trimmed(drawing::squiggles(line, 2), progress).currentPosition().x() +
            width / 2;
        EXPECT_LE(columns->second, int(std::ceil(end))) << progress;
        EXPECT_GE(columns->second, int(std::floor(end)) - 1) << progress;
        // What shows is the whole picture's own pixels.
        for (int y = 0; y < part.height(); ++y) {
            for (int x = 0; x <= columns->second; ++x) {
                ASSERT_EQ(part.pixel(x, y), whole.pixel(x, y)) << progress << " " << x << "," << y;
            }
        }
    }
}

TEST(InSituCanvas, SolidFormsCoverOnlyWhatTheyDraw) {
    const std::vector<QRectF> lines{QRectF(100, 100, 80, 16)};
    // A highlighter or a glow without a compositor is the underline of its lines: the words
    // themselves stay uncovered.
    for (const auto style : {InSituMarkStyle::highlighter, InSituMarkStyle::glow,
                             InSituMarkStyle::underline, InSituMarkStyle::squiggle}) {
        for (const auto& area : InSituCanvasLayers::solidArea(style, lines, 2, 1)) {
            EXPECT_GE(area.top(), 112) << int(style);
        }
    }
    const auto dot = InSituCanvasLayers::solidArea(InSituMarkStyle::dot, lines, 2, 1);
    ASSERT_EQ(dot.size(), 1u);
    EXPECT_LE(dot.front().right(), 100);
}

} // namespace
} // namespace torvane::insitu

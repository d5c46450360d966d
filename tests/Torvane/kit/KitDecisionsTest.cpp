// The kit's small decisions and the product marks' outlines: the words of a hover-terms
// paragraph, a centred flow's lines, where a tooltip opens and how wide it is, what a share link
// field shows, an inline error's source, and the face, lock and sun in their design space (a
// geometry of one point per design unit with the design box's top at the frame's top, so the
// outlines read in design units).

#include "Torvane/kit/KitText.h"
#include "Torvane/kit/ProductMarks.h"

#include <QGuiApplication>
#include <cmath>
#include <gtest/gtest.h>

using namespace torvane::messages;

namespace {

FaceGeometry designUnits() {
    return FaceGeometry::forMetrics(572 / 0.785, 572, 100);
}

void expectRect(const QRectF& actual, const QRectF& expected, double tolerance = 0.5) {
    EXPECT_NEAR(actual.left(), expected.left(), tolerance);
    EXPECT_NEAR(actual.top(), expected.top(), tolerance);
    EXPECT_NEAR(actual.width(), expected.width(), tolerance);
    EXPECT_NEAR(actual.height(), expected.height(), tolerance);
}

TEST(TermWords, MarkupReadsAsWordsAndNumberedTerms) {
    struct Case {
        const char* markup;
        std::vector<TermWord> words;
    };
    const std::vector<Case> cases = {
        {"Keep [notes] and [open tasks], always.",
         {{"Keep", {}, ""},
          {"notes", 0, ""},
          {"and", {}, ""},
          {"open tasks", 1, ","},
          {"always.", {}, ""}}},
        {"", {}},
        {"    ", {}},
        {"one    two", {{"one", {}, ""}, {"two", {}, ""}}},
        // A "[" with no "]" after it is an ordinary character, and so is a "]" before any "[".
        {"a [b c", {{"a", {}, ""}, {"[b", {}, ""}, {"c", {}, ""}}},
        {"x] [y]", {{"x]", {}, ""}, {"y", 0, ""}}},
        // A space after the "]" ends the term; tabs belong to words.
        {"[t] .", {{"t", 0, ""}, {".", {}, ""}}},
        {"a\tb", {{"a\tb", {}, ""}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(termWords(QString::fromUtf8(c.markup)), c.words) << c.markup;
    }
}

TEST(FlowLines, ItemsBreakBeforeWhatDoesNotFit) {
    struct Case {
        const char* name;
        std::vector<FlowItem> items;
        std::optional<double> width;
        std::vector<std::vector<int>> lines;
        std::vector<double> widths;
    };
    const std::vector<Case> cases = {
        {"exactly the width still fits", {{40, 10}, {50, 10}}, 100, {{0, 1}}, {100}},
        {"one more point breaks", {{40, 10}, {51, 10}}, 100, {{0}, {1}}, {40, 51}},
        {"a wide item stands alone",
         {{20, 10}, {300, 10}, {20, 10}},
         100,
         {{0}, {1}, {2}},
         {20, 300, 20}},
        {"a wide first item is placed", {{300, 10}}, 100, {{0}}, {300}},
        {"no width: one line", {{200, 10}, {200, 10}, {200, 10}}, std::nullopt, {{0, 1, 2}}, {620}},
        {"no items: one empty line", {}, 100, {{}}, {0}},
    };
    for (const auto& c : cases) {
        const auto lines = flowLines(c.items, 10, c.width);
        ASSERT_EQ(lines.size(), c.lines.size()) << c.name;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(lines[i].items, c.lines[i]) << c.name;
            EXPECT_DOUBLE_EQ(lines[i].width, c.widths[i]) << c.name;
        }
    }
    const auto mixed = flowLines({{10, 12}, {10, 30}, {10, 5}}, 0, 20);
    EXPECT_EQ(mixed[0].height, 30);
    EXPECT_EQ(mixed[1].height, 5);
}

TEST(Tooltip, OpensBelowOnlyWithoutRoomAbove) {
    struct Case {
        bool edgeBottom;
        double headroom;
        double gap;
        bool below;
    };
    const std::vector<Case> cases = {
        {false, std::numeric_limits<double>::infinity(), 4, false},
        {false, 28, 4, false},
        {false, 27.9, 4, true},
        {false, 0, 9, true},
        {true, 500, 4, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tooltipOpensBelow(c.edgeBottom, c.headroom, c.gap), c.below) << c.headroom;
    }
}

TEST(Tooltip, WrappedBubbleIsAsWideAsItsWidestLine) {
    QFont font;
    font.setPixelSize(12);
    const QString longText =
        "A definition long enough to wrap onto several lines inside the bubble, which the "
        "reader sees while the pointer rests on the term.";
    const double wrapped = tooltipTextWidth(longText, font, 280);
    EXPECT_LE(wrapped, 280 + 2);
    EXPECT_GT(wrapped, 140);
    const double narrow = tooltipTextWidth("Short", font, 280);
    EXPECT_LT(narrow, 80);
    EXPECT_EQ(narrow, std::ceil(narrow - 2) + 2);
}

TEST(ShareLink, ShownWithoutHttpsOnly) {
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"https://torvane.app/s/abc", "torvane.app/s/abc"},
        {"http://torvane.app/s/abc", "http://torvane.app/s/abc"},
        {"https://a/?next=https://b", "a/?next=b"},
        {"", ""},
    };
    for (const auto& [url, shown] : cases) {
        EXPECT_EQ(shareLinkText(url), shown) << url;
    }
}

TEST(InlineErrorSource, FileNameAfterTheModuleAndTheLine) {
    EXPECT_EQ(feedbackSource("Torvane.Chat/ChatView.qml", 42), "ChatView.qml:42");
    EXPECT_EQ(feedbackSource("Kit/Sub/File.qml", 7), "Sub/File.qml:7");
    EXPECT_EQ(feedbackSource("Loose.qml", 1), "Loose.qml:1");
}

TEST(FaceGeometry, FitsTheDesignBoxOnTheBaseline) {
    const auto g = FaceGeometry::forMetrics(90, 80, 20);
    EXPECT_NEAR(g.scale, 0.123514, 1e-6);
    EXPECT_NEAR(g.size.width(), 56.32, 0.01);
    EXPECT_EQ(g.size.height(), 100);
    EXPECT_EQ(g.baseline, 80);
    // The design box's bottom lands on the baseline.
    EXPECT_NEAR(g.fromDesign().map(QPointF(0, 572)).y(), 80, 1e-9);
    EXPECT_NEAR(572 * g.scale, 70.65, 0.01);
    EXPECT_NEAR(FaceGeometry::forMetrics(22, 20, 5).scale, 0.030192, 1e-6);
}

TEST(FaceOutline, PartsAndPoses) {
    const auto g = designUnits();
    struct Case {
        double fold;
        std::optional<int> part;
        QRectF bounds;
    };
    const std::vector<Case> cases = {
        {0, 0, {85, 0, 89, 89}},    {0, 1, {282, 0, 89, 89}},
        {0, 2, {0, 116, 456, 456}}, {0, std::nullopt, {0, 0, 456, 572}},
        {1, 0, {85, 205, 89, 36}},  {1, 1, {282, 205, 89, 36}},
        {1, 2, {0, 268, 456, 304}},
    };
    for (const auto& c : cases) {
        expectRect(faceOutline(g, c.fold, c.part).boundingRect(), c.bounds);
    }
    // The ring's inner ellipse is a hole; the eyes are filled.
    const auto face = faceOutline(g, 0);
    EXPECT_FALSE(face.contains(QPointF(228, 344)));
    EXPECT_TRUE(face.contains(QPointF(228, 116 + 35)));
    EXPECT_TRUE(face.contains(QPointF(129.5, 44.5)));
    // Asleep the inner ellipse is (71.5, 339.5, 313, 161).
    const auto asleep = faceOutline(g, 1, 2);
    EXPECT_FALSE(asleep.contains(QPointF(228, 420)));
    EXPECT_TRUE(asleep.contains(QPointF(228, 300)));
}

TEST(LockOutline, TheFaceTurnsIntoAPadlock) {
    const auto g = designUnits();
    const QPointF legMiddle(129.5, 100);
    const QPointF apex(228, -54);
    struct Case {
        double time;
        bool leg;
        bool arch;
        double top;
    };
    const std::vector<Case> cases = {
        {-1, false, false, 0},
        {0, false, false, 0},
        {0.45, false, false, 0},
        // 0.8 s: the arch has turned 17.8 degrees: its stroke reaches y 44.5 - 98.5 sin 17.8
        // - 35.75.
        {0.8, true, false, -21.43},
        {1.05, true, true, -89.75},
        {1.1, true, true, -89.75},
        {5, true, true, -89.75},
    };
    for (const auto& c : cases) {
        const auto path = lockOutline(g, c.time);
        EXPECT_EQ(path.contains(legMiddle), c.leg) << c.time;
        EXPECT_EQ(path.contains(apex), c.arch) << c.time;
        EXPECT_NEAR(path.boundingRect().top(), c.top, 0.5) << c.time;
        EXPECT_NEAR(path.boundingRect().bottom(), 572, 0.5) << c.time;
        // The ring's hole stays a hole through the change.
        EXPECT_FALSE(path.contains(QPointF(228, 344))) << c.time;
    }
    // Half-way through the legs' growth the eyes are 80.25 wide.
    const auto mid = lockOutline(g, 0.625).boundingRect();
    EXPECT_NEAR(mid.top(), 44.5 - 80.25 / 2, 0.5);
    EXPECT_NEAR(lockPointSize(20), 22.02, 0.01);
    // A lock of cap height 20 is 20 tall from its shackle to its ring's bottom.
    const auto fitted = FaceGeometry::forMetrics(lockPointSize(20), 20, 5);
    EXPECT_NEAR(lockOutline(fitted, 1.1).boundingRect().height(), 20, 0.05);
}

TEST(MorningBriefDots, RiseByPairsFromTheTop) {
    const auto rest = briefDots(std::nullopt);
    ASSERT_EQ(rest.size(), 10u);
    for (const auto& d : rest) {
        EXPECT_DOUBLE_EQ(d.opacity, 1);
        EXPECT_NEAR(d.diameter, 71.2, 1e-9);
    }
    EXPECT_NEAR(rest[2].centre.x(), 543.28, 0.01);
    EXPECT_NEAR(rest[2].centre.y(), 344, 0.01);
    EXPECT_NEAR(rest[0].centre.x(), 325.43, 0.01);
    EXPECT_NEAR(rest[0].centre.y(), 44.15, 0.01);
    EXPECT_NEAR(rest[6].centre.x(), -27.07, 0.01);

    const auto start = briefDots(0.0);
    for (int i = 0; i < 10; ++i) {
        const bool top = i == 0 || i == 9;
        EXPECT_DOUBLE_EQ(start[i].opacity, top ? 1 : 0) << i;
        EXPECT_NEAR(start[i].diameter, top ? 71.2 : 35.6, 1e-9) << i;
        if (!top) {
            EXPECT_NEAR(std::hypot(start[i].centre.x() - 228, start[i].centre.y() - 344), 192.25,
                        1e-6);
        }
    }
    // Pair 2 (dots 2 and 7) at 0.29 s is half-way in time: m = 0.875.
    const auto mid = briefDots(0.29);
    EXPECT_NEAR(mid[2].opacity, 0.875, 1e-9);
    EXPECT_NEAR(mid[7].opacity, 0.875, 1e-9);
    // The bottom pair starts at 0.12 s; pair 1 rests from 0.5 s; all rest from 0.62 s.
    EXPECT_DOUBLE_EQ(briefDots(0.12)[4].opacity, 0);
    EXPECT_DOUBLE_EQ(briefDots(0.5)[1].opacity, 1);
    for (const auto& d : briefDots(briefRiseDuration)) {
        EXPECT_NEAR(d.opacity, 1, 1e-12);
    }
}

TEST(MorningBriefDots, FitCentresOnTheShorterSide) {
    const auto t = briefFit(QSizeF(40, 20));
    const auto centre = t.map(QPointF(228, 344));
    EXPECT_NEAR(centre.x(), 20, 1e-9);
    EXPECT_NEAR(centre.y(), 10, 1e-9);
    // The outermost reach of a dot at rest touches the shorter side's edges.
    EXPECT_NEAR(t.map(QPointF(228, 344 - 350.8816)).y(), 0, 1e-3);
    EXPECT_NEAR(briefFit(QSizeF(15, 15)).m11(), 0.02137, 1e-5);
}

TEST(FaceHop, AStopWaitsForTheRingToLand) {
    const std::vector<std::pair<double, double>> cases = {
        {0, 0.6}, {0.2, 0.4}, {0.6, 0}, {0.7, 0}, {3.25, 0.35}};
    for (const auto& [since, wait] : cases) {
        EXPECT_NEAR(hopLandingWait(since), wait, 1e-9) << since;
    }
}

TEST(FaceHop, PartsRiseInTurnEachSecond) {
    struct Case {
        double phase;
        double begin;
        double rise;
    };
    const std::vector<Case> cases = {
        {0, 0, 0},     {0.15, 0, 1},  {0.3, 0, 0},  {0.15, 0.15, 0}, {0.3, 0.15, 1}, {0.45, 0.3, 1},
        {0.6, 0.3, 0}, {0.8, 0.3, 0}, {1.15, 0, 1}, {0.075, 0, -1},  {0.225, 0, -1},
    };
    for (const auto& c : cases) {
        const double r = hopRise(c.phase, c.begin);
        if (c.rise < 0) {
            // Half-way up and half-way down are the same height, well past half: it eases out.
            EXPECT_GT(r, 0.6) << c.phase;
            EXPECT_NEAR(r, hopRise(0.3 - c.phase, 0), 1e-9) << c.phase;
        } else {
            EXPECT_NEAR(r, c.rise, 1e-9) << c.phase << " " << c.begin;
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

#include "KinestoKit/cursor/CursorMotionPath.h"

#include "tests/packages/KinestoKit/cursor/CandidateSupport.h"

#include <gtest/gtest.h>
#include <numbers>

using namespace kinesto;

namespace {

using std::numbers::pi;

// A straight segment with its controls at the thirds: it moves at an even speed.
CursorMotionSegment line(CursorPoint from, CursorPoint to) {
    CursorVector d = to - from;
    return {to, from + d / 3, from + (2.0 / 3.0) * d};
}

CursorMotionPath pathOf(CursorPoint start, std::vector<CursorMotionSegment> segments) {
    CursorMotionPath p;
    p.start = start;
    p.end = segments.empty() ? start : segments.back().end;
    p.segments = std::move(segments);
    return p;
}

void expectPoint(CursorPoint actual, CursorPoint expected, double tolerance = 1e-9) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
}

} // namespace

TEST(CursorMotionPath, SamplesSegmentsThatShareTheParameterEqually) {
    // A short first segment and a long second one still split [0, 1] in halves.
    CursorMotionPath p =
        pathOf({0, 0}, {{{100, 0}, {0, 100}, {100, 100}}, line({100, 0}, {1000, 0})});
    auto mid = p.sample(0.25); // segment 0 at s = 0.5
    expectPoint(mid.point, {50, 75});
    expectPoint(CursorPoint{mid.tangent.dx, mid.tangent.dy}, {1, 0});
    expectPoint(p.point(0.5), {100, 0}); // segment 1 at s = 0
    expectPoint(p.point(0.75), {550, 0});
    expectPoint(p.point(-3), {0, 0});
    expectPoint(p.point(7), {1000, 0});
    // The start tangent of the first segment points at its first control.
    auto t0 = p.tangent(0);
    EXPECT_NEAR(t0.dx, 0, 1e-12);
    EXPECT_NEAR(t0.dy, 1, 1e-12);

    CursorMotionPath empty = pathOf({3, 4}, {});
    expectPoint(empty.point(0.5), {3, 4});
    EXPECT_EQ(empty.tangent(0.5), (CursorVector{1, 0}));
    auto m = empty.measure(std::nullopt, 0.01, 24);
    EXPECT_EQ(m, (CursorMotionMeasurement{0, 0, 0, 0, true}));

    // A segment that does not move has no direction.
    CursorMotionPath still = pathOf({5, 5}, {{{5, 5}, {5, 5}, {5, 5}}});
    EXPECT_EQ(still.tangent(0.3), (CursorVector{0, 0}));
}

TEST(CursorMotionPath, ConstraintPointsLeaveOutTheStartAndKeepTheEnd) {
    CursorMotionPath two = pathOf({0, 0}, {line({0, 0}, {60, 0}), line({60, 0}, {60, 60})});
    auto points = two.sampledConstraintPoints(3);
    ASSERT_EQ(points.size(), 6u);
    expectPoint(points[0], {20, 0});
    expectPoint(points[2], {60, 0});
    expectPoint(points[5], {60, 60});
    CursorMotionPath one = pathOf({0, 0}, {line({0, 0}, {60, 0})});
    for (int k : {0, 1, -4}) {
        auto single = one.sampledConstraintPoints(k);
        ASSERT_EQ(single.size(), 1u) << k;
        expectPoint(single[0], {60, 0});
    }
}

TEST(CursorMotionPath, MeasuresLengthAndBending) {
    // A straight path's length is the distance between its ends, without bending.
    auto straight = CursorMotionPath::curved({0, 0}, {300, 400}, std::nullopt, 0);
    auto m = straight.measure(std::nullopt, 0.01, 24);
    EXPECT_NEAR(m.length, 500, 1e-9);
    EXPECT_NEAR(m.totalTurn, 0, 1e-12);
    EXPECT_TRUE(m.staysInBounds);

    // A right angle sampled twice per leg: headings 0, 0, π/2, π/2.
    CursorMotionPath corner = pathOf({0, 0}, {line({0, 0}, {100, 0}), line({100, 0}, {100, 100})});
    auto c = corner.measure(std::nullopt, 0.01, 2);
    EXPECT_NEAR(c.length, 200, 1e-9);
    EXPECT_NEAR(c.angleChangeEnergy, pi * pi / 4, 1e-12);
    EXPECT_NEAR(c.maxAngleChange, pi / 2, 1e-12);
    EXPECT_NEAR(c.totalTurn, pi / 2, 1e-12);

    // Heading π then just past −π is a small turn, not almost a full one.
    CursorMotionPath across =
        pathOf({0, 0}, {line({0, 0}, {-100, 0}), line({-100, 0}, {-200, -10})});
    auto a = across.measure(std::nullopt, 0.01, 1);
    EXPECT_NEAR(a.maxAngleChange, std::atan2(10.0, 100.0), 1e-12);

    // Steps of 0.05/24 are carried until they pass 0.01: points 5, 10, 15 and 20 are taken
    // and the last four steps, 0.0083 together, never are.
    auto tiny = CursorMotionPath::curved({0, 0}, {0.05, 0}, std::nullopt, 0);
    EXPECT_NEAR(tiny.measure(std::nullopt, 0.01, 24).length, 0.05 * 20 / 24, 1e-12);
}

TEST(CursorMotionPath, StaysInBoundsOnlyInsideTheGrownRectangle) {
    const CursorRect bounds{0, 0, 100, 100};
    struct Case {
        CursorPoint start, end;
        bool inside;
    } cases[] = {
        {{-20, 50}, {50, 50}, true},    // the grown minimum edge is inside
        {{-20.5, 50}, {50, 50}, false}, // a start outside never recovers
        {{50, 50}, {120, 50}, false},   // the grown maximum edge is outside
        {{50, 50}, {119.9, 119.9}, true},
    };
    for (const auto& c : cases) {
        auto p = CursorMotionPath::curved(c.start, c.end, std::nullopt, 0);
        EXPECT_EQ(p.measure(bounds, 0.01, 24).staysInBounds, c.inside)
            << c.start.x << "," << c.start.y << " → " << c.end.x << "," << c.end.y;
    }
}

TEST(CursorMotionPath, GentleCurveBendsByTheDirectionAndScale) {
    // 100 points to the right: magnitude clamp(22, 28, 110) = 28 along the normal (0, 1).
    auto right = CursorMotionPath::curved({0, 0}, {100, 0}, std::nullopt, 1);
    ASSERT_EQ(right.segments.size(), 1u);
    expectPoint(right.segments[0].control1, {18, 28});
    expectPoint(right.segments[0].control2, {80, 13.44});
    EXPECT_EQ(right.startControl, right.segments[0].control1);
    EXPECT_EQ(right.endControl, right.segments[0].control2);
    EXPECT_FALSE(right.arc);
    EXPECT_EQ(right.curveScale, 1);

    auto flipped = CursorMotionPath::curved({0, 0}, {100, 0}, -1.0, 1);
    expectPoint(flipped.segments[0].control1, {18, -28});
    // Leftwards the normal turns round and so does the default sign: the bend keeps its side.
    auto left = CursorMotionPath::curved({100, 0}, {0, 0}, std::nullopt, 1);
    expectPoint(left.segments[0].control1, {82, 28});
    // A long move reaches the 110-point cap; the vertical fraction differs from the
    // horizontal one.
    auto down = CursorMotionPath::curved({0, 0}, {0, 1000}, std::nullopt, 0.5);
    expectPoint(down.segments[0].control1, {-55, 100});
    expectPoint(down.segments[0].control2, {-26.4, 960});
    // A negative scale is a straight path.
    auto none = CursorMotionPath::curved({0, 0}, {90, 0}, std::nullopt, -2);
    expectPoint(none.segments[0].control1, {30, 0});
    EXPECT_EQ(none.curveScale, 0);
}

TEST(OfficialCursorMotionModel, BuildsTwentyCandidatesInOrder) {
    auto candidates = OfficialCursorMotionModel::makeCandidates({0, 0}, {100, 0}, std::nullopt);
    ASSERT_EQ(candidates.size(), 20u);
    EXPECT_EQ(candidates[0].identifier, "base-full-guide");
    EXPECT_EQ(candidates[1].identifier, "base-scaled-guide");
    EXPECT_EQ(candidates[2].identifier, "a0.55-b0.65-positive");
    EXPECT_EQ(candidates[3].identifier, "a0.55-b0.65-negative");
    EXPECT_EQ(candidates[4].identifier, "a0.55-b1.00-positive");
    EXPECT_EQ(candidates[19].identifier, "a1.05-b1.35-negative");
    EXPECT_EQ(candidates[0].kind, CursorMotionKind::base);
    EXPECT_FALSE(candidates[0].tableAScale);
    EXPECT_EQ(candidates[19].kind, CursorMotionKind::arched);
    EXPECT_EQ(candidates[19].side, -1);
    EXPECT_EQ(candidates[19].tableAScale, 1.05);
    EXPECT_EQ(candidates[19].tableBScale, 1.35);
    EXPECT_EQ(candidates[19].path.segments.size(), 2u);
    EXPECT_EQ(candidates[1].path.curveScale, 0.65);

    // Without bounds the handles are the extents: 48 each for a 100-point move, along the
    // guide turned into the travel's basis.
    const CursorVector g = OfficialCursorMotionModel::guideVectorInLocalBasis;
    expectPoint(*candidates[0].path.startControl, {48 * g.dx, 48 * g.dy});
    expectPoint(*candidates[0].path.endControl, {100 - 48 * g.dx, -48 * g.dy});
    expectPoint(*candidates[1].path.startControl, {31.2 * g.dx, 31.2 * g.dy});

    // Scores follow the weights, plus 45 for a path that leaves the bounds grown by 20.
    auto bounded =
        OfficialCursorMotionModel::makeCandidates({0, 0}, {100, 0}, CursorRect{-20, -60, 140, 80});
    int out = 0;
    for (const auto& list : {candidates, bounded}) {
        for (const auto& c : list) {
            const auto& m = c.measurement;
            double expected = 320 * std::max(m.length / 100 - 1, 0.0) + 140 * m.angleChangeEnergy +
                              180 * m.maxAngleChange + 18 * m.totalTurn +
                              (m.staysInBounds ? 0 : 45);
            EXPECT_NEAR(c.score, expected, 1e-9) << c.identifier;
            out += !m.staysInBounds;
        }
    }
    EXPECT_GT(out, 0);
    EXPECT_LT(out, 20);
}

TEST(OfficialCursorMotionModel, HandlesStopAtTheBounds) {
    // From (10, 50) along the guide (−0.695, 0.719), the left edge is 14.4 points away: the
    // first handle ends on it. The move is 180 long: extents 75.5 and 162.
    const CursorRect bounds{0, 0, 200, 100};
    auto c = OfficialCursorMotionModel::makeCandidates({10, 50}, {190, 50}, bounds);
    const CursorVector g = OfficialCursorMotionModel::guideVectorInLocalBasis;
    const double toEdge = 10 / -g.dx;
    expectPoint(*c[0].path.startControl, {0, 50 + toEdge * g.dy});
    // From the end backwards along the guide the right edge comes first, 14.4 points away.
    expectPoint(*c[0].path.endControl, {200, 50 - toEdge * g.dy});
}

TEST(OfficialCursorMotionModel, StartEqualToEndCollapses) {
    auto c = OfficialCursorMotionModel::makeCandidates({40, 40}, {40, 40}, std::nullopt);
    ASSERT_EQ(c.size(), 20u);
    EXPECT_EQ(c[0].path.tangent(0.5), (CursorVector{0, 0}));
    expectPoint(c[0].path.point(0.5), {40, 40});
    // The arcs swing along x: tangent (1, 0), arc size 38, arc point on the start.
    const auto& arched = c[2]; // b = 0.65
    expectPoint(*arched.path.arc, {40, 40});
    expectPoint(*arched.path.arcIn, {40 - 38 * 0.65, 40});
    expectPoint(*arched.path.arcOut, {40 + 38 * 0.65, 40});
}

TEST(OfficialCursorMotionModel, ChoosesInBoundsLowestScoreThenIdentifier) {
    const auto make = kinesto::testing::candidate;
    struct Case {
        const char* name;
        std::vector<CursorMotionCandidate> pool;
        std::optional<std::string> best;
    } cases[] = {
        {"lowest", {make("x", 5, true), make("y", 3, true), make("z", 4, true)}, "y"},
        {"in bounds first", {make("x", 1, false), make("y", 9, true)}, "y"},
        {"none in bounds", {make("x", 8, false), make("y", 2, false)}, "y"},
        {"tie by identifier",
         {make("a0.55-b0.65-positive", 7, true), make("a0.55-b0.65-negative", 7, true)},
         "a0.55-b0.65-negative"},
        {"empty", {}, std::nullopt},
    };
    for (const auto& c : cases) {
        auto best = OfficialCursorMotionModel::chooseBestCandidate(c.pool);
        ASSERT_EQ(best.has_value(), c.best.has_value()) << c.name;
        if (best) {
            EXPECT_EQ(best->identifier, *c.best) << c.name;
        }
    }
    // Of exact equals the first stays.
    std::vector<CursorMotionCandidate> twins{make("t", 1, true), make("t", 1, true)};
    twins[1].side = 1;
    EXPECT_EQ(OfficialCursorMotionModel::chooseBestCandidate(twins)->side, 0);
}

TEST(OfficialCursorMotionModel, TravelTimeIgnoresTheMove) {
    auto shortMove = CursorMotionPath::curved({0, 0}, {5, 0}, std::nullopt, 1);
    auto longMove = CursorMotionPath::curved({0, 0}, {3000, 0}, std::nullopt, 1);
    double a = OfficialCursorMotionModel::calibratedTravelDuration(
        5, shortMove.measure(std::nullopt, 0.01, 24));
    double b = OfficialCursorMotionModel::calibratedTravelDuration(
        3000, longMove.measure(std::nullopt, 0.01, 24));
    EXPECT_EQ(a, b);
    EXPECT_NEAR(a, 343.0 / 240.0, 1e-9);
}

TEST(CursorMotionKind, Texts) {
    EXPECT_EQ(toString(CursorMotionKind::base), "base");
    EXPECT_EQ(cursorMotionKind("arched"), CursorMotionKind::arched);
    EXPECT_FALSE(cursorMotionKind("Arched"));
    EXPECT_EQ(cursorIdentifier(1.005), "1.00"); // the binary value lies below 1.005
    EXPECT_EQ(cursorIdentifier(0.655), "0.66");
}

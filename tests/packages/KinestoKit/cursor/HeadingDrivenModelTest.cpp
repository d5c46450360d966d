#include "KinestoKit/cursor/HeadingDrivenCursorMotionModel.h"

#include <gtest/gtest.h>

using namespace kinesto;
namespace model = HeadingDrivenCursorMotionModel;

TEST(HeadingDrivenModel, StraightMoveWithAlignedHeadings) {
    // 400 points to the right, setting off and arriving along the travel: no turn or
    // arrival demand, so the direct shapes carry nothing but their bias.
    auto c = model::makeCandidates({0, 0}, {400, 0}, std::nullopt, {1, 0}, {5, 0});
    ASSERT_EQ(c.size(), 10u);
    const char* ids[] = {"direct-tight",        "direct-soft",         "turn-primary-tight",
                         "turn-primary-wide",   "brake-primary-tight", "brake-primary-wide",
                         "orbit-primary-tight", "orbit-primary-wide",  "turn-secondary",
                         "brake-secondary"};
    const int sides[] = {0, 0, 1, 1, 1, 1, 1, 1, -1, -1};
    for (std::size_t i = 0; i < 10; ++i) {
        EXPECT_EQ(c[i].identifier, ids[i]);
        EXPECT_EQ(c[i].side, sides[i]) << ids[i];
        EXPECT_EQ(c[i].kind, i < 2 ? CursorMotionKind::base : CursorMotionKind::arched);
        EXPECT_FALSE(c[i].tableAScale);
    }
    // direct-tight: flow offset 400·0.12·0.18 = 8.64; reaches 0.2624·400·0.9 + 8.64·0.02 and
    // 0.1596·400·0.86 − 8.64·0.02, straight along the line; arc 20 (its floor).
    const auto& tight = c[0].path.segments.at(0);
    EXPECT_NEAR(tight.control1.x, 94.6368, 1e-9);
    EXPECT_NEAR(tight.control1.y, 0, 1e-12);
    EXPECT_NEAR(tight.control2.x, 400 - 54.7296, 1e-9);
    EXPECT_NEAR(c[0].path.curveScale, 20 * 0.12, 1e-12);
    EXPECT_NEAR(c[0].score, 18, 1e-9);
    EXPECT_NEAR(c[1].score, 24, 1e-9);
    EXPECT_EQ(model::chooseBestCandidate(c)->identifier, "direct-tight");
    // Every sided shape pays 90 for leaving a direct line, besides its bias of 40 or more.
    for (std::size_t i = 2; i < 10; ++i) {
        EXPECT_GT(c[i].score, 90 + 40) << ids[i];
    }
}

TEST(HeadingDrivenModel, PreferredSide) {
    struct Case {
        const char* name;
        CursorPoint end;
        CursorVector startForward, endForward;
        int side;
    } cases[] = {
        {"right, along", {400, 0}, {1, 0}, {1, 0}, 1},
        {"left, along", {-400, 0}, {-1, 0}, {-1, 0}, -1},
        {"down, along", {0, 400}, {0, 1}, {0, 1}, -1},
        {"up, along", {0, -400}, {0, -1}, {0, -1}, 1},
        {"setting off upwards to the right", {400, 0}, {0, -1}, {1, 0}, 1},
        {"setting off downwards to the right", {400, 0}, {0, 1}, {1, 0}, -1},
        {"arriving downwards", {400, 0}, {1, 0}, {0, 1}, -1},
        {"no headings", {400, 10}, {0, 0}, {0, 0}, 1},
        {"steep, no headings", {100, -300}, {0, 0}, {0, 0}, 1},
    };
    for (const auto& c : cases) {
        auto candidates =
            model::makeCandidates({0, 0}, c.end, std::nullopt, c.startForward, c.endForward);
        EXPECT_EQ(candidates[2].side, c.side) << c.name;
        EXPECT_EQ(candidates[8].side, -c.side) << c.name;
    }
}

TEST(HeadingDrivenModel, ArcGrowsWithDistance) {
    // turn-primary-tight bends by P·0.46, P = max(20, 0.1552·d·T·(0.56·F + 0.68)) with
    // T = 0.9 + 0.3·F and F = clamp((d − 180) ÷ 540, 0, 1).
    struct Case {
        double distance;
        double curveScale;
    } cases[] = {
        {100, 20 * 0.46},                                        // F = 0, P at its floor
        {450, 0.1552 * 450 * 1.05 * (0.56 * 0.5 + 0.68) * 0.46}, // F = 0.5
        {720, 0.1552 * 720 * 1.2 * 1.24 * 0.46},                 // F = 1
        {1000, 0.1552 * 1000 * 1.2 * 1.24 * 0.46},
        {10, 9.6 * 0.46}, // the floor of 20 gives way to 0.96 of the distance
    };
    for (const auto& c : cases) {
        auto candidates =
            model::makeCandidates({0, 0}, {c.distance, 0}, std::nullopt, {1, 0}, {1, 0});
        EXPECT_NEAR(candidates[2].path.curveScale, c.curveScale, 1e-9) << c.distance;
    }
    // Reaches never fall below 12 points: a 10-point move's first control is 12 along.
    auto tiny = model::makeCandidates({0, 0}, {10, 0}, std::nullopt, {1, 0}, {1, 0});
    EXPECT_NEAR(tiny[0].path.segments[0].control1.x, 12, 1e-9);
    EXPECT_NEAR(tiny[0].path.segments[0].control2.x, 10 - 12, 1e-9);
}

TEST(HeadingDrivenModel, PathsOutOfBoundsPayNinety) {
    auto free = model::makeCandidates({100, 100}, {500, 300}, std::nullopt, {-1, -1}, {-1, -1});
    auto boxed = model::makeCandidates({100, 100}, {500, 300}, CursorRect{2000, 2000, 10, 10},
                                       {-1, -1}, {-1, -1});
    ASSERT_EQ(free.size(), boxed.size());
    for (std::size_t i = 0; i < free.size(); ++i) {
        EXPECT_EQ(free[i].path, boxed[i].path);
        EXPECT_FALSE(boxed[i].measurement.staysInBounds);
        EXPECT_NEAR(boxed[i].score - free[i].score, 90, 1e-9) << free[i].identifier;
    }
    // With a screen around the move only the shapes that swing off it pay.
    auto screen = model::makeCandidates({100, 100}, {500, 300}, CursorRect{0, 0, 1440, 900},
                                        {-1, -1}, {-1, -1});
    for (std::size_t i = 0; i < free.size(); ++i) {
        EXPECT_NEAR(screen[i].score - free[i].score, screen[i].measurement.staysInBounds ? 0 : 90,
                    1e-9);
    }
}

TEST(HeadingDrivenModel, SignedAngle) {
    EXPECT_NEAR(model::signedAngle({1, 0}, {0, 1}), std::numbers::pi / 2, 1e-12);
    EXPECT_NEAR(model::signedAngle({1, 0}, {0, -1}), -std::numbers::pi / 2, 1e-12);
    EXPECT_EQ(model::signedAngle({0, 0}, {0, 1}), 0);
}

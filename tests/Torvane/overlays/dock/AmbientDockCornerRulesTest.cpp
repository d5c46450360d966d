// Moving the dock between corners without a window: the grip, the magnet, the release
// velocity, the corner a release aims at, and the placement remembered per set of screens in
// a preferences file of the test's own.

#include "Torvane/overlays/dock/AmbientDockCornerRules.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace torvane::overlays;
using namespace torvane::overlays::AmbientDockCornerRules;
using torvane::identity::UserDefaults;
using C = AmbientDockCorner;

namespace {

const DisplayScreen leftScreen{{0, 0, 1440, 900}, {0, 0, 1440, 900}, 11, "AAAA-LEFT", "DP-1"};
const DisplayScreen rightScreen{{1440, 0, 1920, 1080}, {1440, 0, 1920, 1080}, 22, "", "DP-2"};
const Size rail{52, 200};

void expectNear(Point actual, Point expected, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-9) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-9) << what;
}

TEST(AmbientDockCornerRulesTest, GripKeepsThePointerInsideTheRailAndGlidesBack) {
    const Point resting{1372, 684};
    struct Case {
        const char* what;
        double width;
        double pointerX;
        double originX;
        double offsetX;
    };
    const Case cases[] = {
        {"3 pt from the right edge", 52, 1372 + 49, 1381, -9},
        {"in the middle", 52, 1398, 1372, 0},
        {"3 pt from the left edge", 52, 1375, 1363, 9},
        {"a rail narrower than 24 pt", 20, 1380, 1368, 4},
    };
    for (const auto& c : cases) {
        const auto grip = gripStart(resting, c.width, {c.pointerX, 700});
        EXPECT_EQ(grip.downOrigin, (Point{c.originX, resting.y})) << c.what;
        EXPECT_EQ(grip.gripOffset, (Point{c.offsetX, 0})) << c.what;
    }

    // Holding still after a press 3 pt from the right edge, far from any corner's pull: the
    // rail starts where it rested and glides right with a cubic ease-out, done at 0.2 s.
    const Point down{700, 400};
    const auto grip = gripStart({600, 300}, 52, {649, 400});
    const struct {
        double elapsed;
        double x;
    } glide[] = {{0, 600}, {0.1, 609 - 9 * 0.125}, {0.2, 609}, {1.5, 609}};
    for (const auto& g : glide) {
        EXPECT_NEAR(
            dragOrigin(grip.downOrigin, {649, 400}, {649, 400}, grip.gripOffset, g.elapsed, {}).x,
            g.x, 1e-9)
            << g.elapsed;
    }
    // Moving carries the rail with the pointer.
    expectNear(dragOrigin({600, 300}, down, {650, 380}, {0, 0}, 1, {}), {550, 280}, "moved");
}

TEST(AmbientDockCornerRulesTest, MagnetPullsWithinNinetyPointsOfTheNearestCorner) {
    const std::vector<CornerSlot> corners{
        {{1, C::topLeft}, {100, 100, 52, 200}},
        {{1, C::topRight}, {400, 100, 52, 200}},
    };
    struct Case {
        const char* what;
        Point p;
        Point pulled;
    };
    const Case cases[] = {
        {"45 pt away: a quarter of the way", {145, 100}, {145 - 0.25 * 45, 100}},
        {"on the corner", {100, 100}, {100, 100}},
        {"90 pt away: no pull", {190, 100}, {190, 100}},
        {"beyond", {250, 100}, {250, 100}},
        // 30 pt: u = 2/3, 0.5 × smoothstep = 10/27 of the way.
        {"nearer the second", {370, 100}, {370 + 30.0 * 10 / 27, 100}},
    };
    for (const auto& c : cases) {
        expectNear(pulledTowardCorner(c.p, corners), c.pulled, c.what);
    }
    // Just inside the radius the pull is slight but there.
    const auto near = pulledTowardCorner({189, 100}, corners);
    EXPECT_LT(near.x, 189);
    EXPECT_GT(near.x, 188.9);
    expectNear(pulledTowardCorner({145, 100}, {}), {145, 100}, "no slots");
    // Equally near two corners: the earlier one pulls.
    const std::vector<CornerSlot> pair{{{1, C::topLeft}, {100, 100, 52, 200}},
                                       {{1, C::topRight}, {180, 100, 52, 200}}};
    EXPECT_LT(pulledTowardCorner({140, 100}, pair).x, 140);
}

TEST(AmbientDockCornerRulesTest, ReleaseVelocityOverTheLastTenthOfASecond) {
    struct Case {
        const char* what;
        std::vector<PointerSample> samples;
        double now;
        Point velocity;
    };
    const Case cases[] = {
        {"steady leftward drag",
         {{1.00, {500, 300}}, {1.05, {450, 300}}, {1.10, {400, 300}}},
         1.10,
         {-1000, 0}},
        {"old samples left out",
         {{0.50, {900, 900}}, {1.02, {500, 300}}, {1.10, {500, 380}}},
         1.10,
         {0, 1000}},
        {"one sample", {{1.0, {1, 1}}}, 1.0, {0, 0}},
        {"spanning 5 ms", {{1.0, {0, 0}}, {1.005, {50, 0}}}, 1.005, {0, 0}},
        {"all too old", {{0.5, {0, 0}}, {0.6, {100, 0}}}, 1.0, {0, 0}},
    };
    for (const auto& c : cases) {
        expectNear(pointerVelocity(c.samples, c.now), c.velocity, c.what);
    }
    std::vector<PointerSample> kept{{0.8, {}}, {0.95, {}}, {1.0, {}}};
    trimSamples(kept, 1.0);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].time, 0.95);
}

TEST(AmbientDockCornerRulesTest, ReleaseAimsAtACornerOfTheScreenUnderTheRail) {
    const std::vector<DisplayScreen> screens{leftScreen, rightScreen};
    struct Case {
        const char* what;
        Rect frame;
        Point velocity;
        AmbientDockPlacement placement;
    };
    const Case cases[] = {
        {"dropped right of the middle, low", {900, 600, 52, 200}, {0, 0}, {11, C::bottomRight}},
        {"dropped left of the middle, high", {300, 100, 52, 200}, {0, 0}, {11, C::topLeft}},
        // 400 pt further left than its centre at x 926: past the middle at 720.
        {"thrown left at 2000 pt/s", {900, 600, 52, 200}, {-2000, 0}, {11, C::bottomLeft}},
        {"thrown left, not far enough", {1100, 600, 52, 200}, {-2000, 0}, {11, C::bottomRight}},
        {"thrown hard toward the other screen stays",
         {1300, 100, 52, 200},
         {9000, 0},
         {11, C::topRight}},
        {"on the second screen", {2000, 700, 52, 200}, {0, 0}, {22, C::bottomLeft}},
        {"off every screen: the nearest", {3500, -400, 52, 200}, {0, 0}, {22, C::topRight}},
    };
    for (const auto& c : cases) {
        const auto slot = aim(c.frame, c.velocity, screens, rail);
        ASSERT_TRUE(slot) << c.what;
        EXPECT_EQ(slot->placement, c.placement)
            << c.what << ": " << rawValue(slot->placement.corner);
        EXPECT_EQ(slot->frame.width, 52) << c.what;
    }
    EXPECT_EQ(aim({0, 0, 52, 200}, {}, {}, rail), std::nullopt);

    const auto all = cornerSlots(screens, rail);
    ASSERT_EQ(all.size(), 8u);
    EXPECT_EQ(all[0], (CornerSlot{{11, C::topLeft}, {16, 16, 52, 200}}));
    EXPECT_EQ(all[7], (CornerSlot{{22, C::bottomRight}, {3292, 864, 52, 200}}));
}

TEST(AmbientDockCornerRulesTest, DisplaySetKeyIgnoresOrderAndNumbersScreensWithoutIdentifier) {
    EXPECT_EQ(displayIdentifier(leftScreen), "AAAA-LEFT");
    EXPECT_EQ(displayIdentifier(rightScreen), "22");
    EXPECT_EQ(displaySetKey({leftScreen, rightScreen}), "22,AAAA-LEFT");
    EXPECT_EQ(displaySetKey({rightScreen, leftScreen}), "22,AAAA-LEFT");
    EXPECT_EQ(displaySetKey({leftScreen}), "AAAA-LEFT");
    EXPECT_EQ(displaySetKey({}), "");
}

class AmbientDockPlacementMemoryTest : public ::testing::Test {
protected:
    QTemporaryDir dir_;
    QString path() const { return dir_.filePath(QStringLiteral("defaults.ini")); }
};

TEST_F(AmbientDockPlacementMemoryTest, FirstLaunchRestsBottomRightOnTheMainScreenAndSavesIt) {
    {
        UserDefaults defaults(path());
        AmbientDockPlacementMemory memory(defaults);
        EXPECT_EQ(memory.currentPlacement({leftScreen, rightScreen}, rightScreen,
                                          {0, C::bottomRight}, false),
                  (AmbientDockPlacement{22, C::bottomRight}));
        EXPECT_EQ(defaults.string(AmbientDockPlacementMemory::displayUUIDKey), "22");
        EXPECT_EQ(defaults.string(AmbientDockPlacementMemory::cornerKey), "bottomRight");
    }
    // Read back by the next launch: the set's entry wins over the model's placement.
    UserDefaults defaults(path());
    AmbientDockPlacementMemory memory(defaults);
    EXPECT_EQ(memory.setups().at("22,AAAA-LEFT"), (std::vector<std::string>{"22", "bottomRight"}));
    EXPECT_EQ(
        memory.currentPlacement({rightScreen, leftScreen}, leftScreen, {11, C::topLeft}, false),
        (AmbientDockPlacement{22, C::bottomRight}));
    // Unless the placement is locked while its screen is there.
    EXPECT_EQ(
        memory.currentPlacement({rightScreen, leftScreen}, leftScreen, {11, C::topLeft}, true),
        (AmbientDockPlacement{11, C::topLeft}));
}

TEST_F(AmbientDockPlacementMemoryTest, UnplugFallsBackAndPluggingBackRestores) {
    UserDefaults defaults(path());
    AmbientDockPlacementMemory memory(defaults);
    const std::vector<DisplayScreen> both{leftScreen, rightScreen};
    memory.save({22, C::topLeft}, both);

    // The right screen goes: no entry for the left alone, the saved display is gone, so the
    // saved corner on the main screen, saved for that set.
    EXPECT_EQ(memory.currentPlacement({leftScreen}, leftScreen, {22, C::topLeft}, false),
              (AmbientDockPlacement{11, C::topLeft}));
    EXPECT_EQ(memory.setups().at("AAAA-LEFT"), (std::vector<std::string>{"AAAA-LEFT", "topLeft"}));
    // The user moves it there; plugging back restores the two-screen placement.
    memory.save({11, C::bottomLeft}, {leftScreen});
    EXPECT_EQ(memory.currentPlacement(both, leftScreen, {11, C::bottomLeft}, false),
              (AmbientDockPlacement{22, C::topLeft}));
    EXPECT_EQ(memory.currentPlacement({leftScreen}, leftScreen, {22, C::topLeft}, false),
              (AmbientDockPlacement{11, C::bottomLeft}));
    // A set never seen keeps the model's placement while its screen is there, and records it.
    const DisplayScreen third{{0, 900, 800, 600}, {0, 900, 800, 600}, 33, "THIRD", "HDMI-1"};
    EXPECT_EQ(memory.currentPlacement({leftScreen, third}, leftScreen, {33, C::topRight}, false),
              (AmbientDockPlacement{33, C::topRight}));
    EXPECT_EQ(memory.setups().at("AAAA-LEFT,THIRD"),
              (std::vector<std::string>{"THIRD", "topRight"}));
    EXPECT_EQ(memory.currentPlacement({}, std::nullopt, {33, C::topRight}, false), std::nullopt);
}

TEST_F(AmbientDockPlacementMemoryTest, StoredValuesOfTheWrongShapeCountAsNothing) {
    struct Case {
        const char* what;
        std::function<void(UserDefaults&)> store;
        AmbientDockPlacement placed;
    };
    const Case cases[] = {
        {"setups not a map",
         [](UserDefaults& d) { d.set(AmbientDockPlacementMemory::setupsKey, "AAAA-LEFT"); },
         {11, C::bottomRight}},
        {"an entry of three texts is skipped",
         [](UserDefaults& d) {
             d.setValue(AmbientDockPlacementMemory::setupsKey,
                        QVariantMap{{"AAAA-LEFT", QStringList{"AAAA-LEFT", "topLeft", "x"}}});
         },
         {11, C::bottomRight}},
        {"an entry with an unknown corner is skipped",
         [](UserDefaults& d) {
             d.setValue(AmbientDockPlacementMemory::setupsKey,
                        QVariantMap{{"AAAA-LEFT", QStringList{"AAAA-LEFT", "TopLeft"}}});
         },
         {11, C::bottomRight}},
        {"an unknown saved corner is no saved placement",
         [](UserDefaults& d) {
             d.set(AmbientDockPlacementMemory::displayUUIDKey, "AAAA-LEFT");
             d.set(AmbientDockPlacementMemory::cornerKey, "left");
         },
         {11, C::bottomRight}},
        {"a saved placement is used on its screen",
         [](UserDefaults& d) {
             d.set(AmbientDockPlacementMemory::displayUUIDKey, "AAAA-LEFT");
             d.set(AmbientDockPlacementMemory::cornerKey, "topRight");
         },
         {11, C::topRight}},
        {"an older version's display number is read once",
         [](UserDefaults& d) {
             d.setInteger(AmbientDockPlacementMemory::displayKey, 11);
             d.set(AmbientDockPlacementMemory::cornerKey, "bottomLeft");
         },
         {11, C::bottomLeft}},
        {"an older number out of range is nothing",
         [](UserDefaults& d) {
             d.setInteger(AmbientDockPlacementMemory::displayKey, -4);
             d.set(AmbientDockPlacementMemory::cornerKey, "bottomLeft");
         },
         {11, C::bottomRight}},
    };
    for (const auto& c : cases) {
        QTemporaryDir dir;
        UserDefaults defaults(dir.filePath(QStringLiteral("d.ini")));
        c.store(defaults);
        AmbientDockPlacementMemory memory(defaults);
        // The model's placement names a screen that is gone, so the fallback shows.
        EXPECT_EQ(memory.currentPlacement({leftScreen}, leftScreen, {99, C::topLeft}, false),
                  c.placed)
            << c.what;
    }
}

} // namespace

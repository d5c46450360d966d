// The scripted screens: the list, the main screen, the lookup by display number, and a change
// reported exactly when the script alters what a reader would see.

#include "platform/windows/DisplayScreens.h"

#include <gtest/gtest.h>

using namespace torvane::platform::windows;

namespace {

const DisplayScreen laptop{{0, 0, 1440, 900}, {0, 25, 1440, 875}, 41, "laptop", "eDP-1"};
const DisplayScreen desk{{1440, 0, 2560, 1440}, {1440, 0, 2560, 1440}, 42, "desk", "DP-1"};

TEST(SimulatedDisplayScreensTest, ListsScriptedScreensWithTheirMainOne) {
    SimulatedDisplayScreens none;
    EXPECT_TRUE(none.screens().empty());
    EXPECT_EQ(none.mainScreen(), std::nullopt);
    EXPECT_EQ(none.screenNumbered(0), std::nullopt);

    struct Case {
        std::optional<std::size_t> mainIndex;
        DisplayScreen main;
    };
    for (const auto& c :
         {Case{0, laptop}, Case{1, desk}, Case{std::nullopt, laptop}, Case{5, laptop}}) {
        SimulatedDisplayScreens screens({laptop, desk}, c.mainIndex);
        EXPECT_EQ(screens.mainScreen(), c.main);
        EXPECT_EQ(screens.screenNumbered(42), desk);
        EXPECT_EQ(screens.screenNumbered(7), std::nullopt);
    }
}

TEST(SimulatedDisplayScreensTest, ReportsOnlyChangesThatAlterTheList) {
    SimulatedDisplayScreens screens({laptop}, 0);
    int changes = 0;
    QObject::connect(&screens, &DisplayScreens::screensChanged, [&] { ++changes; });

    screens.setScreens({laptop}, 0);
    EXPECT_EQ(changes, 0) << "the same list again";
    screens.setScreens({laptop, desk}, 0);
    EXPECT_EQ(changes, 1) << "a screen plugged in";
    screens.setScreens({laptop, desk}, 1);
    EXPECT_EQ(changes, 2) << "another main screen";
    screens.setVisibleFrame(41, {0, 0, 1440, 900});
    EXPECT_EQ(changes, 3) << "the top panel left";
    EXPECT_EQ(screens.screenNumbered(41)->visibleFrame,
              (torvane::platform::ax::Rect{0, 0, 1440, 900}));
    screens.setVisibleFrame(41, {0, 0, 1440, 900});
    screens.setVisibleFrame(99, {0, 0, 10, 10});
    EXPECT_EQ(changes, 3) << "no change, and an unknown screen";
    screens.setScreens({}, 0);
    EXPECT_EQ(changes, 4) << "every screen gone";
    EXPECT_EQ(screens.mainScreen(), std::nullopt);
}

} // namespace

// Two screens side by side as Qt gives them under QT_SCALE_FACTOR: each origin in the display's
// pixels, each size in points. The left one at scale 2 (2880 × 1800 pixels), the right one at 1.5.
TEST(ScreenPixelsTest, APixelBecomesAPointOfItsScreenAndBack) {
    const std::vector<ScreenScale> screens{{QRect(0, 0, 1440, 900), 2},
                                           {QRect(2880, 0, 1600, 1000), 1.5}};
    struct Case {
        QPointF pixels;
        QPointF points;
    };
    for (const auto& c : {
             Case{{0, 0}, {0, 0}},
             Case{{200, 100}, {100, 50}},
             Case{{2879, 1799}, {1439.5, 899.5}},
             // The right screen keeps its origin in pixels.
             Case{{2880, 0}, {2880, 0}},
             Case{{2880 + 300, 150}, {2880 + 200, 100}},
             // Above the left screen: by the nearest screen.
             Case{{100, -40}, {50, -20}},
         }) {
        EXPECT_EQ(pointsFromPixels(c.pixels, screens), c.points)
            << c.pixels.x() << "," << c.pixels.y();
        EXPECT_EQ(pixelsFromPoints(c.points, screens), c.pixels)
            << c.points.x() << "," << c.points.y();
    }
    // A box goes by the screen of its centre, its size scaled with it.
    EXPECT_EQ(pointsFromPixels(QRectF(200, 100, 40, 20), screens), QRectF(100, 50, 20, 10));
    EXPECT_EQ(pointsFromPixels(QRectF(2880 + 300, 150, 30, 15), screens),
              QRectF(2880 + 200, 100, 20, 10));
    EXPECT_EQ(pixelsFromPoints(QRectF(100, 50, 20, 10), screens), QRectF(200, 100, 40, 20));
    EXPECT_EQ(pixelsFromPoints(QRectF(2880 + 200, 100, 20, 10), screens),
              QRectF(2880 + 300, 150, 30, 15));
    // Without screens, or at scale 1, nothing changes.
    EXPECT_EQ(pointsFromPixels(QPointF(321, 123), {}), QPointF(321, 123));
    EXPECT_EQ(pointsFromPixels(QPointF(321, 123), {{QRect(0, 0, 800, 600), 1}}), QPointF(321, 123));
}

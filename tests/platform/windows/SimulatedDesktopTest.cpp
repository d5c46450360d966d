#include "platform/windows/SimulatedDesktop.h"

#include <boost/json.hpp>
#include <gtest/gtest.h>

using namespace torvane::platform::windows;
namespace json = boost::json;

TEST(SimulatedDesktop, WindowListOptions) {
    SimulatedDesktop d;
    d.load(json::parse(R"({"windows": [
        {"number": 1, "pid": 10, "layer": 0, "bounds": [0, 0, 10, 10]},
        {"number": 2, "pid": 11, "layer": 0, "bounds": [0, 0, 10, 10], "onScreen": false},
        {"number": 3, "pid": 12, "layer": 0, "bounds": [0, 0, 10, 10]},
        {"number": 4, "pid": 13}]})"));
    auto numbers = [](const std::optional<std::vector<WindowInfo>>& list) {
        std::vector<std::uint32_t> out;
        for (auto& w : *list) {
            out.push_back(w.number.value_or(0));
        }
        return out;
    };
    EXPECT_EQ(numbers(d.windowList(allWindows, 0)), (std::vector<std::uint32_t>{1, 2, 3, 4}));
    EXPECT_EQ(numbers(d.windowList(onScreenOnly, 0)), (std::vector<std::uint32_t>{1, 3, 4}));
    EXPECT_EQ(numbers(d.windowList(onScreenAboveWindow | excludeDesktopElements, 3)),
              (std::vector<std::uint32_t>{1}));
    EXPECT_TRUE(d.windowList(onScreenAboveWindow, 99)->empty());
    auto last = d.windowList(allWindows, 0)->back();
    EXPECT_FALSE(last.layer);
    EXPECT_FALSE(last.bounds);
}

TEST(SimulatedDesktop, CapturesAndAppRequests) {
    SimulatedDesktop d;
    d.load(json::parse(R"({"hardwareCapture": false, "unhide": {"10": true}, "open": {"a.b": false},
        "permissionDatabase": false, "windows": [
        {"number": 1, "pid": 10, "layer": 0, "bounds": [0, 0, 10, 10],
         "image": {"width": 4, "height": 3, "color": "#ff0000"}}]})"));
    EXPECT_FALSE(d.hardwareCaptureWindow(1)); // unavailable on this desktop
    int shown = 0;
    d.onShow([&] { ++shown; });
    EXPECT_TRUE(d.unhide(10));
    EXPECT_FALSE(d.unhide(11));
    EXPECT_FALSE(d.openInBackground("a.b"));
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(d.accessibilityAuthorization(), false);
    d.setAsyncDeliveryInline(true);
    std::optional<QImage> image;
    d.captureWindowAsync(1, {0, 0, 10, 10},
                         [&](AsyncCaptureResult r) { image = std::get<std::optional<QImage>>(r); });
    ASSERT_TRUE(image && !image->isNull());
    EXPECT_EQ(image->size(), QSize(4, 3));
}

TEST(SimulatedDesktop, MalformedFixturesAreRefusedAndChangeNothing) {
    struct Case {
        const char* fixture;
        const char* message;
    };
    const Case cases[] = {
        {R"([])", "desktop must be an object"},
        {R"({"windows": {}})", "desktop: \"windows\" must be a list"},
        {R"({"windows": [{"bounds": [1, 2]}]})", "window: \"bounds\" must be a list of 4 numbers"},
        {R"({"windows": [{"async": "later"}]})", "window: unknown async mode \"later\""},
        {R"({"windows": [{"image": {"width": 5}}]})",
         "image: \"width\" and \"height\" are required"},
        {R"({"windows": [{"image": {"width": 5, "height": 5, "color": "nope"}}]})",
         "image: invalid color"},
        {R"({"keepVisible": "yes"})", "keepVisible must be a Boolean"},
        {R"({"unhide": {"Notes": true}})", "unhide: \"Notes\" is not a process id"},
        // Windows that read well do not stay when a later key is refused.
        {R"({"windows": [], "scale": "2x"})", "scale must be a number"},
    };
    for (auto& c : cases) {
        SimulatedDesktop d;
        d.load(json::parse(R"({"scale": 3, "keepVisible": false,
            "windows": [{"number": 1, "pid": 10, "layer": 0, "bounds": [0, 0, 10, 10]}]})"));
        try {
            d.load(json::parse(c.fixture));
            ADD_FAILURE() << "accepted " << c.fixture;
        } catch (const DesktopFixtureError& e) {
            EXPECT_STREQ(e.what(), c.message) << c.fixture;
        }
        EXPECT_EQ(d.windowList(allWindows, 0)->size(), 1u) << c.fixture;
        EXPECT_EQ(d.backingScaleFactor({0, 0, 1, 1}), 3.0) << c.fixture;
        EXPECT_FALSE(d.keepVisible(1, {0, 0, 10, 10})) << c.fixture;
    }
}

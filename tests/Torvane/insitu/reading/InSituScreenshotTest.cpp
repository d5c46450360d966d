// The picture of a window: its size, its encoding, and every way it is left out.

#include "Torvane/insitu/reading/InSituScreenshot.h"

#include "tests/Torvane/insitu/reading/InSituTestSupport.h"

#include <QBuffer>
#include <QImageReader>
#include <gtest/gtest.h>

using namespace torvane;
using namespace torvane::insitu;
using namespace torvane::insitu::simulated;

namespace {

QImage decoded(const contracts::SuggestionInputScreenshot& shot) {
    auto bytes = QByteArray::fromBase64(QByteArray::fromStdString(shot.jpeg));
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer, "jpeg");
    return reader.read();
}

} // namespace

TEST(InSituScreenshot, TheShorterSideIsAtMost1152PixelsAndNothingIsEnlarged) {
    struct Case {
        int w, h, width, height;
    } cases[] = {{2560, 1600, 1843, 1152},
                 {800, 600, 800, 600},
                 {1600, 2560, 1152, 1843},
                 {1152, 5000, 1152, 5000},
                 {1, 1, 1, 1}};
    for (const auto& c : cases) {
        QImage image(c.w, c.h, QImage::Format_ARGB32);
        image.fill(QColor(20, 120, 220, 100));
        const auto shot = InSituScreenshot::jpeg(image);
        ASSERT_TRUE(shot) << c.w << "x" << c.h;
        EXPECT_EQ(shot->width, c.width);
        EXPECT_EQ(shot->height, c.height);
        const auto back = decoded(*shot);
        EXPECT_EQ(back.size(), QSize(c.width, c.height));
        EXPECT_EQ(shot->jpeg.find('\n'), std::string::npos);
    }
    EXPECT_EQ(InSituScreenshot::jpeg(QImage()), std::nullopt);
}

TEST(InSituScreenshot, AWindowIsPicturedAndEveryFailureGivesNone) {
    SimulatedInSitu sim;
    sim.windows.load(json::parse(R"({"windows": [
        {"number": 31, "pid": 700, "bounds": [0, 0, 400, 300],
         "image": {"width": 400, "height": 300, "color": "#3366cc"}},
        {"number": 32, "pid": 700, "bounds": [0, 0, 400, 300], "async": "never"},
        {"number": 33, "pid": 700, "bounds": [0, 0, 400, 300], "async": "error"}]})"));
    sim.windows.setAsyncDeliveryInline(true);
    auto timers = std::make_shared<runtime::ManualTimerSource>();
    auto desktop = sim.desktop();
    desktop.timers = timers;
    auto window = [](std::optional<std::uint32_t> id) {
        return InSituWindow{700, {}, {0, 0, 400, 300}, id};
    };
    const auto shot = awaitTask(InSituScreenshot::capture(window(31), desktop));
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->width, 400);
    EXPECT_EQ(shot->height, 300);
    const auto pixel = decoded(*shot).pixelColor(200, 150);
    EXPECT_NEAR(pixel.blue(), 0xcc, 8);

    EXPECT_EQ(awaitTask(InSituScreenshot::capture(window(std::nullopt), desktop)), std::nullopt);
    EXPECT_EQ(awaitTask(InSituScreenshot::capture(window(33), desktop)), std::nullopt);

    // A capture that never answers ends at its deadline.
    std::optional<std::optional<contracts::SuggestionInputScreenshot>> late;
    auto waiting = keep(InSituScreenshot::capture(window(32), desktop), &late);
    QCoreApplication::processEvents();
    EXPECT_FALSE(late);
    timers->advance(InSituScreenshot::deadline);
    EXPECT_TRUE(late);
    EXPECT_EQ(*late, std::nullopt);

    // No permission to capture the screen: none, and nobody is asked.
    sim.permissions.setScreenCapture(false);
    EXPECT_EQ(awaitTask(InSituScreenshot::capture(window(31), desktop)), std::nullopt);
    EXPECT_EQ(sim.permissions.counts().screenCaptureRequests, 0);
}

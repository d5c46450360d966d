// The composer's screenshot: the window steps aside before the screen is read and comes back in
// every case, the area dragged out over the picture is what is kept, and a cancel or an
// unreadable screen attaches nothing.

#include "Torvane/chat/ComposerScreenshot.h"

#include "platform/screenshot/ScreenCapture.h"
#include "tests/Torvane/runtime/RuntimeTestSupport.h"

#include <QDir>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <mutex>

using namespace torvane::chat;

TEST(AreaSelectionTest, TheAreaIsTheRectangleBetweenTwoCornersCutToThePicture) {
    const QSize picture(100, 80);
    const struct {
        QPointF from, to;
        QRect expected;
    } cases[] = {
        {{10, 10}, {30, 20}, QRect(10, 10, 20, 10)},
        {{30, 20}, {10, 10}, QRect(10, 10, 20, 10)},         // dragged up and left
        {{10.6, 10.2}, {29.1, 19.9}, QRect(10, 10, 20, 10)}, // whole pixels around it
        {{-20, -5}, {20, 20}, QRect(0, 0, 20, 20)},          // cut at the picture's edge
        {{90, 70}, {150, 150}, QRect(90, 70, 10, 10)},
        {{120, 10}, {150, 20}, QRect()}, // off the picture
    };
    for (const auto& c : cases) {
        const auto got = AreaSelection::between(c.from, c.to, picture);
        EXPECT_EQ(got.isEmpty() ? QRect() : got, c.expected) << c.from.x() << "," << c.from.y();
    }
}

TEST(AreaSelectionTest, ADragEndsTheSelectionAClickDoesNotAndCancelGivesNothing) {
    AreaSelection selection(QSize(100, 80));
    QSignalSpy finished(&selection, &AreaSelection::finished);
    selection.press({5, 5});
    selection.release(); // a click: keep selecting
    EXPECT_EQ(finished.count(), 0);
    selection.press({5, 5});
    selection.move({6, 40}); // one pixel wide: too thin to take
    selection.release();
    EXPECT_EQ(finished.count(), 0);
    selection.press({10, 10});
    selection.move({40, 30});
    EXPECT_EQ(selection.area(), QRectF(10, 10, 30, 20));
    selection.release();
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(finished[0][0].value<std::optional<QRect>>(), QRect(10, 10, 30, 20));
    selection.cancel(); // said once only
    EXPECT_EQ(finished.count(), 1);

    AreaSelection cancelled(QSize(10, 10));
    QSignalSpy ended(&cancelled, &AreaSelection::finished);
    cancelled.cancel();
    ASSERT_EQ(ended.count(), 1);
    EXPECT_FALSE(ended[0][0].value<std::optional<QRect>>().has_value());
}

namespace {

// The steps of a screenshot with what each saw, in order.
struct Recorded {
    std::mutex mutex;
    QStringList log;
    void add(const QString& step) {
        std::lock_guard lock(mutex);
        log << step;
    }
};

ComposerAttachments::ScreenshotSteps steps(Recorded& r, std::optional<QImage> screen,
                                           std::optional<QRect> pick) {
    auto capture = std::make_shared<torvane::platform::screenshot::SimulatedScreenCapture>(screen);
    ComposerAttachments::ScreenshotSteps s;
    s.hide = [&r] { r.add("hide"); };
    s.restore = [&r] { r.add("restore"); };
    s.settle = [&r]() -> QCoro::Task<void> {
        r.add("settle");
        co_return;
    };
    s.capture = [&r, capture] {
        r.add("capture");
        return capture->captureScreen();
    };
    s.pickArea = [&r, pick](QImage picture) -> QCoro::Task<std::optional<QRect>> {
        r.add(QString("pick %1x%2").arg(picture.width()).arg(picture.height()));
        co_return pick;
    };
    return s;
}

} // namespace

TEST(ComposerScreenshotTest, TheWindowStepsAsideAndTheAreaPickedIsWrittenAsAScreenshot) {
    QTemporaryDir dir;
    QImage screen(200, 100, QImage::Format_RGB32);
    screen.fill(Qt::white);
    screen.setPixelColor(50, 20, Qt::red);
    const struct {
        const char* name;
        std::optional<QImage> screen;
        std::optional<QRect> pick;
        QStringList log;
        std::optional<QSize> size;
    } cases[] = {
        {"an area picked",
         screen,
         QRect(50, 20, 30, 10),
         {"hide", "settle", "capture", "pick 200x100", "restore"},
         QSize(30, 10)},
        {"cancelled",
         screen,
         std::nullopt,
         {"hide", "settle", "capture", "pick 200x100", "restore"},
         std::nullopt},
        {"the screen could not be read",
         std::nullopt,
         QRect(0, 0, 10, 10),
         {"hide", "settle", "capture", "restore"},
         std::nullopt},
    };
    for (const auto& c : cases) {
        Recorded r;
        const auto got = torvane::runtime::testing::await(
            ComposerAttachments::takeScreenshot(steps(r, c.screen, c.pick), dir.path()));
        ASSERT_TRUE(got.value.has_value()) << c.name << got.errorText();
        EXPECT_EQ(r.log, c.log) << c.name;
        EXPECT_EQ(got.value->has_value(), c.size.has_value()) << c.name;
        if (c.size && *got.value) {
            const auto& file = **got.value;
            EXPECT_TRUE(file.name().startsWith("Screenshot ")) << file.name().toStdString();
            EXPECT_TRUE(file.name().endsWith(".png"));
            const QImage written(file.path, "png");
            EXPECT_EQ(written.size(), *c.size);
            EXPECT_EQ(written.pixelColor(0, 0), QColor(Qt::red)) << "the picked area's corner";
        }
    }
}

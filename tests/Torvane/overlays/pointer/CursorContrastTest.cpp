// The contrast sampler: the sample of known pictures and the plate's opacity for it, the strips
// read around a label near and past the screen's edges, and the sampling loop over a simulated
// screen with its 0.2 s pause on a manual clock, its failures and the pass dropped after a move.

#include "Torvane/overlays/pointer/CursorBackgroundContrast.h"
#include "Torvane/overlays/pointer/CursorContrastSample.h"
#include "platform/screenshot/ScreenCapture.h"
#include "platform/screenshot/ScreenChanges.h"
#include "tests/support/ThreadName.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <gtest/gtest.h>
#include <mutex>
#include <string>

using namespace torvane;
using namespace torvane::overlays;
using platform::screenshot::ScreenCapture;
using platform::screenshot::SimulatedScreenCapture;

namespace {

QImage filled(QSize size, QColor colour) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// The top half black, the bottom half white.
QImage halves(QSize size) {
    QImage image = filled(size, Qt::white);
    QPainter(&image).fillRect(QRect(0, 0, size.width(), size.height() / 2), Qt::black);
    return image;
}

// Waits for the worker's answer to come back to this thread, with a deadline.
bool waitFor(const std::function<bool()>& condition) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > 10000) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// A screen whose picture a test can change, and whose reads can be made to fail.
class FakeScreen final : public ScreenCapture {
public:
    explicit FakeScreen(QImage picture)
        : picture(std::move(picture)) {}
    std::optional<QImage> captureScreen() override {
        if (fails) {
            return std::nullopt;
        }
        return picture;
    }
    // Both strips in one read, as the desktop's screen reads them.
    std::optional<std::vector<QImage>> captureRegion(const std::vector<QRect>& areas) override {
        auto images = ScreenCapture::captureRegion(areas);
        const auto name = torvane::testing::currentThreadName();
        std::lock_guard lock(mutex);
        readBy = name;
        ++reads;
        return images;
    }
    std::string reader() const {
        std::lock_guard lock(mutex);
        return readBy;
    }
    QImage picture;
    std::atomic<bool> fails{false};
    std::atomic<int> reads{0};

private:
    mutable std::mutex mutex;
    // The name of the thread that read last.
    std::string readBy;
};

// Changes of the screen that a test reports itself.
class FakeChanges final : public platform::screenshot::ScreenChanges {
public:
    bool watch(std::function<void(const QRect&)> changed) override {
        receiver = std::move(changed);
        return true;
    }
    void stop() override { receiver = nullptr; }
    bool watching() const override { return receiver != nullptr && !lost; }
    void draw(const QRect& area) const {
        if (receiver) {
            receiver(area);
        }
    }
    // The display gone: the receiver hears once more, with nothing drawn, and then never.
    void lose() {
        lost = true;
        auto told = std::move(receiver);
        receiver = nullptr;
        if (told) {
            told(QRect());
        }
    }
    std::function<void(const QRect&)> receiver;
    bool lost = false;
};

} // namespace

TEST(CursorContrastSample, KnownPicturesGiveTheirSampleAndPlate) {
    struct Case {
        std::string name;
        QImage image;
        double luminance, variation, opacity;
    };
    const std::vector<Case> cases = {
        {"black", filled({48, 12}, Qt::black), 0, 0, 0.4},
        {"white", filled({48, 12}, Qt::white), 1, 0, 0.4 + 0.3 * 0.42 / 0.47},
        {"half and half", halves({48, 12}), 0.5, 0.5, 0.653},
        // Drawn down to 48 × 12 first: the same numbers from a larger picture.
        {"half and half, larger", halves({300, 40}), 0.5, 0.5, 0.653},
        {"grey 128", filled({48, 12}, QColor(128, 128, 128)), 0.2158605, 0, 0.6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto sample = contrastStatistics(c.image);
        ASSERT_TRUE(sample);
        EXPECT_NEAR(sample->luminance, c.luminance, 1e-3);
        EXPECT_NEAR(sample->variation, c.variation, 1e-3);
        if (c.name != "grey 128") {
            EXPECT_NEAR(sample->plateOpacity(), c.opacity, 1e-3);
        }
    }
    EXPECT_NEAR(linearized(128), 0.2158605, 1e-6);
    EXPECT_FALSE(contrastStatistics(QImage()));
    EXPECT_EQ(plateOpacity(std::nullopt), 0.7);
    // A score that is not a number keeps the lightest plate.
    EXPECT_EQ((CursorContrastSample{std::nan(""), 0}).plateOpacity(), 0.4);
    EXPECT_EQ((CursorContrastSample{4, 1}).plateOpacity(), 0.7);
}

TEST(CursorContrastSample, StripsAroundTheLabelAndTheEightyPercentRule) {
    const std::vector<QRectF> one = {{0, 0, 1000, 800}};
    struct Case {
        std::string name;
        QRectF label;
        std::vector<QRectF> screens;
        std::optional<std::vector<QRect>> strips;
    };
    const std::vector<Case> cases = {
        {"in the middle",
         {100, 100, 120, 26},
         one,
         std::vector<QRect>{{100, 87, 120, 13}, {100, 126, 120, 13}}},
        // The strip above is gone at the top edge: 50 % of the area is left.
        {"at the top edge", {100, 0, 120, 26}, one, std::nullopt},
        // 10 % of the strips' area below the bottom: the rest is read.
        {"10 % off the bottom",
         {100, 800 - 26 - 13 + 2.6, 120, 26},
         one,
         std::vector<QRect>{{100, 750, 120, 14}, {100, 789, 120, 11}}},
        {"30 % off the bottom", {100, 800 - 26 - 13 + 7.8, 120, 26}, one, std::nullopt},
        {"30 % off the right", {1000 - 84, 100, 120, 26}, one, std::nullopt},
        {"no screens", {100, 100, 120, 26}, {}, std::nullopt},
        // Split over two screens: each holds half, less than 80 %.
        {"split over screens",
         {940, 100, 120, 26},
         {{0, 0, 1000, 800}, {1000, 0, 1000, 800}},
         std::nullopt},
        // Mostly on the second screen: read there only.
        {"mostly on the second",
         {990, 100, 120, 26},
         {{0, 0, 1000, 800}, {1000, 0, 1000, 800}},
         std::vector<QRect>{{1000, 87, 110, 13}, {1000, 126, 110, 13}}},
        {"on the second",
         {1100, 100, 120, 26},
         {{0, 0, 1000, 800}, {1000, 0, 1000, 800}},
         std::vector<QRect>{{1100, 87, 120, 13}, {1100, 126, 120, 13}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(contrastStrips(c.label, c.screens), c.strips);
    }
    // Device pixels at twice the points.
    EXPECT_EQ(contrastStrips({10, 20, 30, 10}, one, 2),
              (std::vector<QRect>{{20, 30, 60, 10}, {20, 60, 60, 10}}));
}

TEST(CursorBackgroundContrast, SamplesTheStripsAroundTheLabelFiveTimesASecond) {
    // Black above the label, white below it: the two strips joined are half and half.
    QImage picture = filled({1000, 800}, Qt::white);
    QPainter(&picture).fillRect(QRect(0, 0, 1000, 113), Qt::black);
    auto screen = std::make_shared<FakeScreen>(picture);
    auto timers = std::make_shared<runtime::ManualTimerSource>();
    bool permitted = true;
    CursorBackgroundContrast contrast({screen,
                                       [] {
                                           return std::vector<QRectF>{{0, 0, 1000, 800}};
                                       },
                                       [] { return 1.0; }, [&] { return permitted; }, timers});
    std::optional<QPointF> origin = QPointF(100, 100);
    int changes = 0;
    QObject::connect(&contrast, &CursorBackgroundContrast::sampleChanged, [&] { ++changes; });
    EXPECT_EQ(contrast.plateOpacity(), 0.7);

    contrast.start([&] { return origin; }, {0, 0, 120, 26});
    ASSERT_TRUE(waitFor([&] { return contrast.passes() == 1; }));
    ASSERT_TRUE(contrast.sample());
    EXPECT_NEAR(contrast.luminance(), 0.5, 1e-3);
    EXPECT_NEAR(contrast.variation(), 0.5, 1e-3);
    EXPECT_NEAR(contrast.plateOpacity(), 0.653, 1e-3);
    EXPECT_EQ(changes, 1);
    // Read on the sampler's own thread, by its name (what a list of the app's threads shows).
    EXPECT_EQ(screen->reader(), "icon-contrast");

    // The next pass waits 0.2 s; a second start only changes the rectangle.
    EXPECT_EQ(timers->untilNext(), std::chrono::milliseconds(200));
    contrast.start([&] { return origin; }, {0, 0, 120, 26});
    EXPECT_EQ(timers->pendingCount(), 1u);

    // A move of 25 points while the strips are read drops that pass; the sample stays.
    screen->picture = filled({1000, 800}, Qt::white);
    timers->advance(std::chrono::milliseconds(200));
    origin = QPointF(125, 100);
    ASSERT_TRUE(waitFor([&] { return contrast.passes() == 2; }));
    EXPECT_NEAR(contrast.luminance(), 0.5, 1e-3);

    // Still there: the next pass takes the white.
    timers->advance(std::chrono::milliseconds(200));
    ASSERT_TRUE(waitFor([&] { return contrast.passes() == 3; }));
    EXPECT_NEAR(contrast.luminance(), 1, 1e-3);
    EXPECT_NEAR(contrast.plateOpacity(), 0.668, 1e-3);

    // A failed read clears the sample, and the loop goes on.
    screen->fails = true;
    timers->advance(std::chrono::milliseconds(200));
    ASSERT_TRUE(waitFor([&] { return contrast.passes() == 4; }));
    EXPECT_FALSE(contrast.sample());
    EXPECT_EQ(timers->pendingCount(), 1u);

    // Without the permission nothing is read and there is no sample.
    screen->fails = false;
    permitted = false;
    const int reads = screen->reads;
    timers->advance(std::chrono::milliseconds(200));
    EXPECT_EQ(screen->reads, reads);
    EXPECT_FALSE(contrast.sample());
    permitted = true;

    // 30 % off the bottom of the screen: no sample, nothing read.
    origin = QPointF(100, 800 - 26 - 13 + 7.8);
    timers->advance(std::chrono::milliseconds(200));
    EXPECT_EQ(screen->reads, reads);
    EXPECT_FALSE(contrast.sample());

    // Hidden: the loop ends by itself.
    origin = std::nullopt;
    timers->advance(std::chrono::milliseconds(200));
    EXPECT_EQ(timers->pendingCount(), 0u);
    EXPECT_TRUE(contrast.running());
    contrast.stop();
    EXPECT_FALSE(contrast.running());
}

TEST(CursorBackgroundContrast, APassThatEndsAfterStopChangesNothing) {
    auto screen = std::make_shared<FakeScreen>(filled({1000, 800}, Qt::white));
    auto timers = std::make_shared<runtime::ManualTimerSource>();
    CursorBackgroundContrast contrast({screen,
                                       [] {
                                           return std::vector<QRectF>{{0, 0, 1000, 800}};
                                       },
                                       [] { return 1.0; }, [] { return true; }, timers});
    contrast.start([] { return std::optional<QPointF>(QPointF(100, 100)); }, {0, 0, 120, 26});
    contrast.stop();
    // The read under way comes back to a stopped sampler.
    ASSERT_TRUE(waitFor([&] { return screen->reads == 1; }));
    for (int i = 0; i < 20; ++i) {
        QCoreApplication::processEvents();
    }
    EXPECT_FALSE(contrast.sample());
    EXPECT_EQ(contrast.passes(), 0);
    EXPECT_EQ(timers->pendingCount(), 0u);
}

TEST(CursorBackgroundContrast, FollowsTheScreensChangesOverTheStripsInsteadOfTheClock) {
    // The label at (100, 100), 120 x 26: strips (100, 87, 120, 13) and (100, 126, 120, 13).
    auto screen = std::make_shared<FakeScreen>(filled({1000, 800}, Qt::black));
    auto timers = std::make_shared<runtime::ManualTimerSource>();
    auto changes = std::make_shared<FakeChanges>();
    CursorBackgroundContrast contrast({screen,
                                       [] {
                                           return std::vector<QRectF>{{0, 0, 1000, 800}};
                                       },
                                       [] { return 1.0; }, [] { return true; }, timers, changes});
    std::optional<QPointF> origin = QPointF(100, 100);
    contrast.start([&] { return origin; }, {0, 0, 120, 26});
    ASSERT_TRUE(waitFor([&] { return contrast.passes() == 1; }));
    EXPECT_NEAR(contrast.luminance(), 0, 1e-3);

    // A still screen: no clock runs, nothing more is read however long the icon stays.
    EXPECT_EQ(timers->pendingCount(), 0u);
    EXPECT_TRUE(changes->watching());

    // Drawing away from the strips, and on the label itself between them, reads nothing.
    for (const QRect& away : {QRect(500, 500, 50, 50), QRect(100, 100, 120, 26)}) {
        changes->draw(away);
        EXPECT_EQ(timers->pendingCount(), 0u);
    }

    // A burst over the upper strip: one pass, 0.2 s after the first change.
    screen->picture = filled({1000, 800}, Qt::white);
    changes->draw({150, 90, 10, 10});
    changes->draw({160, 95, 10, 10});
    EXPECT_EQ(timers->pendingCount(), 1u);
    EXPECT_EQ(timers->untilNext(), std::chrono::milliseconds(200));
    timers->advance(std::chrono::milliseconds(200));
    ASSERT_TRUE(waitFor([&] { return contrast.passes() == 2; }));
    EXPECT_NEAR(contrast.luminance(), 1, 1e-3);
    EXPECT_EQ(timers->pendingCount(), 0u);
    EXPECT_EQ(screen->reads, 2);

    // A change over a strip while it is read: that read may predate it, so one more follows.
    changes->draw({150, 130, 5, 5});
    timers->advance(std::chrono::milliseconds(200));
    changes->draw({150, 130, 5, 5});
    ASSERT_TRUE(waitFor([&] { return contrast.passes() == 3; }));
    EXPECT_EQ(timers->pendingCount(), 1u);
    timers->advance(std::chrono::milliseconds(200));
    ASSERT_TRUE(waitFor([&] { return contrast.passes() == 4; }));
    EXPECT_EQ(timers->pendingCount(), 0u);

    // The label moved: drawing anywhere (its window drawn at its new place) brings a pass.
    origin = QPointF(300, 300);
    changes->draw({700, 700, 5, 5});
    EXPECT_EQ(timers->pendingCount(), 1u);
    timers->advance(std::chrono::milliseconds(200));
    ASSERT_TRUE(waitFor([&] { return contrast.passes() == 5; }));
    EXPECT_EQ(timers->pendingCount(), 0u);

    // Changes lost (the display went): back to the clock.
    changes->lost = true;
    changes->draw({300, 290, 5, 5});
    timers->advance(std::chrono::milliseconds(200));
    ASSERT_TRUE(waitFor([&] { return contrast.passes() == 6; }));
    EXPECT_EQ(timers->pendingCount(), 1u);
    changes->lost = false;

    // Hidden, or stopped: no longer watched, so drawing costs the app nothing.
    contrast.stop();
    EXPECT_FALSE(changes->watching());
}

TEST(CursorBackgroundContrast, APassIsDueWithoutAChangeOverTheStripsReadWhenNoneCanTellOfIt) {
    // Each case happens once the sampler has a sample and waits for a change: on a screen that
    // then stays still, a pass must still come, on the clock, or the sample stays out of date.
    struct Case {
        const char* what;
        std::function<void(CursorBackgroundContrast&, std::optional<QPointF>&, FakeChanges&)>
            happen;
        // Whether it happens during the first read rather than after it.
        bool duringTheRead;
    };
    const std::vector<Case> cases = {
        {"the label moved less than a dropped pass's move during the read",
         [](auto&, auto& origin, auto&) { origin = QPointF(110, 100); }, true},
        {"another label started on the same window, no drawing yet",
         [](auto& contrast, auto& origin, auto&) {
             contrast.start([&origin] { return origin; }, {0, 0, 200, 26});
         },
         false},
        {"the display's changes lost", [](auto&, auto&, auto& changes) { changes.lose(); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto screen = std::make_shared<FakeScreen>(filled({1000, 800}, Qt::black));
        auto timers = std::make_shared<runtime::ManualTimerSource>();
        auto changes = std::make_shared<FakeChanges>();
        CursorBackgroundContrast contrast({screen,
                                           [] {
                                               return std::vector<QRectF>{{0, 0, 1000, 800}};
                                           },
                                           [] { return 1.0; }, [] { return true; }, timers,
                                           changes});
        std::optional<QPointF> origin = QPointF(100, 100);
        contrast.start([&] { return origin; }, {0, 0, 120, 26});
        // The read's answer comes back only once this thread turns its event loop.
        if (c.duringTheRead) {
            c.happen(contrast, origin, *changes);
        }
        ASSERT_TRUE(waitFor([&] { return contrast.passes() == 1; }));
        EXPECT_TRUE(contrast.hasSample());
        if (!c.duringTheRead) {
            ASSERT_EQ(timers->pendingCount(), 0u) << "a still screen: no clock";
            c.happen(contrast, origin, *changes);
        }
        ASSERT_EQ(timers->pendingCount(), 1u);
        EXPECT_EQ(timers->untilNext(), std::chrono::milliseconds(200));
        timers->advance(std::chrono::milliseconds(200));
        ASSERT_TRUE(waitFor([&] { return contrast.passes() == 2; }));
        EXPECT_EQ(screen->reads, 2);
        // Read where the label is now: no more passes, unless the changes are lost.
        EXPECT_EQ(timers->pendingCount(), changes->lost ? 1u : 0u);
    }
}

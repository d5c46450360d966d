#include "KinestoKit/snapshot/WindowCapture.h"

#include "KinestoKit/snapshot/SnapshotLimits.h"
#include "platform/windows/SimulatedDesktop.h"
#include "tests/packages/KinestoKit/BuilderSupport.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <boost/json.hpp>
#include <functional>
#include <gtest/gtest.h>
#include <thread>
#include <utility>

using namespace kinesto;
using torvane::platform::ManualClock;
using torvane::platform::windows::SimulatedDesktop;
namespace json = boost::json;

namespace {

void expectMessage(const std::function<void()>& body, const std::string& text) {
    kinesto::testing::expectError(body, ComputerUseError::Kind::message, text);
}

WindowCaptureCandidate candidate(std::uint32_t id, int index, ax::Rect bounds,
                                 std::optional<std::string> title = std::nullopt, int layer = 0) {
    return {
        id,   layer, bounds, std::move(title), static_cast<long long>(bounds.width * bounds.height),
        index};
}

QImage noise(int w, int h) {
    QImage image(w, h, QImage::Format_ARGB32);
    std::uint32_t state = 7;
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            state = state * 1664525u + 1013904223u;
            line[x] = 0xFF000000u | (state >> 8);
        }
    }
    return image;
}

struct Desk {
    ManualClock clock;
    SimulatedDesktop desktop;
    CaptureServices services;
    explicit Desk(const char* fixture) {
        desktop.load(json::parse(fixture));
        desktop.setAsyncDeliveryInline(true);
        services.windows = &desktop;
        services.wait.clock = &clock;
        services.wait.slice = [this](Signal&, double seconds) { clock.advance(seconds); };
    }
};

} // namespace

TEST(WindowCapture, PreferredCandidate) {
    auto front = candidate(1, 0, {0, 0, 400, 300}, "Front");
    auto overlapping = candidate(2, 1, {100, 100, 400, 300}, "Report");
    auto apart = candidate(3, 2, {1000, 0, 400, 300}, "Notes");
    auto palette = candidate(4, 3, {0, 0, 100, 100}, "Palette");
    auto panel = candidate(5, 4, {0, 0, 300, 200}, "Panel", 3);
    std::vector<WindowCaptureCandidate> all{front, overlapping, apart, palette, panel};
    EXPECT_EQ(preferredWindowCaptureCandidate(all, std::string("Report"))->windowID, 1u);
    EXPECT_EQ(preferredWindowCaptureCandidate(all, std::string("Notes"))->windowID, 3u);
    EXPECT_EQ(preferredWindowCaptureCandidate(all, std::string("Missing"))->windowID, 1u);
    EXPECT_EQ(preferredWindowCaptureCandidate(all, std::string(""))->windowID, 1u);
    // Only small or other-layer windows: the largest.
    EXPECT_EQ(preferredWindowCaptureCandidate({palette, panel}, std::nullopt)->windowID, 5u);
    EXPECT_FALSE(preferredWindowCaptureCandidate({}, std::nullopt));
}

TEST(WindowCapture, ResolvesOnlyTheAppsOwnWindows) {
    Desk d(R"({"currentPID": 1, "windows": [
        {"number": 9, "pid": 1, "layer": 0, "bounds": [0, 0, 500, 500]},
        {"number": 10, "pid": 501, "layer": 0, "bounds": [0, 0, 0, 0]},
        {"number": 11, "pid": 501, "layer": 0, "bounds": [10, 10, 300, 200], "name": "Doc",
         "image": {"width": 300, "height": 200}},
        {"number": 12, "pid": 700, "layer": 0, "bounds": [0, 0, 900, 900]},
        {"number": 13, "pid": 700, "layer": 8, "bounds": [0, 0, 900, 900]}]})");
    EXPECT_FALSE(WindowCapture::resolve(501, std::nullopt, d.services));
    EXPECT_FALSE(WindowCapture::resolve(501, 12u, d.services)); // another process's window
    EXPECT_FALSE(WindowCapture::resolve(501, 10u, d.services)); // empty bounds
    auto c = WindowCapture::resolve(501, 11u, d.services);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->bounds, (ax::Rect{10, 10, 300, 200}));
    ASSERT_TRUE(c->image);
    EXPECT_EQ(d.desktop.hardwareCaptures(), 1);
    EXPECT_EQ(d.desktop.asyncCaptures(), 0);
    EXPECT_EQ(WindowCapture::resolveByTitle(501, std::string("Doc"), d.services)->windowID, 11u);
    // Windows above window 12 that belong to others and sit on layer 0.
    EXPECT_EQ(coveringWindowBounds(12, d.desktop),
              (std::vector<ax::Rect>{{0, 0, 0, 0}, {10, 10, 300, 200}}));
}

TEST(WindowCapture, FallsBackToTheAsynchronousCaptureWithATimeOut) {
    Desk d(R"({"scale": 2, "windows": [
        {"number": 1, "pid": 5, "layer": 0, "bounds": [0, 0, 100, 50], "hardware": false,
         "image": {"width": 100, "height": 50}},
        {"number": 2, "pid": 5, "layer": 0, "bounds": [0, 0, 100, 50], "hardware": false,
         "async": "never"},
        {"number": 3, "pid": 5, "layer": 0, "bounds": [0, 0, 100, 50], "hardware": false,
         "async": "error"}]})");
    auto image = WindowCapture::captureImage(1, {0, 0, 100, 50}, d.services);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), QSize(200, 100)); // at the screen's scale

    double start = d.clock.now();
    EXPECT_FALSE(WindowCapture::captureImage(2, {0, 0, 100, 50}, d.services));
    EXPECT_NEAR(d.clock.now() - start, 5.0, 1e-9);
    // The asynchronous path alone reports why: its time-out, or the capture's own error.
    expectMessage(
        [&] {
            WindowCapture::captureImageAsync(2, {0, 0, 100, 50}, d.services);
        },
        "Screen capture screenshot task timed out after 5.0 seconds.");
    expectMessage(
        [&] {
            WindowCapture::captureImageAsync(3, {0, 0, 100, 50}, d.services);
        },
        "The capture failed.");
    EXPECT_FALSE(WindowCapture::captureImage(3, {0, 0, 100, 50}, d.services));
    EXPECT_EQ(BlockingAsyncBridge::timeoutMessage(2.25),
              "Screen capture screenshot task timed out after 2.25 seconds.");
}

TEST(WindowCapture, BridgeWaitsForARealWorkerThread) {
    SimulatedDesktop desktop;
    desktop.load(json::parse(R"({"windows": [{"number": 1, "pid": 5, "layer": 0,
        "bounds": [0, 0, 10, 10], "hardware": false, "image": {"width": 10, "height": 10}}]})"));
    CaptureServices services{&desktop, {}};
    auto image = WindowCapture::captureImageAsync(1, {0, 0, 10, 10}, services);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width(), 10);
}

TEST(WindowCapture, BoundedPNGShrinksBySteps) {
    QImage small(1000, 800, QImage::Format_ARGB32);
    small.fill(Qt::red);
    auto once = boundedScreenshotPNGData(small);
    ASSERT_TRUE(once);
    QImage back;
    back.loadFromData(once->data(), int(once->size()), "PNG");
    EXPECT_EQ(back.size(), QSize(1000, 800));

    // Noise does not compress: a 1600 x 1000 image must be cut down to fit 900,000 bytes.
    auto big = boundedScreenshotPNGData(noise(1600, 1000));
    ASSERT_TRUE(big);
    EXPECT_LE(big->size(), 900000u);
    back.loadFromData(big->data(), int(big->size()), "PNG");
    EXPECT_LE(std::max(back.width(), back.height()), 1280);
    // 1280 px (scale 0.8) is still too big for noise, so at least one further step was taken.
    EXPECT_LT(back.width(), 1280);

    // Beyond 5120 px the first step is already below the smallest scale: the full image stays.
    auto huge = boundedScreenshotPNGData(QImage(5200, 10, QImage::Format_ARGB32), 10);
    ASSERT_TRUE(huge);
    back.loadFromData(huge->data(), int(huge->size()), "PNG");
    EXPECT_EQ(back.width(), 5200);
    EXPECT_FALSE(boundedScreenshotPNGData(QImage()));
    EXPECT_FALSE(boundedScreenshotPNGData(small, 0));
}

TEST(WindowCapture, SnapshotImageStaysWithinBothBounds) {
    // A very wide window starts below the smallest scale, where the plain reduction keeps the
    // full image (several megabytes of noise): the snapshot's image is still reduced.
    struct Case {
        QImage image;
        QSize expected;
    };
    const Case cases[] = {
        {noise(5400, 120), QSize(1280, 28)},
        {QImage(400, 5300, QImage::Format_ARGB32), QSize(97, 1280)},
        {noise(300, 200), QSize(300, 200)},
    };
    for (auto& c : cases) {
        WindowCapture capture{1, 0, {0, 0, 10, 10}, c.image};
        auto png = capture.pngDataIfAvailable({});
        ASSERT_TRUE(png);
        EXPECT_LE(png->size(), 900000u);
        QImage back;
        back.loadFromData(png->data(), int(png->size()), "PNG");
        EXPECT_EQ(back.size(), c.expected);
    }
}

TEST(WindowCapture, CompositeDrawsSheetsAtTheirPlace) {
    QImage base(200, 100, QImage::Format_ARGB32);
    base.fill(Qt::blue);
    QImage sheet(50, 20, QImage::Format_ARGB32);
    sheet.fill(Qt::white);
    // Base bounds at (100, 100), 100 x 50 points: two pixels a point.
    auto out = compositeWindowImage(base, {100, 100, 100, 50}, {{sheet, {120, 110, 25, 10}}});
    EXPECT_EQ(QColor(out.pixel(45, 25)), QColor(Qt::white));
    EXPECT_EQ(QColor(out.pixel(39, 25)), QColor(Qt::blue));
    EXPECT_EQ(QColor(out.pixel(45, 41)), QColor(Qt::blue));
    EXPECT_EQ(compositeWindowImage(base, {0, 0, 0, 0}, {{sheet, {0, 0, 1, 1}}}), base);
}

namespace {

// A thread with an event loop that awaits captures, its time-outs on timers the test fires.
class AwaitingThread : public ::testing::Test {
protected:
    int argc = 1;
    char name[8] = "test";
    char* argv[2] = {name, nullptr};
    QCoreApplication app{argc, argv};
    ManualClock clock;
    struct Timer {
        double seconds;
        QPointer<QObject> receiver;
        std::function<void()> fire;
    };
    std::vector<Timer> timers;

    WaitContext wait() {
        WaitContext w;
        w.clock = &clock;
        w.timer = [this](double seconds, QObject* receiver, std::function<void()> fire) {
            timers.push_back({seconds, receiver, std::move(fire)});
        };
        return w;
    }
    void fireTimers() {
        for (auto& t : std::exchange(timers, {})) {
            if (t.receiver) {
                t.fire();
            }
        }
    }
    void TearDown() override {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    template <class T>
    struct Awaited {
        bool done = false;
        std::optional<T> value;
        std::optional<ComputerUseError> error;
        QThread* resumedOn = nullptr;
    };
    // Awaits a task the way a caller on this thread would, keeping what it gave.
    template <class T>
    static QCoro::Task<void> keep(QCoro::Task<T> task, Awaited<T>& into) {
        try {
            into.value = co_await std::move(task);
        } catch (const ComputerUseError& e) {
            into.error = e;
        }
        into.resumedOn = QThread::currentThread();
        into.done = true;
    }
    template <class T>
    static bool turnUntilDone(const Awaited<T>& awaited) {
        // A generous deadline: the outcome comes from another thread through the event loop.
        return QTest::qWaitFor([&] { return awaited.done; }, 30000);
    }
};

} // namespace

TEST_F(AwaitingThread, AwaitsTheCaptureWhileItsEventLoopGoesOn) {
    SimulatedDesktop desktop; // delivers from a thread of its own
    desktop.load(json::parse(R"({"scale": 2, "windows": [{"number": 1, "pid": 5, "layer": 0,
        "bounds": [0, 0, 10, 10], "hardware": false, "image": {"width": 10, "height": 10}}]})"));
    Awaited<std::optional<QImage>> capture;
    keep(WindowCapture::captureImageAwaited(1, {0, 0, 10, 10}, {&desktop, wait()}), capture);
    // The caller got its thread back at once; other work of the loop runs meanwhile.
    EXPECT_FALSE(capture.done);
    bool served = false;
    QTimer::singleShot(0, [&] { served = true; });
    ASSERT_TRUE(turnUntilDone(capture));
    EXPECT_TRUE(served);
    EXPECT_EQ(capture.resumedOn, QThread::currentThread());
    ASSERT_TRUE(capture.value && *capture.value);
    EXPECT_EQ((*capture.value)->size(), QSize(20, 20)); // at the screen's scale
    ASSERT_EQ(timers.size(), 1u);
    EXPECT_EQ(timers[0].seconds, screenshotCaptureTimeout);
}

TEST_F(AwaitingThread, TheTimeOutEndsTheWaitAndALateResultIsDropped) {
    SimulatedDesktop desktop;
    desktop.load(json::parse(R"({"windows": [{"number": 2, "pid": 5, "layer": 0,
        "bounds": [0, 0, 10, 10], "hardware": false, "async": "never"}]})"));
    Awaited<std::optional<QImage>> capture;
    keep(WindowCapture::captureImageAwaited(2, {0, 0, 10, 10}, {&desktop, wait()}), capture);
    EXPECT_FALSE(capture.done);
    fireTimers();
    EXPECT_TRUE(capture.done); // no image, no error: a capture that timed out is none
    ASSERT_TRUE(capture.value);
    EXPECT_FALSE(*capture.value);

    std::function<void(BlockingAsyncBridge::Outcome<int>)> late;
    Awaited<int> bridged;
    keep(BlockingAsyncBridge::awaited<int>(
             2.25, [&](auto done) { late = std::move(done); }, wait()),
         bridged);
    fireTimers();
    ASSERT_TRUE(bridged.done);
    ASSERT_TRUE(bridged.error);
    EXPECT_EQ(bridged.error->kind(), ComputerUseError::Kind::message);
    EXPECT_EQ(bridged.error->text(),
              "Screen capture screenshot task timed out after 2.25 seconds.");
    // The result that comes after the time-out, from another thread, changes nothing.
    std::thread([&] { std::exchange(late, nullptr)(42); }).join();
    QCoreApplication::processEvents();
    EXPECT_FALSE(bridged.value);
}

TEST_F(AwaitingThread, AnErrorOfTheOperationIsTheMessageError) {
    Awaited<int> bridged;
    keep(BlockingAsyncBridge::awaited<int>(
             5.0, [](auto done) { done(std::string("The capture failed.")); }, wait()),
         bridged);
    // Even an operation that completes at once resumes its caller from the event loop.
    EXPECT_FALSE(bridged.done);
    ASSERT_TRUE(turnUntilDone(bridged));
    ASSERT_TRUE(bridged.error);
    EXPECT_EQ(bridged.error->kind(), ComputerUseError::Kind::message);
    EXPECT_EQ(bridged.error->text(), "The capture failed.");
    fireTimers(); // the time-out after the outcome does nothing
    EXPECT_FALSE(bridged.value);
}

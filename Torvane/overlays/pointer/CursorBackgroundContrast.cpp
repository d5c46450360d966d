#include "Torvane/overlays/pointer/CursorBackgroundContrast.h"

#include "platform/desktop/DesktopBackends.h"
#include "platform/permissions/PermissionChecks.h"
#include "platform/screenshot/ScreenCapture.h"
#include "platform/screenshot/ScreenChanges.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <pthread.h>
#include <thread>

namespace torvane::overlays {

namespace {

// The root window of the app's own display, read on its own connection; none off X11 and on
// the simulated desktop.
std::shared_ptr<platform::screenshot::ScreenCapture> desktopCapture() {
    static const std::shared_ptr<platform::screenshot::ScreenCapture> capture = [] {
        std::shared_ptr<platform::screenshot::ScreenCapture> made;
        if (qGuiApp && QGuiApplication::platformName() == QLatin1String("xcb")) {
            made = platform::connectScreenCapture();
        }
        return made;
    }();
    return capture;
}

} // namespace

// One thread that runs its jobs in order. A plain thread woken through a condition variable:
// the pass waits for it at every turn, and an event loop's wake-up costs more than the read.
// Its name fits the 15 characters a thread's name may have; a longer one is refused, and the
// thread would go by the process's name.
struct CursorBackgroundContrast::Worker {
    Worker()
        : thread([this] { run(); }) {
        pthread_setname_np(thread.native_handle(), "icon-contrast");
    }
    ~Worker() {
        {
            std::lock_guard lock(mutex);
            ending = true;
        }
        wake.notify_one();
        thread.join();
    }
    void post(std::function<void()> job) {
        {
            std::lock_guard lock(mutex);
            jobs.push_back(std::move(job));
        }
        wake.notify_one();
    }
    void run() {
        std::unique_lock lock(mutex);
        for (;;) {
            wake.wait(lock, [this] { return ending || !jobs.empty(); });
            if (ending) {
                return;
            }
            auto job = std::move(jobs.front());
            jobs.pop_front();
            lock.unlock();
            job();
            lock.lock();
        }
    }

    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> jobs;
    bool ending = false;
    std::thread thread;
};

CursorBackgroundContrast::CursorBackgroundContrast(QObject* parent)
    : CursorBackgroundContrast(Dependencies{}, parent) {}

CursorBackgroundContrast::CursorBackgroundContrast(Dependencies dependencies, QObject* parent)
    : QObject(parent)
    , deps_(std::move(dependencies)) {
    if (!deps_.screens) {
        deps_.screens = [] {
            std::vector<QRectF> out;
            for (auto* s : QGuiApplication::screens()) {
                out.emplace_back(s->geometry());
            }
            return out;
        };
    }
    if (!deps_.scale) {
        deps_.scale = [] {
            auto* s = QGuiApplication::primaryScreen();
            return s ? s->devicePixelRatio() : 1.0;
        };
    }
    if (!deps_.permitted) {
        deps_.permitted = [] {
            auto* p = platform::desktopBackends().permissions;
            return p && p->screenCaptureGranted();
        };
    }
    if (!deps_.timers) {
        deps_.timers = std::make_shared<runtime::SystemTimerSource>();
    }
}

CursorBackgroundContrast::~CursorBackgroundContrast() {
    ++generation_;
    if (timer_) {
        deps_.timers->cancel(*timer_);
    }
    // Waits for a read under way; its answer finds no sampler and is dropped.
    worker_.reset();
}

void CursorBackgroundContrast::start(Origin window, const QRectF& labelRect) {
    origin_ = std::move(window);
    labelRect_ = labelRect;
    if (running_) {
        // Another label, or the same one elsewhere, while no change is awaited over the old one.
        if (awaitingChange_ && stripsMoved()) {
            awaitingChange_ = false;
            scheduleNext();
        }
        return;
    }
    running_ = true;
    pass();
}

void CursorBackgroundContrast::start(QWindow* window, const QRectF& labelRect) {
    QPointer<QWindow> w(window);
    start(
        [w]() -> std::optional<QPointF> {
            if (!w || !w->isVisible()) {
                return std::nullopt;
            }
            return QPointF(w->position());
        },
        labelRect);
}

void CursorBackgroundContrast::stop() {
    ++generation_;
    running_ = false;
    if (timer_) {
        deps_.timers->cancel(*timer_);
        timer_.reset();
    }
    stopWatching();
    reading_ = false;
    origin_ = nullptr;
    setSample(std::nullopt);
}

platform::screenshot::ScreenChanges* CursorBackgroundContrast::screenChanges() {
    if (!deps_.changes && !deps_.capture && !triedDesktopChanges_) {
        // Only the desktop's own screen is followed by the desktop's changes.
        triedDesktopChanges_ = true;
        if (qGuiApp && QGuiApplication::platformName() == QLatin1String("xcb")) {
            deps_.changes = platform::connectScreenChanges();
        }
    }
    return deps_.changes.get();
}

void CursorBackgroundContrast::stopWatching() {
    awaitingChange_ = false;
    changedWhileReading_ = false;
    if (deps_.changes) {
        deps_.changes->stop();
    }
}

std::optional<QRectF> CursorBackgroundContrast::labelOnScreen() const {
    const auto origin = origin_ ? origin_() : std::nullopt;
    if (!origin) {
        return std::nullopt;
    }
    return labelRect_.translated(*origin);
}

bool CursorBackgroundContrast::stripsMoved() const {
    const auto label = labelOnScreen();
    const auto strips =
        label ? contrastStrips(*label, deps_.screens(), deps_.scale()) : std::nullopt;
    return !strips || *strips != read_;
}

std::optional<CursorContrastSample>
CursorBackgroundContrast::measure(platform::screenshot::ScreenCapture& capture,
                                  const std::vector<QRect>& strips, bool* failed) {
    auto images = capture.captureRegion(strips);
    if (failed) {
        *failed = !images;
    }
    if (!images) {
        return std::nullopt;
    }
    return contrastStatistics(joinedStrips(*images));
}

void CursorBackgroundContrast::pass() {
    timer_.reset();
    const auto label = labelOnScreen();
    if (!running_ || !label) {
        // The window went away or hid: the loop ends; `stop()` clears it.
        stopWatching();
        return;
    }
    if (!deps_.permitted()) {
        setSample(std::nullopt);
        stopWatching();
        scheduleNext();
        return;
    }
    const auto strips = contrastStrips(*label, deps_.screens(), deps_.scale());
    if (!strips) {
        setSample(std::nullopt);
        stopWatching();
        scheduleNext();
        return;
    }
    auto capture = deps_.capture ? deps_.capture : desktopCapture();
    if (!capture) {
        setSample(std::nullopt);
        stopWatching();
        scheduleNext();
        return;
    }
    if (!worker_) {
        worker_ = std::make_unique<Worker>();
    }
    if (auto* changes = screenChanges()) {
        // Watched from before the read, so that no drawing falls between the read and the wait.
        QPointer<CursorBackgroundContrast> self(this);
        changes->watch([self](const QRect& area) {
            if (self) {
                self->changed(area);
            }
        });
    }
    read_ = *strips;
    reading_ = true;
    changedWhileReading_ = false;
    awaitingChange_ = false;
    const auto generation = generation_;
    const auto centre = label->center();
    QPointer<CursorBackgroundContrast> self(this);
    worker_->post([self, capture, strips = *strips, generation, centre] {
        bool failed = false;
        const auto result = measure(*capture, strips, &failed);
        // Only the two numbers cross back.
        if (self) {
            QMetaObject::invokeMethod(
                self.data(),
                [self, generation, centre, failed, result] {
                    if (self) {
                        self->passed(generation, centre, failed, result);
                    }
                },
                Qt::QueuedConnection);
        }
    });
}

void CursorBackgroundContrast::passed(std::uint64_t generation, QPointF startCentre, bool failed,
                                      std::optional<CursorContrastSample> result) {
    if (generation != generation_ || !running_) {
        return;
    }
    ++passes_;
    reading_ = false;
    const auto label = labelOnScreen();
    if (!label) {
        // Hidden meanwhile: the picture is not taken, and the loop ends.
        stopWatching();
        return;
    }
    if (failed) {
        setSample(std::nullopt);
        stopWatching();
        scheduleNext();
        return;
    }
    const auto moved = label->center() - startCentre;
    if (std::hypot(moved.x(), moved.y()) >= largestMove || !result) {
        scheduleNext();
        return;
    }
    setSample(result);
    awaitChange();
}

void CursorBackgroundContrast::awaitChange() {
    auto* changes = deps_.changes.get();
    // A change over the strips during the read, or a label that moved a little meanwhile: the
    // sample may be out of date already, and no change may come to say so.
    if (!changes || !changes->watching() || changedWhileReading_ || stripsMoved()) {
        scheduleNext();
        return;
    }
    awaitingChange_ = true;
}

void CursorBackgroundContrast::changed(const QRect& area) {
    if (!running_) {
        return;
    }
    const auto touched = std::any_of(read_.begin(), read_.end(),
                                     [&](const QRect& strip) { return strip.intersects(area); });
    if (reading_) {
        // Lost changes are seen when the pass ends.
        changedWhileReading_ = changedWhileReading_ || touched;
        return;
    }
    if (!awaitingChange_) {
        // The clock runs, or a pass is due already.
        return;
    }
    // Changes lost with the display, a hidden label, a label moved or cut by the screen's edge,
    // or a change over its strips: the next pass tells, and falls back to the clock if need be.
    if (deps_.changes && deps_.changes->watching() && !touched && !stripsMoved()) {
        return;
    }
    awaitingChange_ = false;
    scheduleNext();
}

void CursorBackgroundContrast::scheduleNext() {
    if (!running_) {
        return;
    }
    QPointer<CursorBackgroundContrast> self(this);
    const auto generation = generation_;
    timer_ = deps_.timers->start(period, [self, generation] {
        if (self && self->generation_ == generation) {
            self->pass();
        }
    });
}

void CursorBackgroundContrast::setSample(std::optional<CursorContrastSample> sample) {
    if (sample == sample_) {
        return;
    }
    sample_ = sample;
    emit sampleChanged();
}

} // namespace torvane::overlays

#include "moc_CursorBackgroundContrast.cpp" // NOLINT(bugprone-suspicious-include)

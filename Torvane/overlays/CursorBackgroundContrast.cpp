#include "Torvane/overlays/CursorBackgroundContrast.h"

#include "platform/desktop/DesktopBackends.h"
#include "platform/permissions/PermissionChecks.h"
#include "platform/screenshot/ScreenCapture.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QThread>
#include <QWindow>
#include <cmath>

namespace torvane::overlays {

namespace {

// The root window of the app's own display, read on its own connection; none off X11.
std::shared_ptr<platform::screenshot::ScreenCapture> desktopCapture() {
    static const std::shared_ptr<platform::screenshot::ScreenCapture> capture = [] {
        std::shared_ptr<platform::screenshot::ScreenCapture> made;
        if (qGuiApp && QGuiApplication::platformName() == QLatin1String("xcb")) {
            made = platform::screenshot::connectX11();
        }
        return made;
    }();
    return capture;
}

} // namespace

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
    if (thread_) {
        thread_->quit();
        thread_->wait();
        delete worker_;
        delete thread_;
    }
}

void CursorBackgroundContrast::start(Origin window, const QRectF& labelRect) {
    origin_ = std::move(window);
    labelRect_ = labelRect;
    if (running_) {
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
    origin_ = nullptr;
    setSample(std::nullopt);
}

std::optional<QRectF> CursorBackgroundContrast::labelOnScreen() const {
    const auto origin = origin_ ? origin_() : std::nullopt;
    if (!origin) {
        return std::nullopt;
    }
    return labelRect_.translated(*origin);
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
        return;
    }
    if (!deps_.permitted()) {
        setSample(std::nullopt);
        scheduleNext();
        return;
    }
    const auto strips = contrastStrips(*label, deps_.screens(), deps_.scale());
    if (!strips) {
        setSample(std::nullopt);
        scheduleNext();
        return;
    }
    auto capture = deps_.capture ? deps_.capture : desktopCapture();
    if (!capture) {
        setSample(std::nullopt);
        scheduleNext();
        return;
    }
    if (!thread_) {
        thread_ = new QThread;
        thread_->setObjectName(QStringLiteral("torvane.contrast"));
        worker_ = new QObject;
        worker_->moveToThread(thread_);
        thread_->start();
    }
    const auto generation = generation_;
    const auto centre = label->center();
    QPointer<CursorBackgroundContrast> self(this);
    QMetaObject::invokeMethod(
        worker_,
        [self, capture, strips = *strips, generation, centre] {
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
        },
        Qt::QueuedConnection);
}

void CursorBackgroundContrast::passed(std::uint64_t generation, QPointF startCentre, bool failed,
                                      std::optional<CursorContrastSample> result) {
    if (generation != generation_ || !running_) {
        return;
    }
    ++passes_;
    const auto label = labelOnScreen();
    if (!label) {
        // Hidden meanwhile: the picture is not taken, and the loop ends.
        return;
    }
    if (failed) {
        setSample(std::nullopt);
    } else {
        const auto moved = label->center() - startCentre;
        if (std::hypot(moved.x(), moved.y()) < largestMove && result) {
            setSample(result);
        }
    }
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

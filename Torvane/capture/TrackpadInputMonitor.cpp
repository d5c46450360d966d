#include "Torvane/capture/TrackpadInputMonitor.h"

#include "platform/desktop/DesktopBackends.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace torvane::capture {

bool ThreeFingerTapDetector::update(int fingers, double time) {
    currentFingerCount = fingers;
    if (fingers <= 0) {
        const bool tap = startedAt && !isRejected && maximumFingerCount == 3 &&
                         time - *startedAt <= maximumTapDuration;
        currentFingerCount = 0;
        startedAt.reset();
        maximumFingerCount = 0;
        isRejected = false;
        return tap;
    }
    if (!startedAt) {
        startedAt = time;
    }
    maximumFingerCount = std::max(maximumFingerCount, fingers);
    if (isRejected || fingers >= 4) {
        isRejected = true;
        lastThreeFingerContactAt.reset();
        return false;
    }
    if (fingers == 3) {
        lastThreeFingerContactAt = time;
    }
    return false;
}

bool ThreeFingerTapDetector::hasThreeFingerContact(double time) const {
    if (currentFingerCount == 3 && !isRejected) {
        return true;
    }
    return lastThreeFingerContactAt && time - *lastThreeFingerContactAt <= clickGracePeriod;
}

TrackpadInputMonitor::TrackpadInputMonitor(platform::input::TouchContactSource& source,
                                           platform::Clock& clock, QObject* home)
    : source_(source)
    , clock_(clock)
    , context_(std::make_unique<QObject>()) {
    if (home) {
        context_->moveToThread(home->thread());
    }
}

TrackpadInputMonitor::~TrackpadInputMonitor() {
    if (running_) {
        source_.start([](const platform::input::TouchFrame&) {}); // no frame reaches us now
    }
}

TrackpadInputMonitor& TrackpadInputMonitor::shared() {
    static TrackpadInputMonitor monitor(*platform::desktopBackends().touchContacts,
                                        platform::SystemClock::shared(),
                                        QCoreApplication::instance());
    return monitor;
}

bool TrackpadInputMonitor::start(std::function<void()> onTap) {
    onTap_ = std::move(onTap);
    if (running_) {
        return true;
    }
    QObject* context = context_.get();
    running_ = source_.start([this, context](const platform::input::TouchFrame& frame) {
        // The frame's time is read on the GUI thread, when it is handled.
        QMetaObject::invokeMethod(
            context, [this, frame] { handleFrame(frame.device, frame.fingers); },
            Qt::QueuedConnection);
    });
    return running_;
}

void TrackpadInputMonitor::stop() {
    onTap_ = nullptr;
    detectors_.clear();
}

bool TrackpadInputMonitor::hasThreeFingerContact(double time) const {
    for (const auto& [device, detector] : detectors_) {
        if (detector.hasThreeFingerContact(time)) {
            return true;
        }
    }
    return false;
}

void TrackpadInputMonitor::handleFrame(std::uint64_t device, int fingers) {
    if (!onTap_) {
        return;
    }
    if (detectors_[device].update(fingers, clock_.now()) && onTap_) {
        onTap_();
    }
}

} // namespace torvane::capture

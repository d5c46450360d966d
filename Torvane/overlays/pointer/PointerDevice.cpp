#include "Torvane/overlays/pointer/PointerDevice.h"

#include "platform/desktop/DesktopBackends.h"

#include <QPointer>
#include <QQmlEngine>

namespace torvane::overlays {

using platform::input::PointerMotion;
using platform::input::TouchpadClickMethod;

QString RightClickGesture::name() const {
    switch (kind) {
    case Kind::cornerClick:
        return right ? QStringLiteral("cornerRight") : QStringLiteral("cornerLeft");
    case Kind::rightClick:
        return QStringLiteral("rightClick");
    case Kind::twoFingerClick:
        return QStringLiteral("twoFingerClick");
    }
    return QStringLiteral("twoFingerClick");
}

RightClickGesture trackpadGesture(std::optional<std::int64_t> rightClick, std::int64_t corner) {
    if (rightClick && *rightClick != 1 && corner != 0) {
        return RightClickGesture::cornerClick(corner == 2);
    }
    return RightClickGesture::twoFingerClick();
}

TrackpadSettings trackpadSettings(const std::vector<TouchpadClickMethod>& pads) {
    if (pads.empty()) {
        return {};
    }
    const auto& pad = pads.front();
    const std::int64_t corner = pad.buttonAreas ? (pad.leftHanded ? 1 : 2) : 0;
    return {pad.clickFinger ? 1 : 0, corner};
}

PointerDevice::PointerDevice(platform::input::PointerMotionSource& motion,
                             identity::UserDefaults& defaults, QObject* parent)
    : QObject(parent)
    , motion_(motion)
    , defaults_(defaults)
    , usesTrackpad_(defaults.storedBool(usesTrackpadKey).value_or(true)) {}

PointerDevice::~PointerDevice() {
    if (subscription_) {
        motion_.unsubscribe(*subscription_);
    }
}

PointerDevice& PointerDevice::shared() {
    static PointerDevice* device = [] {
        static platform::input::SimulatedPointerMotionSource none;
        auto* motion = platform::desktopBackends().pointerMotion;
        return new PointerDevice(motion ? *motion : none, identity::UserDefaults::standard());
    }();
    return *device;
}

PointerDevice* PointerDevice::create(QQmlEngine*, QJSEngine*) {
    auto* device = &shared();
    QQmlEngine::setObjectOwnership(device, QQmlEngine::CppOwnership);
    return device;
}

void PointerDevice::follow() {
    if (followers_++ != 0) {
        return;
    }
    readTrackpadSetting();
    QPointer<PointerDevice> self(this);
    subscription_ = motion_.subscribe([self](const PointerMotion& m) {
        if (self) {
            self->moved(m);
        }
    });
}

void PointerDevice::unfollow() {
    if (followers_ == 0 || --followers_ != 0) {
        return;
    }
    if (subscription_) {
        motion_.unsubscribe(*subscription_);
        subscription_.reset();
    }
}

void PointerDevice::moved(const PointerMotion& motion) {
    if (motion.touchpad == usesTrackpad_) {
        return;
    }
    const auto before = gesture();
    usesTrackpad_ = motion.touchpad;
    defaults_.set(usesTrackpadKey, usesTrackpad_);
    emit usesTrackpadChanged();
    if (!(gesture() == before)) {
        emit gestureChanged();
    }
}

void PointerDevice::readTrackpadSetting() {
    const auto settings = trackpadSettings(motion_.touchpadClickMethods());
    setGesture(overlays::trackpadGesture(settings.rightClick, settings.corner));
}

void PointerDevice::setGesture(RightClickGesture next) {
    if (next == trackpadGesture_) {
        return;
    }
    const auto before = gesture();
    trackpadGesture_ = next;
    emit trackpadGestureChanged();
    if (!(gesture() == before)) {
        emit gestureChanged();
    }
}

// ---- followers ----------------------------------------------------------------------------

PointerFollower::PointerFollower(QObject* parent)
    : QObject(parent) {}

PointerFollower::~PointerFollower() {
    if (following_ && device_) {
        device_->unfollow();
    }
}

void PointerFollower::setActive(bool active) {
    if (active == active_) {
        return;
    }
    active_ = active;
    emit activeChanged();
    update();
}

void PointerFollower::componentComplete() {
    completed_ = true;
    if (!device_) {
        device_ = &PointerDevice::shared();
    }
    update();
}

void PointerFollower::update() {
    const bool wants = completed_ && active_ && device_;
    if (wants == following_) {
        return;
    }
    following_ = wants;
    if (wants) {
        device_->follow();
    } else {
        device_->unfollow();
    }
}

} // namespace torvane::overlays

#include "moc_PointerDevice.cpp" // NOLINT(bugprone-suspicious-include)

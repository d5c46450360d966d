#include "Torvane/overlays/pointer/RightClickInterceptor.h"

#include "platform/desktop/DesktopBackends.h"

#include <QCoreApplication>

namespace torvane::overlays {

RightClickInterceptor::RightClickInterceptor(std::function<void()> onPress,
                                             platform::input::RightButtonGrab* grab)
    : onPress_(std::move(onPress))
    , grab_(grab ? grab : platform::desktopBackends().rightButtonGrab) {
    if (grab_) {
        grab_->setHandlers({[this] { pressed(); }, [this] { released(); }, this});
    }
    // The grab never outlives the app's run, even when the interceptor outlives its loop.
    if (auto* app = QCoreApplication::instance()) {
        quitting_ =
            QObject::connect(app, &QCoreApplication::aboutToQuit, app, [this] { setArmed(false); });
    }
}

RightClickInterceptor::~RightClickInterceptor() {
    QObject::disconnect(quitting_);
    // An interceptor made before this one went has the button now.
    if (grab_ && grab_->owner() == this) {
        grab_->ungrab();
        grab_->setHandlers({});
    }
}

void RightClickInterceptor::setArmed(bool value) {
    if (armed_ == value) {
        return;
    }
    armed_ = value;
    updateGrab();
}

void RightClickInterceptor::updateGrab() {
    if (!grab_ || grab_->owner() != this) {
        return;
    }
    // A refused grab leaves `holdsButton` false, and the next arming asks again. A disarm gives
    // the button back at once: a press taken still brings its release here.
    if (armed_) {
        grab_->grab();
    } else {
        grab_->ungrab();
    }
}

void RightClickInterceptor::pressed() {
    // Every press that arrives was taken from the apps, its release with it. One that the
    // desktop handed over just before a disarm took effect opens nothing.
    swallowsNextRelease_ = true;
    if (armed_ && onPress_) {
        onPress_();
    }
}

void RightClickInterceptor::released() {
    swallowsNextRelease_ = false;
}

} // namespace torvane::overlays

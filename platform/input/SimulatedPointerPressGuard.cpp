#include "platform/input/PointerPressGuard.h"

namespace torvane::platform::input {

bool SimulatedPointerPressGuard::grab(bool right) {
    right_ = right;
    if (grabbed_) {
        return true;
    }
    if (refused_) {
        return false;
    }
    grabbed_ = true;
    ++grabs_;
    return true;
}

void SimulatedPointerPressGuard::ungrab() {
    if (grabbed_) {
        ++ungrabs_;
    }
    grabbed_ = false;
    dropping_ = false;
}

SimulatedPointerPressGuard::Receiver SimulatedPointerPressGuard::to(bool app) {
    if (app) {
        ++appEvents_;
        return Receiver::app;
    }
    return Receiver::swallowed;
}

SimulatedPointerPressGuard::Receiver SimulatedPointerPressGuard::press(PointerPress press) {
    if (dropping_) {
        return Receiver::swallowed; // another button under a swallowed press's grab
    }
    const bool held = grabbed_ && (right_ || press.button != PointerPress::Button::right);
    bool lands = true;
    if (held) {
        if (const auto rules = published()) {
            lands = rules->lands(press);
        } else if (handlers_.lands) {
            lands = handlers_.lands(press);
        }
    }
    dropping_ = !lands;
    return to(lands);
}

SimulatedPointerPressGuard::Receiver SimulatedPointerPressGuard::drag() {
    return to(!dropping_);
}

SimulatedPointerPressGuard::Receiver SimulatedPointerPressGuard::release() {
    const bool app = !dropping_;
    dropping_ = false;
    return to(app);
}

SimulatedPointerPressGuard::Receiver SimulatedPointerPressGuard::pressUnanswered() {
    if (dropping_) {
        return Receiver::swallowed;
    }
    return to(true);
}

} // namespace torvane::platform::input

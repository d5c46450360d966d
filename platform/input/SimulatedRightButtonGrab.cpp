#include "platform/input/RightButtonGrab.h"

namespace torvane::platform::input {

void SimulatedRightButtonGrab::setRefused(bool refused) {
    refused_ = refused;
}

bool SimulatedRightButtonGrab::grab() {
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

void SimulatedRightButtonGrab::ungrab() {
    grabbed_ = false;
}

SimulatedRightButtonGrab::Receiver SimulatedRightButtonGrab::press() {
    // A press while the button is down changes nothing of where its release goes.
    if (!down_) {
        down_ = true;
        pressedTo_ = grabbed_ ? Receiver::grab : Receiver::app;
    }
    if (pressedTo_ == Receiver::app) {
        ++appEvents_;
        return Receiver::app;
    }
    if (handlers_.pressed) {
        handlers_.pressed();
    }
    return Receiver::grab;
}

SimulatedRightButtonGrab::Receiver SimulatedRightButtonGrab::release() {
    const auto to = down_ ? pressedTo_ : Receiver::app;
    down_ = false;
    if (to == Receiver::app) {
        ++appEvents_;
        return Receiver::app;
    }
    if (handlers_.released) {
        handlers_.released();
    }
    return Receiver::grab;
}

} // namespace torvane::platform::input

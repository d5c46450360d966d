#include "platform/input/DockKeyGrab.h"

namespace torvane::platform::input {

void SimulatedDockKeyGrab::setRefused(bool refused) {
    refused_ = refused;
}

bool SimulatedDockKeyGrab::grab() {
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

void SimulatedDockKeyGrab::ungrab() {
    grabbed_ = false;
}

SimulatedDockKeyGrab::Receiver SimulatedDockKeyGrab::press(DockKeyPress press, unsigned modifiers) {
    // Only the lock modifiers are grabbed along with the bare key.
    const unsigned locks = dockKeyModifiers::lock | dockKeyModifiers::numLock;
    if (grabbed_ && (modifiers & ~locks) == 0 && handlers_.decide && handlers_.decide(press)) {
        return Receiver::grab;
    }
    ++appKeys_;
    return Receiver::app;
}

} // namespace torvane::platform::input

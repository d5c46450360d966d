#include "platform/input/DockKeyGrab.h"
#include "platform/input/X11KeyGrabEngine.h"

#include <optional>
#include <xkbcommon/xkbcommon-keysyms.h>

namespace torvane::platform::input {

namespace {

std::optional<DockKey> dockKeyOf(std::uint32_t sym) {
    switch (sym) {
    case XKB_KEY_Up:
        return DockKey::up;
    case XKB_KEY_Down:
        return DockKey::down;
    case XKB_KEY_e:
        return DockKey::e;
    default:
        return std::nullopt;
    }
}

} // namespace

X11DockKeyGrab::X11DockKeyGrab(std::string display)
    : engine_(std::make_unique<X11KeyGrabEngine>(
          std::move(display),
          X11KeyGrabEngine::Rules{[](std::uint32_t sym) { return dockKeyOf(sym).has_value(); },
                                  false, false, "the dock's keys", "dock.key-grab"})) {
    // Nothing of the key beyond which of the three it is leaves here.
    engine_->setDecide([this](const X11KeyGrabEngine::Press& p) {
        const auto key = dockKeyOf(p.base);
        return key && handlers_.decide && handlers_.decide(DockKeyPress{*key, p.isRepeat});
    });
}

X11DockKeyGrab::~X11DockKeyGrab() {
    engine_->ungrab();
}

bool X11DockKeyGrab::grab() {
    return engine_->grab();
}

void X11DockKeyGrab::ungrab() {
    engine_->ungrab();
}

bool X11DockKeyGrab::grabbed() const {
    return engine_->grabbed();
}

std::string X11DockKeyGrab::lastError() const {
    return engine_->lastError();
}

int X11DockKeyGrab::timedOut() const {
    return engine_->timedOut();
}

} // namespace torvane::platform::input

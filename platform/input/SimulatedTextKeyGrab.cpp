#include "platform/input/TextKeyGrab.h"

#include <xkbcommon/xkbcommon.h>

namespace torvane::platform::input {

bool TextKeyGrab::typesText(std::uint32_t keysym) {
    if (keysym == XKB_KEY_Return || keysym == XKB_KEY_KP_Enter || keysym == XKB_KEY_Escape) {
        return true;
    }
    const auto c = xkb_keysym_to_utf32(keysym);
    return c >= 0x20 && c != 0x7f && !(c >= 0x80 && c < 0xa0);
}

bool SimulatedTextKeyGrab::grab() {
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

void SimulatedTextKeyGrab::ungrab() {
    if (grabbed_) {
        ++ungrabs_;
    }
    grabbed_ = false;
}

SimulatedTextKeyGrab::Receiver SimulatedTextKeyGrab::press(std::uint32_t base, const TypedKey& key,
                                                           unsigned modifiers) {
    using namespace textKeyModifiers;
    const unsigned allowed = shift | lock | numLock | level3;
    if (grabbed_ && typesText(base) && (modifiers & ~allowed) == 0 && handlers_.decide &&
        handlers_.decide(key)) {
        return Receiver::grab;
    }
    ++appKeys_;
    return Receiver::app;
}

} // namespace torvane::platform::input

#include "platform/input/PointerPressGuard.h"

namespace torvane::platform::input {

bool PointerPressRules::lands(const PointerPress& press) const {
    if (rightGoesOn && press.button == PointerPress::Button::right) {
        return true;
    }
    for (const auto& r : goOn) {
        if (r.contains(press.x, press.y)) {
            return true;
        }
    }
    return false;
}

} // namespace torvane::platform::input

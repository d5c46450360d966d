#include "platform/input/TextKeyGrab.h"
#include "platform/input/X11KeyGrabEngine.h"

namespace torvane::platform::input {

X11TextKeyGrab::X11TextKeyGrab(std::string display)
    : engine_(std::make_unique<X11KeyGrabEngine>(
          std::move(display),
          X11KeyGrabEngine::Rules{&TextKeyGrab::typesText, true, true, "the keys that type text",
                                  "text.key-grab"})) {
    engine_->setDecide([this](const X11KeyGrabEngine::Press& p) {
        return handlers_.decide && handlers_.decide(TypedKey{p.keysym, p.text, p.isRepeat});
    });
}

X11TextKeyGrab::~X11TextKeyGrab() {
    engine_->ungrab();
}

bool X11TextKeyGrab::grab() {
    return engine_->grab();
}

void X11TextKeyGrab::ungrab() {
    engine_->ungrab();
}

bool X11TextKeyGrab::grabbed() const {
    return engine_->grabbed();
}

std::string X11TextKeyGrab::lastError() const {
    return engine_->lastError();
}

int X11TextKeyGrab::timedOut() const {
    return engine_->timedOut();
}

} // namespace torvane::platform::input

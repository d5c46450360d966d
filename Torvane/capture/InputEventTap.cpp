#include "Torvane/capture/InputEventTap.h"

#include "platform/desktop/DesktopBackends.h"

#include <chrono>

namespace torvane::capture {

using platform::input::InputEvent;
using platform::input::InputEventType;

namespace {

// The event kinds handed to subscribers; anything else the listener reports is dropped.
bool delivered(InputEventType type) {
    switch (type) {
    case InputEventType::leftMouseDown:
    case InputEventType::leftMouseUp:
    case InputEventType::rightMouseDown:
    case InputEventType::rightMouseUp:
    case InputEventType::leftMouseDragged:
    case InputEventType::keyDown:
    case InputEventType::keyUp:
    case InputEventType::flagsChanged:
    case InputEventType::scrollWheel:
        return true;
    }
    return false;
}

} // namespace

InputEventTap::InputEventTap(platform::input::InputEventSource& source)
    : source_(source) {}

InputEventTap::~InputEventTap() {
    std::lock_guard lock(lifecycleLock_);
    if (installed_) {
        source_.stop();
    }
}

InputEventTap& InputEventTap::shared() {
    static InputEventTap tap(*platform::desktopBackends().inputListener);
    return tap;
}

std::optional<InputEventTap::SubscriptionID> InputEventTap::subscribe(Handler handler) {
    std::lock_guard lifecycle(lifecycleLock_);
    if (!installed_) {
        installed_ = source_.start([this](InputEvent&& event) { deliver(std::move(event)); });
        if (!installed_) {
            return std::nullopt;
        }
    }
    std::lock_guard lock(observersLock_);
    const auto id = nextID_++;
    observers_.emplace(id, std::make_shared<const Handler>(std::move(handler)));
    return id;
}

void InputEventTap::unsubscribe(SubscriptionID id) {
    std::lock_guard lifecycle(lifecycleLock_);
    bool empty;
    {
        std::lock_guard lock(observersLock_);
        observers_.erase(id);
        empty = observers_.empty();
    }
    if (empty && installed_) {
        source_.stop();
        installed_ = false;
    }
}

bool InputEventTap::installed() const {
    std::lock_guard lifecycle(lifecycleLock_);
    return installed_;
}

std::size_t InputEventTap::subscriberCount() const {
    std::lock_guard lock(observersLock_);
    return observers_.size();
}

void InputEventTap::deliver(InputEvent&& event) {
    if (!delivered(event.type)) {
        return;
    }
    // One copy, shared by every handler.
    CapturedInputEvent captured = std::make_shared<const InputEvent>(std::move(event));
    std::vector<std::shared_ptr<const Handler>> handlers;
    {
        std::lock_guard lock(observersLock_);
        handlers.reserve(observers_.size());
        for (auto& [id, h] : observers_) {
            handlers.push_back(h);
        }
    }
    for (auto& h : handlers) {
        (*h)(captured);
    }
}

ModifierDoubleTapDetector::ModifierDoubleTapDetector(std::uint64_t modifier, double window,
                                                     bool countsOnRelease,
                                                     std::function<double()> now)
    : modifier_(modifier)
    , window_(window)
    , countsOnRelease_(countsOnRelease)
    , now_(std::move(now)) {
    if (!now_) {
        now_ = [] {
            using namespace std::chrono;
            return duration<double>(steady_clock::now().time_since_epoch()).count();
        };
    }
}

void ModifierDoubleTapDetector::reset() {
    modifierWasDown_ = false;
    lastPressAt_ = 0;
    heldSince_.reset();
}

void ModifierDoubleTapDetector::cancel() {
    lastPressAt_ = 0;
    heldSince_.reset();
}

bool ModifierDoubleTapDetector::tapAt(double time) {
    if (lastPressAt_ > 0 && time - lastPressAt_ <= window_) {
        lastPressAt_ = 0; // the pair is used up
        return true;
    }
    lastPressAt_ = time;
    return false;
}

bool ModifierDoubleTapDetector::handleFlagsChanged(std::uint64_t flags) {
    const bool down = (flags & modifier_) == modifier_;
    const bool wasDown = modifierWasDown_;
    modifierWasDown_ = down;
    const bool others = (flags & ~modifier_ & modifiers) != 0;
    if (!countsOnRelease_) {
        if (!down || wasDown || others) {
            return false;
        }
        return tapAt(now_());
    }
    if (others) {
        cancel();
    }
    if (down) {
        if (!wasDown && !others) {
            heldSince_ = now_();
        }
        return false;
    }
    if (!wasDown || !heldSince_) {
        return false;
    }
    const double pressedAt = *heldSince_;
    heldSince_.reset();
    if (now_() - pressedAt > tapHold) {
        lastPressAt_ = 0;
        return false;
    }
    return tapAt(pressedAt);
}

} // namespace torvane::capture

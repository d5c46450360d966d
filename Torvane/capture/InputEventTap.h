#pragma once
// The process's one global keyboard and pointer listener, shared by every feature that
// watches input: each subscribes with a handler instead of listening on its own. The listener
// runs only while someone subscribes; each event is copied once and the same copy goes to every
// handler, on the listener's thread ("observer.input-tap"), so a handler returns quickly and
// hands its work on.
//
// Also here: the detector of a double tap of one modifier key, fed with the modifier-change
// events of the tap.

#include "platform/input/InputEventSource.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace torvane::capture {

// One input event as every subscriber sees it.
using CapturedInputEvent = std::shared_ptr<const platform::input::InputEvent>;

class InputEventTap {
public:
    using Handler = std::function<void(const CapturedInputEvent&)>;
    using SubscriptionID = std::uint64_t;

    explicit InputEventTap(platform::input::InputEventSource& source);
    ~InputEventTap();
    InputEventTap(const InputEventTap&) = delete;
    InputEventTap& operator=(const InputEventTap&) = delete;

    // The process's tap, over the desktop's input listener.
    static InputEventTap& shared();

    // Registers a handler; none, and no trace of it, when the listener cannot be installed
    // (a later subscribe tries again). The first subscriber waits until the listener runs.
    // Never called from a handler while it would start the listener.
    std::optional<SubscriptionID> subscribe(Handler handler);
    // Removes a handler (an unknown id is ignored); the last one stops the listener and waits
    // until its thread has ended. Never called from a handler while it would stop it.
    void unsubscribe(SubscriptionID id);

    bool installed() const;
    std::size_t subscriberCount() const;

private:
    void deliver(platform::input::InputEvent&& event);

    platform::input::InputEventSource& source_;
    // Orders starts and stops of the listener with the subscriptions that cause them.
    mutable std::mutex lifecycleLock_;
    bool installed_ = false;
    // The handlers, copied out for each event so a handler may (un)subscribe.
    mutable std::mutex observersLock_;
    std::map<SubscriptionID, std::shared_ptr<const Handler>> observers_;
    SubscriptionID nextID_ = 1;
};

// Recognises a double tap of one modifier key from the modifier flags of successive
// modifier-change events. Not shared between threads.
class ModifierDoubleTapDetector {
public:
    // The modifiers that count as "another modifier" held meanwhile.
    static constexpr std::uint64_t modifiers = 0x1E0000;
    // The longest press that still counts as a tap when taps count on release (seconds).
    static constexpr double tapHold = 0.3;

    // `modifier` is the mask of the key watched; `window` the longest gap between the two
    // taps (seconds); `countsOnRelease` whether a tap is a short press ended by its release
    // rather than the press itself; `now` the clock (seconds), read when an event is handled.
    explicit ModifierDoubleTapDetector(std::uint64_t modifier, double window = 0.4,
                                       bool countsOnRelease = false,
                                       std::function<double()> now = {});

    // True exactly when this flags word completes a double tap.
    bool handleFlagsChanged(std::uint64_t flags);
    // Forgets everything.
    void reset();
    // Forgets the first tap and the hold, but not whether the key is down (a key typed between
    // the taps breaks the pair).
    void cancel();

private:
    bool tapAt(double time);

    std::uint64_t modifier_;
    double window_;
    bool countsOnRelease_;
    std::function<double()> now_;
    bool modifierWasDown_ = false;
    double lastPressAt_ = 0;
    std::optional<double> heldSince_;
};

} // namespace torvane::capture

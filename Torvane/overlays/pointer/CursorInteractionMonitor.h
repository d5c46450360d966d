#pragma once
// The overlays' global shortcuts, heard while any app is in front: a double tap of Command (the
// logo key, Mod4) shows or hides the ambient dock, a double tap of Option (Alt) opens the dock's
// Ask, Escape dismisses the pointer card and then the dock's open card, a click made with three
// fingers resting on a touchpad or a three-finger tap opens the pointer card, and a right click,
// taken from the app by the right-click interceptor, opens it too. Everything else still reaches
// its app: the keyboard and the pointer are only listened to (the shared input tap's XInput2
// raw events), never grabbed.
//
// The tap hears every key of the desktop, so its thread hands on only what a gesture needs: the
// kind of event, the modifier flags, whether the key is Escape (by its keysym) and whether it
// repeats. No key code, symbol or text leaves the tap's thread, and nothing of a key is logged.
//
// The dock's gestures go through `DockShortcuts`, which the dock fills; until it does, the
// double taps and the dock's half of Escape do nothing. Touchpads that report no finger
// contacts (a touchpad driven as a plain pointer) give no three-finger gesture.
//
// `CursorInteractionMonitorHost` ties one monitor to the card host's life: the host updates it
// with whether it runs (the pointer model's accessibility trust) and whether the interceptor is
// armed (the icon is up with no card open), and its end stops the monitor and gives back the
// right button.
//
// GUI thread only, apart from the tap's handler, which only copies and queues.

#include "Torvane/capture/InputEventTap.h"
#include "Torvane/overlays/pointer/RightClickInterceptor.h"
#include "Torvane/runtime/TimerSource.h"
#include "platform/input/InputEvent.h"

#include <QObject>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>

namespace torvane::platform {
class Clock;
}
namespace torvane::capture {
class TrackpadInputMonitor;
}

namespace torvane::overlays {

class CursorInteractionModel;

// The dock's entry points for the shortcuts; an empty one does nothing.
struct DockShortcuts {
    // Shows the dock when hidden and hides it when shown (a modifier double tap).
    std::function<void()> toggle;
    // The dock's Ask from the shortcut, toggling the dock.
    std::function<void()> ask;
    // Dismisses the card open in the dock, by Escape.
    std::function<void()> dismissOpenItem;
};

// All that a gesture needs of one input event, and all that leaves the tap's thread.
struct ShortcutEvent {
    platform::input::InputEventType type = platform::input::InputEventType::keyDown;
    std::uint64_t flags = 0;
    bool isEscape = false;
    bool isRepeat = false;
    friend bool operator==(const ShortcutEvent&, const ShortcutEvent&) = default;
};

// What a gesture needs of an event: left presses, modifier changes and key presses; none for
// every other event.
std::optional<ShortcutEvent> shortcutEventOf(const platform::input::InputEvent& event);

class CursorInteractionMonitor : public QObject {
    Q_OBJECT

public:
    struct Dependencies {
        // The shared input tap and touchpad monitor when none is given.
        capture::InputEventTap* tap = nullptr;
        capture::TrackpadInputMonitor* trackpad = nullptr;
        // The desktop's right button when none is given.
        platform::input::RightButtonGrab* rightButton = nullptr;
        // The accessibility trust check, without asking; the pointer model's last answer when
        // none is given.
        std::function<bool()> accessibilityTrusted;
        // The uptime clock of the double taps and of the three-finger check; the system's when
        // none is given.
        platform::Clock* clock = nullptr;
        // The wait after a left press before the three-finger check; Qt timers when none.
        std::shared_ptr<runtime::TimerSource> timers;
    };

    static constexpr double doubleTapWindow = 0.45; // seconds
    // How long after a left press the touchpad's fingers are looked at (its contact frame of
    // the click may arrive after the press).
    static constexpr auto threeFingerCheckDelay = std::chrono::milliseconds(30);
    static constexpr std::uint32_t escapeKeysym = 0xff1b;

    CursorInteractionMonitor(CursorInteractionModel& model, DockShortcuts& dock,
                             Dependencies dependencies, QObject* parent = nullptr);
    ~CursorInteractionMonitor() override;

    // Idempotent; does nothing without accessibility trust. When the tap cannot be installed
    // the monitor still counts as started: no key or mouse shortcut arrives, the touchpad's may.
    void start();
    // Idempotent: gives back the subscription and forgets every half-made gesture.
    void stop();
    bool started() const { return started_; }
    bool subscribed() const { return subscription_.has_value(); }
    // Left presses whose three-finger check is still to come.
    std::size_t pendingChecks() const { return checks_.size(); }

    // Made on first use; its press opens the pointer card.
    RightClickInterceptor& rightClickInterceptor();
    bool hasRightClickInterceptor() const { return interceptor_ != nullptr; }

    // One event on the GUI thread, as the tap's handler queues it.
    void handle(const ShortcutEvent& event);

private:
    struct Relay;

    void handleLeftMouseDown();
    void cancelChecks();

    CursorInteractionModel& model_;
    DockShortcuts& dock_;
    Dependencies deps_;
    capture::ModifierDoubleTapDetector commandDoubleTap_;
    capture::ModifierDoubleTapDetector optionDoubleTap_;
    std::unique_ptr<RightClickInterceptor> interceptor_;
    std::shared_ptr<Relay> relay_;
    std::optional<capture::InputEventTap::SubscriptionID> subscription_;
    std::set<runtime::TimerSource::TimerId> checks_;
    bool started_ = false;
};

class CursorInteractionMonitorHost {
public:
    CursorInteractionMonitorHost(CursorInteractionModel& model, DockShortcuts& dock,
                                 CursorInteractionMonitor::Dependencies dependencies = {});
    // Stops the monitor and disarms its interceptor.
    ~CursorInteractionMonitorHost();
    CursorInteractionMonitorHost(const CursorInteractionMonitorHost&) = delete;
    CursorInteractionMonitorHost& operator=(const CursorInteractionMonitorHost&) = delete;

    // On every change the card host sees: starts or stops the monitor, then arms or disarms
    // its interceptor.
    void update(bool enabled, bool armsRightClick);

    CursorInteractionMonitor& monitor() { return monitor_; }

private:
    CursorInteractionMonitor monitor_;
};

} // namespace torvane::overlays

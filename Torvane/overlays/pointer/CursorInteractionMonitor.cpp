#include "Torvane/overlays/pointer/CursorInteractionMonitor.h"

#include "Torvane/capture/TrackpadInputMonitor.h"
#include "Torvane/overlays/pointer/CursorInteractionModel.h"
#include "platform/clock/Clock.h"

#include <QMetaObject>
#include <QPointer>
#include <mutex>

namespace torvane::overlays {

using platform::input::InputEvent;
using platform::input::InputEventType;
using platform::input::modifierFlags::command;
using platform::input::modifierFlags::option;

std::optional<ShortcutEvent> shortcutEventOf(const InputEvent& event) {
    switch (event.type) {
    case InputEventType::leftMouseDown:
    case InputEventType::flagsChanged:
        return ShortcutEvent{event.type, event.flags, false, false};
    case InputEventType::keyDown:
        return ShortcutEvent{event.type, event.flags,
                             event.keysym == CursorInteractionMonitor::escapeKeysym,
                             event.isRepeat};
    default:
        return std::nullopt;
    }
}

// Hands the tap's events to the GUI thread for one run of the monitor (start to stop): the
// handler may still run on the tap's thread after the stop, or while the monitor goes, so it
// reaches the monitor only through here, under the lock, and what it queued after the stop is
// dropped.
struct CursorInteractionMonitor::Relay {
    std::mutex lock;
    CursorInteractionMonitor* target = nullptr;

    static void post(const std::shared_ptr<Relay>& relay, const ShortcutEvent& event) {
        std::lock_guard guard(relay->lock);
        if (!relay->target) {
            return;
        }
        // Posted events of a monitor that goes are dropped with it.
        QMetaObject::invokeMethod(
            relay->target,
            [relay, event] {
                CursorInteractionMonitor* target;
                {
                    std::lock_guard inner(relay->lock);
                    target = relay->target;
                }
                if (target) {
                    target->handle(event);
                }
            },
            Qt::QueuedConnection);
    }
    void close() {
        std::lock_guard guard(lock);
        target = nullptr;
    }
};

namespace {

platform::Clock& clockOf(const CursorInteractionMonitor::Dependencies& deps) {
    return deps.clock ? *deps.clock : platform::SystemClock::shared();
}

} // namespace

CursorInteractionMonitor::CursorInteractionMonitor(CursorInteractionModel& model,
                                                   DockShortcuts& dock, Dependencies dependencies,
                                                   QObject* parent)
    : QObject(parent)
    , model_(model)
    , dock_(dock)
    , deps_(std::move(dependencies))
    , commandDoubleTap_(command, doubleTapWindow, false,
                        [clock = &clockOf(deps_)] { return clock->now(); })
    , optionDoubleTap_(option, doubleTapWindow, false,
                       [clock = &clockOf(deps_)] { return clock->now(); }) {
    if (!deps_.timers) {
        deps_.timers = std::make_shared<runtime::SystemTimerSource>();
    }
}

CursorInteractionMonitor::~CursorInteractionMonitor() {
    stop();
    interceptor_.reset();
}

RightClickInterceptor& CursorInteractionMonitor::rightClickInterceptor() {
    if (!interceptor_) {
        QPointer<CursorInteractionMonitor> self(this);
        interceptor_ = std::make_unique<RightClickInterceptor>(
            [self] {
                if (self) {
                    self->model_.presentDetail();
                }
            },
            deps_.rightButton);
    }
    return *interceptor_;
}

void CursorInteractionMonitor::start() {
    const bool trusted =
        deps_.accessibilityTrusted ? deps_.accessibilityTrusted() : model_.hasAccessibilityAccess();
    if (started_ || !trusted) {
        return;
    }
    started_ = true;
    auto& tap = deps_.tap ? *deps_.tap : capture::InputEventTap::shared();
    relay_ = std::make_shared<Relay>();
    relay_->target = this;
    // Runs on the tap's thread: only the gesture's facts are copied, and queued.
    subscription_ = tap.subscribe([relay = relay_](const capture::CapturedInputEvent& event) {
        if (auto gesture = shortcutEventOf(*event)) {
            Relay::post(relay, *gesture);
        }
    });
    auto& trackpad = deps_.trackpad ? *deps_.trackpad : capture::TrackpadInputMonitor::shared();
    QPointer<CursorInteractionMonitor> self(this);
    // Where no device reports finger contacts it does not start, and no tap ever comes.
    trackpad.start([self] {
        if (self && self->model_.isInvoked()) {
            self->model_.presentDetail();
        }
    });
}

void CursorInteractionMonitor::stop() {
    if (!started_) {
        return;
    }
    started_ = false;
    if (relay_) {
        relay_->close();
        relay_.reset();
    }
    if (subscription_) {
        auto& tap = deps_.tap ? *deps_.tap : capture::InputEventTap::shared();
        tap.unsubscribe(*subscription_);
        subscription_.reset();
    }
    commandDoubleTap_.reset();
    optionDoubleTap_.reset();
    cancelChecks();
    auto& trackpad = deps_.trackpad ? *deps_.trackpad : capture::TrackpadInputMonitor::shared();
    trackpad.stop();
}

void CursorInteractionMonitor::cancelChecks() {
    for (auto id : checks_) {
        deps_.timers->cancel(id);
    }
    checks_.clear();
}

void CursorInteractionMonitor::handle(const ShortcutEvent& event) {
    if (!started_) {
        return;
    }
    switch (event.type) {
    case InputEventType::leftMouseDown: {
        // The touchpad's frame of the click may come a moment after the press.
        auto id = std::make_shared<runtime::TimerSource::TimerId>();
        QPointer<CursorInteractionMonitor> self(this);
        *id = deps_.timers->start(threeFingerCheckDelay, [self, id] {
            if (self) {
                self->checks_.erase(*id);
                self->handleLeftMouseDown();
            }
        });
        checks_.insert(*id);
        break;
    }
    case InputEventType::flagsChanged: {
        const bool commandTwice = commandDoubleTap_.handleFlagsChanged(event.flags);
        const bool optionTwice = optionDoubleTap_.handleFlagsChanged(event.flags);
        if (commandTwice && !model_.suspendsShortcuts && dock_.toggle) {
            dock_.toggle();
        }
        if (optionTwice && !model_.suspendsShortcuts && dock_.ask) {
            dock_.ask();
        }
        break;
    }
    case InputEventType::keyDown:
        // A key typed between two taps of a modifier breaks the pair.
        commandDoubleTap_.cancel();
        optionDoubleTap_.cancel();
        if (event.isRepeat || model_.suspendsShortcuts || !event.isEscape) {
            break;
        }
        model_.dismissOverlay(contracts::OverlayDismissMethod::escape);
        if (dock_.dismissOpenItem) {
            dock_.dismissOpenItem();
        }
        break;
    default:
        break;
    }
}

void CursorInteractionMonitor::handleLeftMouseDown() {
    auto& trackpad = deps_.trackpad ? *deps_.trackpad : capture::TrackpadInputMonitor::shared();
    if (model_.isInvoked() && trackpad.hasThreeFingerContact(clockOf(deps_).now())) {
        model_.presentDetail();
    }
}

CursorInteractionMonitorHost::CursorInteractionMonitorHost(
    CursorInteractionModel& model, DockShortcuts& dock,
    CursorInteractionMonitor::Dependencies dependencies)
    : monitor_(model, dock, std::move(dependencies)) {}

CursorInteractionMonitorHost::~CursorInteractionMonitorHost() {
    monitor_.stop();
    if (monitor_.hasRightClickInterceptor()) {
        monitor_.rightClickInterceptor().setArmed(false);
    }
}

void CursorInteractionMonitorHost::update(bool enabled, bool armsRightClick) {
    if (enabled) {
        monitor_.start();
    } else {
        monitor_.stop();
    }
    monitor_.rightClickInterceptor().setArmed(armsRightClick);
}

} // namespace torvane::overlays

#include "moc_CursorInteractionMonitor.cpp" // NOLINT(bugprone-suspicious-include)

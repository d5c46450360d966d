#include "Torvane/capture/RecorderEngine.h"

#include "Torvane/capture/InputEventClassification.h"
#include "Torvane/capture/PrivacyCapture.h"
#include "Torvane/capture/RunningApps.h"

#include <atomic>
#include <chrono>
#include <unistd.h>

namespace torvane::capture {

namespace {

constexpr double snapshotQueueWait = 10.0; // seconds a snapshot may wait for its turn

std::optional<platform::ax::Element> elementAttribute(const platform::ax::Element& element,
                                                      std::string_view attribute) {
    const auto value = axValue(element, attribute);
    auto* e = platform::ax::asElement(value);
    return e ? std::optional(*e) : std::nullopt;
}

bool isLifecycle(std::string_view type) {
    return type == "bridge.started" || type == "bridge.stopped" || type == "window.changed";
}

} // namespace

// What the engine's threads share; queued work holds it by plain pointer, because the queues
// are its last members and finish their work before anything else of it goes. The input queue
// goes first: what is left in it still hands events to the event queue.
struct RecorderEngine::Core {
    OnEvent onEvent;
    CapturePlatform platform;
    TargetCache targetCache;
    // This app, as the running apps know it.
    std::int32_t ownPID = 0;
    std::optional<std::string> ownIdentifier;
    // Input goes out only between "bridge.started" and "bridge.stopped": the tap may still
    // hand over an event it took before the engine unsubscribed. Read on the input queue.
    std::atomic<bool> streaming{false};
    runtime::SerialQueue eventQueue{"torvane.recorder.events"};
    runtime::SerialQueue inputQueue{"torvane.recorder.input"};

    bool isOwnApp(const std::optional<NativeTargetInfo>& target) const {
        if (!target) {
            return false;
        }
        if (target->pid && *target->pid == ownPID) {
            return true;
        }
        return ownIdentifier && target->bundleId && *target->bundleId == *ownIdentifier;
    }

    void send(std::string type, std::optional<NativeTargetInfo> target,
              std::optional<NativePoint> point = {},
              std::optional<std::vector<std::string>> modifiers = {},
              std::optional<NativeInputEventPayload> input = {}) {
        if (!isLifecycle(type)) {
            if (isOwnApp(target)) {
                return;
            }
            if (type.rfind("keyboard.", 0) == 0 && targetCache.isOwnWindowKey()) {
                return;
            }
        }
        NativeBridgeEvent event{
            std::move(type),      eventTimestamp(std::chrono::system_clock::now()),
            std::move(target),    point,
            std::move(modifiers), std::move(input)};
        eventQueue.submit(
            [this, event = std::move(event)]() mutable { onEvent(std::move(event)); });
    }

    // `focus` is the focus when the event arrived, so a key's text follows the field it was
    // typed into even when the focus moves on before the event is handled.
    void handleCapturedInput(const CapturedInputEvent& event,
                             const std::optional<platform::ax::FocusState>& focus) {
        auto type = captureEventType(*event);
        if (!type || !streaming.load()) {
            return;
        }
        auto target = targetCache.current();
        const auto keyText = keyTextRule(target, focus);
        send(std::string(*type), std::move(target), NativePoint{event->x, event->y},
             modifierNames(event->flags), inputPayload(*event, keyText));
    }
};

RecorderEngine::RecorderEngine(OnEvent onEvent, CapturePlatform platform, InputEventTap& tap,
                               std::shared_ptr<runtime::MainThreadHandoff> home)
    : core_(std::make_shared<Core>())
    , tap_(tap)
    , home_(std::move(home)) {
    core_->onEvent = std::move(onEvent);
    core_->platform = std::move(platform);
    core_->ownPID = core_->platform.ownPID;
    if (auto own = runningApplication(core_->ownPID, core_->platform)) {
        core_->ownIdentifier = own->bundleIdentifier;
    }
}

RecorderEngine::~RecorderEngine() {
    dispose();
}

void RecorderEngine::start() {
    if (started_ || disposed_) {
        return;
    }
    auto target = frontmostTarget(core_->platform);
    core_->targetCache.update(target);
    std::weak_ptr<Core> weak = core_;
    subscription_ = tap_.subscribe([weak](const CapturedInputEvent& event) {
        if (auto core = weak.lock()) {
            Core* c = core.get();
            std::optional<platform::ax::FocusState> focus;
            if (c->platform.focus) {
                focus = c->platform.focus->current();
            }
            c->inputQueue.submit([c, event, focus] { c->handleCapturedInput(event, focus); });
        }
    });
    if (!subscription_) {
        throw RecorderEngineError::unableToCreateEventTap();
    }
    if (core_->platform.focus) {
        core_->platform.focus->current(); // the focus is followed from now on
    }
    started_ = true;
    core_->send("bridge.started", std::move(target));
    core_->streaming = true;
}

void RecorderEngine::stop() {
    if (!started_) {
        return;
    }
    started_ = false;
    if (subscription_) {
        tap_.unsubscribe(*subscription_);
        subscription_.reset();
    }
    // Input that arrived before the stop goes out before "bridge.stopped"; none after it.
    core_->inputQueue.submitAndWait([c = core_.get()] { c->streaming = false; });
    core_->send("bridge.stopped", frontmostTarget(core_->platform));
}

void RecorderEngine::dispose() {
    if (disposed_) {
        return;
    }
    stop();
    disposed_ = true;
}

QCoro::Task<NativeSnapshotResult>
RecorderEngine::snapshot(std::int64_t maxNodes, std::optional<NativeSnapshotTarget> target) {
    const std::int32_t key = target && target->pid ? *target->pid : 0;
    runtime::SerialQueue* queue;
    {
        std::lock_guard lock(snapshotQueuesLock_);
        auto& slot = snapshotQueues_[key];
        if (!slot) {
            slot = std::make_unique<runtime::SerialQueue>("torvane.recorder.snapshot");
        }
        queue = slot.get();
    }
    auto platform = core_->platform;
    const double queued = platform.clock().now();
    auto submit = [queue](std::function<void()> work) { queue->submit(std::move(work)); };
    runtime::OffThread<NativeSnapshotResult> taken(submit, home_, [=] {
        if (platform.clock().now() - queued >= snapshotQueueWait) {
            throw CaptureCancelled();
        }
        return snapshotSync(maxNodes, target, platform);
    });
    co_return co_await taken;
}

NativeSnapshotResult snapshotSync(std::int64_t maxNodes,
                                  const std::optional<NativeSnapshotTarget>& requested,
                                  const CapturePlatform& platform) {
    auto resolved = resolveTarget(requested, platform);
    NativeSnapshotResult result;
    result.target = resolved.target;
    if (isSensitiveApp(resolved.target.bundleId)) {
        result.warnings = std::vector<std::string>{"Sensitive app suppressed"};
        return result;
    }
    if (!platform.accessibility || !platform.permissions ||
        !platform.permissions->accessibilityGranted() || !resolved.target.pid) {
        result.warnings = std::vector<std::string>{"Accessibility unavailable"};
        return result;
    }
    const auto pid = *resolved.target.pid;
    auto& clock = platform.clock();
    const auto app = platform.accessibility->applicationElement(pid);
    wakeAccessibility(app, clock);
    auto timed = [&](auto read) {
        const double start = clock.now();
        auto value = read();
        if (clock.now() - start >= axMessagingTimeout) {
            throw AXReadError::appNotResponding();
        }
        return value;
    };
    platform::ax::Element root = resolved.windowElement
                                     ? *resolved.windowElement
                                     : timed([&] { return focusedWindow(app); }).value_or(app);
    std::optional<platform::ax::Element> focused;
    if (platform.focus) {
        if (auto state = platform.focus->current(); state && state->pid == pid) {
            focused = state->element;
        }
    }
    if (!focused) {
        focused = timed([&] { return elementAttribute(app, "AXFocusedUIElement"); });
    }
    const auto menuBar = timed([&] { return elementAttribute(app, "AXMenuBar"); });
    const auto maxNodesInt = int(std::clamp<std::int64_t>(maxNodes, 0, 1 << 30));
    auto captured = captureAccessibility(root, menuBar, focused, resolved.target.bounds,
                                         kinesto::AccessibilityTreeLimits::defaults(), maxNodesInt,
                                         true, true, clock);
    result.privacy = std::move(captured.privacy);
    result.renderedTree = std::move(captured.outline);
    if (result.privacy->truncated) {
        result.warnings = std::vector<std::string>{"AX privacy scan truncated"};
    }
    return result;
}

} // namespace torvane::capture

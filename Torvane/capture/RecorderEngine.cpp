#include "Torvane/capture/RecorderEngine.h"

#include "Torvane/capture/InputEventClassification.h"
#include "Torvane/capture/PrivacyCapture.h"
#include "Torvane/capture/RunningApps.h"
#include "platform/apps/SensitiveApps.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QWindow>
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

    // Whether what the tap and the desktop report is still taken: input while started, front
    // and focus changes until disposal. Checked and queued under the one lock, so nothing is
    // queued once the gate has closed.
    std::mutex gateLock;
    bool streaming = false;
    bool observing = false;

    // The app whose focus changes are followed, and its focused element as last learned.
    std::mutex observerLock;
    std::optional<platform::ax::ProcessID> observedPID;
    std::optional<platform::ax::Element> observedFocusedElement;
    std::optional<int> focusObserver;

    std::weak_ptr<Core> self;

    // The last active window, as the focus queue learned it (focus queue only).
    std::optional<platform::windows::ActiveWindow> lastActive;

    // Destroyed first to last, each running what was submitted before: focus and input work
    // ends in the event queue, which goes last.
    runtime::SerialQueue eventQueue{"torvane.recorder.events"};
    runtime::SerialQueue inputQueue{"torvane.recorder.input"};
    runtime::SerialQueue focusQueue{"torvane.recorder.focus"};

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

    // On the tap's thread: hands the event to the input queue while started.
    void takeInput(const CapturedInputEvent& event) {
        // The focus when the event arrived, so a key's text follows the field it was typed
        // into even when the focus moves on before the event is handled.
        std::optional<platform::ax::FocusState> focus;
        if (platform.focus) {
            focus = platform.focus->current();
        }
        std::lock_guard gate(gateLock);
        if (streaming) {
            inputQueue.submit([this, event, focus] { handleCapturedInput(event, focus); });
        }
    }

    void handleCapturedInput(const CapturedInputEvent& event,
                             const std::optional<platform::ax::FocusState>& focus) {
        auto type = captureEventType(*event);
        if (!type) {
            return;
        }
        auto front = targetCache.front();
        const auto keyText = keyTextRule(front, focus);
        send(std::string(*type), std::move(front.target), NativePoint{event->x, event->y},
             eventModifierNames(*event, keyText), inputPayload(*event, keyText));
    }

    // Queues front and focus work while the engine follows the desktop.
    void onFocusQueue(std::function<void()> work) {
        std::lock_guard gate(gateLock);
        if (observing) {
            focusQueue.submit(std::move(work));
        }
    }

    // The front target now, kept as the cached one and sent as "window.changed".
    void frontChanged() {
        auto front = frontmost(platform);
        targetCache.update(front);
        send("window.changed", std::move(front.target));
    }

    // Focus queue: the window manager activated another window.
    void activeWindowChanged(const platform::windows::ActiveWindow& active) {
        const auto previous = std::exchange(lastActive, active);
        if (previous && previous->pid == active.pid) {
            if (previous->window == active.window || !isObserved(active.pid)) {
                return;
            }
            frontChanged(); // the followed app's focused window changed
            return;
        }
        auto front = frontmost(platform);
        targetCache.update(front);
        refreshAXObserver(front.target.pid);
        send("window.changed", std::move(front.target));
    }

    bool isObserved(const std::optional<platform::ax::ProcessID>& pid) {
        std::lock_guard lock(observerLock);
        return pid && observedPID == pid && *pid != ownPID;
    }

    // The app's focused element: as the focus monitor knows it, else as the app says.
    std::optional<platform::ax::Element> focusedElement(platform::ax::ProcessID pid) const {
        if (platform.focus) {
            if (auto state = platform.focus->current(); state && state->pid == pid) {
                return state->element;
            }
        }
        if (!platform.accessibility) {
            return std::nullopt;
        }
        return elementAttribute(platform.accessibility->applicationElement(pid),
                                "AXFocusedUIElement");
    }

    // Focus queue: follows the focus changes of the app `pid` (never this app's own).
    void refreshAXObserver(const std::optional<platform::ax::ProcessID>& pid) {
        if (!pid) {
            return;
        }
        std::optional<int> taken;
        {
            std::lock_guard lock(observerLock);
            if (observedPID != pid) {
                taken = std::exchange(focusObserver, std::nullopt);
                observedPID = pid;
                observedFocusedElement.reset();
            }
        }
        if (taken) {
            platform.focus->removeObserver(*taken);
        }
        {
            std::lock_guard lock(observerLock);
            if (observedPID != pid || focusObserver) {
                return;
            }
        }
        if (*pid == ownPID) {
            return;
        }
        auto focused = focusedElement(*pid);
        if (!platform.focus) {
            std::lock_guard lock(observerLock);
            if (observedPID == pid) {
                observedFocusedElement = std::move(focused);
            }
            return;
        }
        const int id = platform.focus->addObserver(
            [weak = self](const std::optional<platform::ax::FocusState>& state) {
                auto core = weak.lock();
                if (core && state && state->pid) {
                    Core* c = core.get();
                    c->onFocusQueue([c, state] { c->focusChanged(*state); });
                }
            });
        bool kept;
        {
            std::lock_guard lock(observerLock);
            kept = observedPID == pid && !focusObserver;
            if (kept) {
                observedFocusedElement = std::move(focused);
                focusObserver = id;
            }
        }
        if (!kept) {
            platform.focus->removeObserver(id);
        }
    }

    // Focus queue: an element of some app took the focus.
    void focusChanged(const platform::ax::FocusState& state) {
        {
            std::lock_guard lock(observerLock);
            if (!focusObserver || observedPID != state.pid) {
                return;
            }
            observedFocusedElement = state.element;
        }
        frontChanged();
    }

    void removeAXObserver() {
        std::optional<int> taken;
        {
            std::lock_guard lock(observerLock);
            taken = std::exchange(focusObserver, std::nullopt);
            observedPID.reset();
            observedFocusedElement.reset();
        }
        if (taken) {
            platform.focus->removeObserver(*taken);
        }
    }

    std::optional<platform::ax::Element> observedFocus(platform::ax::ProcessID pid) {
        std::lock_guard lock(observerLock);
        return observedPID == pid ? observedFocusedElement : std::nullopt;
    }
};

RecorderEngine::RecorderEngine(OnEvent onEvent, CapturePlatform platform, InputEventTap& tap,
                               std::shared_ptr<runtime::MainThreadHandoff> home)
    : core_(std::make_shared<Core>())
    , tap_(tap)
    , home_(std::move(home)) {
    core_->self = core_;
    core_->onEvent = std::move(onEvent);
    core_->platform = std::move(platform);
    core_->ownPID = core_->platform.ownPID;
    if (auto own = runningApplication(core_->ownPID, core_->platform)) {
        core_->ownIdentifier = own->bundleIdentifier;
    }
    observeWorkspace();
}

RecorderEngine::~RecorderEngine() {
    dispose();
}

void RecorderEngine::observeWorkspace() {
    if (observingWorkspace_) {
        return;
    }
    Core* c = core_.get();
    {
        std::lock_guard gate(c->gateLock);
        c->observing = true;
    }
    if (auto* monitor = c->platform.activeWindows) {
        // Read here, before any change can be queued, so the first change is told apart from
        // this state.
        c->focusQueue.submit([c, initial = monitor->current()] { c->lastActive = initial; });
        std::weak_ptr<Core> weak = core_;
        activeWindowObserver_ =
            monitor->addObserver([weak](const platform::windows::ActiveWindow& active) {
                if (auto core = weak.lock()) {
                    Core* k = core.get();
                    k->onFocusQueue([k, active] { k->activeWindowChanged(active); });
                }
            });
    }
    notifications_ = std::make_unique<QObject>();
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        c->targetCache.update(gui->focusWindow() != nullptr);
        QObject::connect(gui, &QGuiApplication::focusWindowChanged, notifications_.get(),
                         [c](QWindow* window) { c->targetCache.update(window != nullptr); });
    }
    if (auto* session = c->platform.session) {
        QObject::connect(session, &platform::session::LoginSession::willSleep, notifications_.get(),
                         [this] { systemWillSleep(); });
        QObject::connect(session, &platform::session::LoginSession::didWake, notifications_.get(),
                         [this] { systemDidWake(); });
    }
    observingWorkspace_ = true;
}

void RecorderEngine::removeWorkspaceObserver() {
    if (!observingWorkspace_) {
        return;
    }
    Core* c = core_.get();
    {
        std::lock_guard gate(c->gateLock);
        c->observing = false;
    }
    if (activeWindowObserver_) {
        c->platform.activeWindows->removeObserver(*activeWindowObserver_);
        activeWindowObserver_.reset();
    }
    notifications_.reset();
    observingWorkspace_ = false;
}

void RecorderEngine::start() {
    if (started_ || disposed_) {
        return;
    }
    observeWorkspace();
    auto front = frontmost(core_->platform);
    const auto target = front.target;
    core_->targetCache.update(std::move(front));
    std::weak_ptr<Core> weak = core_;
    subscription_ = tap_.subscribe([weak](const CapturedInputEvent& event) {
        if (auto core = weak.lock()) {
            core->takeInput(event);
        }
    });
    if (!subscription_) {
        throw RecorderEngineError::unableToCreateEventTap();
    }
    if (core_->platform.focus) {
        core_->platform.focus->current(); // the focus is followed from now on
    }
    Core* c = core_.get();
    c->focusQueue.submit([c, pid = target.pid] { c->refreshAXObserver(pid); });
    started_ = true;
    c->send("bridge.started", std::move(target));
    // Input is taken from here on, so none goes out before "bridge.started".
    std::lock_guard gate(c->gateLock);
    c->streaming = true;
}

void RecorderEngine::stop() {
    if (!started_) {
        return;
    }
    started_ = false;
    {
        std::lock_guard gate(core_->gateLock);
        core_->streaming = false;
    }
    if (subscription_) {
        tap_.unsubscribe(*subscription_);
        subscription_.reset();
    }
    core_->removeAXObserver();
    // Input taken before the stop goes out before "bridge.stopped".
    core_->inputQueue.submitAndWait([] {});
    core_->send("bridge.stopped", frontmostTarget(core_->platform));
}

void RecorderEngine::dispose() {
    if (disposed_) {
        return;
    }
    stop();
    removeWorkspaceObserver();
    disposed_ = true;
    // Nothing new is taken now; what was goes out before the engine is done.
    core_->focusQueue.submitAndWait([] {});
    core_->removeAXObserver();
    core_->inputQueue.submitAndWait([] {});
    core_->eventQueue.submitAndWait([] {});
}

void RecorderEngine::systemWillSleep() {
    if (started_) {
        core_->send("system.sleep", core_->targetCache.current());
    }
}

void RecorderEngine::systemDidWake() {
    if (!started_) {
        return;
    }
    auto front = frontmost(core_->platform);
    core_->targetCache.update(front);
    core_->send("system.wake", std::move(front.target));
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
    std::weak_ptr<Core> weak = core_;
    auto observed =
        [weak](
            torvane::platform::ax::ProcessID pid) -> std::optional<torvane::platform::ax::Element> {
        auto core = weak.lock();
        return core ? core->observedFocus(pid) : std::nullopt;
    };
    const double queued = platform.clock().now();
    auto submit = [queue](std::function<void()> work) { queue->submit(std::move(work)); };
    runtime::OffThread<NativeSnapshotResult> taken(submit, home_, [=] {
        if (platform.clock().now() - queued >= snapshotQueueWait) {
            throw CaptureCancelled();
        }
        return snapshotSync(maxNodes, target, platform, observed);
    });
    co_return co_await taken;
}

NativeSnapshotResult snapshotSync(std::int64_t maxNodes,
                                  const std::optional<NativeSnapshotTarget>& requested,
                                  const CapturePlatform& platform,
                                  const ObservedFocus& observedFocus) {
    auto resolved = resolveTarget(requested, platform);
    NativeSnapshotResult result;
    result.target = resolved.target;
    const auto suppressed = [&] {
        result.target.windowTitle.reset();
        result.target.url.reset();
        result.warnings = std::vector<std::string>{"Sensitive app suppressed"};
        return result;
    };
    if (isExcludedApp(resolved.target.bundleId)) {
        return suppressed();
    }
    if (!platform.accessibility || !platform.permissions ||
        !platform.permissions->accessibilityGranted() || !resolved.target.pid) {
        result.warnings = std::vector<std::string>{"Accessibility unavailable"};
        return result;
    }
    const auto pid = *resolved.target.pid;
    auto& clock = platform.clock();
    const auto app = platform.accessibility->applicationElement(pid);
    // A page on an excluded website is known by its address, read before anything else of it.
    if (platform::apps::excludesWebsites() && pid != platform.ownPID) {
        std::optional<platform::ax::Element> focus;
        if (observedFocus) {
            focus = observedFocus(pid);
        }
        if (!focus && platform.focus) {
            if (auto state = platform.focus->current(); state && state->pid == pid) {
                focus = state->element;
            }
        }
        if (platform::apps::isExcluded(resolved.target.bundleId, focusedPageURL(app, focus))) {
            return suppressed();
        }
    }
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
    if (observedFocus) {
        focused = observedFocus(pid);
    }
    if (!focused && platform.focus) {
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

#include "KinestoKit/service/ComputerUseService.h"

#include "KinestoKit/discovery/AppDiscovery.h"
#include "KinestoKit/input/AgentDisplay.h"
#include "KinestoKit/input/QuietWindowRestore.h"
#include "KinestoKit/service/PlatformServices.h"
#include "KinestoKit/snapshot/ElementText.h"
#include "KinestoKit/support/ComputerUseError.h"
#include "ServiceSupport.h"

#include <QGuiApplication>
#include <QScreen>
#include <QThread>
#include <cstdio>
#include <stdexcept>

namespace kinesto {

// ---- Screens and the agent cursor.

std::vector<VisualCursorScreenMapping> currentVisualCursorScreenMappings() {
    std::vector<VisualCursorScreenMapping> out;
    // Screens may only be read on the GUI thread. Both spaces are the X root window's, so a
    // caller elsewhere loses nothing: without a mapping a point stays as it is.
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app || QThread::currentThread() != app->thread()) {
        return out;
    }
    for (auto* screen : QGuiApplication::screens()) {
        auto g = screen->geometry();
        ax::Rect frame{double(g.x()), double(g.y()), double(g.width()), double(g.height())};
        out.push_back({frame, frame});
    }
    return out;
}

ax::Point
screenStatePointToAppKitGlobalPoint(ax::Point point,
                                    const std::vector<VisualCursorScreenMapping>& screens) {
    for (auto& s : screens) {
        if (live::contains(s.screenStateFrame, point)) {
            return {point.x - s.screenStateFrame.minX() + s.appKitFrame.minX(),
                    point.y - s.screenStateFrame.minY() + s.appKitFrame.minY()};
        }
    }
    return point;
}

ax::Point visualCursorAppKitPoint(ax::Point screenStatePoint,
                                  const std::vector<VisualCursorScreenMapping>& screens) {
    return screenStatePointToAppKitGlobalPoint(screenStatePoint, screens);
}

VisualCursorTarget makeVisualCursorTarget(ax::Point screenStatePoint,
                                          std::optional<std::uint32_t> targetWindowID,
                                          std::optional<int> targetWindowLayer,
                                          const std::vector<VisualCursorScreenMapping>& screens) {
    VisualCursorTarget target{screenStatePointToAppKitGlobalPoint(screenStatePoint, screens), {}};
    if (targetWindowID) {
        target.window = CursorTargetWindow{*targetWindowID, targetWindowLayer.value_or(0)};
    }
    return target;
}

std::optional<VisualCursorTarget> makeVisualCursorTarget(
    const std::optional<ax::Rect>& localFrame, const std::optional<ax::Rect>& windowBounds,
    std::optional<std::uint32_t> targetWindowID, std::optional<int> targetWindowLayer,
    const std::vector<VisualCursorScreenMapping>& screens) {
    if (!localFrame || !windowBounds) {
        return std::nullopt;
    }
    auto c = live::center(*localFrame);
    return makeVisualCursorTarget({windowBounds->minX() + c.x, windowBounds->minY() + c.y},
                                  targetWindowID, targetWindowLayer, screens);
}

// ---- Screenshot pixels.

ax::Size screenshotPixelScale(const std::optional<ax::Size>& pixels,
                              const std::optional<ax::Rect>& bounds) {
    if (pixels && bounds && bounds->width > 0 && bounds->height > 0 && pixels->width > 0 &&
        pixels->height > 0) {
        return {pixels->width / bounds->width, pixels->height / bounds->height};
    }
    return {1, 1};
}

ax::Point screenshotPixelToWindowPoint(ax::Point pixel, const std::optional<ax::Size>& pixels,
                                       const std::optional<ax::Rect>& bounds) {
    auto scale = screenshotPixelScale(pixels, bounds);
    return {pixel.x / scale.width, pixel.y / scale.height};
}

std::optional<ax::Size> pngPixelSize(const std::vector<std::uint8_t>& png) {
    // The signature, then the header chunk: length, "IHDR", width and height (big-endian).
    static constexpr std::uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (png.size() < 24 || !std::equal(std::begin(signature), std::end(signature), png.begin()) ||
        std::string_view(reinterpret_cast<const char*>(png.data()) + 12, 4) != "IHDR") {
        return std::nullopt;
    }
    auto word = [&](std::size_t at) {
        return std::uint32_t(png[at]) << 24 | std::uint32_t(png[at + 1]) << 16 |
               std::uint32_t(png[at + 2]) << 8 | std::uint32_t(png[at + 3]);
    };
    double width = word(16);
    double height = word(20);
    if (width <= 0 || height <= 0) {
        return std::nullopt;
    }
    return ax::Size{width, height};
}

// How long a read-back that found no window waits for the app's process to end.
constexpr double appEndingGrace = 1.0;

// ---- Switches.

std::optional<std::string> environmentValue(const Environment& environment, std::string_view name) {
    auto it = environment.find(std::string(name));
    return it == environment.end() ? std::nullopt : std::optional<std::string>(it->second);
}

bool switchIsOff(const std::optional<std::string>& value) {
    if (!value) {
        return false;
    }
    auto word = live::trimmedLowercased(*value);
    return word == "0" || word == "false" || word == "no" || word == "off";
}

bool actionReadBackEnabled(const Environment& environment) {
    return !switchIsOff(environmentValue(environment, "KINESTO_ACTION_READ_BACK"));
}

bool inputFallbackDebugEnabled(const Environment& environment) {
    return switchIsOn(environmentValue(environment, "KINESTO_DEBUG_INPUT_FALLBACKS"));
}

VisualCursorSteps VisualCursorSteps::overlay() {
    VisualCursorSteps steps;
    auto cursorPoint = [](const VisualCursorTarget& t) {
        return CursorPoint{t.point.x, t.point.y};
    };
    steps.move = [cursorPoint](const VisualCursorTarget& t) {
        VisualCursorSupport::shared().performOnMain([t, cursorPoint] {
            SoftwareCursorOverlay::shared().moveCursor(cursorPoint(t), t.window);
        });
    };
    steps.settle = [cursorPoint](const VisualCursorTarget& t) {
        VisualCursorSupport::shared().performOnMain(
            [t, cursorPoint] { SoftwareCursorOverlay::shared().settle(cursorPoint(t), t.window); });
    };
    steps.pulse = [cursorPoint](const VisualCursorTarget& t, int clickCount,
                                MouseButtonKind button) {
        VisualCursorSupport::shared().performOnMain([t, clickCount, button, cursorPoint] {
            SoftwareCursorOverlay::shared().pulseClick(cursorPoint(t), clickCount, button,
                                                       t.window);
        });
    };
    return steps;
}

ComputerUseServices ComputerUseServices::platform(const AppDirectory& apps) {
    ComputerUseServices services;
    services.snapshots = platformSnapshotServices();
    // The focus is followed from now on, so that a snapshot knows the element the app last
    // announced.
    if (services.snapshots.focus) {
        services.snapshots.focus->current();
    }
    services.input = platformInputServices();
    services.apps = &apps;
    services.requireDesktop = requirePlatformDesktop;
    return services;
}

// ---- The service.

// The service's clock: every pause and wait of a call (its own, and its snapshots') passes
// here, so a cancelled call stops at the next one. A long pause is taken in short pieces.
class ComputerUseService::CancellableClock final : public torvane::platform::Clock {
public:
    explicit CancellableClock(torvane::platform::Clock& inner)
        : inner_(inner) {}
    double now() const override { return inner_.now(); }
    void sleep(double seconds) override {
        if (!token_.stop_possible()) {
            inner_.sleep(seconds);
            return;
        }
        constexpr double piece = 0.02;
        check();
        while (seconds > 0) {
            double step = std::min(seconds, piece);
            inner_.sleep(step);
            seconds -= step;
            check();
        }
    }
    void check() const {
        if (token_.stop_requested()) {
            throw CallCancelled();
        }
    }
    std::stop_token token_;

private:
    torvane::platform::Clock& inner_;
};

ComputerUseService::ComputerUseService(ComputerUseServices services)
    : services_(std::move(services)) {
    if (!services_.apps) {
        throw std::logic_error("a computer-use service needs an app directory");
    }
    if (!services_.snapshots.wait.clock) {
        services_.snapshots.wait.clock = &torvane::platform::SystemClock::shared();
    }
    cancellableClock_ = std::make_unique<CancellableClock>(*services_.snapshots.wait.clock);
    services_.snapshots.wait.clock = cancellableClock_.get();
}

ComputerUseService::~ComputerUseService() = default;

void ComputerUseService::setCancellation(std::stop_token token) {
    cancellableClock_->token_ = std::move(token);
}

void ComputerUseService::checkCancelled() const {
    cancellableClock_->check();
}

Environment ComputerUseService::environment() const {
    return services_.environment ? services_.environment() : processEnvironment();
}

void ComputerUseService::sleep(double seconds) {
    services_.clock().sleep(seconds);
}

void ComputerUseService::diagnostic(std::string_view line) const {
    if (services_.diagnostics) {
        services_.diagnostics(line);
        return;
    }
    std::fwrite(line.data(), 1, line.size(), stderr);
}

ax::ProcessID ComputerUseService::frontmostPID() const {
    auto* apps = services_.snapshots.apps;
    auto pid = apps ? apps->frontmostPID() : std::nullopt;
    return pid.value_or(-1);
}

void ComputerUseService::postFixtureCommand(const FixtureCommand& command) {
    FixtureBridge::post(command, *services_.notifications);
}

ToolCallResult ComputerUseService::sendToFixture(const std::string& app,
                                                 const FixtureCommand& command,
                                                 const std::optional<VisualCursorTarget>& cursor) {
    try {
        postFixtureCommand(command);
    } catch (...) {
        settleVisualCursor(cursor);
        throw;
    }
    sleep(0.15);
    settleVisualCursor(cursor);
    return actionResult(app, snapshotRecoveryPolicy(std::nullopt, environment()));
}

const AppSnapshot* ComputerUseService::storedSnapshot(const std::string& key) const {
    auto it = snapshotsByApp_.find(lowercased(key));
    return it == snapshotsByApp_.end() ? nullptr : &it->second;
}

void ComputerUseService::storeSnapshot(const AppSnapshot& snapshot, const std::string& app) {
    for (const auto& key : {lowercased(app), lowercased(snapshot.app.name),
                            lowercased(snapshot.app.bundleIdentifier.value_or(""))}) {
        if (!key.empty()) {
            snapshotsByApp_.insert_or_assign(key, snapshot);
        }
    }
}

AppSnapshot ComputerUseService::refreshSnapshot(
    const std::string& app, const std::optional<SnapshotTextLimit>& textLimit,
    const std::optional<AccessibilityTreeLimits>& treeLimits, SnapshotRecoveryPolicy recoveryPolicy,
    const RunningAppDescriptor* running) {
    checkCancelled();
    if (services_.requireDesktop) {
        services_.requireDesktop();
    }
    auto resolved = running ? *running : services_.apps->resolve(app);
    // The one list of password managers guards every snapshot, and so every action, whatever
    // the app directory let through.
    for (const auto& identifier : {resolved.bundleIdentifier, std::optional(resolved.name)}) {
        if (identifier && AppSafetyPolicy::isBlocked(*identifier)) {
            throw AppSafetyPolicy::permissionDenied(
                resolved.bundleIdentifier.value_or(resolved.name));
        }
    }
    const AppSnapshot* previous = storedSnapshot(resolved.bundleIdentifier.value_or(resolved.name));
    auto text =
        textLimit ? *textLimit : (previous ? previous->textLimit : SnapshotTextLimit::defaults());
    auto tree = treeLimits
                    ? *treeLimits
                    : (previous ? previous->treeLimits : AccessibilityTreeLimits::defaults());
    auto snapshot = SnapshotBuilder::build(resolved, services_.snapshots, text, tree,
                                           recoveryPolicy, previous, nextElementID_);
    if (snapshot.tree) {
        nextElementID_ = snapshot.tree->nextID;
    }
    storeSnapshot(snapshot, app);
    return snapshot;
}

AppSnapshot ComputerUseService::currentSnapshot(const std::string& app) {
    if (auto* stored = storedSnapshot(app)) {
        return *stored;
    }
    return refreshSnapshot(app, std::nullopt, std::nullopt,
                           snapshotRecoveryPolicy(std::nullopt, environment()));
}

AppSnapshot ComputerUseService::restoringMinimizedWindow(const AppSnapshot& snapshot,
                                                         const std::string& app) {
    if (!snapshot.windowMinimized || !snapshot.windowElement) {
        return snapshot;
    }
    if (!snapshot.targetWindowID) {
        throw ComputerUseError::stateUnavailable(
            "the minimized window of " + snapshot.app.name +
            " has no window-server window to restore. Run get_app_state again.");
    }
    QuietWindowRestore::restore(*snapshot.targetWindowID, snapshot.app, services_.input);
    return refreshSnapshot(app, std::nullopt, std::nullopt, SnapshotRecoveryPolicy::readOnly);
}

ToolCallResult
ComputerUseService::snapshotResult(const AppSnapshot& snapshot, bool disableDiff,
                                   const std::optional<std::string>& sinceSnapshotID) {
    ToolCallResult result;
    result.content.push_back(
        ToolResultContentItem::text(diffEmitter_.render(snapshot, disableDiff, sinceSnapshotID)));
    if (snapshot.screenshotPNGData) {
        result.content.push_back(ToolResultContentItem::pngImage(*snapshot.screenshotPNGData));
    }
    return result;
}

bool ComputerUseService::actionReadBack() const {
    return actionReadBackEnabled(environment());
}

void ComputerUseService::pauseBeforeReadBack(double seconds) {
    if (actionReadBack()) {
        sleep(seconds);
    }
}

std::string appEndedAfterActionText(const std::string& appName) {
    return "Done. " + appName +
           " is no longer running: the app quit or closed its last window after the action.";
}

ToolCallResult ComputerUseService::actionResult(const std::string& app,
                                                SnapshotRecoveryPolicy recoveryPolicy) {
    checkCancelled();
    if (!actionReadBack()) {
        return ToolCallResult::text("ok");
    }
    // The app acted on is read back as it is: an app that quit because of the action (a
    // dialog's OK) is not looked for again, let alone launched anew, and the action is
    // answered as done.
    std::optional<RunningAppDescriptor> acted;
    if (auto* stored = storedSnapshot(app); stored && stored->mode != SnapshotMode::fixture) {
        acted = stored->app;
    }
    if (acted && !services_.apps->isRunning(acted->pid)) {
        return ToolCallResult::text(appEndedAfterActionText(acted->name));
    }
    try {
        auto snapshot = refreshSnapshot(app, std::nullopt, std::nullopt, recoveryPolicy,
                                        acted ? &*acted : nullptr);
        return snapshotResult(snapshot, false, std::nullopt);
    } catch (const ComputerUseError& e) {
        // Its window may have gone first, with the process ending just after.
        if (acted && (e.kind() == ComputerUseError::Kind::stateUnavailable ||
                      e.kind() == ComputerUseError::Kind::appNotFound)) {
            auto& clock = services_.clock();
            double deadline = clock.now() + appEndingGrace;
            for (;;) {
                if (!services_.apps->isRunning(acted->pid)) {
                    return ToolCallResult::text(appEndedAfterActionText(acted->name));
                }
                if (clock.now() >= deadline) {
                    break;
                }
                clock.sleep(0.05);
            }
        }
        throw;
    }
}

ToolCallResult ComputerUseService::listApps() {
    if (services_.requireDesktop) {
        services_.requireDesktop();
    }
    std::string text;
    for (auto& line : services_.apps->catalogLines()) {
        if (!text.empty()) {
            text += '\n';
        }
        text += line;
    }
    return ToolCallResult::text(text);
}

ToolCallResult
ComputerUseService::getAppState(const std::string& app, const SnapshotTextLimit& textLimit,
                                const AccessibilityTreeLimits& treeLimits, bool disableDiff,
                                const std::optional<std::string>& sinceSnapshotID,
                                WindowPlacement placement, std::optional<bool> allowWindowRecovery,
                                bool restoreMinimized) {
    if (placement != WindowPlacement::keep) {
        auto before = refreshSnapshot(app, textLimit, treeLimits, SnapshotRecoveryPolicy::readOnly);
        if (before.mode == SnapshotMode::fixture) {
            throw ComputerUseError::message("window_placement '" +
                                            std::string(rawValue(placement)) +
                                            "' is not supported for fixture apps");
        }
        auto& display = services_.agentDisplay ? services_.agentDisplay() : AgentDisplay::shared();
        if (placement == WindowPlacement::restore) {
            display.restoreAll(before.app.pid);
        } else {
            if (!before.targetWindowID || !before.windowElement) {
                throw ComputerUseError::stateUnavailable(
                    "window_placement 'agent_display' requires a current target window. Run "
                    "get_app_state again.");
            }
            display.park(*before.targetWindowID, before.app.pid);
        }
        auto after = refreshSnapshot(app, textLimit, treeLimits, SnapshotRecoveryPolicy::readOnly);
        return snapshotResult(after, disableDiff, sinceSnapshotID);
    }
    auto policy = snapshotRecoveryPolicy(allowWindowRecovery, environment());
    auto snapshot = refreshSnapshot(app, textLimit, treeLimits, policy);
    if (restoreMinimized) {
        snapshot = restoringMinimizedWindow(snapshot, app);
    }
    return snapshotResult(snapshot, disableDiff, sinceSnapshotID);
}

ToolCallResult ComputerUseService::getAppScreenshot(const std::string& app) {
    auto snapshot = refreshSnapshot(app, std::nullopt, std::nullopt,
                                    snapshotRecoveryPolicy(std::nullopt, environment()));
    snapshot = restoringMinimizedWindow(snapshot, app);
    if (!snapshot.screenshotPNGData) {
        throw ComputerUseError::stateUnavailable("screenshot unavailable for " + snapshot.app.name);
    }
    return {{ToolResultContentItem::pngImage(*snapshot.screenshotPNGData)}, false};
}

void ComputerUseService::quietAttentionRequest(const std::string& app) {
    auto* snapshot = storedSnapshot(app);
    if (!snapshot) {
        return;
    }
    auto pid = snapshot->app.pid;
    if (frontmostPID() == pid) {
        return;
    }
    if (services_.apps->wantsAttention(pid)) {
        services_.apps->cancelAttention(pid);
    }
}

ElementRecordRef ComputerUseService::lookupElement(const AppSnapshot& snapshot,
                                                   const std::string& index) {
    // A decimal integer: an optional sign, then digits, nothing else.
    auto refuse = [&]() -> ComputerUseError {
        return ComputerUseError::invalidArguments("unknown element_index '" + index + "'");
    };
    std::size_t i = 0;
    bool negative = false;
    if (i < index.size() && (index[i] == '+' || index[i] == '-')) {
        negative = index[i] == '-';
        ++i;
    }
    if (i == index.size()) {
        throw refuse();
    }
    long long value = 0;
    for (; i < index.size(); ++i) {
        char c = index[i];
        if (c < '0' || c > '9') {
            throw refuse();
        }
        if (value > (std::numeric_limits<long long>::max() - (c - '0')) / 10) {
            throw refuse();
        }
        value = value * 10 + (c - '0');
    }
    if (negative) {
        value = -value;
    }
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) {
        throw refuse();
    }
    auto it = snapshot.elements.find(int(value));
    if (it == snapshot.elements.end()) {
        throw refuse();
    }
    readAncestryAhead(*it->second, snapshot);
    return keptRecord(it->second, index);
}

void ComputerUseService::readAncestryAhead(const ElementRecord& record,
                                           const AppSnapshot& snapshot) {
    if (!clickStructure_ || !record.element || !snapshot.parents) {
        return;
    }
    // The element's identity, actions and what a click reads of it, and of each ancestor up to the
    // window as the snapshot's read found them, in one request: a climb that asks each
    // parent in turn waits a round trip per level. Each link is still taken from the parent
    // read now, so an ancestor that has moved is found by the climb as before.
    const auto& structure = clickStructure_->prefetched();
    std::vector<ax::ElementReadRequest> requests;
    auto names = ElementIdentity::names();
    for (auto& n : structure) {
        if (std::find(names.begin(), names.end(), n) == names.end()) {
            names.push_back(n);
        }
    }
    requests.push_back({*record.element, std::move(names), true});
    // Of an ancestor also whether it holds a selection, which tells a list's items.
    auto ancestorNames = structure;
    ancestorNames.push_back("AXSelectedChildren");
    Element current = *record.element;
    for (int level = 0; level < 16; ++level) {
        auto parent = snapshot.parents->find(current);
        if (parent == snapshot.parents->end()) {
            break;
        }
        current = parent->second;
        requests.push_back({current, ancestorNames, false});
        if (snapshot.windowElement && current == *snapshot.windowElement) {
            break;
        }
    }
    clickStructure_->batchElements(requests);
}

ElementRecordRef ComputerUseService::keptRecord(const ElementRecordRef& record,
                                                const std::string& index) {
    if (record->identity && record->element) {
        auto now = ElementIdentity::read(*record->element, clickStructure_);
        ElementIdentity::validate(index, record->identity, now);
    }
    return record;
}

std::optional<VisualCursorTarget>
ComputerUseService::visualCursorTarget(const ElementRecord& record,
                                       const AppSnapshot& snapshot) const {
    if (snapshot.windowMinimized) {
        return std::nullopt;
    }
    return makeVisualCursorTarget(record.localFrame, currentWindowBounds(snapshot),
                                  snapshot.targetWindowID, snapshot.targetWindowLayer,
                                  services_.screenMappings());
}

void ComputerUseService::moveVisualCursor(const std::optional<VisualCursorTarget>& target) {
    if (target && services_.cursor.move) {
        services_.cursor.move(*target);
    }
}

void ComputerUseService::settleVisualCursor(const std::optional<VisualCursorTarget>& target) {
    if (target && services_.cursor.settle) {
        services_.cursor.settle(*target);
    }
}

void ComputerUseService::pulseVisualCursor(const std::optional<VisualCursorTarget>& target,
                                           int clickCount, MouseButtonKind button) {
    if (target && services_.cursor.pulse) {
        services_.cursor.pulse(*target, clickCount, button);
    }
}

std::string ComputerUseService::fixtureIdentifier(ax::Point point,
                                                  const AppSnapshot& snapshot) const {
    const ElementRecord* best = nullptr;
    for (auto& [index, record] : snapshot.elements) {
        if (!record->identifier || !record->localFrame ||
            !live::contains(*record->localFrame, point)) {
            continue;
        }
        if (!best || frameArea(*record) < frameArea(*best)) {
            best = record.get();
        }
    }
    if (!best) {
        throw ComputerUseError::invalidArguments("No fixture element contains coordinate (" +
                                                 live::truncatedNumber(point.x) + ", " +
                                                 live::truncatedNumber(point.y) + ")");
    }
    return *best->identifier;
}

std::optional<VisualCursorTarget>
ComputerUseService::fixtureVisualCursorTarget(const std::string& identifier,
                                              const AppSnapshot& snapshot) const {
    for (auto& [index, record] : snapshot.elements) {
        if (record->identifier == identifier) {
            return visualCursorTarget(*record, snapshot);
        }
    }
    return std::nullopt;
}

std::optional<ax::Size> ComputerUseService::screenshotPixelSize(const AppSnapshot& snapshot) {
    if (!snapshot.screenshotPNGData) {
        return std::nullopt;
    }
    return pngPixelSize(*snapshot.screenshotPNGData);
}

ax::Point ComputerUseService::screenshotPixelToWindowPointInSnapshot(const AppSnapshot& snapshot,
                                                                     ax::Point pixel) {
    return screenshotPixelToWindowPoint(pixel, screenshotPixelSize(snapshot),
                                        snapshot.windowBounds);
}

std::string ComputerUseService::humanizedRoleDescription(std::string_view role) {
    if (role == "AXTextField") {
        return "text field";
    }
    if (role == "AXTextArea" || role == "AXTextView") {
        return "text entry area";
    }
    return "";
}

} // namespace kinesto

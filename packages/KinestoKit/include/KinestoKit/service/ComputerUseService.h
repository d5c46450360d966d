#pragma once
// The object behind the computer-use tools. It keeps, between tool calls, the latest snapshot
// of every app it has looked at, the diff baselines of the texts it sent, and the element
// numbers it handed out; it turns a caller's element index back into a live element after
// checking that the element is still what the snapshot showed; it moves the agent's cursor
// around each action and answers with the app's state afterwards.
//
// One service serves one caller at a time: it holds no lock, every call blocks the calling
// thread (snapshots, settle pauses, polls), and only the cursor's steps go to the main thread,
// queued and not awaited.
//
// Coordinates: screenshot pixels (the caller's x and y), window points (top left of the
// snapshot's window, the space of ElementRecord::localFrame) and screen points (top left of
// the X screen, y down: accessibility positions, window bounds, posted events and the agent
// cursor alike).

#include "KinestoKit/cursor/SoftwareCursorOverlay.h"
#include "KinestoKit/input/InputServices.h"
#include "KinestoKit/input/MouseButtonKind.h"
#include "KinestoKit/service/TextSelectionResolver.h"
#include "KinestoKit/service/ToolCallResult.h"
#include "KinestoKit/snapshot/AppSnapshot.h"
#include "KinestoKit/snapshot/SnapshotBuilder.h"
#include "KinestoKit/snapshot/SnapshotDiffEmitter.h"
#include "platform/notifications/DistributedNotifications.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kinesto {

class AgentDisplay;
enum class ClickMethod;
enum class KeyMethod;
enum class DragDeliveryPath;
enum class WindowPlacement;

// Where the agent cursor's tip goes (in the cursor's own screen space) and the window it is
// drawn above; no window when the snapshot had no target window.
struct VisualCursorTarget {
    ax::Point point;
    std::optional<CursorTargetWindow> window;
    friend bool operator==(const VisualCursorTarget&, const VisualCursorTarget&) = default;
};

// One screen in the two spaces the cursor is placed across: the screen space of windows and
// accessibility positions, and the space the cursor overlay draws in. On X11 both are the
// root window's space, so the two frames are the same and the conversion only translates.
struct VisualCursorScreenMapping {
    ax::Rect screenStateFrame;
    ax::Rect appKitFrame;
    friend bool operator==(const VisualCursorScreenMapping&,
                           const VisualCursorScreenMapping&) = default;
};

// One per screen, in the application's screen order; none without a GUI application.
std::vector<VisualCursorScreenMapping> currentVisualCursorScreenMappings();
// The point moved from the first screen that holds it (minimum edges inclusive, maximum edges
// exclusive) into that screen's cursor frame; unchanged when no screen holds it.
ax::Point
screenStatePointToAppKitGlobalPoint(ax::Point point,
                                    const std::vector<VisualCursorScreenMapping>& screens);
ax::Point visualCursorAppKitPoint(ax::Point screenStatePoint,
                                  const std::vector<VisualCursorScreenMapping>& screens);
VisualCursorTarget makeVisualCursorTarget(ax::Point screenStatePoint,
                                          std::optional<std::uint32_t> targetWindowID,
                                          std::optional<int> targetWindowLayer,
                                          const std::vector<VisualCursorScreenMapping>& screens);
std::optional<VisualCursorTarget> makeVisualCursorTarget(
    const std::optional<ax::Rect>& localFrame, const std::optional<ax::Rect>& windowBounds,
    std::optional<std::uint32_t> targetWindowID, std::optional<int> targetWindowLayer,
    const std::vector<VisualCursorScreenMapping>& screens);

// Screenshot pixels per window point along each axis: (1, 1) unless both sizes are known and
// positive.
ax::Size screenshotPixelScale(const std::optional<ax::Size>& screenshotPixelSize,
                              const std::optional<ax::Rect>& windowBounds);
ax::Point screenshotPixelToWindowPoint(ax::Point pixel,
                                       const std::optional<ax::Size>& screenshotPixelSize,
                                       const std::optional<ax::Rect>& windowBounds);
// The width and height a PNG's header gives, without decoding its pixels.
std::optional<ax::Size> pngPixelSize(const std::vector<std::uint8_t>& png);

// KINESTO_ACTION_READ_BACK: on unless it reads "0", "false", "no" or "off".
bool actionReadBackEnabled(const Environment& environment);
// KINESTO_DEBUG_INPUT_FALLBACKS: off unless it reads "1", "true", "yes" or "on".
bool inputFallbackDebugEnabled(const Environment& environment);
// A default-on switch: trimmed and lower-cased, "0", "false", "no" or "off" turn it off.
bool switchIsOff(const std::optional<std::string>& value);
std::optional<std::string> environmentValue(const Environment& environment, std::string_view name);

// What the service needs of the app catalogue: turning a caller's app text into one running
// app (launching it when it must), the list_apps lines, and the attention requests of apps.
// The kinesto program's app discovery answers it; tests give their own.
class AppDirectory {
public:
    virtual ~AppDirectory() = default;
    // Throws ComputerUseError (appNotFound, permissionDenied) or the launch's failure.
    virtual RunningAppDescriptor resolve(const std::string& query) const = 0;
    // The list_apps lines, in order.
    virtual std::vector<std::string> catalogLines() const = 0;
    // Whether the app asks for the user's attention, and withdrawing that; never fail.
    virtual bool wantsAttention(ax::ProcessID pid) const = 0;
    virtual void cancelAttention(ax::ProcessID pid) const = 0;
    // Whether the process still runs (an action may have made its app quit). A directory
    // that cannot tell answers true.
    virtual bool isRunning(ax::ProcessID) const { return true; }
};

// The answer of an action after which its app is gone: the action was done.
std::string appEndedAfterActionText(const std::string& appName);

// The steps the service hands the agent cursor. Each runs on the main thread, queued from
// any other thread and not awaited.
struct VisualCursorSteps {
    std::function<void(const VisualCursorTarget&)> move;
    std::function<void(const VisualCursorTarget&)> settle;
    std::function<void(const VisualCursorTarget&, int clickCount, MouseButtonKind button)> pulse;

    // The process's cursor overlay, through VisualCursorSupport::performOnMain.
    static VisualCursorSteps overlay();
};

// What the service acts through.
struct ComputerUseServices {
    // The accessibility layer, the window list, app control, the clock and the fixture folder.
    SnapshotServices snapshots;
    // Synthetic input and the windows it keeps in place.
    InputServices input;
    // Where windows are parked (the process's agent display when unset).
    std::function<AgentDisplay&()> agentDisplay;
    const AppDirectory* apps = nullptr;
    VisualCursorSteps cursor = VisualCursorSteps::overlay();
    // The process environment, read at each use.
    std::function<Environment()> environment = processEnvironment;
    std::function<std::vector<VisualCursorScreenMapping>()> screenMappings =
        currentVisualCursorScreenMappings;
    // Where the fixture app's commands go.
    torvane::platform::notifications::DistributedNotificationCenter* notifications =
        &torvane::platform::notifications::SessionBusNotificationCenter::shared();
    // Where "[kinesto] ..." diagnostic lines go (standard error when unset).
    std::function<void(std::string_view line)> diagnostics;
    // Throws when the desktop is out of reach (no display, no session or accessibility bus),
    // before a tool looks for an app; none: always within reach.
    std::function<void()> requireDesktop;

    torvane::platform::Clock& clock() const { return *snapshots.wait.clock; }

    // The desktop this process runs on, its agent cursor and its session bus, with the given
    // app catalogue.
    static ComputerUseServices platform(const AppDirectory& apps);
};

// A call that its caller cancelled: it stopped at a pause or wait, and its answer is dropped.
class CallCancelled : public std::runtime_error {
public:
    CallCancelled()
        : std::runtime_error("the call was cancelled") {}
};

class ComputerUseService {
public:
    explicit ComputerUseService(ComputerUseServices services);
    ~ComputerUseService();

    // The call being served stops, with CallCancelled, at its next pause or wait (its settle
    // pauses, the waits of its snapshots, before its read-back) once `token` asks it to; a
    // call never stops halfway through input it sends. A default token is never cancelled.
    // Set by the serving thread around each call; the token may be stopped from any thread.
    void setCancellation(std::stop_token token);
    // Throws CallCancelled when the call being served was cancelled.
    void checkCancelled() const;

    const ComputerUseServices& services() const { return services_; }
    const std::map<std::string, AppSnapshot>& snapshotsByApp() const { return snapshotsByApp_; }
    const SnapshotDiffEmitter& diffEmitter() const { return diffEmitter_; }
    int nextElementID() const { return nextElementID_; }

    // ---- The tools.

    ToolCallResult listApps();
    ToolCallResult getAppState(const std::string& app, const SnapshotTextLimit& textLimit,
                               const AccessibilityTreeLimits& treeLimits, bool disableDiff,
                               const std::optional<std::string>& sinceSnapshotID,
                               WindowPlacement windowPlacement,
                               std::optional<bool> allowWindowRecovery, bool restoreMinimized);
    ToolCallResult getAppScreenshot(const std::string& app);
    // Withdraws the attention request of an app that is not in front; never fails.
    void quietAttentionRequest(const std::string& app);

    ToolCallResult click(const std::string& app, const std::optional<std::string>& elementIndex,
                         std::optional<double> x, std::optional<double> y, int clickCount,
                         const std::string& mouseButton, ClickMethod clickMethod);
    ToolCallResult performSecondaryAction(const std::string& app, const std::string& elementIndex,
                                          const std::string& action);
    ToolCallResult scroll(const std::string& app, const std::string& direction,
                          const std::string& elementIndex, double pages);
    ToolCallResult drag(const std::string& app, double fromX, double fromY, double toX, double toY);
    ToolCallResult typeText(const std::string& app, const std::string& text, KeyMethod keyMethod);
    ToolCallResult pressKey(const std::string& app, const std::string& key, KeyMethod keyMethod);
    ToolCallResult setValue(const std::string& app, const std::string& elementIndex,
                            const std::string& value);
    ToolCallResult selectText(const std::string& app, const std::string& elementIndex,
                              const std::string& text, const std::optional<std::string>& prefix,
                              const std::optional<std::string>& suffix,
                              TextSelectionMode selection);

    // ---- The core the tools share.

    // Resolves the app and takes a new snapshot of it, stored under its keys. Limits left out
    // are the previous snapshot's, else the defaults. With `running`, the app the caller
    // already acted on is taken as it is instead of being resolved (and never launched).
    AppSnapshot refreshSnapshot(const std::string& app,
                                const std::optional<SnapshotTextLimit>& textLimit,
                                const std::optional<AccessibilityTreeLimits>& treeLimits,
                                SnapshotRecoveryPolicy recoveryPolicy,
                                const RunningAppDescriptor* running = nullptr);
    // The stored snapshot of the app, else a new one.
    AppSnapshot currentSnapshot(const std::string& app);
    AppSnapshot restoringMinimizedWindow(const AppSnapshot& snapshot, const std::string& app);
    ToolCallResult snapshotResult(const AppSnapshot& snapshot, bool disableDiff,
                                  const std::optional<std::string>& sinceSnapshotID);
    ToolCallResult actionResult(const std::string& app, SnapshotRecoveryPolicy recoveryPolicy);
    bool actionReadBack() const;
    void pauseBeforeReadBack(double seconds);
    ElementRecordRef lookupElement(const AppSnapshot& snapshot, const std::string& index);
    ElementRecordRef keptRecord(const ElementRecordRef& record, const std::string& index);

    std::optional<VisualCursorTarget> visualCursorTarget(const ElementRecord& record,
                                                         const AppSnapshot& snapshot) const;
    void moveVisualCursor(const std::optional<VisualCursorTarget>& target);
    void settleVisualCursor(const std::optional<VisualCursorTarget>& target);
    void pulseVisualCursor(const std::optional<VisualCursorTarget>& target, int clickCount,
                           MouseButtonKind button);
    std::string fixtureIdentifier(ax::Point windowPoint, const AppSnapshot& snapshot) const;
    std::optional<VisualCursorTarget> fixtureVisualCursorTarget(const std::string& identifier,
                                                                const AppSnapshot& snapshot) const;
    static std::optional<ax::Size> screenshotPixelSize(const AppSnapshot& snapshot);
    static ax::Point screenshotPixelToWindowPointInSnapshot(const AppSnapshot& snapshot,
                                                            ax::Point pixel);
    static std::string humanizedRoleDescription(std::string_view role);

    // ---- Element helpers shared by the tools.

    // Always live (never through a snapshot's cache); nothing for a secure field's content.
    static std::optional<std::string> stringValue(const Element& element,
                                                  std::string_view attribute);
    // Raises ComputerUseError::message when the settable query itself failed.
    static bool isSettableForSetValue(const Element& element, std::string_view attribute);
    static bool isTextEntryRole(const std::optional<std::string>& role);
    // "[kinesto] global pointer fallback tool=... app=... target=..." on standard error when
    // KINESTO_DEBUG_INPUT_FALLBACKS is on (read at each use).
    static void debugInputFallback(std::string_view tool, std::string_view targetDescription,
                                   const AppSnapshot& snapshot,
                                   const Environment& environment = processEnvironment());
    static std::string inputFallbackLine(std::string_view tool, std::string_view targetDescription,
                                         const AppSnapshot& snapshot);

    // ---- Click targets and geometry.

    std::optional<ax::Rect> localFrame(const Element& element,
                                       const std::optional<ax::Rect>& windowBounds) const;
    std::optional<ax::Rect> containingRowFrame(const Element& element, const ax::Rect& textFrame,
                                               const std::optional<ax::Rect>& windowBounds) const;
    std::optional<ax::Rect> clickFrame(const ElementRecord& record,
                                       const AppSnapshot& snapshot) const;
    std::vector<ax::Point> clickActionPoints(const ElementRecord& record,
                                             const AppSnapshot& snapshot) const;
    std::optional<ax::Point> clickPoint(const ElementRecord& record,
                                        const AppSnapshot& snapshot) const;
    // The window point on the screen, from the window's bounds as the window list shows them
    // now (the window may have moved since the snapshot), else the snapshot's.
    ax::Point windowPointToGlobalPoint(const AppSnapshot& snapshot, ax::Point point) const;
    std::optional<ax::Rect> currentWindowBounds(const AppSnapshot& snapshot) const;
    ElementRecordRef liveRecord(const Element& element, const AppSnapshot& snapshot) const;
    ElementRecordRef hitTestElement(ax::Point windowPoint, const AppSnapshot& snapshot) const;
    ElementRecordRef bestElement(ax::Point windowPoint, const AppSnapshot& snapshot) const;
    std::vector<ElementRecordRef> clickCandidates(ax::Point windowPoint,
                                                  const AppSnapshot& snapshot) const;
    int clickPriority(const ElementRecord& record) const;
    static double frameArea(const ElementRecord& record);
    std::vector<ElementRecordRef> descendantClickCandidates(const Element& element,
                                                            const std::optional<ax::Rect>& bounds,
                                                            int depth) const;
    std::vector<ElementRecordRef>
    descendantClickCandidates(const ElementRecord& record, const AppSnapshot& snapshot,
                              const ElementRecord* sideActionScope) const;
    bool isLikelySyntheticSideAction(const ElementRecord& candidate,
                                     const ElementRecord& parent) const;
    std::vector<std::string> accessibilityLabels(const std::optional<Element>& element) const;
    static bool hasPrimaryClickAction(const ElementRecord& record);
    bool hasAncestorRole(std::string_view role, const Element& element) const;
    bool isSafeFallbackCandidate(const ElementRecord& record,
                                 const std::optional<ax::Rect>& target) const;
    bool shouldPreferContainingWebRowAXClick(const ElementRecord& record,
                                             const AppSnapshot& snapshot) const;
    std::string clickDebugDescription(const ElementRecord& record) const;
    void debugClickDecision(std::string_view text) const;

    // ---- The accessibility side of a click.

    bool performAXClickSequence(const ElementRecord& record, const AppSnapshot& snapshot,
                                MouseButtonKind button, int clickCount,
                                bool includeNearbyHitTesting, bool allowActivationFallback);
    // The first stages of the sequence, which a click by point tries on each candidate: the
    // containing web row when it is preferred (`rowPreferred` tells), else the element, then
    // its descendants. For a click at a point, only descendants under the point stand in for
    // the element.
    bool performFirstAXClickStages(const ElementRecord& record, const AppSnapshot& snapshot,
                                   MouseButtonKind button, int clickCount, bool& rowPreferred,
                                   std::optional<ax::Point> clickedPoint = std::nullopt);
    bool performPreferredClick(const ElementRecord& record, MouseButtonKind button, int clickCount);
    bool performAction(std::string_view name, const Element& element,
                       const std::vector<std::string>& availableActions, int repeatCount);
    bool performContainingWebRowClick(const ElementRecord& record, const AppSnapshot& snapshot,
                                      MouseButtonKind button, int clickCount);
    bool activateClickTarget(const Element& element,
                             const std::vector<std::string>& availableActions);
    bool setBoolAttribute(std::string_view name, const Element& element);
    bool selectContainingListItem(const Element& element);
    std::optional<std::pair<Element, Element>> selectableListItem(const Element& element) const;
    bool listSelection(const Element& list, const Element& item);
    struct PressedListItem {
        Element item;
        bool wasSelected = false;
    };
    std::optional<PressedListItem>
    listItemSelectionBeforePress(const Element& element,
                                 const std::vector<std::string>& availableActions,
                                 const std::function<bool()>& inWebArea) const;
    void keepOnlyPressedListItemSelected(const Element& item, bool wasSelected);
    std::optional<Element> selectableItem(const Element& element) const;
    std::optional<bool> selectedState(const Element& element) const;
    std::optional<bool> selectedStateBeforePress(const Element& element) const;
    std::vector<Element> selectedSiblings(const Element& item) const;
    std::optional<Element> copyParent(const Element& element) const;
    // While a click's structure is read once: its element's identity and structure and its
    // ancestors' as the snapshot knows them, all at once.
    void readAncestryAhead(const ElementRecord& record, const AppSnapshot& snapshot);
    std::vector<Element> copyChildren(const Element& element) const;
    // An element's role or subrole: while a click's structure is read once, from that read.
    std::optional<std::string> structuralText(const Element& element, std::string_view name) const;
    // Whether an element is enabled or selected as the click found it before it acted: while
    // a click's structure is read once, from that read, else live.
    std::optional<bool> structuralBoolean(const Element& element, std::string_view name) const;
    // An element's action names as the click found them before it acted, likewise.
    std::vector<std::string> structuralActions(const Element& element) const;
    // Whether an element holds selected children (a list, say), likewise.
    bool holdsSelection(const Element& element) const;
    // Binds the reads of one click for a scope, unless a click's reads are bound already.
    class ClickStructureScope {
    public:
        explicit ClickStructureScope(ComputerUseService& service);
        ~ClickStructureScope();
        ClickStructureScope(const ClickStructureScope&) = delete;
        ClickStructureScope& operator=(const ClickStructureScope&) = delete;

    private:
        AXReadCache*& slot_;
        AXReadCache* saved_;
        std::optional<AXReadCache> own_;
    };
    bool focusTextEntry(const Element& element);
    std::optional<Element> focusedElement(ax::ProcessID pid) const;
    bool isElement(const Element& element, const Element& ancestorOrSelfOf, int maximumDepth) const;
    void refuseDisabledControl(const ElementRecord& record, const std::string& elementIndex) const;

    // ---- The click tool's deliveries.

    void performExplicitMouseClick(ClickMethod method, ax::Point screenPoint, ax::Point windowPoint,
                                   MouseButtonKind button, int clickCount,
                                   const std::string& targetDescription,
                                   const AppSnapshot& snapshot);
    void performNonAXClickFallback(ax::Point screenPoint, MouseButtonKind button, int clickCount,
                                   const std::string& targetDescription,
                                   const AppSnapshot& snapshot);

    // ---- Secondary actions.

    static std::optional<std::string> matchingAction(const std::string& requested,
                                                     const ElementRecord& record);

    // ---- Scroll and drag.

    std::optional<ax::Point> globalPoint(const ElementRecord& record,
                                         const AppSnapshot& snapshot) const;
    void performScrollEvent(ax::Point point, const std::string& direction, double pages,
                            const std::string& targetDescription, const AppSnapshot& snapshot);
    ax::Point screenshotToGlobalPoint(const AppSnapshot& snapshot, double x, double y) const;
    // Scrolls through the scroll bar that scrolls the element in that direction; none when
    // there is no such bar, or it can be moved neither by value nor by its actions. Throws
    // when the bar is already at its end (nothing moved).
    std::optional<ToolCallResult> scrollThroughScrollBar(const std::string& app,
                                                         const ElementRecord& record,
                                                         const std::string& direction, double pages,
                                                         const std::string& elementIndex);
    DragDeliveryPath performDragEvent(ax::Point from, ax::Point to,
                                      const std::string& targetDescription,
                                      const AppSnapshot& snapshot);

    // ---- Typing and keys.

    bool typeTextBySettingFocusedValueIfAvailable(const std::string& text,
                                                  const AppSnapshot& snapshot);
    bool canTypeTextUsingKeyboardFallback(const AppSnapshot& snapshot) const;
    std::optional<std::string> editableBaseValue(const Element& element) const;
    std::vector<std::string> editableDescendantTextValues(const Element& element, int depth) const;
    void refuseKeysToForeignSheet(const AppSnapshot& snapshot) const;

    // ---- Set value and select text.

    std::optional<ax::Range> selectedTextRange(const Element& element) const;

private:
    Environment environment() const;
    void sleep(double seconds);
    void diagnostic(std::string_view line) const;
    ax::ProcessID frontmostPID() const;
    void postFixtureCommand(const FixtureCommand& command);
    // Sends a command to the fixture app, gives it time to act, and answers its state; a
    // cursor moved before the command settles at `cursor` afterwards, also when it failed.
    ToolCallResult sendToFixture(const std::string& app, const FixtureCommand& command,
                                 const std::optional<VisualCursorTarget>& cursor = std::nullopt);
    // Typed text and keys reach the fixture app as a command to one of its elements.
    ToolCallResult sendKeysToFixture(const std::string& app, KeyMethod keyMethod,
                                     std::string_view kind, std::string_view identifier,
                                     const std::string& value);
    // Raises the app before the real pointer is used, after the debug line.
    void prepareForGlobalPointer(std::string_view tool, const std::string& targetDescription,
                                 const AppSnapshot& snapshot);
    // Refuses a global pointer event at a point outside the target window.
    void requirePointInWindow(ax::Point point, const AppSnapshot& snapshot,
                              std::string_view tool) const;
    void storeSnapshot(const AppSnapshot& snapshot, const std::string& app);
    const AppSnapshot* storedSnapshot(const std::string& app) const;

    class CancellableClock;
    std::unique_ptr<CancellableClock> cancellableClock_;
    ComputerUseServices services_;
    std::map<std::string, AppSnapshot> snapshotsByApp_;
    SnapshotDiffEmitter diffEmitter_;
    int nextElementID_ = 0;
    // The parents, roles, subroles and enabled and selected states of the elements a click
    // looks at, read once per element for the whole click, the named element's in the same
    // request as its identity check: what it asks of an element's ancestors (in a web area?
    // in a list? in a selectable row?) it asks along the same chain, and an app answers each
    // question on the accessibility bus with its own round trip. What the click changes (the
    // selection after the press, the focus) is read live. None outside a click.
    AXReadCache* clickStructure_ = nullptr;
};

} // namespace kinesto

#pragma once
// A snapshot of one app window, the choices it is taken with, and the small helpers that
// turn element data into snapshot text.

#include "KinestoKit/snapshot/AccessibilityTree.h"
#include "KinestoKit/support/TimingLog.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace kinesto {

enum class SnapshotMode { accessibility, fixture };
enum class SnapshotTextStyle { fullState, actionResult };
enum class SnapshotRecoveryPolicy { recoverWindow, readOnly };

// What the header of a snapshot text says about the front app and the user's last input.
struct DesktopActivity {
    std::optional<ax::ProcessID> frontmostPID;
    // Seconds since the last keyboard or pointer input of any kind.
    double secondsSinceLastInput = 0;
};
// Where snapshot texts learn the desktop's activity; none (the default) leaves the line out.
void setDesktopActivityProvider(std::function<std::optional<DesktopActivity>()> provider);
std::optional<DesktopActivity> currentDesktopActivity();

struct AppSnapshot {
    RunningAppDescriptor app;
    std::optional<std::string> windowTitle;
    std::optional<ax::Rect> windowBounds;
    std::optional<std::uint32_t> targetWindowID;
    std::optional<int> targetWindowLayer;
    std::optional<std::vector<std::uint8_t>> screenshotPNGData;
    SnapshotMode mode = SnapshotMode::accessibility;
    std::vector<std::string> treeLines;
    std::optional<std::string> focusedSummary;
    std::optional<Element> focusedElement;
    std::optional<std::string> selectedText;
    std::optional<Element> windowElement;
    std::map<int, ElementRecordRef> elements;
    // Immutable once built, so copies of a snapshot share it.
    std::shared_ptr<const AccessibilityTree> tree;
    // The parent of each element the snapshot's read reached, as that read found it (shared,
    // as the tree is): an action that climbs an element's ancestors asks for them all at once
    // and checks each link against the app as it climbs.
    std::shared_ptr<const std::unordered_map<Element, Element, ax::ElementHash>> parents;
    SnapshotTextLimit textLimit = SnapshotTextLimit::defaults();
    AccessibilityTreeLimits treeLimits = AccessibilityTreeLimits::defaults();
    std::optional<std::string> occlusionNote;
    bool windowMinimized = false;

    // The bundle identifier, or the name, in lower case.
    std::string appKey() const;
    bool hasSameTarget(const AppSnapshot& other) const;
    AppSnapshot withoutScreenshot() const;

    std::string renderedText() const;
    std::string
    renderedText(SnapshotTextStyle style,
                 const std::optional<std::vector<std::string>>& replacingTreeLines) const;
};

inline constexpr std::string_view windowRecoveryHint =
    "The app has no window on screen; it may be closed or hidden. To open or show it, call "
    "get_app_state with allow_window_recovery: true.";
inline constexpr std::string_view minimizedWindowNote =
    "Note: this window is minimized, so its screenshot shows it as it was then; the "
    "accessibility tree is current. A screenshot read (getScreenshot or getAXStateAndScreenshot) "
    "restores it first, without taking the user's focus.";
std::string noWindowFoundMessage(SnapshotRecoveryPolicy policy);

SnapshotRecoveryPolicy
snapshotRecoveryPolicy(std::optional<bool> allowWindowRecovery,
                       const Environment& environment = processEnvironment());
std::string displayWindowTitle(const std::optional<std::string>& title, std::string_view appName);
std::string quoted(std::string_view text);
std::optional<std::string> copySelectedText(const Element& element, const SnapshotTextLimit& limit);
std::optional<ax::Rect> validAccessibilityFrame(const ax::Rect& rect);
std::optional<std::string> renderedLocalFrame(const ax::Rect& rect);
bool enableBestEffortAccessibilityModes(const Element& appElement);

namespace SnapshotBuilder {
std::optional<Element> preferredFocusedElement(const Element& appElement, ax::ProcessID appPID,
                                               const std::optional<Element>& focusedApplication,
                                               const std::optional<Element>& systemWide);
std::optional<Element> usableWindowElement(const std::optional<Element>& element);
} // namespace SnapshotBuilder

} // namespace kinesto

#pragma once
// Turns one running app into one snapshot: picks its window, captures the window's image,
// reads the focused element and selection, walks the window and the app's menu bar into the
// numbered outline with stable ids, and adds notes for content it cannot read.

#include "KinestoKit/program/FixtureBridge.h"
#include "KinestoKit/snapshot/AppSnapshot.h"
#include "KinestoKit/snapshot/WindowCapture.h"
#include "platform/accessibility/FocusMonitor.h"

#include <filesystem>
#include <optional>
#include <string>

namespace kinesto {

// The platform facilities a snapshot is taken with.
struct SnapshotServices {
    const ax::Accessibility* accessibility = nullptr;
    const win::WindowServer* windows = nullptr;
    const win::AppControl* apps = nullptr;
    // The keyboard focus as apps announce it (none: the focus is looked for in the app).
    const ax::FocusMonitor* focus = nullptr;
    // Time, sleeps and the capture's blocking wait.
    WaitContext wait;
    std::filesystem::path fixtureDirectory = FixtureBridge::stateDirectory();

    torvane::platform::Clock& clock() const { return *wait.clock; }
    CaptureServices capture() const { return {windows, wait}; }
};

inline constexpr std::string_view accessibilityPermissionMessage =
    "Accessibility permission is required. Run `kinesto doctor` and grant access to Kinesto.";
inline constexpr std::string_view coveredWebContentNote =
    "Note: this window is covered or on another workspace, so the app hides its web content and it "
    "is "
    "not in the tree. Bring the window into view once (covering it afterwards keeps working), or "
    "call get_app_state with window_placement=agent_display to park it on the agent's own "
    "display.";

// Why an app with a window on screen cannot be read: it is not on the accessibility bus, and
// what makes GTK and Qt apps join it.
std::string notOnAccessibilityBusMessage(const std::string& appName);

// Whether the app's folder (its bundle as Linux has it) holds a Chromium, Electron or CEF
// engine, whose web content appears in the accessibility tree only while the window is
// visible.
bool appHasLazyWebAccessibility(const std::optional<std::string>& bundleURL);

namespace SnapshotBuilder {

// Throws ComputerUseError, or FixtureBridgeError for the fixture app's unreadable state.
AppSnapshot build(const RunningAppDescriptor& app, const SnapshotServices& services,
                  const SnapshotTextLimit& textLimit = SnapshotTextLimit::defaults(),
                  const AccessibilityTreeLimits& treeLimits = AccessibilityTreeLimits::defaults(),
                  std::optional<SnapshotRecoveryPolicy> recoveryPolicy = std::nullopt,
                  const AppSnapshot* previousSnapshot = nullptr, int nextElementID = 0);

AppSnapshot buildFixtureSnapshot(const RunningAppDescriptor& app, const FixtureAppState& state,
                                 const SnapshotTextLimit& textLimit,
                                 const AccessibilityTreeLimits& treeLimits,
                                 const AppSnapshot* previousSnapshot, int nextElementID);

// The element with the keyboard focus in a window, from what a tree read of the window
// already holds: the deepest element that is focused and can take the focus, else the deepest
// focused one. None when nothing in the window is focused; absent when the read did not cover
// the whole window.
std::optional<std::optional<Element>> focusInRead(const Element& window, const AXReadCache& cache);

// The menu bar within three levels of a window (first in breadth-first order), from what a
// tree read of the window already holds. None when the read shows none there; absent when the
// read does not tell.
std::optional<std::optional<Element>> menuBarInRead(const Element& window,
                                                    const AXReadCache& cache);

// Performs "AXScrollToVisible" on the web areas of a window (breadth first, at most 400
// elements, children opened down to depth 11) so the app loads their content.
void refreshWebContent(const Element& window);

} // namespace SnapshotBuilder

} // namespace kinesto

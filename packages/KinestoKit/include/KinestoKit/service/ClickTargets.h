#pragma once
// Which element a click acts on and where: the points inside an element's frame, the tests
// that keep a click off the small side controls of list rows, off window chrome and menus,
// and the recognition of web-app rows whose clickable element is an ancestor of the text.
// The searches that read live elements are members of ComputerUseService.

#include "platform/accessibility/AXValue.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kinesto {

namespace ax = torvane::platform::ax;

namespace ClickTargets {

// Roles and subroles that are never pressed in place of the clicked element.
bool isNeverPressedRole(std::string_view role);
bool isWindowButtonSubrole(std::string_view subrole);
// The attributes whose texts label an element, in order.
const std::vector<std::string>& labelAttributes();
// "AXPress", "AXConfirm", "AXOpen", "AXShowMenu", compared without regard to case.
bool isPrimaryClickAction(std::string_view action);
// "AXPress", "AXConfirm", "AXShowMenu", "AXRaise".
bool isPriorityZeroAction(std::string_view action);
// Whether a label reads as that of a row's side control ("Done", "Archive", "Mark as done").
bool isSideActionLabel(std::string_view label);

} // namespace ClickTargets

// The centre, then a point near the leading edge (20 points in for narrow elements), or only
// the leading point for a piece of text the outline made.
std::vector<ax::Point> localClickActionPoints(const ax::Rect& frame, bool isSyntheticText);
// The frame clipped to the window, or the frame itself when nothing of it is inside.
ax::Rect visibleClickFrame(const ax::Rect& frame, const std::optional<ax::Size>& windowSize);
bool isLikelySyntheticSideActionCandidate(const std::optional<ax::Rect>& parentFrame,
                                          const std::optional<ax::Rect>& candidateFrame,
                                          bool hasPrimaryAction,
                                          const std::vector<std::string>& labels);
bool shouldScanDescendantsOfHitRecord(const std::optional<ax::Rect>& originalFrame,
                                      const std::optional<ax::Rect>& hitFrame);
bool isSafeFallbackPress(const std::optional<std::string>& role,
                         const std::optional<std::string>& subrole,
                         const std::optional<ax::Rect>& frame,
                         const std::optional<ax::Rect>& target);
bool isLikelyContainingRowActionFrame(const ax::Rect& targetFrame,
                                      const std::optional<ax::Rect>& candidateFrame,
                                      bool hasPrimaryAction);
bool isElectronScopedWebRowClickOptimizationTarget(
    std::string_view appName, const std::optional<std::string>& bundleIdentifier);
bool shouldPreferContainingWebRowAXClickCandidate(
    const std::optional<std::string>& role, bool isSyntheticText, bool hasWebAreaAncestor,
    std::string_view appName, const std::optional<std::string>& bundleIdentifier);

} // namespace kinesto

#pragma once
// Reads one app window's accessibility tree through one read cache into two records: the
// privacy record (every text and web address the window shows, secure fields marked and never
// read) and the window's numbered outline with each element's frame in its line. Also the small
// accessibility helpers that target resolution and other features read single values with.
//
// Every read of the privacy walk, and every write of wakeAccessibility, that returns only after
// ten seconds or more ends the whole operation with AXReadError: a hung app never stalls the
// recorder. Runs on the caller's thread and blocks for as long as the app takes to answer.

#include "KinestoKit/snapshot/AXReadCache.h"
#include "KinestoKit/snapshot/AccessibilityTree.h"
#include "KinestoKit/snapshot/SnapshotLimits.h"
#include "Torvane/capture/CaptureError.h"
#include "Torvane/capture/CaptureRecords.h"
#include "platform/clock/Clock.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace torvane::capture {

namespace ax = platform::ax;

class AXReadError : public CaptureAreaError {
public:
    enum class Case { appNotResponding };

    static AXReadError appNotResponding() { return AXReadError(); }
    Case errorCase() const { return Case::appNotResponding; }

private:
    AXReadError()
        : CaptureAreaError("The app stopped answering Accessibility reads.") {}
};

// A read that takes this long fails the capture (seconds).
inline constexpr double axMessagingTimeout = 10.0;
// The outline's node limit when the privacy walk saw the whole window.
inline constexpr int wholeWindowMaxNodes = 4096;

// The attributes the privacy walk reads of every element, in this order: its 13 texts, then
// its 2 child lists.
const std::vector<std::string>& privacyTextAttributes();
const std::vector<std::string>& privacyWalkAttributes();

struct CapturedWindow {
    AccessibilityCapture outline;
    NativeAXPrivacy privacy;
};

// Captures the window `root`, the app's menu bar (when it has one) and the focused element
// (kept only when it lies under the root). `readsActions` false reads no element actions and
// `readsMenus` false does not walk into menu-bar items. Throws AXReadError.
CapturedWindow captureAccessibility(const ax::Element& root,
                                    const std::optional<ax::Element>& menuBar,
                                    const std::optional<ax::Element>& focusedElement,
                                    const std::optional<NativeRect>& windowBounds,
                                    const kinesto::AccessibilityTreeLimits& limits,
                                    int privacyMaxNodes, bool readsActions, bool readsMenus,
                                    platform::Clock& clock = platform::SystemClock::shared());

// The privacy walk alone. `read` answers one value per name (absent when missing) and may
// throw; `rows` gives the rows of an element to enter (all by default).
using PrivacyRead = std::function<std::vector<ax::OptionalValue>(const ax::Element&,
                                                                 const std::vector<std::string>&)>;
using PrivacyRows = std::function<ax::ElementList(const ax::Element&, const ax::ElementList& rows)>;
NativeAXPrivacy collectAXPrivacy(const std::vector<ax::Element>& roots, int maxDepth, int maxNodes,
                                 const PrivacyRead& read, const PrivacyRows& rows = {},
                                 bool readsMenus = true,
                                 platform::Clock& clock = platform::SystemClock::shared());

// Whether `element` is `root` or lies under it (at most 128 steps up).
bool belongsToRoot(const ax::Element& element, const ax::Element& root);

// The outline's lines with each element's frame, relative to the window, written after its
// number ("12 [10,21,80,24] button Save"); the lines unchanged when they and the nodes do not
// line up.
std::vector<std::string> framed(const std::vector<std::string>& lines,
                                const std::vector<kinesto::AccessibilityTreeNode>& nodes);

// Helpers (direct reads, not through a cache; only wakeAccessibility is guarded).
// Asks an app for its full accessibility tree; throws AXReadError.
void wakeAccessibility(const ax::Element& element,
                       platform::Clock& clock = platform::SystemClock::shared());
ax::OptionalValue axValue(const ax::Element& element, std::string_view attribute);
ax::ElementList elementArray(const ax::OptionalValue& value);
// A string value, the empty one included.
std::optional<std::string> stringAttribute(const ax::Element& element, std::string_view attribute);
// "AXPosition" and "AXSize" as a rectangle; none when either is missing or not finite.
std::optional<NativeRect> rectForElement(const ax::Element& element);
std::optional<std::string> nonEmpty(const std::optional<std::string>& text);

} // namespace torvane::capture

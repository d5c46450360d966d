#pragma once
// The locator's readings of a window, on "torvane.in-situ.locator": the focused window of an app
// with its window number, every text leaf of a window in reading order with one flattened,
// searchable text and the way back from a place in it to its leaf, and a few sample texts spread
// over a window. Password fields are never read. Rectangles are in global screen points,
// top-left origin; offsets count UTF-16 units.

#include "Torvane/insitu/reading/InSituDesktop.h"
#include "Torvane/insitu/reading/InSituWindow.h"
#include "platform/accessibility/AXValue.h"
#include "platform/accessibility/Accessibility.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <qcoro/qcorotask.h>
#include <string>
#include <vector>

namespace torvane::insitu::InSituLocator {

using platform::ax::Element;
using platform::ax::ProcessID;
using platform::ax::Rect;

inline constexpr int maxNodes = 12000;
inline constexpr int maxDepth = 80;
// The messaging time-out of the app whose window is found, a call.
inline constexpr double messagingTimeout = 0.4;

// One element that shows text: childless, or at the depth limit.
struct Leaf {
    Element element;
    // The first non-empty of "AXValue", "AXTitle", "AXDescription".
    std::string text;
    // Absent when either half is missing or the width or height is not above 0.
    std::optional<Rect> frame;
    // The text came from the title or description ("AXValue" is no text).
    bool isLabel = false;
};

// The text leaves of a window in depth-first order and their flattened texts joined, with one
// origin a UTF-16 unit of `flat`: the leaf it came from and the offset of its source character
// in that leaf's lower-cased text.
struct Reading {
    struct Origin {
        int leaf = 0;
        int offset = 0;
        friend bool operator==(const Origin&, const Origin&) = default;
    };
    std::vector<Leaf> leaves;
    QString flat;
    std::vector<Origin> origins;
};

// The text lower-cased, without white space, its dashes as hyphen-minus and its curly quotation
// marks straight; one offset a UTF-16 unit of the result, into the lower-cased text.
struct Flattened {
    QString text;
    std::vector<int> offsets;
};
Flattened flatten(const QString& text);

// The walk of a window's leaves (within its frame when given), on the caller's thread and
// connection: at most 12,000 elements, 80 levels deep; subtrees outside `within` are skipped.
Reading read(const Element& window, const std::optional<Rect>& within);

// The app's focused (else main) window with a frame, and its number when the window list shows
// it within 4 points (client area or frame); none for this process or a window that cannot be
// read. The accessibility reads run on the locator queue with a time-out of 0.4 s a call; the
// element belongs to the locator's connection.
QCoro::Task<std::optional<InSituWindow>> focusedWindow(ProcessID pid, InSituDesktop desktop);
// The number of the app's first on-screen normal window whose bounds or frame lie within 4
// points of `frame` in each of x, y, width and height (any thread).
std::optional<std::uint32_t> windowID(ProcessID pid, const Rect& frame,
                                      const InSituDesktop& desktop);

// Up to `count` sample texts spread over the window (texts of more than two words, their first
// five), and the window's frame when it could be read.
struct Samples {
    std::vector<std::string> texts;
    std::optional<Rect> window;
};
QCoro::Task<Samples> sampleText(InSituWindow window, int count, InSituDesktop desktop);
// The picking itself: the samples at step ÷ 2, step ÷ 2 + step, … of the pool.
std::vector<std::string> pick(const std::vector<std::string>& pool, int count);

} // namespace torvane::insitu::InSituLocator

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
#include <map>
#include <optional>
#include <qcoro/qcorotask.h>
#include <string>
#include <vector>

namespace torvane::insitu {

// A quote to find, and where it is expected on screen.
struct InSituQuery {
    std::string quote;
    std::optional<platform::ax::Rect> hint;
};

// Where a quote was found: one rectangle a screen line, top to bottom, and the window's frame
// when it was located.
struct InSituPlace {
    std::vector<platform::ax::Rect> lines;
    std::optional<platform::ax::Rect> window;

    // The union of the lines; none without lines.
    std::optional<platform::ax::Rect> bounds() const;
    friend bool operator==(const InSituPlace&, const InSituPlace&) = default;
};

} // namespace torvane::insitu

namespace torvane::insitu::InSituLocator {

using platform::ax::Element;
using platform::ax::ProcessID;
using platform::ax::Rect;

inline constexpr int maxNodes = 12000;
// Candidates collected per searched string.
inline constexpr int maxOccurrences = 16;
// Lines of one range: from the line reads, and from the search over characters.
inline constexpr int maxLines = 12;
// A part of a quote is searched only when its flattened text is longer than this.
inline constexpr int minPartLength = 7;
// The width of one distance bucket of the choice, in points.
inline constexpr double bucket = 24;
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

// ---- locating quoted words ----

// The quotes' places in the window, read on the locator queue: one entry a quote found (a later
// query with the same quote replaces an earlier one's). Letter case, white space, dashes and
// curly quotation marks do not matter; a quote not found whole is looked for by its parts; of
// several occurrences, the one nearest the hint (in buckets of 24 pt), then the one that
// matched most. Nothing read is logged; password fields are never searched.
QCoro::Task<std::map<std::string, InSituPlace>> locate(std::vector<InSituQuery> queries,
                                                       InSituWindow window, InSituDesktop desktop);
// The same, one entry a query in their order (none where it was not found): queries with one
// quote and different hints each keep their own place. One walk of the window serves them all.
QCoro::Task<std::vector<std::optional<InSituPlace>>>
locateEach(std::vector<InSituQuery> queries, InSituWindow window, InSituDesktop desktop);
// The searches themselves, on the caller's thread and connection (`searchEach` only when some
// query has words to look for: without any it walks nothing and finds none).
bool anyWords(const std::vector<InSituQuery>& queries);
std::map<std::string, InSituPlace> search(const std::vector<InSituQuery>& queries,
                                          const Element& window);
std::vector<std::optional<InSituPlace>> searchEach(const std::vector<InSituQuery>& queries,
                                                   const Element& window);

// One occurrence that could be marked.
struct Candidate {
    std::vector<Rect> lines;
    // 3 when every segment had the line rectangles of its range, 1 when one fell back to its
    // element's frame.
    double score = 3;
    double distance = 0;
    int matched = 0;
};
// The chosen candidate's index; none for no candidates. With a hint: the smallest distance
// bucket, then the most matched, then the higher score; without: the most matched, then the
// higher score; the first of full ties.
std::optional<std::size_t> choose(const std::vector<Candidate>& candidates, bool hinted);
// The gap between two rectangles (0 when they touch or overlap).
double distance(const Rect& hint, const Rect& bounds);
// The groups of consecutive words to look for when a quote is not found whole: windows of n − 1
// words down to ⌈n ÷ 2⌉, each flattened, those of more than 7 units; none for 2 words or fewer.
std::vector<std::vector<QString>> parts(const std::string& quote);

// One rectangle a screen line of the range of the element's text (the line reads where the app
// has them, else a binary search over single characters), at most 12; none when not even the
// whole range has a rectangle.
std::optional<std::vector<Rect>> lineRects(const platform::ax::Range& range,
                                           const Element& element);
// Rectangles of several elements joined into lines: sorted by top then left, each joining the
// last line when their middles lie closer than half the smaller height.
std::vector<Rect> mergedLines(std::vector<Rect> rects);

} // namespace torvane::insitu::InSituLocator

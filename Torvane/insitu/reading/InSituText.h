#pragma once
// Reading what another app's window shows through the accessibility bus: the visible text with
// its lines, regions and groups (read), the text helpers other readers share (says, clean, fits),
// the facts of windows (their frames, which app embeds Chromium, the front window, the window an
// Ask is about, raising a window again), and the hit tests that tell a cover over marked words
// from the words' own place.
//
// A read walks the window's tree breadth first, a level's nodes read together (all their calls in
// flight, in batches no larger than the backend's call window of calls), within 8,000 nodes, 300
// pieces, 121 lines a text field or area and 1.5 s on the injected clock (tested before each batch
// is sent and before each node is handled), then refines what it collected: cut texts shown as
// the app shows them (0.4 s), static-text runs joined into lines, containers, areas, overlaps,
// regions and groups. Every call to the app waits at most 0.4 s; a call that gets no answer ends
// that element's read with what was read so far and leaves a note. A password field gives no
// text, no range and no piece, whatever the app reports. Nothing is thrown or logged.
//
// Reads run one at a time on "torvane.in-situ.text", with that thread's own bus connection; hit
// tests on "torvane.in-situ.locator". Rectangles are in global screen points, top-left origin.

#include "Torvane/insitu/reading/InSituAnchor.h"
#include "Torvane/insitu/reading/InSituDesktop.h"
#include "Torvane/insitu/reading/InSituReading.h"
#include "Torvane/insitu/reading/InSituWindow.h"
#include "platform/accessibility/Accessibility.h"
#include "platform/clock/Clock.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace torvane::insitu::InSituText {

using platform::ax::AXError;
using platform::ax::Element;
using platform::ax::ProcessID;
using platform::ax::Rect;

// ---- limits ----
inline constexpr int maxNodes = 8000;
inline constexpr int maxPieces = 300;
inline constexpr int maxLines = 121;
inline constexpr double walkSeconds = 1.5;
inline constexpr double cutSeconds = 0.4;
// The messaging time-out of the app being read, a call.
inline constexpr double messagingTimeout = 0.4;

// The part of a window a node lies in.
struct Region {
    std::optional<std::string> inner;
    std::optional<std::string> landmark;

    // The landmark alone, the inner part alone, or both: landmark + " › " + inner.
    std::optional<std::string> name() const;
    friend bool operator==(const Region&, const Region&) = default;
};

// ---- reading ----

struct ReadOptions {
    // The time limits are measured on it.
    platform::Clock* clock = &platform::SystemClock::shared();
    // Whether a web area's address lies on a website the user excluded; asked before the web
    // area's children are queued. None: no website is excluded.
    std::function<bool(const std::string& address)> excludedPage;
};

// Reads the window on the text queue; a window that cannot be read gives an empty reading.
QCoro::Task<InSituReading> read(InSituWindow window, InSituDesktop desktop);
// The read itself, on the caller's thread (the text queue's in the app): the window's element
// (of the caller's connection) and its frame.
InSituReading readSync(const Element& window, const Rect& frame, const ReadOptions& options = {});

// ---- text helpers ----

// Without direction marks and isolates, white space collapsed to single spaces; past `limit`
// characters, the first `limit` trimmed and "…".
std::string clean(std::string_view text, std::optional<int> limit = std::nullopt);
// Whether the text holds a letter, mark or digit outside the private use area (icon-font glyphs
// and punctuation alone say nothing).
bool says(std::string_view text);
// How many characters a rectangle can show, roughly.
int fits(const Rect& rect);
// At least 4 UTF-16 units and longer than 1.2 × fits(rect).
bool looksCut(std::string_view text, const Rect& rect);
// Past `limit` UTF-16 units: the whole characters below it, trimmed, and "…".
std::string fit(std::string_view text, int limit);
// The region of a node from its role, subrole, role description (as the app gives it), label,
// pane name and the region it inherits.
Region region(std::string_view role, std::string_view subrole, std::string_view kind,
              std::string_view label, const std::optional<std::string>& pane, const Region& within);
// A group's name from its label and the texts of the pieces it holds: the label up to where
// its contents begin; none when that is empty.
std::optional<std::string> name(std::string_view label, const std::vector<std::string>& holding);

// ---- windows ----

struct FrameRead {
    std::optional<Rect> frame;
    AXError error = AXError::success;
};
// "AXPosition" and "AXSize" in one read; the error tells a vanished element (invalidElement)
// from one that only failed to answer.
FrameRead readFrame(const Element& element);
// Whether the process runs Chromium (Chrome, Chromium, an Electron app): its program lies
// beside "chrome_100_percent.pak".
bool isChromium(ProcessID pid);

struct FrontWindow {
    std::uint32_t id = 0;
    std::string title;
    friend bool operator==(const FrontWindow&, const FrontWindow&) = default;
};
// The app's front window: the active window while the app owns it, else its front-most normal
// window on screen; none when the window list shows none.
std::optional<FrontWindow> frontWindow(ProcessID pid, const InSituDesktop& desktop);

// Which window an Ask is about.
struct AskedPointer {
    std::uint32_t id = 0;
    ProcessID pid = 0;
    Rect bounds;
    // The front app and its front window's bounds, to be raised again later.
    std::pair<ProcessID, Rect> back;
    friend bool operator==(const AskedPointer&, const AskedPointer&) = default;
};
struct AskedFront {
    friend bool operator==(const AskedFront&, const AskedFront&) = default;
};
struct AskedNothing {
    friend bool operator==(const AskedNothing&, const AskedNothing&) = default;
};
using AskedWindow = std::variant<AskedPointer, AskedFront, AskedNothing>;

// GUI thread only: the window under the pointer when the pointer rests on another display
// than the front window's, else the front window; nothing when the pointer's display shows no
// window of another app.
AskedWindow askedWindow(const InSituDesktop& desktop);
// Brings the app's window with these bounds back to the front: the first of the app's windows
// whose frame lies within 4 points of them in each of x, y, width and height becomes the active
// window; when none does, only the app comes to the front. Any thread: the accessibility calls
// go through `accessibility` (the calling thread's connection), the app's way back through the
// thread's own focus desktop.
void raise(ProcessID pid, const Rect& bounds, const InSituDesktop& desktop,
           const platform::ax::Accessibility& accessibility);

// ---- hit tests ----

// The element at a point of the app (the application element, of any connection), asked on
// the locator queue: for a Chromium app the first answer only wakes its tree, so it asks again
// 0.03 s later.
QCoro::Task<std::optional<Element>> realHit(Element application, platform::ax::Point point,
                                            bool chromium, InSituDesktop desktop);
// One mark's hit test: the point, the marked element and its ancestry, and the keys of the hits
// already judged for that element (whose verdicts are kept).
struct HitProbe {
    platform::ax::Point point;
    Element element;
    std::vector<Element> ancestry;
    std::vector<InSituElementKey> judged;
};
// What is at the point, and whether it is the marked text's own place when that was not judged
// yet.
struct HitProbed {
    std::optional<Element> hit;
    std::optional<bool> own;
};
// realHit and samePlace of many marks, in one job of the locator queue; one answer a probe.
// probeOn does the same inside a job of any queue, on that queue's thread and connection.
std::vector<HitProbed> probeOn(InSituQueue& queue, const platform::ax::Accessibility& connection,
                               const Element& application, const std::vector<HitProbe>& probes,
                               bool chromium, platform::Clock& clock);
QCoro::Task<std::vector<HitProbed>> probeHits(Element application, std::vector<HitProbe> probes,
                                              bool chromium, InSituDesktop desktop);
// Whether the hit element is the marked text's own place (the marked element, an ancestor, the
// window itself, something inside the marked element, or inline text beside it). Elements are
// compared by their address, whatever connection they came from.
bool samePlace(const Element& hit, const Element& element, const std::vector<Element>& ancestry);
// The cover to remember: the largest element around the hit below the marked text's ancestry
// that does not fill the area; none when the hit itself fills it or has no frame.
std::optional<std::pair<Element, Rect>>
lift(const Element& hit, const std::vector<Element>& ancestry, const Rect& area);
// The element, then at most `n` ancestors, nearest first.
std::vector<Element> parents(const Element& element, int n);

} // namespace torvane::insitu::InSituText

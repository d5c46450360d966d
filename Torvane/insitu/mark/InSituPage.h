#pragma once
// The browser page as the marking engine reads and marks it: for a Chrome window the marker asks
// the browser extension, through the host, for the page's text with its boxes in page pixels,
// and has the page draw the marks and their small notes itself. This object remembers the tab
// and the window it last read and that tab's viewport, converts between page and screen
// rectangles, keeps the "set" request of every mark it asked the page to draw (withdrawn when
// the Ask closes, drawn again when it reopens), tells the page which notes the app shows in its
// own card, and turns the page's pointer events into calls on the overlay.
//
// What a page answers is outside input: a page of an app or a website the user excluded is
// neither read nor marked (and not read over the bus either), an answer whose title is not the
// window's is not used, and both calls end after a few seconds, so that a page that never
// answers holds no pass and no Ask: a late text counts as none (the window is read over the
// bus), a late mark as not drawn.
//
// GUI thread; only the host calls wait elsewhere. Rectangles on screen are global points with a
// top-left origin.

#include "Torvane/contracts/BrowserRecords.h"
#include "Torvane/insitu/reading/InSituDesktop.h"
#include "Torvane/insitu/reading/InSituFrontRead.h"
#include "Torvane/insitu/reading/InSituReading.h"
#include "Torvane/insitu/reading/InSituWindow.h"
#include "Torvane/runtime/TimerSource.h"

#include <QObject>
#include <QPointer>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <set>
#include <string>
#include <vector>

namespace torvane::runtime {
class RuntimeClient;
}
namespace torvane::suggestions {
class JustInTimeModel;
}

namespace torvane::insitu {

class InSituOverlay;

class InSituPage : public QObject {
public:
    using ID = std::string;
    using Rect = platform::ax::Rect;

    static constexpr const char* chromeBundleIdentifier = InSituFrontRead::chromeBundleIdentifier;
    // Times a page still drawing its canvas is asked again, and the pause between two asks.
    static constexpr int drawingRetries = 10;
    static constexpr std::chrono::milliseconds drawingPause{500};
    // A note's card opened in the app is told to the page this long after, so that a card
    // opened and closed at once is never seen open.
    static constexpr std::chrono::milliseconds lendDelay{30};
    // Page coordinates beyond this are taken for a fault of the page, not a place on it.
    static constexpr double maxPagePixels = 1e6;

    struct Dependencies {
        InSituDesktop desktop;
        // The waits between two reads of a page still drawing and before a lent note is told
        // (a continuous clock).
        std::shared_ptr<runtime::TimerSource> timers;
        // The window element's title; read over the bus on the text queue when none is given.
        std::function<QCoro::Task<std::string>(InSituWindow)> title;
    };

    // A page read for a pass.
    struct Reading {
        std::vector<InSituElement> elements;
        bool unreadCanvas = false;
        std::optional<std::string> url;
        std::vector<contracts::JustInTimeGroup> groups;
    };
    // The page's text, or why there is none.
    using Text = InSituFrontRead::PageText;
    // A read for a pass: the reading, or none; `excluded` as above.
    struct Read {
        std::optional<Reading> reading;
        bool excluded = false;
    };

    InSituPage(runtime::RuntimeClient& runtime, InSituOverlay& overlay,
               suggestions::JustInTimeModel& justInTime, Dependencies dependencies,
               QObject* parent = nullptr);
    ~InSituPage() override;

    // Whether the app with this identifier is Chrome.
    static bool isChrome(const std::optional<std::string>& bundleIdentifier);

    // The page's text as the extension reports it, accepted only when its title begins the
    // window's; adopts nothing.
    QCoro::Task<Text> text(InSituWindow window);
    // Reads the page (asking again while its canvas is still drawing), adopts its tab, window
    // and viewport, and gives its text items as pieces with screen rectangles.
    QCoro::Task<Read> read(InSituWindow window);
    // Has the page draw one suggestion's mark, whose words lie in `at` (screen): true when the
    // page drew it or when it waits for the next Ask because none is open.
    QCoro::Task<bool> mark(contracts::JustInTimeSuggestion suggestion, Rect at);
    // The marks of these ids stay; the others are withdrawn.
    void keep(const std::set<ID>& ids);
    // Withdraws every mark of the current tab and forgets the tab, window, notes and marks.
    void clear();
    // What shows changed: marks drawn again while an Ask is open, withdrawn while none is.
    void showsChanged();
    // One "browser.page" event of the extension.
    void apply(const contracts::BrowserPageEvent& event);

    const std::optional<std::int64_t>& tabId() const { return tabId_; }
    const std::optional<InSituWindow>& window() const { return window_; }
    const contracts::BrowserViewport& viewport() const { return viewport_; }
    const std::map<ID, bool>& lent() const { return lent_; }
    const std::map<ID, contracts::BrowserPageMarkParameters>& marks() const { return marks_; }

    // Page pixels to screen points and back, on the current frame, viewport and scale.
    Rect onScreen(const contracts::BrowserPageRect& rect) const;
    contracts::BrowserPageRect inPage(const Rect& rect) const;

private:
    std::optional<Rect> frame() const;
    double scale() const;
    void lend(const ID& id, bool on);
    void send(contracts::BrowserPageMarkParameters request);
    contracts::BrowserPageMarkParameters call(contracts::BrowserPageMarkCall kind,
                                              std::int64_t tab) const;

    runtime::RuntimeClient& runtime_;
    InSituOverlay& overlay_;
    suggestions::JustInTimeModel& justInTime_;
    Dependencies deps_;

    std::optional<std::int64_t> tabId_;
    std::optional<InSituWindow> window_;
    contracts::BrowserViewport viewport_;
    std::map<ID, bool> lent_;
    std::map<ID, contracts::BrowserPageMarkParameters> marks_;
};

} // namespace torvane::insitu

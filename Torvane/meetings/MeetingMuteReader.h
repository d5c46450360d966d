#pragma once
// Whether the user is muted in the call app, read from the app's own mute control over the
// accessibility bus: a mute button or check box in one of its windows, a microphone button in a
// web page a browser shows, or a mute item of its menu bar. The reader remembers where it last
// found the control, so that most readings cost one or two reads, and backs off for 10 s after a
// full search found nothing.
//
// A label offers to unmute (the user is muted), to mute (the user is not), or neither. Every
// element a search touches gets a messaging time-out of half a second, and every search has a
// bound, so an app that does not answer holds a reading for little time.
//
// Threads: the searches are plain functions that run wherever they are called; a reader runs
// its readings one at a time on a thread of its own (torvane.meeting-mute), which the recorder
// awaits from the GUI thread. The call's processes (pids) come from MeetingApps, which leaves the
// excluded apps out: nothing of them is read.

#include "Torvane/core/Clock.h"
#include "Torvane/runtime/MainThreadHandoff.h"
#include "Torvane/runtime/SerialQueue.h"
#include "platform/accessibility/Accessibility.h"

#include <QCoroTask>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace torvane::meetings {

using platform::ax::Element;
using platform::ax::ProcessID;

class MeetingMuteReader : public std::enable_shared_from_this<MeetingMuteReader> {
public:
    static constexpr double timeout = 0.5;
    // Budgets of the searches: the quick and the deep native search, menu items, web areas.
    static constexpr std::int64_t quickBudget = 300;
    static constexpr std::int64_t deepBudget = 4000;
    static constexpr std::int64_t menuBudget = 500;
    static constexpr int webAreaBound = 2000;
    static constexpr int searchResults = 20;
    static constexpr double backOff = 10.0;

    // ---- reading controls (stateless) ----
    // A lower-cased label: true offers to unmute (muted), false to mute, none neither.
    static std::optional<bool> muted(std::string_view label);
    // The first of the element's title and description that reads one way or the other.
    static std::optional<bool> muted(const platform::ax::Accessibility& ax, const Element& element);
    // Depth first below `element`: a button or check box that reads either way; web pages are
    // left to search(). `budget` counts the elements looked at (n - 1 at most).
    static std::optional<Element> find(const platform::ax::Accessibility& ax,
                                       const Element& element, std::int64_t& budget);
    // An item of the app's menus that reads either way (499 items at most).
    static std::optional<Element> menuItem(const platform::ax::Accessibility& ax,
                                           const Element& application);
    // The web pages in the window, breadth first, not looking inside them; at most about 2,000
    // elements are looked at, also inside one wide level.
    static std::vector<Element> webAreas(const platform::ax::Accessibility& ax,
                                         const Element& root);
    // A microphone button of a web page in the window that reads either way.
    static std::optional<Element> search(const platform::ax::Accessibility& ax,
                                         const Element& window);
    // The element's title or description names the microphone.
    static bool namesMic(const platform::ax::Accessibility& ax, const Element& element);

    // ---- the reader ----
    struct Dependencies {
        const platform::ax::Accessibility* accessibility = nullptr;
        // Its uptime measures the back-off.
        const identity::Clock* clock = &identity::Clock::system();
        // Where awaiting coroutines resume: the GUI thread.
        std::shared_ptr<runtime::MainThreadHandoff> home;
    };
    static std::shared_ptr<MeetingMuteReader> make(Dependencies dependencies);

    // Reads the state on the reader's thread: true muted, false not, none when it cannot tell.
    QCoro::Task<std::optional<bool>> isMuted(std::vector<ProcessID> pids);
    // The same for the processes `find` answers there (finding them reads every process, which
    // the GUI thread never waits for).
    QCoro::Task<std::optional<bool>> isMuted(std::function<std::vector<ProcessID>()> find);
    // The same, on the calling thread (the reader's own body).
    std::optional<bool> readNow(const std::vector<ProcessID>& pids);

    // The call's windows, as (process, window).
    std::vector<std::pair<ProcessID, Element>> windows(const std::vector<ProcessID>& pids) const;

private:
    explicit MeetingMuteReader(Dependencies dependencies);
    std::optional<bool> found(const Element& window, ProcessID pid);
    bool record(const Element& control, const Element& window, ProcessID pid, bool muted,
                bool page);
    bool recentMiss() const;

    Dependencies deps_;
    runtime::SerialQueue queue_{"torvane.meeting-mute"};
    // The reader's state, touched on its thread only.
    std::optional<std::pair<ProcessID, Element>> button_;
    struct Window {
        ProcessID pid = 0;
        Element element;
        bool page = false;
    };
    std::optional<Window> window_;
    std::optional<std::pair<ProcessID, Element>> menuItem_;
    std::set<ProcessID> woken_;
    std::optional<double> missedAt_;
    std::optional<bool> last_;
};

} // namespace torvane::meetings

#pragma once
// One overlay over simulated desktop pieces: two displays, a window list the test scripts, the
// window manager's states recorded with a stacking order of its own, pointer motion, and the
// window watch's waits on a hand-driven clock. Notes measure 7 points a character plus 34, so
// that the tables read plainly. The just-in-time model has no host behind it: marking a list
// needs none.

#include "Torvane/insitu/overlay/InSituOverlay.h"
#include "Torvane/insitu/overlay/InSituPanel.h"
#include "Torvane/runtime/RuntimeClient.h"
#include "platform/input/PointerMotionSource.h"
#include "platform/windows/OverlayWindows.h"
#include "platform/windows/SimulatedDesktop.h"
#include "tests/Torvane/identity/KeptAnalytics.h"

#include <QCoreApplication>
#include <QImage>
#include <QTemporaryDir>
#include <atomic>
#include <memory>

namespace torvane::insitu::testing {

using platform::windows::DisplayScreen;

inline contracts::JustInTimeSuggestion suggestion(const std::string& id,
                                                  const std::string& label = "Reply") {
    contracts::JustInTimeSuggestion s;
    s.id = id;
    s.title = "Answer " + id;
    s.message = "Answer the question.";
    s.shortLabel = label;
    return s;
}

inline DisplayScreen display(std::uint32_t number, platform::ax::Rect frame,
                             std::optional<platform::ax::Rect> visible = std::nullopt) {
    DisplayScreen s;
    s.frame = frame;
    s.visibleFrame = visible.value_or(frame);
    s.displayNumber = number;
    s.identifier = "display-" + std::to_string(number);
    s.name = "DP-" + std::to_string(number);
    return s;
}

// The window every test marks: number 77 of process 501.
constexpr std::uint32_t markedNumber = 77;

struct InSituHarness : identity::test::KeptAnalytics {
    // `ownNoteMeasure`: the notes are measured as the app measures them, in the theme's face.
    explicit InSituHarness(bool withNumber = true, bool ownNoteMeasure = false)
        : marks(defaults)
        , screens({display(1, {0, 0, 1000, 800}, platform::ax::Rect{0, 30, 1000, 770}),
                   display(2, {1000, 0, 800, 600})})
        , timers(std::make_shared<runtime::ManualTimerSource>())
        , runtime(std::make_shared<runtime::ManualTimerSource>())
        , justInTime(runtime, analytics, [this] {
            suggestions::JustInTimeModel::Dependencies d;
            d.defaults = &defaults;
            d.ambientMarksOn = [this] { return marks.isOn(); };
            return d;
        }()) {
        setWindow({100, 100, 600, 400});
        InSituOverlay::Dependencies d;
        d.marks = &marks;
        d.screens = &screens;
        d.windowServer = &desktop;
        d.windows = &windows;
        d.motion = &motion;
        d.timers = timers;
        d.pointer = [this] { return pointer; };
        if (!ownNoteMeasure) {
            d.noteSize = [this](const std::string& text) {
                ++noteMeasures;
                return QSizeF(7.0 * double(text.size()) + 34, 26);
            };
        }
        d.analytics = &analytics;
        d.capture = [this](std::uint32_t) -> std::optional<QImage> {
            ++captures;
            return picture;
        };
        d.cardZoom = [this] { return cardZoom; };
        d.ownPID = 9;
        overlay = std::make_unique<InSituOverlay>(
            justInTime,
            [this](const contracts::JustInTimeSuggestion& s,
                   const suggestions::JustInTimeAction& a) {
                acts.push_back({s.id, a});
            },
            std::move(d));
        target.pid = 501;
        target.frame = {100, 100, 600, 400};
        if (withNumber) {
            target.id = markedNumber;
        }
    }
    ~InSituHarness() {
        overlay.reset();
        settle();
    }

    // The marked window as the window server lists it.
    void setWindow(platform::ax::Rect bounds, bool onScreen = true) {
        platform::windows::WindowInfo w;
        w.number = markedNumber;
        w.ownerPID = 501;
        w.layer = 0;
        w.bounds = bounds;
        w.name = "Draft";
        w.onScreen = onScreen;
        desktop.setWindows({w});
    }
    // The marked window has gone.
    void closeWindow() { desktop.setWindows({}); }

    // Marks the suggestions with these ids in the model, in order.
    void markInModel(const std::vector<std::string>& ids,
                     const std::set<std::string>& inPage = {}) {
        std::vector<suggestions::JustInTimeModel::Marked> list;
        for (const auto& id : ids) {
            list.push_back({suggestion(id, "Note " + id), "anchor-" + id, inPage.count(id) > 0});
        }
        justInTime.mark(std::move(list), markedNumber);
    }

    // Lets retired panels close (they go on a later turn of the loop).
    static void settle() { QCoreApplication::processEvents(); }

    std::vector<std::string> itemIDs() const {
        std::vector<std::string> out;
        for (const auto& item : overlay->state().items()) {
            out.push_back(item.suggestion.id);
        }
        return out;
    }
    const InSituItem* item(const std::string& id) const {
        for (const auto& i : overlay->state().items()) {
            if (i.suggestion.id == id) {
                return &i;
            }
        }
        return nullptr;
    }
    InSituState& state() const { return overlay->state(); }
    int shownPanels() const {
        int n = 0;
        for (auto* p : overlay->stack()) {
            n += p->isVisible() ? 1 : 0;
        }
        return n;
    }

    AmbientMarks marks;
    platform::windows::SimulatedDisplayScreens screens;
    platform::windows::SimulatedDesktop desktop;
    platform::windows::SimulatedOverlayWindows windows;
    platform::input::SimulatedPointerMotionSource motion;
    std::shared_ptr<runtime::ManualTimerSource> timers;
    runtime::RuntimeClient runtime;
    suggestions::JustInTimeModel justInTime;
    QPointF pointer{5, 5};
    // What the overlay's act was given, in order.
    std::vector<std::pair<std::string, suggestions::JustInTimeAction>> acts;
    // The marked window's picture, and how often it was taken.
    std::optional<QImage> picture;
    std::atomic<int> captures{0};
    // How often a note was measured.
    int noteMeasures = 0;
    double cardZoom = 1;
    InSituWindow target;
    std::unique_ptr<InSituOverlay> overlay;
};

} // namespace torvane::insitu::testing

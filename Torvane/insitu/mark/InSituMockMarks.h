#pragma once
// Made-up marks, to see how marks look on the app in front without asking the host: a few real
// texts of that app's focused window, one made-up suggestion each, marked and noted like real
// ones. `toggle` removes them when they show; else, 3 s later (time to bring the app forward),
// it marks the front app when that is another app than this one and one that may be read.
//
// GUI thread only; the window is read on the locator queue.

#include "Torvane/contracts/JustInTimeRecords.h"
#include "Torvane/core/AppTask.h"
#include "Torvane/insitu/reading/InSituDesktop.h"
#include "Torvane/runtime/TimerSource.h"

#include <QObject>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace torvane::insitu {

class InSituOverlay;

class InSituMockMarks : public QObject {
public:
    static constexpr std::chrono::seconds wait{3};
    static constexpr int count = 3;

    struct Dependencies {
        InSituDesktop desktop;
        // The 3 s wait; the continuous clock's when none is given.
        std::shared_ptr<runtime::TimerSource> timers;
        // Whether nothing may be read now (the recorder paused); none: never.
        std::function<bool()> paused;
    };

    InSituMockMarks(InSituOverlay& overlay, Dependencies dependencies, QObject* parent = nullptr);
    ~InSituMockMarks() override;

    // The made-up suggestion of each sampled text, in order.
    static std::vector<contracts::JustInTimeSuggestion>
    suggestions(const std::vector<std::string>& texts);

    // Removes the made-up marks, or shows them on the front app after the wait; a call during
    // the wait does nothing.
    identity::AppTask<void> toggle(int count);
    // Shows up to `count` made-up marks on the app's focused window.
    identity::AppTask<void> show(platform::ax::ProcessID pid, int count);
    // The 3 s wait of a toggle is under way.
    bool waiting() const { return waiting_; }

private:
    InSituOverlay& overlay_;
    Dependencies deps_;
    // The wait before the marks show, ended with this object: one still pending then ends with
    // the cancellation, so its frame unwinds instead of staying suspended on the clock.
    std::shared_ptr<runtime::ScopedTimerSource> waits_;
    bool waiting_ = false;
};

} // namespace torvane::insitu

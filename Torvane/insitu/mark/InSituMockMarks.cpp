#include "Torvane/insitu/mark/InSituMockMarks.h"

#include "Torvane/capture/RunningApps.h"
#include "Torvane/insitu/follow/InSituFollowerGeometry.h"
#include "Torvane/insitu/overlay/InSituOverlay.h"
#include "Torvane/insitu/reading/InSituFrontRead.h"
#include "Torvane/insitu/reading/InSituLocator.h"
#include "Torvane/runtime/ContinuousTimerSource.h"
#include "Torvane/runtime/TimerWait.h"
#include "platform/desktop/DesktopBackends.h"
#include "platform/windows/DisplayScreens.h"

#include <QPointer>
#include <array>

namespace torvane::insitu {

InSituMockMarks::InSituMockMarks(InSituOverlay& overlay, Dependencies dependencies, QObject* parent)
    : QObject(parent)
    , overlay_(overlay)
    , deps_(std::move(dependencies)) {
    if (!deps_.timers) {
        deps_.timers = std::make_shared<runtime::ContinuousTimerSource>();
    }
    waits_ = std::make_shared<runtime::ScopedTimerSource>(deps_.timers);
}

InSituMockMarks::~InSituMockMarks() {
    waits_->end();
}

std::vector<contracts::JustInTimeSuggestion>
InSituMockMarks::suggestions(const std::vector<std::string>& texts) {
    static constexpr std::array<const char*, 4> labels{"Draft Reply", "Fix Date", "Compare Sheets",
                                                       "Find Cheaper"};
    std::vector<contracts::JustInTimeSuggestion> out;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        contracts::JustInTimeSuggestion s;
        s.annotation.element = 0;
        s.annotation.quote = texts[i];
        s.id = "mock_" + std::to_string(i);
        s.message = "A made-up suggestion, to see how the marks look here.";
        s.operationPoint = contracts::OperationPoint::torvane;
        s.shortLabel = labels[i % labels.size()];
        s.title = "Try the in-situ marks";
        out.push_back(std::move(s));
    }
    return out;
}

identity::AppTask<void> InSituMockMarks::toggle(int n) {
    if (overlay_.isShowingMock()) {
        overlay_.end();
        co_return;
    }
    // A press during the wait keeps the wait under way: one set of marks comes of it.
    if (waiting_) {
        co_return;
    }
    QPointer<InSituMockMarks> self(this);
    waiting_ = true;
    runtime::TimerWait waiting{waits_, wait};
    co_await waiting;
    if (!self) {
        co_return;
    }
    waiting_ = false;
    const auto app = capture::frontmostApplication(deps_.desktop.capture);
    if (!app || InSituFrontRead::holdsBack(*app, deps_.desktop, deps_.paused)) {
        co_return;
    }
    auto showing = show(app->pid, n);
    co_await showing;
}

identity::AppTask<void> InSituMockMarks::show(platform::ax::ProcessID pid, int n) {
    QPointer<InSituMockMarks> self(this);
    const auto desktop = deps_.desktop;
    auto finding = InSituLocator::focusedWindow(pid, desktop);
    const auto window = co_await finding;
    if (!self || !window) {
        co_return;
    }
    overlay_.begin(*window);
    auto sampling = InSituLocator::sampleText(*window, n, desktop);
    const auto samples = co_await sampling;
    if (!self) {
        co_return;
    }
    std::vector<InSituQuery> queries;
    for (const auto& text : samples.texts) {
        queries.push_back(InSituQuery{text, std::nullopt});
    }
    auto locating = InSituLocator::locate(queries, *window, desktop);
    const auto places = co_await locating;
    if (!self) {
        co_return;
    }
    // Another marking, or an end, came in between.
    const auto& target = overlay_.target();
    if (!target || !platform::sameElement(target->element, window->element)) {
        co_return;
    }
    std::map<std::string, std::vector<QRectF>> lines;
    for (std::size_t i = 0; i < samples.texts.size(); ++i) {
        if (const auto at = places.find(samples.texts[i]); at != places.end()) {
            auto& l = lines["mock_" + std::to_string(i)];
            for (const auto& r : at->second.lines) {
                // The bus's boxes are pixels; the overlay draws in points.
                l.push_back(platform::windows::pointsFromPixels(follow::toQt(r)));
            }
        }
    }
    overlay_.showMock(suggestions(samples.texts), lines);
}

} // namespace torvane::insitu

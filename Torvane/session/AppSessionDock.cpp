// The session's ambient dock: its model over the Home, the dismissal map and the meeting
// recorder, its hooks into the session, and what other parts of the session pass to it.

#include "Torvane/home/data/HomeModel.h"
#include "Torvane/meetings/MeetingRecorder.h"
#include "Torvane/overlays/dock/AmbientDockModel.h"
#include "Torvane/overlays/dock/DockHop.h"
#include "Torvane/overlays/pointer/CursorInteractionModel.h"
#include "Torvane/runs/BrowserModel.h"
#include "Torvane/session/AppSession.h"
#include "Torvane/session/WindowCoordinator.h"

#include <QGuiApplication>
#include <QPointer>

namespace torvane::session {

namespace {

// The meeting recorder as the dock asks it.
class MeetingDockRecorder final : public overlays::DockRecorder {
public:
    explicit MeetingDockRecorder(meetings::MeetingRecorder& recorder)
        : recorder_(recorder) {}
    State state() const override {
        switch (recorder_.state()) {
        case meetings::MeetingRecorder::State::recording:
            return State::recording;
        case meetings::MeetingRecorder::State::paused:
            return State::paused;
        case meetings::MeetingRecorder::State::idle:
            break;
        }
        return State::idle;
    }
    void promptShown() override { recorder_.promptShown(); }

private:
    meetings::MeetingRecorder& recorder_;
};

} // namespace

void AppSession::makeDock() {
    dockRecorder_ = std::make_unique<MeetingDockRecorder>(*meeting_);
    overlays::AmbientDockModel::Dependencies deps;
    deps.dismissals = dismissals_.get();
    deps.defaults = &defaults_;
    deps.timers = deps_.timers ? deps_.timers : std::make_shared<runtime::SystemTimerSource>();
    // The age cutoff moves on the boot-time clock, so a suspend counts.
    deps.minuteTimers = continuousTimers_;
    deps.clock = deps_.clock;
    deps.labelFontSize = cursor_->systemLabelFontSize();
    // A drag on the rail or the card holds a button down in one of the app's own windows.
    deps.screens = deps_.screens;
    deps.isMouseButtonDown = [] { return QGuiApplication::mouseButtons() != Qt::NoButton; };
    dock_ =
        std::make_unique<overlays::AmbientDockModel>(*home_, dockRecorder_.get(), std::move(deps));

    // Each hook holds the session weakly.
    QPointer<AppSession> self(this);
    dock_->onOpenHome = [self] {
        if (self) {
            self->openHome();
        }
    };
    dock_->onAsk = [self](bool toggles) {
        if (self) {
            self->ask(toggles);
        }
    };
    dock_->onOpenResult = [self](const contracts::Execution& run) {
        if (self) {
            self->openExecutionResult(run);
        }
    };

    // What the session passes to the dock, holding it weakly.
    QPointer<overlays::AmbientDockModel> dock(dock_.get());
    makeDockHop(deps_.timers ? deps_.timers : std::make_shared<runtime::SystemTimerSource>());
    connect(browser_.get(), &runs::BrowserModel::snapshotChanged, dock_.get(), [dock] {
        if (dock) {
            dock->refreshItems();
        }
    });
    connect(cursor_.get(), &overlays::CursorInteractionModel::systemLabelFontSizeChanged,
            dock_.get(), [this, dock] {
                if (dock) {
                    dock->setLabelFontSize(cursor_->systemLabelFontSize());
                }
            });
    // A call that starts is offered for recording on the dock's card, under the id the
    // recording would take.
    meeting_->onCallStarted = [this, dock] {
        if (dock && meeting_->offersRecording()) {
            dock->showMeeting(meeting_->nextRecordingID());
        }
    };
    // A recording's still-going question stays on the rail while it is asked; never while a
    // moment of the walkthrough shows.
    meeting_->askStillGoing = [this, dock](const std::string& recordingID) {
        return dock && phase_ == AppPhase::ready && !walkthrough.hasMoment() &&
               dock->showMeeting(recordingID);
    };
    meeting_->stillGoingAnswered = [dock](const std::string& recordingID) {
        if (dock) {
            dock->meetingQuestionEnded(recordingID);
        }
    };
}

void AppSession::makeDockHop(std::shared_ptr<runtime::TimerSource> timers) {
    dockHop_ = std::make_unique<overlays::DockHop>(
        overlays::DockHop::Dependencies{deps_.hopDesktop, std::move(timers)});
    // The hop asks the dock where a chat's row is and whether it shows, and tells it which row
    // a hop arrives at; each hook holds the dock weakly.
    QPointer<overlays::AmbientDockModel> dock(dock_.get());
    dockHop_->dockLanding =
        [dock](const std::string& chatID) -> std::optional<overlays::DockHop::Landing> {
        if (!dock) {
            return std::nullopt;
        }
        const auto landing = dock->iconLanding(chatID);
        if (!landing) {
            return std::nullopt;
        }
        return overlays::DockHop::Landing{landing->center, landing->opacity};
    };
    dockHop_->isDockShown = [dock] { return dock && dock->isVisible(); };
    dockHop_->onArrival = [dock](std::optional<std::string> chatID, bool fills) {
        if (dock) {
            dock->arrive(std::move(chatID), fills);
        }
    };
    // A suggestion run from the pointer card flies the card into its row.
    cursor_->setDockHop(dockHop_.get());
    // An accepted just-in-time suggestion's card hops into the chat the acceptance made.
    windows_->setDockHop(dockHop_.get());
}

} // namespace torvane::session

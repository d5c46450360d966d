#include "Torvane/meetings/MeetingViewState.h"

#include "Torvane/meetings/MeetingNotice.h"
#include "Torvane/meetings/MeetingRecorder.h"

#include <chrono>

namespace torvane::meetings {

namespace {

struct Environment {
    identity::NativeAnalytics* analytics = nullptr;
    std::shared_ptr<runtime::TimerSource> timers;
};

Environment& environment() {
    static Environment e;
    return e;
}

std::shared_ptr<runtime::TimerSource> pageTimers() {
    auto& e = environment();
    if (!e.timers) {
        e.timers = std::make_shared<runtime::SystemTimerSource>();
    }
    return e.timers;
}

} // namespace

MeetingViewState::MeetingViewState(QObject* parent)
    : QObject(parent)
    , timers_(pageTimers()) {}

MeetingViewState::~MeetingViewState() {
    *alive_ = false;
    if (minuteTimer_) {
        timers_->cancel(*minuteTimer_);
    }
}

void MeetingViewState::setEnvironment(identity::NativeAnalytics* analytics,
                                      std::shared_ptr<runtime::TimerSource> timers) {
    environment() = {analytics, std::move(timers)};
}

identity::NativeAnalytics& MeetingViewState::analytics() const {
    auto* a = environment().analytics;
    return a ? *a : identity::NativeAnalytics::shared();
}

MeetingRecorder* MeetingViewState::recorder() const {
    return meetings_ ? &meetings_->recorder() : nullptr;
}

void MeetingViewState::setMeetings(MeetingsModel* meetings) {
    if (meetings == meetings_) {
        return;
    }
    meetings_ = meetings;
    attach();
    emit meetingsChanged();
}

void MeetingViewState::setMeetingID(const QString& id) {
    if (id == meetingID_) {
        return;
    }
    meetingID_ = id;
    // A page belongs to one meeting; a new id is a new page's state.
    showingTranscript_ = false;
    hasTranscript_ = false;
    attach();
    emit meetingIDChanged();
    emit showingTranscriptChanged();
}

void MeetingViewState::setZoom(double zoom) {
    if (zoom == zoom_) {
        return;
    }
    zoom_ = zoom;
    notes_.reset();
    refresh();
    emit zoomChanged();
    emit notesChanged();
}

void MeetingViewState::setShowingTranscript(bool showing) {
    if (showing == showingTranscript_) {
        return;
    }
    showingTranscript_ = showing;
    refresh();
    emit showingTranscriptChanged();
}

void MeetingViewState::attach() {
    for (const auto& c : connections_) {
        disconnect(c);
    }
    connections_.clear();
    if (meetings_) {
        auto* r = &meetings_->recorder();
        const auto again = [this] { refresh(); };
        connections_ = {
            connect(meetings_, &MeetingsModel::shownChanged, this, again),
            connect(meetings_, &MeetingsModel::transcriptsChanged, this, again),
            connect(r, &MeetingRecorder::stateChanged, this, again),
            connect(r, &MeetingRecorder::recordingChanged, this, again),
            connect(r, &MeetingRecorder::unsentChanged, this, again),
            connect(r, &MeetingRecorder::deliveryErrorChanged, this, again),
            connect(r, &MeetingRecorder::microphoneNoteChanged, this, again),
            connect(r, &MeetingRecorder::callAudioNoteChanged, this, again),
            connect(r, &MeetingRecorder::stillGoingAskedAtChanged, this, again),
            connect(r, &MeetingRecorder::accessMessageChanged, this, again),
        };
    }
    refresh();
    // The transcript is asked for once per meeting (never for an offer).
    if (meetings_ && meeting_ && !meeting_->isOffer && !meetingID_.isEmpty()) {
        [](QPointer<MeetingsModel> model, std::string id) -> identity::AppTask<void> {
            if (model) {
                co_await model->loadTranscript(std::move(id));
            }
        }(meetings_, meetingID_.toStdString());
    }
}

void MeetingViewState::refresh() {
    std::optional<Meeting> found;
    if (meetings_ && !meetingID_.isEmpty()) {
        const std::string id = meetingID_.toStdString();
        for (auto& m : meetings_->shown()) {
            if (m.id == id) {
                found = std::move(m);
                break;
            }
        }
    }
    if (found != meeting_) {
        meeting_ = std::move(found);
        notes_.reset();
        emit notesChanged();
    }

    Shown s;
    if (meeting_ && meetings_) {
        const Meeting& m = *meeting_;
        const MeetingRecorder& r = meetings_->recorder();
        s.isOffer = m.isOffer;
        s.hasEnded = m.endedAt.has_value();
        s.isPaused = m.isPaused;
        if (const auto& e = r.deliveryError(); e && e->recordingID == m.id) {
            s.deliveryError = QString::fromStdString(e->text);
        }
        s.showsSwitch = MeetingViews::showsSwitch(m);
        s.extraLargeSwitch = MeetingViews::extraLargeSwitch(zoom_);
        s.showsTranscript = MeetingViews::showsTranscript(m, showingTranscript_);
        s.showsNotesStatus = MeetingViews::showsNotesStatus(m);
        s.showsNotesBody = m.summary.has_value();
        s.interruptedWarning = m.transcriptIncomplete;
        s.micWarning = m.micMissing;
        const bool elsewhere = meetings_->mayBeRecordingElsewhere(m, r.currentTime());
        s.status = MeetingViews::notesStatus(m, r.isSending(m.id), elsewhere, busy_);
        const auto& transcripts = meetings_->transcripts();
        const auto lines = transcripts.find(m.id);
        s.hasLines = lines != transcripts.end() && !lines->second.empty();
        s.below = MeetingViews::below(m, s.hasLines);
        s.accessMessage = QString::fromStdString(r.accessMessage().value_or(""));
        s.recordingAvailable = r.recordingAvailable();
        s.live = MeetingViews::liveBlock({
            m.isPaused,
            r.stillGoingAskedAt().has_value(),
            r.callAudioNote(),
            r.microphoneNote(),
            r.recording() && r.recording()->id == m.id,
        });
    }
    refreshTranscript();
    armMinute();
    if (!(s == shown_)) {
        shown_ = std::move(s);
        emit changed();
    }
}

void MeetingViewState::refreshTranscript() {
    static const std::vector<std::string> none;
    const std::vector<std::string>* lines = &none;
    if (meetings_ && meeting_) {
        const auto& transcripts = meetings_->transcripts();
        if (auto it = transcripts.find(meeting_->id); it != transcripts.end()) {
            lines = &it->second;
        }
    }
    if (!meeting_) {
        return;
    }
    const bool had = hasTranscript_;
    transcriptBuilder_.update(*lines, zoom_, meeting_->startedAt);
    hasTranscript_ = true;
    if (!had || transcriptBuilder_.changed()) {
        emit transcriptChanged();
    }
}

void MeetingViewState::armMinute() {
    // Only the waiting line reads the minute.
    const bool waiting =
        meeting_ && meetings_ && meeting_->notes == contracts::MeetingNotes::waiting;
    if (!waiting) {
        if (minuteTimer_) {
            timers_->cancel(*minuteTimer_);
            minuteTimer_.reset();
        }
        return;
    }
    if (minuteTimer_) {
        return;
    }
    using namespace std::chrono;
    const auto now = meetings_->recorder().currentTime();
    const auto sinceMinute = now.time_since_epoch() % minutes(1);
    const auto untilNext = duration_cast<milliseconds>(minutes(1) - sinceMinute);
    minuteTimer_ = timers_->start(untilNext, [this] {
        minuteTimer_.reset();
        refresh();
    });
}

QVariant MeetingViewState::transcript() const {
    return QVariant::fromValue(transcriptBuilder_.text());
}

QVariant MeetingViewState::notes() const {
    if (!meeting_ || !meeting_->summary) {
        return QVariant::fromValue(messages::StyledText());
    }
    if (!notes_) {
        const_cast<MeetingViewState*>(this)->notes_ =
            MeetingText::notesText(*meeting_, QString::fromStdString(*meeting_->summary), zoom_);
    }
    return QVariant::fromValue(*notes_);
}

QString MeetingViewState::consent() const {
    return MeetingNotice::consent();
}

QString MeetingViewState::statusKind() const {
    switch (shown_.status.kind) {
    case MeetingViews::NotesStatus::Kind::none:
        return QStringLiteral("none");
    case MeetingViews::NotesStatus::Kind::text:
        return QStringLiteral("text");
    case MeetingViews::NotesStatus::Kind::makeNotes:
        return QStringLiteral("makeNotes");
    case MeetingViews::NotesStatus::Kind::error:
        return QStringLiteral("error");
    }
    return {};
}

QString MeetingViewState::below() const {
    switch (shown_.below) {
    case MeetingViews::Below::nothing:
        return QStringLiteral("nothing");
    case MeetingViews::Below::offer:
        return QStringLiteral("offer");
    case MeetingViews::Below::live:
        return QStringLiteral("live");
    case MeetingViews::Below::noTranscript:
        return QStringLiteral("noTranscript");
    }
    return {};
}

QString MeetingViewState::time(int hour, int minute) const {
    return meeting_ ? MeetingText::meetingTimeText(meeting_->startedAt, hour, minute) : QString();
}

void MeetingViewState::setBusy(bool busy) {
    if (busy == busy_) {
        return;
    }
    busy_ = busy;
    emit busyChanged();
    refresh();
}

void MeetingViewState::setActionError(const QString& error) {
    if (error == actionError_) {
        return;
    }
    actionError_ = error;
    emit actionErrorChanged();
}

void MeetingViewState::run(std::function<identity::AppTask<void>()> action) {
    setBusy(true);
    setActionError({});
    auto alive = alive_;
    auto task =
        analytics().task([this, alive, action = std::move(action)]() -> identity::AppTask<void> {
            std::optional<QString> error;
            try {
                co_await action();
            } catch (const std::exception& e) {
                error = QString::fromUtf8(e.what());
            }
            if (!*alive) {
                co_return;
            }
            if (error) {
                setActionError(*error);
            }
            setBusy(false);
        });
    Q_UNUSED(task);
}

void MeetingViewState::makeNotes() {
    auto* r = recorder();
    if (!r || !meeting_) {
        return;
    }
    const std::string id = meeting_->id;
    identity::Properties properties;
    properties["recordingId"] = id;
    analytics().action("MeetingView.make_notes", "home", properties,
                       [this, r, id] { run([r, id] { return r->makeNotes(id); }); });
}

void MeetingViewState::startRecording() {
    auto* r = recorder();
    if (!r) {
        return;
    }
    QPointer<MeetingRecorder> guarded(r);
    analytics().action("MeetingView.start_recording", "home", {}, [this, guarded] {
        run([guarded]() -> identity::AppTask<void> {
            if (!guarded) {
                co_return;
            }
            const bool started = co_await guarded->startOrRequestAccess(false);
            if (!started && guarded && !guarded->accessMessage()) {
                throw MeetingStartError();
            }
        });
    });
}

void MeetingViewState::firstAction() {
    auto* r = recorder();
    if (!r || !shown_.live.showsControls) {
        return;
    }
    if (shown_.live.firstKeeps) {
        analytics().action("MeetingView.keep_recording", "home", {}, [r] { r->keepRecording(); });
    } else {
        analytics().action("MeetingView.toggle_pause", "home", {}, [r] { r->togglePause(); });
    }
}

void MeetingViewState::stopRecording() {
    auto* r = recorder();
    if (!r) {
        return;
    }
    analytics().action("MeetingView.stop_recording", "home", {}, [r] { r->stop("user"); });
}

} // namespace torvane::meetings

#include "moc_MeetingViewState.cpp" // NOLINT(bugprone-suspicious-include)

#include "Torvane/meetings/MeetingDockOverlayState.h"

#include "Torvane/meetings/MeetingNotice.h"

namespace torvane::meetings {

MeetingDockOverlayState::MeetingDockOverlayState(QObject* parent)
    : QObject(parent) {}

void MeetingDockOverlayState::setMeetings(MeetingsModel* meetings) {
    if (meetings == meetings_) {
        return;
    }
    meetings_ = meetings;
    attach();
    emit inputsChanged();
}

void MeetingDockOverlayState::setMeetingID(const QString& id) {
    if (id == meetingID_) {
        return;
    }
    meetingID_ = id;
    refresh();
    emit inputsChanged();
}

void MeetingDockOverlayState::setLabel(const QString& label) {
    if (label == label_) {
        return;
    }
    label_ = label;
    refresh();
    emit inputsChanged();
}

void MeetingDockOverlayState::setZoom(double zoom) {
    if (zoom == zoom_) {
        return;
    }
    zoom_ = zoom;
    emit inputsChanged();
}

void MeetingDockOverlayState::attach() {
    for (const auto& c : connections_) {
        disconnect(c);
    }
    connections_.clear();
    if (meetings_) {
        auto* r = &meetings_->recorder();
        const auto again = [this] { refresh(); };
        connections_ = {
            connect(meetings_, &MeetingsModel::shownChanged, this, again),
            connect(r, &MeetingRecorder::stateChanged, this, again),
            connect(r, &MeetingRecorder::recordingChanged, this, again),
            connect(r, &MeetingRecorder::microphoneNoteChanged, this, again),
            connect(r, &MeetingRecorder::callAudioNoteChanged, this, again),
            connect(r, &MeetingRecorder::stillGoingAskedAtChanged, this, again),
            connect(r, &MeetingRecorder::accessMessageChanged, this, again),
            connect(&r->call(), &CallDetector::meetingChanged, this, again),
        };
    }
    refresh();
}

void MeetingDockOverlayState::refresh() {
    MeetingOverlays::CardInputs in;
    in.label = label_;
    if (meetings_) {
        const MeetingRecorder& r = meetings_->recorder();
        in.state = r.state();
        in.asking = r.stillGoingAskedAt().has_value();
        in.inPerson = r.recording() && r.recording()->inPerson;
        in.callApp = r.call().meeting();
        in.callAudioNote = r.callAudioNote();
        in.microphoneNote = r.microphoneNote();
        in.accessMessage = r.accessMessage();
        in.recordingAvailable = r.recordingAvailable();
        const std::string id = meetingID_.toStdString();
        for (auto& m : meetings_->shown()) {
            if (m.id == id) {
                in.meeting = std::move(m);
                break;
            }
        }
    }
    // The dock labels a meeting's row with its short title.
    if (in.label.isEmpty() && in.meeting) {
        in.label = QString::fromStdString(in.meeting->historyTitle());
    }
    auto next = MeetingOverlays::card(in);
    if (!hasCard_ || !(next == card_)) {
        hasCard_ = true;
        card_ = std::move(next);
        emit changed();
    }
}

QString MeetingDockOverlayState::kind() const {
    using Kind = MeetingOverlays::Card::Kind;
    switch (card_.kind) {
    case Kind::offer:
        return QStringLiteral("offer");
    case Kind::recording:
        return QStringLiteral("recording");
    case Kind::paused:
        return QStringLiteral("paused");
    case Kind::question:
        return QStringLiteral("question");
    case Kind::finished:
        return QStringLiteral("finished");
    }
    return {};
}

QString MeetingDockOverlayState::consent() const {
    return MeetingNotice::consent();
}

void MeetingDockOverlayState::start() {
    if (!meetings_) {
        return;
    }
    QPointer<MeetingRecorder> recorder(&meetings_->recorder());
    auto alive = alive_;
    [](QPointer<MeetingRecorder> recorder, std::shared_ptr<bool> alive,
       MeetingDockOverlayState* self) -> identity::AppTask<void> {
        if (!recorder) {
            co_return;
        }
        const bool started = co_await recorder->startOrRequestAccess(false);
        if (started && *alive) {
            emit self->started();
        }
    }(recorder, alive, this);
}

void MeetingDockOverlayState::firstAction() {
    if (!meetings_ || card_.firstControlID.isEmpty()) {
        return;
    }
    auto& r = meetings_->recorder();
    if (card_.firstKeeps) {
        r.keepRecording();
    } else {
        r.togglePause();
    }
}

void MeetingDockOverlayState::stopRecording() {
    if (meetings_) {
        meetings_->recorder().stop("user");
    }
}

void MeetingDockOverlayState::declined(bool cardKept) {
    if (meetings_ && !cardKept) {
        meetings_->recorder().resolvePrompt("declined");
    }
}

} // namespace torvane::meetings

#include "moc_MeetingDockOverlayState.cpp" // NOLINT(bugprone-suspicious-include)

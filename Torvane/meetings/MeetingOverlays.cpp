#include "Torvane/meetings/MeetingOverlays.h"

#include "Torvane/meetings/MeetingNotice.h"

namespace torvane::meetings::MeetingOverlays {

using State = MeetingRecorder::State;

bool isLive(const std::optional<Meeting>& meeting) {
    return meeting && meeting->isCurrent();
}

QString recordedText(const Meeting& meeting) {
    const long n = meeting.minutes().value_or(1);
    return QStringLiteral("Recorded %1 minute%2.").arg(n).arg(n == 1 ? "" : "s");
}

Card card(const CardInputs& in) {
    Card c;
    if (!isLive(in.meeting)) {
        c.kind = Card::Kind::finished;
        c.title = in.label;
        if (in.meeting) {
            c.text = in.meeting->summary ? QString::fromStdString(*in.meeting->summary)
                                         : recordedText(*in.meeting);
        }
        return c;
    }
    if (in.state == State::idle) {
        c.kind = Card::Kind::offer;
        c.title = QStringLiteral("Let Torvane record this meeting for more context");
        c.accessMessage = QString::fromStdString(in.accessMessage.value_or(""));
        c.startDisabled = in.accessMessage.has_value();
        c.accessActs = in.recordingAvailable;
        return c;
    }
    const bool paused = in.state == State::paused;
    if (in.asking) {
        c.kind = Card::Kind::question;
        c.title = QString::fromUtf8(MeetingNotice::stillGoing);
        c.text = QString::fromUtf8(MeetingNotice::stillGoingStop);
        c.firstSymbol = QStringLiteral("checkmark");
        c.firstTooltip =
            QString::fromUtf8(paused ? MeetingNotice::stayPaused : MeetingNotice::keepRecording);
        c.firstControlID = QStringLiteral("AmbientDock.keeprecording");
        c.firstKeeps = true;
        return c;
    }
    c.firstSymbol = paused ? QStringLiteral("play.fill") : QStringLiteral("pause.fill");
    c.firstTooltip =
        paused ? QStringLiteral("Resume recording") : QStringLiteral("Pause recording");
    c.firstControlID = QStringLiteral("AmbientDock.togglemeetingpause");
    if (paused) {
        c.kind = Card::Kind::paused;
        c.title = in.label;
        c.text = QString::fromUtf8(MeetingNotice::paused);
        return c;
    }
    c.kind = Card::Kind::recording;
    c.title = QStringLiteral("Torvane is recording your meeting");
    if (!in.inPerson && in.callApp && !in.callApp->empty()) {
        c.title += QStringLiteral(" in ") + QString::fromStdString(*in.callApp);
    }
    QStringList notes;
    for (const auto* note : {&in.callAudioNote, &in.microphoneNote}) {
        if (*note) {
            notes << QString::fromStdString(**note);
        }
    }
    c.text = notes.join(QStringLiteral("\n\n"));
    return c;
}

} // namespace torvane::meetings::MeetingOverlays

#include "Torvane/meetings/MeetingViews.h"

#include "Torvane/meetings/MeetingNotice.h"

namespace torvane::meetings::MeetingViews {

using contracts::MeetingNotes;

bool showsSwitch(const Meeting& meeting) {
    return meeting.endedAt.has_value() && !meeting.isOffer;
}

bool extraLargeSwitch(double zoom) {
    return zoom > 1.15;
}

bool showsTranscript(const Meeting& meeting, bool showingTranscript) {
    return !meeting.endedAt || meeting.isOffer || showingTranscript;
}

bool showsNotesStatus(const Meeting& meeting) {
    return !meeting.summary || meeting.notesError;
}

NotesStatus notesStatus(const Meeting& meeting, bool sending, bool elsewhere, bool busy) {
    using Kind = NotesStatus::Kind;
    auto text = [](const char* t) { return NotesStatus{Kind::text, QString::fromUtf8(t), false}; };
    auto error = [&] {
        return NotesStatus{Kind::error,
                           meeting.notesError ? QString::fromStdString(*meeting.notesError)
                                              : QStringLiteral("Notes could not be created."),
                           !busy};
    };
    if (sending) {
        return text("Sending the last of the audio. Notes come next.");
    }
    switch (meeting.notes) {
    case MeetingNotes::waiting:
        if (elsewhere) {
            return text("This meeting may still be recording on another computer. Its notes "
                        "come once it stops.");
        }
        return {Kind::makeNotes,
                meeting.transcriptIncomplete
                    ? QStringLiteral("Some audio is missing. You can make notes from the available "
                                     "transcript.")
                    : QStringLiteral("There are no notes for this recording yet. You can make "
                                     "them from the available transcript."),
                false};
    case MeetingNotes::due:
        return meeting.notesError ? error() : text("Torvane is writing the notes.");
    case MeetingNotes::failed:
        return error();
    case MeetingNotes::off:
        return text("Meeting notes are turned off in this version. The transcript is still "
                    "available.");
    case MeetingNotes::none:
        return meeting.notesError
                   ? NotesStatus{Kind::text, QString::fromStdString(*meeting.notesError), false}
                   : text("There won't be notes for this recording.");
    case MeetingNotes::done:
        break;
    }
    return {};
}

Below below(const Meeting& meeting, bool hasLines) {
    if (meeting.isOffer) {
        return Below::offer;
    }
    if (!meeting.endedAt) {
        return Below::live;
    }
    return hasLines ? Below::nothing : Below::noTranscript;
}

LiveBlock liveBlock(const LiveInputs& in) {
    LiveBlock block;
    block.status = in.paused ? QStringLiteral("Paused")
                             : QStringLiteral("Torvane is transcribing (every 30 seconds)");
    if (in.asking) {
        block.question = QString::fromUtf8(MeetingNotice::stillGoing) + u' ' +
                         QString::fromUtf8(MeetingNotice::stillGoingStop);
    }
    if (!in.paused) {
        block.callAudioNote = QString::fromStdString(in.callAudioNote.value_or(""));
        block.microphoneNote = QString::fromStdString(in.microphoneNote.value_or(""));
    }
    if (in.recordsThis) {
        if (in.paused && !in.asking) {
            block.pausedText = QString::fromUtf8(MeetingNotice::paused);
        }
        block.showsControls = true;
        block.firstKeeps = in.asking;
        block.firstTitle = QString::fromUtf8(
            in.asking ? (in.paused ? MeetingNotice::stayPaused : MeetingNotice::keepRecording)
                      : (in.paused ? "Resume" : "Pause"));
    }
    return block;
}

} // namespace torvane::meetings::MeetingViews

#pragma once
// What the meeting page shows, decided from the meeting, the recorder and the page's own state:
// whether the Notes/Transcript switch shows and how large, which column, the notes status line
// with its action, and under the transcript the offer, the live recording's block with its
// controls, or the note that there is no transcript. The page's view binds these; it decides
// nothing itself.

#include "Torvane/meetings/MeetingsModel.h"

#include <QString>
#include <optional>

namespace torvane::meetings::MeetingViews {

// The switch shows once the meeting has ended (never for an offer); extra large above 1.15.
bool showsSwitch(const Meeting& meeting);
bool extraLargeSwitch(double zoom);
// A live meeting and an offer always show the transcript.
bool showsTranscript(const Meeting& meeting, bool showingTranscript);
// The notes column: the status block without a summary or with a notes error, and the notes
// under it when there is a summary.
bool showsNotesStatus(const Meeting& meeting);

// The notes status line.
struct NotesStatus {
    enum class Kind {
        // Nothing to say (the notes are there).
        none,
        // A plain line in the secondary style.
        text,
        // The line and the "Make notes from the transcript so far" button under it.
        makeNotes,
        // An inline error, with a retry when `retries`.
        error,
    };
    Kind kind = Kind::none;
    QString text;
    bool retries = false;
    friend bool operator==(const NotesStatus&, const NotesStatus&) = default;
};
inline constexpr const char* makeNotesTitle = "Make notes from the transcript so far";
// `sending`: the recorder still has this meeting's audio to send; `elsewhere`: another machine
// may still be recording it (as of the current minute); `busy`: a page action runs.
NotesStatus notesStatus(const Meeting& meeting, bool sending, bool elsewhere, bool busy);

// What stands under the transcript.
enum class Below { nothing, offer, live, noTranscript };
Below below(const Meeting& meeting, bool hasLines);
inline constexpr const char* noTranscript = "No transcript for this meeting.";

// The live meeting's block.
struct LiveInputs {
    bool paused = false;
    bool asking = false;
    std::optional<std::string> callAudioNote;
    std::optional<std::string> microphoneNote;
    // The recorder records this very meeting.
    bool recordsThis = false;
};
struct LiveBlock {
    // "Paused" beside the meeting's icon, else "Torvane is transcribing (every 30 seconds)"
    // beside the face.
    QString status;
    // The question and its consequence in one line, when asked.
    QString question;
    // Shown only while not paused.
    QString callAudioNote;
    QString microphoneNote;
    QString pausedText;
    bool showsControls = false;
    // The first button's title, and whether it keeps recording (else it toggles the pause).
    QString firstTitle;
    bool firstKeeps = false;
    friend bool operator==(const LiveBlock&, const LiveBlock&) = default;
};
LiveBlock liveBlock(const LiveInputs& inputs);

// The error of a start that did not happen though nothing was missing.
inline constexpr const char* startFailed = "Recording didn't start. Try again.";

} // namespace torvane::meetings::MeetingViews

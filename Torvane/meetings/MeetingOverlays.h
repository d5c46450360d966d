#pragma once
// The dock's meeting card, decided from the recorder and the Home item's meeting: the offer with
// the consent block, the recording, the paused recording, the still-going question, or the
// finished meeting; its title, text and the buttons of its control row. The card fills the
// overlay cards' detail card; every length is times the card's zoom.

#include "Torvane/meetings/MeetingRecorder.h"
#include "Torvane/meetings/MeetingsModel.h"

#include <QString>
#include <optional>

namespace torvane::meetings::MeetingOverlays {

struct CardInputs {
    MeetingRecorder::State state = MeetingRecorder::State::idle;
    bool asking = false;
    // The current recording is in person.
    bool inPerson = false;
    // The call app's name, when the call detector names one.
    std::optional<std::string> callApp;
    std::optional<std::string> callAudioNote;
    std::optional<std::string> microphoneNote;
    std::optional<std::string> accessMessage;
    // False when the app can never record: the access notice then says so and does nothing.
    bool recordingAvailable = true;
    // The Home item's meeting, and the item's label.
    std::optional<Meeting> meeting;
    QString label;
};

struct Card {
    enum class Kind { offer, recording, paused, question, finished };
    Kind kind = Kind::offer;
    QString title;
    // Markdown, as the detail card takes it.
    QString text;
    // The access notice: only on the offer.
    QString accessMessage;
    // Whether pressing the access notice can help (it cannot when recording is unavailable).
    bool accessActs = true;
    bool startDisabled = false;
    // The control row's first button (recording, paused, question).
    QString firstSymbol;
    QString firstTooltip;
    QString firstControlID;
    bool firstKeeps = false;
    friend bool operator==(const Card&, const Card&) = default;
};
Card card(const CardInputs& inputs);

// Whether the live card shows (the meeting is current), else the finished one.
bool isLive(const std::optional<Meeting>& meeting);
// "Recorded N minute(s)." for a meeting without a summary.
QString recordedText(const Meeting& meeting);

// The card's sizes at `zoom`.
inline double width(double zoom) {
    return (323 + 2 * 8.5) * zoom;
}
inline double finishedContentHeight(double zoom) {
    return std::max(80 * zoom, (336 - 120) * zoom);
}
inline double rowSpacing(double zoom) {
    return 2 * 1.0625 * zoom;
}
inline double rowScale(double zoom) {
    return 1.0625 * zoom;
}

} // namespace torvane::meetings::MeetingOverlays

#pragma once
// The meeting page's two styled texts, as the kit's styled text: the notes (the summary, then
// the decisions, action items, open questions and what came from outside the meeting, as bullet
// lists) and the transcript (one entry per line: the source and the clock time on a header
// line, then what was said). Host texts go in as plain runs; only web addresses in "From outside
// the meeting" become links, found by our own finder. Fonts are the Home's at the page's zoom;
// lengths are in the kit's points, the Home's lengths turned into them.
//
// The clock time of a transcript line is placed on the meeting's day in the local zone (a time
// more than an hour before the start is after midnight) and written by the app's one
// time-of-day formatter.

#include "Torvane/meetings/MeetingsModel.h"
#include "Torvane/messages/StyledText.h"

#include <QDateTime>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace torvane::meetings {

// A link the finder saw in a text: where it stands (UTF-16) and what it opens. A bare domain
// opens over http, an e-mail address as mailto.
struct FoundLink {
    messages::TextRange range;
    QUrl url;
    friend bool operator==(const FoundLink&, const FoundLink&) = default;
};

namespace MeetingText {

// Every web address, bare domain and e-mail address in `text`, in order.
std::vector<FoundLink> findLinks(const QString& text);
// The links a note item marks: http or https, written from "http" on (both without regard to
// case).
bool marksLink(const FoundLink& link, const QString& text);

// The moment `hour`:`minute` on the local calendar day `startedAt` falls on: a time that the
// clock skips that day is the next one that exists, one it passes twice the first; a time more
// than an hour before the start is taken on the next day. None when the day has no such time.
std::optional<QDateTime> meetingTime(Instant startedAt, int hour, int minute);
// Its time-of-day text; empty when there is none.
QString meetingTimeText(Instant startedAt, int hour, int minute);

// The kit's points for the Home's lengths (pixels at zoom 1).
double points(double homeLength);
messages::FontFace font(const char* style, double zoom);

inline constexpr const char* interruptedWarning =
    "These notes were made from interrupted audio and may be incomplete.";
inline constexpr const char* micWarning =
    "Your mic wasn't recorded for part of this meeting, so these notes may miss what you said.";

// The notes of `meeting` with `summary` on top, at `zoom`.
messages::StyledText notesText(const Meeting& meeting, const QString& summary, double zoom);

// A transcript line read: the header's label and clock, and the spoken text; none when the line
// is not in the transcript's line format (it is then shown as it is).
struct TranscriptLine {
    QString label;
    int hour = 0;
    int minute = 0;
    QString text;
};
std::optional<TranscriptLine> readLine(const QString& line);

using TimeText = std::function<QString(int hour, int minute)>;
// The transcript's whole text at `zoom`, its clock times written by `time`.
messages::StyledText transcriptText(const std::vector<std::string>& lines, double zoom,
                                    const TimeText& time);

// The transcript's text kept across updates: lines that only grew cost the new lines and the
// entry before them (it gains its line feed and the spacing after it), not the whole text.
class TranscriptBuilder {
public:
    // The text of `lines`, with times on the day of `startedAt`.
    const messages::StyledText& update(const std::vector<std::string>& lines, double zoom,
                                       Instant startedAt);
    const messages::StyledText& text() const { return text_; }
    // Whether the last update built the whole text, and whether it changed it at all.
    bool rebuilt() const { return rebuilt_; }
    bool changed() const { return changed_; }

private:
    void appendLine(const QString& line, bool last);

    messages::StyledText text_;
    std::vector<std::string> lines_;
    double zoom_ = 0;
    std::optional<Instant> startedAt_;
    // Where the last entry's text begins, and that text.
    int lastTextStart_ = 0;
    QString lastText_;
    bool rebuilt_ = false;
    bool changed_ = false;
    TimeText time_;
};

} // namespace MeetingText

} // namespace torvane::meetings

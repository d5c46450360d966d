// What the meeting card and the meeting page show, decided from the meeting and the recorder,
// and the two styled texts of the page (notes and transcript), by tables of cases.

#include "Torvane/meetings/MeetingViews.h"

#include "Torvane/meetings/MeetingNotice.h"
#include "Torvane/meetings/MeetingOverlays.h"
#include "Torvane/meetings/MeetingText.h"

#include <QGuiApplication>
#include <QLocale>
#include <QTimeZone>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>

namespace torvane::meetings {
namespace {

using namespace std::chrono;
using contracts::MeetingNotes;
using State = MeetingRecorder::State;
using Kind = MeetingOverlays::Card::Kind;

QGuiApplication& app() {
    static int argc = 1;
    static char name[] = "meeting-views-test";
    static char* argv[] = {name, nullptr};
    static QGuiApplication instance(argc, argv);
    return instance;
}

class MeetingViewsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // A zone with a skipped and a repeated hour, and a 24-hour clock.
        setenv("TZ", "Europe/Berlin", 1);
        tzset();
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        app();
    }
};

Instant at(int year, int month, int day, int hour, int minute) {
    const QDateTime local(QDate(year, month, day), QTime(hour, minute),
                          QTimeZone::systemTimeZone());
    return Instant(milliseconds(local.toMSecsSinceEpoch()));
}

Meeting ended(std::optional<long> minutesLong = 2) {
    Meeting m;
    m.id = "R1";
    m.startedAt = at(2026, 5, 4, 10, 0);
    m.endedAt = m.startedAt + minutes(minutesLong.value_or(0)) + seconds(5);
    m.notes = MeetingNotes::done;
    m.topic = "Design review";
    return m;
}

Meeting live() {
    Meeting m;
    m.id = "R2";
    m.startedAt = at(2026, 5, 4, 11, 0);
    return m;
}

Meeting offer() {
    Meeting m = live();
    m.id = "OFFER";
    m.isOffer = true;
    return m;
}

// ---- the dock card ----

TEST_F(MeetingViewsTest, CardFollowsTheRecorderAndTheMeeting) {
    auto withEnd = offer();
    withEnd.endedAt = withEnd.startedAt + minutes(1);
    const auto summarized = [] {
        auto m = ended();
        m.summary = "We agreed.";
        return m;
    }();
    struct Case {
        const char* name;
        MeetingOverlays::CardInputs in;
        Kind kind;
        QString title;
        QString text;
        QString firstTooltip;
        QString firstSymbol;
    };
    const auto inputs = [](State s, bool asking, std::optional<Meeting> m) {
        MeetingOverlays::CardInputs in;
        in.state = s;
        in.asking = asking;
        in.meeting = std::move(m);
        in.label = "Weekly sync";
        in.callApp = "Zoom";
        return in;
    };
    auto inPerson = inputs(State::recording, false, live());
    inPerson.inPerson = true;
    auto bothNotes = inputs(State::recording, false, live());
    bothNotes.callAudioNote = "Torvane can't hear the call.";
    bothNotes.microphoneNote = "Your mic is muted in Zoom.";
    auto micOnly = inputs(State::recording, false, live());
    micOnly.microphoneNote = "Your mic is muted in Zoom.";
    auto noApp = inputs(State::recording, false, live());
    noApp.callApp.reset();
    const std::vector<Case> cases = {
        {"an offer with an end is live", inputs(State::idle, false, withEnd), Kind::offer,
         "Let Torvane record this meeting for more context", "", "", ""},
        {"idle with a live meeting offers", inputs(State::idle, true, live()), Kind::offer,
         "Let Torvane record this meeting for more context", "", "", ""},
        {"recording names the app", inputs(State::recording, false, live()), Kind::recording,
         "Torvane is recording your meeting in Zoom", "", "Pause recording", "pause.fill"},
        {"in person names no app", inPerson, Kind::recording, "Torvane is recording your meeting",
         "", "Pause recording", "pause.fill"},
        {"no app name", noApp, Kind::recording, "Torvane is recording your meeting", "",
         "Pause recording", "pause.fill"},
        {"both notes", bothNotes, Kind::recording, "Torvane is recording your meeting in Zoom",
         "Torvane can't hear the call.\n\nYour mic is muted in Zoom.", "Pause recording",
         "pause.fill"},
        {"the microphone note alone", micOnly, Kind::recording,
         "Torvane is recording your meeting in Zoom", "Your mic is muted in Zoom.",
         "Pause recording", "pause.fill"},
        {"paused", inputs(State::paused, false, live()), Kind::paused, "Weekly sync",
         "Not recording. Resume or stop when you're ready.", "Resume recording", "play.fill"},
        {"asked while paused", inputs(State::paused, true, live()), Kind::question,
         "Is this meeting still going?", "If not, recording stops in a minute.", "Yes, stay paused",
         "checkmark"},
        {"asked while recording", inputs(State::recording, true, live()), Kind::question,
         "Is this meeting still going?", "If not, recording stops in a minute.",
         "Yes, keep recording", "checkmark"},
        {"finished, one minute", inputs(State::idle, false, ended(0)), Kind::finished,
         "Weekly sync", "Recorded 1 minute.", "", ""},
        {"finished, two minutes", inputs(State::recording, false, ended(2)), Kind::finished,
         "Weekly sync", "Recorded 2 minutes.", "", ""},
        {"finished with a summary", inputs(State::idle, false, summarized), Kind::finished,
         "Weekly sync", "We agreed.", "", ""},
        {"no meeting", inputs(State::recording, false, std::nullopt), Kind::finished, "Weekly sync",
         "", "", ""},
    };
    for (const auto& c : cases) {
        const auto card = MeetingOverlays::card(c.in);
        EXPECT_EQ(card.kind, c.kind) << c.name;
        EXPECT_EQ(card.title, c.title) << c.name;
        EXPECT_EQ(card.text, c.text) << c.name;
        EXPECT_EQ(card.firstTooltip, c.firstTooltip) << c.name;
        EXPECT_EQ(card.firstSymbol, c.firstSymbol) << c.name;
        EXPECT_EQ(card.firstKeeps, c.kind == Kind::question) << c.name;
    }
}

TEST_F(MeetingViewsTest, OfferWithoutAccessShowsTheMessageAndDisablesStart) {
    MeetingOverlays::CardInputs in;
    in.meeting = offer();
    in.accessMessage = "Grant microphone access";
    auto card = MeetingOverlays::card(in);
    EXPECT_EQ(card.accessMessage, "Grant microphone access");
    EXPECT_TRUE(card.startDisabled);
    EXPECT_TRUE(card.accessActs) << "pressed, the notice opens the sound settings";
    // Where the app can never record, the notice says so and offers nothing to press.
    in.accessMessage = MeetingRecorder::recordingUnavailable;
    in.recordingAvailable = false;
    card = MeetingOverlays::card(in);
    EXPECT_EQ(card.accessMessage.toStdString(), MeetingRecorder::recordingUnavailable);
    EXPECT_TRUE(card.startDisabled);
    EXPECT_FALSE(card.accessActs);
    // Only the offer carries the access notice.
    in.state = State::recording;
    card = MeetingOverlays::card(in);
    EXPECT_EQ(card.accessMessage, "");
    EXPECT_FALSE(card.startDisabled);
}

TEST_F(MeetingViewsTest, CardSizesGrowWithTheZoom) {
    EXPECT_DOUBLE_EQ(MeetingOverlays::width(1), 340);
    EXPECT_DOUBLE_EQ(MeetingOverlays::width(1.5), 510);
    EXPECT_DOUBLE_EQ(MeetingOverlays::finishedContentHeight(1.5), 324);
    EXPECT_DOUBLE_EQ(MeetingOverlays::rowSpacing(1.5), 3.1875);
    EXPECT_DOUBLE_EQ(MeetingOverlays::rowSpacing(1), 2.125);
    EXPECT_DOUBLE_EQ(MeetingOverlays::rowScale(1), 1.0625);
}

TEST_F(MeetingViewsTest, ConsentNamesTheMakerAndLinksThePolicy) {
    EXPECT_EQ(
        MeetingNotice::consent("Torvane Labs", QUrl("https://torvane.app/privacy")).toStdString(),
        "This meeting will be recorded and transcribed by Torvane Labs. Please make sure "
        "everyone on the call has been notified and has agreed before you start. Learn "
        "more in our [Privacy Policy](<https://torvane.app/privacy>).");
    // A name's Markdown stays literal; without an address the words stay plain.
    EXPECT_TRUE(MeetingNotice::consent("[A](x)", QUrl()).contains("by \\[A\\]\\(x\\)."));
    EXPECT_TRUE(MeetingNotice::consent("A", QUrl()).endsWith("Learn more in our Privacy Policy."));
}

// ---- the page ----

TEST_F(MeetingViewsTest, PageShowsTheSwitchAndColumnsByTheMeeting) {
    struct Case {
        const char* name;
        Meeting meeting;
        bool showingTranscript;
        bool showsSwitch;
        bool showsTranscript;
    };
    const std::vector<Case> cases = {
        {"live", live(), false, false, true},
        {"live, transcript chosen before", live(), true, false, true},
        {"offer", offer(), false, false, true},
        {"ended", ended(), false, true, false},
        {"ended, transcript chosen", ended(), true, true, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MeetingViews::showsSwitch(c.meeting), c.showsSwitch) << c.name;
        EXPECT_EQ(MeetingViews::showsTranscript(c.meeting, c.showingTranscript), c.showsTranscript)
            << c.name;
    }
    EXPECT_FALSE(MeetingViews::extraLargeSwitch(1));
    EXPECT_FALSE(MeetingViews::extraLargeSwitch(1.15));
    EXPECT_TRUE(MeetingViews::extraLargeSwitch(1.16));
}

TEST_F(MeetingViewsTest, NotesStatusLine) {
    using K = MeetingViews::NotesStatus::Kind;
    const auto with = [](MeetingNotes notes, std::optional<std::string> error = std::nullopt,
                         bool incomplete = false) {
        auto m = ended();
        m.notes = notes;
        m.notesError = std::move(error);
        m.transcriptIncomplete = incomplete;
        return m;
    };
    struct Case {
        const char* name;
        Meeting meeting;
        bool sending, elsewhere, busy;
        K kind;
        QString text;
        bool retries;
    };
    const std::vector<Case> cases = {
        {"unsent chunks win over failed", with(MeetingNotes::failed), true, false, false, K::text,
         "Sending the last of the audio. Notes come next.", false},
        {"waiting, elsewhere", with(MeetingNotes::waiting), false, true, false, K::text,
         "This meeting may still be recording on another computer. Its notes come once it "
         "stops.",
         false},
        {"waiting", with(MeetingNotes::waiting), false, false, false, K::makeNotes,
         "There are no notes for this recording yet. You can make them from the available "
         "transcript.",
         false},
        {"waiting, audio missing", with(MeetingNotes::waiting, std::nullopt, true), false, false,
         false, K::makeNotes,
         "Some audio is missing. You can make notes from the available transcript.", false},
        {"due", with(MeetingNotes::due), false, false, false, K::text,
         "Torvane is writing the notes.", false},
        {"due with an error", with(MeetingNotes::due, "Timed out."), false, false, false, K::error,
         "Timed out.", true},
        {"failed without an error", with(MeetingNotes::failed), false, false, false, K::error,
         "Notes could not be created.", true},
        {"failed while busy", with(MeetingNotes::failed), false, false, true, K::error,
         "Notes could not be created.", false},
        {"off", with(MeetingNotes::off), false, false, false, K::text,
         "Meeting notes are turned off in this version. The transcript is still available.", false},
        {"none", with(MeetingNotes::none), false, false, false, K::text,
         "There won't be notes for this recording.", false},
        {"none with its reason", with(MeetingNotes::none, "Nothing was said."), false, false, false,
         K::text, "Nothing was said.", false},
        {"done with an error", with(MeetingNotes::done, "Late."), false, false, false, K::none, "",
         false},
    };
    for (const auto& c : cases) {
        const auto status = MeetingViews::notesStatus(c.meeting, c.sending, c.elsewhere, c.busy);
        EXPECT_EQ(status.kind, c.kind) << c.name;
        EXPECT_EQ(status.text, c.text) << c.name;
        EXPECT_EQ(status.retries, c.retries) << c.name;
    }
    auto summarized = ended();
    summarized.summary = "S";
    EXPECT_FALSE(MeetingViews::showsNotesStatus(summarized));
    summarized.notesError = "E";
    EXPECT_TRUE(MeetingViews::showsNotesStatus(summarized));
    EXPECT_TRUE(MeetingViews::showsNotesStatus(ended()));
}

TEST_F(MeetingViewsTest, TranscriptSectionBelowTheLines) {
    using B = MeetingViews::Below;
    EXPECT_EQ(MeetingViews::below(offer(), true), B::offer);
    EXPECT_EQ(MeetingViews::below(live(), false), B::live);
    EXPECT_EQ(MeetingViews::below(ended(), true), B::nothing);
    EXPECT_EQ(MeetingViews::below(ended(), false), B::noTranscript);

    struct Case {
        const char* name;
        MeetingViews::LiveInputs in;
        QString status, question, callNote, micNote, pausedText;
        bool controls;
        QString first;
    };
    const std::optional<std::string> call = "Torvane can't hear the call.";
    const std::optional<std::string> mic = "Your mic is muted.";
    const QString asked = "Is this meeting still going? If not, recording stops in a minute.";
    const QString transcribing = "Torvane is transcribing (every 30 seconds)";
    const std::vector<Case> cases = {
        {"recording",
         {false, false, call, mic, true},
         transcribing,
         "",
         QString::fromStdString(*call),
         QString::fromStdString(*mic),
         "",
         true,
         "Pause"},
        {"paused hides the notes",
         {true, false, call, mic, true},
         "Paused",
         "",
         "",
         "",
         "Not recording. Resume or stop when you're ready.",
         true,
         "Resume"},
        {"paused and asked",
         {true, true, call, mic, true},
         "Paused",
         asked,
         "",
         "",
         "",
         true,
         "Yes, stay paused"},
        {"recording and asked",
         {false, true, std::nullopt, mic, true},
         transcribing,
         asked,
         "",
         QString::fromStdString(*mic),
         "",
         true,
         "Yes, keep recording"},
        {"another recording: no controls",
         {true, false, call, mic, false},
         "Paused",
         "",
         "",
         "",
         "",
         false,
         ""},
    };
    for (const auto& c : cases) {
        const auto block = MeetingViews::liveBlock(c.in);
        EXPECT_EQ(block.status, c.status) << c.name;
        EXPECT_EQ(block.question, c.question) << c.name;
        EXPECT_EQ(block.callAudioNote, c.callNote) << c.name;
        EXPECT_EQ(block.microphoneNote, c.micNote) << c.name;
        EXPECT_EQ(block.pausedText, c.pausedText) << c.name;
        EXPECT_EQ(block.showsControls, c.controls) << c.name;
        EXPECT_EQ(block.firstTitle, c.first) << c.name;
    }
}

// ---- clock times on the meeting's day ----

TEST_F(MeetingViewsTest, ClockTimesFallOnTheMeetingsDay) {
    const auto utc = [](int year, int month, int day, int hour, int minute) {
        return QDateTime(QDate(year, month, day), QTime(hour, minute), QTimeZone::utc());
    };
    struct Case {
        const char* name;
        Instant start;
        int hour, minute;
        QDateTime expected;
    };
    const std::vector<Case> cases = {
        {"after midnight is the next day", at(2026, 5, 4, 23, 30), 0, 15, utc(2026, 5, 4, 22, 15)},
        {"45 minutes before the start stays", at(2026, 5, 4, 23, 30), 22, 45,
         utc(2026, 5, 4, 20, 45)},
        // Clocks go from 02:00 to 03:00 on 29 March: 02:30 is the change itself, 03:00.
        {"a skipped time is the next that exists", at(2026, 3, 29, 1, 30), 2, 30,
         utc(2026, 3, 29, 1, 0)},
        // Clocks go from 03:00 back to 02:00 on 25 October: the first 02:30 is in summer time.
        {"a repeated time is the first", at(2026, 10, 25, 1, 50), 2, 30, utc(2026, 10, 25, 0, 30)},
    };
    for (const auto& c : cases) {
        const auto placed = MeetingText::meetingTime(c.start, c.hour, c.minute);
        ASSERT_TRUE(placed) << c.name;
        EXPECT_EQ(placed->toMSecsSinceEpoch(), c.expected.toMSecsSinceEpoch())
            << c.name << ": " << placed->toString(Qt::ISODate).toStdString();
    }
    EXPECT_EQ(MeetingText::meetingTimeText(at(2026, 5, 4, 23, 30), 0, 15), "00:15");
    EXPECT_EQ(MeetingText::meetingTimeText(at(2026, 5, 4, 9, 0), 9, 30), "09:30");
    EXPECT_EQ(MeetingText::meetingTimeText(at(2026, 5, 4, 9, 0), 24, 0), "");
}

// ---- the notes text ----

TEST_F(MeetingViewsTest, LinksFoundAndMarked) {
    struct Case {
        const char* text;
        QString found;
        QString url;
        bool marked;
    };
    const std::vector<Case> cases = {
        {"See https://example.com/a?b=1.", "https://example.com/a?b=1", "https://example.com/a?b=1",
         true},
        {"(HTTPS://EXAMPLE.COM)", "HTTPS://EXAMPLE.COM", "https://example.com", true},
        {"at http://localhost:8080/x, then", "http://localhost:8080/x", "http://localhost:8080/x",
         true},
        {"example.com/path", "example.com/path", "http://example.com/path", false},
        {"mail ana@example.com today", "ana@example.com", "mailto:ana@example.com", false},
        {"ftp://files.example.com/a", "ftp://files.example.com/a", "ftp://files.example.com/a",
         false},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        const auto links = MeetingText::findLinks(text);
        ASSERT_EQ(links.size(), 1u) << c.text;
        EXPECT_EQ(text.mid(links[0].range.location, links[0].range.length), c.found) << c.text;
        EXPECT_EQ(links[0].url, QUrl(c.url)) << c.text;
        EXPECT_EQ(MeetingText::marksLink(links[0], text), c.marked) << c.text;
    }
    for (const char* none : {"no links here", "v1.2 is out", "a.b", "end."}) {
        EXPECT_TRUE(MeetingText::findLinks(QString::fromUtf8(none)).empty()) << none;
    }
}

// The runs of a styled text as (text, attributes) pairs.
std::vector<std::pair<QString, messages::TextAttributes>> runsOf(const messages::StyledText& t) {
    std::vector<std::pair<QString, messages::TextAttributes>> out;
    t.forEachRun(0, t.length(), [&](int start, int end, const messages::TextAttributes& a) {
        out.emplace_back(t.textMid(start, end - start), a);
    });
    return out;
}

TEST_F(MeetingViewsTest, NotesTextHasItsSectionsSpacingAndLinks) {
    auto m = ended();
    m.decisions = {"Ship it", "Keep the button"};
    m.actionItems = {"Read https://example.com/a"};
    m.related = {"See https://example.com/a and HTTP://EXAMPLE.ORG/b, not example.net"};
    const auto text = MeetingText::notesText(m, "We met.", 1);
    EXPECT_EQ(text.text(), QString("We met.\nDecisions\n\u2022\tShip it\n\u2022\tKeep the button\n"
                                   "Action items\n\u2022\tRead https://example.com/a\n"
                                   "From outside the meeting\n\u2022\tSee https://example.com/a "
                                   "and HTTP://EXAMPLE.ORG/b, not example.net"));
    const double body = MeetingText::font("body", 1).pointSize;
    const auto paragraphAt = [&](const QString& piece) {
        return text.attributesAt(int(text.text().indexOf(piece)))->paragraph;
    };
    EXPECT_DOUBLE_EQ(paragraphAt("We met")->paragraphSpacing, MeetingText::points(18));
    EXPECT_DOUBLE_EQ(paragraphAt("Decisions")->paragraphSpacing, MeetingText::points(6));
    EXPECT_DOUBLE_EQ(paragraphAt("Ship it")->paragraphSpacing, MeetingText::points(6));
    EXPECT_DOUBLE_EQ(paragraphAt("Keep the button")->paragraphSpacing, MeetingText::points(18));
    EXPECT_DOUBLE_EQ(paragraphAt("Read")->paragraphSpacing, MeetingText::points(18));
    const auto item = paragraphAt("Ship it");
    EXPECT_DOUBLE_EQ(item->headIndent, 1.4 * body);
    EXPECT_DOUBLE_EQ(item->firstLineHeadIndent, 0);
    EXPECT_EQ(item->tabStops, std::vector<double>{1.4 * body});
    EXPECT_TRUE(text.attributesAt(int(text.text().indexOf("Decisions")))->font.bold);
    EXPECT_EQ(text.attributesAt(int(text.text().indexOf(u'\u2022')))->foreground.role,
              messages::ColorRole::secondaryLabel);

    // Links only in the last section, each at its own place.
    std::vector<std::pair<QString, QUrl>> links;
    for (const auto& [run, attributes] : runsOf(text)) {
        if (attributes.link) {
            EXPECT_EQ(attributes.foreground.role, messages::ColorRole::controlAccent);
            links.emplace_back(run, *attributes.link);
        }
    }
    const std::vector<std::pair<QString, QUrl>> expected = {
        {"https://example.com/a", QUrl("https://example.com/a")},
        {"HTTP://EXAMPLE.ORG/b", QUrl("http://example.org/b")},
    };
    EXPECT_EQ(links, expected);
    const int second = int(text.text().lastIndexOf("https://example.com/a"));
    EXPECT_TRUE(text.attributesAt(second)->link.has_value());
    EXPECT_FALSE(text.attributesAt(int(text.text().indexOf("https://example.com/a")))->link);
}

TEST_F(MeetingViewsTest, NotesTextEdges) {
    auto m = ended();
    EXPECT_EQ(MeetingText::notesText(m, "Only this.", 1).text(), "Only this.");
    EXPECT_TRUE(MeetingText::notesText(m, "", 1).isEmpty());
    m.openQuestions = {"Why?"};
    const auto one = MeetingText::notesText(m, "S", 1);
    EXPECT_DOUBLE_EQ(one.attributesAt(int(one.text().indexOf("Why")))->paragraph->paragraphSpacing,
                     MeetingText::points(18));
    // Fonts grow with the zoom, and the indent with them.
    const auto zoomed = MeetingText::notesText(m, "S", 2);
    const double body = MeetingText::font("body", 1).pointSize;
    EXPECT_DOUBLE_EQ(zoomed.attributesAt(0)->font.pointSize, 2 * body);
    EXPECT_DOUBLE_EQ(zoomed.attributesAt(int(zoomed.text().indexOf("Why")))->paragraph->headIndent,
                     2 * 1.4 * body);
}

// ---- the transcript text ----

TEST_F(MeetingViewsTest, TranscriptLinesReadOrShownAsTheyAre) {
    struct Case {
        const char* line;
        std::optional<QString> label;
        QString text;
    };
    const std::vector<Case> cases = {
        {"[09:30:15] sys audio: Thanks", "Call audio", "Thanks"},
        {"[09:30:15] mic: ", "Your mic", ""},
        {"[23:59:59] room: a: b", "Room audio", "a: b"},
        {"[9:30:15] mic: one digit", std::nullopt, ""},
        {"[09:30:15] Mic: capital", std::nullopt, ""},
        {"[09:30:15] system: other source", std::nullopt, ""},
        {"[09:30:15]mic: no blank", std::nullopt, ""},
        {"x [09:30:15] mic: before", std::nullopt, ""},
        {"[09:30:15] mic: two\nlines", std::nullopt, ""},
    };
    for (const auto& c : cases) {
        const auto read = MeetingText::readLine(QString::fromUtf8(c.line));
        ASSERT_EQ(read.has_value(), c.label.has_value()) << c.line;
        if (read) {
            EXPECT_EQ(read->label, *c.label) << c.line;
            EXPECT_EQ(read->text, c.text) << c.line;
        }
    }
}

TEST_F(MeetingViewsTest, TranscriptTextHeadersAndSpacing) {
    const MeetingText::TimeText time = [](int h, int m) {
        return QString("%1.%2").arg(h).arg(m, 2, 10, QChar('0'));
    };
    EXPECT_TRUE(MeetingText::transcriptText({}, 1, time).isEmpty());
    const auto text = MeetingText::transcriptText(
        {"[09:30:15] sys audio: Thanks", "[Mic] verbatim", "[09:31:00] mic: Bye"}, 1, time);
    EXPECT_EQ(text.text(), "Call audio  9.30\nThanks\n[Mic] verbatim\nYour mic  9.31\nBye");
    const auto runs = runsOf(text);
    ASSERT_EQ(runs.size(), 6u);
    EXPECT_EQ(runs[0].first, "Call audio");
    EXPECT_TRUE(runs[0].second.font.bold);
    EXPECT_DOUBLE_EQ(runs[0].second.paragraph->paragraphSpacing, MeetingText::points(2));
    EXPECT_EQ(runs[1].first, "  9.30\n");
    EXPECT_EQ(runs[1].second.foreground.role, messages::ColorRole::secondaryLabel);
    EXPECT_EQ(runs[1].second.font, MeetingText::font("caption", 1));
    EXPECT_EQ(runs[2].first, "Thanks\n[Mic] verbatim\n");
    EXPECT_DOUBLE_EQ(runs[2].second.paragraph->paragraphSpacing, MeetingText::points(12));
    EXPECT_EQ(runs[5].first, "Bye");
    EXPECT_EQ(runs[5].second.paragraph, nullptr);
    // An empty time keeps the label and the blanks.
    const auto blank = MeetingText::transcriptText({"[09:30:15] room: Hi"}, 1.25,
                                                   [](int, int) { return QString(); });
    EXPECT_EQ(blank.text(), "Room audio  \nHi");
    EXPECT_DOUBLE_EQ(blank.attributesAt(0)->font.pointSize,
                     1.25 * MeetingText::font("headline", 1).pointSize);
}

TEST_F(MeetingViewsTest, GrowingTranscriptMatchesAWholeBuild) {
    const Instant start = at(2026, 5, 4, 9, 0);
    const MeetingText::TimeText time = [start](int h, int m) {
        return MeetingText::meetingTimeText(start, h, m);
    };
    std::vector<std::string> lines = {"[09:30:15] sys audio: Thanks", "plain line"};
    MeetingText::TranscriptBuilder builder;
    EXPECT_EQ(builder.update(lines, 1, start), MeetingText::transcriptText(lines, 1, time));
    EXPECT_TRUE(builder.rebuilt());
    const auto before = builder.text();
    lines.push_back("[09:31:00] mic: Next");
    lines.push_back("[09:31:10] room: And then");
    EXPECT_EQ(builder.update(lines, 1, start), MeetingText::transcriptText(lines, 1, time));
    EXPECT_FALSE(builder.rebuilt());
    // Only the paragraph that was last before changed among the old ones.
    const auto old = before.paragraphs();
    const int common = messages::StyledText::commonPrefix(before, builder.text());
    EXPECT_EQ(before.paragraphStart(common), old.back().start);
    // A changed line, or another zoom, builds it whole.
    lines[0] = "[09:30:15] sys audio: Thank you";
    EXPECT_EQ(builder.update(lines, 1, start), MeetingText::transcriptText(lines, 1, time));
    EXPECT_TRUE(builder.rebuilt());
    EXPECT_EQ(builder.update(lines, 2, start), MeetingText::transcriptText(lines, 2, time));
    EXPECT_TRUE(builder.rebuilt());
    builder.update(lines, 2, start);
    EXPECT_FALSE(builder.changed());
}

} // namespace
} // namespace torvane::meetings

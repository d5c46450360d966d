#pragma once
// The meeting page of one meeting: what its view shows, read from the meetings model and the
// recorder (the meeting by its id from the meetings shown, its transcript, the recorder's
// delivery error, unsent audio, notes and question), and the page's own state (the switch's
// choice, whether an action runs, the last action's error), which lives as long as the page: the
// Home builds one page per meeting id, so opening another meeting starts afresh while updates of
// the same meeting keep it.
//
// The transcript is one styled text that grows with the arriving lines: an update builds only the
// new lines and the entry before them. The notes' waiting line is looked at again at every minute
// boundary of the recorder's clock (another machine's recording may be over by then).
//
// GUI thread only.

#include "Torvane/identity/NativeAnalytics.h"
#include "Torvane/meetings/MeetingText.h"
#include "Torvane/meetings/MeetingViews.h"
#include "Torvane/meetings/MeetingsModel.h"
#include "Torvane/runtime/TimerSource.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>
#include <optional>

namespace torvane::meetings {

// The error of a start that did not happen.
class MeetingStartError : public std::runtime_error {
public:
    MeetingStartError()
        : std::runtime_error(MeetingViews::startFailed) {}
};

class MeetingViewState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(torvane::meetings::MeetingsModel* meetings READ meetings WRITE setMeetings NOTIFY
                   meetingsChanged)
    Q_PROPERTY(QString meetingID READ meetingID WRITE setMeetingID NOTIFY meetingIDChanged)
    Q_PROPERTY(double zoom READ zoom WRITE setZoom NOTIFY zoomChanged)
    Q_PROPERTY(bool showingTranscript READ showingTranscript WRITE setShowingTranscript NOTIFY
                   showingTranscriptChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(QString actionError READ actionError NOTIFY actionErrorChanged)
    // The transcript's and the notes' styled texts, for the kit's text view.
    Q_PROPERTY(QVariant transcript READ transcript NOTIFY transcriptChanged)
    Q_PROPERTY(QVariant notes READ notes NOTIFY notesChanged)
    // The consent notice (Markdown).
    Q_PROPERTY(QString consent READ consent CONSTANT)

    Q_PROPERTY(bool found READ found NOTIFY changed)
    Q_PROPERTY(bool isOffer READ isOffer NOTIFY changed)
    Q_PROPERTY(bool hasEnded READ hasEnded NOTIFY changed)
    Q_PROPERTY(bool isPaused READ isPaused NOTIFY changed)
    Q_PROPERTY(QString deliveryError READ deliveryError NOTIFY changed)
    Q_PROPERTY(bool showsSwitch READ showsSwitch NOTIFY changed)
    Q_PROPERTY(bool extraLargeSwitch READ extraLargeSwitch NOTIFY changed)
    Q_PROPERTY(bool showsTranscript READ showsTranscript NOTIFY changed)
    Q_PROPERTY(bool showsNotesStatus READ showsNotesStatus NOTIFY changed)
    Q_PROPERTY(bool showsNotesBody READ showsNotesBody NOTIFY changed)
    Q_PROPERTY(bool interruptedWarning READ interruptedWarning NOTIFY changed)
    Q_PROPERTY(bool micWarning READ micWarning NOTIFY changed)
    // "none", "text", "makeNotes" or "error".
    Q_PROPERTY(QString statusKind READ statusKind NOTIFY changed)
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
    Q_PROPERTY(bool statusRetries READ statusRetries NOTIFY changed)
    Q_PROPERTY(bool hasLines READ hasLines NOTIFY changed)
    // "nothing", "offer", "live" or "noTranscript".
    Q_PROPERTY(QString below READ below NOTIFY changed)
    Q_PROPERTY(QString accessMessage READ accessMessage NOTIFY changed)
    // False when the app can never record (its sound module is missing): "Start recording" is
    // then disabled under the message that says so.
    Q_PROPERTY(bool recordingAvailable READ recordingAvailable NOTIFY changed)
    Q_PROPERTY(QString liveStatus READ liveStatus NOTIFY changed)
    Q_PROPERTY(QString question READ question NOTIFY changed)
    Q_PROPERTY(QString callAudioNote READ callAudioNote NOTIFY changed)
    Q_PROPERTY(QString microphoneNote READ microphoneNote NOTIFY changed)
    Q_PROPERTY(QString pausedText READ pausedText NOTIFY changed)
    Q_PROPERTY(bool showsControls READ showsControls NOTIFY changed)
    Q_PROPERTY(QString firstTitle READ firstTitle NOTIFY changed)

public:
    explicit MeetingViewState(QObject* parent = nullptr);
    ~MeetingViewState() override;

    // The analytics the page's actions report to and the timers of its minute boundaries; the
    // session sets them once (the process's analytics and real timers until then).
    static void setEnvironment(identity::NativeAnalytics* analytics,
                               std::shared_ptr<runtime::TimerSource> timers);

    MeetingsModel* meetings() const { return meetings_; }
    void setMeetings(MeetingsModel* meetings);
    QString meetingID() const { return meetingID_; }
    void setMeetingID(const QString& id);
    double zoom() const { return zoom_; }
    void setZoom(double zoom);
    bool showingTranscript() const { return showingTranscript_; }
    void setShowingTranscript(bool showing);
    bool busy() const { return busy_; }
    QString actionError() const { return actionError_; }
    QVariant transcript() const;
    QVariant notes() const;
    QString consent() const;

    const std::optional<Meeting>& meeting() const { return meeting_; }
    bool found() const { return meeting_.has_value(); }
    bool isOffer() const { return shown_.isOffer; }
    bool hasEnded() const { return shown_.hasEnded; }
    bool isPaused() const { return shown_.isPaused; }
    QString deliveryError() const { return shown_.deliveryError; }
    bool showsSwitch() const { return shown_.showsSwitch; }
    bool extraLargeSwitch() const { return shown_.extraLargeSwitch; }
    bool showsTranscript() const { return shown_.showsTranscript; }
    bool showsNotesStatus() const { return shown_.showsNotesStatus; }
    bool showsNotesBody() const { return shown_.showsNotesBody; }
    bool interruptedWarning() const { return shown_.interruptedWarning; }
    bool micWarning() const { return shown_.micWarning; }
    QString statusKind() const;
    QString statusText() const { return shown_.status.text; }
    bool statusRetries() const { return shown_.status.retries; }
    bool hasLines() const { return shown_.hasLines; }
    QString below() const;
    QString accessMessage() const { return shown_.accessMessage; }
    bool recordingAvailable() const { return shown_.recordingAvailable; }
    QString liveStatus() const { return shown_.live.status; }
    QString question() const { return shown_.live.question; }
    QString callAudioNote() const { return shown_.live.callAudioNote; }
    QString microphoneNote() const { return shown_.live.microphoneNote; }
    QString pausedText() const { return shown_.live.pausedText; }
    bool showsControls() const { return shown_.live.showsControls; }
    QString firstTitle() const { return shown_.live.firstTitle; }

    // The clock time `hour`:`minute` on the meeting's day, as the transcript writes it.
    Q_INVOKABLE QString time(int hour, int minute) const;

    // The page's actions, each a user action of the Home.
    Q_INVOKABLE void makeNotes();
    Q_INVOKABLE void startRecording();
    // "Pause"/"Resume" toggles the pause; "Yes, keep recording"/"Yes, stay paused" keeps it.
    Q_INVOKABLE void firstAction();
    Q_INVOKABLE void stopRecording();

    // Runs one page action: busy until it ends, its failure's text kept (tests call it too).
    void run(std::function<identity::AppTask<void>()> action);

    // How the transcript changed at the last update: whether it was built whole.
    bool transcriptRebuilt() const { return transcriptBuilder_.rebuilt(); }

signals:
    void meetingsChanged();
    void meetingIDChanged();
    void zoomChanged();
    void showingTranscriptChanged();
    void busyChanged();
    void actionErrorChanged();
    void transcriptChanged();
    void notesChanged();
    void changed();

private:
    struct Shown {
        bool isOffer = false;
        bool hasEnded = false;
        bool isPaused = false;
        QString deliveryError;
        bool showsSwitch = false;
        bool extraLargeSwitch = false;
        bool showsTranscript = true;
        bool showsNotesStatus = false;
        bool showsNotesBody = false;
        bool interruptedWarning = false;
        bool micWarning = false;
        MeetingViews::NotesStatus status;
        bool hasLines = false;
        MeetingViews::Below below = MeetingViews::Below::nothing;
        QString accessMessage;
        bool recordingAvailable = true;
        MeetingViews::LiveBlock live;
        friend bool operator==(const Shown&, const Shown&) = default;
    };

    void attach();
    void refresh();
    void refreshTranscript();
    void armMinute();
    void setBusy(bool busy);
    void setActionError(const QString& error);
    identity::NativeAnalytics& analytics() const;
    MeetingRecorder* recorder() const;

    QPointer<MeetingsModel> meetings_;
    QString meetingID_;
    double zoom_ = 1;
    bool showingTranscript_ = false;
    bool busy_ = false;
    QString actionError_;
    std::optional<Meeting> meeting_;
    Shown shown_;
    MeetingText::TranscriptBuilder transcriptBuilder_;
    bool hasTranscript_ = false;
    std::optional<messages::StyledText> notes_;
    std::vector<QMetaObject::Connection> connections_;
    std::optional<runtime::TimerSource::TimerId> minuteTimer_;
    std::shared_ptr<runtime::TimerSource> timers_;
    // Makes a running action's end known to be for this page.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace torvane::meetings

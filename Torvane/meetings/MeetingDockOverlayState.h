#pragma once
// The dock's card of one meeting item: which card shows (the offer, the recording, the paused
// recording, the still-going question or the finished meeting) with its texts and control row,
// read from the recorder, its call and the item's meeting, and the card's choices handed to the
// recorder. What the dock itself does (closing, dismissing, opening the thread) the view does on
// the dock after the choice; the card keeps no state of its own.
//
// GUI thread only.

#include "Torvane/meetings/MeetingOverlays.h"
#include "Torvane/meetings/MeetingRecorder.h"
#include "Torvane/meetings/MeetingsModel.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace torvane::meetings {

class MeetingDockOverlayState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(torvane::meetings::MeetingsModel* meetings READ meetings WRITE setMeetings NOTIFY
                   inputsChanged)
    // The Home item's meeting, by its id, and the item's label.
    Q_PROPERTY(QString meetingID READ meetingID WRITE setMeetingID NOTIFY inputsChanged)
    Q_PROPERTY(QString label READ label WRITE setLabel NOTIFY inputsChanged)
    Q_PROPERTY(double zoom READ zoom WRITE setZoom NOTIFY inputsChanged)

    // "offer", "recording", "paused", "question" or "finished".
    Q_PROPERTY(QString kind READ kind NOTIFY changed)
    Q_PROPERTY(bool isLive READ isLive NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(QString accessMessage READ accessMessage NOTIFY changed)
    Q_PROPERTY(bool startDisabled READ startDisabled NOTIFY changed)
    Q_PROPERTY(bool accessActs READ accessActs NOTIFY changed)
    Q_PROPERTY(QString firstSymbol READ firstSymbol NOTIFY changed)
    Q_PROPERTY(QString firstTooltip READ firstTooltip NOTIFY changed)
    Q_PROPERTY(QString firstControlID READ firstControlID NOTIFY changed)
    Q_PROPERTY(QString consent READ consent CONSTANT)
    Q_PROPERTY(double width READ width NOTIFY inputsChanged)
    Q_PROPERTY(double finishedContentHeight READ finishedContentHeight NOTIFY inputsChanged)
    Q_PROPERTY(double rowSpacing READ rowSpacing NOTIFY inputsChanged)
    Q_PROPERTY(double rowScale READ rowScale NOTIFY inputsChanged)

public:
    explicit MeetingDockOverlayState(QObject* parent = nullptr);

    MeetingsModel* meetings() const { return meetings_; }
    void setMeetings(MeetingsModel* meetings);
    QString meetingID() const { return meetingID_; }
    void setMeetingID(const QString& id);
    QString label() const { return label_; }
    void setLabel(const QString& label);
    double zoom() const { return zoom_; }
    void setZoom(double zoom);

    const MeetingOverlays::Card& card() const { return card_; }
    QString kind() const;
    bool isLive() const { return card_.kind != MeetingOverlays::Card::Kind::finished; }
    QString title() const { return card_.title; }
    QString text() const { return card_.text; }
    QString accessMessage() const { return card_.accessMessage; }
    bool startDisabled() const { return card_.startDisabled; }
    bool accessActs() const { return card_.accessActs; }
    QString firstSymbol() const { return card_.firstSymbol; }
    QString firstTooltip() const { return card_.firstTooltip; }
    QString firstControlID() const { return card_.firstControlID; }
    QString consent() const;
    double width() const { return MeetingOverlays::width(zoom_); }
    double finishedContentHeight() const { return MeetingOverlays::finishedContentHeight(zoom_); }
    double rowSpacing() const { return MeetingOverlays::rowSpacing(zoom_); }
    double rowScale() const { return MeetingOverlays::rowScale(zoom_); }

    // The start: asks for the missing access first, then starts; `started` tells a recording
    // that began (the view then closes the card), nothing else happens otherwise.
    Q_INVOKABLE void start();
    // The control row's first button: pause or resume, or keep the recording on the question.
    Q_INVOKABLE void firstAction();
    Q_INVOKABLE void stopRecording();
    // "Not now" after the dock's dismissal: the offer is declined unless the dock kept the card.
    Q_INVOKABLE void declined(bool cardKept);

signals:
    void inputsChanged();
    void changed();
    void started();

private:
    void attach();
    void refresh();

    QPointer<MeetingsModel> meetings_;
    QString meetingID_;
    QString label_;
    double zoom_ = 1;
    MeetingOverlays::Card card_;
    bool hasCard_ = false;
    std::vector<QMetaObject::Connection> connections_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

public:
    ~MeetingDockOverlayState() override { *alive_ = false; }
};

} // namespace torvane::meetings

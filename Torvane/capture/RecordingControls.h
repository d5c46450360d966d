#pragma once
// What the recording views decide, kept out of QML: the observe-my-screen switch of the
// settings, the paused notice of the Home window, and the guard that pauses the recorder and
// asks for the capture permissions whenever one is missing. Each presents the permissions
// sheet with its own action for "Turn On Recording". Switching off pauses the recorder; none of
// them ever sends "recorder.stop".
//
// GUI thread only.

#include "Torvane/capture/RecordingModel.h"
#include "Torvane/permissions/PermissionsModel.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace torvane::capture {

// A view that presents the permissions sheet.
class RecordingSheetPresenter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A view's presenter of the permissions sheet.")
    Q_PROPERTY(
        torvane::capture::RecordingModel* model READ model WRITE setModel NOTIFY modelChanged)
    Q_PROPERTY(torvane::permissions::PermissionsModel* permissions READ permissions WRITE
                   setPermissions NOTIFY permissionsChanged)
    // The sheet is presented; the view clears it when the sheet closes.
    Q_PROPERTY(bool showsPermissions READ showsPermissions WRITE setShowsPermissions NOTIFY
                   showsPermissionsChanged)

public:
    explicit RecordingSheetPresenter(QObject* parent = nullptr);

    RecordingModel* model() const { return model_; }
    void setModel(RecordingModel* model);
    torvane::permissions::PermissionsModel* permissions() const { return permissions_; }
    void setPermissions(torvane::permissions::PermissionsModel* permissions);
    bool showsPermissions() const { return showsPermissions_; }
    void setShowsPermissions(bool shows);

    // The sheet's buttons, whichever view presented it: "Not Now" closes it; "Turn On
    // Recording" closes it, then runs this presenter's own action.
    Q_INVOKABLE void notNow();
    Q_INVOKABLE void turnOnRecording();

signals:
    void modelChanged();
    void permissionsChanged();
    void showsPermissionsChanged();

protected:
    virtual void onTurnOn() = 0;
    // The model or the permissions object was replaced.
    virtual void attached() {}
    // Both capture permissions, read afresh; false without a permissions object.
    bool grantedNow();

    QPointer<RecordingModel> model_;
    QPointer<torvane::permissions::PermissionsModel> permissions_;
    bool showsPermissions_ = false;
};

// The switch row of the settings.
class RecordingToggleState : public RecordingSheetPresenter {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool isOn READ isOn NOTIFY displayChanged)
    Q_PROPERTY(bool canToggle READ canToggle NOTIFY displayChanged)
    // "Loading…", "On" or "Off".
    Q_PROPERTY(QString status READ status NOTIFY displayChanged)
    // The switch's hover help: the model's error, else what flipping it does.
    Q_PROPERTY(QString helpText READ helpText NOTIFY displayChanged)

public:
    explicit RecordingToggleState(QObject* parent = nullptr);

    bool isOn() const;
    bool canToggle() const;
    QString status() const;
    QString helpText() const;
    const std::optional<bool>& requested() const { return requested_; }

    // The user flipped the switch to `on`: a user action of the settings.
    Q_INVOKABLE void flip(bool on);
    void setRecording(bool on);

signals:
    void displayChanged();

protected:
    void onTurnOn() override { setRecording(true); }
    void attached() override;

private:
    struct Display {
        bool isOn = false;
        bool canToggle = false;
        QString status;
        QString helpText;
        bool operator==(const Display&) const = default;
    };
    Display display() const;
    void redisplay();
    void setRequested(std::optional<bool> requested);

    std::optional<bool> requested_;
    Display shown_;
};

// The Home window's "Torvane is paused" notice.
class PausedBannerState : public RecordingSheetPresenter {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit PausedBannerState(QObject* parent = nullptr);

    // "Resume": a user action of the Home window.
    Q_INVOKABLE void pressResume();
    // Resumes with both permissions granted; else presents the sheet.
    void resume();

protected:
    void onTurnOn() override { resume(); }
};

// Applied once to the Home window's root: whenever a capture permission is found missing, a
// recorder that records is paused and the sheet is presented. It re-reads the permissions each
// time the app becomes active, and never starts the recorder on its own.
class PermissionGuardState : public RecordingSheetPresenter, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)

public:
    explicit PermissionGuardState(QObject* parent = nullptr);

    void classBegin() override {}
    // The view is shown: the first look at the permissions.
    void componentComplete() override;
    // The app became active.
    Q_INVOKABLE void appActivated();

protected:
    void onTurnOn() override;
    void attached() override;

private:
    void look();

    bool complete_ = false;
    std::optional<bool> lastGranted_;
    QMetaObject::Connection watching_;
};

} // namespace torvane::capture

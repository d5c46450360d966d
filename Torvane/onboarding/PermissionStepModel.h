#pragma once
// The setup step that asks for one of the two capture permissions, Accessibility (the
// accessibility bus switched on) or Screen Recording (the X11 display answering): the page's
// texts, the status line, the main button and what it does. For Screen Recording a granted
// permission is not enough: the button then runs the screen-access check (ScreenCaptureCheck),
// which confirms the access and moves the flow on by itself 0.8 s later.
//
// The check runs as a task of the button's user action and outlives the step: a success after
// the step has gone still continues the flow, while the flow exists (the flow is held weakly).
// At most one check runs per step.
//
// GUI thread only.

#include "Torvane/capture/NativeCapturePermissions.h"
#include "Torvane/onboarding/SetupStepModel.h"

#include <QWindow>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>
#include <string>

namespace torvane::onboarding {

class PermissionStepModel : public SetupStepModel {
    Q_OBJECT
    QML_ELEMENT
    // "accessibility" or "screenRecording".
    Q_PROPERTY(QString permission READ permissionText WRITE setPermissionText NOTIFY changed)
    Q_PROPERTY(QString displayName READ displayName NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString detail READ detail NOTIFY changed)
    Q_PROPERTY(QString caption READ caption NOTIFY changed)
    Q_PROPERTY(bool isGranted READ isGranted NOTIFY changed)
    Q_PROPERTY(bool asksForAccess READ asksForAccess NOTIFY changed)
    // "ready", "waiting", "confirmed" or "failed".
    Q_PROPERTY(QString access READ accessText NOTIFY changed)
    // Which status shows: "error" (the permissions model's), "on", "ready", "waiting",
    // "confirmed", "failed", or "" for none.
    Q_PROPERTY(QString statusKind READ statusKind NOTIFY changed)
    // The status line's text.
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
    // A failed check's detail under its message; empty when none.
    Q_PROPERTY(QString statusDetail READ statusDetail NOTIFY changed)
    // What a feedback report about the status would carry.
    Q_PROPERTY(QString feedbackText READ feedbackText NOTIFY changed)
    Q_PROPERTY(QString buttonTitle READ buttonTitle NOTIFY changed)
    Q_PROPERTY(bool buttonEnabled READ buttonEnabled NOTIFY changed)

public:
    enum class Access { failed, ready, waiting, confirmed };

    // The desktop facilities of the check; tests replace them.
    struct Services {
        // The application's key window (none when no window of the app has the focus).
        std::function<QWindow*()> keyWindow;
        // Throws ScreenCaptureCheckError (or any error) when the screen cannot be seen.
        std::function<QCoro::Task<void>(const QWindow&)> testFrame;
    };
    static Services& services();

    static constexpr const char* windowMissing = "Reopen the Torvane window and try again.";

    explicit PermissionStepModel(QObject* parent = nullptr);

    capture::NativeCapturePermission permission() const { return permission_; }
    QString permissionText() const;
    void setPermissionText(const QString& permission);
    QString displayName() const;
    QString title() const;
    QString detail() const;
    QString caption() const;
    bool isGranted() const;
    bool asksForAccess() const;
    bool isChecking() const { return access_ == Access::waiting || access_ == Access::confirmed; }
    Access access() const { return access_; }
    QString accessText() const;
    QString statusKind() const;
    QString statusText() const;
    QString statusDetail() const;
    QString feedbackText() const;
    QString buttonTitle() const;
    bool buttonEnabled() const;

    // The step came on screen: the permissions are read again (as each time the app becomes
    // active).
    Q_INVOKABLE void shown();
    // The main button.
    Q_INVOKABLE void press();

protected:
    void attach() override;

private:
    identity::AppTask<void> askForAccess();
    void setAccess(Access access, QString message = {}, QString detail = {});
    QString failureText() const;

    capture::NativeCapturePermission permission_ = capture::NativeCapturePermission::accessibility;
    Access access_ = Access::ready;
    QString failureMessage_;
    QString failureDetail_;
};

} // namespace torvane::onboarding

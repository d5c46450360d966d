#pragma once
// The sign-in screen's button and what shows around it: its title by phase ("Starting…" while
// the app starts, "Continue" once signed in, else "Sign in with Google"), the busy state, the
// error to read, and the press, which starts the Google sign-in or, once signed in, continues
// the screen that was given a continue (setup's first step).
//
// GUI thread only.

#include "Torvane/onboarding/OnboardingSession.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <qqmlintegration.h>

namespace torvane::onboarding {

class SignInModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(torvane::onboarding::OnboardingSession* session READ session WRITE setSession NOTIFY
                   sessionChanged)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)

public:
    explicit SignInModel(QObject* parent = nullptr);

    OnboardingSession* session() const { return session_; }
    void setSession(OnboardingSession* session);
    QString title() const;
    bool busy() const;
    QString error() const;

    // The main button; `hasContinue` tells whether the screen was given a continue action,
    // which `continued` then stands for.
    Q_INVOKABLE void press(bool hasContinue);

signals:
    void sessionChanged();
    void changed();
    void continued();

private:
    void update();

    QPointer<OnboardingSession> session_;
    QString title_;
    bool busy_ = false;
    QString error_;
};

} // namespace torvane::onboarding

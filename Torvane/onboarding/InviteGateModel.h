#pragma once
// The gate of an account that has no access yet: the invite code's field (the session's
// inviteCode), "Join Torvane" with its busy state and error, Paste (which takes the code out of
// a pasted link), "Check again", "Use a different account", and once per machine the question
// how the user found the product, whose answer moves them up the waitlist. The gate holds no
// access logic: redeeming, the answer and signing out are the session's; asking again is the
// identity service's. A new gate starts idle without an error.
//
// GUI thread only.

#include "Torvane/onboarding/OnboardingSession.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <qqmlintegration.h>

namespace torvane::onboarding {

class InviteGateModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(torvane::onboarding::OnboardingSession* session READ session WRITE setSession NOTIFY
                   sessionChanged)
    Q_PROPERTY(bool isBusy READ isBusy NOTIFY changed)
    // The last failed redemption's text; empty when none.
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool joinEnabled READ joinEnabled NOTIFY changed)
    // The question was answered on this machine ("heardFromAnswered"), before this gate.
    Q_PROPERTY(bool answeredBefore READ answeredBefore CONSTANT)
    // The key chosen in this gate; empty before a choice.
    Q_PROPERTY(QString answer READ answer NOTIFY changed)
    // The question's choices in order: [{"key", "label"}].
    Q_PROPERTY(QVariantList answers READ answers CONSTANT)

public:
    static constexpr const char* answeredKey = "heardFromAnswered";

    explicit InviteGateModel(QObject* parent = nullptr);

    // The code in pasted text: the run of letters, digits and hyphens after the first
    // "/invite/", "?code=" or "&code=" (case-sensitive), else the whole text trimmed.
    Q_INVOKABLE static QString code(const QString& text);

    OnboardingSession* session() const { return session_; }
    void setSession(OnboardingSession* session);
    bool isBusy() const { return isBusy_; }
    QString error() const { return error_; }
    bool joinEnabled() const;
    bool answeredBefore() const { return answeredBefore_; }
    QString answer() const { return answer_; }
    QVariantList answers() const;

    // "Join Torvane" and the field's Return; nothing while a redemption runs.
    Q_INVOKABLE void join();
    // Paste: the code of the clipboard's plain text replaces the field's; nothing without text.
    Q_INVOKABLE void paste();
    Q_INVOKABLE void checkAgain();
    Q_INVOKABLE void useDifferentAccount();
    // The question's answer (a key); the first choice alone counts.
    Q_INVOKABLE void chooseAnswer(const QString& key);

signals:
    void sessionChanged();
    void changed();

private:
    QPointer<OnboardingSession> session_;
    bool isBusy_ = false;
    QString error_;
    bool answeredBefore_ = false;
    QString answer_;
};

} // namespace torvane::onboarding

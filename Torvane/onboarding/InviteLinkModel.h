#pragma once
// The user's own invite link as the settings show it (the Account page's "Invite friends" and
// the Time Back page's "Give others time back too"): loaded through the session each time a
// section comes on screen, copied to the clipboard as plain text, and, for the Time Back block,
// "Copied" for 1.6 s after a copy. A failed reload keeps a link loaded before.
//
// GUI thread only.

#include "Torvane/onboarding/OnboardingSession.h"
#include "Torvane/runtime/TimerSource.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>
#include <optional>
#include <qqmlintegration.h>

namespace torvane::onboarding {

class InviteLinkModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(torvane::onboarding::OnboardingSession* session READ session WRITE setSession NOTIFY
                   sessionChanged)
    Q_PROPERTY(bool hasInvite READ hasInvite NOTIFY changed)
    Q_PROPERTY(QString url READ url NOTIFY changed)
    Q_PROPERTY(int remaining READ remaining NOTIFY changed)
    // The last failed load's text; empty when none.
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool copied READ copied NOTIFY changed)
    // The count sentence: the invites left in words, 3 while no link is loaded.
    Q_PROPERTY(QString countSentence READ countSentence NOTIFY changed)

public:
    static constexpr auto copiedFor = std::chrono::milliseconds(1600);

    explicit InviteLinkModel(QObject* parent = nullptr);
    ~InviteLinkModel() override;

    // "1 invite left", "0 invites left", "3 invites left".
    static QString invitesLeft(int count);

    OnboardingSession* session() const { return session_; }
    void setSession(OnboardingSession* session);
    bool hasInvite() const { return invite_.has_value(); }
    QString url() const;
    int remaining() const { return invite_ ? static_cast<int>(invite_->remaining) : 0; }
    QString error() const { return error_; }
    bool copied() const { return copied_; }
    QString countSentence() const;

    // Loads the link (each time a section comes on screen, and the error line's retry).
    Q_INVOKABLE void load();
    // Puts the link alone on the clipboard as the user action `controlID` of the settings.
    Q_INVOKABLE void copy(const QString& controlID);
    // The same, and "Copied" shows for 1.6 s (a copy meanwhile does not prolong it).
    Q_INVOKABLE void copyShowingCopied(const QString& controlID);

signals:
    void sessionChanged();
    void changed();

private:
    QPointer<OnboardingSession> session_;
    std::optional<InviteLink> invite_;
    QString error_;
    bool copied_ = false;
    std::shared_ptr<runtime::TimerSource> timers_;
    std::optional<runtime::TimerSource::TimerId> copiedTimer_;
};

} // namespace torvane::onboarding

#include "Torvane/onboarding/InviteLinkModel.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace torvane::onboarding {

InviteLinkModel::InviteLinkModel(QObject* parent)
    : QObject(parent) {}

InviteLinkModel::~InviteLinkModel() {
    if (copiedTimer_ && timers_) {
        timers_->cancel(*copiedTimer_);
    }
}

QString InviteLinkModel::invitesLeft(int count) {
    return QString::number(count) +
           (count == 1 ? QStringLiteral(" invite left") : QStringLiteral(" invites left"));
}

void InviteLinkModel::setSession(OnboardingSession* session) {
    if (session_ == session) {
        return;
    }
    session_ = session;
    timers_ = session_ ? session_->continuousTimers() : nullptr;
    emit sessionChanged();
}

QString InviteLinkModel::url() const {
    return invite_ ? QString::fromStdString(invite_->url) : QString();
}

QString InviteLinkModel::countSentence() const {
    return QStringLiteral("Anyone with your link skips the waitlist \u00b7 ") +
           invitesLeft(invite_ ? static_cast<int>(invite_->remaining) : 3);
}

void InviteLinkModel::load() {
    if (!session_) {
        return;
    }
    if (!error_.isEmpty()) {
        error_.clear();
        emit changed();
    }
    [](QPointer<InviteLinkModel> self, QPointer<OnboardingSession> session) -> QCoro::Task<void> {
        std::optional<InviteLink> link;
        QString failure;
        try {
            auto loading = session->loadInviteLink();
            link = co_await loading;
        } catch (const std::exception& error) {
            failure = QString::fromStdString(error.what());
        }
        if (!self) {
            co_return;
        }
        // Whichever load ends last decides; a failure keeps the link held before.
        if (link) {
            self->invite_ = std::move(link);
        } else {
            self->error_ = failure;
        }
        emit self->changed();
    }(this, session_);
}

void InviteLinkModel::copy(const QString& controlID) {
    if (!session_ || !invite_) {
        return;
    }
    const QString link = url();
    session_->analytics().action(controlID.toStdString(), "settings", {}, [link] {
        // The clipboard holds the link alone, whatever it held before.
        auto* data = new QMimeData;
        data->setText(link);
        QGuiApplication::clipboard()->setMimeData(data);
    });
}

void InviteLinkModel::copyShowingCopied(const QString& controlID) {
    if (!invite_) {
        return;
    }
    copy(controlID);
    if (copied_ || !timers_) {
        return; // already showing: a second copy does not prolong it
    }
    copied_ = true;
    emit changed();
    QPointer<InviteLinkModel> self(this);
    copiedTimer_ = timers_->start(copiedFor, [self] {
        if (self) {
            self->copiedTimer_.reset();
            self->copied_ = false;
            emit self->changed();
        }
    });
}

} // namespace torvane::onboarding

#include "moc_InviteLinkModel.cpp"

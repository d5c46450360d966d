#include "Torvane/onboarding/InviteGateModel.h"

#include "Torvane/settings/SettingsContext.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QRegularExpression>
#include <QVariantMap>

namespace torvane::onboarding {

namespace {

struct Answer {
    const char* key;
    const char* label;
};
constexpr Answer heardFromAnswers[] = {
    {"friend", "A friend"},
    {"coworker", "A coworker"},
    {"team", "Someone on the Torvane team"},
    {"meta", "Facebook or Instagram"},
    {"google", "Google or YouTube"},
    {"linkedin", "LinkedIn"},
    {"x", "X"},
    {"other", "Somewhere else"},
};

bool isBlank(const QString& text) {
    for (const QChar c : text) {
        if (c != u' ' && c != u'\t') {
            return false;
        }
    }
    return true;
}

} // namespace

InviteGateModel::InviteGateModel(QObject* parent)
    : QObject(parent) {}

QString InviteGateModel::code(const QString& text) {
    static const QRegularExpression marker(QStringLiteral("(?:/invite/|[?&]code=)([A-Za-z0-9-]+)"));
    const auto match = marker.match(text);
    return match.hasMatch() ? match.captured(1) : text.trimmed();
}

void InviteGateModel::setSession(OnboardingSession* session) {
    if (session_ == session) {
        return;
    }
    if (session_) {
        disconnect(session_, nullptr, this, nullptr);
    }
    session_ = session;
    if (session_) {
        connect(session_, &OnboardingSession::inviteCodeChanged, this, &InviteGateModel::changed);
        answeredBefore_ = session_->settings()->defaults().boolValue(answeredKey);
    }
    emit sessionChanged();
    emit changed();
}

bool InviteGateModel::joinEnabled() const {
    return session_ && !isBusy_ && !isBlank(session_->inviteCodeText());
}

QVariantList InviteGateModel::answers() const {
    QVariantList out;
    for (const auto& a : heardFromAnswers) {
        out.push_back(QVariantMap{{QStringLiteral("key"), QString::fromUtf8(a.key)},
                                  {QStringLiteral("label"), QString::fromUtf8(a.label)}});
    }
    return out;
}

void InviteGateModel::join() {
    if (!session_ || isBusy_) {
        return;
    }
    isBusy_ = true;
    error_.clear();
    emit changed();
    [](QPointer<InviteGateModel> self, QPointer<OnboardingSession> session) -> QCoro::Task<void> {
        std::optional<QString> failure;
        try {
            auto redeemed = session->redeemInvite();
            co_await redeemed;
        } catch (const std::exception& error) {
            failure = QString::fromStdString(error.what());
        }
        if (!self) {
            co_return;
        }
        if (failure) {
            self->error_ = *failure;
        }
        self->isBusy_ = false;
        emit self->changed();
    }(this, session_);
}

void InviteGateModel::paste() {
    if (!session_) {
        return;
    }
    QPointer<OnboardingSession> session(session_);
    session_->analytics().action("InviteGateView.paste", "waitlist", {}, [session] {
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        if (!session || !data || !data->hasText()) {
            return; // no plain text: the field stays as it was
        }
        session->setInviteCodeText(code(data->text()));
    });
}

void InviteGateModel::checkAgain() {
    if (session_) {
        // A failure shows nothing: the gate stays until a token grants access.
        session_->refreshAccess();
    }
}

void InviteGateModel::useDifferentAccount() {
    if (session_) {
        session_->signOut();
    }
}

void InviteGateModel::chooseAnswer(const QString& key) {
    if (!session_ || key.isEmpty() || !answer_.isEmpty() || answeredBefore_) {
        return;
    }
    answer_ = key;
    emit changed();
    // Straight to the analytics client, and only once analytics is configured.
    session_->analytics().heardFrom(key.toStdString());
    session_->bumpWaitlist(key.toStdString());
    session_->settings()->defaults().set(answeredKey, true);
}

} // namespace torvane::onboarding

#include "moc_InviteGateModel.cpp"

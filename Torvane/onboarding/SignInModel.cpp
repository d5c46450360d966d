#include "Torvane/onboarding/SignInModel.h"

namespace torvane::onboarding {

SignInModel::SignInModel(QObject* parent)
    : QObject(parent) {}

void SignInModel::setSession(OnboardingSession* session) {
    if (session_ == session) {
        return;
    }
    if (session_) {
        disconnect(session_, nullptr, this, nullptr);
    }
    session_ = session;
    if (session_) {
        using S = OnboardingSession;
        for (auto signal : {&S::phaseChanged, &S::authenticationIsBusyChanged,
                            &S::authenticationErrorChanged, &S::startupErrorChanged}) {
            connect(session_, signal, this, &SignInModel::update);
        }
    }
    emit sessionChanged();
    update();
}

QString SignInModel::title() const {
    return title_;
}

bool SignInModel::busy() const {
    return busy_;
}

QString SignInModel::error() const {
    return error_;
}

void SignInModel::update() {
    QString title = QStringLiteral("Sign in with Google");
    bool busy = false;
    QString error;
    if (session_) {
        if (session_->isStarting()) {
            title = QStringLiteral("Starting\u2026");
        } else if (session_->isReady()) {
            title = QStringLiteral("Continue");
        }
        busy = session_->authenticationIsBusy();
        // The identity service keeps the texts of the failures it knows; the rest show here.
        error = session_->authenticationErrorText();
        if (error.isEmpty()) {
            error = session_->startupErrorText();
        }
    }
    if (title == title_ && busy == busy_ && error == error_) {
        return;
    }
    title_ = title;
    busy_ = busy;
    error_ = error;
    emit changed();
}

void SignInModel::press(bool hasContinue) {
    if (!session_) {
        return;
    }
    QPointer<SignInModel> self(this);
    session_->analytics().action(
        "AppShellView.sign_in_or_continue", "onboarding", {}, [self, hasContinue] {
            if (!self || !self->session_) {
                return;
            }
            if (self->session_->isReady()) {
                if (hasContinue) {
                    emit self->continued();
                }
                return;
            }
            QPointer<OnboardingSession> session(self->session_);
            session->analytics().task([session]() -> identity::AppTask<void> {
                if (session) {
                    auto signingIn = session->signIn();
                    co_await signingIn;
                }
            });
        });
}

} // namespace torvane::onboarding

#include "moc_SignInModel.cpp"

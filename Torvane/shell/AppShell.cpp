#include "Torvane/shell/AppShell.h"

#include "Torvane/kit/FeedbackRequests.h"

#include <QMetaEnum>
#include <QPointer>

namespace torvane::shell {

namespace {
bool reportedInteractive = false;
} // namespace

AppShell::Screen AppShell::choose(const Inputs& in) {
    using session::AppPhase;
    if (in.updateRequired) {
        return Screen::updateRequired;
    }
    if (in.offersInstall) {
        return Screen::moveToApplications;
    }
    switch (in.phase) {
    case AppPhase::starting:
        if (in.hasCompletedOnboarding) {
            return Screen::intro;
        }
        return in.anyoneAcceptedLegal ? Screen::introHeader : Screen::onboarding;
    case AppPhase::signedOut:
        return in.hasCompletedOnboarding ? Screen::signIn : Screen::onboarding;
    case AppPhase::needsInvite:
        return Screen::inviteGate;
    case AppPhase::needsPairing:
        return Screen::devicePairing;
    case AppPhase::ready:
        return in.hasCompletedOnboarding ? Screen::home : Screen::onboarding;
    case AppPhase::failed:
        return Screen::failure;
    }
    return Screen::failure;
}

AppShell::AppShell(session::AppSession& session, identity::NativeAnalytics& analytics,
                   Updater* updater, bool offersInstall, QObject* parent)
    : QObject(parent)
    , session_(session)
    , analytics_(analytics)
    , updater_(updater)
    , offersInstall_(offersInstall) {
    using S = session::AppSession;
    for (auto signal : std::initializer_list<void (S::*)()>{
             &S::phaseChanged, &S::updateRequiredChanged, &S::hasCompletedOnboardingChanged}) {
        connect(&session_, signal, this, &AppShell::recompute);
    }
    connect(&session_, &S::legalAcceptanceChanged, this, &AppShell::recompute);
    connect(&session_, &S::updateRequiredChanged, this, &AppShell::updateMessageChanged);
    connect(&session_, &S::startupErrorChanged, this, &AppShell::failureDetailChanged);
    for (auto signal : {&S::pairingCodeChanged, &S::recoveryEntryChanged, &S::pairingBusyChanged,
                        &S::pairingErrorChanged}) {
        connect(&session_, signal, this, &AppShell::pairingChanged);
    }
    connect(&session_, &S::runtimeConnectionLabelChanged, this, &AppShell::connectionStatusChanged);
    for (auto signal : {&S::sharedChatOfferChanged, &S::sharedChatFailureChanged}) {
        connect(&session_, signal, this, &AppShell::sharedChatChanged);
    }
    screen_ = choose({session_.updateRequired().has_value(), offersInstall_, session_.phase(),
                      session_.hasCompletedOnboarding(), session_.anyoneAcceptedLegal()});
}

QString AppShell::screenName() const {
    return QString::fromLatin1(QMetaEnum::fromType<Screen>().valueToKey(static_cast<int>(screen_)));
}

void AppShell::recompute() {
    const Screen next =
        choose({session_.updateRequired().has_value(), offersInstall_, session_.phase(),
                session_.hasCompletedOnboarding(), session_.anyoneAcceptedLegal()});
    if (next != screen_) {
        screen_ = next;
        emit screenChanged();
    }
}

QString AppShell::failureDetail() const {
    const auto& error = session_.startupError();
    return error ? QString::fromStdString(*error) : QString::fromLatin1(fallbackFailure);
}

void AppShell::setPairingCode(const QString& code) {
    session_.setPairingCodeText(filterPairingCode(code));
    // A typed character that the filter dropped still has the field show the kept text.
    emit pairingChanged();
}

QString AppShell::filterPairingCode(const QString& text) {
    QString digits;
    for (const QChar c : text) {
        if (c.unicode() < 128 && c.isDigit() && digits.size() < qsizetype(pairingCodeLength)) {
            digits += c;
        }
    }
    return digits;
}

bool AppShell::isCompleteRecoveryCode(const QString& text) {
    std::size_t count = 0;
    for (const QChar c : text) {
        count += c.isLetterOrNumber() ? 1 : 0;
    }
    return count == recoveryCodeLength;
}

bool AppShell::pairingComplete() const {
    return std::size_t(pairingCode().size()) == pairingCodeLength;
}

void AppShell::shareSharedChatFailure() {
    const auto shown = sharedChatFailureTitle() + QStringLiteral(". ") + sharedChatFailure();
    session_.dismissSharedChatFailure();
    sharing::FeedbackRequests::shared().open(sharing::FeedbackRequest(
        sharing::FeedbackRequest::Trigger::error, shown.toStdString(), std::nullopt, std::nullopt,
        std::nullopt, "Shell/SharedChatPrompts.qml", 52));
}

void AppShell::tryAgain() {
    analytics_.action("AppShellView.try_again", "onboarding", {}, [this] {
        QPointer<session::AppSession> session(&session_);
        analytics_.task([session]() -> QCoro::Task<void> {
            if (session) {
                co_await session->start();
            }
        });
    });
}

void AppShell::skipInstall() {
    analytics_.action("MoveToApplicationsView.dont_install", "onboarding");
    if (offersInstall_) {
        offersInstall_ = false;
        emit offersInstallChanged();
        recompute();
    }
}

void AppShell::install() {
    if (installBusy_) {
        return;
    }
    analytics_.action("MoveToApplicationsView.install", "onboarding");
    installBusy_ = true;
    installError_.clear();
    emit installChanged();
    [](QPointer<AppShell> self) -> QCoro::Task<void> {
        std::string failure;
        try {
            auto moved = self->moveToApplications();
            co_await moved;
            // Success: the app is about to quit, and the prompt keeps its busy state till then.
            co_return;
        } catch (const std::exception& error) {
            failure = error.what();
        } catch (...) {
            failure = "Torvane could not be installed.";
        }
        if (!self) {
            co_return;
        }
        self->installError_ =
            QString::fromStdString(failure) +
            QStringLiteral(" You can also copy Torvane into Applications yourself.");
        self->installBusy_ = false;
        emit self->installChanged();
    }(this);
}

void AppShell::checkForUpdates() {
    if (!updatesEnabled()) {
        return;
    }
    analytics_.action("UpdateRequiredView.update", "app", {},
                      [this] { updater_->checkForUpdates(); });
}

void AppShell::unlock(bool usingRecoveryCode) {
    // Sent as typed: the button waits for a whole code, Return does not, and the runtime's
    // answer decides. A second unlock while one runs is the session's to ignore.
    if (usingRecoveryCode) {
        session_.useRecoveryCode();
    } else {
        session_.pairDevice();
    }
}

void AppShell::signOut() {
    session_.signOut();
}

void AppShell::homeShown() {
    // Once the Home is made, what start-up and the sign-in left behind goes back: queued, so
    // that nothing is collected while the Home's views are still being completed. The screen
    // before the Home is deleted after this, and its freed blocks go to the Home's next
    // allocations (its chats arrive later) instead of to pages fetched anew.
    if (releaseAfterHomeShown) {
        QMetaObject::invokeMethod(
            this, [this] { releaseAfterHomeShown(); }, Qt::QueuedConnection);
    }
    if (reportedInteractive) {
        return;
    }
    reportedInteractive = true;
    analytics_.capture(
        "app_interactive",
        identity::Properties{
            {"surface", "home"},
            {"durationMs", (analytics_.uptime() - analytics_.launchedAt()) * 1000.0}});
}

void AppShell::resetInteractiveReport() {
    reportedInteractive = false;
}

} // namespace torvane::shell

#include "moc_AppShell.cpp"

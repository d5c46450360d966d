#include "Torvane/onboarding/PrivacyStepModel.h"

#include "Torvane/runtime/MainThreadHandoff.h"
#include "platform/workspace/Workspace.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>
#include <variant>

namespace torvane::onboarding {

struct PrivacyStepModel::SaveAnswer {
    explicit SaveAnswer(QObject* context)
        : latch(context) {}
    runtime::Latch latch;
    std::optional<QString> path;
};

PrivacyStepModel::PrivacyStepModel(QObject* parent)
    : SetupStepModel(parent) {}

PrivacyStepModel::~PrivacyStepModel() {
    // A save still waiting for the view's answer ends as cancelled.
    if (pendingSave_) {
        pendingSave_->latch.open();
    }
}

void PrivacyStepModel::attach() {
    using S = OnboardingSession;
    for (auto signal : {&S::researchConsentChanged, &S::recoveryBusyChanged,
                        &S::recoveryErrorChanged, &S::recoveryCodeSetChanged}) {
        connect(session_, signal, this, &PrivacyStepModel::publish);
    }
}

void PrivacyStepModel::setIsDetour(bool detour) {
    if (detour != isDetour_) {
        isDetour_ = detour;
        publish();
    }
}

bool PrivacyStepModel::offersRecoveryCode() const {
    return session_ && session_->researchConsent().cloud && !isDetour_ && hadRecoveryCode_ != true;
}

QVariant PrivacyStepModel::hadRecoveryCodeValue() const {
    return hadRecoveryCode_ ? QVariant(*hadRecoveryCode_) : QVariant();
}

QString PrivacyStepModel::detail() const {
    return QStringLiteral("Torvane can\u2019t see passwords or card numbers. Everything else stays "
                          "[private, even from us]") +
           (offersRecoveryCode() ? QStringLiteral(", so start by downloading a recovery code in "
                                                  "case you lose this computer.")
                                 : QStringLiteral("."));
}

QStringList PrivacyStepModel::detailDefinitions() const {
    return {QStringLiteral(
        "Unless you are contributing data, your data is encrypted on your computer and only "
        "decrypted inside sealed, verified servers. Not even the Torvane team can read it. The AI "
        "providers Torvane uses don't store your data or train on it. Each request is forgotten "
        "once it's answered.")};
}

QString PrivacyStepModel::buttonTitle() const {
    if (asksForRecoveryCode()) {
        return QStringLiteral("Download recovery code");
    }
    return isDetour_ ? QStringLiteral("Back") : QStringLiteral("Continue");
}

bool PrivacyStepModel::buttonEnabled() const {
    if (!asksForRecoveryCode()) {
        return true;
    }
    return !session_->recoveryBusy() && hadRecoveryCode_.has_value();
}

QString PrivacyStepModel::statusKind() const {
    if (!offersRecoveryCode()) {
        return {};
    }
    if (session_->recoveryError()) {
        return QStringLiteral("error");
    }
    return savedFile_.isEmpty() ? QString() : QStringLiteral("saved");
}

QString PrivacyStepModel::statusText() const {
    const QString kind = statusKind();
    if (kind == u"error") {
        return session_->recoveryErrorText();
    }
    return kind == u"saved" ? QStringLiteral("Recovery code saved") : QString();
}

void PrivacyStepModel::shown() {
    if (!session_) {
        return;
    }
    QPointer<PrivacyStepModel> self(this);
    [](QPointer<PrivacyStepModel> self, QPointer<OnboardingSession> session) -> QCoro::Task<void> {
        auto refreshed = session->refreshRecoveryStatus();
        co_await refreshed;
        if (!self || !session) {
            co_return;
        }
        // With no answer ever known the account counts as one that has a code: nothing is
        // offered that could replace a code the user keeps.
        self->hadRecoveryCode_ = session->recoveryCodeSet().value_or(true);
        self->publish();
    }(self, session_);
}

void PrivacyStepModel::press() {
    if (!session_ || !buttonEnabled()) {
        return;
    }
    QPointer<PrivacyStepModel> self(this);
    if (asksForRecoveryCode()) {
        act("PrivacyStep.download_recovery_code", {}, [self] {
            if (self) {
                self->session_->analytics().task([self] { return self->download(); });
            }
        });
        return;
    }
    act(isDetour_ ? "PrivacyStep.back" : "PrivacyStep.continue", {},
        [flow = flow_] { continueFlow(flow, QStringLiteral("privacy")); });
}

void PrivacyStepModel::skip() {
    if (!session_ || !asksForRecoveryCode()) {
        return;
    }
    act("PrivacyStep.skip_recovery_code", {},
        [flow = flow_] { continueFlow(flow, QStringLiteral("privacy")); });
}

void PrivacyStepModel::showSavedFile() {
    if (!session_ || savedFile_.isEmpty()) {
        return;
    }
    QPointer<OnboardingSession> session(session_);
    const std::string path = savedFile_.toStdString();
    act("PrivacyStep.show_recovery_code", {}, [session, path] {
        auto* workspace = session ? session->systemWorkspace() : nullptr;
        if (!workspace) {
            return;
        }
        session->analytics().task([workspace, path]() -> QCoro::Task<bool> {
            auto shown = workspace->reveal(path);
            co_return co_await shown;
        });
    });
}

QString PrivacyStepModel::chosenFile(const QUrl& file, const QUrl& folder) {
    QString path;
    if (file.isLocalFile()) {
        path = file.toLocalFile();
    } else if (file.scheme().isEmpty() && QDir::isAbsolutePath(file.path())) {
        // Qt's own save panel names a file in a folder it was taken to as a bare path.
        path = file.path();
    } else {
        return {};
    }
    // Qt's own panel puts whatever was typed as the name after its folder: a full path typed
    // there ("/srv/keys/code.txt", "~/code.txt") names that file, as other panels take it.
    const QString base = folder.isLocalFile() ? folder.toLocalFile() : folder.path();
    if (!base.isEmpty()) {
        const QString prefix = base.endsWith(u'/') ? base : base + u'/';
        if (path.startsWith(prefix)) {
            const QString typed = path.mid(prefix.size());
            if (typed.startsWith(u'/')) {
                path = typed;
            } else if (typed == u"~" || typed.startsWith(QStringLiteral("~/"))) {
                path = QDir::homePath() + typed.mid(1);
            }
        }
    }
    return QDir::cleanPath(path);
}

QString PrivacyStepModel::saveFolder() {
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    // A fresh home may have no Downloads folder yet: the panel opens where it can.
    return !downloads.isEmpty() && QFileInfo(downloads).isDir() ? downloads : QDir::homePath();
}

void PrivacyStepModel::answerSave(const QUrl& file, const QUrl& folder) {
    if (!pendingSave_) {
        return;
    }
    auto answer = std::exchange(pendingSave_, nullptr);
    if (const QString path = chosenFile(file, folder); !path.isEmpty()) {
        answer->path = path;
    }
    answer->latch.open();
}

identity::AppTask<void> PrivacyStepModel::download() {
    if (pendingSave_ || !session_) {
        co_return; // a save panel is open already
    }
    QPointer<PrivacyStepModel> self(this);
    QPointer<OnboardingSession> session(session_);
    auto answer = std::make_shared<SaveAnswer>(session_);
    pendingSave_ = answer;
    emit saveRequested(QUrl::fromLocalFile(saveFolder()),
                       QString::fromUtf8(OnboardingSession::recoveryFileName),
                       QString::fromUtf8(saveMessage));
    auto answered = answer->latch.wait();
    co_await answered;
    // Nothing is made before a place for it has been chosen, and one where it can be written:
    // a code made for a file that cannot be written would replace the one the user holds.
    if (!self || !session || !answer->path) {
        co_return;
    }
    auto opened = identity::PrivateFile::open(*answer->path);
    if (auto* failure = std::get_if<QString>(&opened)) {
        emit self->saveFailed(*failure);
        co_return;
    }
    auto file = std::get<identity::PrivateFile>(std::move(opened));
    auto created = session->createRecoveryCode();
    co_await created;
    if (!self || !session || !session->recoveryCode()) {
        co_return; // a failed creation shows through the session's error
    }
    const QString failure = session->saveRecoveryCode(file);
    if (!failure.isEmpty()) {
        emit self->saveFailed(failure);
        co_return;
    }
    self->savedFile_ = file.path();
    self->publish();
}

} // namespace torvane::onboarding

#include "moc_PrivacyStepModel.cpp"

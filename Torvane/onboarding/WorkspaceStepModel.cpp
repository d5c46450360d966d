#include "Torvane/onboarding/WorkspaceStepModel.h"

#include "Torvane/settings/sections/WorkspaceSettingsModel.h"

#include <QPointer>

namespace torvane::onboarding {

namespace {

using settings::WorkspaceSettingsModel;

constexpr const char* workspaceName = "Google Workspace";

} // namespace

WorkspaceStepModel::WorkspaceStepModel(QObject* parent)
    : SetupStepModel(parent) {}

void WorkspaceStepModel::attach() {
    auto* model = session_->workspace();
    for (auto signal :
         {&WorkspaceSettingsModel::workspaceChanged, &WorkspaceSettingsModel::isLoadingChanged,
          &WorkspaceSettingsModel::authorizationPendingChanged,
          &WorkspaceSettingsModel::errorMessageChanged}) {
        connect(model, signal, this, &WorkspaceStepModel::publish);
    }
}

bool WorkspaceStepModel::isConnected() const {
    if (!session_) {
        return false;
    }
    const auto& snapshot = session_->workspace()->workspace();
    return snapshot && snapshot->state == contracts::WorkspaceState::connected;
}

QString WorkspaceStepModel::statusKind() const {
    if (!session_) {
        return {};
    }
    if (session_->workspace()->errorMessage()) {
        return QStringLiteral("error");
    }
    return isConnected() ? QStringLiteral("connected") : QString();
}

QString WorkspaceStepModel::statusText() const {
    const QString kind = statusKind();
    if (kind == u"error") {
        return session_->workspace()->errorMessageText();
    }
    return kind == u"connected" ? QStringLiteral("Google Workspace is connected") : QString();
}

QString WorkspaceStepModel::buttonTitle() const {
    if (isConnected()) {
        return QStringLiteral("Continue");
    }
    if (session_ && session_->workspace()->authorizationPending()) {
        return QStringLiteral("Finish in Browser");
    }
    if (session_ && session_->workspace()->errorMessage()) {
        return QStringLiteral("Try again");
    }
    return QStringLiteral("Connect Google Workspace");
}

bool WorkspaceStepModel::buttonEnabled() const {
    return session_ && !(session_->workspace()->isLoading() && !isConnected());
}

void WorkspaceStepModel::shown() {
    if (session_) {
        // Skipped by the model while it is loading already.
        session_->workspace()->load();
    }
}

void WorkspaceStepModel::press() {
    if (!buttonEnabled()) {
        return;
    }
    const bool connected = isConnected();
    QPointer<WorkspaceStepModel> self(this);
    act(connected ? "WorkspaceStep.continue" : "WorkspaceStep.connect", {}, [self, connected] {
        if (!self || !self->session_) {
            return;
        }
        auto& funnel = self->session_->onboardingAnalytics();
        if (connected) {
            funnel.action("permissions_continue", {{"permission", workspaceName}});
            continueFlow(self->flow_, QStringLiteral("workspace"));
            return;
        }
        funnel.action("permission_requested", {{"permission", workspaceName}});
        QPointer<WorkspaceSettingsModel> workspace(self->session_->workspace());
        // The whole workspace, no single service.
        self->session_->analytics().task([workspace]() -> identity::AppTask<void> {
            if (workspace) {
                auto connecting = workspace->connect(std::nullopt);
                co_await connecting;
            }
        });
    });
}

} // namespace torvane::onboarding

#include "moc_WorkspaceStepModel.cpp"

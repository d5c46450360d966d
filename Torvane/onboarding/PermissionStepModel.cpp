#include "Torvane/onboarding/PermissionStepModel.h"

#include "Torvane/onboarding/ScreenCaptureCheck.h"
#include "Torvane/permissions/PermissionsModel.h"
#include "Torvane/runtime/TimerWait.h"

#include <QGuiApplication>
#include <QPointer>

namespace torvane::onboarding {

namespace {

using capture::NativeCapturePermission;
using namespace std::chrono_literals;

// How long "Screen access confirmed" shows before the flow moves on.
constexpr auto confirmationBeat = 800ms;

} // namespace

PermissionStepModel::Services& PermissionStepModel::services() {
    static Services s{
        [] { return QGuiApplication::focusWindow(); },
        [](const QWindow& window) { return captureTestFrame(window); },
    };
    return s;
}

PermissionStepModel::PermissionStepModel(QObject* parent)
    : SetupStepModel(parent) {
    // Coming back from wherever the user granted it shows the permission at once.
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(gui, &QGuiApplication::applicationStateChanged, this,
                [this](Qt::ApplicationState state) {
                    if (state == Qt::ApplicationActive) {
                        shown();
                    }
                });
    }
}

void PermissionStepModel::attach() {
    connect(session_->permissions(), &permissions::PermissionsModel::snapshotChanged, this,
            &PermissionStepModel::publish);
    connect(session_->permissions(), &permissions::PermissionsModel::errorMessageChanged, this,
            &PermissionStepModel::publish);
}

QString PermissionStepModel::permissionText() const {
    return permission_ == NativeCapturePermission::accessibility
               ? QStringLiteral("accessibility")
               : QStringLiteral("screenRecording");
}

void PermissionStepModel::setPermissionText(const QString& permission) {
    const auto next = capture::nativeCapturePermission(permission.toStdString());
    if (!next || *next == permission_) {
        return;
    }
    permission_ = *next;
    publish();
}

QString PermissionStepModel::displayName() const {
    return QString::fromUtf8(capture::displayName(permission_).data());
}

QString PermissionStepModel::title() const {
    return permission_ == NativeCapturePermission::accessibility
               ? QStringLiteral("Torvane helps you in your apps")
               : QStringLiteral("Torvane helps you before you ask");
}

QString PermissionStepModel::detail() const {
    return permission_ == NativeCapturePermission::accessibility
               ? QStringLiteral("Accessibility allows Torvane to interact with your apps to help "
                                "you wherever you are working.")
               : QStringLiteral("Screen Recording gives Torvane context for what happened before, "
                                "so it can offer help without being asked.");
}

QString PermissionStepModel::caption() const {
    return permission_ == NativeCapturePermission::accessibility
               ? QStringLiteral("Torvane fills out its own new hire form.")
               : QStringLiteral("Torvane steps in early to help fill out forms and make slides.");
}

bool PermissionStepModel::isGranted() const {
    return session_ && session_->permissions()->snapshot().isGranted(permission_);
}

bool PermissionStepModel::asksForAccess() const {
    return permission_ == NativeCapturePermission::screenRecording && isGranted();
}

QString PermissionStepModel::accessText() const {
    switch (access_) {
    case Access::failed:
        return QStringLiteral("failed");
    case Access::ready:
        return QStringLiteral("ready");
    case Access::waiting:
        return QStringLiteral("waiting");
    case Access::confirmed:
        return QStringLiteral("confirmed");
    }
    return {};
}

QString PermissionStepModel::statusKind() const {
    if (session_ && session_->permissions()->errorMessage()) {
        return QStringLiteral("error");
    }
    if (!asksForAccess()) {
        return isGranted() ? QStringLiteral("on") : QString();
    }
    return accessText();
}

QString PermissionStepModel::statusText() const {
    const QString kind = statusKind();
    if (kind == u"error") {
        return session_->permissions()->errorMessageText();
    }
    if (kind == u"on") {
        return displayName() + QStringLiteral(" is on");
    }
    if (kind == u"ready") {
        // X11 shows no prompt to allow: the button is the one step left. The view draws its
        // title in bold.
        return QStringLiteral("Screen Recording is on. Now click Ask for access.");
    }
    if (kind == u"waiting") {
        return QStringLiteral("Waiting for screen access\u2026");
    }
    if (kind == u"confirmed") {
        return QStringLiteral("Screen access confirmed");
    }
    if (kind == u"failed") {
        return failureMessage_;
    }
    return {};
}

QString PermissionStepModel::statusDetail() const {
    return statusKind() == u"failed" ? failureDetail_ : QString();
}

QString PermissionStepModel::feedbackText() const {
    const QString kind = statusKind();
    if (kind == u"failed" && !failureDetail_.isEmpty()) {
        return failureMessage_ + u'\n' + failureDetail_;
    }
    return kind == u"error" || kind == u"failed" ? statusText() : QString();
}

QString PermissionStepModel::buttonTitle() const {
    if (!isGranted()) {
        return QStringLiteral("Enable ") + displayName();
    }
    if (permission_ == NativeCapturePermission::accessibility) {
        return QStringLiteral("Continue");
    }
    return access_ == Access::failed ? QStringLiteral("Try again")
                                     : QStringLiteral("Ask for access");
}

bool PermissionStepModel::buttonEnabled() const {
    return !(asksForAccess() && isChecking());
}

void PermissionStepModel::shown() {
    if (session_) {
        session_->permissions()->refresh();
    }
}

void PermissionStepModel::setAccess(Access access, QString message, QString detail) {
    if (access == access_ && message == failureMessage_ && detail == failureDetail_) {
        return;
    }
    access_ = access;
    failureMessage_ = std::move(message);
    failureDetail_ = std::move(detail);
    publish();
}

QString PermissionStepModel::failureText() const {
    const QString app =
        session_ ? session_->permissions()->appNameText() : QStringLiteral("Torvane");
    return QStringLiteral("Torvane can\u2019t see your screen yet. Make sure ") + app +
           QStringLiteral(" may read the X11 display, then try again.");
}

void PermissionStepModel::press() {
    if (!session_ || !buttonEnabled()) {
        return;
    }
    if (asksForAccess()) {
        QPointer<PermissionStepModel> self(this);
        act("OnboardingView.check_screen_access", {}, [self] {
            if (self) {
                self->session_->analytics().task([self] { return self->askForAccess(); });
            }
        });
        return;
    }
    const std::string name = displayName().toStdString();
    const bool granted = isGranted();
    QPointer<PermissionStepModel> self(this);
    act(granted ? "PermissionStep.continue" : "PermissionStep.enable", {{"permission", name}},
        [self, granted, name] {
            if (!self || !self->session_) {
                return;
            }
            auto& funnel = self->session_->onboardingAnalytics();
            if (granted) {
                funnel.action("permissions_continue", {{"permission", name}});
                continueFlow(self->flow_, self->permissionText());
                return;
            }
            funnel.action("permission_requested", {{"permission", name}});
            // The step changes once a later refresh sees the permission.
            self->session_->permissions()->request(self->permission_);
        });
}

identity::AppTask<void> PermissionStepModel::askForAccess() {
    if (isChecking() || !session_) {
        co_return;
    }
    // What outlives the step: the session, the flow, and the funnel's completion.
    QPointer<PermissionStepModel> self(this);
    QPointer<OnboardingSession> session(session_);
    QPointer<QObject> flow(flow_);
    const QString step = permissionText();
    auto complete = session_->onboardingAnalytics().check("screen_access");
    setAccess(Access::waiting);

    QWindow* window = services().keyWindow ? services().keyWindow() : nullptr;
    if (!window && window_ && window_->isVisible()) {
        window = window_; // the main window, when no window of the app has the focus
    }
    if (!window) {
        setAccess(Access::failed, QString::fromUtf8(windowMissing));
        complete("blocked", {{"reason", "window_missing"}});
        co_return;
    }

    std::optional<std::string> failure;
    int code = 0;
    bool cancelled = false;
    try {
        auto checking = services().testFrame(*window);
        co_await checking;
    } catch (const ScreenCaptureCheckError& error) {
        failure = error.what();
        code = error.code();
    } catch (const identity::TaskCancelled& error) {
        failure = error.what();
        cancelled = true;
    } catch (const std::exception& error) {
        failure = error.what();
    }
    if (failure) {
        if (self) {
            self->setAccess(Access::failed, self->failureText(), QString::fromStdString(*failure));
        }
        complete(cancelled ? "cancelled" : "failed",
                 {{"reason", "capture_failed"}, {"errorCode", code}});
        co_return;
    }
    if (!session || !session->isReady()) {
        // Signed out (or the host went) meanwhile: nothing continues.
        if (self) {
            self->setAccess(Access::ready);
        }
        complete("cancelled", {{"reason", "session_or_permissions_changed"}});
        co_return;
    }
    if (self) {
        self->setAccess(Access::confirmed);
    }
    complete("succeeded", {});
    runtime::TimerWait beat{session->continuousWaits(), confirmationBeat};
    co_await beat;
    continueFlow(flow, step);
}

} // namespace torvane::onboarding

#include "moc_PermissionStepModel.cpp"

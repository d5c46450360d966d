#include "Torvane/capture/RecordingControls.h"

namespace torvane::capture {

namespace {

// Runs `perform` as a user action with no properties.
void act(RecordingModel* model, const char* control, const char* surface,
         const std::function<void()>& perform) {
    if (model) {
        model->analytics().action(control, surface, {}, perform);
    } else {
        perform();
    }
}

} // namespace

// ---- the sheet's presenter ---------------------------------------------------------

RecordingSheetPresenter::RecordingSheetPresenter(QObject* parent)
    : QObject(parent) {}

void RecordingSheetPresenter::setModel(RecordingModel* model) {
    if (model_ == model) {
        return;
    }
    model_ = model;
    emit modelChanged();
    attached();
}

void RecordingSheetPresenter::setPermissions(torvane::permissions::PermissionsModel* permissions) {
    if (permissions_ == permissions) {
        return;
    }
    permissions_ = permissions;
    emit permissionsChanged();
    attached();
}

void RecordingSheetPresenter::setShowsPermissions(bool shows) {
    if (std::exchange(showsPermissions_, shows) != shows) {
        emit showsPermissionsChanged();
    }
}

bool RecordingSheetPresenter::grantedNow() {
    if (!permissions_) {
        return false;
    }
    permissions_->refresh();
    return permissions_->allGranted();
}

void RecordingSheetPresenter::notNow() {
    act(model_, "RecordingToggle.not_now", "home", [this] { setShowsPermissions(false); });
}

void RecordingSheetPresenter::turnOnRecording() {
    act(model_, "RecordingToggle.turn_on_recording", "home", [this] {
        setShowsPermissions(false);
        onTurnOn();
    });
}

// ---- the switch ----------------------------------------------------------------------

RecordingToggleState::RecordingToggleState(QObject* parent)
    : RecordingSheetPresenter(parent) {
    shown_ = display();
}

bool RecordingToggleState::isOn() const {
    if (requested_) {
        return *requested_;
    }
    return model_ && model_->snapshot() &&
           model_->snapshot()->state == runtime::RecorderState::recording;
}

bool RecordingToggleState::canToggle() const {
    return model_ && model_->snapshot() && !model_->isLoading() && !requested_;
}

QString RecordingToggleState::status() const {
    if (!model_ || !model_->snapshot()) {
        return QStringLiteral("Loading\u2026");
    }
    return isOn() ? QStringLiteral("On") : QStringLiteral("Off");
}

QString RecordingToggleState::helpText() const {
    if (model_ && model_->errorMessage()) {
        return QString::fromStdString(*model_->errorMessage());
    }
    return isOn() ? QStringLiteral("Turn off Torvane") : QStringLiteral("Turn on Torvane");
}

RecordingToggleState::Display RecordingToggleState::display() const {
    return {isOn(), canToggle(), status(), helpText()};
}

void RecordingToggleState::redisplay() {
    auto next = display();
    if (!(next == shown_)) {
        shown_ = std::move(next);
        emit displayChanged();
    }
}

void RecordingToggleState::attached() {
    if (model_) {
        for (auto signal : {&RecordingModel::snapshotChanged, &RecordingModel::isLoadingChanged,
                            &RecordingModel::errorMessageChanged}) {
            connect(model_, signal, this, &RecordingToggleState::redisplay, Qt::UniqueConnection);
        }
    }
    redisplay();
}

void RecordingToggleState::setRequested(std::optional<bool> requested) {
    requested_ = requested;
    redisplay();
}

void RecordingToggleState::flip(bool on) {
    if (!model_) {
        return;
    }
    identity::Properties properties;
    properties["enabled"] = on; // the position switched to
    model_->analytics().action("RecordingToggle.toggle_recording", "settings", properties,
                               [this, on] { setRecording(on); });
}

void RecordingToggleState::setRecording(bool on) {
    if (!canToggle()) {
        return;
    }
    if (on && !grantedNow()) {
        // Nothing goes to the runtime: the user grants the permissions first.
        setShowsPermissions(true);
        return;
    }
    setRequested(on);
    QPointer<RecordingToggleState> self(this);
    QPointer<RecordingModel> model(model_);
    model_->analytics().task([self, model, on]() -> identity::AppTask<void> {
        if (model) {
            // Named: GCC 12 mishandles temporaries inside co_await expressions.
            auto change = on ? model->start() : model->pause();
            co_await change;
        }
        if (self) {
            // From now on the switch shows the model's state: the new one, or the old one
            // after a failure.
            self->setRequested(std::nullopt);
        }
    });
}

// ---- the paused notice ---------------------------------------------------------------

PausedBannerState::PausedBannerState(QObject* parent)
    : RecordingSheetPresenter(parent) {}

void PausedBannerState::pressResume() {
    act(model_, "ScreenPausedBanner.resume", "home", [this] { resume(); });
}

void PausedBannerState::resume() {
    if (!model_) {
        return;
    }
    QPointer<torvane::permissions::PermissionsModel> permissions(permissions_);
    const bool started = model_->resume([permissions] {
        if (!permissions) {
            return NativeCapturePermissionSnapshot{};
        }
        permissions->refresh();
        return permissions->snapshot();
    });
    if (!started) {
        setShowsPermissions(true);
    }
}

// ---- the guard -----------------------------------------------------------------------

PermissionGuardState::PermissionGuardState(QObject* parent)
    : RecordingSheetPresenter(parent) {}

void PermissionGuardState::componentComplete() {
    complete_ = true;
    look();
}

void PermissionGuardState::appActivated() {
    // How a change made in the desktop's settings reaches the app.
    if (permissions_) {
        permissions_->refresh();
    }
}

void PermissionGuardState::attached() {
    disconnect(watching_);
    if (permissions_) {
        watching_ = connect(permissions_, &torvane::permissions::PermissionsModel::snapshotChanged,
                            this, &PermissionGuardState::look);
    }
    lastGranted_.reset();
    look();
}

void PermissionGuardState::look() {
    if (!complete_ || !permissions_ || !model_) {
        return;
    }
    const bool granted = permissions_->allGranted();
    // Acts once when first shown and again on every change of the value.
    if (lastGranted_ == granted) {
        return;
    }
    lastGranted_ = granted;
    if (granted) {
        return; // an open sheet stays open
    }
    if (model_->snapshot() && model_->snapshot()->state == runtime::RecorderState::recording) {
        QPointer<RecordingModel> model(model_);
        model_->analytics().task([model]() -> identity::AppTask<void> {
            if (model) {
                auto paused = model->pause();
                co_await paused;
            }
        });
    }
    setShowsPermissions(true);
}

void PermissionGuardState::onTurnOn() {
    if (!grantedNow() || !model_ || model_->isLoading()) {
        return;
    }
    QPointer<RecordingModel> model(model_);
    model_->analytics().task([model]() -> identity::AppTask<void> {
        if (model) {
            auto started = model->start();
            co_await started;
        }
    });
}

} // namespace torvane::capture

#include "moc_RecordingControls.cpp"

#include "Torvane/capture/RecordingModel.h"

#include "Torvane/runtime/ModelCall.h"
#include "Torvane/runtime/RuntimeCalls.h"

#include <QPointer>
#include <QThread>
#include <variant>

namespace torvane::capture {

RecordingModel::RecordingModel(runtime::RuntimeClient& runtime,
                               identity::NativeAnalytics& analytics, QObject* parent)
    : QObject(parent)
    , runtime_(runtime)
    , analytics_(analytics)
    , enrichedCaptures_(this) {}

RecordingModel::~RecordingModel() = default;

bool RecordingModel::isPaused() const {
    return snapshot_ && snapshot_->state != runtime::RecorderState::recording;
}

QString RecordingModel::stateText() const {
    if (!snapshot_) {
        return {};
    }
    return QString::fromStdString(std::string(contracts::jsonString(snapshot_->state)));
}

identity::AppTask<void> RecordingModel::load() {
    QPointer<RecordingModel> self(this);
    const auto generation = generation_;
    setIsLoading(true);
    setErrorMessage(std::nullopt);
    auto sent =
        runtime::modelCall<runtime::RecorderSnapshot>(analytics_, "recorder.snapshot", [this] {
            return runtime::RuntimeCalls::recorderSnapshot(runtime_);
        });
    auto outcome = co_await sent;
    if (!self || generation != self->generation_) {
        co_return;
    }
    if (outcome.failure) {
        self->setErrorMessage(outcome.failure);
    } else if (!self->snapshot_) {
        // A state that arrived meanwhile is newer than this reply.
        self->setSnapshot(outcome.value);
    }
    self->setIsLoading(false);
}

identity::AppTask<void> RecordingModel::start() {
    return changeState("recorder.start", &runtime::RuntimeCalls::recorderStart);
}

identity::AppTask<void> RecordingModel::pause() {
    return changeState("recorder.pause", &runtime::RuntimeCalls::recorderPause);
}

identity::AppTask<void> RecordingModel::stop() {
    return changeState("recorder.stop", &runtime::RuntimeCalls::recorderStop);
}

identity::AppTask<void> RecordingModel::changeState(std::string method, RecorderCall call) {
    QPointer<RecordingModel> self(this);
    const auto generation = generation_;
    setIsLoading(true);
    setErrorMessage(std::nullopt);
    auto sent = runtime::modelCall<std::optional<runtime::RecorderSnapshot>>(
        analytics_, std::move(method), [this, call] { return call(runtime_); });
    auto outcome = co_await sent;
    if (!self || generation != self->generation_) {
        co_return;
    }
    if (outcome.failure) {
        self->setErrorMessage(outcome.failure);
    } else if (*outcome.value) {
        // A reply without a state tells nothing about it: the known state stays until the
        // host's event.
        self->setSnapshot(*outcome.value);
    }
    self->setIsLoading(false);
}

bool RecordingModel::resume(const PermissionReader& permissions) {
    const auto granted = permissions();
    if (!granted.accessibility || !granted.screenRecording) {
        return false;
    }
    QPointer<RecordingModel> self(this);
    analytics_.task([self]() -> identity::AppTask<void> {
        if (self) {
            auto started = self->start();
            co_await started;
        }
    });
    return true;
}

void RecordingModel::apply(const runtime::RuntimeEvent& event) {
    const auto* updated = std::get_if<runtime::RuntimeEvent::RecorderUpdated>(&event.payload());
    if (!updated) {
        return;
    }
    if (!snapshot_ || snapshot_->state != updated->snapshot.state) {
        setSnapshot(updated->snapshot);
    }
    if (showsCaptures_) {
        scheduleCaptureRefresh();
    }
}

void RecordingModel::reset() {
    ++generation_;
    captureRefreshPending_ = false;
    captureRefreshRunning_ = false;
    setSnapshot(std::nullopt);
    setCaptures({});
    setCapturesLoaded(false);
    setIsLoading(false);
    setErrorMessage(std::nullopt);
}

void RecordingModel::showCaptures(bool shows) {
    showsCaptures_ = shows;
    if (!shows) {
        // A running fetch ends after its current call.
        captureRefreshPending_ = false;
        return;
    }
    scheduleCaptureRefresh();
}

void RecordingModel::scheduleCaptureRefresh() {
    captureRefreshPending_ = true;
    if (captureRefreshRunning_) {
        return;
    }
    captureRefreshRunning_ = true;
    refreshCaptures(QPointer<RecordingModel>(this), generation_);
}

identity::AppTask<void> RecordingModel::refreshCaptures(QPointer<RecordingModel> self,
                                                        std::uint64_t generation) {
    // Requests that come during one fetch fold into exactly one more.
    while (self && generation == self->generation_ && self->captureRefreshPending_) {
        self->captureRefreshPending_ = false;
        auto* model = self.data();
        auto fetched = runtime::modelCall<std::vector<runtime::CaptureRecord>>(
            model->analytics_, "recorder.listCaptures",
            [model] { return runtime::RuntimeCalls::recorderListCaptures(model->runtime_); });
        auto outcome = co_await fetched;
        if (!self || generation != self->generation_) {
            // Reset meanwhile: this fetch belongs to the previous user, and the loop with it.
            co_return;
        }
        if (outcome.failure) {
            self->setErrorMessage(outcome.failure);
        } else {
            self->setCaptures(std::move(*outcome.value));
        }
        self->setCapturesLoaded(true);
    }
    if (self && generation == self->generation_) {
        self->captureRefreshRunning_ = false;
    }
}

// ---- assignments ------------------------------------------------------------------

void RecordingModel::setSnapshot(std::optional<runtime::RecorderSnapshot> snapshot) {
    Q_ASSERT_X(QThread::currentThread() == thread(), Q_FUNC_INFO, "called off the GUI thread");
    const bool same = snapshot_.has_value() == snapshot.has_value() &&
                      (!snapshot || snapshot_->state == snapshot->state);
    snapshot_ = snapshot;
    // Every store is announced; an absent snapshot stored again is no store at all.
    if (!same || snapshot) {
        emit snapshotChanged();
    }
}

void RecordingModel::setCaptures(std::vector<runtime::CaptureRecord> captures) {
    captures_ = std::move(captures);
    enrichedCaptures_.update(captures_);
    emit capturesChanged();
}

void RecordingModel::setCapturesLoaded(bool loaded) {
    if (std::exchange(capturesLoaded_, loaded) != loaded) {
        emit capturesLoadedChanged();
    }
}

void RecordingModel::setIsLoading(bool loading) {
    if (std::exchange(isLoading_, loading) != loading) {
        emit isLoadingChanged();
    }
}

void RecordingModel::setErrorMessage(std::optional<std::string> message) {
    if (errorMessage_ != message) {
        errorMessage_ = std::move(message);
        emit errorMessageChanged();
    }
}

} // namespace torvane::capture

#include "moc_RecordingModel.cpp"

// The recorder's state and its readings, access, starting and the tasks' waits.

#include "Torvane/meetings/MeetingRecorder.h"

#include "Torvane/meetings/MeetingCatalog.h"
#include "Torvane/runtime/TimerWait.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QUuid>
#include <filesystem>

Q_DECLARE_LOGGING_CATEGORY(meetingLog)

namespace torvane::meetings {

namespace {

std::string newUUID() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString();
}

} // namespace

MeetingRecorder::MeetingRecorder(runtime::RuntimeClient& runtime, Dependencies dependencies,
                                 QObject* parent)
    : QObject(parent)
    , runtime_(runtime)
    , deps_(std::move(dependencies))
    , home_(std::make_shared<runtime::MainThreadHandoff>(this))
    , nextRecordingID_(newUUID())
    , notQuietAt_(now()) {
    CallDetector::Dependencies detector;
    detector.server = deps_.server;
    detector.timers = deps_.continuousTimers;
    detector.clock = deps_.clock;
    detector.name = [apps = deps_.apps](const std::vector<std::string>& callers) {
        return MeetingCatalog::meeting(callers, [apps] {
            return apps ? apps->browserWindowTitles() : std::vector<std::string>{};
        });
    };
    detector.ownIdentifier = deps_.ownIdentifier;
    detector.ownPID = deps_.ownPID;
    call_ = std::make_unique<CallDetector>(std::move(detector));
    QPointer<MeetingRecorder> self(this);
    call_->onChange = [self](bool active) {
        if (self) {
            self->callChanged(active);
        }
    };
    call_->onCallersChange = [self] {
        if (self) {
            self->callersChanged();
        }
    };
    call_->onMicrophoneChange = [self] {
        if (self) {
            self->updateMicrophone();
        }
    };
    connect(call_.get(), &CallDetector::activeSinceChanged, this,
            &MeetingRecorder::refreshCanRecord);
    if (deps_.chunks) {
        // What a crash or a power cut left of an earlier run's recordings.
        deps_.chunks->removeLeftovers();
    }
    lastCanRecord_ = canRecord();
}

MeetingRecorder::~MeetingRecorder() {
    if (serverObserver_ && deps_.server) {
        deps_.server->unobserve(*serverObserver_);
    }
    home_->close();
    for (const auto& task : {rotationTask_, muteTask_, pausedCheck_, lastSend_}) {
        if (task) {
            task->cancel();
        }
    }
    // The audio still waiting goes unsent.
    for (const auto& request : waiting_) {
        request->dropFiles();
    }
}

// ---- readings ----

Instant MeetingRecorder::now() const {
    return std::chrono::time_point_cast<std::chrono::microseconds>(deps_.clock->now());
}

double MeetingRecorder::seconds(Instant from) const {
    return std::chrono::duration<double>(now() - from).count();
}

std::optional<std::string> MeetingRecorder::recordingID() const {
    return recording_ ? std::optional(recording_->id) : std::nullopt;
}

std::optional<Instant> MeetingRecorder::startedAt() const {
    return recording_ ? std::optional(recording_->startedAt) : std::nullopt;
}

bool MeetingRecorder::promptsEnabled() const {
    // Only a stored false turns it off: read back from the file it is the text "false", in this
    // process's memory right after the settings wrote it the Boolean itself.
    if (!deps_.defaults) {
        return true;
    }
    if (const auto text = deps_.defaults->string(promptsEnabledKey)) {
        return *text != "false";
    }
    return !deps_.defaults->contains(promptsEnabledKey) ||
           deps_.defaults->boolValue(promptsEnabledKey);
}

bool MeetingRecorder::canRecord() const {
    return state_ == State::idle && call_->activeSince() && promptsEnabled();
}

bool MeetingRecorder::recordingAvailable() const {
    // The server keeps its answer: a module that did not load stays missing for the process.
    return !deps_.server || deps_.server->unavailableReason().empty();
}

std::optional<std::string> MeetingRecorder::accessMessage() const {
    if (!recordingAvailable()) {
        return recordingUnavailable;
    }
    // The microphone is the sound server giving something to record from; nothing here is
    // captured through the screen, so there is no second permission to name.
    if (!microphoneAvailable()) {
        return "Grant microphone access";
    }
    return std::nullopt;
}

bool MeetingRecorder::accessibilityTrusted() const {
    return deps_.accessibility && deps_.accessibility->isProcessTrusted();
}

QString MeetingRecorder::stateText() const {
    switch (state_) {
    case State::recording:
        return QStringLiteral("recording");
    case State::paused:
        return QStringLiteral("paused");
    default:
        return QStringLiteral("idle");
    }
}

QString MeetingRecorder::accessMessageText() const {
    const auto m = accessMessage();
    return m ? QString::fromStdString(*m) : QString();
}

// ---- observable writes ----

void MeetingRecorder::refreshCanRecord() {
    const bool now = canRecord();
    if (now != lastCanRecord_) {
        lastCanRecord_ = now;
        emit canRecordChanged();
    }
}

void MeetingRecorder::setState(State value) {
    if (state_ == value) {
        return;
    }
    state_ = value;
    emit stateChanged();
    refreshCanRecord();
    if (onChange) {
        onChange();
    }
}

void MeetingRecorder::setRecording(std::shared_ptr<Recording> value) {
    if (recording_ == value) {
        return;
    }
    recording_ = std::move(value);
    emit recordingChanged();
}

void MeetingRecorder::setNextRecordingID(std::string value) {
    if (nextRecordingID_ == value) {
        return;
    }
    nextRecordingID_ = std::move(value);
    emit nextRecordingIDChanged();
}

void MeetingRecorder::setStoppedThisCall(bool value) {
    if (stoppedThisCall_ == value) {
        return;
    }
    stoppedThisCall_ = value;
    emit stoppedThisCallChanged();
}

void MeetingRecorder::setDeliveryError(std::optional<DeliveryError> value) {
    if (deliveryError_ == value) {
        return;
    }
    deliveryError_ = std::move(value);
    emit deliveryErrorChanged();
}

void MeetingRecorder::setMicrophoneNote(std::optional<std::string> value) {
    if (microphoneNote_ == value) {
        return;
    }
    microphoneNote_ = std::move(value);
    emit microphoneNoteChanged();
}

void MeetingRecorder::setCallAudioNote(std::optional<std::string> value) {
    if (callAudioNote_ == value) {
        return;
    }
    callAudioNote_ = std::move(value);
    emit callAudioNoteChanged();
}

void MeetingRecorder::setStillGoingAskedAt(std::optional<Instant> value) {
    if (stillGoingAskedAt_ == value) {
        return;
    }
    stillGoingAskedAt_ = value;
    emit stillGoingAskedAtChanged();
}

void MeetingRecorder::changeUnsent(const std::string& id, int by) {
    auto it = unsent_.find(id);
    const std::int64_t count = (it == unsent_.end() ? 0 : it->second) + by;
    if (count < 1) {
        if (it != unsent_.end()) {
            unsent_.erase(it);
        }
    } else {
        unsent_[id] = count;
    }
    emit unsentChanged();
}

// ---- tasks ----

TaskHandle MeetingRecorder::newTask() {
    return std::make_shared<RecorderTask>(this);
}

identity::AppTask<bool> MeetingRecorder::wait(std::shared_ptr<runtime::TimerSource> timers,
                                              std::chrono::milliseconds delay,
                                              std::stop_token stop) {
    if (stop.stop_requested()) {
        co_return false;
    }
    // The wait's own timers on the source, which a stop request ends. The request's own thread
    // (the GUI thread) only posts the end, so the waiting task never resumes inside the request.
    auto scope = std::make_shared<runtime::ScopedTimerSource>(std::move(timers));
    const std::weak_ptr<runtime::ScopedTimerSource> held = scope;
    const QPointer<QObject> context(this);
    const std::stop_callback onStop(stop, [held, context] {
        QMetaObject::invokeMethod(
            context.data(),
            [held] {
                if (const auto s = held.lock()) {
                    s->end();
                }
            },
            Qt::QueuedConnection);
    });
    runtime::TimerWait waiting{scope, delay};
    bool cancelled = false;
    try {
        co_await waiting;
    } catch (const identity::TaskCancelled&) {
        cancelled = true;
    }
    co_return !cancelled && !stop.stop_requested();
}

// ---- monitoring and access ----

// Followed from the first time it is asked (the access message, an access request, watching
// for calls), not from the recorder's making: following it starts the sound server's
// connection, which a session that has not signed in does without.
bool MeetingRecorder::microphoneAvailable() const {
    auto* server = deps_.server;
    if (!server || serverObserver_) {
        return microphoneAvailable_;
    }
    // Whether there is a microphone, as the server's events tell; read here without waiting.
    microphoneAvailable_ = server->state().givesCaptureSource();
    auto known = std::make_shared<std::atomic<int>>(microphoneAvailable_ ? 1 : 0);
    std::weak_ptr<runtime::MainThreadHandoff> home = home_;
    QPointer<MeetingRecorder> self(const_cast<MeetingRecorder*>(this));
    serverObserver_ = server->observe([server, known, home, self] {
        const int now = server->state().givesCaptureSource() ? 1 : 0;
        if (known->exchange(now) == now) {
            return;
        }
        if (auto h = home.lock()) {
            h->post([self, now] {
                if (self && self->microphoneAvailable_ != (now == 1)) {
                    self->microphoneAvailable_ = now == 1;
                    emit self->accessMessageChanged();
                }
            });
        }
    });
    return microphoneAvailable_;
}

void MeetingRecorder::startMonitoring() {
    qCInfo(meetingLog).noquote() << QStringLiteral("[meeting] watching for calls");
    microphoneAvailable();
    call_->start();
}

identity::AppTask<void> MeetingRecorder::requestAccess() {
    // Linux asks nobody for the microphone: without a source to record from, the desktop's
    // sound input settings are where the user finds one.
    if (!microphoneAvailable() && deps_.openSoundSettings) {
        deps_.openSoundSettings();
    }
    ++accessVersion_;
    emit accessVersionChanged();
    emit accessMessageChanged();
    co_return;
}

identity::AppTask<bool> MeetingRecorder::startOrRequestAccess(bool allowInPerson) {
    QPointer<MeetingRecorder> self(this);
    // Nothing to grant: the sound settings would not help.
    if (!recordingAvailable()) {
        qCInfo(meetingLog) << "[meeting] not recording: meeting recording is unavailable";
        co_return false;
    }
    if (accessMessage()) {
        auto asked = requestAccess();
        co_await asked;
        if (!self) {
            co_return false;
        }
    }
    auto started = start(allowInPerson);
    co_return co_await started;
}

identity::AppTask<bool> MeetingRecorder::start(bool allowInPerson) {
    if (state_ != State::idle) {
        co_return true;
    }
    if (accessMessage() || isStarting_) {
        co_return false;
    }
    if (!call_->isActive() && !allowInPerson) {
        co_return false;
    }
    setDeliveryError(std::nullopt);
    const bool inPerson = allowInPerson && (!call_->isActive() || !call_->callHoldsMicrophone());
    setRecording(std::make_shared<Recording>(nextRecordingID_, inPerson, now()));
    QPointer<MeetingRecorder> self(this);
    auto begun = begin(false);
    const bool began = co_await begun;
    if (!self) {
        co_return false;
    }
    if (began) {
        qCInfo(meetingLog).noquote()
            << (inPerson ? QStringLiteral("[meeting] recording in person")
                         : QStringLiteral("[meeting] recording the call in %1")
                               .arg(QString::fromStdString(call_->meeting().value_or("?"))));
        setNextRecordingID(newUUID());
        resolvePrompt("started");
        co_return true;
    }
    setRecording(nullptr);
    co_return false;
}

identity::AppTask<bool> MeetingRecorder::begin(bool resuming) {
    if (isStarting_) {
        co_return false;
    }
    isStarting_ = true;
    if (pausedCheck_) {
        pausedCheck_->cancel();
        pausedCheck_.reset();
    }
    clearStillGoing();
    const auto generation = ++captureGeneration_;
    const bool inPerson = recording_ && recording_->inPerson;
    const auto callers = inPerson ? std::vector<std::string>{} : call_->callers();

    QPointer<MeetingRecorder> self(this);
    std::weak_ptr<runtime::MainThreadHandoff> home = home_;
    auto onStop = [self, home, generation](std::string error) {
        qCInfo(meetingLog).noquote() << QStringLiteral("[meeting] audio capture stopped: %1")
                                            .arg(QString::fromStdString(error));
        if (auto h = home.lock()) {
            h->post([self, generation, error] {
                if (self) {
                    self->captureStopped(generation, error);
                }
            });
        }
    };
    std::shared_ptr<MeetingAudioCapture> capture;
    std::optional<std::string> failure;
    if (!deps_.server || !deps_.chunks) {
        failure = MeetingAudioCaptureError::noCaptureSource().what();
    } else {
        MeetingAudioCapture::Dependencies d;
        d.server = deps_.server;
        d.folder = deps_.chunks;
        d.wall = [clock = deps_.clock] {
            return std::chrono::time_point_cast<std::chrono::microseconds>(clock->now());
        };
        d.home = home_;
        d.excluded = deps_.excluded;
        capture = MeetingAudioCapture::make(callers, inPerson, onStop, std::move(d));
        try {
            AudioWork work(audioWork_);
            auto started = capture->start();
            co_await started;
        } catch (const std::exception& e) {
            failure = e.what();
        }
    }
    if (!self) {
        co_return false;
    }
    if (failure) {
        qCInfo(meetingLog).noquote()
            << QStringLiteral("[meeting] audio capture failed to start: %1")
                   .arg(QString::fromStdString(*failure));
        if (resuming) {
            if (recording_) {
                setDeliveryError(DeliveryError{recording_->id, resumeFailed});
            }
            if (state_ == State::paused && recording_ && recording_->inPerson) {
                askWhilePaused(recording_);
            }
        } else {
            resolvePrompt("capture_failed");
        }
        isStarting_ = false;
        co_return false;
    }
    if (captureGeneration_ != generation) {
        // A stop, an end or a reset came while the capture started: its audio is not wanted.
        AudioWork work(audioWork_);
        auto stopped = capture->stop();
        auto last = co_await stopped;
        discard(last.slices);
        if (self) {
            self->isStarting_ = false;
        }
        co_return false;
    }
    capture_ = capture;
    captureCallers_ = callers;
    if (resuming) {
        setDeliveryError(std::nullopt);
    }
    if (!inPerson && !muteTask_) {
        readMute();
    }
    updateMicrophone();
    setState(State::recording);
    if (recording_) {
        recording_->segmentStartedAt = now();
    }
    notQuietAt_ = now();
    track("meeting_recording_started",
          {{"resumed", resuming},
           {"meetingApp", inPerson ? std::string("in_person")
                                   : call_->meeting().value_or(std::string("other"))}});
    rotationTask_ = newTask();
    rotationLoop(rotationTask_);
    isStarting_ = false;
    co_return true;
}

void MeetingRecorder::discard(const Slices& slices) {
    for (const auto& chunk : {slices.mic, slices.system}) {
        if (chunk) {
            std::error_code ec;
            std::filesystem::remove(chunk->url, ec);
        }
    }
}

} // namespace torvane::meetings

#include "moc_MeetingRecorder.cpp"

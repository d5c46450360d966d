// Pausing, stopping, resetting and the notes of a finished recording.

#include "Torvane/meetings/MeetingRecorder.h"
#include "Torvane/runtime/RuntimeCalls.h"

#include <QLoggingCategory>
#include <QPointer>
#include <cmath>

Q_DECLARE_LOGGING_CATEGORY(meetingLog)

namespace torvane::meetings {

namespace {} // namespace

void MeetingRecorder::togglePause() {
    if (isEnding_ || state_ == State::idle) {
        return;
    }
    if (state_ == State::recording) {
        end(State::paused, "user");
    } else {
        begin(true);
    }
}

void MeetingRecorder::stop(std::string reason) {
    if (isStarting_) {
        ++captureGeneration_; // the start or resume under way drops its capture
    }
    if ((reason == "user" || reason == "capture_error") && call_->isActive() &&
        (!recording_ || !recording_->inPerson)) {
        setStoppedThisCall(true);
    }
    if (isEnding_) {
        pendingStopReason_ = reason;
        return;
    }
    if (state_ != State::idle) {
        end(State::idle, std::move(reason));
    }
}

identity::AppTask<void> MeetingRecorder::end(State next, std::string reason) {
    if (isEnding_) {
        if (next == State::idle) {
            pendingStopReason_ = reason;
        }
        co_return;
    }
    isEnding_ = true;
    auto ending = newTask();
    ending_ = ending;
    QPointer<MeetingRecorder> self(this);
    // Every way out of here runs the closing step.
    auto closing = [self, ending] {
        ending->done.open();
        if (!self) {
            return;
        }
        self->isEnding_ = false;
        if (auto reason = std::exchange(self->pendingStopReason_, std::nullopt)) {
            QMetaObject::invokeMethod(
                self.data(),
                [self, reason] {
                    if (self) {
                        self->stop(*reason);
                    }
                },
                Qt::QueuedConnection);
        }
    };
    const auto session = sessionGeneration_;
    ++captureGeneration_;
    const auto rotation = rotationTask_;
    const auto capture = closeCapture();
    setState(next);
    const auto recording = closeSegment(next, reason);
    bool ends = false;
    if (next == State::paused && recording) {
        if (recording->inPerson) {
            askWhilePaused(recording);
        }
    } else {
        ends = next == State::idle;
        if (ends && !promptsEnabled()) {
            stopReadingMute();
        }
        if (!recording) {
            closing();
            co_return;
        }
    }
    if (recording && (capture || ends)) {
        changeUnsent(recording->id, +1);
        std::optional<Slices> slices;
        bool lost = false;
        if (capture) {
            AudioWork work(audioWork_);
            auto stopped = capture->stop();
            auto last = co_await stopped;
            slices = last.slices;
            lost = last.lost;
        }
        if (rotation) {
            // Cancelled above: a rotation in flight sends its chunks first, in order.
            auto finished = rotation->done.wait();
            co_await finished;
        }
        if (!self) {
            if (slices) {
                discard(*slices);
            }
            ending->done.open();
            co_return;
        }
        if (sessionGeneration_ == session) {
            if (lost) {
                recording->lostAudio = true;
            }
            send(slices, recording, ends);
        } else if (slices) {
            discard(*slices);
        }
        sent(recording->id);
    }
    closing();
}

std::shared_ptr<MeetingAudioCapture> MeetingRecorder::closeCapture() {
    if (pausedCheck_) {
        pausedCheck_->cancel();
        pausedCheck_.reset();
    }
    if (rotationTask_) {
        rotationTask_->cancel();
        rotationTask_.reset();
    }
    setMicrophoneNote(std::nullopt);
    setCallAudioNote(std::nullopt);
    clearStillGoing();
    endMuteUnknown();
    captureCallers_.clear();
    return std::exchange(capture_, nullptr);
}

std::shared_ptr<Recording> MeetingRecorder::closeSegment(State next, const std::string& reason) {
    if (!recording_) {
        return nullptr;
    }
    auto recording = recording_;
    if (recording->segmentStartedAt) {
        recording->recordedTime += seconds(*recording->segmentStartedAt);
        recording->segmentStartedAt.reset();
    }
    if (next == State::paused) {
        track("meeting_recording_paused", {});
    } else {
        qCInfo(meetingLog).noquote() << QStringLiteral("[meeting] recording stopped: %1")
                                            .arg(QString::fromStdString(reason));
        track("meeting_recording_stopped",
              {{"reason", reason},
               {"recordedMs", std::int64_t(std::llround(recording->recordedTime * 1000.0))}});
        setRecording(nullptr);
    }
    return recording;
}

void MeetingRecorder::stopReadingMute() {
    if (muteTask_) {
        muteTask_->cancel();
        muteTask_.reset();
    }
    muteReader_.reset();
    muted_.reset();
}

void MeetingRecorder::reset() {
    ++captureGeneration_;
    ++sessionGeneration_;
    pendingStopReason_.reset();
    if (lastSend_) {
        lastSend_->cancel();
        lastSend_.reset();
    }
    // What waits for its turn goes unsent, and its audio with it.
    for (const auto& request : std::exchange(waiting_, {})) {
        request->dropFiles();
    }
    setDeliveryError(std::nullopt);
    call_->stop();
    stopReadingMute();
    auto capture = closeCapture();
    if (state_ != State::idle) {
        closeSegment(State::idle, "reset");
    }
    setState(State::idle);
    setRecording(nullptr);
    setStoppedThisCall(false);
    resolvePrompt("ignored");
    refreshCanRecord();
    if (capture) {
        // Its last audio goes unsent.
        [](std::shared_ptr<MeetingAudioCapture> c) -> identity::AppTask<void> {
            auto stopped = c->stop();
            auto last = co_await stopped;
            discard(last.slices);
        }(std::move(capture));
    }
}

identity::AppTask<void> MeetingRecorder::finishForShutdown(std::chrono::milliseconds limit) {
    QPointer<MeetingRecorder> self(this);
    // Ends as a stop would, so that the runtime gets the last audio and the end mark; the
    // analytics call it a reset, which it is.
    stop("reset");
    const double deadline = deps_.clock->uptime() + std::chrono::duration<double>(limit).count();
    auto left = [this, deadline] {
        return std::chrono::milliseconds(
            std::max<long long>(0, std::llround((deadline - deps_.clock->uptime()) * 1000)));
    };
    // First the end (its capture's last chunks), then the delivery it queued.
    for (int step = 0; step < 2 && self; ++step) {
        const auto awaited = step == 0 ? ending_ : lastSend_;
        if (!awaited || awaited->done.isOpen()) {
            continue;
        }
        auto finished = within(awaited, left());
        if (!co_await finished) {
            break;
        }
    }
    if (self) {
        reset();
    }
}

identity::AppTask<bool> MeetingRecorder::within(TaskHandle awaited,
                                                std::chrono::milliseconds limit) {
    // Whichever comes first: the task's end, or the limit on the suspending clock.
    auto race = newTask();
    auto finished = std::make_shared<bool>(false);
    [](TaskHandle awaited, TaskHandle race,
       std::shared_ptr<bool> finished) -> identity::AppTask<void> {
        auto ended = awaited->done.wait();
        co_await ended;
        *finished = true;
        race->done.open();
    }(awaited, race, finished);
    [](QPointer<MeetingRecorder> r, TaskHandle race,
       std::chrono::milliseconds limit) -> identity::AppTask<void> {
        if (!r) {
            co_return;
        }
        auto waited = r->wait(r->deps_.suspendingTimers, limit, race->stop.get_token());
        co_await waited;
        race->done.open();
    }(QPointer<MeetingRecorder>(this), race, limit);
    auto either = race->done.wait();
    co_await either;
    race->cancel();
    co_return *finished;
}

void MeetingRecorder::sent(const std::string& recordingID) {
    if (!unsent_.count(recordingID)) {
        return;
    }
    changeUnsent(recordingID, -1);
}

identity::AppTask<void> MeetingRecorder::makeNotes(std::string recordingID) {
    const auto session = sessionGeneration_;
    QPointer<MeetingRecorder> self(this);
    if (lastSend_) {
        auto last = lastSend_;
        auto delivered = last->done.wait();
        co_await delivered;
    }
    auto stop = co_await identity::thisTaskStopToken();
    if (!self || sessionGeneration_ != session || stop.stop_requested()) {
        throw identity::TaskCancelled();
    }
    auto made = runtime::RuntimeCalls::meetingNotesMake(
        runtime_, contracts::MeetingIDParameters{std::move(recordingID)});
    co_await made;
}

} // namespace torvane::meetings

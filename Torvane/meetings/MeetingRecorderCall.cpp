// The recorder and the call: the offer, the call's start, end and moves, the microphone gate and
// its notes, the still-going question and the silence end, and the mute-reading loop.

#include "Torvane/meetings/MeetingRecorder.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>

Q_DECLARE_LOGGING_CATEGORY(meetingLog)

namespace torvane::meetings {

namespace {

struct CallTaskFinishes {
    std::shared_ptr<RecorderTask> task;
    ~CallTaskFinishes() {
        if (task) {
            task->done.open();
        }
    }
};

bool sharesAnApp(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    return std::any_of(a.begin(), a.end(), [&](const std::string& x) {
        return std::any_of(b.begin(), b.end(), [&](const std::string& y) { return sameApp(x, y); });
    });
}

} // namespace

// ---- the offer ----

void MeetingRecorder::promptShown() {
    if (promptShownAt_) {
        return;
    }
    promptShownAt_ = now();
    if (deps_.analytics) {
        deps_.analytics->capture("meeting_prompt_shown",
                                 {{"meetingApp", call_->meeting().value_or("other")}});
    }
}

void MeetingRecorder::resolvePrompt(const std::string& outcome) {
    if (!promptShownAt_) {
        return;
    }
    const auto shown = *std::exchange(promptShownAt_, std::nullopt);
    if (deps_.analytics) {
        const double ms = std::chrono::duration<double, std::milli>(now() - shown).count();
        deps_.analytics->capture("meeting_prompt_resolved",
                                 {{"outcome", outcome}, {"durationMs", ms}});
    }
}

void MeetingRecorder::keepRecording() {
    clearStillGoing();
    notQuietAt_ = now();
}

// ---- the call ----

void MeetingRecorder::callChanged(bool active) {
    refreshCanRecord();
    qCInfo(meetingLog).noquote() << (active ? QStringLiteral("[meeting] a call started in %1")
                                                  .arg(QString::fromStdString(
                                                      call_->meeting().value_or("?")))
                                            : QStringLiteral("[meeting] the call ended"));
    if (active) {
        readMute();
        if (onCallStarted) {
            onCallStarted();
        }
        return;
    }
    setStoppedThisCall(false);
    stopReadingMute();
    if (onChange) {
        onChange();
    }
    resolvePrompt("ignored");
    // A call recording ends with its call; one in person goes on.
    if (!recording_ || !recording_->inPerson) {
        stop("mic_off");
    }
}

void MeetingRecorder::callersChanged() {
    const auto& callers = call_->callers();
    if (!sharesAnApp(callers, muteCallers_)) {
        readMute();
    }
    if (state_ == State::recording && !captureCallers_.empty() &&
        !sharesAnApp(callers, captureCallers_) && recording_) {
        setDeliveryError(DeliveryError{recording_->id, callMoved});
        stop("call_moved");
    }
}

void MeetingRecorder::updateMicrophone() {
    if (!capture_) {
        return;
    }
    if (recording_ && recording_->inPerson) {
        capture_->setMicOpen(true);
        return;
    }
    bool open = false;
    std::optional<std::string> note;
    if (!call_->isActive() || !call_->callHoldsMicrophone()) {
        note = "Recording the call, not your mic: the call app isn't using it.";
        endMuteUnknown();
    } else if (muted_ == true) {
        note = "Recording the call, not your mic: you're muted.";
        endMuteUnknown();
    } else if (muted_ == false) {
        open = true;
        endMuteUnknown();
    } else {
        if (!muteUnknownSince_) {
            muteUnknownSince_ = now();
        }
        if (seconds(*muteUnknownSince_) < deps_.muteGrace) {
            note = "Recording the call. Your mic starts once Torvane sees you're not muted.";
        } else {
            if (!accessibilityTrusted()) {
                note = "Recording the call, not your mic: Torvane needs Accessibility access to "
                       "tell whether you're muted.";
            }
            markMuteUnreadable();
        }
    }
    capture_->setMicOpen(open);
    setMicrophoneNote(std::move(note));
}

// The mute reader's answers come about once a second, and a slow one less often; a chunk cut or
// a call ended between two of them still says that the mute state stayed unknown past the grace.
void MeetingRecorder::markMuteUnreadable() {
    if (recording_ && muteUnknownSince_ && seconds(*muteUnknownSince_) >= deps_.muteGrace) {
        recording_->micUnreadable = true;
    }
}

void MeetingRecorder::endMuteUnknown() {
    markMuteUnreadable();
    muteUnknownSince_.reset();
}

// ---- still going, and silence ----

void MeetingRecorder::clearStillGoing() {
    if (!stillGoingAskedAt_ || !recording_) {
        return;
    }
    setStillGoingAskedAt(std::nullopt);
    if (stillGoingAnswered) {
        stillGoingAnswered(recording_->id);
    }
}

void MeetingRecorder::transcribed(const std::vector<std::string>& lines) {
    static const QRegularExpression speaker(QStringLiteral("^\\[\\d\\d:\\d\\d:\\d\\d\\] [^:]+: "));
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    std::size_t words = 0;
    for (const auto& line : lines) {
        auto text = QString::fromStdString(line);
        text.remove(speaker);
        words += std::size_t(text.split(blanks, Qt::SkipEmptyParts).size());
    }
    if (words > 9) {
        clearStillGoing();
        notQuietAt_ = now();
    }
}

void MeetingRecorder::askIfStillGoing() {
    if (state_ != State::recording || !recording_ || !recording_->inPerson) {
        return;
    }
    if (!stillGoingAskedAt_) {
        if (seconds(notQuietAt_) >= stillGoingQuiet) {
            askTask(recording_, newTask());
        }
        return;
    }
    if (++stillGoingChunks_ >= stillGoingWaitChunks) {
        giveUpTask(recording_, *stillGoingAskedAt_, newTask());
    }
}

identity::AppTask<void> MeetingRecorder::askTask(std::shared_ptr<Recording> recording,
                                                 std::shared_ptr<RecorderTask> task) {
    CallTaskFinishes finishes{task};
    QPointer<MeetingRecorder> self(this);
    if (lastSend_) {
        auto last = lastSend_;
        auto delivered = last->done.wait();
        co_await delivered;
    }
    if (!self) {
        co_return;
    }
    auto paused = wait(deps_.continuousTimers, std::chrono::seconds(2), task->stop.get_token());
    co_await paused;
    if (!self || state_ != State::recording || recording_ != recording || stillGoingAskedAt_ ||
        seconds(notQuietAt_) < stillGoingQuiet || !askStillGoing) {
        co_return;
    }
    if (askStillGoing(recording->id)) {
        setStillGoingAskedAt(now());
        stillGoingChunks_ = 0;
    }
}

identity::AppTask<void> MeetingRecorder::giveUpTask(std::shared_ptr<Recording> recording,
                                                    Instant askedAt,
                                                    std::shared_ptr<RecorderTask> task) {
    CallTaskFinishes finishes{task};
    QPointer<MeetingRecorder> self(this);
    if (lastSend_) {
        auto last = lastSend_;
        auto delivered = last->done.wait();
        co_await delivered;
    }
    if (!self) {
        co_return;
    }
    auto paused = wait(deps_.continuousTimers, std::chrono::seconds(2), task->stop.get_token());
    co_await paused;
    if (self && stillGoingAskedAt_ == askedAt && state_ == State::recording) {
        setDeliveryError(DeliveryError{recording->id, unanswered});
        stop("unanswered");
    }
}

void MeetingRecorder::askWhilePaused(std::shared_ptr<Recording> recording) {
    pausedCheck_ = newTask();
    pausedCheckTask(std::move(recording), pausedCheck_);
}

identity::AppTask<void> MeetingRecorder::pausedCheckTask(std::shared_ptr<Recording> recording,
                                                         std::shared_ptr<RecorderTask> task) {
    CallTaskFinishes finishes{task};
    QPointer<MeetingRecorder> self(this);
    const auto stop = task->stop.get_token();
    for (;;) {
        auto quiet = wait(deps_.continuousTimers, std::chrono::seconds(900), stop);
        if (!co_await quiet) {
            co_return;
        }
        // Shown once it can be.
        for (;;) {
            if (!self || state_ != State::paused || recording_ != recording) {
                co_return;
            }
            if (askStillGoing && askStillGoing(recording->id)) {
                break;
            }
            auto again = wait(deps_.continuousTimers, std::chrono::seconds(30), stop);
            if (!co_await again) {
                co_return;
            }
        }
        const auto asked = now();
        setStillGoingAskedAt(asked);
        // The answer is awaited on the suspending clock: time asleep gives nobody a chance.
        auto answer = wait(deps_.suspendingTimers, std::chrono::seconds(60), stop);
        if (!co_await answer || !self) {
            co_return;
        }
        if (stillGoingAskedAt_ == asked && state_ == State::paused && !isStarting_) {
            setDeliveryError(DeliveryError{recording->id, unanswered});
            this->stop("unanswered");
            co_return;
        }
    }
}

void MeetingRecorder::endIfSilent() {
    if (state_ != State::recording || !recording_ || recording_->inPerson || !capture_) {
        return;
    }
    if (seconds(capture_->lastAudibleAt()) >= silenceTimeout) {
        setStoppedThisCall(true);
        stop("silence");
    }
}

// ---- reading the mute state ----

void MeetingRecorder::readMute() {
    if (!promptsEnabled() && (!recording_ || recording_->inPerson)) {
        return;
    }
    stopReadingMute();
    MeetingMuteReader::Dependencies d;
    d.accessibility = deps_.accessibility;
    d.clock = deps_.clock;
    d.home = home_;
    muteReader_ = MeetingMuteReader::make(std::move(d));
    muteCallers_ = call_->callers();
    muteTask_ = newTask();
    muteLoop(muteReader_, muteTask_);
}

identity::AppTask<void> MeetingRecorder::muteLoop(std::shared_ptr<MeetingMuteReader> reader,
                                                  std::shared_ptr<RecorderTask> task) {
    CallTaskFinishes finishes{task};
    QPointer<MeetingRecorder> self(this);
    const auto stop = task->stop.get_token();
    while (self && !stop.stop_requested()) {
        if (call_->isActive()) {
            auto find = [apps = deps_.apps, callers = call_->callers()] {
                const auto pids = apps ? apps->pids(callers) : std::vector<std::int32_t>{};
                return std::vector<ProcessID>(pids.begin(), pids.end());
            };
            AudioWork work(audioWork_);
            auto reading = reader->isMuted(std::move(find));
            const auto answer = co_await reading;
            if (!self || stop.stop_requested()) {
                co_return;
            }
            if (muteReader_ == reader) {
                muted_ = answer;
            }
        }
        updateMicrophone();
        endIfSilent();
        if (capture_ && recording_ && !recording_->inPerson && recording_->segmentStartedAt) {
            const bool heard = capture_->callHeard();
            setCallAudioNote(!heard && seconds(*recording_->segmentStartedAt) > callAudioGrace
                                 ? std::optional<std::string>(callAudioUnheard)
                                 : std::nullopt);
        }
        auto waited = wait(deps_.continuousTimers, std::chrono::seconds(1), stop);
        co_await waited;
    }
}

} // namespace torvane::meetings

// Chunk delivery: the rotation loop, the capture's stop callback, the requests built from the
// chunk files, and their delivery in order with retries and the report of a gap.

#include "Torvane/meetings/MeetingRecorder.h"
#include "Torvane/runtime/RuntimeCalls.h"

#include <QByteArray>
#include <QFile>
#include <QPointer>
#include <QUuid>
#include <algorithm>
#include <cmath>

namespace torvane::meetings {

namespace {

struct DeliveryFinishes {
    std::shared_ptr<RecorderTask> task;
    ~DeliveryFinishes() {
        if (task) {
            task->done.open();
        }
    }
};

std::string chunkID() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString();
}

std::int64_t roundedMilliseconds(double ms) {
    return std::int64_t(std::llround(ms));
}

// One stream of a request: the whole file in Base64; none when the file cannot be read.
std::optional<MeetingRecorder::StreamAudio> streamOf(const MeetingAudioChunk& chunk) {
    QFile file(QString::fromStdString(chunk.url.string()));
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        return std::nullopt;
    }
    MeetingRecorder::StreamAudio audio;
    const std::string_view read(bytes.constData(), std::size_t(bytes.size()));
    audio.base64.resize(base64Size(read.size()));
    base64Into(audio.base64.data(), read);
    audio.durationMs = roundedMilliseconds(chunk.duration * 1000.0);
    audio.startedAtMs =
        roundedMilliseconds(double(chunk.startedAt.time_since_epoch().count()) / 1000.0);
    return audio;
}

// The request with each stream of `audio` in place, its audio left empty.
contracts::MeetingTranscribeParameters withoutAudio(contracts::MeetingTranscribeParameters request,
                                                    const MeetingRecorder::ChunkAudio& audio) {
    for (auto [field, stream] :
         {std::pair{&request.mic, &audio.mic}, std::pair{&request.system, &audio.system}}) {
        if (*stream) {
            *field = contracts::MeetingAudio{std::string(), (*stream)->durationMs,
                                             (*stream)->startedAtMs};
        }
    }
    return request;
}

} // namespace

MeetingRecorder::ChunkAudio MeetingRecorder::audioOf(const MeetingAudioCapture::Slices& slices) {
    ChunkAudio out;
    if (slices.mic) {
        out.mic = streamOf(*slices.mic);
        out.unreadable = !out.mic;
    }
    if (slices.system) {
        out.system = streamOf(*slices.system);
        out.unreadable = out.unreadable || !out.system;
    }
    return out;
}

runtime::JSONValue MeetingRecorder::encoded(const contracts::MeetingTranscribeParameters& request,
                                            ChunkAudio audio) {
    auto tree = contracts::encode(withoutAudio(request, audio));
    auto& members = tree.as_object();
    for (auto [key, stream] : {std::pair{"mic", &audio.mic}, std::pair{"system", &audio.system}}) {
        if (*stream) {
            members.at(key).as_object()["audio"] = std::move((*stream)->base64);
        }
    }
    return runtime::JSONValue::fromJSON(std::move(tree));
}

contracts::MeetingTranscribeParameters
MeetingRecorder::gapReport(contracts::MeetingTranscribeParameters failed) {
    std::optional<std::int64_t> from;
    std::optional<std::int64_t> to;
    for (const auto* audio : {&failed.mic, &failed.system}) {
        if (*audio) {
            const auto start = (*audio)->startedAtMs;
            const auto end = start + (*audio)->durationMs;
            from = from ? std::min(*from, start) : start;
            to = to ? std::max(*to, end) : end;
        }
    }
    if (from) {
        failed.partial = true;
    }
    failed.mic.reset();
    failed.system.reset();
    failed.missingStartedAtMs = from;
    failed.missingEndedAtMs = to;
    return failed;
}
identity::AppTask<void> MeetingRecorder::rotationLoop(std::shared_ptr<RecorderTask> task) {
    DeliveryFinishes finishes{task};
    QPointer<MeetingRecorder> self(this);
    for (;;) {
        auto waited = wait(deps_.continuousTimers, chunkDuration, task->stop.get_token());
        if (!co_await waited || !self) {
            co_return;
        }
        const auto capture = capture_;
        const auto recording = recording_;
        if (!capture || !recording) {
            co_return;
        }
        const auto session = sessionGeneration_;
        std::optional<AudioWork> work;
        work.emplace(audioWork_);
        auto rotated = capture->rotate();
        auto period = co_await rotated;
        work.reset();
        if (!self || self->sessionGeneration_ != session) {
            discard(period.slices);
            co_return;
        }
        if (period.lost) {
            recording->lostAudio = true;
        }
        send(period.slices, recording, false);
        askIfStillGoing();
    }
}

void MeetingRecorder::captureStopped(std::int64_t generation, const std::string&) {
    if (captureGeneration_ != generation) {
        return; // an older capture's
    }
    if (recording_) {
        recording_->lostAudio = true;
    }
    stop("capture_error");
}

void MeetingRecorder::send(const std::optional<Slices>& slices,
                           const std::shared_ptr<Recording>& recording, bool ends) {
    const bool hasMic = slices && slices->mic;
    const bool hasSystem = slices && slices->system;
    if (!hasMic && !hasSystem && !ends) {
        return;
    }
    auto audio = slices ? audioOf(*slices) : ChunkAudio{};
    if (audio.unreadable) {
        recording->lostAudio = true;
        fail(recording, unreadableAudio);
    }
    contracts::MeetingTranscribeParameters p;
    p.chunkId = chunkID();
    if (ends) {
        p.ends = true;
    }
    if (recording->inPerson) {
        p.inPerson = true;
    }
    if (recording->micUnreadable) {
        p.micUnreadable = true;
    }
    if (recording->lostAudio) {
        p.partial = true;
    }
    p.recordingId = recording->id;
    p.sequence = recording->nextSequence++;
    // Kept without its audio: the report of a gap needs only its times.
    p = withoutAudio(std::move(p), audio);
    auto request = encoded(p, std::move(audio));
    // Each request tells what happened since the one before.
    recording->lostAudio = false;
    recording->micUnreadable = false;
    enqueue(std::move(p), std::move(request), recording);
    // The audio now lives in the queued request alone.
    if (slices) {
        discard(*slices);
    }
}

void MeetingRecorder::enqueue(contracts::MeetingTranscribeParameters parameters,
                              runtime::JSONValue encoded,
                              const std::shared_ptr<Recording>& recording) {
    auto previous = lastSend_;
    const auto session = sessionGeneration_;
    changeUnsent(recording->id, +1);
    auto task = newTask();
    lastSend_ = task;
    deliver(std::move(parameters), std::move(encoded), recording->id, std::move(previous), session,
            std::move(task));
}

identity::AppTask<void> MeetingRecorder::deliver(contracts::MeetingTranscribeParameters parameters,
                                                 runtime::JSONValue encoded,
                                                 std::string recordingID, TaskHandle previous,
                                                 std::int64_t generation,
                                                 std::shared_ptr<RecorderTask> task) {
    DeliveryFinishes finishes{task};
    QPointer<MeetingRecorder> self(this);
    // One request at a time, in the order they were queued, whatever their recording.
    if (previous) {
        auto before = previous->done.wait();
        co_await before;
    }
    auto current = [&] {
        return self && self->sessionGeneration_ == generation && !task->stop.stop_requested();
    };
    if (current()) {
        const double deadline = deps_.clock->uptime() + deliveryWindow;
        for (int attempt = 0;; ++attempt) {
            if (!current()) {
                break;
            }
            bool delivered = false;
            try {
                auto sending = runtime::RuntimeCalls::meetingTranscribe(
                    runtime_, encoded, runtime::RuntimeCalls::MeetingTranscribeContent::audio);
                co_await sending;
                delivered = true;
            } catch (...) {
                // Reported by the link; retried below.
            }
            if (!self || delivered) {
                break;
            }
            if (recording_ && recording_->id == recordingID && state_ == State::recording) {
                // A host that answers, even with a failure, is a sign of the meeting's life.
                clearStillGoing();
                notQuietAt_ = now();
            }
            const double delay = std::min(std::pow(2.0, attempt), 30.0);
            if (deps_.clock->uptime() + delay >= deadline) {
                // A failure that outlived a reset belongs to a recording the reset dropped: it
                // tells the next user nothing.
                if (sessionGeneration_ == generation) {
                    setDeliveryError(DeliveryError{recordingID, untranscribedAudio});
                    try {
                        auto reporting = runtime::RuntimeCalls::meetingTranscribe(
                            runtime_, gapReport(parameters),
                            runtime::RuntimeCalls::MeetingTranscribeContent::missingAudio);
                        co_await reporting;
                    } catch (...) {
                    }
                }
                break;
            }
            auto waited =
                wait(deps_.continuousTimers, std::chrono::milliseconds(std::llround(delay * 1000)),
                     task->stop.get_token());
            co_await waited;
        }
    }
    if (self) {
        self->sent(recordingID);
    }
}

void MeetingRecorder::fail(const std::shared_ptr<Recording>& recording, const std::string& text) {
    setDeliveryError(DeliveryError{recording->id, text});
    if (recording == recording_) {
        stop("capture_error");
    }
}

void MeetingRecorder::track(const std::string& event, identity::Properties properties) {
    if (!recording_ || !deps_.analytics) {
        return;
    }
    properties["recordingId"] = recording_->id;
    deps_.analytics->capture(event, properties);
}

} // namespace torvane::meetings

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
#include <filesystem>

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
        auto waited = wait(deps_.continuousTimers, deps_.chunkDuration, task->stop.get_token());
        if (!co_await waited || !self) {
            co_return;
        }
        const auto capture = capture_;
        const auto recording = recording_;
        if (!capture || !recording) {
            co_return;
        }
        markMuteUnreadable();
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

void QueuedRequest::dropFiles() {
    for (auto* chunk : {&files.mic, &files.system}) {
        if (*chunk) {
            std::error_code ec;
            std::filesystem::remove((*chunk)->url, ec);
            chunk->reset();
        }
    }
}

std::size_t MeetingRecorder::waitingRequests() const {
    return waiting_.size();
}

void MeetingRecorder::send(const std::optional<Slices>& slices,
                           const std::shared_ptr<Recording>& recording, bool ends) {
    const bool hasMic = slices && slices->mic;
    const bool hasSystem = slices && slices->system;
    if (!hasMic && !hasSystem && !ends) {
        return;
    }
    auto request = std::make_shared<QueuedRequest>();
    request->recordingID = recording->id;
    // The files stay where they are until the request's turn; one that cannot be read now is
    // left out at once.
    bool unreadable = false;
    if (slices) {
        for (auto [kept, chunk] : {std::pair{&request->files.mic, &slices->mic},
                                   std::pair{&request->files.system, &slices->system}}) {
            if (!*chunk) {
                continue;
            }
            if (QFile(QString::fromStdString((*chunk)->url.string())).open(QIODevice::ReadOnly)) {
                *kept = *chunk;
            } else {
                unreadable = true;
                discard(Slices{*chunk, std::nullopt});
            }
        }
    }
    if (unreadable) {
        recording->lostAudio = true;
        fail(recording, unreadableAudio);
    }
    contracts::MeetingTranscribeParameters& p = request->parameters;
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
    // Each stream's times, for the report of a gap; its audio is read in its turn.
    for (auto [field, chunk] :
         {std::pair{&p.mic, &request->files.mic}, std::pair{&p.system, &request->files.system}}) {
        if (*chunk) {
            *field = contracts::MeetingAudio{
                std::string(), roundedMilliseconds((*chunk)->duration * 1000.0),
                roundedMilliseconds(double((*chunk)->startedAt.time_since_epoch().count()) /
                                    1000.0)};
        }
    }
    // Each request tells what happened since the one before.
    recording->lostAudio = false;
    recording->micUnreadable = false;
    enqueue(std::move(request), recording);
}

void MeetingRecorder::enqueue(std::shared_ptr<QueuedRequest> request,
                              const std::shared_ptr<Recording>& recording) {
    auto previous = lastSend_;
    const auto session = sessionGeneration_;
    changeUnsent(recording->id, +1);
    auto task = newTask();
    lastSend_ = task;
    waiting_.push_back(request);
    overtakeWaiting();
    deliver(std::move(request), std::move(previous), session, std::move(task));
}

void MeetingRecorder::overtakeWaiting() {
    while (waiting_.size() > waitingLimit) {
        auto& request = *waiting_.front();
        // Its place and its number stay: the runtime learns of the gap in order.
        request.overtaken = true;
        request.dropFiles();
        setDeliveryError(DeliveryError{request.recordingID, untranscribedAudio});
        waiting_.pop_front();
    }
}

runtime::JSONValue MeetingRecorder::readAudio(QueuedRequest& request, std::size_t& bytes) {
    auto audio = audioOf(request.files);
    request.dropFiles();
    bytes = 0;
    for (const auto* stream : {&audio.mic, &audio.system}) {
        if (*stream) {
            bytes += (*stream)->base64.size();
        }
    }
    auto& p = request.parameters;
    if (audio.unreadable) {
        // A file that went while it waited: the request goes with what could be read.
        for (auto [field, stream] :
             {std::pair{&p.mic, &audio.mic}, std::pair{&p.system, &audio.system}}) {
            if (!*stream) {
                field->reset();
            }
        }
        p.partial = true;
        setDeliveryError(DeliveryError{request.recordingID, unreadableAudio});
        if (recording_ && recording_->id == request.recordingID) {
            stop("capture_error");
        }
    }
    return encoded(p, std::move(audio));
}

identity::AppTask<void> MeetingRecorder::deliver(std::shared_ptr<QueuedRequest> request,
                                                 TaskHandle previous, std::int64_t generation,
                                                 std::shared_ptr<RecorderTask> task) {
    DeliveryFinishes finishes{task};
    QPointer<MeetingRecorder> self(this);
    const std::string recordingID = request->recordingID;
    // One request at a time, in the order they were queued, whatever their recording.
    if (previous) {
        auto before = previous->done.wait();
        co_await before;
    }
    auto current = [&] {
        return self && self->sessionGeneration_ == generation && !task->stop.stop_requested();
    };
    if (self) {
        std::erase(waiting_, request);
    }
    if (current() && request->overtaken) {
        // Its audio went while it waited: the runtime hears of the gap, in its place.
        try {
            auto reporting = runtime::RuntimeCalls::meetingTranscribe(
                runtime_, gapReport(request->parameters),
                runtime::RuntimeCalls::MeetingTranscribeContent::missingAudio);
            co_await reporting;
        } catch (...) {
        }
    } else if (current()) {
        std::size_t held = 0;
        auto encoded = readAudio(*request, held);
        audioInMemory_ += held;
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
                            runtime_, gapReport(request->parameters),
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
        if (self) {
            audioInMemory_ -= held;
        }
    }
    // The files of a request dropped by a reset go with it.
    request->dropFiles();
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

#include "Torvane/meetings/MeetingAudioCapture.h"

#include "Torvane/meetings/CallAudioMixer.h"
#include "Torvane/meetings/CallDetector.h"

#include <QLoggingCategory>
#include <cmath>
#include <map>
#include <set>

Q_LOGGING_CATEGORY(meetingLog, "torvane.meetings")

namespace torvane::meetings {

using platform::audio::RecordBuffer;
using platform::audio::RecordCallbacks;
using platform::audio::RecordStream;
using platform::audio::RecordTarget;
using platform::audio::ServerState;
using platform::audio::SoundServer;
using platform::audio::SoundServerError;
using platform::audio::Stream;

namespace {

std::int64_t microsecondsOf(Instant t) {
    return t.time_since_epoch().count();
}

} // namespace

// The call apps' own playback: one record stream per playback stream of the callers' clients,
// on its sink's monitor (the app's stream is never moved, so its routing and volume stay),
// summed into one timeline. It follows the call as the server's events tell: a playback that
// appears is taken at once, one that moves to another sink is taken again there, one that goes
// is dropped. Playback of an excluded app is never taken, and its time, like the time in which
// none of the callers plays, counts as delivered: there was nothing to take.
//
// Everything but construction, follow() and stop() runs on the server thread; those three run
// on the capture's control queue and touch the rest only inside the server's exclusion.
class CallAudioTap {
public:
    using Emit = CallAudioMixer::Emit;

    CallAudioTap(std::vector<std::string> callers, SoundServer& server,
                 std::function<bool(const std::string&)> excluded, Emit onBuffer)
        : callers_(std::move(callers))
        , server_(server)
        , excluded_(std::move(excluded))
        , onBuffer_(std::move(onBuffer)) {
        const auto state = server_.state();
        if (clientsOf(state).empty()) {
            throw MeetingAudioCaptureError::callAudio(0);
        }
        std::optional<SoundServerError> refused;
        server_.run([&] {
            sliceStart_ = server_.hostTime();
            quietSince_ = sliceStart_;
            refused = reconcile(state);
        });
        if (refused) {
            stop();
            throw MeetingAudioCaptureError::callAudio(refused->code());
        }
        observer_ = server_.observe([this] { reconcile(server_.state()); });
    }

    ~CallAudioTap() { stop(); }

    // The period that just ended lost audio: what was delivered (or had nothing to deliver)
    // falls more than the allowance short of the time that passed.
    bool follow() {
        bool lost = false;
        server_.run([&] {
            reconcile(server_.state());
            const double now = server_.hostTime();
            if (!playing_) {
                quiet_ += now - quietSince_;
                quietSince_ = now;
            }
            const double elapsed = now - sliceStart_;
            lost = delivered_ + quiet_ < elapsed - MeetingAudioCapture::lossAllowance;
            delivered_ = 0;
            quiet_ = 0;
            sliceStart_ = now;
        });
        return lost;
    }

    // Ends every record stream and hands on what the mixer held; a second call does nothing.
    void stop() {
        if (observer_) {
            server_.unobserve(*observer_);
            observer_.reset();
        }
        std::map<std::uint32_t, Tapped> ended;
        server_.run([&] {
            mixer_.flush(handOn());
            ended.swap(tapped_);
            alive_.reset();
        });
        ended.clear();
    }

private:
    struct Tapped {
        std::uint32_t sink = 0;
        std::unique_ptr<RecordStream> stream;
        bool dead = false;
    };

    std::set<std::uint32_t> clientsOf(const ServerState& state) const {
        std::set<std::uint32_t> out;
        for (const auto& c : state.clients) {
            if (c.identifier.empty()) {
                continue;
            }
            for (const auto& caller : callers_) {
                if (sameApp(caller, c.identifier)) {
                    out.insert(c.index);
                }
            }
        }
        return out;
    }

    Emit handOn() {
        return [this](const float* samples, std::size_t frames, double hostTime) {
            delivered_ += double(frames) / SoundServer::recordRate;
            onBuffer_(samples, frames, hostTime);
        };
    }

    // Server thread: takes the callers' playback as it is now. The first refusal of the
    // server, when one came.
    std::optional<SoundServerError> reconcile(const ServerState& state) {
        if (auto current = clientsOf(state); !current.empty()) {
            clients_ = std::move(current);
        }
        // Only when every caller has gone do the clients stay as they were.
        std::map<std::uint32_t, std::uint32_t> wanted; // playback stream -> its sink
        bool playing = false;
        for (const auto& s : state.streams) {
            if (s.kind != Stream::Kind::playback || !s.client || !clients_.count(*s.client)) {
                continue;
            }
            const auto* client = state.client(*s.client);
            if (!client || (excluded_ && excluded_(client->identifier))) {
                continue;
            }
            wanted[s.index] = s.device;
            playing = playing || s.running;
        }
        for (auto it = tapped_.begin(); it != tapped_.end();) {
            auto want = wanted.find(it->first);
            if (want == wanted.end() || want->second != it->second.sink || it->second.dead) {
                mixer_.remove(it->first);
                it = tapped_.erase(it);
            } else {
                ++it;
            }
        }
        std::optional<SoundServerError> refused;
        for (const auto& [index, sink] : wanted) {
            if (tapped_.count(index)) {
                continue;
            }
            try {
                auto stream =
                    server_.record(RecordTarget::playbackOf(index, sink), callbacksFor(index));
                tapped_[index] = Tapped{sink, std::move(stream), false};
            } catch (const SoundServerError& e) {
                if (!refused) {
                    refused = e;
                }
            }
        }
        const double now = server_.hostTime();
        if (playing && !playing_) {
            quiet_ += now - quietSince_;
        } else if (!playing && playing_) {
            quietSince_ = now;
        }
        playing_ = playing;
        return refused;
    }

    RecordCallbacks callbacksFor(std::uint32_t index) {
        RecordCallbacks callbacks;
        callbacks.buffer = [this, index](const RecordBuffer& b) {
            mixer_.add(index, b.samples, b.frames, b.hostTime, handOn());
        };
        callbacks.ended = [this, index](const SoundServerError&) {
            // Taken again at the next change or check, outside the stream's own callback.
            if (auto it = tapped_.find(index); it != tapped_.end()) {
                it->second.dead = true;
            }
            std::weak_ptr<int> alive = alive_;
            server_.post([this, alive] {
                if (!alive.expired()) {
                    reconcile(server_.state());
                }
            });
        };
        return callbacks;
    }

    std::vector<std::string> callers_;
    SoundServer& server_;
    std::function<bool(const std::string&)> excluded_;
    Emit onBuffer_;
    std::optional<SoundServer::ObserverID> observer_;
    // Work posted to the server thread runs only while this lives; stop() ends it there.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    // Server thread.
    std::set<std::uint32_t> clients_;
    std::map<std::uint32_t, Tapped> tapped_;
    CallAudioMixer mixer_;
    double delivered_ = 0;
    double quiet_ = 0;
    double quietSince_ = 0;
    double sliceStart_ = 0;
    bool playing_ = false;
};

std::shared_ptr<MeetingAudioCapture>
MeetingAudioCapture::make(std::vector<std::string> callers, bool inPerson,
                          std::function<void(std::string)> onStop, Dependencies dependencies) {
    return std::shared_ptr<MeetingAudioCapture>(new MeetingAudioCapture(
        std::move(callers), inPerson, std::move(onStop), std::move(dependencies)));
}

MeetingAudioCapture::MeetingAudioCapture(std::vector<std::string> callers, bool inPerson,
                                         std::function<void(std::string)> onStop,
                                         Dependencies dependencies)
    : callers_(inPerson ? std::vector<std::string>{} : std::move(callers))
    , inPerson_(inPerson)
    , onStop_(std::move(onStop))
    , deps_(std::move(dependencies))
    , mic_("mic", *deps_.folder,
           WriterClocks{[s = deps_.server] { return s->hostTime(); }, deps_.wall})
    , system_("system", *deps_.folder,
              WriterClocks{[s = deps_.server] { return s->hostTime(); }, deps_.wall})
    , lastAudible_(microsecondsOf(deps_.wall())) {}

MeetingAudioCapture::~MeetingAudioCapture() {
    // Normally stopped already; a capture dropped without a stop ends its streams here, before
    // the writers they feed go.
    if (!holdsStreams_.load()) {
        return;
    }
    std::unique_ptr<RecordStream> stream;
    std::unique_ptr<CallAudioTap> tap;
    deps_.server->run([&] {
        stream = std::move(stream_);
        tap = std::move(tap_);
    });
    tap.reset();
    stream.reset();
}

Instant MeetingAudioCapture::lastAudibleAt() const {
    return Instant(std::chrono::microseconds(lastAudible_.load()));
}

void MeetingAudioCapture::setMicOpen(bool open) {
    micOpen_.store(open);
}

void MeetingAudioCapture::heard() {
    lastAudible_.store(microsecondsOf(deps_.wall()));
}

void MeetingAudioCapture::drop(const char* stream, double seconds, const std::string& error) {
    if (dropped_ == 0) {
        qCInfo(meetingLog).noquote()
            << QStringLiteral("[meeting] dropped %1 audio: %2")
                   .arg(QLatin1String(stream), QString::fromStdString(error));
    }
    dropped_ += std::isfinite(seconds) ? seconds : 0;
}

void MeetingAudioCapture::micBuffer(const RecordBuffer& b) {
    const bool silenced = !micOpen_.load();
    try {
        if (mic_.append(b.samples, b.frames, b.channels, b.rate, b.hostTime, silenced)) {
            heard();
        }
    } catch (const std::exception& e) {
        drop("mic", b.rate > 0 ? double(b.frames) / b.rate : 0, e.what());
    }
}

void MeetingAudioCapture::callBuffer(const float* samples, std::size_t frames, double hostTime) {
    try {
        if (system_.append(samples, frames, 1, SoundServer::recordRate, hostTime, false)) {
            heard();
            heardCall_.store(true);
        }
    } catch (const std::exception& e) {
        drop("system", double(frames) / SoundServer::recordRate, e.what());
    }
}

MeetingAudioCapture::Period MeetingAudioCapture::finish() {
    Period p;
    p.slices.mic = mic_.finish();
    p.slices.system = system_.finish();
    p.lost = dropped_ > lossAllowance;
    dropped_ = 0;
    return p;
}

QCoro::Task<void> MeetingAudioCapture::start() {
    auto self = shared_from_this();
    runtime::OffThread<void> started(
        [self](std::function<void()> work) { self->control_.submit(std::move(work)); }, deps_.home,
        [self] {
            auto& server = *self->deps_.server;
            const auto state = server.state();
            if (!state.connected || !state.microphone()) {
                throw MeetingAudioCaptureError::noCaptureSource();
            }
            std::unique_ptr<CallAudioTap> tap;
            if (!self->inPerson_) {
                tap = std::make_unique<CallAudioTap>(
                    self->callers_, server, self->deps_.excluded,
                    [raw = self.get()](const float* s, std::size_t n, double at) {
                        raw->callBuffer(s, n, at);
                    });
            }
            RecordCallbacks callbacks;
            callbacks.buffer = [raw = self.get()](const RecordBuffer& b) { raw->micBuffer(b); };
            std::weak_ptr<MeetingAudioCapture> weak = self;
            callbacks.ended = [weak](const SoundServerError& error) {
                if (auto capture = weak.lock(); capture && capture->onStop_) {
                    capture->onStop_(error.what());
                }
            };
            auto stream = server.record(RecordTarget::microphoneSource(), std::move(callbacks));
            if (auto failed = stream->waitUntilStarted()) {
                stream.reset();
                tap.reset();
                throw *failed;
            }
            server.run([&] {
                self->stream_ = std::move(stream);
                self->tap_ = std::move(tap);
                self->holdsStreams_.store(true);
            });
        });
    co_await started;
}

QCoro::Task<MeetingAudioCapture::Period> MeetingAudioCapture::rotate() {
    auto self = shared_from_this();
    runtime::OffThread<Period> rotated(
        [self](std::function<void()> work) { self->control_.submit(std::move(work)); }, deps_.home,
        [self] {
            auto& server = *self->deps_.server;
            CallAudioTap* tap = nullptr;
            server.run([&] { tap = self->tap_.get(); });
            // The tap is only taken away by stop(), which runs on this same queue.
            const bool tapLost = tap && tap->follow();
            Period p;
            server.run([&] { p = self->finish(); });
            p.lost = p.lost || tapLost;
            return p;
        });
    co_return co_await rotated;
}

QCoro::Task<MeetingAudioCapture::Period> MeetingAudioCapture::stop() {
    auto self = shared_from_this();
    runtime::OffThread<Period> stopped(
        [self](std::function<void()> work) { self->control_.submit(std::move(work)); }, deps_.home,
        [self] {
            auto& server = *self->deps_.server;
            std::unique_ptr<RecordStream> stream;
            std::unique_ptr<CallAudioTap> tap;
            server.run([&] {
                stream = std::move(self->stream_);
                tap = std::move(self->tap_);
                self->stopped_ = true;
                self->holdsStreams_.store(false);
            });
            // The tap hands on what it held as it stops; microphone buffers that come before
            // the stream has closed still belong to the last chunk.
            tap.reset();
            stream.reset();
            Period p;
            server.run([&] { p = self->finish(); });
            return p;
        });
    co_return co_await stopped;
}

} // namespace torvane::meetings

#pragma once
// A sound server set by a test: its clients, streams, sources and sinks, the host clock, and
// the buffers its record streams deliver. Its server thread is a worker of its own, so the code
// above it meets the same threads as on the real server; `drain` waits until that thread has
// nothing left to do, so a test reads results without sleeping.

#include "platform/audio/SoundServer.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

namespace torvane::platform::audio {

class SimulatedSoundServer final : public SoundServer {
public:
    // One record stream the code under test opened, as the test sees it.
    struct Opened {
        std::uint64_t id = 0;
        RecordTarget target;
        bool closed = false;
    };

    SimulatedSoundServer();
    ~SimulatedSoundServer() override;

    // ---- the server's state ----
    // Replaces the state (its revision is counted here), names its clients and tells the
    // observers, on the server thread; returns once they have been told.
    void setState(ServerState state);
    ServerState edit(const std::function<void(ServerState&)>& change);
    // The usual picture: connected, a microphone and speakers, no clients.
    static ServerState basic();
    void setHostTime(double seconds);
    void advanceHostTime(double seconds);
    // The next record() calls fail at once with this error.
    void refuseRecords(std::optional<SoundServerError> error);
    // The next record streams fail when started (waitUntilStarted) with this error.
    void failStarts(std::optional<SoundServerError> error);
    // Stands for a server that can never record (a missing module), with this reason.
    void setUnavailable(std::string reason);

    // ---- record streams ----
    std::vector<Opened> opened() const;
    // Delivers frames (interleaved) to an open stream, on the server thread; returns once
    // delivered. False when the stream is closed or unknown.
    bool deliver(std::uint64_t stream, const std::vector<float>& samples, int channels, int rate,
                 double hostTime);
    // Ends an open stream as the server would when its source goes.
    void end(std::uint64_t stream, const SoundServerError& error);
    // Waits until the server thread is idle.
    void drain();
    // How many times `thread` waited for the server thread (run).
    std::uint64_t waitsBy(std::thread::id thread) const;

    // SoundServer
    ServerState state() const override;
    ObserverID observe(std::function<void()> changed) override;
    void unobserve(ObserverID id) override;
    void setNamer(Namer namer) override;
    void post(std::function<void()> work) override;
    void run(const std::function<void()>& work) override;
    bool onServerThread() const override;
    double hostTime() const override;
    std::unique_ptr<RecordStream> record(const RecordTarget& target,
                                         RecordCallbacks callbacks) override;
    std::string unavailableReason() const override;

private:
    class Handle;
    struct Live {
        RecordTarget target;
        RecordCallbacks callbacks;
        bool closed = false;
    };
    void loop();
    void notify();
    void close(std::uint64_t id);

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<std::function<void()>> work_;
    bool busy_ = false;
    bool stopping_ = false;

    ServerState state_;
    Namer namer_;
    double hostTime_ = 100.0;
    std::optional<SoundServerError> refuse_;
    std::optional<SoundServerError> failStart_;
    std::string unavailable_;
    std::map<ObserverID, std::function<void()>> observers_;
    ObserverID nextObserver_ = 0;
    std::map<std::uint64_t, Live> streams_;
    std::uint64_t nextStream_ = 0;
    std::map<std::thread::id, std::uint64_t> waits_;
    std::thread thread_;
};

} // namespace torvane::platform::audio

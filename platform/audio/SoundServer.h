#pragma once
// The sound server as the app sees it: which programs use audio right now (their clients, and
// the streams they record or play), whether there is anything to record from, and record streams
// of the default source or of one program's playback.
//
// On Linux the server is PulseAudio, or PipeWire through its PulseAudio service; both speak the
// same protocol, and the libpulse backend serves either. A backend keeps its picture of the
// server current from the server's own events, so reading it never waits for the server.
//
// Threads: every backend has one thread of its own, the server thread. Observers, buffers and
// stream endings are called there, one at a time, in the order the server sent them. Work
// handed to `post` runs there too, and `run` waits until its work has run there (or, for a
// backend whose thread is a loop with a lock, runs it under that lock, which excludes the
// thread's own work just as well). Recording callbacks may therefore touch state that only the
// server thread touches, without locks.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace torvane::platform::audio {

// What the server says of the program behind a client.
struct ClientFacts {
    // The client's process and the program it says it runs. A sandboxed client gives the
    // process id of its own namespace, which is no process of ours.
    std::optional<std::int32_t> pid;
    std::string binary;
    // The app's id as the sandbox's portal gives it (PipeWire), and as the client names itself.
    std::string portalAppID;
    std::string applicationID;
    std::string applicationName;

    friend bool operator==(const ClientFacts&, const ClientFacts&) = default;
};

// One client of the server.
struct Client {
    std::uint32_t index = 0;
    ClientFacts facts;
    // The app's identifier in lower case, as the namer gave it; empty when it gave none.
    std::string identifier;

    friend bool operator==(const Client&, const Client&) = default;
};

// One stream of a client: a capture stream (recording from a source) or a playback stream
// (playing to a sink).
struct Stream {
    enum class Kind { capture, playback };
    Kind kind = Kind::capture;
    std::uint32_t index = 0;
    // None for a stream of the server's own modules.
    std::optional<std::uint32_t> client;
    // Not corked: the stream moves audio now.
    bool running = false;
    // The source a capture stream records from, the sink a playback stream plays to.
    std::uint32_t device = 0;

    friend bool operator==(const Stream&, const Stream&) = default;
};

struct Source {
    std::uint32_t index = 0;
    std::string name;
    // The monitor of a sink: it only gives back what the computer itself plays.
    bool monitor = false;
    friend bool operator==(const Source&, const Source&) = default;
};

struct Sink {
    std::uint32_t index = 0;
    std::string name;
    std::string monitorSource;
    friend bool operator==(const Sink&, const Sink&) = default;
};

struct ServerState {
    // Whether the server answers this process (a lost server keeps being looked for).
    bool connected = false;
    std::vector<Client> clients;
    std::vector<Stream> streams;
    std::vector<Source> sources;
    std::vector<Sink> sinks;
    std::string defaultSource;
    std::string defaultSink;
    // Counts the changes seen; equal revisions are equal states.
    std::uint64_t revision = 0;

    const Client* client(std::uint32_t index) const;
    const Sink* sink(std::uint32_t index) const;
    const Source* source(std::uint32_t index) const;
    // Whether the server offers a source that is not a monitor: something to record from.
    bool givesCaptureSource() const;
    // The source a microphone stream records: the default one when it is no monitor, else the
    // first source that is not one; none when there is none.
    const Source* microphone() const;
    // Whether some capture stream of a client records from a source that is not a monitor.
    bool inputRunning() const;
};

// A failure of the server: its error number and its text.
class SoundServerError : public std::runtime_error {
public:
    SoundServerError(int code, const std::string& text)
        : std::runtime_error(text)
        , code_(code) {}
    int code() const { return code_; }

private:
    int code_;
};

// One delivery of a record stream: interleaved 32-bit float frames of the stream's format,
// valid only during the call. `hostTime` is the moment of its first frame, in seconds of the
// server's host clock.
struct RecordBuffer {
    const float* samples = nullptr;
    std::size_t frames = 0;
    int channels = 1;
    int rate = 48000;
    double hostTime = 0;
};

// What a record stream takes: the default source (the microphone), or what one playback
// stream plays, taken from its sink's monitor without moving the stream or touching its
// volume.
struct RecordTarget {
    enum class Kind { microphone, playback };
    Kind kind = Kind::microphone;
    // The playback stream and the sink it plays to.
    std::uint32_t stream = 0;
    std::uint32_t sink = 0;

    static RecordTarget microphoneSource() { return {}; }
    static RecordTarget playbackOf(std::uint32_t stream, std::uint32_t sink) {
        return {Kind::playback, stream, sink};
    }
    friend bool operator==(const RecordTarget&, const RecordTarget&) = default;
};

// Called on the server thread.
struct RecordCallbacks {
    std::function<void(const RecordBuffer&)> buffer;
    // The stream ended without being closed (its source went, the server failed it).
    std::function<void(const SoundServerError&)> ended;
};

// A record stream of 48 kHz, one channel, 32-bit float. Destroying it closes it: no callback
// runs once the destructor has returned. It may be destroyed on any thread.
class RecordStream {
public:
    virtual ~RecordStream() = default;
    // Waits until the server has started the stream; the error when it could not. Never on the
    // server thread.
    virtual std::optional<SoundServerError> waitUntilStarted() = 0;
};

class SoundServer {
public:
    static constexpr int recordRate = 48000;

    using ObserverID = std::uint64_t;
    // Names a client's app: its identifier in lower case, or empty for none. Called on the
    // server thread, once for each new client and again when its facts change.
    using Namer = std::function<std::string(const ClientFacts&)>;

    virtual ~SoundServer() = default;

    // The server as last seen; never waits for it.
    virtual ServerState state() const = 0;
    // Tells `changed` after every change of the state, on the server thread.
    virtual ObserverID observe(std::function<void()> changed) = 0;
    // Once it returns, the observer is no longer called.
    virtual void unobserve(ObserverID id) = 0;
    // Names the clients from now on (and the clients known already, again).
    virtual void setNamer(Namer namer) = 0;

    // Runs `work` on the server thread later.
    virtual void post(std::function<void()> work) = 0;
    // Runs `work` alone with the server thread's work, and returns once it has run; on the
    // server thread it runs at once.
    virtual void run(const std::function<void()>& work) = 0;
    virtual bool onServerThread() const = 0;
    // Seconds of the host clock, the clock of the buffers' host times.
    virtual double hostTime() const = 0;

    // Opens a record stream; raises SoundServerError when the server refuses it at once. It
    // starts without waiting for the server; a later failure comes through `ended`.
    virtual std::unique_ptr<RecordStream> record(const RecordTarget& target,
                                                 RecordCallbacks callbacks) = 0;

    // Why this server can never record (its module is missing, say); empty when it can.
    virtual std::string unavailableReason() const { return {}; }
};

} // namespace torvane::platform::audio

#pragma once
// The session's sound server through libpulse lives in a module of its own
// (lib/torvane/libtorvane-sound.so beside the app's bin/), which the app does not link: libpulse
// and the sound file libraries it brings (libsndfile, FLAC, Vorbis, Opus, MP3) cost about 1 MB
// resident in every process that maps them, and a session that has not signed in follows no
// sound. `ModuleSoundServer` stands for the server and loads the module with the first call that
// needs it.

#include "platform/audio/SoundServer.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>

namespace torvane::platform::audio::module {

// What the module gives. `version` is `Functions::current` for a module built with this header.
struct Functions {
    static constexpr int current = 1;
    int version = 0;
    // The session's server, not yet connected (it connects with its first use).
    SoundServer* (*makeServer)() = nullptr;
    // Whether the session's server answers within `timeout` and lists a capture source.
    bool (*givesSource)(std::chrono::milliseconds timeout) = nullptr;
};

// The module's functions, loaded on the first call from the app's own folders; none when it
// cannot be loaded, with the reason in `why`. Safe from any thread.
const Functions* functions(std::string* why = nullptr);

// Where the module is looked for: lib/torvane beside the folder of the running program.
std::string modulePath();

} // namespace torvane::platform::audio::module

namespace torvane::platform::audio {

// The module's server, made with the first call that needs the server: the state, an observer,
// work for its thread, a stream. A namer given before is handed to it then. Without the module
// there is no server: the state is empty, work runs at once, and streams are refused.
class ModuleSoundServer final : public SoundServer {
public:
    ModuleSoundServer();
    ~ModuleSoundServer() override;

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
    // Loads the module to tell.
    std::string unavailableReason() const override;

private:
    // The server, made once; none without the module.
    SoundServer* server() const;

    mutable std::once_flag making_;
    mutable std::unique_ptr<SoundServer> server_;
    // Guards the namer and the server's publication in `made_`.
    mutable std::mutex namerMutex_;
    Namer namer_;
    mutable std::atomic<SoundServer*> made_{nullptr};
};

} // namespace torvane::platform::audio

// The module's one entry.
extern "C" const torvane::platform::audio::module::Functions* torvane_sound_module();

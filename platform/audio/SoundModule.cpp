#include "platform/audio/SoundModule.h"

#include "platform/appinfo/AppModule.h"

#include <QLoggingCategory>
#include <ctime>

Q_LOGGING_CATEGORY(lcSoundModule, "torvane.audio")

namespace torvane::platform::audio::module {

namespace {
constexpr std::string_view fileName = "libtorvane-sound.so";
} // namespace

std::string modulePath() {
    return appinfo::appModulePath(fileName);
}

const Functions* functions(std::string* why) {
    // Loaded once and kept: its server's thread runs as long as the process.
    static const auto loaded = appinfo::openAppModule<Functions>(
        fileName, "torvane_sound_module", "the sound module", [](const Functions& f) {
            return f.version == Functions::current && f.makeServer && f.givesSource;
        });
    // Said once, with the loader's reason: without the module nothing records.
    static const bool told = [] {
        if (!loaded.functions) {
            qCWarning(lcSoundModule).noquote()
                << "[audio] the sound module" << QString::fromStdString(modulePath())
                << "could not be loaded:" << QString::fromStdString(loaded.why)
                << "- meeting recording is unavailable";
        }
        return true;
    }();
    (void)told;
    if (why) {
        *why = loaded.why;
    }
    return loaded.functions;
}

} // namespace torvane::platform::audio::module

namespace torvane::platform::audio {

ModuleSoundServer::ModuleSoundServer() = default;

ModuleSoundServer::~ModuleSoundServer() = default;

SoundServer* ModuleSoundServer::server() const {
    std::call_once(making_, [this] {
        const auto* functions = module::functions();
        if (!functions) {
            return;
        }
        server_.reset(functions->makeServer());
        std::lock_guard guard(namerMutex_);
        if (server_ && namer_) {
            server_->setNamer(namer_);
        }
        made_ = server_.get();
    });
    return server_.get();
}

ServerState ModuleSoundServer::state() const {
    auto* s = server();
    return s ? s->state() : ServerState{};
}

SoundServer::ObserverID ModuleSoundServer::observe(std::function<void()> changed) {
    auto* s = server();
    return s ? s->observe(std::move(changed)) : 0;
}

void ModuleSoundServer::unobserve(ObserverID id) {
    if (auto* s = server()) {
        s->unobserve(id);
    }
}

void ModuleSoundServer::setNamer(Namer namer) {
    SoundServer* made = nullptr;
    {
        std::lock_guard guard(namerMutex_);
        namer_ = namer;
        made = made_;
    }
    // A server made already takes it now; one made later takes it as it is made.
    if (made) {
        made->setNamer(std::move(namer));
    }
}

void ModuleSoundServer::post(std::function<void()> work) {
    if (auto* s = server()) {
        s->post(std::move(work));
    }
}

void ModuleSoundServer::run(const std::function<void()>& work) {
    if (auto* s = server()) {
        s->run(work);
        return;
    }
    work();
}

bool ModuleSoundServer::onServerThread() const {
    auto* s = made_.load();
    return s && s->onServerThread();
}

double ModuleSoundServer::hostTime() const {
    // The server's clock: the monotonic one.
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

std::unique_ptr<RecordStream> ModuleSoundServer::record(const RecordTarget& target,
                                                        RecordCallbacks callbacks) {
    if (auto* s = server()) {
        return s->record(target, std::move(callbacks));
    }
    // libpulse's code of a refused connection, as its own server answers without a server.
    constexpr int connectionRefused = 6;
    throw SoundServerError(connectionRefused, "The sound server is not there.");
}

std::string ModuleSoundServer::unavailableReason() const {
    std::string why;
    if (module::functions(&why)) {
        return {};
    }
    return why.empty() ? "the sound module could not be loaded" : why;
}

} // namespace torvane::platform::audio

// The sound module's entry: the libpulse server and the capture source check, for the app that
// loads this module instead of linking libpulse.

#include "platform/audio/PulseSoundServer.h"
#include "platform/audio/SoundModule.h"
#include "platform/permissions/SoundSources.h"

namespace {

torvane::platform::audio::SoundServer* makeServer() {
    return new torvane::platform::audio::PulseSoundServer();
}

bool givesSource(std::chrono::milliseconds timeout) {
    return torvane::platform::permissions::soundServerGivesSource(timeout);
}

} // namespace

extern "C" __attribute__((visibility("default"))) const torvane::platform::audio::module::Functions*
torvane_sound_module() {
    static const torvane::platform::audio::module::Functions functions{
        torvane::platform::audio::module::Functions::current, makeServer, givesSource};
    return &functions;
}

#include "platform/audio/SoundServer.h"

#include <algorithm>

namespace torvane::platform::audio {

const Client* ServerState::client(std::uint32_t index) const {
    auto it = std::find_if(clients.begin(), clients.end(),
                           [&](const Client& c) { return c.index == index; });
    return it == clients.end() ? nullptr : &*it;
}

const Sink* ServerState::sink(std::uint32_t index) const {
    auto it =
        std::find_if(sinks.begin(), sinks.end(), [&](const Sink& s) { return s.index == index; });
    return it == sinks.end() ? nullptr : &*it;
}

const Source* ServerState::source(std::uint32_t index) const {
    auto it = std::find_if(sources.begin(), sources.end(),
                           [&](const Source& s) { return s.index == index; });
    return it == sources.end() ? nullptr : &*it;
}

bool ServerState::givesCaptureSource() const {
    return std::any_of(sources.begin(), sources.end(), [](const Source& s) { return !s.monitor; });
}

const Source* ServerState::microphone() const {
    auto named = std::find_if(sources.begin(), sources.end(),
                              [&](const Source& s) { return s.name == defaultSource; });
    if (named != sources.end() && !named->monitor) {
        return &*named;
    }
    auto first =
        std::find_if(sources.begin(), sources.end(), [](const Source& s) { return !s.monitor; });
    return first == sources.end() ? nullptr : &*first;
}

bool ServerState::inputRunning() const {
    return std::any_of(streams.begin(), streams.end(), [&](const Stream& s) {
        if (s.kind != Stream::Kind::capture || !s.running || !s.client) {
            return false;
        }
        const auto* from = source(s.device);
        return from && !from->monitor;
    });
}

} // namespace torvane::platform::audio

#pragma once
// The sound server as a microphone's gatekeeper: PulseAudio, or PipeWire through its PulseAudio
// service, which is what a Debian desktop runs. A process may record when the server answers it
// and offers a source that is not the monitor of an output (a monitor only plays back what the
// computer itself sounds). Built into the sound module (platform/audio/SoundModule.h), which
// links libpulse; the app asks it through the module's functions.

#include <chrono>

namespace torvane::platform::permissions {

// Whether the server of this session (PULSE_SERVER, else the user's own) answers within
// `timeout` and lists at least one capture source. Never starts a server; blocks the calling
// thread for at most `timeout`.
bool soundServerGivesSource(std::chrono::milliseconds timeout);

} // namespace torvane::platform::permissions

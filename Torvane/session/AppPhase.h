#pragma once
// The phase of the app's session, which decides the screen the shell shows.

#include <QObject>
#include <array>
#include <string_view>

namespace torvane::session {

Q_NAMESPACE

enum class AppPhase {
    starting,     // the start-up sequence runs (the intro screen)
    signedOut,    // nobody is signed in
    needsInvite,  // signed in, without access yet
    needsPairing, // signed in with access; this machine must first join the user's workspace
    ready,        // the user's session is active in the runtime
    failed,       // start failed or the runtime exited; the session's startupError tells why
};
Q_ENUM_NS(AppPhase)

// The phase's name, as logs and tests print it.
std::string_view name(AppPhase phase);

} // namespace torvane::session

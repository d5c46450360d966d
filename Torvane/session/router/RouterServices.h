#pragma once
// What the router of the host's platform requests works with, apart from the router itself, so
// that whoever only hands these in (the session's dependencies) need not see the router.

#include "Torvane/capture/CapturePlatform.h"
#include "Torvane/identity/KeychainStore.h"
#include "platform/session/LoginSession.h"
#include "platform/workspace/Workspace.h"

#include <memory>

namespace torvane::capture {
class InputEventTap;
}

namespace torvane::platform::input {
class InputEventSource;
}

namespace torvane::runtime {

// `current()` is the running app's desktop.
struct RouterServices {
    capture::CapturePlatform capture;
    capture::InputEventTap* tap = nullptr;
    // The idle time.
    platform::input::InputEventSource* input = nullptr;
    std::unique_ptr<platform::session::LoginSession> loginSession;
    std::unique_ptr<platform::workspace::Workspace> workspace;
    std::unique_ptr<identity::KeychainStore> keychain;

    static RouterServices current();
};

} // namespace torvane::runtime

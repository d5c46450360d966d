#pragma once
// The desktop facilities capture works with. The process's own come from the desktop backends
// chosen at start (platform/desktop); tests hand in simulated ones.

#include "KinestoKit/support/BlockingAsyncBridge.h"
#include "platform/accessibility/Accessibility.h"
#include "platform/accessibility/FocusMonitor.h"
#include "platform/clock/Clock.h"
#include "platform/desktopapps/DesktopApps.h"
#include "platform/permissions/PermissionChecks.h"
#include "platform/session/LoginSession.h"
#include "platform/windows/ActiveWindowMonitor.h"
#include "platform/windows/WindowServer.h"

#include <unistd.h>

namespace torvane::capture {

struct CapturePlatform {
    // None when the desktop offers no accessibility.
    const platform::ax::Accessibility* accessibility = nullptr;
    const platform::windows::WindowServer* windows = nullptr;
    // The desktop's apps (none: no app is known); this process's id among them.
    const platform::desktopapps::DesktopApps* apps = nullptr;
    platform::ax::ProcessID ownPID = ::getpid();
    platform::permissions::PermissionChecks* permissions = nullptr;
    // None when apps cannot announce their focus.
    const platform::ax::FocusMonitor* focus = nullptr;
    // How another app coming to the front, or another window of the front app, is noticed;
    // none: it is not.
    const platform::windows::ActiveWindowMonitor* activeWindows = nullptr;
    // The system's sleep and wake (GUI thread); none: they are not noticed.
    platform::session::LoginSession* session = nullptr;
    // Time for the read guards and the window capture's wait.
    kinesto::WaitContext wait;

    platform::Clock& clock() const { return *wait.clock; }

    // The process's desktop.
    static CapturePlatform desktop();
};

} // namespace torvane::capture

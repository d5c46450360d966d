#pragma once
// Which backends of the accessibility and window layers this process uses, picked once from
// the environment:
//   - TORVANE_DESKTOP=simulated (tests, demos), or no X11 display: the simulated backends,
//     empty until a caller loads fixtures into them;
//   - otherwise the X11 backend for windows and apps and, when the session has an
//     accessibility bus, the AT-SPI backend for accessibility (without one, accessibility is
//     unavailable and snapshots ask for it).
// The choice and its reason are logged once. A Wayland session is served through XWayland:
// only X11 apps are seen.
//
// What the app makes of the desktop beyond these backends (a focus guard's view, the apps'
// entries, the screen's picture, its own screens and windows) is made here too, by the same
// choice: the simulated desktop reaches no display, and no feature picks an X11 backend itself.

#include "platform/accessibility/Accessibility.h"
#include "platform/input/InputDesktop.h"
#include "platform/windows/WindowServer.h"

#include <QPoint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

class QWindow;

namespace torvane::platform {

namespace ax {
class SimulatedAccessibility;
class AtspiAccessibility;
class FocusMonitor;
class SimulatedFocusMonitor;
} // namespace ax
namespace windows {
class DisplayScreens;
class SimulatedDesktop;
class X11Desktop;
class ActiveWindowMonitor;
class SimulatedActiveWindowMonitor;
class OverlayWindows;
class SimulatedOverlayWindows;
class FrontWindows;
class SimulatedFrontWindows;
} // namespace windows
namespace input {
class SimulatedInputDesktop;
class X11InputDesktop;
class InputEventSource;
class SimulatedInputSource;
class TouchContactSource;
class SimulatedTouchContactSource;
class PointerMotionSource;
class SimulatedPointerMotionSource;
class RightButtonGrab;
class SimulatedRightButtonGrab;
class DockKeyGrab;
class SimulatedDockKeyGrab;
class TextKeyGrab;
class SimulatedTextKeyGrab;
class PointerPressGuard;
class SimulatedPointerPressGuard;
} // namespace input
namespace permissions {
class PermissionChecks;
class SimulatedPermissionChecks;
} // namespace permissions
namespace audio {
class SoundServer;
class SimulatedSoundServer;
} // namespace audio
namespace cursor {
class CursorDesktop;
}
namespace desktopapps {
class DesktopApps;
class AttentionRequests;
} // namespace desktopapps
namespace focus {
class FocusDesktop;
}
namespace screenshot {
class ScreenCapture;
class ScreenChanges;
}

struct DesktopBackends {
    enum class Kind { simulated, x11 };
    Kind kind = Kind::simulated;
    // Why this choice, as logged.
    std::string reason;
    // What keeps the real desktop from this process when it did not ask for the simulated
    // one: its X11 display, its session bus (through which the accessibility bus is found),
    // or the accessibility bus itself; `missingDetail` says why, as the connection told.
    enum class Missing { nothing, display, sessionBus, accessibilityBus };
    Missing missing = Missing::nothing;
    std::string missingDetail;

    // None when the desktop offers no accessibility.
    const ax::Accessibility* accessibility = nullptr;
    const windows::WindowServer* windows = nullptr;
    const windows::AppControl* apps = nullptr;
    // Synthetic input and the windows it keeps in place; none when the display refused it.
    input::InputDesktop* input = nullptr;
    // The global keyboard and pointer listener, what the desktop lets this process do with
    // other apps, and the keyboard focus as apps announce it (none without accessibility).
    input::InputEventSource* inputListener = nullptr;
    permissions::PermissionChecks* permissions = nullptr;
    const ax::FocusMonitor* focus = nullptr;
    // The window manager's active window, followed; the touch devices' finger contacts.
    const windows::ActiveWindowMonitor* activeWindows = nullptr;
    input::TouchContactSource* touchContacts = nullptr;
    // Which device moves the pointer, and the touchpads' click settings.
    input::PointerMotionSource* pointerMotion = nullptr;
    // The window manager's states of the overlay panels, and giving the focus back.
    windows::OverlayWindows* overlayWindows = nullptr;
    // The front app's front window with its title, as the window readers ask for it.
    const windows::FrontWindows* frontWindows = nullptr;
    // The sound server: the simulated one with the simulated desktop, else the session's own
    // through libpulse in the sound module (which keeps looking for it while it is not there).
    audio::SoundServer* sound = nullptr;
    // The right mouse button, taken from the apps while the pointer overlay waits for a right
    // click (GUI thread only).
    input::RightButtonGrab* rightButtonGrab = nullptr;
    // The dock's three keys, taken from the app in front while the dock has them (GUI thread
    // only).
    input::DockKeyGrab* dockKeyGrab = nullptr;
    // The keys that type text, taken while the hand-off button shows over read-only text.
    input::TextKeyGrab* textKeyGrab = nullptr;
    // Every pointer press held back for a decision while the walkthrough shows a moment (GUI
    // thread only).
    input::PointerPressGuard* pressGuard = nullptr;

    // The backends themselves, for what only one kind offers (fixtures of the simulated
    // ones, idle time of the X11 one); null when not in use.
    ax::SimulatedAccessibility* simulatedAccessibility = nullptr;
    windows::SimulatedDesktop* simulatedDesktop = nullptr;
    const ax::AtspiAccessibility* atspi = nullptr;
    const windows::X11Desktop* x11 = nullptr;
    input::SimulatedInputDesktop* simulatedInput = nullptr;
    input::X11InputDesktop* x11Input = nullptr;
    input::SimulatedInputSource* simulatedInputListener = nullptr;
    permissions::SimulatedPermissionChecks* simulatedPermissions = nullptr;
    ax::SimulatedFocusMonitor* simulatedFocus = nullptr;
    windows::SimulatedActiveWindowMonitor* simulatedActiveWindows = nullptr;
    windows::SimulatedFrontWindows* simulatedFrontWindows = nullptr;
    input::SimulatedTouchContactSource* simulatedTouchContacts = nullptr;
    audio::SimulatedSoundServer* simulatedSound = nullptr;
    input::SimulatedPointerMotionSource* simulatedPointerMotion = nullptr;
    windows::SimulatedOverlayWindows* simulatedOverlayWindows = nullptr;
    input::SimulatedRightButtonGrab* simulatedRightButtonGrab = nullptr;
    input::SimulatedDockKeyGrab* simulatedDockKeyGrab = nullptr;
    input::SimulatedTextKeyGrab* simulatedTextKeyGrab = nullptr;
    input::SimulatedPointerPressGuard* simulatedPressGuard = nullptr;

    // Keeps the backends alive.
    std::shared_ptr<void> owner;
};

// Reads the environment: a variable's value, none when unset.
using EnvironmentReader = std::function<std::optional<std::string>(const std::string&)>;

// Picks the backends for an environment (the process's own by default). Each call makes new
// backends and logs nothing; `desktopBackends()` is the process's one choice.
DesktopBackends chooseDesktopBackends(const EnvironmentReader& environment = {});

// The process's backends, chosen on first use and logged once.
const DesktopBackends& desktopBackends();

// ---- made on demand, by the process's choice ----

// A focus guard's view of the desktop, made afresh: the X11 display's, else one with nothing in
// front (the simulated desktop, or a display the guard cannot watch).
std::unique_ptr<focus::FocusDesktop> makeFocusDesktop();

// The desktop's applications and their attention requests (one object).
struct DesktopAppsConnection {
    std::shared_ptr<desktopapps::DesktopApps> apps;
    std::shared_ptr<const desktopapps::AttentionRequests> attention;
};
// The X11 display's applications on a connection of their own, named through `accessibility`
// when given (else by their windows and processes alone); none on the simulated desktop, or when
// the display refuses (the reason in `error`).
DesktopAppsConnection connectDesktopApps(const ax::Accessibility* accessibility,
                                         std::string* error = nullptr);

// The accessibility bus on a connection of its own, for a thread that reads other apps' trees
// apart from the rest (make it on that thread; it is closed when the last holder lets it go):
// on the X11 desktop a new connection to the bus the process's backend reached, with the
// display's window facts; on the simulated desktop the simulated backend itself, which answers
// any thread; none without accessibility.
std::shared_ptr<const ax::Accessibility> connectAccessibility();

// Whether two elements, of any connections, are the same element on the bus.
bool sameElement(const ax::Element& a, const ax::Element& b);
// The element as `connection` knows it: the same one when it is of that connection or the
// connections share a backend; by its bus address across two bus connections; null when it
// cannot be told.
ax::Element onConnection(const ax::Element& element, const ax::Accessibility& connection);

// The whole screen's picture, read from the X11 display's root window on a connection of its
// own; none on the simulated desktop or when the display refuses.
std::unique_ptr<screenshot::ScreenCapture> connectScreenCapture();
// Where the X11 display's screen is drawn on, from its root window's damage on a connection of
// its own; none on the simulated desktop or without the Damage extension.
std::unique_ptr<screenshot::ScreenChanges> connectScreenChanges();

// The running GUI application's screens, made on first use (GUI thread, after the GUI
// application object) and owned by the application object: on the X11 desktop its RandR
// monitors with the work area; on the simulated desktop Qt's screens alone.
windows::DisplayScreens& applicationScreens();

// The running GUI application's cursor desktop, one for the process (GUI thread): its cursor
// windows stacked and shaped on the X11 display; on the simulated desktop Qt's windows alone.
cursor::CursorDesktop& applicationCursorDesktop();

// One of the app's own windows kept above normal windows, or back at the normal level
// (windows/WindowLevel.h); on the simulated desktop only the window's own flag, and false.
bool setKeptAbove(QWindow& window, bool above);
// A window that follows the pointer moved to `origin` (global pixels) and stacked above its
// siblings in one request (windows/FollowingWindow.h); on the simulated desktop the toolkit's
// own move.
void moveToFront(QWindow& window, QPoint origin);

// What the computer-use doctor reads of the real desktop, asked afresh on connections of its
// own that switch nothing on. With TORVANE_DESKTOP=simulated nothing is asked and nothing
// answers.
struct DisplayAnswer {
    // The display accepted a connection, and it has XTEST for synthetic input.
    bool reachable = false;
    bool xtest = false;
};
DisplayAnswer askDisplay(const std::string& display);
// The accessibility bus's registry answers.
bool accessibilityRegistryAnswers();

} // namespace torvane::platform

#include "platform/desktop/DesktopBackends.h"

#include "platform/accessibility/AtspiAccessibility.h"
#include "platform/accessibility/AtspiFocusMonitor.h"
#include "platform/accessibility/SimulatedAccessibility.h"
#include "platform/audio/SimulatedSoundServer.h"
#include "platform/audio/SoundModule.h"
#include "platform/clock/Clock.h"
#include "platform/cursor/QtCursorDesktop.h"
#include "platform/desktop/ElementKey.h"
#include "platform/desktopapps/LinuxDesktopApps.h"
#include "platform/focus/SimulatedFocusDesktop.h"
#include "platform/focus/X11FocusDesktop.h"
#include "platform/input/DockKeyGrab.h"
#include "platform/input/PointerMotionSource.h"
#include "platform/input/PointerPressGuard.h"
#include "platform/input/RightButtonGrab.h"
#include "platform/input/SimulatedInputDesktop.h"
#include "platform/input/TextKeyGrab.h"
#include "platform/input/TouchContactSource.h"
#include "platform/input/X11InputDesktop.h"
#include "platform/input/XInputEventSource.h"
#include "platform/permissions/PermissionChecks.h"
#include "platform/screenshot/X11ScreenCapture.h"
#include "platform/screenshot/X11ScreenChanges.h"
#include "platform/windows/ActiveWindowMonitor.h"
#include "platform/windows/FollowingWindow.h"
#include "platform/windows/FrontWindows.h"
#include "platform/windows/OverlayWindows.h"
#include "platform/windows/SimulatedDesktop.h"
#include "platform/windows/WindowLevel.h"
#include "platform/windows/X11Desktop.h"
#include "platform/windows/X11DisplayScreens.h"

#include <QDBusConnection>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QPointer>
#include <QWindow>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unistd.h>
#include <xcb/xcb.h>

Q_LOGGING_CATEGORY(lcDesktop, "torvane.desktop")
Q_LOGGING_CATEGORY(lcFocusDesktop, "torvane.focus")

namespace torvane::platform {

namespace {

std::optional<std::string> processEnvironment(const std::string& name) {
    const char* v = std::getenv(name.c_str());
    return v ? std::optional<std::string>(v) : std::nullopt;
}

bool asksSimulated(const EnvironmentReader& env) {
    return env("TORVANE_DESKTOP") == std::optional<std::string>("simulated");
}

bool onX11() {
    return desktopBackends().kind == DesktopBackends::Kind::x11;
}

DesktopBackends simulated(std::string reason) {
    struct Owned {
        ax::SimulatedAccessibility accessibility{SystemClock::shared()};
        windows::SimulatedDesktop desktop;
        input::SimulatedInputDesktop input;
        input::SimulatedInputSource listener;
        permissions::SimulatedPermissionChecks permissions;
        ax::SimulatedFocusMonitor focus;
        windows::SimulatedActiveWindowMonitor activeWindows;
        input::SimulatedTouchContactSource touchContacts;
        input::SimulatedPointerMotionSource pointerMotion;
        windows::SimulatedOverlayWindows overlayWindows;
        windows::SimulatedFrontWindows frontWindows;
        audio::SimulatedSoundServer sound;
        input::SimulatedRightButtonGrab rightButtonGrab;
        input::SimulatedDockKeyGrab dockKeyGrab;
        input::SimulatedTextKeyGrab textKeyGrab;
        input::SimulatedPointerPressGuard pressGuard;
    };
    auto owned = std::make_shared<Owned>();
    DesktopBackends b;
    b.kind = DesktopBackends::Kind::simulated;
    b.reason = std::move(reason);
    b.accessibility = &owned->accessibility;
    b.windows = &owned->desktop;
    b.apps = &owned->desktop;
    b.simulatedAccessibility = &owned->accessibility;
    b.simulatedDesktop = &owned->desktop;
    b.input = &owned->input;
    b.simulatedInput = &owned->input;
    b.inputListener = &owned->listener;
    b.simulatedInputListener = &owned->listener;
    b.permissions = &owned->permissions;
    b.simulatedPermissions = &owned->permissions;
    b.focus = &owned->focus;
    b.simulatedFocus = &owned->focus;
    b.activeWindows = &owned->activeWindows;
    b.simulatedActiveWindows = &owned->activeWindows;
    b.touchContacts = &owned->touchContacts;
    b.simulatedTouchContacts = &owned->touchContacts;
    b.pointerMotion = &owned->pointerMotion;
    b.simulatedPointerMotion = &owned->pointerMotion;
    b.overlayWindows = &owned->overlayWindows;
    b.simulatedOverlayWindows = &owned->overlayWindows;
    b.frontWindows = &owned->frontWindows;
    b.simulatedFrontWindows = &owned->frontWindows;
    b.sound = &owned->sound;
    b.simulatedSound = &owned->sound;
    b.rightButtonGrab = &owned->rightButtonGrab;
    b.simulatedRightButtonGrab = &owned->rightButtonGrab;
    b.dockKeyGrab = &owned->dockKeyGrab;
    b.simulatedDockKeyGrab = &owned->dockKeyGrab;
    b.textKeyGrab = &owned->textKeyGrab;
    b.simulatedTextKeyGrab = &owned->textKeyGrab;
    b.pressGuard = &owned->pressGuard;
    b.simulatedPressGuard = &owned->pressGuard;
    b.owner = owned;
    return b;
}

} // namespace

DesktopBackends chooseDesktopBackends(const EnvironmentReader& reader) {
    auto env = reader ? reader : EnvironmentReader(processEnvironment);
    auto nonEmpty = [&](const char* name) {
        auto v = env(name);
        return v && !v->empty() ? v : std::nullopt;
    };
    if (asksSimulated(env)) {
        return simulated("the simulated desktop, as TORVANE_DESKTOP asks");
    }
    auto display = nonEmpty("DISPLAY");
    if (!display) {
        auto b = simulated(nonEmpty("WAYLAND_DISPLAY")
                               ? "the simulated desktop: this Wayland session has no X11 display "
                                 "(XWayland), and only X11 apps can be read"
                               : "the simulated desktop: there is no X11 display");
        b.missing = DesktopBackends::Missing::display;
        b.missingDetail = "DISPLAY is not set";
        return b;
    }
    std::string error;
    auto x11 = windows::X11Desktop::connect(*display, &error);
    if (!x11) {
        auto b = simulated("the simulated desktop: " + error);
        b.missing = DesktopBackends::Missing::display;
        b.missingDetail = error;
        return b;
    }
    struct Owned {
        std::unique_ptr<windows::X11Desktop> x11;
        std::unique_ptr<ax::AtspiAccessibility> atspi;
        std::unique_ptr<input::X11InputDesktop> input;
        std::unique_ptr<ax::AtspiFocusMonitor> focus;
        std::unique_ptr<input::XInputEventSource> listener;
        std::unique_ptr<permissions::DesktopPermissionChecks> permissions;
        std::unique_ptr<windows::X11ActiveWindowMonitor> activeWindows;
        std::unique_ptr<input::XITouchContactSource> touchContacts;
        std::unique_ptr<input::XIPointerMotionSource> pointerMotion;
        std::unique_ptr<windows::X11OverlayWindows> overlayWindows;
        std::unique_ptr<windows::X11FrontWindows> frontWindows;
        std::unique_ptr<audio::ModuleSoundServer> sound;
        std::unique_ptr<input::X11RightButtonGrab> rightButtonGrab;
        std::unique_ptr<input::X11DockKeyGrab> dockKeyGrab;
        std::unique_ptr<input::X11TextKeyGrab> textKeyGrab;
        std::unique_ptr<input::X11PointerPressGuard> pressGuard;
    };
    auto owned = std::make_shared<Owned>();
    owned->x11 = std::move(x11);
    owned->sound = std::make_unique<audio::ModuleSoundServer>();
    owned->input = input::X11InputDesktop::connect(*owned->x11, *display);
    ax::AtspiAccessibility::Options options;
    if (auto address = nonEmpty("AT_SPI_BUS_ADDRESS")) {
        options.busAddress = *address;
    }
    std::string busError;
    owned->atspi = ax::AtspiAccessibility::connect(options, &busError);
    DesktopBackends b;
    b.kind = DesktopBackends::Kind::x11;
    b.windows = owned->x11.get();
    b.apps = owned->x11.get();
    b.x11 = owned->x11.get();
    b.input = owned->input.get();
    b.x11Input = owned->input.get();
    if (owned->atspi) {
        owned->atspi->setWindowSystemBridge(owned->x11.get());
        auto* atspi = owned->atspi.get();
        owned->x11->setAccessibilityTrust([atspi] { return atspi->isProcessTrusted(); });
        b.accessibility = atspi;
        b.atspi = atspi;
        b.reason = "the X11 display " + *display + " and the accessibility bus";
    } else {
        owned->x11->setAccessibilityTrust([] { return false; });
        b.reason = "the X11 display " + *display + ", without accessibility: " + busError;
        // Without an address of its own, the accessibility bus is asked of the session bus.
        b.missing = !options.busAddress && !QDBusConnection::sessionBus().isConnected()
                        ? DesktopBackends::Missing::sessionBus
                        : DesktopBackends::Missing::accessibilityBus;
        b.missingDetail = busError;
    }
    auto* x11Desktop = owned->x11.get();
    owned->focus = owned->atspi ? std::make_unique<ax::AtspiFocusMonitor>(*owned->atspi) : nullptr;
    owned->listener = std::make_unique<input::XInputEventSource>(
        *display, [x11Desktop] { return x11Desktop->secondsSinceLastInput(); });
    owned->permissions = std::make_unique<permissions::DesktopPermissionChecks>(
        b.accessibility, true, owned->sound.get());
    b.focus = owned->focus.get();
    b.inputListener = owned->listener.get();
    b.permissions = owned->permissions.get();
    owned->activeWindows = std::make_unique<windows::X11ActiveWindowMonitor>(*display);
    owned->touchContacts = std::make_unique<input::XITouchContactSource>(*display);
    b.activeWindows = owned->activeWindows.get();
    b.touchContacts = owned->touchContacts.get();
    owned->pointerMotion = std::make_unique<input::XIPointerMotionSource>(*display);
    b.pointerMotion = owned->pointerMotion.get();
    owned->overlayWindows = std::make_unique<windows::X11OverlayWindows>(*display);
    b.overlayWindows = owned->overlayWindows.get();
    owned->frontWindows =
        std::make_unique<windows::X11FrontWindows>(*owned->activeWindows, *display);
    b.frontWindows = owned->frontWindows.get();
    b.sound = owned->sound.get();
    owned->rightButtonGrab = std::make_unique<input::X11RightButtonGrab>(*display);
    b.rightButtonGrab = owned->rightButtonGrab.get();
    owned->dockKeyGrab = std::make_unique<input::X11DockKeyGrab>(*display);
    b.dockKeyGrab = owned->dockKeyGrab.get();
    owned->textKeyGrab = std::make_unique<input::X11TextKeyGrab>(*display);
    b.textKeyGrab = owned->textKeyGrab.get();
    owned->pressGuard = std::make_unique<input::X11PointerPressGuard>(*display);
    b.pressGuard = owned->pressGuard.get();
    if (nonEmpty("WAYLAND_DISPLAY")) {
        b.reason += " (a Wayland session: only X11 apps, through XWayland, are seen)";
    }
    b.owner = owned;
    return b;
}

const DesktopBackends& desktopBackends() {
    static std::once_flag once;
    static DesktopBackends chosen;
    std::call_once(once, [] {
        chosen = chooseDesktopBackends();
        qCInfo(lcDesktop).noquote() << "desktop backends:" << QString::fromStdString(chosen.reason);
    });
    return chosen;
}

std::unique_ptr<focus::FocusDesktop> makeFocusDesktop() {
    if (onX11()) {
        std::string error;
        if (auto x11 = focus::X11FocusDesktop::connect({}, &error)) {
            return x11;
        }
        qCWarning(lcFocusDesktop).noquote()
            << "the focus guard cannot watch the display:" << QString::fromStdString(error);
    }
    // Nothing is ever in front of a simulated desktop until a test puts it there, so the guard
    // does nothing.
    return std::make_unique<focus::SimulatedFocusDesktop>(::getpid());
}

DesktopAppsConnection connectDesktopApps(const ax::Accessibility* accessibility,
                                         std::string* error) {
    if (!onX11()) {
        if (error) {
            *error = "the simulated desktop has no display";
        }
        return {};
    }
    std::shared_ptr<desktopapps::LinuxDesktopApps> apps =
        desktopapps::LinuxDesktopApps::connect(accessibility, {}, xdg::processEnvironment(), error);
    if (!apps) {
        return {};
    }
    return {apps, apps};
}

std::shared_ptr<const ax::Accessibility> connectAccessibility() {
    const auto& backends = desktopBackends();
    if (backends.atspi) {
        ax::AtspiAccessibility::Options options;
        options.busAddress = backends.atspi->busAddress();
        // The process's own connection has switched the toolkits on already.
        options.enableToolkits = false;
        std::shared_ptr<ax::AtspiAccessibility> connection =
            ax::AtspiAccessibility::connect(options);
        if (connection && backends.x11) {
            connection->setWindowSystemBridge(backends.x11);
        }
        return connection;
    }
    if (const auto* shared = backends.accessibility) {
        return std::shared_ptr<const ax::Accessibility>(shared, [](const ax::Accessibility*) {});
    }
    return nullptr;
}

bool sameElement(const ax::Element& a, const ax::Element& b) {
    if (a.backend() == b.backend()) {
        return a == b;
    }
    const auto* atspiA = dynamic_cast<const ax::AtspiAccessibility*>(a.backend());
    const auto* atspiB = dynamic_cast<const ax::AtspiAccessibility*>(b.backend());
    if (!atspiA || !atspiB) {
        return false;
    }
    const auto addressA = atspiA->address(a);
    return addressA && addressA == atspiB->address(b);
}

std::string elementKey(const ax::Element& element) {
    if (element.isNull()) {
        return {};
    }
    if (const auto* atspi = dynamic_cast<const ax::AtspiAccessibility*>(element.backend())) {
        if (auto address = atspi->address(element)) {
            return address->first + address->second;
        }
    }
    return std::to_string(reinterpret_cast<std::uintptr_t>(element.backend())) + ":" +
           std::to_string(element.token());
}

ax::Element onConnection(const ax::Element& element, const ax::Accessibility& connection) {
    if (element.isNull() || element.backend() == &connection) {
        return element;
    }
    const auto* from = dynamic_cast<const ax::AtspiAccessibility*>(element.backend());
    const auto* to = dynamic_cast<const ax::AtspiAccessibility*>(&connection);
    if (!from || !to) {
        // Not two bus connections: a backend that answers every thread.
        return element;
    }
    const auto address = from->address(element);
    return address ? to->elementAt(address->first, address->second) : ax::Element();
}

std::unique_ptr<screenshot::ScreenCapture> connectScreenCapture() {
    return onX11() ? screenshot::connectX11() : nullptr;
}

std::unique_ptr<screenshot::ScreenChanges> connectScreenChanges() {
    return onX11() ? screenshot::connectX11Changes() : nullptr;
}

windows::DisplayScreens& applicationScreens() {
    // Owned by the application object, so it goes with the screens it reads.
    static QPointer<windows::DisplayScreens> screens;
    if (!screens) {
        auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
        screens = (onX11() ? windows::connectX11Screens({}, app) : windows::connectQtScreens(app))
                      .release();
    }
    return *screens;
}

cursor::CursorDesktop& applicationCursorDesktop() {
    if (onX11()) {
        return cursor::QtCursorDesktop::shared();
    }
    // Never destroyed, like the shared one.
    static auto* qtOnly = new cursor::QtCursorDesktop(cursor::QtCursorDesktop::Display::unused);
    return *qtOnly;
}

bool setKeptAbove(QWindow& window, bool above) {
    if (onX11()) {
        return windows::setKeptAbove(window, above);
    }
    if (window.flags().testFlag(Qt::WindowStaysOnTopHint) != above) {
        window.setFlag(Qt::WindowStaysOnTopHint, above);
    }
    return false;
}

void moveToFront(QWindow& window, QPoint origin) {
    if (onX11()) {
        windows::moveToFront(window, origin);
    } else {
        window.setPosition(origin);
    }
}

DisplayAnswer askDisplay(const std::string& display) {
    DisplayAnswer answer;
    if (asksSimulated(processEnvironment) || display.empty()) {
        return answer;
    }
    auto* conn = xcb_connect(display.c_str(), nullptr);
    if (conn && !xcb_connection_has_error(conn)) {
        answer.reachable = true;
        constexpr const char* name = "XTEST";
        auto* reply = xcb_query_extension_reply(
            conn, xcb_query_extension(conn, std::uint16_t(std::strlen(name)), name), nullptr);
        answer.xtest = reply && reply->present;
        std::free(reply);
    }
    if (conn) {
        xcb_disconnect(conn);
    }
    return answer;
}

bool accessibilityRegistryAnswers() {
    if (asksSimulated(processEnvironment)) {
        return false;
    }
    ax::AtspiAccessibility::Options options;
    options.enableToolkits = false; // a report switches nothing on
    auto bus = ax::AtspiAccessibility::connect(options);
    return bus && bus->isProcessTrusted();
}

} // namespace torvane::platform

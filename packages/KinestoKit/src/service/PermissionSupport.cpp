#include "KinestoKit/service/PermissionSupport.h"

#include "platform/desktop/DesktopBackends.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <cstdlib>

namespace kinesto {

namespace {

QDBusMessage a11yBusCall(const QString& interface, const QString& member) {
    return QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"),
                                          QStringLiteral("/org/a11y/bus"), interface, member);
}

} // namespace

std::string_view rawValue(SystemPermissionKind kind) {
    return kind == SystemPermissionKind::accessibility ? "accessibility" : "screenRecording";
}

std::string_view title(SystemPermissionKind kind) {
    return kind == SystemPermissionKind::accessibility ? "Accessibility" : "Screenshots";
}

DesktopProbe probeDesktop() {
    DesktopProbe probe;
    if (const char* display = std::getenv("DISPLAY"); display && *display) {
        probe.display = display;
        const auto answer = torvane::platform::askDisplay(display);
        probe.displayReachable = answer.reachable;
        probe.xtest = answer.xtest;
    }
    auto session = QDBusConnection::sessionBus();
    if (session.isConnected()) {
        auto get =
            a11yBusCall(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        get << QStringLiteral("org.a11y.Status") << QStringLiteral("IsEnabled");
        auto reply = session.call(get, QDBus::Block, 5000);
        if (reply.type() == QDBusMessage::ReplyMessage) {
            auto value = reply.arguments().value(0);
            if (value.canConvert<QDBusVariant>()) {
                value = value.value<QDBusVariant>().variant();
            }
            probe.accessibilityEnabled = value.toBool();
            // The doctor reports; it switches nothing on here.
            probe.accessibilityAnswers = torvane::platform::accessibilityRegistryAnswers();
        }
    }
    return probe;
}

bool displayAnswers() {
    const char* display = std::getenv("DISPLAY");
    return display && *display && torvane::platform::askDisplay(display).reachable;
}

PermissionDiagnostics PermissionDiagnostics::from(const DesktopProbe& probe) {
    return {probe.accessibilityEnabled.value_or(false) && probe.accessibilityAnswers,
            probe.displayReachable, probe.displayReachable && probe.xtest};
}

bool PermissionDiagnostics::allGranted() const {
    return accessibilityTrusted && screenCaptureGranted;
}

std::vector<SystemPermissionKind> PermissionDiagnostics::missingPermissions() const {
    std::vector<SystemPermissionKind> out;
    if (!accessibilityTrusted) {
        out.push_back(SystemPermissionKind::accessibility);
    }
    if (!screenCaptureGranted) {
        out.push_back(SystemPermissionKind::screenRecording);
    }
    return out;
}

std::string PermissionDiagnostics::summary() const {
    auto state = [](bool granted) { return granted ? "granted" : "missing"; };
    return std::string("Permissions: accessibility=") + state(accessibilityTrusted) +
           ", screenRecording=" + state(screenCaptureGranted);
}

std::vector<DoctorCheck> doctorChecks(const DesktopProbe& probe) {
    std::vector<DoctorCheck> out;
    if (probe.displayReachable) {
        out.push_back({"Display", true, "ok (" + probe.display.value_or("") + ")"});
    } else if (probe.display) {
        out.push_back({"Display", false,
                       "cannot connect to " + *probe.display +
                           ". Run kinesto inside the desktop session, with DISPLAY naming its "
                           "X11 display (a Wayland session's XWayland display serves X11 apps)."});
    } else {
        out.push_back({"Display", false,
                       "DISPLAY is not set. Run kinesto inside the desktop session, or set "
                       "DISPLAY to its X11 display."});
    }
    if (!probe.accessibilityEnabled) {
        out.push_back({"Accessibility bus", false,
                       "the session has no accessibility bus (org.a11y.Bus). Install at-spi2-core "
                       "and run kinesto inside the desktop session, with its session bus "
                       "(DBUS_SESSION_BUS_ADDRESS)."});
    } else if (!*probe.accessibilityEnabled) {
        out.push_back({"Accessibility bus", false,
                       "switched off. Run `kinesto doctor` to switch it on (or `gsettings set "
                       "org.gnome.desktop.interface toolkit-accessibility true`), then restart the "
                       "apps computer use should read."});
    } else if (!probe.accessibilityAnswers) {
        out.push_back({"Accessibility bus", false,
                       "switched on, but its registry does not answer. Restart the desktop "
                       "session's accessibility bus (at-spi-bus-launcher) or log in again."});
    } else {
        out.push_back({"Accessibility bus", true, "ok"});
    }
    if (probe.displayReachable && probe.xtest) {
        out.push_back({"Synthetic input (XTEST)", true, "ok"});
    } else {
        out.push_back({"Synthetic input (XTEST)", false,
                       probe.displayReachable
                           ? "the X server lacks the XTEST extension. Start it with XTEST (Xorg "
                             "and Xvfb load it unless told `-extension XTEST`)."
                           : "needs the display first."});
    }
    return out;
}

std::string doctorReport(const DesktopProbe& probe) {
    std::string text = PermissionDiagnostics::from(probe).summary();
    for (auto& check : doctorChecks(probe)) {
        text += "\n" + check.name + ": " + check.text;
    }
    return text;
}

bool switchAccessibilityOn() {
    auto session = QDBusConnection::sessionBus();
    if (!session.isConnected()) {
        return false;
    }
    auto set =
        a11yBusCall(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"));
    set << QStringLiteral("org.a11y.Status") << QStringLiteral("IsEnabled")
        << QVariant::fromValue(QDBusVariant(true));
    return session.call(set, QDBus::Block, 5000).type() == QDBusMessage::ReplyMessage;
}

} // namespace kinesto

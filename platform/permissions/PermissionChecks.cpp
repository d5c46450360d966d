#include "platform/permissions/PermissionChecks.h"

#include "platform/audio/SoundModule.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>

namespace torvane::platform::permissions {

void SimulatedPermissionChecks::setAccessibility(bool granted) {
    std::lock_guard lock(mutex_);
    accessibility_ = granted;
}

void SimulatedPermissionChecks::setScreenCapture(bool granted) {
    std::lock_guard lock(mutex_);
    screenCapture_ = granted;
}

void SimulatedPermissionChecks::setFullDiskAccess(bool granted) {
    std::lock_guard lock(mutex_);
    fullDiskAccess_ = granted;
}

void SimulatedPermissionChecks::setMicrophone(bool granted) {
    std::lock_guard lock(mutex_);
    microphone_ = granted;
}

void SimulatedPermissionChecks::setSettingsOpen(bool opens) {
    std::lock_guard lock(mutex_);
    settingsOpen_ = opens;
}

void SimulatedPermissionChecks::setRequestsGrant(bool grant) {
    std::lock_guard lock(mutex_);
    requestsGrant_ = grant;
}

SimulatedPermissionChecks::Counts SimulatedPermissionChecks::counts() const {
    std::lock_guard lock(mutex_);
    return counts_;
}

bool SimulatedPermissionChecks::accessibilityGranted() const {
    std::lock_guard lock(mutex_);
    return accessibility_;
}

bool SimulatedPermissionChecks::screenCaptureGranted() const {
    std::lock_guard lock(mutex_);
    return screenCapture_;
}

bool SimulatedPermissionChecks::fullDiskAccessGranted() const {
    std::lock_guard lock(mutex_);
    return fullDiskAccess_;
}

bool SimulatedPermissionChecks::microphoneGranted() const {
    std::lock_guard lock(mutex_);
    return microphone_;
}

void SimulatedPermissionChecks::requestAccessibility() {
    std::lock_guard lock(mutex_);
    ++counts_.accessibilityRequests;
    accessibility_ = accessibility_ || requestsGrant_;
}

void SimulatedPermissionChecks::requestScreenCapture() {
    std::lock_guard lock(mutex_);
    ++counts_.screenCaptureRequests;
    screenCapture_ = screenCapture_ || requestsGrant_;
}

bool SimulatedPermissionChecks::openFullDiskAccessSettings() {
    std::lock_guard lock(mutex_);
    ++counts_.settingsOpened;
    return settingsOpen_;
}

DesktopPermissionChecks::DesktopPermissionChecks(const ax::Accessibility* accessibility,
                                                 bool displayReachable,
                                                 const audio::SoundServer* sound)
    : accessibility_(accessibility)
    , displayReachable_(displayReachable)
    , sound_(sound) {}

namespace {

constexpr int busTimeoutMs = 2000;

QDBusMessage statusProperty(const QString& method) {
    return QDBusMessage::createMethodCall(
        QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
        QStringLiteral("org.freedesktop.DBus.Properties"), method);
}

// org.a11y.Status IsEnabled as the bus's launcher answers it; false without an answer.
bool accessibilityBusEnabled() {
    auto session = QDBusConnection::sessionBus();
    if (!session.isConnected()) {
        return false;
    }
    auto get = statusProperty(QStringLiteral("Get"));
    get << QStringLiteral("org.a11y.Status") << QStringLiteral("IsEnabled");
    const auto reply = session.call(get, QDBus::Block, busTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return false;
    }
    const auto value = reply.arguments().first().value<QDBusVariant>().variant();
    return value.typeId() == QMetaType::Bool && value.toBool();
}

} // namespace

bool DesktopPermissionChecks::accessibilityGranted() const {
    // Switched on, and the registry answers: apps started from now on join it, and their
    // trees can be read.
    return accessibility_ && accessibilityBusEnabled() && accessibility_->isProcessTrusted();
}

bool DesktopPermissionChecks::screenCaptureGranted() const {
    return displayReachable_;
}

bool DesktopPermissionChecks::fullDiskAccessGranted() const {
    return true;
}

bool DesktopPermissionChecks::microphoneGranted() const {
    if (sound_) {
        return sound_->state().givesCaptureSource();
    }
    // The check runs in the sound module, with libpulse; without the module nothing is heard.
    const auto* sound = audio::module::functions();
    return sound && sound->givesSource(std::chrono::milliseconds(1000));
}

void DesktopPermissionChecks::requestAccessibility() {
    // Toolkits started from now on join the accessibility bus, and those that follow the
    // switch (Qt, GTK 4) join at once. Answered before returning, so that a read right after
    // sees it.
    auto session = QDBusConnection::sessionBus();
    if (!session.isConnected()) {
        return;
    }
    auto set = statusProperty(QStringLiteral("Set"));
    set << QStringLiteral("org.a11y.Status") << QStringLiteral("IsEnabled")
        << QVariant::fromValue(QDBusVariant(true));
    session.call(set, QDBus::Block, busTimeoutMs);
}

void DesktopPermissionChecks::requestScreenCapture() {
    // X11 lets every client of the display read windows: there is nothing to ask for.
}

bool DesktopPermissionChecks::openFullDiskAccessSettings() {
    return false; // no such settings: the permission is always granted
}

} // namespace torvane::platform::permissions

// What the desktop answers for each permission on the test desktop, with the accessibility bus
// switched off as a user may leave it, and the permissions model's Enable switching it on.

#include "Torvane/permissions/PermissionsModel.h"
#include "platform/accessibility/AtspiAccessibility.h"
#include "platform/desktop/DesktopBackends.h"
#include "platform/permissions/PermissionChecks.h"
#include "tests/Torvane/permissions/AnalyticsProbe.h"
#include "tests/desktop/PeerApp.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <cstdlib>
#include <gtest/gtest.h>

using namespace torvane::platform;
using torvane::capture::NativeCapturePermission;
using torvane::permissions::PermissionsModel;
using torvane::permissions::testing::AnalyticsProbe;
using torvane::testing::waitUntil;

namespace {

QDBusMessage statusCall(const QString& method) {
    return QDBusMessage::createMethodCall(
        QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
        QStringLiteral("org.freedesktop.DBus.Properties"), method);
}

// The switch as the bus's launcher holds it; none when it does not answer.
std::optional<bool> busSwitch() {
    auto get = statusCall(QStringLiteral("Get"));
    get << QStringLiteral("org.a11y.Status") << QStringLiteral("IsEnabled");
    const auto reply = QDBusConnection::sessionBus().call(get, QDBus::Block, 5000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return std::nullopt;
    }
    return reply.arguments().first().value<QDBusVariant>().variant().toBool();
}

void setBusSwitch(bool on) {
    auto set = statusCall(QStringLiteral("Set"));
    set << QStringLiteral("org.a11y.Status") << QStringLiteral("IsEnabled")
        << QVariant::fromValue(QDBusVariant(on));
    QDBusConnection::sessionBus().call(set, QDBus::Block, 5000);
}

// The test desktop starts with the bus switched on; each case leaves it so.
class DesktopPermissions : public ::testing::Test {
protected:
    void TearDown() override {
        setBusSwitch(true);
        EXPECT_TRUE(waitUntil([] { return busSwitch() == true; }));
    }
    const DesktopBackends& backends = desktopBackends();
};

} // namespace

TEST_F(DesktopPermissions, AccessibilityFollowsTheBusSwitchAndTheOtherAnswersTheDesktop) {
    ASSERT_NE(backends.atspi, nullptr) << backends.reason;
    permissions::DesktopPermissionChecks checks(backends.atspi, true);
    ASSERT_EQ(busSwitch(), true);
    EXPECT_TRUE(checks.accessibilityGranted());
    EXPECT_TRUE(checks.screenCaptureGranted());
    EXPECT_TRUE(checks.fullDiskAccessGranted());

    setBusSwitch(false);
    ASSERT_TRUE(waitUntil([] { return busSwitch() == false; }));
    EXPECT_FALSE(checks.accessibilityGranted()) << "switched off, though the registry answers";

    // Without a display nothing can be captured; without an accessibility backend nothing can
    // be read, whatever the switch says.
    setBusSwitch(true);
    ASSERT_TRUE(waitUntil([] { return busSwitch() == true; }));
    EXPECT_FALSE(
        permissions::DesktopPermissionChecks(backends.atspi, false).screenCaptureGranted());
    EXPECT_FALSE(permissions::DesktopPermissionChecks(nullptr, true).accessibilityGranted());
}

TEST_F(DesktopPermissions, EnableSwitchesTheBusOnAndTheModelShowsItGranted) {
    ASSERT_NE(backends.atspi, nullptr) << backends.reason;
    setBusSwitch(false);
    ASSERT_TRUE(waitUntil([] { return busSwitch() == false; }));

    permissions::DesktopPermissionChecks checks(backends.atspi, true);
    AnalyticsProbe probe;
    PermissionsModel model(&checks, probe.analytics);
    EXPECT_FALSE(model.accessibility());
    EXPECT_TRUE(model.screenRecording());
    EXPECT_FALSE(model.allGranted());

    model.enable("Accessibility");
    EXPECT_EQ(busSwitch(), true) << "the app's own grant: the switch is on at the bus";
    EXPECT_TRUE(model.accessibility()) << "read right after the request";
    EXPECT_TRUE(model.allGranted());
    EXPECT_FALSE(model.errorMessage());
    EXPECT_EQ(probe.actions(), std::vector<std::string>{"PermissionsView.enable"});
}

TEST(SoundServer, WithoutOneTheMicrophoneIsMissingAndNoServerIsStarted) {
    // A server address that nobody answers: the check gives up at once rather than start one.
    ::setenv("PULSE_SERVER", "unix:/nonexistent/pulse/native", 1);
    EXPECT_FALSE(permissions::DesktopPermissionChecks(nullptr, true).microphoneGranted());
    ::unsetenv("PULSE_SERVER");
}

int main(int argc, char** argv) {
    return torvane::testing::runDesktopTests(argc, argv);
}

#pragma once
// What computer use needs of this desktop, as the doctor reports it. Linux keeps no record of
// per-app privacy grants; what stands for them is what the session actually offers: an X11
// display to read windows from ("Screen Recording"), the accessibility bus switched on and
// answering ("Accessibility"), and the XTEST extension for synthetic input. Each missing
// piece comes with how to fix it.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kinesto {

enum class SystemPermissionKind { accessibility, screenRecording };
std::string_view rawValue(SystemPermissionKind kind); // "accessibility", "screenRecording"
std::string_view title(SystemPermissionKind kind);    // "Accessibility", "Screenshots"

// What the session offers, as read by probeDesktop().
struct DesktopProbe {
    // The display named by DISPLAY, and whether it accepted a connection.
    std::optional<std::string> display;
    bool displayReachable = false;
    // The accessibility bus's switch (org.a11y.Status IsEnabled); none without a bus.
    std::optional<bool> accessibilityEnabled;
    // Whether the bus's registry answered.
    bool accessibilityAnswers = false;
    bool xtest = false;
};

// Reads the session; never fails.
DesktopProbe probeDesktop();
// Whether DISPLAY names a display that accepts a connection.
bool displayAnswers();

// One line of the doctor's report.
struct DoctorCheck {
    std::string name;
    bool ok = false;
    // "ok ..." or what is missing, then how to fix it.
    std::string text;
};

struct PermissionDiagnostics {
    bool accessibilityTrusted = false;
    bool screenCaptureGranted = false;
    bool syntheticInputAvailable = false;

    static PermissionDiagnostics from(const DesktopProbe& probe);
    static PermissionDiagnostics current() { return from(probeDesktop()); }

    bool allGranted() const;
    std::vector<SystemPermissionKind> missingPermissions() const;
    // "Permissions: accessibility=granted|missing, screenRecording=granted|missing"
    std::string summary() const;
};

// The display, the accessibility bus and XTEST, each ok or with its fix.
std::vector<DoctorCheck> doctorChecks(const DesktopProbe& probe);
// The summary line, then one line per check.
std::string doctorReport(const DesktopProbe& probe);

// The one grant a process can give here: switches the accessibility bus on, so that apps
// started from now on join it. False when there is no bus to switch.
bool switchAccessibilityOn();

} // namespace kinesto

#pragma once
// What the desktop lets this process do with other apps, as the capture asks it: read their
// accessibility trees and listen to input ("Accessibility"), capture their windows ("Screen
// Recording"), read every file ("Full Disk Access") and record from a microphone.
//
// Linux has no permission records for these. What stands for them is what X11, the
// accessibility bus and the sound server actually allow: Accessibility is granted when the
// accessibility bus is switched on (org.a11y.Status IsEnabled) and answers, and asking for it
// switches it on (the bus's launcher also keeps the desktop's own setting, GNOME's
// toolkit-accessibility, in step); Screen Recording is granted when the X11 display is
// reachable, and there is nothing to ask; every file a user's process may read is readable
// already, so Full Disk Access is always granted; the microphone is granted when the sound
// server (PulseAudio, or PipeWire's PulseAudio service) gives this process a source to record
// from, as the sound-server layer last saw it (its events keep that current, so the answer never
// waits for the server).

#include "platform/accessibility/Accessibility.h"
#include "platform/audio/SoundServer.h"

#include <mutex>

namespace torvane::platform::permissions {

class PermissionChecks {
public:
    virtual ~PermissionChecks() = default;

    virtual bool accessibilityGranted() const = 0;
    virtual bool screenCaptureGranted() const = 0;
    virtual bool fullDiskAccessGranted() const = 0;
    virtual bool microphoneGranted() const = 0;
    // Ask the desktop for a missing permission; they return at once, before any answer.
    virtual void requestAccessibility() = 0;
    virtual void requestScreenCapture() = 0;
    // Shows where the user grants Full Disk Access; false when it could not be shown.
    virtual bool openFullDiskAccessSettings() = 0;
};

// Permissions set by a test: each can be denied, and each request is counted.
class SimulatedPermissionChecks final : public PermissionChecks {
public:
    struct Counts {
        int accessibilityRequests = 0;
        int screenCaptureRequests = 0;
        int settingsOpened = 0;
    };

    void setAccessibility(bool granted);
    void setScreenCapture(bool granted);
    void setFullDiskAccess(bool granted);
    void setMicrophone(bool granted);
    // Whether the settings open; a request for a permission also grants it when told to.
    void setSettingsOpen(bool opens);
    void setRequestsGrant(bool grant);
    Counts counts() const;

    bool accessibilityGranted() const override;
    bool screenCaptureGranted() const override;
    bool fullDiskAccessGranted() const override;
    bool microphoneGranted() const override;
    void requestAccessibility() override;
    void requestScreenCapture() override;
    bool openFullDiskAccessSettings() override;

private:
    mutable std::mutex mutex_;
    bool accessibility_ = true;
    bool screenCapture_ = true;
    bool fullDiskAccess_ = true;
    bool microphone_ = true;
    bool settingsOpen_ = true;
    bool requestsGrant_ = false;
    Counts counts_;
};

// The permissions of a Linux desktop: `accessibility` is the desktop's accessibility backend
// (null without a bus), `displayReachable` whether the X11 display answered, `sound` the sound
// server followed (without one, the server is asked each time, waiting up to a second).
class DesktopPermissionChecks final : public PermissionChecks {
public:
    DesktopPermissionChecks(const ax::Accessibility* accessibility, bool displayReachable,
                            const audio::SoundServer* sound = nullptr);

    bool accessibilityGranted() const override;
    bool screenCaptureGranted() const override;
    bool fullDiskAccessGranted() const override;
    bool microphoneGranted() const override;
    // Switches the accessibility bus on and returns once the bus's launcher has taken it.
    void requestAccessibility() override;
    void requestScreenCapture() override;
    bool openFullDiskAccessSettings() override;

private:
    const ax::Accessibility* accessibility_;
    bool displayReachable_;
    const audio::SoundServer* sound_;
};

} // namespace torvane::platform::permissions

#pragma once
// Keeps a covered target window drawing while the toolkit reads it: a window that still looks
// at least partly visible is pinned (on X11 its frame is redirected with the Composite
// extension, so it keeps drawing into its own pixmap however it is covered), and the pins are
// given back when released, by the background-state reset, or at process exit.

#include "KinestoKit/input/InputServices.h"

#include <map>
#include <mutex>
#include <vector>

namespace kinesto {

// What the keep-alive switches windows with.
class WindowOcclusionControlling {
public:
    virtual ~WindowOcclusionControlling() = default;
    virtual InputCapability occlusionCapability() const = 0;
    // Answers the previous setting; throws ComputerUseError.
    virtual bool setWindowOcclusionNotificationsEnabled(bool enabled, std::uint32_t windowID) = 0;
};

// The control of an input desktop.
class DesktopOcclusionControl final : public WindowOcclusionControlling {
public:
    explicit DesktopOcclusionControl(input::InputDesktop& desktop)
        : desktop_(desktop) {}
    InputCapability occlusionCapability() const override;
    bool setWindowOcclusionNotificationsEnabled(bool enabled, std::uint32_t windowID) override;
    // The control of this process's desktop; none when it offers no input desktop.
    static WindowOcclusionControlling* shared();

private:
    input::InputDesktop& desktop_;
};

// Whether some of the centres of a grid × grid division of `bounds` lie under none of the
// covering rectangles.
bool windowLooksUnoccluded(const ax::Rect& bounds, const std::vector<ax::Rect>& coveringBounds,
                           int grid = 16);

class WindowOcclusionKeepAlive {
public:
    static WindowOcclusionKeepAlive& shared();

    // Pins the window when it looks partly visible under the other apps' windows above it;
    // true when it is pinned after the call. Never fails.
    bool keepVisible(std::uint32_t windowID, const ax::Rect& bounds,
                     WindowOcclusionControlling& control,
                     const torvane::platform::windows::WindowServer& windows);
    bool isPinned(std::uint32_t windowID) const;
    // Gives every pinned window its previous setting back; a window that refuses stays pinned.
    void releaseAll(WindowOcclusionControlling& control);

private:
    mutable std::mutex lock_;
    std::map<std::uint32_t, bool> frozenWindowPreviousStates_;
    bool exitHookInstalled_ = false;
};

// Undoes what the toolkit did to other apps' windows in the background: occlusion pins and
// parked windows. Failures are ignored.
void resetKinestoBackgroundWindowState();

} // namespace kinesto

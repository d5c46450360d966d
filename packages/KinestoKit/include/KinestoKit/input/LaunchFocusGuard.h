#pragma once
// Gives the front back after the toolkit launched or showed an app: for a while it watches
// which app becomes active, hands the front back to the app that had it each time the shown
// app takes it uninvited, follows the user to a third app, and steps aside for good once the
// user brings the shown app forward (a left click just before, or Alt or Super held, the keys
// that switch apps on Linux).

#include "KinestoKit/input/InputServices.h"

#include <optional>

namespace kinesto {

struct LaunchFocusStep {
    enum class Kind { handBack, follow, stop, wait };
    Kind kind = Kind::wait;
    // The app to activate again (handBack) or to follow.
    ax::ProcessID pid = 0;
    friend bool operator==(const LaunchFocusStep&, const LaunchFocusStep&) = default;
};

LaunchFocusStep launchFocusStep(std::optional<ax::ProcessID> focused, ax::ProcessID launched,
                                ax::ProcessID previous, bool userSwitching);

namespace LaunchFocusGuard {

inline constexpr double duration = 15;
inline constexpr double userClickWindow = 0.5;

// Starts an independent guard and returns at once. Activations reach it on the input
// desktop's thread; it lets go of them `duration` seconds after this call, or when the desktop
// goes, whichever comes first. It reads the services' clock until then, so that clock must
// outlive the desktop.
void protect(ax::ProcessID launched, ax::ProcessID previous, const InputServices& services);
bool userIsSwitching(const input::InputDesktop& desktop);

} // namespace LaunchFocusGuard

} // namespace kinesto

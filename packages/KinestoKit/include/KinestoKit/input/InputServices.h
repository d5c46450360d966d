#pragma once
// What the input layer acts through: the input desktop, the window list and front app, the
// accessibility layer (menus, raising windows), a clock for its pauses, and the pacing
// settings. Tests pass simulated backends, a manual clock and their own pacing.

#include "platform/accessibility/Accessibility.h"
#include "platform/clock/Clock.h"
#include "platform/input/InputDesktop.h"
#include "platform/windows/WindowServer.h"

#include <string>
#include <vector>

namespace kinesto {

namespace input = torvane::platform::input;
namespace ax = torvane::platform::ax;

// The pauses of synthetic input, in seconds (the scale is a factor).
struct InputPacing {
    double typeChunkDelay = 0.02;
    double pressKeySettle = 0.1;
    double focusRecordSettle = 0.01;
    double skyClickDelayScale = 0.2;
    double keyWindowFallbackSettle = 0.01;
    double releaseSettle = 0.01;

    // The settings as the environment set them when first read.
    static InputPacing fromEnvironment();
};

struct InputServices {
    input::InputDesktop* desktop = nullptr;
    const torvane::platform::windows::WindowServer* windows = nullptr;
    const torvane::platform::windows::AppControl* apps = nullptr;
    const torvane::platform::ax::Accessibility* accessibility = nullptr;
    torvane::platform::Clock* clock = &torvane::platform::SystemClock::shared();
    InputPacing pacing = InputPacing::fromEnvironment();

    // The desktop; throws ComputerUseError when this desktop offers no synthetic input.
    input::InputDesktop& input() const;
    void sleep(double seconds) const;
};

// The input services of the desktop this process runs on.
InputServices platformInputServices();

// What one delivery route needs and the desktop lacks.
struct InputCapability {
    std::vector<std::string> missingFacilities;
    std::string feature;

    // "available", or "missing <feature> facilities: a, b".
    std::string unavailableReason() const;
    friend bool operator==(const InputCapability&, const InputCapability&) = default;
};

} // namespace kinesto

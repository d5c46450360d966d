#pragma once
// The click tool's delivery choices and the checks made before the app is looked at.

#include "KinestoKit/snapshot/AppSnapshot.h"
#include "KinestoKit/support/TimingLog.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kinesto {

enum class ClickMethod {
    // Accessibility actions first; when none handles the click, a mouse event posted to the
    // app's window, or a global one where the environment allows it.
    automatic,
    // Accessibility actions only; needs an element index.
    accessibility,
    // A mouse event posted to the app's window, the pointer staying where it is.
    appPost,
    // A left click delivered inside a synthetic focus of the target window.
    skyClick,
    // A system-wide mouse event after the app's window is raised; needs the switch below.
    global,
};

std::string_view rawValue(ClickMethod method);
// In declaration order.
const std::vector<ClickMethod>& allClickMethods();

// None gives automatic; a text is trimmed and lower-cased. Throws ComputerUseError.
ClickMethod parseClickMethod(const std::optional<std::string>& text);
// KINESTO_ALLOW_GLOBAL_POINTER_FALLBACKS: off unless it reads "1", "true", "yes" or "on".
bool globalPointerFallbacksEnabled(const Environment& environment);
// Throw ComputerUseError.
void validateClickMethod(ClickMethod method, bool hasElementIndex, const Environment& environment);
void validateSkyClickArguments(ClickMethod method, std::string_view mouseButton, int clickCount);
// What the read-back after a click may do to the app's windows.
SnapshotRecoveryPolicy clickActionSnapshotRecoveryPolicy(ClickMethod method,
                                                         const Environment& environment);

} // namespace kinesto

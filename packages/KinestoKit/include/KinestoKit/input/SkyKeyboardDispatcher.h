#pragma once
// The key method "sky_key": typed text and key presses delivered to one window of an app
// that is not in front, inside a synthetic focus of that window, without bringing it forward.
// A shortcut whose menu item the app's accessibility tree shows is pressed as that item.
// Whole deliveries are serialised across threads (apart from the click dispatcher's).
//
// Menu shortcuts on Linux use Control, so a key press with Control and one character is the
// shortcut; its modifier bits are 1 Shift, 2 Alt and 4 Super.

#include "KinestoKit/input/InputServices.h"
#include "KinestoKit/input/KeyPressParser.h"

#include <optional>
#include <string>
#include <string_view>

namespace kinesto {

struct SkyKeyboardTarget {
    std::uint32_t windowID = 0;
    ax::ProcessID pid = 0;
};

struct SkyMenuKeyEquivalent {
    std::string character; // upper case
    int modifiers = 0;
    friend bool operator==(const SkyMenuKeyEquivalent&, const SkyMenuKeyEquivalent&) = default;
};

std::optional<SkyMenuKeyEquivalent> skyMenuKeyEquivalent(const ParsedKeyPress& key);
bool skyMenuItemMatches(const std::optional<std::string>& cmdChar,
                        const std::optional<int>& cmdModifiers, const std::optional<bool>& enabled,
                        const SkyMenuKeyEquivalent& equivalent);
bool skyKeyWindowMatchesTarget(const std::vector<torvane::platform::windows::WindowInfo>& list,
                               std::uint32_t windowID, ax::ProcessID pid);

namespace SkyKeyboardDispatcher {

inline constexpr double keyWindowFallbackSettleDefaultMilliseconds = 10;
inline constexpr double releaseSettleDefaultMilliseconds = 10;
// KINESTO_SKY_KEY_SETTLE_MS and KINESTO_SKY_KEY_RELEASE_MS, read once.
double keyWindowFallbackSettle();
double releaseSettle();

// Throw ComputerUseError.
void typeText(const SkyKeyboardTarget& target, std::string_view text,
              const InputServices& services);
void pressKey(const SkyKeyboardTarget& target, std::string_view key, const InputServices& services);

} // namespace SkyKeyboardDispatcher

} // namespace kinesto

#pragma once
// The one rule for secure (password) text fields, shared by every backend and every reader:
// such a field's value and selected text are never read, stored or shown.

#include <optional>
#include <string_view>

namespace torvane::platform::ax {

inline constexpr std::string_view secureTextFieldSubrole = "AXSecureTextField";

// A backend maps its platform's password-entry role onto the subrole above; a role of that
// name counts as well, so the rule holds whichever of the two a backend fills in.
inline bool isSecureTextField(std::optional<std::string_view> role,
                              std::optional<std::string_view> subrole) {
    return (subrole && *subrole == secureTextFieldSubrole) ||
           (role && *role == secureTextFieldSubrole);
}

// The attributes that carry a text field's content.
inline bool isSecureContentAttribute(std::string_view name) {
    return name == "AXValue" || name == "AXSelectedText";
}

} // namespace torvane::platform::ax

#pragma once
// The one rule for secure (password) text fields, shared by every backend and every reader:
// such a field's value and selected text are never read, stored or shown. Every reader asks
// these predicates; none writes its own test.

#include <optional>
#include <string>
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

// Whether a read of `name` would expose a secure field's content. `read` answers the
// element's text attributes ("AXSubrole", then "AXRole" when the subrole does not settle it)
// and is asked only for a content attribute.
template <class Read>
bool isPasswordText(std::string_view name, Read&& read) {
    if (!isSecureContentAttribute(name)) {
        return false;
    }
    const std::optional<std::string> subrole = read("AXSubrole");
    if (isSecureTextField(std::nullopt, subrole)) {
        return true;
    }
    const std::optional<std::string> role = read("AXRole");
    return isSecureTextField(role, subrole);
}

} // namespace torvane::platform::ax

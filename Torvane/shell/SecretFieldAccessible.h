#pragma once
// What screen readers learn of a field that holds a secret (a recovery code, a pairing code):
// an editable password field with its name, state and place on screen, and never its text.
// Qt Quick's own accessible text field answers its plain text even in password mode, so fields
// that carry the property "torvaneSecret" get this interface instead.

namespace torvane::shell {

// Installs the accessibility factory once per process; call before any window is shown.
void installSecretFieldAccessibility();

} // namespace torvane::shell

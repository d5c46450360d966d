#pragma once
// What screen readers and agents read of message text: a read-only, selectable text whose
// characters, selection and character boxes answer through the accessibility Text interface
// (Qt Quick's own item answers text only for editable fields), and whose links are its
// children, link items with a name and a press action.

namespace torvane::messages {

// Installs the accessibility factory for message text once per process.
void installMessageTextAccessibility();

} // namespace torvane::messages

#pragma once
// "Open at login" on a freedesktop desktop: an autostart entry in the user's configuration
// folder that starts the app's program.

#include <QString>

namespace torvane::shell::LoginItem {

// "$XDG_CONFIG_HOME/autostart/torvane.desktop".
QString entryPath();
// Whether the entry exists and is not switched off.
bool isEnabled(const QString& path = entryPath());
// Writes the entry for `program`; false when it cannot be written.
bool enable(const QString& program, const QString& path = entryPath());

} // namespace torvane::shell::LoginItem

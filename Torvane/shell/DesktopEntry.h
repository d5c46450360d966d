#pragma once
// The app's desktop entry: how the desktop lists the app and hands it "torvane:" links. Setup
// writes it into the user's applications folder and makes it the handler of the scheme in the
// user's mimeapps.list, keeping every other line of that file.

#include <QString>

namespace torvane::shell::DesktopEntry {

inline constexpr const char* fileName = "torvane.desktop";
inline constexpr const char* schemeType = "x-scheme-handler/torvane";

// A program path as one argument of an Exec line: as it is when it holds no reserved character,
// else quoted (its escapes and the key's own).
QString execArgument(QString program);
// The entry's text for `program`.
QString text(const QString& program);
// Writes the entry into `applicationsFolder` and registers it in `mimeApps`; false when a file
// cannot be written.
bool install(const QString& program, const QString& applicationsFolder, const QString& mimeApps);
// The same in the user's own folders.
bool install(const QString& program);

} // namespace torvane::shell::DesktopEntry

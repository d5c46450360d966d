#pragma once
// The app's command line as the user meets it: "--help" and "--version" answer and exit, and
// "--setup" installs the app for the user (its desktop entry, the handler of its links and its
// icon) and says where; none of them starts the app or needs a display. Anything else starts the
// app, with the arguments as links to open.

#include "platform/appinfo/AppBundle.h"

#include <QString>
#include <QStringList>
#include <optional>

class QTextStream;

namespace torvane::shell::CommandLine {

// Where setup installs.
struct SetupLocations {
    QString applications; // the user's applications folder, for the desktop entry
    QString mimeApps;     // the user's mimeapps.list, for the link handler
    QString iconTheme;    // the user's hicolor icon theme folder
    // The user's own folders, by the XDG base directories.
    static SetupLocations forCurrentUser();
};

// Answers `arguments` (without the program name) when they ask for no app: the exit status,
// after writing the answer to `out` (errors to `err`). None when the app should start.
std::optional<int> answer(const QStringList& arguments, const QString& program,
                          const platform::AppBundle& bundle, const SetupLocations& where,
                          QTextStream& out, QTextStream& err);

} // namespace torvane::shell::CommandLine

#pragma once
// Where the app runs from. Its Linux form: the app's folder (the prefix that holds bin/Torvane
// and share/torvane) on a read-only file system, as a mounted image is, offers to install
// itself into ~/Applications under the folder's own name, start the copy and quit. The copy is
// made complete beside the destination first; only then does an existing copy go to the trash
// and the new one take its place, so a failed install never loses the copy the user had.

#include <QString>
#include <functional>
#include <qcoro/qcorotask.h>
#include <stdexcept>

namespace torvane::shell {

class InstallError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace InstallLocation {

// The app's own folder: the parent of the executable's folder.
QString appFolder();
// Whether the folder is on a read-only file system; false when that cannot be read.
bool isReadOnly(const QString& folder);
// The value for this process, computed once.
bool needsMove();
// "~/Applications".
QString applicationsFolder();

struct Install {
    QString source;      // the app's folder
    QString destination; // the folder to install it as
    // Moves a path to the desktop's trash; false when it cannot.
    std::function<bool(const QString&)> moveToTrash;
    // Starts the installed program as a new process; false when it cannot.
    std::function<bool(const QString& program)> launch;
};

// Copies the folder next to the destination, trashes an existing copy only then, puts the new
// one in place and starts it. Throws InstallError with a sentence that names the path.
void install(const Install& install);

// The whole move for this app: install in a background thread, then start the copy and ask the
// app to quit through `terminate` on the next turn of the event loop. Throws InstallError.
QCoro::Task<void> moveToApplications(std::function<void()> terminate);

} // namespace InstallLocation

} // namespace torvane::shell

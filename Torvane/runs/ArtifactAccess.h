#pragma once
// What an artifact page may read and where its navigations go. A page may read its own file's
// folder and below, judged on real paths (symbolic links resolved on both sides), so a link
// inside the folder that points out of it reads nothing. A navigation in the folder stays in the
// view; a secure web link opens in the user's browser only when the user activated it in the
// page's main frame (never a script, a frame or a redirect on its own); everything else is
// refused.

#include <QString>
#include <QUrl>
#include <optional>

namespace torvane::runs::ArtifactAccess {

enum class Navigation { allow, openInBrowser, refuse };

// The real path of a local path: links and dot segments resolved. A file that does not exist
// yet counts as its folder's real path and its name; none when the folder does not exist.
std::optional<QString> realPath(const QString& path);

// The folder a page shown from `file` may read: the real path of the file's folder.
std::optional<QString> readRoot(const QUrl& file);

// Whether `url` is a local file whose real path is `root` or lies below it (`root` is a real
// path).
bool isInside(const QUrl& url, const QString& root);

// A navigation of the page to `url`: `mainFrame` when the page itself moves, `userActivated`
// when the user's own click or key led to it.
Navigation decide(const QUrl& url, const QString& root, bool mainFrame, bool userActivated);

// Whether a request the page makes (its file, frames, images, scripts, fetches) may load: a file
// in its folder, or data carried in the address itself.
bool mayLoad(const QUrl& url, const QString& root);

// A read root that would hand a page the whole disk or the user's home: "/" or the home folder
// (both as real paths).
bool isTooWide(const QString& root);

} // namespace torvane::runs::ArtifactAccess

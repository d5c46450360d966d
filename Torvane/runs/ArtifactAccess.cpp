#include "Torvane/runs/ArtifactAccess.h"

#include <QDir>
#include <QFileInfo>

namespace torvane::runs::ArtifactAccess {

std::optional<QString> realPath(const QString& path) {
    if (path.isEmpty() || !QDir::isAbsolutePath(path)) {
        return std::nullopt;
    }
    const QString clean = QDir::cleanPath(path);
    const QFileInfo info(clean);
    if (info.exists()) {
        return info.canonicalFilePath();
    }
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    if (folder.isEmpty()) {
        return std::nullopt;
    }
    return folder == QLatin1String("/") ? folder + info.fileName()
                                        : folder + QLatin1Char('/') + info.fileName();
}

std::optional<QString> readRoot(const QUrl& file) {
    if (!file.isLocalFile()) {
        return std::nullopt;
    }
    const auto real = realPath(file.toLocalFile());
    if (!real) {
        return std::nullopt;
    }
    return QFileInfo(*real).absolutePath();
}

bool isInside(const QUrl& url, const QString& root) {
    if (!url.isLocalFile() || root.isEmpty()) {
        return false;
    }
    const auto real = realPath(url.toLocalFile());
    if (!real) {
        return false;
    }
    if (*real == root) {
        return true;
    }
    const QString prefix = root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/');
    return real->startsWith(prefix);
}

Navigation decide(const QUrl& url, const QString& root, bool mainFrame, bool userActivated) {
    if (url.isEmpty() || !url.isValid()) {
        return Navigation::refuse;
    }
    if (isInside(url, root)) {
        return Navigation::allow;
    }
    if (url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 && mainFrame &&
        userActivated) {
        return Navigation::openInBrowser;
    }
    return Navigation::refuse;
}

bool mayLoad(const QUrl& url, const QString& root) {
    return url.scheme().compare(QLatin1String("data"), Qt::CaseInsensitive) == 0 ||
           isInside(url, root);
}

bool isTooWide(const QString& root) {
    if (root.isEmpty() || root == QLatin1String("/")) {
        return true;
    }
    const QString home = QFileInfo(QDir::homePath()).canonicalFilePath();
    return root == (home.isEmpty() ? QDir::homePath() : home);
}

} // namespace torvane::runs::ArtifactAccess

#include "Torvane/shell/LoginItem.h"

#include "Torvane/shell/DesktopEntry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace torvane::shell::LoginItem {

QString entryPath() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("autostart/torvane.desktop"));
}

bool isEnabled(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return false;
    }
    for (const auto& raw : file.readAll().split('\n')) {
        const auto line = raw.trimmed();
        if (line == "Hidden=true" || line == "X-GNOME-Autostart-enabled=false") {
            return false;
        }
    }
    return true;
}

bool enable(const QString& program, const QString& path) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        return false;
    }
    const QString entry = QStringLiteral("[Desktop Entry]\nType=Application\nName=Torvane\n"
                                         "Exec=%1\nX-GNOME-Autostart-enabled=true\n")
                              .arg(DesktopEntry::execArgument(program));
    file.write(entry.toUtf8());
    return file.commit();
}

} // namespace torvane::shell::LoginItem

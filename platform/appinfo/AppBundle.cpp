#include "platform/appinfo/AppBundle.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

namespace torvane::platform {

AppBundle::AppBundle(std::optional<QString> resourcesPath, QJsonObject info)
    : resourcesPath_(std::move(resourcesPath))
    , info_(std::move(info)) {}

AppBundle AppBundle::fromResources(const QString& resourcesPath) {
    QFileInfo dir(resourcesPath);
    if (!dir.isDir()) {
        return {};
    }
    QJsonObject info;
    QFile file(QDir(resourcesPath).filePath(QString::fromLatin1(infoFileName)));
    if (file.open(QIODevice::ReadOnly)) {
        const auto doc = QJsonDocument::fromJson(file.readAll());
        if (doc.isObject()) {
            info = doc.object();
        }
    }
    return AppBundle(QDir::cleanPath(dir.absoluteFilePath()), std::move(info));
}

QString AppBundle::resourcesPathFor(const QString& executablePath) {
    const QDir binDir = QFileInfo(executablePath).absoluteDir();
    return QDir::cleanPath(binDir.filePath(QStringLiteral("../share/torvane")));
}

AppBundle AppBundle::main() {
    // /proc/self/exe names the program even before (or without) an application object.
    const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    if (exe.isEmpty()) {
        return {};
    }
    return fromResources(resourcesPathFor(exe));
}

std::optional<QString> AppBundle::infoValueString(const QString& key) const {
    const auto it = info_.constFind(key);
    if (it == info_.constEnd() || !it->isString()) {
        return std::nullopt;
    }
    return it->toString();
}

} // namespace torvane::platform

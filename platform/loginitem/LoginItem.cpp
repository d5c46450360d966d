#include "platform/loginitem/LoginItem.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

namespace torvane::platform {

namespace {

constexpr const char* entryName = "torvane.desktop";

// One argument of an Exec line: quoted, with the characters that quoting reserves escaped, and
// "%" doubled so that it is not read as a field code.
std::string quotedArgument(const std::string& argument) {
    std::string out = "\"";
    for (const char c : argument) {
        if (c == '\n' || c == '\r') {
            throw LoginItemError("The app's path cannot be written into a login entry.");
        }
        if (c == '"' || c == '`' || c == '$' || c == '\\') {
            out += '\\';
        }
        if (c == '%') {
            out += '%';
        }
        out += c;
    }
    out += '"';
    return out;
}

// A desktop entry's string value: backslashes are themselves escaped.
std::string entryValue(const std::string& value) {
    std::string out;
    for (const char c : value) {
        if (c == '\\') {
            out += '\\';
        }
        out += c;
    }
    return out;
}

} // namespace

AutostartLoginItem::AutostartLoginItem(QString autostartFolder, QString executable, QString appName)
    : folder_(std::move(autostartFolder))
    , executable_(std::move(executable))
    , appName_(std::move(appName)) {}

AutostartLoginItem AutostartLoginItem::forCurrentUser() {
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return AutostartLoginItem(QDir(config).filePath(QStringLiteral("autostart")),
                              QCoreApplication::applicationFilePath(), QStringLiteral("Torvane"));
}

QString AutostartLoginItem::entryPath() const {
    return QDir(folder_).filePath(QLatin1String(entryName));
}

std::string AutostartLoginItem::entryText() const {
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=" +
           entryValue(appName_.toStdString()) + "\n" +
           "Exec=" + entryValue(quotedArgument(executable_.toStdString())) + " " + launchArgument +
           "\n" + "X-GNOME-Autostart-enabled=true\n";
}

bool AutostartLoginItem::isRegistered() const {
    return QFile::exists(entryPath());
}

void AutostartLoginItem::registerApp() {
    const std::string text = entryText();
    if (!QDir().mkpath(folder_)) {
        throw LoginItemError("The autostart folder " + folder_.toStdString() +
                             " could not be created.");
    }
    QSaveFile file(entryPath());
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(text.data(), static_cast<qint64>(text.size())) !=
            static_cast<qint64>(text.size()) ||
        !file.commit()) {
        throw LoginItemError("The login entry could not be written: " +
                             file.errorString().toStdString());
    }
}

void AutostartLoginItem::unregisterApp() {
    QFile file(entryPath());
    if (file.exists() && !file.remove()) {
        throw LoginItemError("The login entry could not be removed: " +
                             file.errorString().toStdString());
    }
}

void SimulatedLoginItem::registerApp() {
    if (failWith) {
        throw LoginItemError(*failWith);
    }
    registered_ = true;
    ++registrations;
}

void SimulatedLoginItem::unregisterApp() {
    if (failWith) {
        throw LoginItemError(*failWith);
    }
    registered_ = false;
}

} // namespace torvane::platform

#include "Torvane/shell/DesktopEntry.h"

#include "Torvane/shell/AppIcon.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringList>
#include <algorithm>

namespace torvane::shell::DesktopEntry {

QString execArgument(QString program) {
    // A path without the characters an Exec line reserves goes in as it is: the desktop's
    // launchers and xdg-open then all read it alike. "%" is a field code in either form.
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    if (std::none_of(program.begin(), program.end(),
                     [](QChar c) { return reserved.contains(c); })) {
        return program.replace(QLatin1String("%"), QLatin1String("%%"));
    }
    for (const char* c : {"\\", "\"", "`", "$"}) {
        program.replace(QLatin1String(c), QLatin1String("\\") + QLatin1String(c));
    }
    // The Exec key is a string value too, whose own escapes come on top; "%" is a field code.
    program.replace(QLatin1String("\\"), QLatin1String("\\\\"));
    program.replace(QLatin1String("%"), QLatin1String("%%"));
    return QLatin1Char('"') + program + QLatin1Char('"');
}

namespace {

bool write(const QString& path, const QByteArray& data) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size() && file.commit();
}

} // namespace

QString text(const QString& program) {
    return QStringLiteral("[Desktop Entry]\nType=Application\nName=Torvane\n"
                          "Comment=Your desktop assistant\nIcon=%3\nExec=%1 %u\n"
                          "Terminal=false\nCategories=Utility;\nMimeType=%2;\n")
        .arg(execArgument(program), QLatin1String(schemeType), QLatin1String(AppIcon::name));
}

bool install(const QString& program, const QString& applicationsFolder, const QString& mimeApps) {
    if (!write(QDir(applicationsFolder).filePath(QLatin1String(fileName)),
               text(program).toUtf8())) {
        return false;
    }
    // Sets the scheme's default handler under [Default Applications]; every other line stays.
    QStringList lines;
    QFile existing(mimeApps);
    if (existing.open(QIODevice::ReadOnly | QIODevice::Text)) {
        lines = QString::fromUtf8(existing.readAll()).split(QLatin1Char('\n'));
        existing.close();
        while (!lines.isEmpty() && lines.last().isEmpty()) {
            lines.removeLast();
        }
    }
    const QString entry = QLatin1String(schemeType) + QLatin1Char('=') + QLatin1String(fileName);
    qsizetype section = -1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].trimmed() == QLatin1String("[Default Applications]")) {
            section = i;
            break;
        }
    }
    if (section < 0) {
        if (!lines.isEmpty()) {
            lines << QString();
        }
        lines << QStringLiteral("[Default Applications]") << entry;
    } else {
        qsizetype end = section + 1;
        bool replaced = false;
        for (; end < lines.size() && !lines[end].trimmed().startsWith(QLatin1Char('[')); ++end) {
            if (lines[end].section(QLatin1Char('='), 0, 0).trimmed() == QLatin1String(schemeType)) {
                lines[end] = entry;
                replaced = true;
            }
        }
        if (!replaced) {
            lines.insert(section + 1, entry);
        }
    }
    return write(mimeApps, (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
}

bool install(const QString& program) {
    const QString applications =
        QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation);
    const QString mimeApps =
        QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
            .filePath(QStringLiteral("mimeapps.list"));
    return install(program, applications, mimeApps);
}

} // namespace torvane::shell::DesktopEntry

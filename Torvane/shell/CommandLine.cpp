#include "Torvane/shell/CommandLine.h"

#include "Torvane/shell/AppIcon.h"
#include "Torvane/shell/DesktopEntry.h"

#include <QDir>
#include <QStandardPaths>
#include <QTextStream>

namespace torvane::shell::CommandLine {

namespace {

constexpr const char* usage =
    "Usage: Torvane [--autostart] [torvane:LINK...]\n"
    "       Torvane --setup | --help | --version\n"
    "\n"
    "Starts Torvane, the desktop assistant, and opens the torvane: links given; when Torvane\n"
    "already runs, hands the links to it.\n"
    "\n"
    "  --autostart  started at login (the login entry's mark): once set up, Torvane starts\n"
    "               with its tray icon only, where the desktop has a tray\n"
    "  --setup      list Torvane among the desktop's applications with its icon, make it the\n"
    "               handler of torvane: links, say where each went, and exit\n"
    "  -h, --help   show this help and exit\n"
    "  --version    show the version and exit\n";

int setup(const QString& program, const SetupLocations& where, QTextStream& out, QTextStream& err) {
    if (program.isEmpty()) {
        err << "setup: the program's own path is unknown, so no desktop entry can name it\n";
        return 1;
    }
    if (!DesktopEntry::install(program, where.applications, where.mimeApps)) {
        err << "setup: the desktop entry could not be written to "
            << QDir(where.applications).filePath(QLatin1String(DesktopEntry::fileName)) << " and "
            << where.mimeApps << "\n";
        return 1;
    }
    out << "setup: the desktop entry: "
        << QDir(where.applications).filePath(QLatin1String(DesktopEntry::fileName)) << "\n"
        << "setup: torvane: links open with it, by " << where.mimeApps << "\n";
    const auto icons = AppIcon::install(where.iconTheme);
    if (!icons) {
        err << "setup: the app icon could not be written to " << where.iconTheme << "\n";
        return 1;
    }
    out << "setup: the app icon, in " << icons->size() << " sizes: "
        << QDir(where.iconTheme).filePath(QStringLiteral("<size>/apps/%1.png").arg(AppIcon::name))
        << "\n";
    return 0;
}

} // namespace

SetupLocations SetupLocations::forCurrentUser() {
    SetupLocations where;
    where.applications = QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation);
    where.mimeApps = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
                         .filePath(QStringLiteral("mimeapps.list"));
    where.iconTheme = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
                          .filePath(QStringLiteral("icons/hicolor"));
    return where;
}

std::optional<int> answer(const QStringList& arguments, const QString& program,
                          const platform::AppBundle& bundle, const SetupLocations& where,
                          QTextStream& out, QTextStream& err) {
    if (arguments.size() != 1) {
        return std::nullopt;
    }
    const QString& option = arguments.front();
    if (option == QLatin1String("--help") || option == QLatin1String("-h")) {
        out << usage;
        return 0;
    }
    if (option == QLatin1String("--version")) {
        const QString version = bundle.infoValueString(QStringLiteral("CFBundleShortVersionString"))
                                    .value_or(QString());
        const QString build =
            bundle.infoValueString(QStringLiteral("CFBundleVersion")).value_or(QString());
        out << "Torvane " << (version.isEmpty() ? QStringLiteral("(version unknown)") : version);
        if (!build.isEmpty()) {
            out << " (build " << build << ")";
        }
        out << "\n";
        return 0;
    }
    if (option == QLatin1String("--setup")) {
        return setup(program, where, out, err);
    }
    return std::nullopt;
}

} // namespace torvane::shell::CommandLine

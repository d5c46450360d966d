#include "Torvane/shell/InstallLocation.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>
#include <sys/statvfs.h>

namespace torvane::shell {

namespace {

// Copies a folder tree, keeping permissions and symbolic links; throws on the first failure.
void copyTree(const QString& from, const QString& to) {
    if (!QDir().mkpath(to)) {
        throw InstallError("Torvane could not create \u201C" + to.toStdString() + "\u201D.");
    }
    QFile::setPermissions(to, QFileInfo(from).permissions());
    QDirIterator it(from, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        const QFileInfo entry(it.next());
        const QString target = QDir(to).filePath(entry.fileName());
        if (entry.isSymLink()) {
            if (!QFile::link(entry.symLinkTarget(), target)) {
                throw InstallError("Torvane could not copy \u201C" +
                                   entry.filePath().toStdString() + "\u201D.");
            }
        } else if (entry.isDir()) {
            copyTree(entry.filePath(), target);
        } else if (!QFile::copy(entry.filePath(), target)) {
            throw InstallError("Torvane could not copy \u201C" + entry.filePath().toStdString() +
                               "\u201D to \u201C" + target.toStdString() + "\u201D.");
        }
    }
}

} // namespace

QString InstallLocation::appFolder() {
    return QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/..")).canonicalPath();
}

bool InstallLocation::isReadOnly(const QString& folder) {
    struct statvfs info {};
    if (statvfs(QFile::encodeName(folder).constData(), &info) != 0) {
        return false;
    }
    return (info.f_flag & ST_RDONLY) != 0;
}

bool InstallLocation::needsMove() {
    static const bool value = isReadOnly(appFolder());
    return value;
}

QString InstallLocation::applicationsFolder() {
    return QDir::home().filePath(QStringLiteral("Applications"));
}

void InstallLocation::install(const Install& install) {
    const QFileInfo destination(install.destination);
    const QString parent = destination.absolutePath();
    if (!QDir().mkpath(parent)) {
        throw InstallError("Torvane could not create \u201C" + parent.toStdString() + "\u201D.");
    }
    // The new copy is made whole beside the destination before anything there is touched.
    const QString staging = QDir(parent).filePath(
        QStringLiteral(".%1.installing-%2")
            .arg(destination.fileName(), QUuid::createUuid().toString(QUuid::WithoutBraces)));
    try {
        copyTree(install.source, staging);
    } catch (...) {
        QDir(staging).removeRecursively();
        throw;
    }
    if (destination.exists() || destination.isSymLink()) {
        if (!install.moveToTrash(install.destination)) {
            QDir(staging).removeRecursively();
            throw InstallError("Torvane could not move the copy at \u201C" +
                               install.destination.toStdString() + "\u201D to the trash.");
        }
    }
    if (!QDir().rename(staging, install.destination)) {
        QDir(staging).removeRecursively();
        throw InstallError("Torvane could not put the new copy at \u201C" +
                           install.destination.toStdString() + "\u201D.");
    }
    const QString program = QDir(install.destination).filePath(QStringLiteral("bin/Torvane"));
    if (!install.launch(program)) {
        throw InstallError("Torvane could not start \u201C" + program.toStdString() + "\u201D.");
    }
}

QCoro::Task<void> InstallLocation::moveToApplications(std::function<void()> terminate) {
    const QString source = appFolder();
    Install job;
    job.source = source;
    job.destination = QDir(applicationsFolder()).filePath(QFileInfo(source).fileName());
    job.moveToTrash = [](const QString& path) { return QFile::moveToTrash(path); };
    job.launch = [](const QString& program) {
        // The copy waits for this instance to quit before it takes over.
        return QProcess::startDetached(program, {QStringLiteral("--after-install")});
    };
    std::exception_ptr failure;
    co_await QtConcurrent::run([job, &failure] {
        try {
            install(job);
        } catch (...) {
            failure = std::current_exception();
        }
    });
    if (failure) {
        std::rethrow_exception(failure);
    }
    QTimer::singleShot(0, qApp, std::move(terminate));
}

} // namespace torvane::shell

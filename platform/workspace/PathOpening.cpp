#include "platform/workspace/PathOpening.h"

#include <QFile>
#include <QMimeDatabase>
#include <QStringList>
#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace torvane::platform::workspace {

namespace {

namespace fs = std::filesystem;

// Whether an item opens with its default handler: a folder (the file manager), or a document
// (by its type as the handler's own lookup tells it, from the name and the first bytes) that is
// no program. Everything is read from one descriptor of the real path, opened without
// following a link, so the type judged is that of the file handed over.
bool opensWithHandler(const fs::path& real) {
    struct Descriptor {
        int fd;
        ~Descriptor() {
            if (fd >= 0) {
                ::close(fd);
            }
        }
    } const descriptor{::open(real.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK)};
    const int fd = descriptor.fd;
    if (fd < 0) {
        return false; // what cannot be told is not opened
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        return false;
    }
    if (S_ISDIR(info.st_mode)) {
        return true;
    }
    if (!S_ISREG(info.st_mode) || (info.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH))) {
        return false; // a program, a device, a pipe or a socket
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) {
        return false;
    }
    const QMimeType type =
        QMimeDatabase().mimeTypeForFileNameAndData(QString::fromStdString(real.string()), &file);
    return isDocumentType(type.name());
}

bool isInside(const fs::path& path, const fs::path& folder) {
    auto p = path.begin();
    for (auto f = folder.begin(); f != folder.end(); ++f, ++p) {
        if (f->empty()) {
            continue; // a folder written with a trailing separator
        }
        if (p == path.end() || *p != *f) {
            return false;
        }
    }
    return true;
}

} // namespace

// The kinds of document whose default handlers show them without running anything in them:
// plain text, images (not SVG, which can carry scripts), PDF, audio, video and office
// documents (not the macro-enabled ones).
bool isDocumentType(const QString& type) {
    static const QStringList exact = {
        QStringLiteral("text/plain"),
        QStringLiteral("text/markdown"),
        QStringLiteral("text/x-markdown"),
        QStringLiteral("text/csv"),
        QStringLiteral("text/tab-separated-values"),
        QStringLiteral("application/pdf"),
        QStringLiteral("application/rtf"),
        QStringLiteral("application/msword"),
        QStringLiteral("application/vnd.ms-excel"),
        QStringLiteral("application/vnd.ms-powerpoint"),
    };
    static const QStringList families = {
        QStringLiteral("image/"),
        QStringLiteral("audio/"),
        QStringLiteral("video/"),
        QStringLiteral("application/vnd.openxmlformats-officedocument."),
        QStringLiteral("application/vnd.oasis.opendocument."),
    };
    if (type.startsWith(QLatin1String("image/svg"))) {
        return false;
    }
    return exact.contains(type) ||
           std::any_of(families.begin(), families.end(),
                       [&](const QString& family) { return type.startsWith(family); });
}

bool liesInside(const fs::path& real, const std::vector<fs::path>& openableFolders) {
    for (const auto& folder : openableFolders) {
        std::error_code ec;
        const auto root = fs::weakly_canonical(folder, ec);
        if (!ec && isInside(real, root)) {
            return true;
        }
    }
    return false;
}

std::optional<PathOpening> pathOpening(const std::string& path,
                                       const std::vector<fs::path>& openableFolders) {
    if (path.empty() || path.front() != '/') {
        return std::nullopt;
    }
    // The path as it really is, links resolved: a link inside a data folder that leads out of
    // it is judged by where it leads.
    std::error_code ec;
    const fs::path real = fs::canonical(path, ec);
    if (ec) {
        return std::nullopt;
    }
    const bool inside = liesInside(real, openableFolders);
    // The real path is what the handler gets, so it opens the file that was judged, not what a
    // link names by then.
    return PathOpening{inside && opensWithHandler(real) ? PathOpening::Action::open
                                                        : PathOpening::Action::reveal,
                       real};
}

} // namespace torvane::platform::workspace

#include "Torvane/core/PrivateFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace torvane::identity {

namespace {

QString describe(const QString& path, int error) {
    return QStringLiteral("\u201c%1\u201d can\u2019t be written: %2.")
        .arg(QDir::toNativeSeparators(path), QString::fromLocal8Bit(std::strerror(error)));
}

} // namespace

std::variant<PrivateFile, QString> PrivateFile::open(const QString& path) {
    const QFileInfo target(path);
    const QString absolute = target.absoluteFilePath();
    if (path.isEmpty() || target.fileName().isEmpty()) {
        return describe(absolute, EISDIR);
    }
    // A folder in the file's place would be taken for the file's own folder by the rename.
    if (target.isDir()) {
        return describe(absolute, EISDIR);
    }
    QByteArray temporary =
        QFile::encodeName(QDir(target.absolutePath()).filePath(QStringLiteral(".torvane-XXXXXX")));
    const int fd = ::mkstemp(temporary.data()); // created 0600
    if (fd < 0) {
        return describe(absolute, errno);
    }
    if (::fchmod(fd, S_IRUSR | S_IWUSR) != 0) {
        const int error = errno;
        ::close(fd);
        ::unlink(temporary.constData());
        return describe(absolute, error);
    }
    return PrivateFile(absolute, std::move(temporary), fd);
}

PrivateFile::PrivateFile(QString path, QByteArray temporary, int fd)
    : path_(std::move(path))
    , temporary_(std::move(temporary))
    , fd_(fd) {}

PrivateFile::PrivateFile(PrivateFile&& other) noexcept
    : path_(std::move(other.path_))
    , temporary_(std::move(other.temporary_))
    , fd_(std::exchange(other.fd_, -1)) {}

PrivateFile& PrivateFile::operator=(PrivateFile&& other) noexcept {
    if (this != &other) {
        discard();
        path_ = std::move(other.path_);
        temporary_ = std::move(other.temporary_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

PrivateFile::~PrivateFile() {
    discard();
}

void PrivateFile::discard() {
    if (fd_ >= 0) {
        ::close(fd_);
        ::unlink(temporary_.constData());
        fd_ = -1;
    }
}

QString PrivateFile::failure(int error) const {
    return describe(path_, error);
}

QString PrivateFile::commit(const std::string& text) {
    if (fd_ < 0) {
        return failure(EBADF);
    }
    const auto failed = [this](int error) {
        discard();
        return failure(error);
    };
    std::size_t written = 0;
    while (written < text.size()) {
        const auto n = ::write(fd_, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return failed(n < 0 ? errno : EIO);
        }
        written += static_cast<std::size_t>(n);
    }
    if (::fsync(fd_) != 0) {
        return failed(errno);
    }
    const int fd = std::exchange(fd_, -1);
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(temporary_.constData());
        return failure(error);
    }
    if (::rename(temporary_.constData(), QFile::encodeName(path_).constData()) != 0) {
        const int error = errno;
        ::unlink(temporary_.constData());
        return failure(error);
    }
    return {};
}

} // namespace torvane::identity

#include "Torvane/chat/ComposerAttachment.h"

#include "platform/appinfo/AppBundle.h"
#include "platform/xdg/PrivateFolder.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QLocale>
#include <QLoggingCategory>
#include <QMimeData>
#include <QMimeDatabase>
#include <QStandardPaths>
#include <QUrl>
#include <filesystem>
#include <sys/stat.h>

namespace torvane::chat {

Q_LOGGING_CATEGORY(composerLog, "torvane.chat")

namespace {

// U+1F4CE PAPERCLIP and one space.
constexpr std::string_view marker = "\xF0\x9F\x93\x8E ";

std::vector<std::string_view> pieces(std::string_view text, char at) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    for (;;) {
        const auto end = text.find(at, start);
        out.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos) {
            return out;
        }
        start = end + 1;
    }
}

std::filesystem::path localPath(const QString& path) {
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

std::string_view trimmedSpaces(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

} // namespace

// ---- the attachment ------------------------------------------------------------------------

QString ComposerAttachment::name() const {
    return QFileInfo(path).fileName();
}

std::optional<qint64> ComposerAttachment::bytes() const {
    const QFileInfo info(path);
    if (!info.exists()) {
        return std::nullopt;
    }
    return info.size();
}

bool ComposerAttachment::isImage() const {
    static const QMimeDatabase types;
    const auto type = types.mimeTypeForFile(name(), QMimeDatabase::MatchExtension);
    return type.isValid() && type.name().startsWith(QLatin1String("image/"));
}

bool ComposerAttachment::exists() const {
    return QFileInfo::exists(path);
}

bool ComposerAttachment::isRegularFile() const {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

QString ComposerAttachment::iconName() const {
    // The desktop's own icon theme where it names one. Where it names none (a bare X session,
    // offscreen screens) Qt looks in no theme and no folder at all: then the Adwaita theme the
    // setup script installs, in the desktop's data folders.
    static const bool themed = [] {
        auto folders = QIcon::themeSearchPaths();
        for (const auto& data :
             QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)) {
            if (const auto icons = data + QStringLiteral("/icons"); !folders.contains(icons)) {
                folders << icons;
            }
        }
        QIcon::setThemeSearchPaths(folders);
        const QString adwaita = QStringLiteral("Adwaita");
        if (QIcon::themeName().isEmpty()) {
            QIcon::setThemeName(adwaita);
        } else if (QIcon::fallbackThemeName().isEmpty() ||
                   QIcon::fallbackThemeName() == QLatin1String("hicolor")) {
            QIcon::setFallbackThemeName(adwaita);
        }
        return true;
    }();
    (void)themed;
    static const QMimeDatabase types;
    const auto type = exists() ? types.mimeTypeForFile(path)
                               : types.mimeTypeForFile(name(), QMimeDatabase::MatchExtension);
    for (const auto& candidate : {type.iconName(), type.genericIconName()}) {
        if (!candidate.isEmpty() && QIcon::hasThemeIcon(candidate)) {
            return candidate;
        }
    }
    return QStringLiteral("application-x-generic");
}

QString ComposerAttachment::detail() const {
    QStringList parts;
    const auto extension = QFileInfo(path).suffix();
    if (!extension.isEmpty()) {
        parts << extension.toUpper();
    }
    if (const auto size = bytes()) {
        parts << QLocale().formattedDataSize(*size, 1, QLocale::DataSizeSIFormat);
    }
    return parts.join(QStringLiteral(" \u00B7 "));
}

// ---- message files -------------------------------------------------------------------------

QString MessageFiles::folder() {
    static const QString fixed = [] {
        auto name = platform::AppBundle::main()
                        .infoValueString(QStringLiteral("TorvaneDataDirectory"))
                        .value_or(QString());
        if (name.isEmpty()) {
            name = QStringLiteral("Torvane");
        }
        return QDir(QDir::homePath()).filePath(name);
    }();
    return fixed;
}

bool MessageFiles::isAttachmentPath(std::string_view path) {
    const auto parts = pieces(path, '/');
    if (parts.size() < 2 || parts.front() != "attachments") {
        return false;
    }
    for (const auto part : parts) {
        if (part.empty() || part.front() == '.') {
            return false;
        }
    }
    return true;
}

std::optional<std::string> MessageFiles::path(std::string_view line) {
    if (!line.starts_with(marker)) {
        return std::nullopt;
    }
    const auto rest = trimmedSpaces(line.substr(marker.size()));
    if (!isAttachmentPath(rest)) {
        return std::nullopt;
    }
    return std::string(rest);
}

std::string MessageFiles::joined(const std::string& text, const std::vector<std::string>& paths) {
    std::string out = text;
    for (const auto& p : paths) {
        if (!out.empty()) {
            out += '\n';
        }
        out += marker;
        out += p;
    }
    return out;
}

MessageFiles::Split MessageFiles::split(std::string_view text) {
    auto lines = pieces(text, '\n');
    Split out;
    while (!lines.empty()) {
        auto p = path(lines.back());
        if (!p) {
            break;
        }
        out.paths.insert(out.paths.begin(), std::move(*p));
        lines.pop_back();
    }
    std::string rest;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) {
            rest += '\n';
        }
        rest += lines[i];
    }
    out.text = QString::fromStdString(rest).trimmed().toStdString();
    return out;
}

QString MessageFiles::url(const std::string& path) {
    return folder() + QLatin1Char('/') + QString::fromStdString(path);
}

// ---- new files and what drops and pastes bring ---------------------------------------------

QString ComposerAttachments::ownFolder(const QString& folder) {
    namespace xdg = platform::xdg;
    const auto base = folder.isEmpty() ? xdg::privateFolder() : localPath(folder);
    return QFile::decodeName(xdg::privateSubfolder(base, "Torvane Attachments").c_str());
}

std::optional<QString> ComposerAttachments::writeNew(const QString& name, const QByteArray& bytes,
                                                     const QString& folder) {
    namespace xdg = platform::xdg;
    QString target;
    try {
        const auto own = localPath(ownFolder(folder));
        const auto fresh = xdg::privateSubfolder(
            own, QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString());
        target = QFile::decodeName((fresh / localPath(name)).c_str());
        QFile file;
        if (!file.open(xdg::createPrivateFile(localPath(target)), QIODevice::WriteOnly,
                       QFileDevice::AutoCloseHandle) ||
            file.write(bytes) != bytes.size() || !file.flush()) {
            const auto why = file.errorString();
            file.close();
            discard(target, folder);
            qCWarning(composerLog).noquote() << "[chat] could not write" << target << why;
            return std::nullopt;
        }
        return target;
    } catch (const xdg::PrivateFolderError& e) {
        qCWarning(composerLog).noquote() << "[chat]" << e.what();
        return std::nullopt;
    }
}

std::optional<QString> ComposerAttachments::unsendable(const ComposerAttachment& file) {
    struct stat st {};
    if (::stat(QFile::encodeName(file.path).constData(), &st) != 0) {
        return std::nullopt;
    }
    const auto quoted = QStringLiteral("\u201C") + file.name() + QStringLiteral("\u201D");
    if (!S_ISREG(st.st_mode)) {
        return quoted + QStringLiteral(" is not a file, so it can\u2019t be sent.");
    }
    if (st.st_size > ComposerAttachment::maxBytes) {
        return quoted + QStringLiteral(" is over ") +
               QString::number(ComposerAttachment::maxBytes / (1024 * 1024)) +
               QStringLiteral(" MB, so it can\u2019t be sent.");
    }
    return std::nullopt;
}

bool ComposerAttachments::isOwn(const QString& path, const QString& folder) {
    QString own;
    try {
        own = ownFolder(folder);
    } catch (const platform::xdg::PrivateFolderError&) {
        return false;
    }
    // "<own folder>/<UUID>/<name>": exactly two levels below, no dot segments.
    const QString clean = QDir::cleanPath(path);
    if (clean != path || !clean.startsWith(own + QLatin1Char('/'))) {
        return false;
    }
    const auto rest = clean.mid(own.size() + 1).split(QLatin1Char('/'));
    return rest.size() == 2 && !QUuid::fromString(rest.front()).isNull();
}

void ComposerAttachments::discard(const QString& path, const QString& folder) {
    if (!isOwn(path, folder)) {
        return;
    }
    QFile::remove(path);
    QDir().rmdir(QFileInfo(path).path());
}

void ComposerAttachments::removeLeftovers(const QString& folder) {
    try {
        QDir own(ownFolder(folder));
        for (const auto& entry :
             own.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
            if (!entry.isSymLink() && !QUuid::fromString(entry.fileName()).isNull()) {
                QDir(entry.absoluteFilePath()).removeRecursively();
            }
        }
    } catch (const platform::xdg::PrivateFolderError& e) {
        qCWarning(composerLog).noquote() << "[chat]" << e.what();
    }
}

QString ComposerAttachments::stamped(const QString& prefix, const QDateTime& now) {
    return prefix + QLatin1Char(' ') +
           now.toLocalTime().toString(QStringLiteral("yyyy-MM-dd 'at' HH.mm.ss")) +
           QStringLiteral(".png");
}

namespace {

// The PNG bytes of the data's image: PNG as it is, else the first format Qt can decode.
std::optional<QByteArray> pngOf(const QMimeData& data) {
    if (data.hasFormat(QStringLiteral("image/png"))) {
        auto png = data.data(QStringLiteral("image/png"));
        if (!png.isEmpty()) {
            return png;
        }
    }
    QImage image;
    if (data.hasImage()) {
        image = qvariant_cast<QImage>(data.imageData());
    }
    if (image.isNull()) {
        const auto readable = QImageReader::supportedMimeTypes();
        for (const auto& format : data.formats()) {
            if (format.startsWith(QLatin1String("image/")) && readable.contains(format.toUtf8())) {
                auto bytes = data.data(format);
                QBuffer buffer(&bytes);
                QImageReader reader(&buffer);
                image = reader.read();
                if (!image.isNull()) {
                    break;
                }
            }
        }
    }
    if (image.isNull()) {
        return std::nullopt;
    }
    QByteArray png;
    QBuffer out(&png);
    out.open(QIODevice::WriteOnly);
    if (!QImageWriter(&out, "png").write(image)) {
        return std::nullopt;
    }
    return png;
}

} // namespace

std::optional<std::vector<ComposerAttachment>>
ComposerAttachments::read(const QMimeData& data, bool imageWithText, const QString& folder) {
    QList<QUrl> files;
    for (const auto& url : data.urls()) {
        if (url.isLocalFile()) {
            files << url;
        }
    }
    if (!files.isEmpty()) {
        std::vector<ComposerAttachment> out;
        for (const auto& url : files) {
            const QFileInfo info(url.toLocalFile());
            if (info.isFile()) {
                out.emplace_back(info.absoluteFilePath());
            }
        }
        if (out.empty()) {
            return std::nullopt;
        }
        return out;
    }
    if (!imageWithText && data.hasText()) {
        return std::nullopt;
    }
    const auto png = pngOf(data);
    if (!png) {
        return std::nullopt;
    }
    const auto target = writeNew(stamped(QStringLiteral("Pasted image")), *png, folder);
    if (!target) {
        return std::nullopt;
    }
    return std::vector<ComposerAttachment>{ComposerAttachment(*target)};
}

} // namespace torvane::chat

#pragma once
// Files that travel with a message. While the user writes, each is a ComposerAttachment: a local
// file where it lies (chosen, dropped or pasted) or an image the app wrote into its private
// folder. On sending, the host copies each file into the app folder and the message text ends
// in one attachment line per stored copy ("📎 " and the copy's path inside that folder).

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QUuid>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QMimeData;

namespace torvane::chat {

struct ComposerAttachment {
    explicit ComposerAttachment(QString path, QUuid id = QUuid::createUuid())
        : id(id)
        , path(std::move(path)) {}

    // Identity in lists: two attachments of one file have different ids.
    QUuid id;
    // The local file's absolute path; never changed.
    QString path;

    // The largest file a message takes (40 MiB); a file of exactly this size is taken.
    static constexpr qint64 maxBytes = 41'943'040;

    // Everything below is read afresh from the file system on every call.
    QString name() const;
    // None when the size cannot be read.
    std::optional<qint64> bytes() const;
    // From the name's extension alone: the file is not opened. An unknown extension is no image.
    bool isImage() const;
    bool exists() const;
    // A regular file (a link to one counts), the only kind a message carries: a folder, a
    // device or a pipe is not one.
    bool isRegularFile() const;
    // The extension in upper case and the size, joined by " · "; either may be missing.
    QString detail() const;
    // The desktop's icon for the file, as a freedesktop icon name of the icon theme: the type of
    // the file's contents while it exists, else the type its extension names, else generic data.
    QString iconName() const;

    friend bool operator==(const ComposerAttachment&, const ComposerAttachment&) = default;
};

namespace MessageFiles {

// The app folder the attachment paths point into: the home folder with the app's data folder
// name ("Torvane" unless the app-info record names another). Fixed at first use.
QString folder();

// A path relative to the app folder that may stand in an attachment line: at least two pieces
// split at "/", the first "attachments", none empty or starting with "." (so no "..", no
// hidden files, no absolute path).
bool isAttachmentPath(std::string_view path);

// The attachment path of one line, when it is a valid attachment line.
std::optional<std::string> path(std::string_view line);

// The text followed by one attachment line per path; an empty text gives the lines alone.
std::string joined(const std::string& text, const std::vector<std::string>& paths);

struct Split {
    std::string text;
    std::vector<std::string> paths;
    friend bool operator==(const Split&, const Split&) = default;
};
// Takes the attachment lines off the end of a message text; lines above the first line from
// the end that is not an attachment line stay in the text, which comes back trimmed.
Split split(std::string_view text);

// The local copy of an attachment path: the app folder with the path appended.
QString url(const std::string& path);

} // namespace MessageFiles

namespace ComposerAttachments {

// The folder of the files the app writes itself (pasted images, screenshots): "Torvane
// Attachments" in the app's private folder (platform/xdg/PrivateFolder.h), or in `folder` when
// given, made private when missing. Throws platform::xdg::PrivateFolderError when it cannot be
// made or is not private.
QString ownFolder(const QString& folder = {});

// Writes `bytes` as a new file named `name` in a folder of its own,
// "<own folder>/<new UUID>/<name>", so equal names never collide; the file is made exclusively
// with mode 0600. None, with the reason logged, when it cannot be written.
std::optional<QString> writeNew(const QString& name, const QByteArray& bytes,
                                const QString& folder = {});

// Whether `path` is one of the files the app wrote itself, which it removes once the file is
// sent or the user takes it off the message.
bool isOwn(const QString& path, const QString& folder = {});
// Removes an own file and its folder; any other file is left alone.
void discard(const QString& path, const QString& folder = {});
// Removes the own files an earlier run left behind (drafts live only as long as the app).
void removeLeftovers(const QString& folder = {});

// Why the file cannot go with a message as it is now: not a regular file, or over maxBytes;
// none when it can, or when it is missing (the send reports that itself). Checked when a file
// is added and again when the message is sent, since the file may change in between.
std::optional<QString> unsendable(const ComposerAttachment& file);

// "<prefix> yyyy-MM-dd at HH.mm.ss.png" in local time.
QString stamped(const QString& prefix, const QDateTime& now = QDateTime::currentDateTime());

// What a drop or a paste attaches, or none when it holds nothing to attach:
// - local files (text/uri-list) first: each regular file, in order; when every one is a folder
//   or unreadable, none, and an image beside them is not looked at. A remote URL is not a file:
//   it is never fetched and counts as text;
// - else, for a paste (`imageWithText` false), any text means none, so that the text is pasted;
// - else an image in a format Qt reads, written as PNG to a new "Pasted image" file.
std::optional<std::vector<ComposerAttachment>> read(const QMimeData& data, bool imageWithText,
                                                    const QString& folder = {});

} // namespace ComposerAttachments

} // namespace torvane::chat

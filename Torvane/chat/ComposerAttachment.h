#pragma once
// Files that travel with a message. While the user writes, each is a ComposerAttachment: a local
// file where it lies (chosen, dropped or pasted) or an image the app wrote into its temporary
// folder. On sending, the host copies each file into the app folder and the message text ends
// in one attachment line per stored copy ("📎 " and the copy's path inside that folder).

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
    // The extension in upper case and the size, joined by " · "; either may be missing.
    QString detail() const;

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

// A path for a new file named `name` in a folder of its own under
// "<temporary folder>/Torvane Attachments/<new UUID>/"; the folder is made here (a failure is
// left to the write that follows). `temporary` is the system's temporary folder unless given.
QString newFile(const QString& name, const QString& temporary = {});

// "<prefix> yyyy-MM-dd at HH.mm.ss.png" in local time.
QString stamped(const QString& prefix, const QDateTime& now = QDateTime::currentDateTime());

// What a drop or a paste attaches, or none when it holds nothing to attach:
// - local files (text/uri-list) first: each regular file, in order; when every one is a folder
//   or unreadable, none, and an image beside them is not looked at. A remote URL is not a file:
//   it is never fetched and counts as text;
// - else, for a paste (`imageWithText` false), any text means none, so that the text is pasted;
// - else an image in a format Qt reads, written as PNG to a new "Pasted image" file.
std::optional<std::vector<ComposerAttachment>> read(const QMimeData& data, bool imageWithText,
                                                    const QString& temporary = {});

} // namespace ComposerAttachments

} // namespace torvane::chat

#pragma once
// A file only its owner may read or write, written in two steps: `open` makes a new file (0600,
// whatever the umask) in the folder of the path it will take, so that a path that cannot be
// written is known before anything is made for it; `commit` writes the text into it and puts it
// in the path's place in one step, so no other user ever sees the text and whatever was at the
// path before (a wider file, a link) is replaced whole or not at all. A file never committed is
// removed when it goes.

#include <QString>
#include <string>
#include <variant>

namespace torvane::identity {

class PrivateFile {
public:
    // The new file for `path`, or why it cannot be made, naming the file ("“/a/b.txt” can’t
    // be written: No such file or directory.").
    static std::variant<PrivateFile, QString> open(const QString& path);

    PrivateFile(PrivateFile&& other) noexcept;
    PrivateFile& operator=(PrivateFile&& other) noexcept;
    PrivateFile(const PrivateFile&) = delete;
    PrivateFile& operator=(const PrivateFile&) = delete;
    ~PrivateFile();

    // The path it takes.
    const QString& path() const { return path_; }
    // Writes `text` and moves the file to its path; why it failed (naming the file), empty on
    // success. A file is committed once: a second commit fails.
    QString commit(const std::string& text);

private:
    PrivateFile(QString path, QByteArray temporary, int fd);
    void discard();
    QString failure(int error) const;

    QString path_;
    QByteArray temporary_;
    int fd_ = -1;
};

} // namespace torvane::identity

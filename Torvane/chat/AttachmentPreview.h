#pragma once
// The preview of a message's files, opened by a click on a tile: it shows one file at a time and
// steps through the files of the strip that exist, in their order. Which files those are is read
// from the file system at each step, so a file that went is skipped and one that came back is
// listed again. Closing it leaves nothing previewed.
//
// GUI thread only.

#include "Torvane/chat/ComposerModel.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace torvane::chat {

class AttachmentPreview : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(torvane::chat::ComposerAttachmentList* attachments READ attachments WRITE
                   setAttachments NOTIFY attachmentsChanged)
    // The path of the file shown; empty while the preview is closed.
    Q_PROPERTY(QString previewing READ previewing NOTIFY previewingChanged)
    // Its address, for the image view; empty while closed.
    Q_PROPERTY(QUrl url READ url NOTIFY previewingChanged)
    Q_PROPERTY(QString name READ name NOTIFY previewingChanged)
    Q_PROPERTY(QString detail READ detail NOTIFY previewingChanged)
    Q_PROPERTY(bool isImage READ isImage NOTIFY previewingChanged)
    Q_PROPERTY(QString iconName READ iconName NOTIFY previewingChanged)
    // A text file's words, up to `textLimit` bytes of it, read when it is shown: empty for an
    // image, for a file whose start is not UTF-8 text and while closed. `textCut` holds when the
    // file goes on past what is shown.
    Q_PROPERTY(QString text READ text NOTIFY previewingChanged)
    Q_PROPERTY(bool textCut READ textCut NOTIFY previewingChanged)
    // Where the file shown stands among the files that exist (from 0), and how many there are.
    Q_PROPERTY(int index READ index NOTIFY previewingChanged)
    Q_PROPERTY(int count READ count NOTIFY previewingChanged)

public:
    // How much of a text file the preview reads: enough to fill the window many times over,
    // little enough to read at once on the GUI thread.
    static constexpr qint64 textLimit = qint64{64} * 1024;

    explicit AttachmentPreview(QObject* parent = nullptr);

    ComposerAttachmentList* attachments() const { return attachments_; }
    void setAttachments(ComposerAttachmentList* attachments);
    const QString& previewing() const { return previewing_; }
    QUrl url() const;
    QString name() const;
    QString detail() const;
    bool isImage() const;
    QString iconName() const;
    const QString& text() const { return text_; }
    bool textCut() const { return textCut_; }
    int index() const { return index_; }
    int count() const { return count_; }

    // The files of the strip that exist now, in order.
    QStringList files() const;

    // Opens the preview at this file; nothing when it does not exist.
    Q_INVOKABLE bool open(const QString& path);
    // The next or the previous file that exists; nothing past either end.
    Q_INVOKABLE bool step(int by);
    Q_INVOKABLE void close();

signals:
    void attachmentsChanged();
    void previewingChanged();

private:
    void show(const QString& path, const QStringList& files);

    QPointer<ComposerAttachmentList> attachments_;
    QString previewing_;
    QString text_;
    bool textCut_ = false;
    int index_ = -1;
    int count_ = 0;
};

} // namespace torvane::chat

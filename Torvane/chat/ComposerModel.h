#pragma once
// The message composer's decisions, behind the reusable ChatComposer view: when a send is
// allowed, what Return does, which files are taken and which refused with what text, and the
// paste of files and images. The composer owns no message: its owner lends it the text and the
// attachment list and decides what sending means (the composer only asks for it).

#include "Torvane/chat/ChatModel.h"
#include "Torvane/chat/ComposerAttachment.h"

#include <QAbstractListModel>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QUrl>
#include <QWindow>
#include <vector>

class QMimeData;

namespace torvane::chat {

// The owner's list of attachments, as the rows the strip shows. Rows are inserted and removed
// one change at a time so that tiles keep their state.
class ComposerAttachmentList : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        PathRole,
        NameRole,
        DetailRole,
        IsImageRole,
        ExistsRole,
        FileUrlRole,
        IconNameRole,
    };

    explicit ComposerAttachmentList(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return static_cast<int>(items_.size()); }
    const std::vector<ComposerAttachment>& items() const { return items_; }

    // Appends in the given order; the same file may be in the list twice.
    void append(const std::vector<ComposerAttachment>& files);
    // Removes every attachment with this id.
    Q_INVOKABLE void remove(const QString& id);
    // The user takes the file off the message: removed, and deleted when the app wrote it
    // itself (a pasted image, a screenshot), since nothing else will send or show it.
    Q_INVOKABLE void discard(const QString& id);
    Q_INVOKABLE void clear();
    Q_INVOKABLE QStringList paths() const;
    // Holds exactly these files (a sent message's, shown read-only); nothing changes when it
    // already does.
    Q_INVOKABLE void show(const QStringList& paths);

signals:
    void countChanged();

private:
    std::vector<ComposerAttachment> items_;
};

class ComposerModel;

// The link between a screen's drop zone and the composer of that screen: it hands what is
// dropped to the latest composer that registered with it.
class ComposerDrop : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool canAdd READ canAdd NOTIFY canAddChanged)

public:
    explicit ComposerDrop(QObject* parent = nullptr);

    bool canAdd() const { return !sink_.isNull(); }
    void setSink(ComposerModel* composer);
    void add(const std::vector<ComposerAttachment>& files);

signals:
    void canAddChanged();

private:
    QPointer<ComposerModel> sink_;
};

class ComposerModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(bool isSending READ isSending WRITE setSending NOTIFY isSendingChanged)
    Q_PROPERTY(bool allowsEmpty READ allowsEmpty WRITE setAllowsEmpty NOTIFY allowsEmptyChanged)
    Q_PROPERTY(bool locked READ locked WRITE setLocked NOTIFY lockedChanged)
    // None: the composer takes no attachments at all (no add button, no tiles, no paste of
    // files, no drop).
    Q_PROPERTY(torvane::chat::ComposerAttachmentList* attachments READ attachments WRITE
                   setAttachments NOTIFY attachmentsChanged)
    Q_PROPERTY(torvane::chat::ComposerDrop* drop READ drop WRITE setDrop NOTIFY dropChanged)
    Q_PROPERTY(bool canSend READ canSend NOTIFY canSendChanged)
    // Where the user's sends and pastes are reported: the chat model whose analytics hear of
    // them (none: the owner reports them itself), the send's control id, the surface, and the
    // chat written into (only reported).
    Q_PROPERTY(torvane::chat::ChatModel* chats READ chats WRITE setChats NOTIFY reportingChanged)
    Q_PROPERTY(QString controlId READ controlId WRITE setControlId NOTIFY reportingChanged)
    Q_PROPERTY(QString surface READ surface WRITE setSurface NOTIFY reportingChanged)
    Q_PROPERTY(QString chatID READ chatID WRITE setChatID NOTIFY reportingChanged)
    // The message about refused files; empty while there is none.
    Q_PROPERTY(QString refused READ refused NOTIFY refusedChanged)

public:
    explicit ComposerModel(QObject* parent = nullptr);

    // Whether a send may happen, in this order: never while sending; always when empty messages
    // are allowed; with text that is more than white space; else only with attachments.
    static bool canSendWith(bool isSending, bool allowsEmpty, const QString& text,
                            bool hasAttachmentList, int attachmentCount);
    // The refusal text for the names of the files refused (none: no text).
    static QString refusalText(const QStringList& refusedNames);

    const QString& text() const { return text_; }
    void setText(const QString& text);
    bool isSending() const { return isSending_; }
    void setSending(bool sending);
    bool allowsEmpty() const { return allowsEmpty_; }
    void setAllowsEmpty(bool allows);
    bool locked() const { return locked_; }
    void setLocked(bool locked);
    ComposerAttachmentList* attachments() const { return attachments_; }
    void setAttachments(ComposerAttachmentList* list);
    ComposerDrop* drop() const { return drop_; }
    void setDrop(ComposerDrop* drop);
    bool canSend() const { return canSend_; }
    const QString& refused() const { return refused_; }
    ChatModel* chats() const { return chats_; }
    void setChats(ChatModel* chats);
    const QString& controlId() const { return controlId_; }
    void setControlId(const QString& id);
    const QString& surface() const { return surface_; }
    void setSurface(const QString& surface);
    const QString& chatID() const { return chatID_; }
    void setChatID(const QString& id);

    // Appends the regular files within the size limit to the owner's list and sets the refusal
    // text for the others; a file whose size cannot be read is taken. Does nothing without a
    // list.
    void add(const std::vector<ComposerAttachment>& files);
    Q_INVOKABLE void addPaths(const QStringList& paths);
    Q_INVOKABLE void addUrls(const QList<QUrl>& urls);

    // Return pressed in the editor: answers whether the key was taken. Shift (with anything)
    // and an input-method composition leave it to the editor; every other Return is taken, and
    // sends when a send is allowed, so Return never inserts a line break.
    Q_INVOKABLE bool returnPressed(int modifiers, bool composing);
    // Clears the refusal and asks the owner to send, as the user's action: its control id and
    // surface with "characters" (of the text as typed), "attachments" (their count, when there
    // are any) and "chatId" (when set); the owner's send runs inside it and the tasks it starts
    // count in it. Callers check canSend first.
    Q_INVOKABLE void submit();

    // Ctrl+V in the composer: true when the data held files or an image, which are attached
    // (the key is then taken); false leaves the ordinary text paste to the editor.
    bool paste(const QMimeData& data);
    // The same with the clipboard; a text that the editor pastes is reported as the user's
    // "paste" with its "characters".
    Q_INVOKABLE bool pasteClipboard();
    // Opens the file chooser; chosen files are added, a cancel adds none.
    Q_INVOKABLE void chooseFiles();
    // Takes a screenshot of an area the user picks, with `window` out of the way meanwhile; the
    // screenshot is added, a cancel adds nothing.
    Q_INVOKABLE void takeScreenshot(QWindow* window);

signals:
    void textChanged();
    void isSendingChanged();
    void allowsEmptyChanged();
    void lockedChanged();
    void attachmentsChanged();
    void dropChanged();
    void canSendChanged();
    void refusedChanged();
    void reportingChanged();
    // The owner's send action runs on this.
    void sendRequested();

private:
    void update();
    void setRefused(QString text);

    QString text_;
    bool isSending_ = false;
    bool allowsEmpty_ = false;
    bool locked_ = false;
    QPointer<ComposerAttachmentList> attachments_;
    QPointer<ComposerDrop> drop_;
    bool canSend_ = false;
    QString refused_;
    QMetaObject::Connection countConnection_;
    QPointer<ChatModel> chats_;
    QString controlId_ = QStringLiteral("send_message");
    QString surface_ = QStringLiteral("chat");
    QString chatID_;
};

// The transparent layer a screen lays over itself to take dropped files and images for its
// composer. It offers to take a drag only while enabled and while its ComposerDrop has a
// composer, and only for local files or images; clicks go through it to the screen below.
class ComposerDropTarget : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(torvane::chat::ComposerDrop* drop READ drop WRITE setDrop NOTIFY dropChanged)
    Q_PROPERTY(bool targeted READ targeted NOTIFY targetedChanged)

public:
    explicit ComposerDropTarget(QQuickItem* parent = nullptr);

    ComposerDrop* drop() const { return drop_; }
    void setDrop(ComposerDrop* drop);
    bool targeted() const { return targeted_; }

    // Whether a drag of this data is offered to the zone at all: local files or an image.
    static bool offered(const QMimeData& data);

signals:
    void dropChanged();
    void targetedChanged();

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void setTargeted(bool targeted);
    // Takes the hover of an accepted drag (entering or moving), or turns it away.
    void hover(QDragMoveEvent* event);

    QPointer<ComposerDrop> drop_;
    bool targeted_ = false;
};

} // namespace torvane::chat

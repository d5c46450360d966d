#pragma once
// One chat thread as its view shows it: the thread's rows as a list that changes by rows (a new
// message inserts its row and touches only the rows whose content changed, so delegates keep
// their state), and the thread's state around the rows: what the empty thread says, the failure
// and interrupted lines, whether a question of the agent takes the composer's place, and whether
// a reply can be sent at all.
//
// The Home's own sources of rows (revisions, runs, sent-to-phone events) join when the Home model
// hands them in; until then the rows come from the chat model alone.
//
// GUI thread only.

#include "Torvane/chat/ChatModel.h"
#include "Torvane/chat/ChatThreadRows.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <cstddef>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace torvane::chat {

class ChatThreadModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(torvane::chat::ChatModel* chats READ chats WRITE setChats NOTIFY chatsChanged)
    // The Home item of the thread and its chat id (empty: the item has no chat yet).
    Q_PROPERTY(QString itemID READ itemIDText WRITE setItemIDText NOTIFY itemChanged)
    Q_PROPERTY(QString chatID READ chatIDText WRITE setChatIDText NOTIFY itemChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    // What the empty thread says ("" while it has rows or is loading), and whether it is loading.
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY stateChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY stateChanged)
    Q_PROPERTY(QString loadError READ loadError NOTIFY stateChanged)
    Q_PROPERTY(QString failure READ failure NOTIFY stateChanged)
    Q_PROPERTY(bool isInterrupted READ isInterrupted NOTIFY stateChanged)
    // The agent asks a question: its card takes the composer's place.
    Q_PROPERTY(bool hasQuestion READ hasQuestion NOTIFY stateChanged)
    // The message the user is editing (empty: none); the rows after it show as replaced.
    Q_PROPERTY(QString editingID READ editingID WRITE setEditingID NOTIFY editingIDChanged)
    // Why a reply cannot be sent from this thread; empty when it can.
    Q_PROPERTY(QString replyBlocked READ replyBlocked NOTIFY itemChanged)

public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        TextRole,
        IsUserRole,
        CreatedAtRole,
        TimeTextRole,
        TitleRole,
        AuthorNameRole,
        IsPlaceholderRole,
        IsStoppedRole,
        IsInterruptedRole,
        MessageIdRole,
        ShareIdRole,
        EditIdRole,
        IsWorkRole,
        ContinuesRole,
        ContinuedRole,
        UpdatesRole,
        IsEarlierWorkRole,
        AfterRole,
        UntilRole,
        IsEchoRole,
        CopyTextRole,
        AttachmentsRole,
        DeliveryRole,
        IsRunRole,
        // The open edit will replace this row: it came after the edited message.
        IsReplacedRole,
    };

    static constexpr const char* interruptedText = "Interrupted before it finished.";
    static constexpr const char* emptyThreadText = "Reply to keep the chat going.";
    static constexpr const char* loadingText = "Loading chat…";
    static constexpr const char* noChatText =
        "This thread has no chat yet, so a reply can’t be sent. Your text is kept.";

    explicit ChatThreadModel(QObject* parent = nullptr);
    ~ChatThreadModel() override;

    ChatModel* chats() const { return chats_; }
    void setChats(ChatModel* chats);
    void setItem(std::string itemID, std::optional<std::string> chatID);

    const std::vector<ChatRow>& rows() const { return rows_; }
    // Rows inserted, removed, moved or changed by the last refresh, and in all.
    std::size_t lastTouched() const { return lastTouched_; }
    std::size_t touched() const { return touched_; }
    // Builds the rows anew and applies what changed; runs on every change of the chat model.
    void refresh();
    // Applies a new list of rows: inserts, removes, moves and changes only what differs.
    void show(std::vector<ChatRow> next);

    int count() const { return int(rows_.size()); }
    QString emptyText() const;
    bool isLoading() const;
    QString loadError() const;
    QString failure() const;
    bool isInterrupted() const;
    bool hasQuestion() const;
    QString replyBlocked() const;
    QString editingID() const { return editingID_; }
    void setEditingID(const QString& id);
    bool isReplacedByEdit(const ChatRow& row) const;

    // Loads the chat's record unless held (the result shows through the chat model).
    Q_INVOKABLE void load();
    // Sends a failed or unanswered message again.
    Q_INVOKABLE void retry(const QString& messageID);
    Q_INVOKABLE void retryInterrupted();
    // The row came into view: when it is a reply, the wait for it ends for the user message
    // before it.
    Q_INVOKABLE void presented(int row);
    // The id of the row a requested entry names (by message id or row id); empty for none.
    Q_INVOKABLE QString rowFor(const QString& entryID) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QString itemIDText() const { return QString::fromStdString(itemID_); }
    void setItemIDText(const QString& id);
    QString chatIDText() const { return QString::fromStdString(chatID_.value_or("")); }
    void setChatIDText(const QString& id);

signals:
    void chatsChanged();
    void itemChanged();
    void countChanged();
    void stateChanged();
    void editingIDChanged();

private:
    const std::string& threadID() const { return chatID_ ? *chatID_ : itemID_; }
    ChatThreadSources sources() const;
    const PendingChatMessage* pendingFor(const ChatRow& row) const;

    QPointer<ChatModel> chats_;
    std::vector<QMetaObject::Connection> connections_;
    std::string itemID_;
    std::optional<std::string> chatID_;
    QString editingID_;
    std::vector<ChatRow> rows_;
    // The thread's state as last announced.
    std::tuple<QString, bool, QString, QString, bool, bool> state_;
    std::size_t lastTouched_ = 0;
    std::size_t touched_ = 0;
};

} // namespace torvane::chat

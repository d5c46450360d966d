#pragma once
// The display rows of one chat as a list that views bind: it follows the chat model and tells
// its views which rows were inserted, removed or changed, never resetting for one new message.
// Rows are kept between updates: only the rows from the first message that changed are built
// again, and a row that did not change is the same object as before.
//
// GUI thread only.

#include "Torvane/chat/ChatModel.h"
#include "Torvane/chat/ChatRows.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace torvane::chat {

class ChatRowsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(torvane::chat::ChatModel* chats READ chats WRITE setChats NOTIFY chatsChanged)
    Q_PROPERTY(QString chatID READ chatIDText WRITE setChatIDText NOTIFY chatIDChanged)

public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        MessageIdRole,
        AuthorRole, // "user", "assistant", or "" for a row without a message
        TextRole,
        CreatedAtRole,
        TurnIdRole,
        UpdatesRole,
        IsPlaceholderRole,
        IsStoppedRole,
        IsInterruptedRole,
        IsEarlierWorkRole,
    };

    explicit ChatRowsModel(QObject* parent = nullptr);
    ~ChatRowsModel() override;

    ChatModel* chats() const { return model_; }
    void setChats(ChatModel* model);
    const std::string& chatID() const { return chatID_; }
    void setChatID(std::string chatID);

    const std::vector<ChatRowPointer>& rows() const { return rows_; }
    // Rows made (or copied to change them) since this list was made.
    std::size_t rowsBuilt() const { return built_; }
    // Brings the rows up to the chat model's state; runs on every change of it.
    void refresh();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QString chatIDText() const { return QString::fromStdString(chatID_); }
    void setChatIDText(const QString& chatID) { setChatID(chatID.toStdString()); }

signals:
    void chatsChanged();
    void chatIDChanged();

private:
    // The builder's messages: the stored ones of a record (or the summary's last message),
    // the cut applied, then the pending ones.
    struct Source {
        std::shared_ptr<const contracts::Chat> record;
        std::optional<contracts::ChatMessage> lastMessage;
        std::size_t storedCount = 0;
        std::vector<contracts::ChatMessage> pending;

        std::size_t size() const { return storedCount + pending.size(); }
        const contracts::ChatMessage& at(std::size_t i) const;
    };

    void rebuild();
    void show(std::vector<ChatRowPointer> next);

    QPointer<ChatModel> model_;
    std::vector<QMetaObject::Connection> connections_;
    std::string chatID_;
    std::vector<ChatRowPointer> rows_;
    std::optional<ChatRowBuilder> builder_;
    Source source_;
    std::size_t built_ = 0;
};

} // namespace torvane::chat

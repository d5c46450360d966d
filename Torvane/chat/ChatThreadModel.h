#pragma once
// One chat thread as its view shows it: the thread's rows as a list that changes by rows (a new
// message inserts its row and touches only the rows whose content changed, so delegates keep
// their state), and the thread's state around the rows: what the empty thread says, the failure
// and interrupted lines, whether a question of the agent takes the composer's place, and whether
// a reply can be sent at all.
//
// With the Home's part (`home`) the rows also hold the item's runs, revisions, requested run and
// sent-to-phone events; the reply's draft and files and the open edit are the Home's, kept per
// item, so a half-written reply waits in its thread while another is open; an entry the Home asks
// to reveal is scrolled to and highlighted for a few seconds; and the thread reports when it was
// opened and closed. Without it the rows come from the chat model alone and the draft and the edit
// live here, for the thread's owner.
//
// GUI thread only.

#include "Torvane/chat/ChatModel.h"
#include "Torvane/chat/ChatThreadHome.h"
#include "Torvane/chat/ChatThreadRows.h"
#include "Torvane/chat/ComposerModel.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace torvane::chat {

class ChatThreadModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(torvane::chat::ChatModel* chats READ chats WRITE setChats NOTIFY chatsChanged)
    Q_PROPERTY(torvane::chat::ChatThreadHome* home READ home WRITE setHome NOTIFY homeChanged)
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
    // The agent asks a question: its card takes the composer's place. The question's record
    // (the request as JSON; empty: none) and its id, which a new question changes.
    Q_PROPERTY(bool hasQuestion READ hasQuestion NOTIFY stateChanged)
    Q_PROPERTY(QVariantMap question READ question NOTIFY questionChanged)
    Q_PROPERTY(QString questionID READ questionID NOTIFY questionChanged)
    // The message the user is editing (empty: none) and its text; the rows after it show as
    // replaced.
    Q_PROPERTY(QString editingID READ editingID WRITE setEditingID NOTIFY editingIDChanged)
    Q_PROPERTY(QString editText READ editText WRITE setEditText NOTIFY editingIDChanged)
    // The thread's reply draft and files.
    Q_PROPERTY(QString draft READ draft WRITE setDraft NOTIFY draftChanged)
    Q_PROPERTY(
        torvane::chat::ComposerAttachmentList* replyAttachments READ replyAttachments CONSTANT)
    // The entry being highlighted (a message or row id; empty: none), and the request to expand
    // the run activity of the entry the Home asked for.
    Q_PROPERTY(QString focusID READ focusID NOTIFY focusChanged)
    Q_PROPERTY(QString entryID READ entryID NOTIFY entryChanged)
    Q_PROPERTY(QString expansionRequest READ expansionRequest NOTIFY entryChanged)
    // The symbol of the item's mark beside the agent's rows.
    Q_PROPERTY(QString itemSymbol READ itemSymbol NOTIFY symbolChanged)
    // The thread's window is the active one: the time in front counts.
    Q_PROPERTY(bool inFront READ inFront WRITE setInFront NOTIFY inFrontChanged)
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
        // The message or row id a requested entry is found by.
        NavigationIdRole,
        // The row's text is the copy of a whole group.
        CopiesGroupRole,
        // The words of a one-line event.
        EchoTextRole,
        // The run a run row shows ("" for other rows).
        RunIdRole,
        // The revision number of the suggestion the row shows; -1 when it shows none.
        SuggestionRevisionRole,
        // The last message of the shared run of messages the row starts; empty for none.
        ShareThroughRole,
        // Sharing from this row shares the whole chat.
        SharesChatRole,
    };

    static constexpr const char* interruptedText = "Interrupted before it finished.";
    static constexpr const char* emptyThreadText = "Reply to keep the chat going.";
    static constexpr const char* loadingText = "Loading chat…";
    static constexpr const char* noChatText =
        "This thread has no chat yet, so a reply can’t be sent. Your text is kept.";
    // How long a revealed entry stays highlighted.
    static constexpr std::chrono::seconds highlightLife{3};

    explicit ChatThreadModel(QObject* parent = nullptr);
    ~ChatThreadModel() override;

    ChatModel* chats() const { return chats_; }
    void setChats(ChatModel* chats);
    void setItem(std::string itemID, std::optional<std::string> chatID);
    ChatThreadHome* home() const { return home_; }
    void setHome(ChatThreadHome* home);

    // The rows as the idle chat has them: while the chat runs, data() gives no message a share
    // or edit action.
    const std::vector<ChatRow>& rows() const { return rows_; }
    // Rows inserted, removed, moved or changed by the last refresh, and in all.
    std::size_t lastTouched() const { return lastTouched_; }
    std::size_t touched() const { return touched_; }
    // Row lists built since the list was made: one a refresh.
    std::size_t builds() const { return builds_; }
    // Builds the rows anew and applies what changed; runs on every change of the chat model.
    void refresh();
    // refresh(), or at the chat model's settled() while it tells the changes of an operation.
    void refreshAfterChanges();
    // Applies a new list of rows: inserts, removes, moves and changes only what differs.
    void show(std::vector<ChatRow> next);

    int count() const { return int(rows_.size()); }
    QString emptyText() const;
    bool isLoading() const;
    QString loadError() const;
    QString failure() const;
    bool isInterrupted() const;
    bool hasQuestion() const;
    QVariantMap question() const;
    const QString& questionID() const { return shownQuestionID_; }
    QString replyBlocked() const;
    QString editingID() const;
    void setEditingID(const QString& id);
    QString editText() const;
    void setEditText(const QString& text);
    bool isReplacedByEdit(const ChatRow& row) const;
    QString draft() const;
    void setDraft(const QString& text);
    ComposerAttachmentList* replyAttachments() const { return replyAttachments_; }
    QString focusID() const { return focusID_; }
    QString entryID() const;
    QString expansionRequest() const;
    QString itemSymbol() const { return symbol_; }

    // Opens the edit of a message with its text (closing any other of the thread), and ends it.
    Q_INVOKABLE void startEditing(const QString& messageID, const QString& text);
    // `tracked`: the user pressed Cancel, which counts as a user action (Escape does not).
    Q_INVOKABLE void cancelEditing(bool tracked = false);
    // Sends the reply or the edit through the Home; without it the owner is asked to.
    Q_INVOKABLE void reply();
    Q_INVOKABLE void sendEdit();
    // The thread came into view, and went out of it.
    Q_INVOKABLE void opened();
    Q_INVOKABLE void closed();
    bool inFront() const { return inFront_; }
    void setInFront(bool front);

    // Loads the chat's record unless held (the result shows through the chat model).
    Q_INVOKABLE void load();
    // Sends a failed or unanswered message again.
    Q_INVOKABLE void retry(const QString& messageID);
    Q_INVOKABLE void retryInterrupted();
    // The row came into view: when it is a reply, the wait for it ends for the user message
    // before it.
    Q_INVOKABLE void presented(int row);
    // Copies the row's text, with its group's when it leads one, as the user's copy action.
    Q_INVOKABLE void copyRow(int row);
    // What a feedback report about the row with this id carries (its message, revision entry and
    // run record as one JSON object); empty when there is nothing to carry. Worked out only when
    // the report is made.
    Q_INVOKABLE QString feedbackJSON(const QString& rowID) const;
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
    void questionChanged();
    void editingIDChanged();
    void homeChanged();
    void draftChanged();
    void focusChanged();
    void entryChanged();
    void symbolChanged();
    void inFrontChanged();
    // Without the Home, the owner sends the reply or the edit.
    void replyRequested();
    void editRequested();
    // The view scrolls the row with this id to the middle.
    void reveal(const QString& rowID);

private:
    const std::string& threadID() const { return chatID_ ? *chatID_ : itemID_; }
    ChatThreadSources sources() const;
    // The thread's waiting messages with their ids in lower case, in the order they wait.
    using Waiting = std::vector<std::pair<std::string, const PendingChatMessage*>>;
    Waiting waiting() const;
    // A user's row's waiting message, if any: the first with the row's id in any case.
    static const PendingChatMessage* pendingFor(const ChatRow& row, const Waiting& waiting);
    const PendingChatMessage* pendingFor(const ChatRow& row) const;
    // Announces the rows whose delivery (a failed or unanswered send) changed.
    void readDeliveries();
    // The agent's question in the thread of the item's chat.
    std::optional<contracts::ExecutionInputRequest> currentQuestion() const;
    // The action runs as the user's, counted in analytics, when the Home is there.
    void userAction(const char* controlID, const std::function<void()>& perform);
    void homeDraftsChanged();
    void homeEditingChanged();
    void homeEntryChanged();
    // Looks for the requested entry's row: reveals it when found, and highlights the entry.
    void placeFocus();
    void setFocusID(QString id);
    void readFiles();
    void writeFiles();
    void readSymbol();
    // Once the thread and its view have gone, gives back what they held.
    void releaseAfterClosing();

    QPointer<ChatModel> chats_;
    QPointer<ChatThreadHome> home_;
    // The script engine of the view the thread was opened in, if any.
    QPointer<QQmlEngine> engine_;
    std::vector<QMetaObject::Connection> homeConnections_;
    std::vector<QMetaObject::Connection> connections_;
    std::string itemID_;
    std::optional<std::string> chatID_;
    QString editingID_;
    QString editText_;
    QString draft_;
    ComposerAttachmentList* replyAttachments_;
    bool syncingFiles_ = false;
    // The entry request last taken (entry, expansion) and the entry still to be found.
    std::optional<std::pair<std::string, QString>> entryTaken_;
    std::optional<std::string> seeking_;
    bool entryPosted_ = false;
    QString focusID_;
    QString symbol_;
    // The draft and the edit as last announced.
    QString shownDraft_;
    std::pair<QString, QString> shownEdit_;
    std::optional<runtime::TimerSource::TimerId> focusTimer_;
    // Uptime seconds: opened, in front since; milliseconds in front before that.
    std::optional<double> openedAt_;
    std::optional<double> frontSince_;
    double frontMs_ = 0;
    bool inFront_ = false;
    std::vector<ChatRow> rows_;
    // The chat ran at the last refresh.
    bool running_ = false;
    // The thread's state and question (its record as JSON text) as last announced.
    std::tuple<QString, bool, QString, QString, bool, bool> state_;
    std::string shownQuestion_;
    // Each row's delivery text as last announced, by row id (rows delivered fine have none).
    std::map<std::string, std::string> shownDeliveries_;
    QString shownQuestionID_;
    std::size_t lastTouched_ = 0;
    std::size_t touched_ = 0;
    std::size_t builds_ = 0;
    bool refreshDue_ = false;
};

} // namespace torvane::chat

#include "Torvane/chat/ChatThreadModel.h"

#include "Torvane/chat/ChatModelSupport.h"
#include "Torvane/core/FreedMemory.h"
#include "Torvane/identity/NativeAnalytics.h"
#include "Torvane/kit/KeyedRowsUpdate.h"
#include "Torvane/messages/MarkdownText.h"
#include "Torvane/messages/MessageClipboard.h"
#include "Torvane/messages/TimeText.h"
#include "Torvane/messages/Timestamp.h"
#include "Torvane/runtime/JSONValue.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QQmlEngine>
#include <QStringList>
#include <algorithm>
#include <unordered_set>

namespace torvane::chat {

namespace {

QString rowText(const std::string& text) {
    return QString::fromStdString(text);
}
QString rowText(const std::optional<std::string>& text) {
    return text ? rowText(*text) : QString();
}
QString rowText(const SharedText& text) {
    return rowText(text.str());
}
QString rowText(const OptionalText& text) {
    return text ? rowText(text->str()) : QString();
}

// The local time of day in the locale's short form; never a date.
QString timeText(const std::string& createdAt) {
    const auto instant = messages::parseTimestamp(createdAt);
    const auto ms =
        instant ? std::chrono::duration_cast<std::chrono::milliseconds>(instant->time_since_epoch())
                      .count()
                : qint64(0);
    return messages::timeOfDayText(QDateTime::fromMSecsSinceEpoch(ms).time(), QLocale::system());
}

// A rebuilt row holds new attachment ids for the same files; the files decide whether it
// changed, so the ids of the shown row are kept.
void keepAttachmentIDs(const ChatRow& shown, ChatRow& next) {
    if (!shown.hasExtras() || !next.hasExtras()) {
        return;
    }
    const auto& kept = shown.extras();
    auto& made = next.editExtras();
    if (kept.attachments.size() == made.attachments.size()) {
        for (std::size_t i = 0; i < made.attachments.size(); ++i) {
            if (kept.attachments[i].path == made.attachments[i].path) {
                made.attachments[i].id = kept.attachments[i].id;
            }
        }
    }
    if (kept.grouped.size() == made.grouped.size()) {
        for (std::size_t i = 0; i < made.grouped.size(); ++i) {
            keepAttachmentIDs(kept.grouped[i], made.grouped[i]);
        }
    }
}

// A kept row points into the messages the chat holds now: a text of it that points into a message
// the chat now holds as another, equal value (a pending message once stored, a record made anew)
// points into that one instead, so the old one can go. `next`'s texts from messages point into
// the chat's; its other texts are its own copies, which the shown row keeps its own for.
void followMessages(ChatRow& shown, const ChatRow& next) {
    const auto follow = [](SharedText& kept, const SharedText& made, bool fromMessage) {
        if (fromMessage && !kept.sameOwner(made) && kept == made) {
            kept = made;
        }
    };
    const auto followOptional = [&](OptionalText& kept, const OptionalText& made,
                                    bool fromMessage) {
        if (kept && made && fromMessage && !kept->sameOwner(*made) && *kept == *made) {
            kept = made;
        }
    };
    // Whether a text of `next` is a part of its message.
    const auto ofMessage = [&](const SharedText& text) {
        return next.messageID && text.sameOwner(*next.messageID);
    };
    if (next.messageID) {
        follow(shown.text, next.text, ofMessage(next.text));
        follow(shown.createdAt, next.createdAt, ofMessage(next.createdAt));
        followOptional(shown.messageID, next.messageID, true);
        followOptional(shown.shareID, next.shareID, next.shareID && ofMessage(*next.shareID));
        followOptional(shown.editID, next.editID, next.editID && ofMessage(*next.editID));
    }
    // The ids of the turn's user messages.
    followOptional(shown.after, next.after, true);
    followOptional(shown.until, next.until, true);
    if (shown.hasExtras() && shown.extras().grouped.size() == next.extras().grouped.size()) {
        auto& kept = shown.editExtras().grouped;
        for (std::size_t i = 0; i < kept.size(); ++i) {
            followMessages(kept[i], next.extras().grouped[i]);
        }
    }
}

// `next` takes the storage of each member `shown` holds equal, so that a kept row that changes
// in one part (every row while the chat runs, which then cannot be shared or edited) keeps the
// strings it had rather than its new copies. What `next` holds stays what it was.
template <class T>
void takeIfEqual(T& shown, T& next) {
    if (shown == next) {
        next = std::move(shown);
    }
}

void takeEqualStorage(ChatRow& shown, ChatRow& next) {
    takeIfEqual(shown.id, next.id);
    takeIfEqual(shown.text, next.text);
    takeIfEqual(shown.createdAt, next.createdAt);
    takeIfEqual(shown.messageID, next.messageID);
    takeIfEqual(shown.shareID, next.shareID);
    takeIfEqual(shown.editID, next.editID);
    takeIfEqual(shown.after, next.after);
    takeIfEqual(shown.until, next.until);
    if (!shown.hasExtras() || !next.hasExtras()) {
        return;
    }
    auto& kept = shown.editExtras();
    auto& made = next.editExtras();
    takeIfEqual(kept.title, made.title);
    takeIfEqual(kept.revision, made.revision);
    takeIfEqual(kept.execution, made.execution);
    takeIfEqual(kept.attachments, made.attachments);
    takeIfEqual(kept.author, made.author);
    takeIfEqual(kept.updates, made.updates);
    if (kept.grouped.size() == made.grouped.size()) {
        for (std::size_t i = 0; i < made.grouped.size(); ++i) {
            takeEqualStorage(kept.grouped[i], made.grouped[i]);
        }
    }
}

} // namespace

ChatThreadModel::ChatThreadModel(QObject* parent)
    : QAbstractListModel(parent)
    , replyAttachments_(new ComposerAttachmentList(this)) {
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved}) {
        connect(replyAttachments_, signal, this, &ChatThreadModel::writeFiles);
    }
    connect(replyAttachments_, &QAbstractItemModel::modelReset, this, &ChatThreadModel::writeFiles);
}

ChatThreadModel::~ChatThreadModel() {
    closed();
    if (focusTimer_ && home_) {
        home_->timers().cancel(*focusTimer_);
    }
    releaseAfterClosing();
}

void ChatThreadModel::setHome(ChatThreadHome* home) {
    if (home_ == home) {
        return;
    }
    for (const auto& c : homeConnections_) {
        disconnect(c);
    }
    homeConnections_.clear();
    if (focusTimer_ && home_) {
        home_->timers().cancel(*focusTimer_);
    }
    focusTimer_.reset();
    home_ = home;
    entryTaken_.reset();
    if (home_) {
        homeConnections_ = {
            connect(home_, &ChatThreadHome::sourcesChanged, this,
                    [this] {
                        refreshAfterChanges();
                        readSymbol();
                    }),
            connect(home_, &ChatThreadHome::draftsChanged, this,
                    &ChatThreadModel::homeDraftsChanged),
            connect(home_, &ChatThreadHome::editingChanged, this,
                    &ChatThreadModel::homeEditingChanged),
            // The Home changes the entry and the expansion request one after the other; the
            // thread takes the pair once they have settled, not each step between.
            connect(home_, &ChatThreadHome::entryChanged, this,
                    [this] {
                        if (!entryPosted_) {
                            entryPosted_ = true;
                            QMetaObject::invokeMethod(
                                this,
                                [this] {
                                    entryPosted_ = false;
                                    homeEntryChanged();
                                },
                                Qt::QueuedConnection);
                        }
                    }),
            connect(home_, &ChatThreadHome::firstNameChanged, this,
                    [this] {
                        if (!rows_.empty()) {
                            emit dataChanged(index(0), index(int(rows_.size()) - 1),
                                             {AuthorNameRole});
                        }
                    }),
        };
    }
    emit homeChanged();
    refresh();
    homeDraftsChanged();
    homeEditingChanged();
    readSymbol();
    homeEntryChanged();
}

void ChatThreadModel::setChats(ChatModel* chats) {
    if (chats_ == chats) {
        return;
    }
    for (const auto& c : connections_) {
        disconnect(c);
    }
    connections_.clear();
    chats_ = chats;
    if (chats_) {
        for (auto signal :
             {&ChatModel::displayVersionChanged, &ChatModel::chatsChanged,
              &ChatModel::pendingChanged, &ChatModel::failuresChanged, &ChatModel::errorsChanged,
              &ChatModel::threadsChanged, &ChatModel::loadedChanged}) {
            connections_.push_back(
                connect(chats_, signal, this, &ChatThreadModel::refreshAfterChanges));
        }
        connections_.push_back(connect(chats_, &ChatModel::settled, this, [this] {
            if (std::exchange(refreshDue_, false)) {
                refresh();
            }
        }));
    }
    emit chatsChanged();
    refresh();
}

void ChatThreadModel::setItem(std::string itemID, std::optional<std::string> chatID) {
    if (itemID == itemID_ && chatID == chatID_) {
        return;
    }
    const bool otherItem = itemID != itemID_;
    const bool newChat = chatID && chatID != chatID_;
    const bool wasOpen = otherItem && openedAt_;
    if (wasOpen) {
        closed();
    }
    itemID_ = std::move(itemID);
    chatID_ = std::move(chatID);
    if (otherItem) {
        // Another thread replaces the list as a whole, with its own draft and edit, and takes
        // the Home's requested entry afresh.
        beginResetModel();
        rows_.clear();
        endResetModel();
        entryTaken_.reset();
        seeking_.reset();
        setFocusID({});
    }
    emit itemChanged();
    refresh();
    if (newChat) {
        // A chat just started has its id once the host reports it: its record follows.
        load();
    }
    if (otherItem) {
        homeDraftsChanged();
        homeEditingChanged();
        readSymbol();
        homeEntryChanged();
        if (wasOpen) {
            opened();
        }
    }
}

void ChatThreadModel::setItemIDText(const QString& id) {
    setItem(id.toStdString(), chatID_);
}

void ChatThreadModel::setChatIDText(const QString& id) {
    setItem(itemID_, id.isEmpty() ? std::nullopt : std::optional(id.toStdString()));
}

ChatThreadSources ChatThreadModel::sources() const {
    ChatThreadSources s;
    s.itemID = itemID_;
    s.chatID = chatID_;
    if (!chats_ || threadID().empty()) {
        return s;
    }
    const auto& id = threadID();
    if (chatID_) {
        s.chat = chats_->chat(*chatID_);
    }
    if (auto p = chats_->pending().find(id); p != chats_->pending().end()) {
        s.pending = p->second;
    }
    s.running = chats_->isRunning(id);
    s.display = chats_->rows(id);
    s.draft = chats_->draft(id);
    s.file = [chats = chats_.data()](const std::string& path) { return chats->file(path); };
    if (home_) {
        home_->addSources(s);
    }
    return s;
}

void ChatThreadModel::refreshAfterChanges() {
    // One change of the chat model comes as several signals, and the Home follows them with its
    // own: the rows are built once, when the model has told them all.
    if (chats_ && chats_->isTelling()) {
        refreshDue_ = true;
        return;
    }
    refresh();
}

void ChatThreadModel::refresh() {
    refreshDue_ = false;
    ++builds_;
    // The rows are built as the idle chat has them, and data() takes the messages' share and edit
    // actions away while the chat runs: a turn starting or ending changes no row, and the views
    // are told once, for every row, rather than row by row.
    auto s = sources();
    const bool running = std::exchange(s.running, false);
    const bool ranBefore = std::exchange(running_, running);
    auto next = ChatThreadRows::rows(std::move(s));
    // What the rows were built from goes before they are shown: a long thread's display rows,
    // each with its own texts, would otherwise still be held while the shown rows are matched
    // with the new ones.
    s = {};
    show(std::move(next));
    if (running != ranBefore && !rows_.empty()) {
        emit dataChanged(index(0), index(int(rows_.size()) - 1),
                         {ShareIdRole, EditIdRole, ShareThroughRole});
    }
    readDeliveries();
    auto state = std::tuple(emptyText(), isLoading(), loadError(), failure(), isInterrupted(),
                            hasQuestion());
    if (state != state_) {
        state_ = std::move(state);
        emit stateChanged();
    }
    const auto request = currentQuestion();
    auto asked = request ? runtime::JSONValue::encode(*request).text() : std::string();
    if (asked != shownQuestion_) {
        shownQuestion_ = std::move(asked);
        shownQuestionID_ = request ? QString::fromStdString(request->id) : QString();
        emit questionChanged();
    }
    readSymbol();
    placeFocus();
}

void ChatThreadModel::show(std::vector<ChatRow> next) {
    const auto countBefore = rows_.size();
    struct Steps {
        ChatThreadModel& m;
        void beginRemove(int first, int last) { m.beginRemoveRows({}, first, last); }
        void endRemove() { m.endRemoveRows(); }
        void beginMove(int from, int to) { m.beginMoveRows({}, from, from, {}, to); }
        void endMove() { m.endMoveRows(); }
        void beginInsert(int first, int last) { m.beginInsertRows({}, first, last); }
        void endInsert() { m.endInsertRows(); }
        void changed(int row) { emit m.dataChanged(m.index(row), m.index(row)); }
        // An attachment that stays keeps the id its delegate knows it by, and the shown row
        // follows the chat's messages.
        void carry(ChatRow& shown, ChatRow& next) {
            keepAttachmentIDs(shown, next);
            followMessages(shown, next);
        }
        void replace(ChatRow& shown, ChatRow& next) {
            takeEqualStorage(shown, next);
            shown = std::move(next);
        }
    } steps{*this};
    // A long thread keeps every row: the vector grows by an eighth when it must, not by doubling
    // (up to as many again unused) nor to the exact size (moved whole at every new message).
    if (next.size() > rows_.capacity()) {
        rows_.reserve(next.size() + next.size() / 8);
    }
    const auto done = kit::updateKeyedRows(
        rows_, next, [](const ChatRow& r) -> const std::string& { return r.id; }, steps);
    const auto touched = std::size_t(done.inserted) + std::size_t(done.removed) +
                         std::size_t(done.moved) + std::size_t(done.changed);
    lastTouched_ = touched;
    touched_ += touched;
    if (rows_.size() != countBefore) {
        emit countChanged();
    }
}

QString ChatThreadModel::emptyText() const {
    if (!rows_.empty()) {
        return {};
    }
    if (isLoading()) {
        return QString::fromUtf8(loadingText);
    }
    return loadError().isEmpty() ? QString::fromUtf8(emptyThreadText) : QString();
}

bool ChatThreadModel::isLoading() const {
    return rows_.empty() && chatID_ && chats_ && !chats_->chat(*chatID_) &&
           !chats_->errors().contains(*chatID_);
}

QString ChatThreadModel::loadError() const {
    if (!rows_.empty() || !chatID_ || !chats_ || chats_->chat(*chatID_)) {
        return {};
    }
    const auto e = chats_->errors().find(*chatID_);
    return e == chats_->errors().end() ? QString() : rowText(e->second);
}

QString ChatThreadModel::failure() const {
    if (!chatID_ || !chats_) {
        return {};
    }
    const auto f = chats_->failures().find(*chatID_);
    return f == chats_->failures().end() ? QString() : rowText(f->second);
}

bool ChatThreadModel::isInterrupted() const {
    return chatID_ && chats_ && chats_->isInterrupted(*chatID_);
}

std::optional<contracts::ExecutionInputRequest> ChatThreadModel::currentQuestion() const {
    if (!chatID_ || !chats_) {
        return std::nullopt;
    }
    const auto thread = chats_->thread(*chatID_);
    return thread ? thread->inputRequest : std::nullopt;
}

bool ChatThreadModel::hasQuestion() const {
    return currentQuestion().has_value();
}

QVariantMap ChatThreadModel::question() const {
    if (shownQuestion_.empty()) {
        return {};
    }
    return QJsonDocument::fromJson(QByteArray::fromStdString(shownQuestion_))
        .object()
        .toVariantMap();
}

QString ChatThreadModel::editingID() const {
    if (home_) {
        const auto edit = home_->edit(itemID_);
        return edit ? rowText(edit->messageID) : QString();
    }
    return editingID_;
}

QString ChatThreadModel::editText() const {
    if (home_) {
        const auto edit = home_->edit(itemID_);
        return edit ? rowText(edit->text) : QString();
    }
    return editText_;
}

void ChatThreadModel::setEditingID(const QString& id) {
    if (home_) {
        if (id.isEmpty()) {
            home_->cancelEditing(itemID_);
        } else if (id != editingID()) {
            home_->setEdit(itemID_, {id.toStdString(), {}});
        }
        return;
    }
    if (id == editingID_) {
        return;
    }
    editingID_ = id;
    homeEditingChanged();
}

void ChatThreadModel::setEditText(const QString& text) {
    if (home_) {
        // Typing never opens an edit: without one the text goes nowhere.
        if (auto edit = home_->edit(itemID_); edit && rowText(edit->text) != text) {
            edit->text = text.toStdString();
            home_->setEdit(itemID_, std::move(*edit));
        }
        return;
    }
    if (text != editText_) {
        editText_ = text;
        homeEditingChanged();
    }
}

void ChatThreadModel::startEditing(const QString& messageID, const QString& text) {
    if (messageID.isEmpty()) {
        return;
    }
    if (home_) {
        home_->setEdit(itemID_, {messageID.toStdString(), text.toStdString()});
        return;
    }
    editingID_ = messageID;
    editText_ = text;
    homeEditingChanged();
}

void ChatThreadModel::cancelEditing(bool tracked) {
    const auto cancel = [this] {
        if (home_) {
            home_->cancelEditing(itemID_);
            return;
        }
        editingID_.clear();
        editText_.clear();
        homeEditingChanged();
    };
    if (tracked) {
        userAction("ChatView.cancel_editing", cancel);
    } else {
        cancel();
    }
}

void ChatThreadModel::homeEditingChanged() {
    std::pair shown(editingID(), editText());
    if (shown == shownEdit_) {
        return;
    }
    const bool otherMessage = shown.first != shownEdit_.first;
    shownEdit_ = std::move(shown);
    emit editingIDChanged();
    if (otherMessage && !rows_.empty()) {
        emit dataChanged(index(0), index(int(rows_.size()) - 1), {IsReplacedRole});
    }
}

QString ChatThreadModel::draft() const {
    return home_ ? rowText(home_->draft(itemID_)) : draft_;
}

void ChatThreadModel::setDraft(const QString& text) {
    if (home_) {
        if (text != draft()) {
            home_->setDraft(itemID_, text.toStdString());
        }
        return;
    }
    draft_ = text;
    homeDraftsChanged();
}

void ChatThreadModel::homeDraftsChanged() {
    if (const auto shown = draft(); shown != shownDraft_) {
        shownDraft_ = shown;
        emit draftChanged();
    }
    readFiles();
}

void ChatThreadModel::readFiles() {
    if (!home_) {
        return;
    }
    const auto files = home_->attachments(itemID_);
    if (files == replyAttachments_->items()) {
        return;
    }
    syncingFiles_ = true;
    replyAttachments_->clear();
    replyAttachments_->append(files);
    syncingFiles_ = false;
}

void ChatThreadModel::writeFiles() {
    if (!syncingFiles_ && home_) {
        home_->setAttachments(itemID_, replyAttachments_->items());
    }
}

void ChatThreadModel::readSymbol() {
    const auto symbol = home_ ? rowText(home_->symbol(itemID_)) : QString();
    if (symbol != symbol_) {
        symbol_ = symbol;
        emit symbolChanged();
    }
}

void ChatThreadModel::reply() {
    setFocusID({});
    if (home_) {
        home_->reply(itemID_);
    } else {
        emit replyRequested();
    }
}

void ChatThreadModel::sendEdit() {
    if (home_) {
        home_->sendEdit(itemID_);
    } else {
        emit editRequested();
    }
}

QString ChatThreadModel::entryID() const {
    const auto entry = home_ ? home_->entryID() : std::nullopt;
    return rowText(entry);
}

QString ChatThreadModel::expansionRequest() const {
    const auto request = home_ ? home_->expansionRequest() : std::nullopt;
    return request ? request->toString(QUuid::WithoutBraces) : QString();
}

void ChatThreadModel::homeEntryChanged() {
    if (!home_) {
        return;
    }
    // Like a task keyed by the pair: the same entry asked again starts nothing new.
    std::pair key(home_->entryID().value_or(""), expansionRequest());
    if (entryTaken_ == key) {
        return;
    }
    entryTaken_ = key;
    emit entryChanged();
    load();
    if (const auto target = home_->entryID()) {
        setFocusID(rowText(*target));
        seeking_ = *target;
        placeFocus();
    }
}

void ChatThreadModel::placeFocus() {
    // The entry is looked for once the chat's record is there (or cannot come).
    if (!seeking_ || !home_ ||
        (chatID_ && chats_ && !chats_->chat(*chatID_) && !chats_->errors().contains(*chatID_))) {
        return;
    }
    const auto target = *std::exchange(seeking_, std::nullopt);
    const auto found = std::ranges::find_if(
        rows_, [&](const ChatRow& r) { return r.navigationID() == target || r.id == target; });
    if (found != rows_.end()) {
        setFocusID(rowText(found->navigationID()));
        emit reveal(rowText(found->id));
    }
    // Found or not, the highlight goes after a while; a new placement restarts the wait.
    auto& timers = home_->timers();
    if (focusTimer_) {
        timers.cancel(*focusTimer_);
    }
    focusTimer_ =
        timers.start(std::chrono::duration_cast<runtime::TimerSource::Duration>(highlightLife),
                     [self = QPointer(this)] {
                         if (self) {
                             self->focusTimer_.reset();
                             self->setFocusID({});
                         }
                     });
}

void ChatThreadModel::setFocusID(QString id) {
    if (id != focusID_) {
        focusID_ = std::move(id);
        emit focusChanged();
    }
}

void ChatThreadModel::userAction(const char* controlID, const std::function<void()>& perform) {
    if (!home_) {
        perform();
        return;
    }
    home_->analytics().action(controlID, "chat", {{"objectId", itemID_}}, perform);
}

void ChatThreadModel::opened() {
    if (!home_) {
        return;
    }
    // While the view is whole; as it goes, its engine may no longer be found.
    engine_ = qmlEngine(this);
    const double now = home_->uptime();
    openedAt_ = now;
    frontSince_ = inFront_ ? std::optional(now) : std::nullopt;
    frontMs_ = 0;
    home_->analytics().capture("thread_opened", {{"chatId", threadID()}, {"surface", "home"}});
}

void ChatThreadModel::setInFront(bool front) {
    if (front == inFront_) {
        return;
    }
    inFront_ = front;
    emit inFrontChanged();
    if (!openedAt_ || !home_) {
        return;
    }
    const double now = home_->uptime();
    if (front) {
        if (!frontSince_) {
            frontSince_ = now;
        }
    } else if (frontSince_) {
        frontMs_ += (now - *frontSince_) * 1000;
        frontSince_.reset();
    }
}

void ChatThreadModel::closed() {
    if (!openedAt_ || !home_) {
        return;
    }
    const double now = home_->uptime();
    const double durationMs = frontMs_ + (frontSince_ ? (now - *frontSince_) * 1000 : 0);
    home_->analytics().capture("thread_closed", {{"chatId", threadID()},
                                                 {"surface", "home"},
                                                 {"durationMs", durationMs},
                                                 {"openMs", (now - *openedAt_) * 1000}});
    openedAt_.reset();
    frontSince_.reset();
    frontMs_ = 0;
    // What the thread rendered is not shown again soon; the views still open keep what they
    // show, and render anew what they ask for later.
    messages::MarkdownText::releaseRenderings();
}

void ChatThreadModel::releaseAfterClosing() {
    // The thread goes with its view, and the view's objects with it. Once they have gone (the
    // view is told it closes before it is destroyed, which is too soon), the script engine lets
    // go of the wrappers of those objects (each a small block alone in a page the view filled),
    // the chat's record moves out of those pages, and the pages that hold nothing any more go
    // back to the system: else a long thread's pages stay with the app after it has closed.
    auto* app = QCoreApplication::instance();
    if (!app) {
        return;
    }
    QPointer<QQmlEngine> engine = engine_;
    QPointer<ChatModel> chats = chats_;
    QMetaObject::invokeMethod(
        app,
        [app, engine, chats, chatID = threadID()] {
            if (engine) {
                engine->collectGarbage();
            }
            // After what the collection handed to deleteLater.
            QMetaObject::invokeMethod(
                app,
                [chats, chatID] {
                    if (chats) {
                        chats->compact(chatID);
                    }
                    returnFreedMemory();
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

bool ChatThreadModel::isReplacedByEdit(const ChatRow& row) const {
    const auto editingID = this->editingID();
    if (editingID.isEmpty() || !chats_ || rowText(row.messageID) == editingID) {
        return false;
    }
    const auto* record = chats_->chat(threadID());
    if (!record) {
        return false;
    }
    const auto edited = editingID.toStdString();
    const auto message = std::ranges::find_if(
        record->messages, [&](const contracts::ChatMessage& m) { return m.id == edited; });
    return message != record->messages.end() &&
           chatTime(row.createdAt) > chatTime((*message)->createdAt);
}

QString ChatThreadModel::replyBlocked() const {
    return chatID_ ? QString() : QString::fromUtf8(noChatText);
}

void ChatThreadModel::load() {
    if (chats_ && chatID_ && !chats_->chat(*chatID_)) {
        chats_->loadChat(*chatID_, false);
    }
}

void ChatThreadModel::readDeliveries() {
    // A message's delivery comes from its pending entry, not from its row: a send refused or
    // left unanswered changes no row, so the rows whose delivery changed are announced here.
    std::map<std::string, std::string> now;
    // The waiting messages' ids are made once, not once for every row of the thread.
    const auto waits = waiting();
    for (const auto& row : rows_) {
        if (const auto* p = pendingFor(row, waits)) {
            if (auto failure = p->failure()) {
                now.emplace(row.id, std::move(*failure));
            }
        }
    }
    if (now == shownDeliveries_) {
        return;
    }
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const auto& id = rows_[i].id;
        const auto before = shownDeliveries_.find(id);
        const auto after = now.find(id);
        const bool had = before != shownDeliveries_.end();
        const bool has = after != now.end();
        if (had != has || (had && before->second != after->second)) {
            const auto at = index(int(i));
            emit dataChanged(at, at, {DeliveryRole});
        }
    }
    shownDeliveries_ = std::move(now);
}

ChatThreadModel::Waiting ChatThreadModel::waiting() const {
    Waiting out;
    if (!chats_) {
        return out;
    }
    const auto list = chats_->pending().find(threadID());
    if (list == chats_->pending().end()) {
        return out;
    }
    out.reserve(list->second.size());
    for (const auto& p : list->second) {
        out.emplace_back(p.lowerID(), &p);
    }
    return out;
}

const PendingChatMessage* ChatThreadModel::pendingFor(const ChatRow& row, const Waiting& waiting) {
    if (waiting.empty() || !row.isUser || !row.messageID) {
        return nullptr;
    }
    const auto& id = row.messageID->str();
    const auto p =
        std::ranges::find_if(waiting, [&](const auto& w) { return sameID(w.first, id); });
    return p == waiting.end() ? nullptr : p->second;
}

const PendingChatMessage* ChatThreadModel::pendingFor(const ChatRow& row) const {
    return row.isUser && row.messageID ? pendingFor(row, waiting()) : nullptr;
}

void ChatThreadModel::retry(const QString& messageID) {
    const auto found = std::ranges::find_if(
        rows_, [&](const ChatRow& r) { return r.messageID && rowText(*r.messageID) == messageID; });
    if (found == rows_.end()) {
        return;
    }
    if (const auto* pending = pendingFor(*found)) {
        userAction("ChatView.retry", [this, message = *pending] {
            auto retrying = [chats = chats_, message, id = threadID()] {
                return chats->retry(message, id);
            };
            if (home_) {
                home_->analytics().task(retrying);
            } else {
                retrying();
            }
        });
    }
}

void ChatThreadModel::retryInterrupted() {
    if (!chats_ || !chatID_) {
        return;
    }
    userAction("ChatView.retry_interrupted", [this] {
        auto retrying = [chats = chats_, id = *chatID_] {
            return chats->retryInterrupted(id, PresentedIn::home);
        };
        if (home_) {
            home_->analytics().task(retrying);
        } else {
            retrying();
        }
    });
}

void ChatThreadModel::presented(int row) {
    if (!chats_ || row < 0 || std::size_t(row) >= rows_.size()) {
        return;
    }
    const auto& r = rows_[std::size_t(row)];
    if (r.isUser || r.isPlaceholder || r.extras().revision || r.text.empty()) {
        return;
    }
    for (auto i = std::size_t(row); i-- > 0;) {
        if (rows_[i].isUser) {
            chats_->responsePresented(rows_[i].navigationID(), threadID());
            return;
        }
    }
}

void ChatThreadModel::copyRow(int row) {
    if (row < 0 || std::size_t(row) >= rows_.size()) {
        return;
    }
    const auto& r = rows_[std::size_t(row)];
    const auto text = rowText(r.copyText());
    const char* kind = r.extras().execution ? "result"
                       : r.isUser           ? "user"
                       : r.hasSuggestion()  ? "suggestion"
                                            : "assistant";
    userAction("HomeMessageActions.copymessage", [this, text, kind] {
        messages::MessageClipboard::copy(
            *messages::MarkdownText::attributed(text, messages::FontFace{}));
        if (home_) {
            home_->analytics().capture("content_copied", {{"chatId", threadID()},
                                                          {"kind", kind},
                                                          {"objectId", itemID_},
                                                          {"surface", "chat"}});
        }
    });
}

QString ChatThreadModel::rowFor(const QString& entryID) const {
    const auto id = entryID.toStdString();
    for (const auto& row : rows_) {
        if (row.navigationID() == id || row.id == id) {
            return rowText(row.id);
        }
    }
    return {};
}

QString ChatThreadModel::feedbackJSON(const QString& rowID) const {
    const auto id = rowID.toStdString();
    const auto row = std::ranges::find(rows_, id, &ChatRow::id);
    if (row == rows_.end() || !chats_) {
        return {};
    }
    const auto json = ChatThreadRows::feedbackJSON(*row, chats_->rows(threadID()));
    return json ? QString::fromStdString(*json) : QString();
}

int ChatThreadModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant ChatThreadModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || std::size_t(index.row()) >= rows_.size()) {
        return {};
    }
    const auto& r = rows_[std::size_t(index.row())];
    switch (role) {
    case IdRole:
        return rowText(r.id);
    case TextRole:
        return rowText(r.text);
    case IsUserRole:
        return r.isUser;
    case CreatedAtRole:
        return rowText(r.createdAt);
    case TimeTextRole:
        return timeText(r.createdAt);
    case TitleRole:
        return rowText(r.extras().title);
    case AuthorNameRole: {
        if (!r.isUser) {
            return QStringLiteral("Torvane");
        }
        if (r.extras().author) {
            return rowText(*r.extras().author);
        }
        const auto first = home_ ? home_->firstName() : std::nullopt;
        return first ? rowText(*first) : QStringLiteral("You");
    }
    case IsPlaceholderRole:
        return r.isPlaceholder;
    case IsStoppedRole:
        return r.isStopped;
    case IsInterruptedRole:
        return r.isInterrupted;
    case MessageIdRole:
        return rowText(r.messageID);
    case ShareIdRole:
        return rowText(r.shareIDWhile(running_));
    case EditIdRole:
        // Only messages are edited.
        return running_ ? QString() : rowText(r.editID);
    case IsWorkRole:
        return r.part == ChatRow::Part::work;
    case ContinuesRole:
        return r.continues;
    case ContinuedRole:
        return r.continued;
    case UpdatesRole: {
        QStringList out;
        for (const auto& u : r.extras().updates) {
            out << rowText(u);
        }
        return out;
    }
    case IsEarlierWorkRole:
        return r.isEarlierWork;
    case AfterRole:
        return rowText(r.after);
    case UntilRole:
        return rowText(r.until);
    case IsEchoRole:
        return r.echo.has_value();
    case CopyTextRole:
        return rowText(r.copyText());
    case AttachmentsRole: {
        QStringList out;
        for (const auto& a : r.extras().attachments) {
            out << a.path;
        }
        return out;
    }
    case DeliveryRole: {
        const auto* p = pendingFor(r);
        const auto text = p ? p->failure() : std::nullopt;
        return rowText(text);
    }
    case IsRunRole:
        return r.extras().execution.has_value();
    case IsReplacedRole:
        return isReplacedByEdit(r);
    case NavigationIdRole:
        return rowText(r.navigationID());
    case CopiesGroupRole:
        return !r.extras().grouped.empty();
    case EchoTextRole:
        return r.echo && home_ ? rowText(home_->words(*r.echo)) : QString();
    case RunIdRole:
        return r.extras().execution ? rowText(r.extras().execution->id) : QString();
    case SuggestionRevisionRole:
        return r.hasSuggestion() ? qlonglong(r.extras().revision->revision) : qlonglong(-1);
    case ShareThroughRole:
        return rowText(r.shareThrough(running_));
    case SharesChatRole:
        return r.sharesChat;
    default:
        return {};
    }
}

QHash<int, QByteArray> ChatThreadModel::roleNames() const {
    // Made once: the list asks for the names with every row it makes and every change it takes.
    static const QHash<int, QByteArray> names = {
        {IdRole, "rowId"},
        {TextRole, "text"},
        {IsUserRole, "isUser"},
        {CreatedAtRole, "createdAt"},
        {TimeTextRole, "timeText"},
        {TitleRole, "title"},
        {AuthorNameRole, "authorName"},
        {IsPlaceholderRole, "isPlaceholder"},
        {IsStoppedRole, "isStopped"},
        {IsInterruptedRole, "isInterrupted"},
        {MessageIdRole, "messageId"},
        {ShareIdRole, "shareId"},
        {EditIdRole, "editId"},
        {IsWorkRole, "isWork"},
        {ContinuesRole, "continues"},
        {ContinuedRole, "continued"},
        {UpdatesRole, "updates"},
        {IsEarlierWorkRole, "isEarlierWork"},
        {AfterRole, "after"},
        {UntilRole, "until"},
        {IsEchoRole, "isEcho"},
        {CopyTextRole, "copyText"},
        {AttachmentsRole, "attachments"},
        {DeliveryRole, "delivery"},
        {IsRunRole, "isRun"},
        {IsReplacedRole, "isReplaced"},
        {NavigationIdRole, "navigationId"},
        {CopiesGroupRole, "copiesGroup"},
        {EchoTextRole, "echoText"},
        {RunIdRole, "runId"},
        {SuggestionRevisionRole, "suggestionRevision"},
        {ShareThroughRole, "shareThrough"},
        {SharesChatRole, "sharesChat"},
    };
    return names;
}

} // namespace torvane::chat

#include "moc_ChatThreadModel.cpp" // NOLINT(bugprone-suspicious-include)

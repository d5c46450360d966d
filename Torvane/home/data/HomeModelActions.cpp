// What the Home sends and changes: drafts, replies and edits, loading, the card error line, the
// undo offer, archiving and deleting.

#include "Torvane/chat/ChatThreadModel.h"
#include "Torvane/core/FreedMemory.h"
#include "Torvane/home/data/HomeModel.h"

#include <QLoggingCategory>
#include <QPointer>

Q_DECLARE_LOGGING_CATEGORY(lcHome)

namespace torvane::home {

// ---- drafts ------------------------------------------------------------------------------------

void HomeModel::setDraft(std::string text) {
    if (draft_ != text) {
        draft_ = std::move(text);
        emit draftChanged();
    }
}

void HomeModel::setDraftAttachments(std::vector<chat::ComposerAttachment> attachments) {
    // The list tells its own views of the change, row by row.
    if (draftAttachments_->items() != attachments) {
        draftAttachments_->clear();
        draftAttachments_->append(attachments);
    }
}

void HomeModel::setReplyDraft(const std::string& itemID, std::string text) {
    const auto found = drafts_.find(itemID);
    if (found != drafts_.end() && found->second == text) {
        return;
    }
    drafts_.insert_or_assign(itemID, std::move(text));
    emit draftsChanged();
}

void HomeModel::removeReplyDraft(const std::string& itemID, const std::string& text) {
    const auto found = drafts_.find(itemID);
    if (found != drafts_.end() && found->second == text) {
        drafts_.erase(found);
        emit draftsChanged();
    }
}

void HomeModel::setReplyAttachments(const std::string& itemID,
                                    std::vector<chat::ComposerAttachment> attachments) {
    const auto found = replyAttachments_.find(itemID);
    if (found != replyAttachments_.end() && found->second == attachments) {
        return;
    }
    replyAttachments_.insert_or_assign(itemID, std::move(attachments));
    emit draftsChanged();
}

identity::AppTask<bool> HomeModel::send(std::string text,
                                        std::vector<chat::ComposerAttachment> attachments,
                                        HomeItem item, chat::PresentedIn from,
                                        std::optional<std::string> replacing) {
    const auto epoch = epoch_;
    if (!item.chatID) {
        co_return false;
    }
    QPointer<HomeModel> self(this);
    chat::ChatModel::SendOptions options;
    options.currentScreen = false;
    options.surface = "chat";
    options.from = from;
    options.newThread = false;
    options.messageID = QUuid::createUuid();
    options.replacing = std::move(replacing);
    options.attachments = std::move(attachments);
    // Named: GCC 12 mishandles temporaries inside co_await expressions.
    auto sending = chat_.send(std::move(text), *item.chatID, std::move(options));
    const bool sent = co_await sending;
    co_return sent&& self&& epoch == epoch_;
}

identity::AppTask<void> HomeModel::start(chat::PresentedIn from,
                                         std::function<void(const std::string& chatID)> queued) {
    const auto text = trimmed(draft_);
    auto attachments = draftAttachments_->items();
    if (text.empty() && attachments.empty()) {
        co_return;
    }
    setDraft("");
    setDraftAttachments({});
    setSearchText("");
    auto f = filters_;
    f.results = false;
    setFilters(f);
    if (!showsDockPage()) {
        setShowing(List::all);
    }
    QPointer<HomeModel> self(this);
    auto starting = chat_.start(
        text, true, from,
        [self, queued = std::move(queued)](const chat::PendingChatMessage&,
                                           const std::string& chatID) {
            if (!self) {
                return;
            }
            if (queued) {
                queued(chatID);
            } else {
                self->showSent(chatID);
            }
        },
        std::move(attachments));
    co_await starting;
}

void HomeModel::showSent(const std::string& chatID) {
    const auto& all = items();
    const auto found =
        std::find_if(all.begin(), all.end(), [&](const HomeItem& i) { return i.id == chatID; });
    if (found == all.end()) {
        return;
    }
    openThread(HomeItem(*found));
    postNavigation(chatID);
}

bool HomeModel::holdsAChat(const HomeItem& item) {
    const std::string reason = item.chatID ? "" : chat::ChatThreadModel::noChatText;
    if (reason != unsentReason_) {
        unsentReason_ = reason;
        emit unsentReasonChanged();
    }
    return reason.empty();
}

identity::AppTask<bool> HomeModel::reply(HomeItem item, chat::PresentedIn from) {
    const auto draft = drafts_.find(item.id);
    const auto text = trimmed(draft == drafts_.end() ? std::string() : draft->second);
    const auto files = replyAttachments_.find(item.id);
    auto attachments =
        files == replyAttachments_.end() ? std::vector<chat::ComposerAttachment>{} : files->second;
    if (text.empty() && attachments.empty()) {
        co_return false;
    }
    if (!holdsAChat(item)) {
        co_return false;
    }
    markRead(item, contracts::SuggestionSurface::home);
    drafts_.insert_or_assign(item.id, std::string());
    replyAttachments_.erase(item.id);
    emit draftsChanged();
    cancelEditing(item);
    auto sending = send(text, std::move(attachments), std::move(item), from, std::nullopt);
    co_return co_await sending;
}

void HomeModel::startEditing(const std::string& messageID, const std::string& text,
                             const HomeItem& item) {
    editing_.insert_or_assign(item.id, Edit{messageID, text});
    emit editingChanged();
}

void HomeModel::cancelEditing(const HomeItem& item) {
    if (editing_.erase(item.id) > 0) {
        emit editingChanged();
    }
}

identity::AppTask<bool> HomeModel::sendEdit(HomeItem item) {
    const auto found = editing_.find(item.id);
    if (found == editing_.end()) {
        co_return false;
    }
    const auto edit = found->second;
    std::vector<std::string> paths;
    if (const auto* record = chat_.chat(chatKey(item))) {
        for (const contracts::ChatMessage& m : record->messages) {
            if (m.id == edit.messageID) {
                paths = chat::MessageFiles::split(m.text).paths;
                break;
            }
        }
    }
    auto text = chat::MessageFiles::joined(trimmed(edit.text), paths);
    if (text.empty() || !holdsAChat(item)) {
        co_return false;
    }
    cancelEditing(item);
    markRead(item, contracts::SuggestionSurface::home);
    auto sending =
        send(std::move(text), {}, std::move(item), chat::PresentedIn::home, edit.messageID);
    co_return co_await sending;
}

identity::AppTask<void> HomeModel::retry(chat::PendingChatMessage message, HomeItem item) {
    auto retrying = chat_.retry(std::move(message), chatKey(item));
    co_await retrying;
}

// ---- loading -----------------------------------------------------------------------------------

identity::AppTask<void> HomeModel::load() {
    if (isLoading_) {
        co_return;
    }
    setIsLoading(true);
    const auto epoch = epoch_;
    const auto started = deps_.clock->uptime();
    // Whether a chat snapshot has come, without copying it.
    const bool loadsChats = !chat_.isLoaded();
    const bool loadsSuggestions = !suggestions_.hasSnapshot();
    const bool loadsRuns = !executions_.snapshot().has_value();
    const bool first = loadsChats || loadsSuggestions || loadsRuns;
    QPointer<HomeModel> self(this);
    std::optional<identity::AppTask<void>> chats;
    std::optional<identity::AppTask<void>> feed;
    std::optional<identity::AppTask<void>> runs;
    if (loadsChats) {
        chats.emplace(chat_.load());
    }
    if (loadsSuggestions) {
        feed.emplace(suggestions_.load());
    }
    if (loadsRuns) {
        runs.emplace(executions_.load());
    }
    if (chats) {
        co_await *chats;
    }
    if (feed) {
        co_await *feed;
    }
    if (runs) {
        co_await *runs;
    }
    if (!self || epoch != epoch_) {
        co_return;
    }
    setIsLoading(false);
    if (!first) {
        co_return;
    }
    const double ms = (deps_.clock->uptime() - started) * 1000.0;
    // The models report their own failures; the Home says whether anything came at all.
    const bool anyLoaded = (loadsChats && !chat_.loadFailed()) ||
                           (loadsSuggestions && suggestions_.hasSnapshot()) ||
                           (loadsRuns && executions_.snapshot().has_value());
    if (anyLoaded) {
        qCInfo(lcHome, "[home] finished loading in %.0f ms", ms);
        analytics_.capture("home_loaded", {{"durationMs", ms}});
        // The chats come after the Home shows, read and decoded on the thread that reads the
        // host, whose heap then keeps the pages of what that read freed (a quarter of a MB for
        // a thousand chats) while it waits for the next line: given back once the records are
        // in, queued behind what their arrival queued.
        QMetaObject::invokeMethod(
            this, [] { returnFreedMemory(); }, Qt::QueuedConnection);
    } else {
        qCWarning(lcHome, "[home] loading failed after %.0f ms", ms);
        analytics_.capture("home_load_failed", {{"durationMs", ms}});
    }
}

std::optional<std::string> HomeModel::overlayError(const HomeItem& item) const {
    const auto key = chatKey(item);
    if (const auto unsent = chat_.unsent(key)) {
        if (unsent->error) {
            return "Not sent: " + *unsent->error;
        }
        if (unsent->unanswered) {
            return std::string("Sent to Torvane, but no reply came back.");
        }
    }
    if (isRunning(item)) {
        if (const auto stop = chat_.stopErrors().find(key); stop != chat_.stopErrors().end()) {
            return "Couldn\u2019t stop. " + stop->second;
        }
    }
    return std::nullopt;
}

// ---- undo, hiding, deleting --------------------------------------------------------------------

void HomeModel::offerUndo(std::string text, std::function<void()> action) {
    if (undoTimer_) {
        deps_.timers->cancel(*undoTimer_);
    }
    undo_ = HomeUndo{QUuid::createUuid(), std::move(text), std::move(action)};
    emit undoChanged();
    const auto id = undo_->id;
    std::weak_ptr<bool> alive = alive_;
    undoTimer_ = deps_.timers->start(undoLife, [this, alive, id] {
        if (alive.expired()) {
            return;
        }
        undoTimer_.reset();
        if (undo_ && undo_->id == id) {
            undo_.reset();
            emit undoChanged();
        }
    });
}

void HomeModel::performUndo() {
    if (!undo_) {
        return;
    }
    auto action = std::move(undo_->action);
    undo_.reset();
    emit undoChanged();
    if (action) {
        action();
    }
}

void HomeModel::setDeleting(std::optional<HomeItem> item) {
    const bool same = (!deleting_ && !item) || (deleting_ && item && deleting_->id == item->id);
    deleting_ = std::move(item);
    if (!same) {
        emit deletingChanged();
    }
}

void HomeModel::toggleHidden(const HomeItem& item) {
    if (!item.chatID) {
        return;
    }
    const auto chatID = *item.chatID;
    const bool wasHidden = chat_.isHidden(chatID);
    chat_.hide(chatID, !wasHidden);
    if (wasHidden) {
        return;
    }
    if (const auto shown = selected(); shown && shown->chatID == chatID && !filters_.hidden) {
        closeThread();
    }
    QPointer<chat::ChatModel> chat(&chat_);
    offerUndo("Archived", [chat, chatID] {
        if (chat) {
            chat->hide(chatID, false);
        }
    });
}

identity::AppTask<void> HomeModel::deleteItem(HomeItem item) {
    if (!item.chatID) {
        co_return;
    }
    QPointer<HomeModel> self(this);
    auto deleting = chat_.deleteChat(*item.chatID);
    co_await deleting;
    if (!self) {
        co_return;
    }
    if (selectedID_ == item.id) {
        closeThread();
    }
    if (drafts_.erase(item.id) > 0) {
        emit draftsChanged();
    }
    cancelEditing(item);
}

identity::AppTask<bool> HomeModel::close(contracts::Suggestion suggestion) {
    if (!suggestion.state.close) {
        co_return true;
    }
    QPointer<HomeModel> self(this);
    std::optional<std::string> sent;
    if (const auto draft = drafts_.find(suggestion.id);
        draft != drafts_.end() && !draft->second.empty()) {
        sent = draft->second;
    }
    const auto id = suggestion.id;
    auto closing = suggestions_.close(std::move(suggestion), sent);
    const bool closed = co_await closing;
    if (!self || !closed) {
        co_return closed;
    }
    // A draft the user changed or began while the close was out stays.
    const auto draft = self->drafts_.find(id);
    const auto now = draft != self->drafts_.end() && !draft->second.empty()
                         ? std::optional(draft->second)
                         : std::nullopt;
    if (now == sent && draft != self->drafts_.end()) {
        self->drafts_.erase(draft);
        emit self->draftsChanged();
    }
    co_return true;
}

identity::AppTask<void> HomeModel::deleteMessage(std::string messageID, HomeItem item) {
    if (!item.chatID) {
        co_return;
    }
    if (const auto edit = editing_.find(item.id);
        edit != editing_.end() && edit->second.messageID == messageID) {
        cancelEditing(item);
    }
    auto deleting = chat_.deleteMessage(std::move(messageID), *item.chatID);
    co_await deleting;
}

} // namespace torvane::home

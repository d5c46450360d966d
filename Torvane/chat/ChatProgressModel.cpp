#include "Torvane/chat/ChatProgressModel.h"

namespace torvane::chat {

using contracts::BrowserTaskStatus;
using contracts::ChatActivity;
using contracts::ChatActivityEntry;

namespace {

std::optional<std::string> optionalID(const QString& id) {
    return id.isEmpty() ? std::nullopt : std::optional(id.toStdString());
}

QVariantMap stepRow(const ChatActivityRow& row) {
    const auto& last = row.last();
    return {
        {QStringLiteral("rowId"), QString::fromStdString(row.id())},
        {QStringLiteral("text"), QString::fromStdString(row.text())},
        {QStringLiteral("isCommentary"), row.isCommentary()},
        {QStringLiteral("failed"), row.failed()},
        {QStringLiteral("count"), int(row.entries.size())},
        {QStringLiteral("icon"), QString::fromStdString(last.icon)},
        {QStringLiteral("app"), QString::fromStdString(last.app.value_or(""))},
    };
}

} // namespace

ChatProgressModel::ChatProgressModel(QObject* parent)
    : QObject(parent) {
    shown_ = derive();
}

ChatProgressModel::~ChatProgressModel() = default;

void ChatProgressModel::setChats(ChatModel* chats) {
    if (chats_ == chats) {
        return;
    }
    for (const auto& c : connections_) {
        disconnect(c);
    }
    connections_.clear();
    chats_ = chats;
    if (chats_) {
        for (auto signal : {&ChatModel::activityChanged, &ChatModel::threadsChanged,
                            &ChatModel::stopErrorsChanged, &ChatModel::displayVersionChanged,
                            &ChatModel::progressChanged, &ChatModel::stoppingChanged}) {
            connections_.push_back(connect(chats_, signal, this, &ChatProgressModel::update));
        }
    }
    input();
}

void ChatProgressModel::setChatID(const QString& id) {
    if (id != chatID_) {
        chatID_ = id;
        input();
    }
}

void ChatProgressModel::setMessageID(const QString& id) {
    if (id == messageID_) {
        return;
    }
    // Another turn: its steps are not these.
    messageID_ = id;
    history_.reset();
    historyNote_.clear();
    ++loadGeneration_;
    expanded_ = false;
    input();
}

void ChatProgressModel::setStopped(bool stopped) {
    if (stopped != stopped_) {
        stopped_ = stopped;
        input();
    }
}

void ChatProgressModel::setInterrupted(bool interrupted) {
    if (interrupted != interrupted_) {
        interrupted_ = interrupted;
        input();
    }
}

void ChatProgressModel::setEarlierWork(bool earlier) {
    if (earlier != earlierWork_) {
        earlierWork_ = earlier;
        input();
    }
}

void ChatProgressModel::setAfter(const QString& id) {
    if (id != after_) {
        after_ = id;
        input();
    }
}

void ChatProgressModel::setUntil(const QString& id) {
    if (id != until_) {
        until_ = id;
        input();
    }
}

void ChatProgressModel::setUpdates(const QStringList& updates) {
    if (updates != updates_) {
        updates_ = updates;
        input();
    }
}

void ChatProgressModel::setRun(const QVariant& run) {
    std::optional<ChatRunProgress> next;
    if (run.canConvert<ChatRunProgress>()) {
        next = run.value<ChatRunProgress>();
    }
    if (next == run_) {
        return;
    }
    // Another run: its steps are not these.
    if (!next || !run_ || next->activity.clientMessageId != run_->activity.clientMessageId) {
        expanded_ = false;
    }
    run_ = std::move(next);
    input();
}

void ChatProgressModel::setOverlay(bool overlay) {
    if (overlay != overlay_) {
        overlay_ = overlay;
        input();
    }
}

void ChatProgressModel::setExpansionRequest(const QString& request) {
    if (request == expansionRequest_) {
        return;
    }
    expansionRequest_ = request;
    if (!request.isEmpty() && !overlay_) {
        if (!expanded_) {
            emit willResize();
        }
        expanded_ = true;
    }
    input();
}

void ChatProgressModel::input() {
    emit inputsChanged();
    update();
    loadIfNeeded();
}

bool ChatProgressModel::isRunning() const {
    if (run_) {
        return !earlierWork_ && run_->isActive();
    }
    return !earlierWork_ && messageID_.isEmpty() && !stopped_;
}

const ChatActivity* ChatProgressModel::current() const {
    if (run_) {
        return &run_->activity;
    }
    if (earlierWork_ || isRunning()) {
        if (!chats_) {
            return nullptr;
        }
        const auto found = chats_->activity().find(chatID_.toStdString());
        return found == chats_->activity().end() ? nullptr : &found->second;
    }
    return history_ ? &*history_ : nullptr;
}

ChatProgressModel::Shown ChatProgressModel::derive() const {
    Shown s;
    s.running = isRunning();
    const auto* live = current();
    const auto entries =
        live ? ChatActivityEntries::between(live->entries, optionalID(after_), optionalID(until_))
             : std::vector<ChatActivityEntry>();
    const ChatActivitySnapshot snapshot(entries, s.running);
    const auto answer =
        s.running ? ChatActivityEntries::draft(entries) : std::optional<ChatActivityEntry>();
    // A finished turn's status comes with its loaded steps, a run's with the run.
    const auto* ended = run_ ? &run_->activity : history_ ? &*history_ : nullptr;
    const bool cancelled = stopped_ || (ended && ended->status == BrowserTaskStatus::cancelled);
    const bool failed = ended && ended->status == BrowserTaskStatus::failed;
    const QString receipt = interrupted_ ? QStringLiteral("Interrupted")
                            : cancelled  ? QStringLiteral("Stopped")
                            : failed     ? QStringLiteral("Failed")
                            : !ended     ? QStringLiteral("Show more")
                                         : QStringLiteral("Completed");
    if (earlierWork_ || s.running) {
        for (const auto& row : snapshot.rows) {
            if (row.isCommentary()) {
                s.shownUpdates << QString::fromStdString(row.text());
            }
        }
    } else {
        s.shownUpdates = updates_;
    }
    if (chats_) {
        const auto thread = chats_->thread(chatID_.toStdString());
        if (thread && thread->inputRequest) {
            const auto question = QString::fromStdString(thread->inputRequest->question).trimmed();
            s.shownUpdates.removeIf(
                [&](const QString& update) { return update.trimmed() == question; });
        }
    }
    for (const auto& row : snapshot.rows) {
        if (s.shownUpdates.isEmpty() || !row.isCommentary()) {
            s.steps << stepRow(row);
        }
    }

    if (s.running && answer) {
        s.block = QStringLiteral("steps");
    } else if (s.running) {
        s.block = QStringLiteral("now");
    } else if (!messageID_.isEmpty() || !s.steps.isEmpty()) {
        s.block = QStringLiteral("steps");
    } else if (stopped_) {
        s.block = QStringLiteral("stopped");
    }

    const bool settled = !(s.running && !answer);
    const auto count = snapshot.actionCount();
    // A run's record keeps only its updates, no actions to count.
    const bool uncounted = !live || answer || (run_ && count == 0 && !s.steps.isEmpty());
    const QString countText = uncounted    ? QStringLiteral("Steps")
                              : count == 1 ? QStringLiteral("1 step")
                                           : QStringLiteral("%1 steps").arg(count);
    const QString status = interrupted_ ? QStringLiteral("Interrupted")
                           : cancelled  ? QStringLiteral("Stopped")
                           : failed     ? QStringLiteral("Failed")
                                        : QString();
    s.toggleSymbol = !settled                 ? QStringLiteral("list.bullet")
                     : interrupted_ || failed ? QStringLiteral("exclamationmark.circle")
                     : cancelled              ? QStringLiteral("stop.circle")
                                              : QStringLiteral("checkmark.circle");
    s.toggleText = status.isEmpty() ? countText : status + QStringLiteral(" · ") + countText;
    s.toggleLabel = expanded_           ? QStringLiteral("Hide steps")
                    : !status.isEmpty() ? status + QStringLiteral(". Show steps")
                                        : QStringLiteral("Show steps");
    s.note = !historyNote_.isEmpty() ? historyNote_
             : live                  ? QStringLiteral("No steps recorded")
                                     : QStringLiteral("Loading steps…");

    if (snapshot.latest) {
        s.latest = stepRow(*snapshot.latest);
    }
    s.waitsForInput = run_ && run_->needsInput;
    s.nowTitle = s.waitsForInput   ? QStringLiteral("Needs your input")
                 : snapshot.latest ? QString::fromStdString(snapshot.latest->last().text)
                 : run_ && !run_->title.empty() ? QString::fromStdString(run_->title)
                                                : QStringLiteral("Working…");
    if (chats_ && s.running) {
        const auto id = chatID_.toStdString();
        // A chat's turn can be stopped while the host reports its progress; a run's while its
        // thread says so.
        bool stoppable = false;
        if (run_) {
            const auto thread = chats_->thread(id);
            stoppable = thread && thread->canStop;
        } else {
            stoppable = chats_->progress().contains(id);
            s.isStopping = chats_->stopping().contains(id);
        }
        s.canStop = stoppable && (!answer || answer->status == BrowserTaskStatus::running);
        if (const auto e = chats_->stopErrors().find(id); e != chats_->stopErrors().end()) {
            s.stopError = QStringLiteral("Couldn’t stop. ") + QString::fromStdString(e->second);
        }
    }

    s.summarySymbol = s.running                ? QStringLiteral("chevron.right")
                      : interrupted_ || failed ? QStringLiteral("exclamationmark.circle")
                      : cancelled              ? QStringLiteral("stop.circle")
                                               : QStringLiteral("checkmark.circle");
    s.summaryTitle = s.running ? QStringLiteral("Show more") : receipt;
    s.summaryLabel = interrupted_ ? QStringLiteral("Interrupted. Show more activity")
                     : cancelled  ? QStringLiteral("Stopped. Show more activity")
                     : failed     ? QStringLiteral("Failed. Show more activity")
                                  : QStringLiteral("Show more activity");
    if (live) {
        s.countsText = QStringLiteral("%1 actions · %2 updates")
                           .arg(snapshot.actionCount())
                           .arg(snapshot.updateCount());
    }
    s.workingText = s.waitsForInput       ? QStringLiteral("Needs your input")
                    : snapshot.commentary ? QString::fromStdString(snapshot.commentary->text())
                                          : QStringLiteral("Working…");
    if (s.running && live) {
        s.liveTurn = QString::fromStdString(live->clientMessageId);
    }
    return s;
}

void ChatProgressModel::update() {
    auto next = derive();
    // The turn stopped running, or a new live turn began: the list closes.
    if (expanded_ && ((shown_.running && !next.running) ||
                      (next.running && shown_.running && next.liveTurn != shown_.liveTurn))) {
        expanded_ = false;
        ++loadGeneration_;
        next = derive();
    }
    if (next != shown_) {
        shown_ = std::move(next);
        emit changed();
    }
}

void ChatProgressModel::setExpanded(bool expanded) {
    if (expanded == expanded_) {
        return;
    }
    expanded_ = expanded;
    if (!expanded) {
        ++loadGeneration_;
    }
    update();
    loadIfNeeded();
}

void ChatProgressModel::toggle() {
    QPointer<ChatProgressModel> self(this);
    const auto flip = [self] {
        if (self) {
            emit self->willResize();
            self->setExpanded(!self->expanded_);
        }
    };
    if (chats_) {
        chats_->analytics().action("ChatProgressView.expand_progress", "chat", {}, flip);
    } else {
        flip();
    }
}

void ChatProgressModel::showMore() {
    QPointer<ChatProgressModel> self(this);
    const auto open = [self] {
        if (self) {
            emit self->showMoreRequested();
        }
    };
    if (chats_) {
        chats_->analytics().action("ChatProgressView.expand_progress", "chat", {}, open);
    } else {
        open();
    }
}

void ChatProgressModel::stop() {
    if (!chats_ || chatID_.isEmpty()) {
        return;
    }
    QPointer<ChatModel> chats(chats_);
    // The stop's call is counted by the action, which ends when the host has answered.
    chats_->analytics().action("stop_reply", "home", {}, [chats, id = chatID_.toStdString()] {
        if (!chats) {
            return;
        }
        chats->analytics().task([chats, id]() -> identity::AppTask<void> {
            if (chats) {
                auto stopped = chats->stop(id);
                co_await stopped;
            }
        });
    });
}

void ChatProgressModel::loadIfNeeded() {
    if (!expanded_ || isRunning() || run_ || messageID_.isEmpty() || history_ || !chats_ ||
        loading_) {
        return;
    }
    historyNote_.clear();
    loading_ = true;
    update();
    load(this, loadGeneration_, chatID_.toStdString(), messageID_.toStdString());
}

identity::AppTask<void> ChatProgressModel::load(QPointer<ChatProgressModel> self,
                                                std::uint64_t generation, std::string chatID,
                                                std::string messageID) {
    std::optional<ChatActivity> result;
    bool failed = false;
    try {
        result = co_await self->chats_->loadActivity(std::move(chatID), std::move(messageID));
    } catch (...) {
        failed = true;
    }
    if (!self) {
        co_return;
    }
    self->loading_ = false;
    if (self->loadGeneration_ != generation) {
        // Closed, or another turn meanwhile: a later opening loads again.
        self->loadIfNeeded();
        co_return;
    }
    emit self->willResize();
    if (failed) {
        self->historyNote_ = QString::fromUtf8(activityFailed);
    } else if (result) {
        self->history_ = std::move(result);
    } else {
        self->historyNote_ = QString::fromUtf8(activityUnavailable);
    }
    self->update();
}

} // namespace torvane::chat

#include "moc_ChatProgressModel.cpp" // NOLINT(bugprone-suspicious-include)

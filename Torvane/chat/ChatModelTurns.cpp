// The agent's turn in one chat: whether it runs, what it streams, whether it ended without a
// reply; stopping it, sending again what failed or was interrupted; and the thread's rows.

#include "Torvane/chat/ChatModel.h"
#include "Torvane/chat/ChatModelSupport.h"
#include "Torvane/runtime/RuntimeCalls.h"

#include <algorithm>

namespace torvane::chat {

using contracts::ChatActivityEntryKind;
using contracts::ChatMessage;
using contracts::ChatRole;
using contracts::ThreadPhase;

namespace {

bool hasPending(const std::map<std::string, std::vector<PendingChatMessage>>& pending,
                const std::string& chatID) {
    const auto list = pending.find(chatID);
    return list != pending.end() && !list->second.empty();
}

} // namespace

bool ChatModel::isRunning(const std::string& chatID) const {
    return isRunning(chatID, thread(chatID));
}

bool ChatModel::isRunning(const std::string& chatID,
                          const std::optional<ThreadState>& state) const {
    if (stopped_.contains(chatID)) {
        return false;
    }
    if (state && state->phase == ThreadPhase::thinking) {
        return true;
    }
    const auto count = sends_.find(chatID);
    return count != sends_.end() && count->second > 0;
}

bool ChatModel::turnSaved(const std::string& chatID) const {
    if (hasPending(pending_, chatID)) {
        return false;
    }
    const auto* record = chat(chatID);
    if (!record || record->messages.empty() ||
        record->messages.back()->role != ChatRole::assistant || !record->messages.back()->turnId) {
        return false;
    }
    const auto running = activity_.find(chatID);
    if (running == activity_.end()) {
        return true;
    }
    return std::any_of(record->messages.begin(), record->messages.end(), [&](const ChatMessage& m) {
        return m.role == ChatRole::user && sameID(m.id, running->second.clientMessageId);
    });
}

std::optional<std::string> ChatModel::draft(const std::string& chatID) const {
    if (!isRunning(chatID) || turnSaved(chatID)) {
        return std::nullopt;
    }
    const auto running = activity_.find(chatID);
    if (running == activity_.end()) {
        return std::nullopt;
    }
    const auto& entries = running->second.entries;
    const auto said = std::find_if(entries.rbegin(), entries.rend(), [](const auto& e) {
        return e.kind != ChatActivityEntryKind::action;
    });
    if (said == entries.rend() || said->kind != ChatActivityEntryKind::reply) {
        return std::nullopt;
    }
    return said->text;
}

bool ChatModel::isInterrupted(const std::string& chatID) const {
    return isInterrupted(chatID, thread(chatID));
}

bool ChatModel::isInterrupted(const std::string& chatID,
                              const std::optional<ThreadState>& state) const {
    if (!loaded_ || isRunning(chatID, state) || stopped_.contains(chatID)) {
        return false;
    }
    return isInterrupted(chatID, state, summary(chatID));
}

bool ChatModel::isInterrupted(const std::string& chatID, const std::optional<ThreadState>& state,
                              const contracts::ChatSummary* s) const {
    if (!loaded_ || isRunning(chatID, state) || stopped_.contains(chatID)) {
        return false;
    }
    if (state && state->phase != ThreadPhase::idle) {
        return false;
    }
    if (hasPending(pending_, chatID)) {
        return false;
    }
    if (!s) {
        return false;
    }
    const ChatMessage* last = nullptr;
    if (const auto* record = chat(chatID); record && !record->messages.empty()) {
        last = &record->messages.back().get();
    } else if (s->lastMessage) {
        last = &*s->lastMessage;
    }
    if (!last) {
        return false;
    }
    // Read only when something is to be compared with it.
    if (s->sharedEntries || !s->entries.empty()) {
        const double said = chatTime(last->createdAt);
        if (s->sharedEntries && said < chatTime(s->createdAt)) {
            return false; // the last word came with the share
        }
        for (const auto& entry : s->entries) {
            if (chatTime(entry.completedAt.value_or(entry.createdAt)) >= said) {
                return false; // a run or result came since
            }
        }
    }
    if (last->role == ChatRole::user) {
        const auto stoppedSet = stoppedRequests_.find(chatID);
        return stoppedSet == stoppedRequests_.end() ||
               !stoppedSet->second.contains(lowered(last->id));
    }
    return !last->turnId;
}

std::optional<ChatMessage> ChatModel::interruptedRequest(const contracts::Chat& record) {
    auto end = record.messages.end();
    while (end != record.messages.begin() && (*std::prev(end))->role == ChatRole::assistant &&
           !(*std::prev(end))->turnId) {
        --end;
    }
    if (end == record.messages.begin() || (*std::prev(end))->role != ChatRole::user) {
        return std::nullopt;
    }
    return std::prev(end)->get();
}

std::optional<std::string> ChatModel::latestRequest(const std::string& chatID) const {
    std::optional<std::string> latest;
    if (const auto list = pending_.find(chatID); list != pending_.end()) {
        for (auto m = list->second.rbegin(); m != list->second.rend(); ++m) {
            if (!m->failure()) {
                return m->lowerID();
            }
        }
    }
    const std::vector<contracts::Shared<ChatMessage>>* messages = nullptr;
    if (const auto* record = chat(chatID)) {
        messages = &record->messages;
    }
    if (messages) {
        const auto user =
            std::find_if(messages->rbegin(), messages->rend(),
                         [](const ChatMessage& m) { return m.role == ChatRole::user; });
        if (user != messages->rend()) {
            latest = lowered((*user)->id);
        }
    } else if (const auto* s = summary(chatID);
               s && s->lastMessage && s->lastMessage->role == ChatRole::user) {
        latest = lowered(s->lastMessage->id);
    }
    return latest;
}

// ---- stopping ------------------------------------------------------------------------------

identity::AppTask<void> ChatModel::stop(std::string chatID) {
    const auto state = thread(chatID);
    if (!isRunning(chatID) && (!state || !state->canStop)) {
        co_return;
    }
    if (stopping_.contains(chatID)) {
        co_return; // a stop of this chat is on its way
    }
    QPointer<ChatModel> self(this);
    const auto epoch = epoch_;
    std::optional<std::string> request;
    {
        Batch batch(*this);
        edit(&ChatModel::stoppingChanged, false, [&] { stopping_.insert(chatID); });
        if (stopErrors_.contains(chatID)) {
            edit(&ChatModel::stopErrorsChanged, false, [&] { stopErrors_.erase(chatID); });
        }
        if (!state ||
            (state->phase != ThreadPhase::executing && state->phase != ThreadPhase::needsInput)) {
            request = latestRequest(chatID);
        }
        edit(nullptr, true, [&] { stopped_.insert(chatID); });
        if (request) {
            edit(nullptr, true, [&] { stoppedRequests_[chatID].insert(*request); });
        }
    }
    if (onThreadsChanged) {
        onThreadsChanged();
    }

    std::optional<contracts::ChatStopResult> answer;
    std::exception_ptr error;
    try {
        // Bounded, unlike the host's other chat calls: a message waits for a stop on its way.
        auto call = runtime_.call<contracts::ChatStopResult>(
            "chat.stop", contracts::ChatIDParameters{chatID}, stopTimeout);
        answer = co_await call;
    } catch (...) {
        error = std::current_exception();
    }
    if (!self || self->epoch_ != epoch) {
        co_return;
    }
    bool undone = false;
    {
        Batch batch(*self);
        auto forget = [&](const std::string& id) {
            if (const auto set = self->stoppedRequests_.find(chatID);
                set != self->stoppedRequests_.end()) {
                self->edit(nullptr, true, [&] { set->second.erase(id); });
            }
        };
        if (answer && answer->accepted) {
            if (request) {
                forget(*request);
            }
            // The host's word on which request it stopped wins over the guess.
            if (answer->clientMessageId) {
                const auto stoppedID = lowered(*answer->clientMessageId);
                self->awaitingResponse_.erase(stoppedID);
                self->edit(nullptr, true,
                           [&] { self->stoppedRequests_[chatID].insert(stoppedID); });
            }
        } else {
            const auto text = answer ? answer->reason.value_or("The chat could not be stopped.")
                                     : runtime::describe(error);
            self->assign(self->stopErrors_[chatID], text, &ChatModel::stopErrorsChanged);
            self->edit(nullptr, true, [&] { self->stopped_.erase(chatID); });
            if (request) {
                forget(*request);
            }
            undone = true;
        }
        self->edit(&ChatModel::stoppingChanged, false, [&] { self->stopping_.erase(chatID); });
    }
    if (undone && self && self->onThreadsChanged) {
        self->onThreadsChanged();
    }
}

// ---- sending again -------------------------------------------------------------------------

bool ChatModel::discard(const PendingChatMessage& message, const std::string& chatID) {
    const auto list = pending_.find(chatID);
    if (list == pending_.end() ||
        std::none_of(list->second.begin(), list->second.end(), [&](const PendingChatMessage& m) {
            return m.id == message.id && m.failure();
        })) {
        return false;
    }
    Batch batch(*this);
    edit(&ChatModel::pendingChanged, true, [&] {
        std::erase_if(list->second,
                      [&](const PendingChatMessage& m) { return m.id == message.id; });
    });
    return true;
}

identity::AppTask<bool> ChatModel::retry(PendingChatMessage message, std::string chatID) {
    if (!discard(message, chatID)) {
        co_return false;
    }
    std::optional<std::string> replacing;
    if (message.replacing) {
        if (const auto* record = chat(chatID);
            record &&
            std::any_of(record->messages.begin(), record->messages.end(),
                        [&](const ChatMessage& m) { return m.id == *message.replacing; })) {
            replacing = message.replacing; // an edit whose message is gone goes as a message
        }
    }
    SendOptions options;
    options.currentScreen = message.currentScreen;
    options.surface = "chat";
    options.from = message.presentedIn;
    options.newThread = message.newThread && !message.accepted;
    // A message the host took but never answered goes as a new one; a failed one keeps its id
    // and its place.
    options.messageID = message.unanswered ? QUuid::createUuid() : message.id;
    options.replacing = std::move(replacing);
    auto sent = send(message.text, std::move(chatID), std::move(options));
    co_return co_await sent;
}

identity::AppTask<bool> ChatModel::retryInterrupted(std::string chatID, PresentedIn from) {
    if (!isInterrupted(chatID)) {
        co_return false;
    }
    QPointer<ChatModel> self(this);
    auto loaded = loadChat(chatID, false);
    const auto record = co_await loaded;
    if (!self || !record) {
        co_return false;
    }
    const auto request = interruptedRequest(*record);
    if (!request) {
        co_return false;
    }
    SendOptions options;
    options.surface = "chat";
    options.from = from;
    auto sent = self->send(request->text, std::move(chatID), std::move(options));
    co_return co_await sent;
}

// ---- display rows --------------------------------------------------------------------------

ChatModel::RowInputs ChatModel::rowInputs(const std::string& chatID) const {
    RowInputs in;
    const auto* s = summary(chatID);
    if (const auto held = chats_.find(chatID); held != chats_.end()) {
        in.record = held->second;
        in.storedCount = in.record->messages.size();
    } else if (s && s->lastMessage) {
        in.lastMessage = s->lastMessage;
        in.storedCount = 1;
    }
    // An edit on its way hides the edited message and everything after it.
    if (const auto cut = cuts_.find(chatID); cut != cuts_.end()) {
        if (in.record) {
            const auto& messages = in.record->messages;
            const auto at = std::find_if(messages.begin(), messages.end(),
                                         [&](const ChatMessage& m) { return m.id == cut->second; });
            if (at != messages.end()) {
                in.storedCount = static_cast<std::size_t>(at - messages.begin());
            }
        } else if (in.lastMessage && in.lastMessage->id == cut->second) {
            in.storedCount = 0;
        }
    }
    if (const auto list = pending_.find(chatID); list != pending_.end()) {
        for (const auto& m : list->second) {
            in.pending.push_back(m.chatMessage());
        }
    }
    if (const auto set = stoppedRequests_.find(chatID); set != stoppedRequests_.end()) {
        in.stoppedRequests = set->second;
    }
    const auto state = thread(chatID);
    const bool phaseAllows = !state || (state->phase != ThreadPhase::executing &&
                                        state->phase != ThreadPhase::needsInput);
    const bool running = isRunning(chatID);
    in.live.thinking = phaseAllows && running && !turnSaved(chatID);
    if (in.live.thinking) {
        if (s) {
            in.live.fallbackCreatedAt = s->updatedAt;
        } else if (in.record) {
            in.live.fallbackCreatedAt = in.record->updatedAt;
        } else if (const auto list = pending_.find(chatID);
                   list != pending_.end() && !list->second.empty()) {
            in.live.fallbackCreatedAt = list->second.front().createdAt();
        }
        if (const auto running = activity_.find(chatID); running != activity_.end()) {
            in.live.entries = &running->second.entries;
        }
    }
    in.live.interrupted = isInterrupted(chatID);
    return in;
}

bool ChatModel::hasPlainRows(const std::string& chatID,
                             const std::optional<ThreadState>& state) const {
    return !chats_.contains(chatID) && !pending_.contains(chatID) && !cuts_.contains(chatID) &&
           !stoppedRequests_.contains(chatID) && !isRunning(chatID, state);
}

std::vector<ChatDisplayRow> ChatModel::lastRows(const std::string& chatID,
                                                const std::optional<ThreadState>& state,
                                                const contracts::ChatSummary* s) const {
    const auto isUser = [](const ChatDisplayRow& row) {
        return row.message && row.message->role == ChatRole::user;
    };
    if (!hasPlainRows(chatID, state)) {
        auto all = rows(chatID);
        auto from = all.end();
        while (from != all.begin() && isUser(*std::prev(from))) {
            --from;
        }
        // Every row the user's: the last row alone.
        if (from == all.begin() && !all.empty()) {
            from = std::prev(all.end());
        } else if (from != all.begin()) {
            --from;
        }
        return {std::make_move_iterator(from), std::make_move_iterator(all.end())};
    }
    // The summary's last message is the one row, and a chat that does not run has no thinking
    // row after it.
    if (!s || !s->lastMessage) {
        return {};
    }
    ChatRowBuilder builder(chatID, {});
    builder.add(*s->lastMessage);
    LiveTurn live;
    live.interrupted = isInterrupted(chatID, state, s);
    const auto built = ChatRows::withLiveTurn(builder.rows(), chatID, live);
    std::vector<ChatDisplayRow> out;
    out.reserve(built.size());
    for (const auto& row : built) {
        out.push_back(*row);
    }
    return out;
}

std::vector<ChatDisplayRow> ChatModel::rows(const std::string& chatID) const {
    const auto in = rowInputs(chatID);
    auto rows = [&] {
        ChatRowBuilder builder(chatID, in.stoppedRequests);
        for (std::size_t i = 0; i < in.storedCount; ++i) {
            if (in.record) {
                builder.add(in.record->messages[i].handle());
            } else {
                builder.add(*in.lastMessage);
            }
        }
        for (const auto& m : in.pending) {
            builder.add(m);
        }
        return ChatRows::withLiveTurn(builder.rows(), chatID, in.live);
    }();
    // With the builder gone, a row held here alone was made by this call (never as const): it
    // is moved out rather than copied, so a long chat is not copied twice at every change.
    std::vector<ChatDisplayRow> out;
    out.reserve(rows.size());
    for (auto& row : rows) {
        if (row.use_count() == 1) {
            out.push_back(std::move(const_cast<ChatDisplayRow&>(*row)));
        } else {
            out.push_back(*row);
        }
    }
    return out;
}

} // namespace torvane::chat

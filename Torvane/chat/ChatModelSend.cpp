// Sending messages, and keeping each sent message honest until the host's chat holds it: its
// failure, the check that an accepted message arrived, and messages sent into a running turn.

#include "Torvane/chat/ChatModel.h"
#include "Torvane/chat/ChatModelSupport.h"
#include "Torvane/contracts/RuntimeIDs.h"
#include "Torvane/runtime/RuntimeCalls.h"
#include "Torvane/runtime/TimerWait.h"

#include <QFileInfo>
#include <algorithm>
#include <stdexcept>

namespace torvane::chat {

using contracts::ChatActivity;
using contracts::ChatActivityEntry;
using contracts::ChatActivityEntryKind;
using contracts::ThreadPhase;

identity::AppTask<void> ChatModel::sleep(runtime::TimerSource::Duration delay) {
    runtime::TimerWait wait{waits_, delay};
    co_await wait;
}

PendingChatMessage* ChatModel::findPending(const std::string& chatID, const QUuid& id) {
    const auto list = pending_.find(chatID);
    if (list == pending_.end()) {
        return nullptr;
    }
    const auto it = std::find_if(list->second.begin(), list->second.end(),
                                 [&](const PendingChatMessage& m) { return m.id == id; });
    return it == list->second.end() ? nullptr : &*it;
}

// ---- sending -------------------------------------------------------------------------------

identity::AppTask<bool>
ChatModel::start(std::string text, bool currentScreen, PresentedIn from,
                 std::function<void(const PendingChatMessage&, const std::string&)> queued,
                 std::vector<ComposerAttachment> attachments) {
    const auto chatID = contracts::RuntimeIDs::newChatID();
    SendOptions options;
    options.currentScreen = currentScreen;
    options.surface = "chat_anywhere";
    options.from = from;
    options.newThread = true;
    options.messageID = QUuid::createUuid();
    options.attachments = std::move(attachments);
    if (queued) {
        options.queued = [queued = std::move(queued), chatID](const PendingChatMessage& m) {
            queued(m, chatID);
        };
    }
    auto sent = send(std::move(text), chatID, std::move(options));
    co_return co_await sent;
}

identity::AppTask<bool> ChatModel::send(std::string text, std::string to) {
    return send(std::move(text), std::move(to), SendOptions{});
}

identity::AppTask<bool> ChatModel::send(std::string text, std::string to, SendOptions options) {
    auto trimmed = trimmedText(text);
    if (trimmed.empty() && options.attachments.empty()) {
        co_return false; // nothing to send: nothing shows, nothing is counted
    }
    const auto epoch = epoch_;
    PendingChatMessage message(identity::isoMilliseconds(deps_.clock->now()), std::move(trimmed),
                               options.messageID);
    message.currentScreen = options.currentScreen;
    message.replacing = options.replacing;
    message.presentedIn = options.from;
    message.newThread = options.newThread;
    message.attachments = std::move(options.attachments);
    const auto lower = message.lowerID();
    {
        Batch batch(*this);
        if (options.replacing) {
            // The thread shows up to the edited message until the host has the edit.
            edit(nullptr, true, [&] { cuts_[to] = *options.replacing; });
        }
        Awaiting awaiting;
        if (const auto& action = identity::UIInteraction::current()) {
            awaiting.started = action->started();
            awaiting.properties = action->properties;
        } else {
            awaiting.started = deps_.clock->uptime();
        }
        auto properties = awaiting.properties;
        awaitingResponse_[lower] = std::move(awaiting);
        properties["chatId"] = to;
        properties["turnId"] = lower;
        properties["surface"] = options.surface;
        properties["presentedIn"] = std::string(name(options.from));
        properties["newThread"] = options.newThread;
        analytics_.capture("chat_message_sent", properties);
        edit(&ChatModel::pendingChanged, true, [&] { pending_[to].push_back(message); });
        if (!options.replacing) {
            // A reply into a running turn shows inside it, after the steps it came after.
            const auto turn = reported_.find(to);
            if (turn != reported_.end() && isRunning(to)) {
                sentInto_[to].push_back(SentInto{message.upperID(), turn->second.clientMessageId,
                                                 turn->second.entries.size()});
                placeSent();
            }
        }
    }
    if (options.queued) {
        options.queued(message);
    }
    if (willSend) {
        willSend(to);
    }
    auto sent = sendNow(std::move(message), std::move(to), epoch);
    co_return co_await sent;
}

identity::AppTask<bool> ChatModel::sendNow(PendingChatMessage message, std::string to,
                                           std::int64_t epoch) {
    QPointer<ChatModel> self(this);
    edit(&ChatModel::sendsChanged, true, [&] { sends_[to] += 1; });
    // Every way out from here on lowers the count again, unless the model was reset.
    auto close = [&] {
        if (self && self->epoch_ == epoch) {
            auto& count = self->sends_[to];
            self->edit(&ChatModel::sendsChanged, true, [&] { count = std::max(0, count - 1); });
        }
    };
    {
        Batch batch(*this);
        if (errors_.contains(to)) {
            edit(&ChatModel::errorsChanged, false, [&] { errors_.erase(to); });
        }
        if (stopErrors_.contains(to)) {
            edit(&ChatModel::stopErrorsChanged, false, [&] { stopErrors_.erase(to); });
        }
    }

    // A stop of this chat that is on its way goes first: the message waits for the stop's own
    // outcome, which its bounded call gives (a stop that never ends strands no message).
    while (self->stopping_.contains(to) && self->epoch_ == epoch) {
        auto slept = self->sleep(stopPoll);
        co_await slept;
        if (!self) {
            co_return false;
        }
    }
    if (self->epoch_ != epoch) {
        co_return false;
    }
    if (self->stopped_.contains(to)) {
        self->edit(nullptr, true, [&] { self->stopped_.erase(to); });
    }

    if (!message.attachments.empty()) {
        std::exception_ptr failure;
        try {
            auto uploading = self->upload(message, to);
            message = co_await uploading;
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self || self->epoch_ != epoch) {
            co_return false;
        }
        if (failure) {
            Batch batch(*self);
            close();
            self->failed(message, to, runtime::describe(failure));
            co_return false;
        }
    }

    std::optional<contracts::ChatSendResult> answer;
    std::exception_ptr error;
    try {
        const auto clientMessageId = message.upperID();
        if (message.replacing) {
            auto call = runtime::RuntimeCalls::chatEditMessage(self->runtime_,
                                                               {.chatId = to,
                                                                .clientMessageId = clientMessageId,
                                                                .messageId = *message.replacing,
                                                                .text = message.text});
            answer = co_await call;
        } else {
            const contracts::ChatSendParameters params{
                .chatId = to, .clientMessageId = clientMessageId, .text = message.text};
            auto call =
                message.currentScreen
                    ? runtime::RuntimeCalls::chatSendWithCurrentScreen(self->runtime_, params)
                    : runtime::RuntimeCalls::chatSend(self->runtime_, params);
            answer = co_await call;
        }
    } catch (...) {
        error = std::current_exception();
    }
    if (!self || self->epoch_ != epoch) {
        co_return false; // the answer belongs to the previous user
    }
    Batch batch(*self);
    close();
    if (error) {
        self->failed(message, to, runtime::describe(error));
        co_return false;
    }
    if (!answer->accepted) {
        self->failed(message, to, answer->reason.value_or("The message could not be sent."));
        co_return false;
    }
    const auto chat = answer->chatId.value_or(to);
    if (chat != to) {
        // The host put the message into another chat: it moves there.
        auto& from = self->pending_[to];
        const auto it = std::find_if(from.begin(), from.end(), [&](const PendingChatMessage& m) {
            return m.id == message.id;
        });
        if (it != from.end()) {
            self->edit(&ChatModel::pendingChanged, true, [&] {
                auto moved = std::move(*it);
                from.erase(it);
                self->pending_[chat].push_back(std::move(moved));
            });
            self->assign(self->joined_[to], chat, &ChatModel::joinedChanged);
        }
    }
    if (auto* pending = self->findPending(chat, message.id)) {
        self->edit(&ChatModel::pendingChanged, true, [&] { pending->accepted = true; });
    }
    self->settle(chat);
    co_return true;
}

// ---- the files of a message ----------------------------------------------------------------

identity::AppTask<PendingChatMessage> ChatModel::upload(PendingChatMessage message,
                                                        std::string chatID) {
    QPointer<ChatModel> self(this);
    std::vector<std::string> stored;
    for (const auto& attachment : message.attachments) {
        // The file may have grown or been replaced since it was added.
        if (const auto refusal = ComposerAttachments::unsendable(attachment)) {
            throw std::runtime_error(refusal->toStdString());
        }
        auto call = runtime::RuntimeCalls::appFolderAdd(self->runtime_,
                                                        {.path = attachment.path.toStdString()});
        const contracts::AppFolderAddResult answer = co_await call;
        if (!self) {
            throw std::runtime_error("The chat model is gone.");
        }
        auto& entry = self->uploaded_[answer.path];
        if (entry != attachment.path) {
            entry = attachment.path;
            self->notify(&ChatModel::uploadedChanged);
        }
        stored.push_back(answer.path);
    }
    // The host keeps its own copies now: the images the app wrote for this message are done
    // with. (After a failed upload they stay, for the message's retry.)
    for (const auto& attachment : message.attachments) {
        ComposerAttachments::discard(attachment.path);
    }
    message.text = MessageFiles::joined(message.text, stored);
    message.attachments.clear();
    if (auto* pending = self->findPending(chatID, message.id)) {
        self->edit(&ChatModel::pendingChanged, true, [&] { *pending = message; });
    }
    co_return message;
}

ComposerAttachment ChatModel::file(const std::string& path) const {
    const auto copy = MessageFiles::url(path);
    if (const auto from = uploaded_.find(path);
        from != uploaded_.end() && !QFileInfo::exists(copy)) {
        return ComposerAttachment(from->second);
    }
    return ComposerAttachment(copy);
}

std::optional<PendingChatMessage> ChatModel::unsent(const std::string& chatID) const {
    const auto list = pending_.find(chatID);
    if (list == pending_.end()) {
        return std::nullopt;
    }
    const auto it =
        std::find_if(list->second.rbegin(), list->second.rend(),
                     [](const PendingChatMessage& m) { return m.failure().has_value(); });
    if (it == list->second.rend()) {
        return std::nullopt;
    }
    return *it;
}

// ---- after the host's answer ---------------------------------------------------------------

void ChatModel::failed(const PendingChatMessage& message, const std::string& chatID,
                       const std::string& reason) {
    Batch batch(*this);
    const auto joined = joined_.find(chatID);
    const std::string chat = joined != joined_.end() ? joined->second : chatID;
    const auto lower = message.lowerID();
    if (cuts_.contains(chat)) {
        // A failed edit no longer hides the thread.
        edit(nullptr, true, [&] { cuts_.erase(chat); });
    }
    analytics_.capture("chat_message_failed",
                       {{"chatId", chat}, {"turnId", lower}, {"stage", "send"}});
    if (const auto& action = identity::UIInteraction::current()) {
        action->status = "failed";
    }
    awaitingResponse_.erase(lower);
    if (auto into = sentInto_.find(chat); into != sentInto_.end()) {
        const auto removed = std::erase_if(
            into->second, [&](const SentInto& s) { return lowered(s.message) == lower; });
        if (removed > 0) {
            placeSent();
        }
    }
    if (auto* pending = findPending(chat, message.id)) {
        edit(&ChatModel::pendingChanged, true, [&] { pending->error = reason; });
        return;
    }
    if (const auto held = chats_.find(chat); held != chats_.end()) {
        const auto& messages = held->second->messages;
        if (std::any_of(messages.begin(), messages.end(),
                        [&](const contracts::ChatMessage& m) { return sameID(m.id, lower); })) {
            // The host stored it although the send failed: the next look at the chat decides.
            unconfirmed_.insert_or_assign(lower, Unconfirmed{chat, message, reason});
            return;
        }
    }
    auto failedMessage = message;
    failedMessage.error = reason;
    edit(&ChatModel::pendingChanged, true,
         [&] { pending_[chat].push_back(std::move(failedMessage)); });
}

void ChatModel::settle(const std::string& chatID) {
    if (!loaded_) {
        return;
    }
    if (const auto state = threads_.find(chatID);
        state != threads_.end() && state->second.phase != ThreadPhase::idle) {
        return;
    }
    if (settling_.contains(chatID)) {
        return;
    }
    const auto list = pending_.find(chatID);
    if (list == pending_.end() ||
        std::none_of(list->second.begin(), list->second.end(),
                     [](const PendingChatMessage& m) { return m.accepted && !m.unanswered; })) {
        return;
    }
    settling_.insert(chatID);
    const auto epoch = epoch_;
    analytics_.task([this, chatID, epoch] { return settleTask(chatID, epoch); });
}

identity::AppTask<void> ChatModel::settleTask(std::string chatID, std::int64_t epoch) {
    QPointer<ChatModel> self(this);
    // Reading the chat anew reconciles the pending list with what it holds.
    auto loaded = load(chatID, true);
    const auto outcome = co_await loaded;
    if (!self || self->epoch_ != epoch) {
        co_return;
    }
    self->settling_.erase(chatID);
    if (const auto state = self->threads_.find(chatID);
        state != self->threads_.end() && state->second.phase != ThreadPhase::idle) {
        co_return; // the next snapshot settles again
    }
    if (outcome.failed) {
        // A failed read tells nothing about delivery: the messages stay accepted, and the next
        // snapshot that changes the chats settles again.
        co_return;
    }
    const auto list = self->pending_.find(chatID);
    if (list == self->pending_.end()) {
        co_return;
    }
    Batch batch(*self);
    self->edit(&ChatModel::pendingChanged, true, [&] {
        for (auto& m : list->second) {
            if (!m.accepted || m.unanswered) {
                continue;
            }
            m.unanswered = true;
            const auto lower = m.lowerID();
            self->awaitingResponse_.erase(lower);
            self->analytics_.capture(
                "chat_message_failed",
                {{"chatId", chatID}, {"turnId", lower}, {"stage", "unanswered"}});
        }
    });
}

void ChatModel::placeSent() {
    std::map<std::string, ChatActivity> next = reported_;
    for (auto it = sentInto_.begin(); it != sentInto_.end();) {
        const auto turn = reported_.find(it->first);
        std::vector<SentInto> kept;
        if (turn != reported_.end()) {
            const auto& entries = turn->second.entries;
            for (const auto& sent : it->second) {
                const bool shown = std::any_of(entries.begin(), entries.end(), [&](const auto& e) {
                    return e.kind == ChatActivityEntryKind::followUp && sameID(e.id, sent.message);
                });
                if (sent.turn == turn->second.clientMessageId && !shown) {
                    kept.push_back(sent);
                }
            }
        }
        if (kept.empty()) {
            it = sentInto_.erase(it);
            continue;
        }
        // Each message shows as a step of the user's, where the turn stood when it was sent.
        auto entries = turn->second.entries;
        for (auto sent = kept.rbegin(); sent != kept.rend(); ++sent) {
            ChatActivityEntry step;
            step.detail = "";
            step.group = sent->message;
            step.icon = "person";
            step.id = sent->message;
            step.kind = ChatActivityEntryKind::followUp;
            step.status = contracts::BrowserTaskStatus::completed;
            step.text = "";
            const auto at = std::min(sent->after, entries.size());
            entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(at), std::move(step));
        }
        next[it->first] =
            ChatActivity{turn->second.clientMessageId, std::move(entries), turn->second.status};
        it->second = std::move(kept);
        ++it;
    }
    assign(activity_, std::move(next), &ChatModel::activityChanged);
}

} // namespace torvane::chat

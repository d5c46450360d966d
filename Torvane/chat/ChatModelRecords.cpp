// Read, save and hide overrides; full chat records loaded on demand and kept in step with the
// host; and the chat operations that go straight to the host.

#include "Torvane/chat/ChatModel.h"
#include "Torvane/chat/ChatModelSupport.h"
#include "Torvane/contracts/SharedValue.h"
#include "Torvane/core/FreedMemory.h"
#include "Torvane/runtime/MainThreadHandoff.h"
#include "Torvane/runtime/RuntimeCalls.h"

#include <QCoreApplication>
#include <algorithm>
#include <boost/describe/members.hpp>
#include <boost/mp11/algorithm.hpp>
#include <type_traits>
#include <vector>

namespace torvane::chat {

using contracts::Chat;

namespace {

template <class T>
struct IsList : std::false_type {};
template <class T>
struct IsList<std::vector<T>> : std::true_type {};

template <class T>
struct IsShared : std::false_type {};
template <class T>
struct IsShared<contracts::Shared<T>> : std::true_type {};

// What the record takes from `next`. A shared value (a message) is made anew on this thread
// rather than kept where it was decoded: records come from the host's reader thread, whose heap
// would otherwise keep a long chat's messages scattered among the freed blocks of every whole
// chat it decodes at each change, each page held by the few of them on it.
template <class T>
T adopted(const T& next) {
    if constexpr (IsShared<T>::value) {
        return T(next.get());
    } else {
        return next;
    }
}

// Brings `kept` to `next`, changing only what differs: a record member by member, a list element
// by element, so that what is equal keeps its storage.
template <class T>
void keepEqual(T& kept, const T& next) {
    if constexpr (IsList<T>::value && !std::is_same_v<T, std::vector<bool>>) {
        const auto common = std::min(kept.size(), next.size());
        for (std::size_t i = 0; i < common; ++i) {
            keepEqual(kept[i], next[i]);
        }
        if (next.size() < kept.size()) {
            kept.erase(kept.begin() + std::ptrdiff_t(next.size()), kept.end());
        } else if (next.size() > kept.size()) {
            // A list that grows one element at a time grows by an eighth, not by doubling: a
            // long chat's messages hold little unused room.
            if (next.size() > kept.capacity()) {
                kept.reserve(next.size() + next.size() / 8);
            }
            for (std::size_t i = common; i < next.size(); ++i) {
                kept.push_back(adopted(next[i]));
            }
        }
    } else if constexpr (boost::describe::has_describe_members<T>::value) {
        boost::mp11::mp_for_each<boost::describe::describe_members<T, boost::describe::mod_public>>(
            [&](auto member) { keepEqual(kept.*member.pointer, next.*member.pointer); });
    } else if (!(kept == next)) {
        kept = adopted(next);
    }
}

} // namespace

struct ChatModel::ChatLoad {
    // Its waiters resume through the application object, which outlives the model: a waiter of a
    // model that is gone finds it gone and ends, rather than waiting for good.
    ChatLoad()
        : done(QCoreApplication::instance()) {}
    runtime::Latch done;
    LoadOutcome outcome;
};

// ---- read, save, hide ----------------------------------------------------------------------

void ChatModel::markRead(const std::string& chatID, const std::string& through,
                         contracts::SuggestionSurface surface) {
    const auto key = chatID + ":" + through;
    if (readsInFlight_.contains(key)) {
        return;
    }
    readsInFlight_.insert(key);
    const auto epoch = epoch_;
    edit(nullptr, true, [&] { localReads_[chatID].insert(through); });
    analytics_.task([this, chatID, through, surface, key, epoch]() -> identity::AppTask<void> {
        QPointer<ChatModel> self(this);
        bool failed = false;
        try {
            auto call = runtime::RuntimeCalls::chatMarkRead(
                runtime_, {.chatId = chatID, .surface = surface, .through = through});
            co_await call;
        } catch (...) {
            failed = true; // reported by the link
        }
        if (!self || self->epoch_ != epoch) {
            co_return;
        }
        if (!failed) {
            self->readsInFlight_.erase(key);
            co_return;
        }
        // Unread again at once; the same chat and stamp are not sent again for a while.
        if (const auto reads = self->localReads_.find(chatID); reads != self->localReads_.end()) {
            self->edit(nullptr, true, [&] { reads->second.erase(through); });
        }
        auto paused = self->sleep(readRetryPause);
        co_await paused;
        if (self && self->epoch_ == epoch) {
            self->readsInFlight_.erase(key);
        }
    });
}

bool ChatModel::isLocallyRead(const std::string& chatID, const std::string& through) const {
    const auto reads = localReads_.find(chatID);
    if (reads == localReads_.end()) {
        return false;
    }
    const double wanted = chatTime(through);
    return std::any_of(reads->second.begin(), reads->second.end(),
                       [&](const std::string& stamp) { return chatTime(stamp) >= wanted; });
}

void ChatModel::save(const std::string& chatID, bool saved) {
    edit(nullptr, true, [&] { localSaves_[chatID] = saved; });
    const auto epoch = epoch_;
    analytics_.task([this, chatID, saved, epoch]() -> identity::AppTask<void> {
        QPointer<ChatModel> self(this);
        try {
            auto call =
                runtime::RuntimeCalls::chatSave(runtime_, {.chatId = chatID, .saved = saved});
            co_await call;
            co_return;
        } catch (...) {
        }
        // Rolled back only while the override is still the one this call set.
        if (self && self->epoch_ == epoch) {
            if (const auto held = self->localSaves_.find(chatID);
                held != self->localSaves_.end() && held->second == saved) {
                self->edit(nullptr, true, [&] { self->localSaves_.erase(held); });
            }
        }
    });
}

bool ChatModel::isSaved(const std::string& chatID) const {
    if (const auto held = localSaves_.find(chatID); held != localSaves_.end()) {
        return held->second;
    }
    const auto* s = summary(chatID);
    return s && s->savedAt.has_value();
}

void ChatModel::hide(const std::string& chatID, bool hidden) {
    edit(nullptr, true, [&] { localHides_[chatID] = hidden; });
    const auto epoch = epoch_;
    analytics_.task([this, chatID, hidden, epoch]() -> identity::AppTask<void> {
        QPointer<ChatModel> self(this);
        try {
            auto call =
                runtime::RuntimeCalls::chatHide(runtime_, {.chatId = chatID, .hidden = hidden});
            co_await call;
            co_return;
        } catch (...) {
        }
        if (self && self->epoch_ == epoch) {
            if (const auto held = self->localHides_.find(chatID);
                held != self->localHides_.end() && held->second == hidden) {
                self->edit(nullptr, true, [&] { self->localHides_.erase(held); });
            }
        }
    });
}

bool ChatModel::isHidden(const std::string& chatID) const {
    return isHidden(chatID, summary(chatID));
}

bool ChatModel::isHidden(const std::string& chatID, const contracts::ChatSummary* s) const {
    if (const auto held = localHides_.find(chatID); held != localHides_.end()) {
        return held->second;
    }
    return s && s->hiddenAt.has_value();
}

// ---- chat records --------------------------------------------------------------------------

identity::AppTask<std::shared_ptr<const Chat>> ChatModel::loadChat(std::string chatID,
                                                                   bool refresh) {
    auto loaded = load(std::move(chatID), refresh);
    co_return (co_await loaded).chat;
}

identity::AppTask<ChatModel::LoadOutcome> ChatModel::load(std::string chatID, bool refresh) {
    if (!refresh) {
        if (const auto held = chats_.find(chatID); held != chats_.end()) {
            co_return LoadOutcome{held->second, false};
        }
    }
    QPointer<ChatModel> self(this);
    auto running = chatLoads_.find(chatID);
    std::shared_ptr<ChatLoad> shared;
    if (running != chatLoads_.end()) {
        shared = running->second; // a refresh too joins the load on its way
    } else {
        shared = std::make_shared<ChatLoad>();
        chatLoads_[chatID] = shared;
        [](QPointer<ChatModel> model, std::string id,
           std::shared_ptr<ChatLoad> into) -> identity::AppTask<void> {
            auto fetched = model->fetchChat(std::move(id));
            into->outcome = co_await fetched;
            into->done.open();
        }(self, chatID, shared);
    }
    auto finished = shared->done.wait();
    co_await finished;
    if (self) {
        if (const auto it = self->chatLoads_.find(chatID);
            it != self->chatLoads_.end() && it->second == shared) {
            self->chatLoads_.erase(it);
        }
    }
    co_return shared->outcome;
}

identity::AppTask<ChatModel::LoadOutcome> ChatModel::fetchChat(std::string chatID) {
    QPointer<ChatModel> self(this);
    const auto epoch = epoch_;
    const auto version = ++chatVersions_[chatID];
    std::optional<Chat> answer;
    std::exception_ptr error;
    try {
        auto call = runtime::RuntimeCalls::chatGet(runtime_, {.chatId = chatID});
        answer = co_await call;
    } catch (...) {
        error = std::current_exception();
    }
    if (!self || self->epoch_ != epoch) {
        co_return LoadOutcome{nullptr, error != nullptr};
    }
    Batch batch(*self);
    if (error) {
        // The record held stays; the thread shows why it could not be read.
        self->assign(self->errors_[chatID], runtime::describe(error), &ChatModel::errorsChanged);
        co_return LoadOutcome{nullptr, true};
    }
    if (self->chatVersions_[chatID] != version) {
        // A newer record came meanwhile.
        const auto held = self->chats_.find(chatID);
        co_return LoadOutcome{held != self->chats_.end() ? held->second : nullptr, false};
    }
    if (!answer) {
        if (self->chats_.contains(chatID)) {
            self->edit(&ChatModel::chatsChanged, true, [&] { self->chats_.erase(chatID); });
        }
        self->assign(self->errors_[chatID], std::string("This chat is no longer available."),
                     &ChatModel::errorsChanged);
        co_return LoadOutcome{nullptr, false};
    }
    self->store(*answer);
    const auto held = self->chats_.find(chatID);
    co_return LoadOutcome{held != self->chats_.end() ? held->second : nullptr, false};
}

void ChatModel::store(const Chat& chat) {
    Batch batch(*this);
    ++chatVersions_[chat.id];
    const auto held = chats_.find(chat.id);
    if (held == chats_.end()) {
        edit(&ChatModel::chatsChanged, true, [&] {
            auto made = std::make_shared<Chat>();
            keepEqual(*made, chat);
            chats_.emplace(chat.id, std::move(made));
        });
    } else if (!(*held->second == chat)) {
        edit(&ChatModel::chatsChanged, true, [&] {
            if (held->second.use_count() == 1) {
                // No one else holds the record, so it is brought up to date where it is (it was
                // made without const): the host sends the whole chat at each change, and a long
                // chat that gains a message keeps every other message as it was.
                keepEqual(const_cast<Chat&>(*held->second), chat);
            } else {
                // A record handed out never changes: another takes its place, which keeps the
                // messages that stayed as they were (each is shared, and the rows point at them).
                auto next = std::make_shared<Chat>(*held->second);
                keepEqual(*next, chat);
                held->second = std::move(next);
            }
        });
    }
    if (const auto cut = cuts_.find(chat.id); cut != cuts_.end()) {
        const bool holds = std::any_of(chat.messages.begin(), chat.messages.end(),
                                       [&](const auto& m) { return m->id == cut->second; });
        if (!holds) {
            edit(nullptr, true, [&] { cuts_.erase(cut); });
        }
    }
    reconcile(chat.messages, chat.id);
}

bool ChatModel::compact(const std::string& chatID) {
    const auto held = chats_.find(chatID);
    if (held == chats_.end() || held->second.use_count() != 1) {
        return false;
    }
    // Made without const, as store() makes it, so that it can still be brought up to date where
    // it is. A message that only the record holds is made anew with it; one that a view still
    // points at stays where it is.
    const auto& messages = held->second->messages;
    std::vector<bool> onlyHere(messages.size());
    for (std::size_t i = 0; i < messages.size(); ++i) {
        onlyHere[i] = messages[i].isOnlyHolder();
    }
    // Made apart, so that its blocks lie together rather than one in each hole the views left.
    std::shared_ptr<Chat> next;
    makeTogether([&] {
        next = std::make_shared<Chat>(*held->second);
        for (std::size_t i = 0; i < onlyHere.size(); ++i) {
            if (onlyHere[i]) {
                next->messages[i] = contracts::ChatMessage(*next->messages[i]);
            }
        }
    });
    held->second = std::move(next);
    return true;
}

// ---- operations ----------------------------------------------------------------------------

identity::AppTask<std::optional<contracts::ChatActivity>>
ChatModel::loadActivity(std::string chatID, std::string messageID) {
    QPointer<ChatModel> self(this);
    const auto epoch = epoch_;
    auto call = runtime::RuntimeCalls::chatActivity(
        runtime_, {.chatId = std::move(chatID), .messageId = std::move(messageID)});
    auto activity = co_await call;
    if (!self || self->epoch_ != epoch) {
        throw identity::TaskCancelled();
    }
    co_return activity;
}

identity::AppTask<std::vector<std::string>> ChatModel::search(std::string query) {
    QPointer<ChatModel> self(this);
    const auto epoch = epoch_;
    auto call = runtime::RuntimeCalls::chatSearch(runtime_, {.query = std::move(query)});
    auto found = co_await call;
    if (!self || self->epoch_ != epoch) {
        throw identity::TaskCancelled(); // the previous user's chats
    }
    co_return found;
}

identity::AppTask<void> ChatModel::deleteChat(std::string chatID) {
    auto call = runtime::RuntimeCalls::chatDelete(runtime_, {.chatId = std::move(chatID)});
    co_await call;
}

identity::AppTask<void> ChatModel::deleteMessage(std::string messageID, std::string chatID) {
    auto call = runtime::RuntimeCalls::chatDeleteMessage(
        runtime_, {.chatId = std::move(chatID), .messageId = std::move(messageID)});
    co_await call;
}

identity::AppTask<void> ChatModel::openLink(std::string url) {
    try {
        auto call = runtime::RuntimeCalls::chatOpenLink(runtime_, {.url = std::move(url)});
        co_await call;
    } catch (...) {
        // Reported by the link; the user sees the link stay where it was.
    }
}

void ChatModel::responsePresented(const std::string& messageID, const std::string& chatID) {
    const auto lower = lowered(messageID);
    const auto entry = awaitingResponse_.find(lower);
    if (entry == awaitingResponse_.end()) {
        return;
    }
    auto properties = std::move(entry->second.properties);
    const double started = entry->second.started;
    awaitingResponse_.erase(entry);
    properties["chatId"] = chatID;
    properties["turnId"] = lower;
    properties["durationMs"] = (deps_.clock->uptime() - started) * 1000.0;
    analytics_.capture("chat_response_presented", properties);
}

} // namespace torvane::chat

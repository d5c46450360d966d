#include "Torvane/chat/ChatRows.h"

#include "Torvane/chat/PendingChatMessage.h"

#include <algorithm>

namespace torvane::chat {

using contracts::ChatActivityEntryKind;
using contracts::ChatMessage;
using contracts::ChatRole;

namespace {

std::string responseID(const std::string& chatID, std::size_t n) {
    return chatID + ":response:" + std::to_string(n);
}

bool isUser(const ChatDisplayRow& row) {
    return row.message && row.message->role == ChatRole::user;
}

// A response row: a reply row or a row without a message.
bool isResponse(const ChatDisplayRow& row) {
    return !isUser(row);
}

template <class Rows, class Access>
std::optional<ChatDisplayRow> placeholderAfter(const Rows& rows, Access access,
                                               const std::string& chatID,
                                               const std::optional<std::string>& fallback) {
    std::string createdAt;
    std::size_t n = 0;
    if (rows.empty()) {
        if (!fallback) {
            return std::nullopt;
        }
        createdAt = *fallback;
    } else {
        const ChatDisplayRow& last = access(rows.back());
        if (!last.message) {
            return std::nullopt;
        }
        createdAt = last.createdAt;
        n = static_cast<std::size_t>(std::count_if(
            rows.begin(), rows.end(), [&](const auto& row) { return isResponse(access(row)); }));
    }
    ChatDisplayRow row;
    row.id = responseID(chatID, n);
    row.createdAt = std::move(createdAt);
    return row;
}

template <class Pointer>
const ChatDisplayRow& deref(const Pointer& p) {
    return *p;
}

} // namespace

bool operator==(const ChatDisplayRow& a, const ChatDisplayRow& b) {
    const bool sameMessage =
        a.message == b.message || (a.message && b.message && *a.message == *b.message);
    return sameMessage && a.id == b.id && a.createdAt == b.createdAt &&
           a.isStopped == b.isStopped && a.isInterrupted == b.isInterrupted &&
           a.updates == b.updates && a.isEarlierWork == b.isEarlierWork;
}

// ---- the builder ---------------------------------------------------------------------------

ChatRowBuilder::ChatRowBuilder(std::string chatID, std::set<std::string> stoppedRequests)
    : chatID_(std::move(chatID))
    , stopped_(std::move(stoppedRequests)) {}

ChatDisplayRow& ChatRowBuilder::last() {
    auto& row = rows_.back();
    if (row.use_count() > 1) {
        row = std::make_shared<ChatDisplayRow>(*row);
        ++built_;
    }
    return *row;
}

void ChatRowBuilder::endStoppedTurn(std::vector<std::shared_ptr<ChatDisplayRow>>& rows,
                                    int* counter, std::size_t* built) const {
    if (rows.empty()) {
        return;
    }
    if (isUser(*rows.back())) {
        // The turn produced no reply: a stopped marker stands for it.
        auto marker =
            placeholderAfter(rows, deref<std::shared_ptr<ChatDisplayRow>>, chatID_, std::nullopt);
        rows.push_back(std::make_shared<ChatDisplayRow>(std::move(*marker)));
        ++*built;
        if (counter) {
            ++*counter;
        }
    }
    auto& row = rows.back();
    if (row->isStopped) {
        return;
    }
    if (row.use_count() > 1) {
        row = std::make_shared<ChatDisplayRow>(*row);
        ++*built;
    }
    row->isStopped = true;
}

bool ChatRowBuilder::requestStopped() const {
    return requestRow_ && stopped_.contains(rows_[*requestRow_]->id);
}

void ChatRowBuilder::add(const ChatMessage& message) {
    add(std::make_shared<const ChatMessage>(message));
}

void ChatRowBuilder::add(ChatMessagePointer shared) {
    const ChatMessage& message = *shared;
    Start start{messages_, rows_.size(), !rows_.empty() && rows_.back()->isStopped, requestRow_,
                counter_};
    ++messages_;
    if (message.role == ChatRole::user) {
        if (requestStopped()) {
            endStoppedTurn(rows_, &counter_, &built_);
        }
    } else if (!rows_.empty() && rows_.back()->message &&
               rows_.back()->message->role == ChatRole::assistant &&
               rows_.back()->message->turnId == message.turnId) {
        // Another message of the same turn: the reply row shows it, the earlier ones as updates.
        auto& row = last();
        row.updates.push_back(row.message->text);
        row.message = std::move(shared);
        return;
    }
    auto row = std::make_shared<ChatDisplayRow>();
    row->message = std::move(shared);
    row->createdAt = message.createdAt;
    if (message.role == ChatRole::user) {
        row->id = lowered(message.id);
        requestRow_ = rows_.size();
    } else {
        row->id = responseID(chatID_, static_cast<std::size_t>(counter_++));
    }
    rows_.push_back(std::move(row));
    ++built_;
    starts_.push_back(std::move(start));
}

std::vector<ChatRowPointer> ChatRowBuilder::rows() const {
    auto rows = rows_;
    if (requestStopped()) {
        endStoppedTurn(rows, nullptr, &built_);
    }
    return {rows.begin(), rows.end()};
}

std::size_t ChatRowBuilder::rewind(std::size_t index) {
    auto after = std::upper_bound(starts_.begin(), starts_.end(), index,
                                  [](std::size_t i, const Start& s) { return i < s.message; });
    if (after == starts_.begin()) {
        rows_.clear();
        starts_.clear();
        requestRow_.reset();
        counter_ = 0;
        messages_ = 0;
        return 0;
    }
    const Start start = *std::prev(after);
    rows_.resize(start.rows);
    if (!rows_.empty() && rows_.back()->isStopped != start.lastStopped) {
        last().isStopped = start.lastStopped;
    }
    requestRow_ = start.requestRow;
    counter_ = start.counter;
    messages_ = start.message;
    starts_.erase(std::prev(after), starts_.end());
    return messages_;
}

// ---- the pure builders ----------------------------------------------------------------------

std::vector<ChatDisplayRow> ChatRows::rows(const std::string& chatID,
                                           const std::vector<ChatMessage>& messages,
                                           const std::set<std::string>& stoppedRequests) {
    ChatRowBuilder builder(chatID, stoppedRequests);
    for (const auto& message : messages) {
        builder.add(message);
    }
    std::vector<ChatDisplayRow> out;
    const auto rows = builder.rows();
    out.reserve(rows.size());
    for (const auto& row : rows) {
        out.push_back(*row);
    }
    return out;
}

std::optional<ChatDisplayRow>
ChatRows::thinkingRow(const std::vector<ChatDisplayRow>& rows, const std::string& chatID,
                      const std::optional<std::string>& fallbackCreatedAt) {
    return placeholderAfter(
        rows, [](const ChatDisplayRow& row) -> const ChatDisplayRow& { return row; }, chatID,
        fallbackCreatedAt);
}

std::optional<ChatDisplayRow>
ChatRows::thinkingRow(const std::vector<ChatRowPointer>& rows, const std::string& chatID,
                      const std::optional<std::string>& fallbackCreatedAt) {
    return placeholderAfter(rows, deref<ChatRowPointer>, chatID, fallbackCreatedAt);
}

std::vector<ChatRowPointer> ChatRows::withLiveTurn(std::vector<ChatRowPointer> rows,
                                                   const std::string& chatID, const LiveTurn& live,
                                                   std::size_t* built) {
    std::size_t made = 0;
    if (live.thinking) {
        if (auto thinking = thinkingRow(rows, chatID, live.fallbackCreatedAt)) {
            // Follow-ups sent after the agent had said something split the turn: the work
            // before each of them gets a row of its own.
            std::set<std::string> splits;
            bool spoke = false;
            if (live.entries) {
                for (const auto& entry : *live.entries) {
                    if (entry.kind == ChatActivityEntryKind::commentary ||
                        entry.kind == ChatActivityEntryKind::reply) {
                        spoke = true;
                    } else if (entry.kind == ChatActivityEntryKind::followUp) {
                        if (spoke) {
                            splits.insert(lowered(entry.id));
                        }
                        spoke = false;
                    }
                }
            }
            // The response rows with the thinking row, less one: the thinking row's own number,
            // which the first earlier-work row takes over.
            std::size_t k = static_cast<std::size_t>(
                std::count_if(rows.begin(), rows.end(),
                              [](const ChatRowPointer& row) { return isResponse(*row); }));
            if (!splits.empty()) {
                std::vector<ChatRowPointer> split;
                split.reserve(rows.size() + splits.size());
                for (auto& row : rows) {
                    if (row->message && splits.contains(lowered(row->message->id))) {
                        auto earlier = std::make_shared<ChatDisplayRow>();
                        earlier->id = responseID(chatID, k++);
                        earlier->createdAt = row->createdAt;
                        earlier->isEarlierWork = true;
                        split.push_back(std::move(earlier));
                        ++made;
                    }
                    split.push_back(std::move(row));
                }
                rows = std::move(split);
            }
            thinking->id = responseID(chatID, k);
            rows.push_back(std::make_shared<ChatDisplayRow>(std::move(*thinking)));
            ++made;
        }
    }
    if (live.interrupted && !rows.empty()) {
        auto last = std::make_shared<ChatDisplayRow>(*rows.back());
        last->isInterrupted = true;
        rows.back() = std::move(last);
        ++made;
    }
    if (built) {
        *built += made;
    }
    return rows;
}

} // namespace torvane::chat

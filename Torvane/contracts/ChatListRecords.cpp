#include "Torvane/contracts/ChatListRecords.h"

#include "Torvane/contracts/RecordCoding.h"

#include <algorithm>
#include <set>

namespace torvane::contracts {

TORVANE_DEFINE_RECORD(ExecutionInputRequest)
TORVANE_DEFINE_RECORD(ThreadState)
TORVANE_DEFINE_RECORD(ChatActivityEntry)
TORVANE_DEFINE_RECORD(ChatActivity)
TORVANE_DEFINE_RECORD(ChatStatus)
TORVANE_DEFINE_RECORD(ChatSummary)
TORVANE_DEFINE_RECORD(ChatSnapshot)
TORVANE_DEFINE_RECORD(ChatPatch)
TORVANE_DEFINE_RECORD(ChatUpdate)

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::string trimmed(const std::string& text) {
    auto begin = text.begin();
    auto end = text.end();
    while (begin != end && isBlank(*begin)) {
        ++begin;
    }
    while (end != begin && isBlank(*(end - 1))) {
        --end;
    }
    return std::string(begin, end);
}

} // namespace

ExecutionInputRequest::AnswerForm ExecutionInputRequest::answerForm() const {
    AnswerForm form;
    if (access) {
        form.kind = AnswerForm::Kind::accessGrant;
        return form;
    }
    for (const auto& option : options.value_or(std::vector<std::string>{})) {
        auto text = trimmed(option);
        if (!text.empty()) {
            form.options.push_back(std::move(text));
        }
    }
    form.kind = form.options.empty()       ? AnswerForm::Kind::freeAnswer
                : form.options.size() == 1 ? AnswerForm::Kind::proposedValue
                                           : AnswerForm::Kind::choice;
    return form;
}

ChatActivity ChatActivity::merging(const ChatActivity& newer) const {
    if (newer.clientMessageId != clientMessageId) {
        return newer;
    }
    ChatActivity merged = *this;
    merged.status = newer.status;
    for (const auto& entry : newer.entries) {
        auto held = std::find_if(merged.entries.begin(), merged.entries.end(),
                                 [&](const ChatActivityEntry& e) { return e.id == entry.id; });
        if (held != merged.entries.end()) {
            *held = entry;
        } else {
            merged.entries.push_back(entry);
        }
    }
    return merged;
}

std::optional<RevisionSnapshot> ChatSummary::suggestion() const {
    if (!suggestionUpdatedAt) {
        return std::nullopt;
    }
    return RevisionSnapshot{.groundedAt = suggestionGroundedAt,
                            .grounding = suggestionGrounding,
                            .morningBrief = suggestionMorningBrief,
                            .reminder = suggestionReminder,
                            .repeats = suggestionRepeats,
                            .revisions = entries,
                            .showAt = suggestionShowAt,
                            .shownAt = suggestionShownAt,
                            .updatedAt = *suggestionUpdatedAt};
}

ChatSnapshot ChatSnapshot::applying(const ChatPatch& patch) const {
    const std::set<std::string> removed(patch.removed.begin(), patch.removed.end());
    std::map<std::string, const ChatSummary*> patched;
    for (const auto& summary : patch.chats) {
        patched.insert_or_assign(summary.id, &summary);
    }

    ChatSnapshot result;
    std::set<const ChatSummary*> placed;
    for (const auto& summary : chats) {
        if (removed.contains(summary.id)) {
            continue;
        }
        if (auto it = patched.find(summary.id); it != patched.end()) {
            result.chats.push_back(*it->second);
            placed.insert(it->second);
        } else {
            result.chats.push_back(summary);
        }
    }
    for (const auto& summary : patch.chats) {
        if (!placed.contains(&summary) && patched.at(summary.id) == &summary) {
            result.chats.push_back(summary);
        }
    }

    result.threads = threads;
    for (const auto& [chatId, thread] : patch.threads) {
        result.threads.insert_or_assign(chatId, thread);
    }
    for (const auto& chatId : removed) {
        result.threads.erase(chatId);
    }

    if (!patch.status) {
        result.status = status;
        return result;
    }
    result.status.failures = patch.status->failures;
    result.status.progress = patch.status->progress;
    for (const auto& [chatId, activity] : patch.status->activity) {
        auto held = status.activity.find(chatId);
        result.status.activity.emplace(
            chatId, held == status.activity.end() ? activity : held->second.merging(activity));
    }
    return result;
}

} // namespace torvane::contracts

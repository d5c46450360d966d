#include "Torvane/contracts/ChatListRecords.h"

#include "Torvane/contracts/RecordCoding.h"

#include <algorithm>
#include <set>
#include <string_view>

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

// White space and line breaks in the Unicode sense: tabs and line feeds through carriage
// returns, the next-line control and every space, line and paragraph separator (U+00A0,
// U+2028, U+3000 and their kin), not only the ASCII ones.
bool isBlank(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

bool isContinuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The code point that one UTF-8 sequence encodes; U+FFFD (never blank) for bytes that are not
// one well-formed sequence, so that broken text is never trimmed as if it were a space.
char32_t codePoint(std::string_view sequence) {
    constexpr char32_t invalid = 0xFFFD;
    const auto lead = static_cast<unsigned char>(sequence.front());
    if ((lead >= 0x80 && lead < 0xC2) || lead > 0xF4) {
        return invalid;
    }
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    if (sequence.size() != length) {
        return invalid;
    }
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        c = (c << 6) | (static_cast<unsigned char>(sequence[i]) & 0x3F);
    }
    constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    return c < smallest[length] ? invalid : c; // an overlong form stands for nothing
}

std::string trimmed(std::string_view text) {
    while (!text.empty()) {
        std::size_t length = 1;
        while (length < text.size() && isContinuation(text[length])) {
            ++length;
        }
        if (!isBlank(codePoint(text.substr(0, length)))) {
            break;
        }
        text.remove_prefix(length);
    }
    while (!text.empty()) {
        std::size_t start = text.size() - 1;
        while (start > 0 && isContinuation(text[start])) {
            --start;
        }
        if (!isBlank(codePoint(text.substr(start)))) {
            break;
        }
        text.remove_suffix(text.size() - start);
    }
    return std::string(text);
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

std::map<std::string, ChatActivity> merging(const std::map<std::string, ChatActivity>& held,
                                            const std::map<std::string, ChatActivity>& newer) {
    std::map<std::string, ChatActivity> result;
    for (const auto& [key, activity] : newer) {
        auto current = held.find(key);
        result.emplace(key, current == held.end() ? activity : current->second.merging(activity));
    }
    return result;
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
    result.status.activity = merging(status.activity, patch.status->activity);
    return result;
}

} // namespace torvane::contracts

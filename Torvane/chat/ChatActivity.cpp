#include "Torvane/chat/ChatActivity.h"

#include <algorithm>
#include <cctype>

namespace torvane::chat {

using contracts::BrowserTaskStatus;
using contracts::ChatActivityEntry;
using contracts::ChatActivityEntryKind;

bool ChatActivityRow::isCommentary() const {
    const auto kind = last().kind;
    return kind == ChatActivityEntryKind::commentary || kind == ChatActivityEntryKind::reply;
}

bool ChatActivityRow::failed() const {
    return last().status == BrowserTaskStatus::failed;
}

std::string ChatActivityRow::text() const {
    const auto& l = last();
    if (entries.size() >= 2 && l.icon == "globe" && l.site && l.group.starts_with("browser:")) {
        return "Using " + *l.site;
    }
    return l.text;
}

ChatActivitySnapshot::ChatActivitySnapshot(const std::vector<ChatActivityEntry>& entries,
                                           bool running) {
    std::optional<std::string> draftID;
    if (running) {
        if (auto d = ChatActivityEntries::draft(entries)) {
            draftID = d->id;
        }
    }
    for (const auto& entry : entries) {
        if (entry.kind == ChatActivityEntryKind::followUp || (draftID && entry.id == *draftID)) {
            continue;
        }
        if (entry.kind == ChatActivityEntryKind::action && !rows.empty() &&
            !rows.back().isCommentary() && rows.back().last().group == entry.group &&
            (rows.back().last().status == BrowserTaskStatus::failed) ==
                (entry.status == BrowserTaskStatus::failed)) {
            rows.back().entries.push_back(entry);
        } else {
            rows.push_back(ChatActivityRow{{entry}});
        }
    }
    if (running) {
        for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
            if (it->isCommentary() && !commentary) {
                commentary = *it;
            } else if (!it->isCommentary() && !latest) {
                latest = *it;
            }
            if (commentary && latest) {
                break;
            }
        }
    }
}

std::size_t ChatActivitySnapshot::actionCount() const {
    std::size_t n = 0;
    for (const auto& row : rows) {
        if (!row.isCommentary()) {
            n += row.entries.size();
        }
    }
    return n;
}

std::size_t ChatActivitySnapshot::updateCount() const {
    return std::size_t(std::count_if(rows.begin(), rows.end(),
                                     [](const ChatActivityRow& r) { return r.isCommentary(); }));
}

namespace ChatActivityEntries {

std::optional<ChatActivityEntry> draft(const std::vector<ChatActivityEntry>& entries) {
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        if (it->kind == ChatActivityEntryKind::action) {
            continue;
        }
        if (it->kind == ChatActivityEntryKind::reply) {
            return *it;
        }
        return std::nullopt;
    }
    return std::nullopt;
}

namespace {

bool equalIgnoringCase(const std::string& a, const std::string& b) {
    return std::ranges::equal(
        a, b, [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

std::optional<std::size_t> marker(const std::vector<ChatActivityEntry>& entries,
                                  const std::optional<std::string>& id) {
    if (!id || entries.empty()) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].kind == ChatActivityEntryKind::followUp &&
            equalIgnoringCase(entries[i].id, *id)) {
            return i;
        }
    }
    return std::nullopt;
}

} // namespace

std::vector<ChatActivityEntry> between(const std::vector<ChatActivityEntry>& entries,
                                       const std::optional<std::string>& after,
                                       const std::optional<std::string>& until) {
    const auto a = marker(entries, after);
    const std::size_t start = a ? *a + 1 : 0;
    const auto u = marker(entries, until);
    const std::size_t end = u ? std::max(start, *u) : entries.size();
    return {entries.begin() + std::ptrdiff_t(start), entries.begin() + std::ptrdiff_t(end)};
}

} // namespace ChatActivityEntries

} // namespace torvane::chat

// The words of the Home's log: the dated lines of an item, its title in the log, and the small
// per-item answers the log, the overlays and the dock share.

#include "Torvane/home/data/HomeModel.h"

#include <algorithm>

namespace torvane::home {

using contracts::FluffyKind;

std::vector<HomeRevisit> HomeModel::echoes(const HomeItem& item) const {
    std::vector<HomeRevisit> lines;
    for (const auto& e : item.engagements) {
        HomeEcho echo;
        switch (e.kind) {
        case contracts::ChatEngagementKind::answered:
            echo.value = HomeEcho::Answered{};
            break;
        case contracts::ChatEngagementKind::ran:
            echo.value = HomeEcho::Ran{};
            break;
        case contracts::ChatEngagementKind::replied:
            echo.value = HomeEcho::Replied{};
            break;
        }
        lines.push_back({e.date, echo, e.text});
    }
    if (const auto* s = chat_.summary(item.id)) {
        for (const auto& at : s->textedAt) {
            lines.push_back({homeDate(at), {HomeEcho::SentToPhone{}}, std::nullopt});
        }
    }
    std::vector<const contracts::RevisionEntry*> revisions;
    for (const auto& e : item.entries) {
        if (e.kind == FluffyKind::suggestion) {
            revisions.push_back(&e);
        }
    }
    std::stable_sort(revisions.begin(), revisions.end(),
                     [](const auto* a, const auto* b) { return a->revision < b->revision; });
    for (std::size_t i = 1; i < revisions.size(); ++i) {
        lines.push_back({homeDate(revisions[i]->createdAt), {HomeEcho::Revised{}}, std::nullopt});
    }
    for (const auto& e : item.entries) {
        if (e.kind == FluffyKind::execution) {
            if (auto ending = HomeRevisit::ending(e)) {
                lines.push_back(std::move(*ending));
            }
        }
    }
    if (item.chatID) {
        if (const auto thread = chat_.thread(*item.chatID); thread && thread->inputRequest) {
            const auto& request = *thread->inputRequest;
            HomeEcho echo;
            if (request.access) {
                echo.value = HomeEcho::NeedsAccess{*request.access};
            } else {
                echo.value = HomeEcho::Asks{request.question};
            }
            lines.push_back({homeDate(request.askedAt), echo, std::nullopt});
        }
    }
    if (const auto* s = suggestion(item.id);
        s && s->state.phase == contracts::SuggestionPhase::rejected) {
        lines.push_back({homeDate(s->updatedAt), {HomeEcho::Dismissed{}}, std::nullopt});
    }
    if (isShared(item)) {
        const auto created = homeDate(item.createdAt);
        std::erase_if(lines, [&](const HomeRevisit& line) { return line.date < created; });
    }
    std::stable_sort(lines.begin(), lines.end(),
                     [](const HomeRevisit& a, const HomeRevisit& b) { return a.date < b.date; });
    return lines;
}

std::string HomeModel::logTitle(const HomeItem& item) const {
    if (item.awaitsLabel && chat_.isRunning(chatKey(item))) {
        return "Thinking\u2026";
    }
    if (item.suggestion) {
        if (auto finished = finishedTitle(item)) {
            return *finished;
        }
        const auto& revisions = item.suggestion->revisions;
        const auto last = std::find_if(revisions.rbegin(), revisions.rend(), [](const auto& r) {
            return r.kind == FluffyKind::suggestion;
        });
        if (last != revisions.rend() && last->title) {
            return *last->title;
        }
    }
    if (item.chatID) {
        if (const auto* s = chat_.summary(*item.chatID)) {
            return InSituSelection::shownTitle(*s);
        }
    }
    return item.historyTitle();
}

bool HomeModel::isShared(const HomeItem& item) const {
    if (!item.chatID) {
        return false;
    }
    const auto* s = chat_.summary(*item.chatID);
    return s && s->sharedEntries.has_value();
}

std::optional<std::string> HomeModel::sentMessage(const HomeItem& item) const {
    if (item.suggestion || item.meeting || isShared(item)) {
        return std::nullopt;
    }
    auto text = trimmed(item.text);
    return text.empty() ? std::nullopt : std::optional(std::move(text));
}

std::optional<std::string> HomeModel::finishedTitle(const HomeItem& item) const {
    if (!item.suggestion || revisedSinceRun(item)) {
        return std::nullopt;
    }
    const auto latest = latestExecutionActivity(item);
    if (latest && latest->execution &&
        latest->execution->status == contracts::ExecutionStatus::succeeded &&
        latest->execution->result) {
        return latest->execution->result->label;
    }
    return std::nullopt;
}

bool HomeModel::revisedSinceRun(const HomeItem& item) const {
    const auto last = std::find_if(
        item.entries.rbegin(), item.entries.rend(),
        [](const contracts::RevisionEntry& e) { return e.kind == FluffyKind::execution; });
    if (last == item.entries.rend()) {
        return false;
    }
    return std::any_of(item.entries.rbegin(), last, [](const contracts::RevisionEntry& e) {
        return e.kind == FluffyKind::suggestion;
    });
}

bool HomeModel::isUpcoming(const HomeItem& item) const {
    if (!item.showAt) {
        return false;
    }
    const auto* s = suggestion(item.id);
    return s && s->state.phase == contracts::SuggestionPhase::hidden;
}

Instant HomeModel::listedAt(const HomeItem& item) const {
    const auto lines = echoes(item);
    if (lines.empty()) {
        return item.date;
    }
    return std::max(item.date, lines.back().date);
}

} // namespace torvane::home

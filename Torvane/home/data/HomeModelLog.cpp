// The words of the Home's log: the dated lines of an item, its title in the log, and the small
// per-item answers the log, the overlays and the dock share.

#include "Torvane/home/data/HomeModel.h"

#include <algorithm>

namespace torvane::home {

using contracts::ExecutionStatus;
using contracts::FluffyKind;

template <class Line>
void HomeModel::eachLine(const HomeItem& item, const contracts::ChatSummary* summary,
                         Line&& line) const {
    // Each line as its date and a maker of the whole line, so that a reader of dates alone
    // builds none.
    for (const auto& e : item.engagements) {
        line(e.date, [&] {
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
            return HomeRevisit{e.date, echo, e.text};
        });
    }
    if (summary) {
        for (const auto& at : summary->textedAt) {
            const auto date = homeDate(at);
            line(date, [&] { return HomeRevisit{date, {HomeEcho::SentToPhone{}}, std::nullopt}; });
        }
    }
    // Every revision of the suggestion but its first is a line.
    const contracts::RevisionEntry* first = nullptr;
    for (const auto& e : item.entries) {
        if (e.kind == FluffyKind::suggestion && (!first || e.revision < first->revision)) {
            first = &e;
        }
    }
    for (const auto& e : item.entries) {
        if (e.kind == FluffyKind::suggestion && &e != first) {
            const auto date = homeDate(e.createdAt);
            line(date, [&] { return HomeRevisit{date, {HomeEcho::Revised{}}, std::nullopt}; });
        }
    }
    for (const auto& e : item.entries) {
        if (e.kind == FluffyKind::execution && e.completedAt && e.status &&
            *e.status != ExecutionStatus::pending && *e.status != ExecutionStatus::running) {
            const auto date = homeDate(*e.completedAt);
            line(date, [&] { return *HomeRevisit::ending(e); });
        }
    }
    if (item.chatID) {
        if (const auto thread = chat_.thread(*item.chatID); thread && thread->inputRequest) {
            const auto& request = *thread->inputRequest;
            const auto date = homeDate(request.askedAt);
            line(date, [&] {
                HomeEcho echo;
                if (request.access) {
                    echo.value = HomeEcho::NeedsAccess{*request.access};
                } else {
                    echo.value = HomeEcho::Asks{request.question};
                }
                return HomeRevisit{date, echo, std::nullopt};
            });
        }
    }
    if (const auto* s = suggestion(item.id);
        s && s->state.phase == contracts::SuggestionPhase::rejected) {
        const auto date = homeDate(s->updatedAt);
        line(date, [&] { return HomeRevisit{date, {HomeEcho::Dismissed{}}, std::nullopt}; });
    }
}

const contracts::ChatSummary* HomeModel::summaryOf(const HomeItem& item,
                                                   const std::string& id) const {
    if (const auto* built = builtThreads_.summaryOf(id, item)) {
        return built;
    }
    return chat_.summary(id);
}

template <class Line>
void HomeModel::eachShownLine(const HomeItem& item, Line&& line) const {
    // The chat's summary is read once where the item is the chat's own. A shared chat's lines
    // from before it was shared belong to the chat it came from.
    const auto* chat = item.chatID ? summaryOf(item, *item.chatID) : nullptr;
    const auto* own = item.chatID && *item.chatID == item.id ? chat : summaryOf(item, item.id);
    const Instant since =
        chat && chat->sharedEntries ? homeDate(item.createdAt.str()) : Instant::min();
    eachLine(item, own, [&](Instant date, const auto& make) {
        if (date >= since) {
            line(date, make);
        }
    });
}

std::vector<HomeRevisit> HomeModel::echoes(const HomeItem& item) const {
    std::vector<HomeRevisit> lines;
    eachShownLine(item, [&](Instant, const auto& make) { lines.push_back(make()); });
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
    auto text = trimmed(item.text.str());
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
    // The latest line's date, found without making the lines.
    auto latest = item.date;
    eachShownLine(item, [&](Instant date, const auto&) { latest = std::max(latest, date); });
    return latest;
}

} // namespace torvane::home

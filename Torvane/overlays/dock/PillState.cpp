#include "Torvane/overlays/dock/PillState.h"

#include "Torvane/home/data/HomeModel.h"
#include "Torvane/overlays/dock/ItemFacts.h"

namespace torvane::overlays {

using contracts::ExecutionStatus;
using contracts::SuggestionClose;
using contracts::SuggestionPhase;
using contracts::ThreadControls;
using contracts::ThreadPhase;

PillState PillState::of(const home::HomeItem& item, const home::HomeModel& home,
                        std::optional<std::string> dismissedVersion,
                        std::optional<home::Instant> ageCutoff) {
    return of(ItemFacts::of(home, item), std::move(dismissedVersion), ageCutoff);
}

PillState PillState::of(const ItemFacts& facts, std::optional<std::string> dismissedVersion,
                        std::optional<home::Instant> ageCutoff) {
    const auto& item = facts.item;
    const auto& home = facts.home;
    PillState s;
    auto& feed = home.suggestions();
    if (const auto* suggestion = facts.suggestion) {
        s.suggestion = suggestion->state;
        // The feed's button state already lets the walkthrough's suggestion skip its access
        // check: only its run keeps it busy.
        s.suggestionIsBusy = suggestions::isBusy(feed.action(*suggestion));
    }

    std::optional<std::string> key;
    if (facts.latest) {
        key = facts.latest->id;
    } else if (const auto run = home.executions().firstExecution(item.chatID);
               run && run->status != ExecutionStatus::pending &&
               run->status != ExecutionStatus::running) {
        key = run->id;
    } else if (item.chatID) {
        key = item.chatID;
    } else if (item.meeting && !item.meeting->isOffer && item.meeting->endedAt) {
        key = item.meeting->id;
    }
    if (key) {
        s.activityVersion =
            *key + "|" + (item.activityAt ? *item.activityAt : item.createdAt).str();
    }

    s.thread = facts.thread;
    if (item.chatID) {
        s.isHidden = home.chat().isHidden(*item.chatID, facts.summary);
    }
    s.isRunning = facts.running;
    s.hasResult = facts.hasResult;
    s.isUpcoming = home.isUpcoming(item);
    s.activityDate = item.historyDate;
    s.dismissedVersion = std::move(dismissedVersion);
    s.ageCutoff = ageCutoff;
    return s;
}

bool PillState::needsInput() const {
    return thread && thread->phase == ThreadPhase::needsInput;
}

bool PillState::isUntouched() const {
    return suggestion && (suggestion->phase == SuggestionPhase::hidden ||
                          suggestion->phase == SuggestionPhase::shown ||
                          suggestion->phase == SuggestionPhase::expired);
}

bool PillState::offersSuggestion() const {
    return thread && thread->kind == contracts::ThreadKind::suggestion && suggestion &&
           suggestion->canRun;
}

ThreadControls PillState::controls() const {
    if (!thread) {
        return isRunning ? ThreadControls::steer : ThreadControls::reply;
    }
    if (thread->phase == ThreadPhase::needsInput) {
        return ThreadControls::answerInput;
    }
    if (isRunning) {
        return ThreadControls::steer;
    }
    return thread->controls;
}

std::optional<PillState::Dismissal> PillState::dismissal() const {
    if (isRunning || needsInput()) {
        return std::nullopt;
    }
    if (suggestion && suggestion->close == SuggestionClose::reject) {
        return Dismissal::rejectSuggestion;
    }
    if ((isUntouched() && !hasResult) || !activityVersion) {
        return std::nullopt;
    }
    return Dismissal::hideActivity;
}

std::optional<std::string> PillState::dismissalVersion() const {
    if (isRunning || needsInput() || (isUntouched() && !hasResult)) {
        return std::nullopt;
    }
    return activityVersion;
}

bool PillState::isActive() const {
    return isRunning || needsInput();
}

std::optional<std::string> PillState::railDismissalVersion() const {
    if (isActive()) {
        if (!activityVersion) {
            return std::nullopt;
        }
        return (needsInput() ? "input|" : "running|") + *activityVersion;
    }
    if (dismissal() != Dismissal::hideActivity || (isUntouched() && !hasResult)) {
        return std::nullopt;
    }
    return activityVersion;
}

bool PillState::railVersionIs(const std::string& version) const {
    if (!activityVersion) {
        return false;
    }
    if (isActive()) {
        // "input|" or "running|" and the activity version, compared without building it.
        const std::string_view prefix = needsInput() ? "input|" : "running|";
        return version.size() == prefix.size() + activityVersion->size() &&
               version.starts_with(prefix) && version.ends_with(*activityVersion);
    }
    if (dismissal() != Dismissal::hideActivity || (isUntouched() && !hasResult)) {
        return false;
    }
    return version == *activityVersion;
}

PillState::Visibility PillState::visibility() const {
    if (dismissedVersion && railVersionIs(*dismissedVersion)) {
        return Visibility::dismissedActivity;
    }
    if (isHidden && !isRunning && !needsInput()) {
        return Visibility::hiddenThread;
    }
    if (isRunning || needsInput()) {
        return Visibility::visible;
    }
    if (activityDate && ageCutoff && *activityDate < *ageCutoff) {
        return Visibility::aged;
    }
    if (hasResult) {
        return Visibility::visible;
    }
    if (isUpcoming) {
        return Visibility::upcoming;
    }
    if (!suggestion) {
        return Visibility::visible;
    }
    if (suggestion->phase == SuggestionPhase::rejected) {
        return Visibility::rejectedSuggestion;
    }
    if (suggestion->phase == SuggestionPhase::expired) {
        return Visibility::expiredSuggestion;
    }
    return Visibility::visible;
}

bool PillState::canDismiss() const {
    return !(suggestionIsBusy && dismissal() == Dismissal::rejectSuggestion);
}

namespace {
struct AgeLimitRow {
    PillState::AgeLimit limit;
    std::string_view raw;
    std::string_view label;
    std::chrono::seconds interval;
};
constexpr AgeLimitRow ageLimitRows[] = {
    {PillState::AgeLimit::oneHour, "oneHour", "1 hour", std::chrono::seconds(3600)},
    {PillState::AgeLimit::threeHours, "threeHours", "3 hours", std::chrono::seconds(10800)},
    {PillState::AgeLimit::oneDay, "oneDay", "1 day", std::chrono::seconds(86400)},
};
const AgeLimitRow& rowOf(PillState::AgeLimit limit) {
    for (const auto& row : ageLimitRows) {
        if (row.limit == limit) {
            return row;
        }
    }
    return ageLimitRows[1];
}
} // namespace

std::string_view PillState::rawValue(AgeLimit limit) {
    return rowOf(limit).raw;
}

std::string_view PillState::label(AgeLimit limit) {
    return rowOf(limit).label;
}

std::chrono::seconds PillState::interval(AgeLimit limit) {
    return rowOf(limit).interval;
}

std::optional<PillState::AgeLimit> PillState::ageLimitNamed(std::string_view text) {
    for (const auto& row : ageLimitRows) {
        if (row.raw == text) {
            return row.limit;
        }
    }
    return std::nullopt;
}

} // namespace torvane::overlays

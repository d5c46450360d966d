#include "Torvane/overlays/dock/DockItems.h"

#include "Torvane/home/data/HomeModel.h"
#include "Torvane/overlays/dock/ItemFacts.h"

namespace torvane::overlays {

using contracts::ExecutionStatus;
using contracts::FluffyKind;
using contracts::RevisionEntry;
using home::HomeExecutionActivity;
using home::HomeItem;
using home::HomeModel;

namespace {

// The last revision of the item's suggestion that is a suggestion (not a run); none without.
const RevisionEntry* latestSuggestionRevision(const HomeItem& item) {
    if (!item.suggestion) {
        return nullptr;
    }
    const auto& revisions = item.suggestion->revisions;
    for (auto it = revisions.rbegin(); it != revisions.rend(); ++it) {
        if (it->kind == FluffyKind::suggestion) {
            return &*it;
        }
    }
    return nullptr;
}

// The message of a run: its result text, its result's label unless the item has a finished
// title (which already shows it), nothing for a failed run (the card shows the failure), else
// its status line.
std::string runLine(const HomeExecutionActivity& activity, bool finished) {
    if (activity.resultText) {
        return *activity.resultText;
    }
    if (!finished && activity.execution && activity.execution->result &&
        activity.execution->result->label) {
        return *activity.execution->result->label;
    }
    if (activity.status == ExecutionStatus::failed) {
        return {};
    }
    return activity.text();
}

bool isUserMessage(const chat::ChatDisplayRow& row) {
    return row.message && row.message->role == contracts::ChatRole::user;
}

} // namespace

std::string AmbientDockItem::detailMessage(home::Instant now) const {
    const auto* revision = latestSuggestionRevision(item);
    if (revision && revision->message && *revision->message == message) {
        return home::groundedMessage(message, item.suggestion->grounding,
                                     item.suggestion->groundedAt, now);
    }
    return message;
}

bool AmbientDockItem::showsSame(const AmbientDockItem& other) const {
    const auto sameMeeting = [&] {
        if (!item.meeting || !other.item.meeting) {
            return !item.meeting && !other.item.meeting;
        }
        return *item.meeting == *other.item.meeting;
    };
    return item.id == other.item.id && item.revision == other.item.revision && sameMeeting() &&
           message == other.message && isUnread == other.isUnread && fullTitle == other.fullTitle &&
           icon.symbolName == other.icon.symbolName && icon.text == other.icon.text &&
           icon.isRunning == other.icon.isRunning;
}

ItemFacts ItemFacts::of(const HomeModel& home, const HomeItem& item) {
    ItemFacts f{home, item};
    if (item.chatID) {
        f.summary = home.chat().summary(*item.chatID);
        f.thread = home.chat().thread(*item.chatID);
    }
    f.suggestion = home.suggestions().suggestion(item.id);
    f.running = home.isRunning(item, f.thread);
    // A chat item's id is its chat's.
    f.hasResult = home.hasResult(item, item.chatID == item.id ? f.suggestion
                                       : item.chatID ? home.suggestions().suggestion(*item.chatID)
                                                     : nullptr);
    f.latest = home.latestExecutionActivity(item);
    return f;
}

namespace {

bool unread(const ItemFacts& f) {
    return f.item.isUnread || (f.item.chatID && f.thread && f.thread->inputRequest.has_value());
}

// When a run ended, or began while it has not.
home::Instant runDate(const HomeExecutionActivity& activity) {
    const auto& execution = activity.execution;
    return execution && execution->completedAt ? home::homeDate(*execution->completedAt)
                                               : home::homeDate(activity.createdAt);
}

OverlayActivity activityOf(const ItemFacts& f) {
    const auto& item = f.item;
    if (!item.chatID) {
        return {};
    }
    auto activity = f.latest;
    if (activity && activity->isActive()) {
        return {std::move(activity), std::nullopt};
    }
    auto rows = f.home.chat().lastRows(*item.chatID, f.thread, f.summary);
    if (activity) {
        const chat::ChatDisplayRow* lastReply =
            !rows.empty() && !isUserMessage(rows.front()) ? &rows.front() : nullptr;
        if (!lastReply || lastReply->message) {
            const auto replyDate =
                lastReply ? home::homeDate(lastReply->createdAt) : home::distantPast();
            if (runDate(*activity) >= replyDate) {
                return {std::move(activity), std::nullopt};
            }
        }
    }
    // No run worth showing: the chat's last row, unless it is the user's own message.
    if (rows.empty() || isUserMessage(rows.back())) {
        return {};
    }
    return {std::nullopt, std::move(rows.back())};
}

// The line a card shows of the item's latest run or reply: as activityOf decides, but for a
// chat whose one row is its summary's last message that message is read in place.
std::string activityLine(const ItemFacts& f, bool finished) {
    const auto& item = f.item;
    const auto& chats = f.home.chat();
    const auto fallback = [&]() -> std::string {
        if (const auto* revision = latestSuggestionRevision(item); revision && revision->message) {
            return *revision->message;
        }
        return item.text;
    };
    if (!item.chatID || !chats.hasPlainRows(*item.chatID, f.thread)) {
        auto activity = activityOf(f);
        if (activity.reply && activity.reply->message) {
            return activity.reply->message->text;
        }
        if (!f.home.revisedSinceRun(item) && activity.execution) {
            return runLine(*activity.execution, finished);
        }
        return fallback();
    }
    const contracts::ChatMessage* last =
        f.summary && f.summary->lastMessage ? &*f.summary->lastMessage : nullptr;
    const bool lastIsUser = last && last->role == contracts::ChatRole::user;
    const HomeExecutionActivity* run = f.latest ? &*f.latest : nullptr;
    // The run gives way to a later reply; with neither, the last row unless it is the user's.
    if (run && !run->isActive() && last && !lastIsUser &&
        runDate(*run) < home::homeDate(last->createdAt)) {
        run = nullptr;
    }
    if (!run && last && !lastIsUser) {
        return last->text;
    }
    if (run && !f.home.revisedSinceRun(item)) {
        return runLine(*run, finished);
    }
    return fallback();
}

AmbientDockItem itemOf(const ItemFacts& f) {
    const auto& home = f.home;
    const auto& item = f.item;
    const auto& chats = home.chat();
    const contracts::ChatSummary* summary = f.summary;
    const auto* revision = latestSuggestionRevision(item);
    const auto& thread = f.thread;
    const bool running = f.running;

    AmbientDockItem out;
    bool needsInput = false;
    bool busy = false;
    std::optional<std::string> finished;
    bool finishedKnown = false;
    if (thread && thread->inputRequest) {
        out.message = thread->inputRequest->question;
        needsInput = true;
        busy = running;
    } else if (running) {
        busy = true;
    } else {
        finished = home.finishedTitle(item);
        finishedKnown = true;
        out.message = activityLine(f, finished.has_value());
    }
    const bool loading = item.awaitsLabel && chats.isRunning(item.chatID.value_or(item.id));

    out.icon.symbolName = home.historySymbol(item, f.hasResult, f.summary);
    out.icon.text = needsInput ? "Needs input" : loading ? "Loading\u2026" : item.historyTitle();
    out.icon.isRunning = busy;
    out.isUnread = unread(f);
    if (!finishedKnown) {
        finished = home.finishedTitle(item);
    }
    if (finished) {
        out.fullTitle = std::move(finished);
    } else if (revision && revision->title) {
        out.fullTitle = revision->title;
    } else if (summary) {
        out.fullTitle = home::InSituSelection::shownTitle(*summary);
    } else if (thread && thread->inputRequest) {
        out.fullTitle = item.historyTitle();
    }
    out.item = item;
    return out;
}

} // namespace

bool isUnread(const HomeModel& home, const HomeItem& item) {
    if (item.isUnread) {
        return true;
    }
    if (!item.chatID) {
        return false;
    }
    const auto thread = home.chat().thread(*item.chatID);
    return thread && thread->inputRequest.has_value();
}

OverlayActivity overlayActivity(const HomeModel& home, const HomeItem& item) {
    return activityOf(ItemFacts::of(home, item));
}

AmbientDockItem overlayItem(const HomeModel& home, const HomeItem& item) {
    return itemOf(ItemFacts::of(home, item));
}

DockEntry dockEntry(const HomeModel& home, const HomeItem& item,
                    std::optional<std::string> dismissedVersion,
                    std::optional<home::Instant> ageCutoff) {
    const auto facts = ItemFacts::of(home, item);
    return {itemOf(facts), PillState::of(facts, std::move(dismissedVersion), ageCutoff)};
}

} // namespace torvane::overlays

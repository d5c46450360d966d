#pragma once
// A Home item as the dock's rows, the overlay cards and the Home log's marks see it: its icon, its
// message, whether it is unread and its full title (`AmbientDockItem`), built from the chat, run,
// suggestion and Home models, which are only read. Also which of an item's latest run and latest
// reply a card shows. The item's pill state lives beside it (PillState.h).
//
// GUI thread only.

#include "Torvane/chat/ChatRows.h"
#include "Torvane/home/data/HomeExecutionActivity.h"
#include "Torvane/home/data/HomeItem.h"
#include "Torvane/overlays/dock/PillState.h"
#include "Torvane/overlays/pointer/CursorIconParameters.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace torvane::home {
class HomeModel;
}

namespace torvane::overlays {

struct AmbientDockItem {
    // The Home item and its icon.
    home::HomeItem item;
    CursorIconParameters icon;
    // The line of the row and the card: a question, the latest reply, the run's line, the
    // suggestion's message or the item's text; empty while the item runs without a question.
    std::string message;
    bool isUnread = false;
    // The title shown in full; without one a card shows the icon's text.
    std::optional<std::string> fullTitle;

    const std::string& id() const { return item.id; }
    const chat::OptionalText& chatID() const { return item.chatID; }
    const std::string& title() const { return icon.text; }
    bool isRunningResult() const { return icon.isRunning; }
    const home::Meeting* meeting() const { return item.meeting.get(); }
    // Only a suggestion snapshot that says so makes a morning brief.
    bool isMorningBrief() const {
        return item.suggestion && item.suggestion->morningBrief.value_or(false);
    }
    std::string_view accessibilityValue() const { return isUnread ? "Chat, unread" : "Chat, read"; }
    // A rebuilt row would look the same on the rail.
    bool showsSame(const AmbientDockItem& other) const;
    const std::string& detailTitle() const { return fullTitle ? *fullTitle : icon.text; }
    // The text of the item's card: the message with what the item's latest suggestion is
    // grounded on and when, while the message is that suggestion's; else the message.
    std::string detailMessage(home::Instant now) const;
};

// The row that takes over when the row at `index` leaves: the next one, else the previous one,
// else none. `index` may be the size (the last row).
template <class T>
std::optional<T> neighbor(const std::vector<T>& items, std::size_t index) {
    if (index + 1 < items.size()) {
        return items[index + 1];
    }
    if (index >= 1 && index - 1 < items.size()) {
        return items[index - 1];
    }
    return std::nullopt;
}

// The item has news: its own unread flag, or its chat's agent waits for an answer.
bool isUnread(const home::HomeModel& home, const home::HomeItem& item);

// What a card shows of an item's activity: its latest run, or the chat's latest reply; at most
// one of the two.
struct OverlayActivity {
    std::optional<home::HomeExecutionActivity> execution;
    std::optional<chat::ChatDisplayRow> reply;
};
OverlayActivity overlayActivity(const home::HomeModel& home, const home::HomeItem& item);

// The item's dock record.
AmbientDockItem overlayItem(const home::HomeModel& home, const home::HomeItem& item);

// Both records of an item, which the dock builds for each of its items on every refresh: the
// models are read once for the two.
struct DockEntry {
    AmbientDockItem item;
    PillState state;
};
DockEntry dockEntry(const home::HomeModel& home, const home::HomeItem& item,
                    std::optional<std::string> dismissedVersion = std::nullopt,
                    std::optional<home::Instant> ageCutoff = std::nullopt);

} // namespace torvane::overlays

#pragma once
// The small rules every line of the Home log shares: the one record of what a log card shows
// (`HomeLogRowShows`) and how it is filled, whether an item is open in the thread pane or drawn
// as inactive, the morning brief, who said a log line, which chats wait on the person, and the
// suggestion of an item while the person can still act on it.
//
// The log reads a few things the Home model does not hold: the folder organisation, the detail
// message of an item's dock card and whether an item counts as unread as the dock sees it. They
// reach the rules through `HomeLogSources`, whose empty members give nothing (the item's own
// unread flag) until the session installs them: the dock's view of an item comes from the
// overlays area, which the Home does not link, through the one installer every log and message
// strip applies to its sources when it is given its Home model. Suggestions come from the Home
// model's feed: looked up by id, their button drawn from its action state and access prompt, run,
// answered and closed through it.
//
// GUI thread only.

#include "Torvane/chat/SharedText.h"
#include "Torvane/contracts/SuggestionRecords.h"
#include "Torvane/core/AppTask.h"
#include "Torvane/home/data/HomeItem.h"
#include "Torvane/home/data/HomeLogWords.h"
#include "Torvane/home/folders/FolderRecords.h"
#include "Torvane/home/log/HomeLogLayout.h"

#include <functional>
#include <optional>
#include <string>

namespace torvane::home {

class HomeModel;
class HomeOrganization;

struct HomeLogSources {
    // The folder organisation; none keeps the folder slot off.
    const HomeOrganization* folders = nullptr;
    // The detail message of the item's card in the dock; empty when there is none.
    std::function<std::string(const HomeItem&)> dockDetail;
    // The item has news: its own flag, or the agent of its chat waits for an answer.
    std::function<bool(const HomeItem&)> isUnread;
    // The dock's side of the card's "Dismiss thread": the version hiding the item from the rail
    // would remember (none: nothing to hide) and whether its suggestion is too busy to reject;
    // and the hiding itself. None while there is no dock: the card offers archiving instead.
    struct RailDismissal {
        std::optional<std::string> version;
        bool isBusy = false;
    };
    std::function<RailDismissal(const HomeItem&)> railDismissal;
    std::function<void(const HomeItem&, const std::string& version)> hideActivity;

    // Fills the dock's members for a Home model; set once by the session, none until then.
    using Installer = std::function<void(HomeLogSources&, HomeModel&)>;
    static Installer& installer();
    // Applies the installer, when there is one.
    void install(HomeModel& model);
};

// Everything a log card shows for an item; compared member by member, so a row whose record did
// not change is not drawn again. It keeps what the card draws, not the records it is drawn from
// (the meeting, the suggestion, the proposed folder): the log holds one for each of its rows.
struct HomeLogRowShows {
    std::int64_t revision = 0;
    // The card's opacity: dimmed once read.
    double dimming = 1;
    // The hover icons the item's suggestion gives the card.
    int iconCount = 0;
    bool isMorningBrief = false;
    bool isUnread = false;
    bool isOpen = false;
    bool isInactive = false;
    bool isRunning = false;
    bool isSaved = false;
    // Beside the other flags, where it takes no room of its own.
    bool threadPaneShows = false;
    std::string symbol;
    // Most often the item's own title, which this shares with it rather than copies, so that the
    // log does not hold every chat's title a second time. The message is most often the dock's
    // detail line, the row's own text, which is smaller held in place.
    chat::SharedText title;
    std::string message;
    // The folder proposed for the chat; empty for none.
    std::string suggestedFolderID;

    friend bool operator==(const HomeLogRowShows&, const HomeLogRowShows&) = default;
};

namespace HomeLogRules {

// The item carries a suggestion snapshot flagged as the morning brief; an absent flag is no.
bool isMorningBrief(const HomeItem& item);

// What the whole list's cards share: the open item and whether the pane shows anything.
struct Pane {
    std::optional<HomeItem> open;
    bool threadPaneShows = false;
    static Pane of(HomeModel& model, const HomeLogSources& sources);
};

// What the item's card shows, worked out afresh.
HomeLogRowShows shows(HomeModel& model, const HomeItem& item, const HomeLogSources& sources = {});
HomeLogRowShows shows(const HomeModel& model, const HomeItem& item, const HomeLogSources& sources,
                      const Pane& pane);

// The item is the one the open thread pane shows, by id or by chat.
bool isOpen(HomeModel& model, const HomeItem& item);
bool isOpen(const Pane& pane, const HomeItem& item);

// Archived and idle, or a suggestion turned down or run out that has no run going or result.
bool isInactive(const HomeModel& model, const HomeItem& item);

// The chat's thread waits for the person's answer.
bool waitsOnPerson(const HomeModel& model, const HomeItem& item);

// The item's suggestion while it can be acted on: it can run, or it is a scheduled suggestion
// that can still be dismissed.
std::optional<contracts::Suggestion> actionableSuggestion(const HomeModel& model,
                                                          const HomeItem& item);

// The glyph in front of a log line: the person's own acts (and a line without a kind) show the
// person; the agent's lines show the item's state, "circle.fill" while it runs.
std::string whoSymbol(const HomeModel& model, const HomeItem& item,
                      const std::optional<HomeEcho>& echo);

} // namespace HomeLogRules

} // namespace torvane::home

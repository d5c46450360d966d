#include "Torvane/home/log/HomeLogRules.h"

#include "Torvane/home/data/HomeModel.h"
#include "Torvane/home/folders/HomeOrganization.h"

namespace torvane::home {

HomeLogSources::Installer& HomeLogSources::installer() {
    static Installer installed;
    return installed;
}

void HomeLogSources::install(HomeModel& model) {
    if (const auto& fill = installer()) {
        fill(*this, model);
    }
}

} // namespace torvane::home

namespace torvane::home::HomeLogRules {

using contracts::SuggestionPhase;

bool isMorningBrief(const HomeItem& item) {
    return item.suggestion && item.suggestion->morningBrief.value_or(false);
}

Pane Pane::of(HomeModel& model, const HomeLogSources& /*sources*/) {
    Pane pane;
    if (model.showsThread()) {
        pane.open = model.selected();
    }
    // A just-in-time suggestion previewed in the pane counts as something shown.
    const bool previewing = model.justInTimeWatcher().previewed().has_value();
    pane.threadPaneShows = (model.selectedID().has_value() || previewing) && model.showsThread();
    return pane;
}

HomeLogRowShows shows(HomeModel& model, const HomeItem& item, const HomeLogSources& sources) {
    return shows(model, item, sources, Pane::of(model, sources));
}

HomeLogRowShows shows(const HomeModel& model, const HomeItem& item, const HomeLogSources& sources,
                      const Pane& pane) {
    HomeLogRowShows s;
    s.revision = item.revision;
    s.isMorningBrief = isMorningBrief(item);
    s.isUnread = sources.isUnread ? sources.isUnread(item) : item.isUnread;
    s.dimming = HomeLogType::readDimming(
        s.isUnread, item.meeting ? std::optional<Meeting>(*item.meeting) : std::nullopt);
    s.isOpen = isOpen(pane, item);
    s.isInactive = isInactive(model, item);
    s.isRunning = model.isRunning(item);
    s.isSaved = item.chatID && model.chat().isSaved(*item.chatID);
    s.symbol = s.isRunning ? "circle" : model.historySymbol(item);
    // The item's own title is shared with it rather than copied.
    auto title = model.logTitle(item);
    s.title = title == item.title.str() ? item.title : chat::SharedText(std::move(title));
    auto detail = sources.dockDetail ? sources.dockDetail(item) : std::string();
    if (!detail.empty()) {
        s.message = std::move(detail);
    } else {
        // A meeting's summary comes first once the meetings model hands summaries over.
        s.message = item.text.str();
    }
    s.iconCount = HomeActionIcons::count(actionableSuggestion(model, item));
    if (sources.folders && item.chatID) {
        const auto* folders = sources.folders;
        // One look at the filing: a filed chat has no proposal.
        if (const auto* proposed =
                folders
                    ->folderSlot(*item.chatID,
                                 std::chrono::time_point_cast<identity::TimePoint::duration>(
                                     item.historyDate),
                                 folders->now())
                    .suggested) {
            s.suggestedFolderID = proposed->id;
        }
    }
    s.threadPaneShows = pane.threadPaneShows;
    return s;
}

bool isOpen(HomeModel& model, const HomeItem& item) {
    return isOpen(Pane::of(model, {}), item);
}

bool isOpen(const Pane& pane, const HomeItem& item) {
    const auto& selected = pane.open;
    if (!selected) {
        return false;
    }
    if (selected->id == item.id) {
        return true;
    }
    return selected->chatID && item.chatID && *selected->chatID == *item.chatID;
}

bool isInactive(const HomeModel& model, const HomeItem& item) {
    if (item.chatID && model.chat().isHidden(*item.chatID)) {
        return !model.isRunning(item);
    }
    const auto* s = model.suggestion(item.id);
    if (!s) {
        return false;
    }
    if (model.isRunning(item) || model.hasResult(item)) {
        return false;
    }
    return s->state.phase == SuggestionPhase::expired ||
           s->state.phase == SuggestionPhase::rejected;
}

bool waitsOnPerson(const HomeModel& model, const HomeItem& item) {
    if (!item.chatID) {
        return false;
    }
    const auto thread = model.chat().thread(*item.chatID);
    return thread && thread->inputRequest.has_value();
}

std::optional<contracts::Suggestion> actionableSuggestion(const HomeModel& model,
                                                          const HomeItem& item) {
    const auto thread = model.chat().thread(item.id);
    if (!thread || thread->kind != contracts::ThreadKind::suggestion) {
        return std::nullopt;
    }
    const auto* s = model.suggestion(item.id);
    if (!s) {
        return std::nullopt;
    }
    if (s->state.canRun) {
        return *s;
    }
    if (s->state.close == contracts::SuggestionClose::reject && item.showAt) {
        return *s;
    }
    return std::nullopt;
}

std::string whoSymbol(const HomeModel& model, const HomeItem& item,
                      const std::optional<HomeEcho>& echo) {
    if (!echo || echo->isYours()) {
        return "person.fill";
    }
    // The agent's line shows the item's state as its card in the dock draws it; until the dock
    // exists that is the log's own symbol.
    return model.isRunning(item) ? "circle.fill" : model.historySymbol(item);
}

} // namespace torvane::home::HomeLogRules

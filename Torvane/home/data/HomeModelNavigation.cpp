// The Home's search (the host's matches after a pause in typing, the local matching off the GUI
// thread) and its selection, navigation and thread pane.

#include "Torvane/home/data/HomeModel.h"
#include "Torvane/runtime/TimerWait.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QThreadPool>

namespace torvane::home {

// ---- search ------------------------------------------------------------------------------------

void HomeModel::setSearchText(std::string text) {
    if (searchText_ == text) {
        return;
    }
    searchText_ = std::move(text);
    emit searchTextChanged();
    if (!searchText_.empty()) {
        leaveDock();
    }
    // The host is asked once typing pauses; every keystroke starts the pause again, and a
    // search already under way learns from the generation that it is no longer the latest.
    const auto generation = ++searchGeneration_;
    if (searchTimer_) {
        deps_.timers->cancel(*searchTimer_);
        searchTimer_.reset();
    }
    if (searchText_.empty()) {
        setChatMatches({});
    } else {
        std::weak_ptr<bool> alive = alive_;
        searchTimer_ = deps_.timers->start(searchPause, [this, alive, generation] {
            if (alive.expired() || generation != searchGeneration_) {
                return;
            }
            searchTimer_.reset();
            search(searchText_, generation, epoch_);
        });
    }
    searchItems();
}

identity::AppTask<void> HomeModel::search(std::string query, std::int64_t generation,
                                          std::int64_t epoch) {
    QPointer<HomeModel> self(this);
    std::optional<std::set<std::string>> matches;
    try {
        auto searching = chat_.search(query);
        const auto ids = co_await searching;
        matches.emplace(ids.begin(), ids.end());
    } catch (const identity::TaskCancelled&) {
        co_return;
    } catch (...) {
    }
    if (!self || epoch != epoch_ || generation != searchGeneration_) {
        co_return;
    }
    if (!matches) {
        // A failed search leaves the items' own matches standing.
        setChatMatches({});
    } else if (query == searchText_) {
        setChatMatches(std::move(*matches));
    }
}

void HomeModel::setChatMatches(std::set<std::string> matches) {
    if (chatMatches_ == matches) {
        return;
    }
    chatMatches_ = std::move(matches);
    emit chatMatchesChanged();
    searchItems();
}

void HomeModel::searchItems() {
    const auto query = trimmed(searchText_);
    const auto sequence = ++matchSequence_;
    if (query.empty()) {
        show(HomeSearch{}, sequence);
        return;
    }
    QPointer<HomeModel> self(this);
    deps_.runMatching([self, sequence, query, chatMatches = chatMatches_, items = items(),
                       thread = &lastMatchThread_, alive = std::weak_ptr<bool>(alive_)]() mutable {
        auto result = HomeSearch::matching(query, chatMatches, items);
        if (auto held = alive.lock()) {
            thread->store(QThread::currentThreadId());
        }
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, sequence, result = std::move(result)]() mutable {
                if (self) {
                    self->show(std::move(result), sequence);
                }
            },
            Qt::QueuedConnection);
    });
}

void HomeModel::show(HomeSearch search, std::uint64_t sequence) {
    // Matches finish in any order: one started before the shown one is older, whatever its
    // query, and never replaces it.
    if (sequence < shownSequence_ || search.query != trimmed(searchText_)) {
        return;
    }
    shownSequence_ = sequence;
    if (shownSearch_ == search) {
        return;
    }
    shownSearch_ = std::move(search);
    emit shownSearchChanged();
    refresh();
}

bool HomeModel::isNarrowing() const {
    if (!shownSearch_.query.empty() || filters_.results) {
        return true;
    }
    return folders.narrows && folders.narrows();
}

std::function<bool(const HomeItem&)> HomeModel::narrowedMatch() const {
    return [folders = folders, search = shownSearch_](const HomeItem& item) {
        if (folders.enabled && folders.enabled() && folders.includes && !folders.includes(item)) {
            return false;
        }
        return search.query.empty() || search.matches.contains(item.id);
    };
}

// ---- selection ---------------------------------------------------------------------------------

std::optional<HomeItem> HomeModel::selected() {
    std::optional<std::string> resolved = selectedID_;
    if (selectedID_) {
        if (const auto joined = chat_.joined().find(*selectedID_); joined != chat_.joined().end()) {
            resolved = joined->second;
        }
    }
    const auto& all = items();
    if (cachedSelected_ && cachedSelected_->generation == itemsGeneration_ &&
        cachedSelected_->id == resolved) {
        return cachedSelected_->item;
    }
    std::optional<HomeItem> result;
    if (resolved) {
        const auto found = std::find_if(all.begin(), all.end(),
                                        [&](const HomeItem& i) { return i.id == *resolved; });
        if (found != all.end()) {
            if (found->chatID) {
                result = *std::find_if(all.begin(), all.end(), [&](const HomeItem& i) {
                    return i.chatID == found->chatID;
                });
            } else {
                result = *found;
            }
        }
    }
    cachedSelected_ = CachedSelected{itemsGeneration_, resolved, result};
    return result;
}

bool HomeModel::selectedJoined() const {
    return selectedID_ && chat_.joined().contains(*selectedID_);
}

bool HomeModel::threadPaneShows() {
    return showsThread_ && (selected().has_value() || justInTimeWatcher_->previewed().has_value());
}

void HomeModel::setShowsDock(bool shows) {
    if (showsDock_ != shows) {
        showsDock_ = shows;
        emit showsDockChanged();
    }
}

bool HomeModel::showsDockPage() const {
    return showsDock_ && folders.enabled && folders.enabled();
}

void HomeModel::leaveDock() {
    if (showsDockPage()) {
        setShowsDock(false);
    }
}

void HomeModel::setSelectedID(std::optional<std::string> id) {
    if (selectedID_ != id) {
        selectedID_ = std::move(id);
        emit selectedIDChanged();
    }
}

void HomeModel::setShowsThread(bool shows) {
    if (showsThread_ != shows) {
        showsThread_ = shows;
        emit showsThreadChanged();
    }
}

void HomeModel::setChatEntryID(std::optional<std::string> id) {
    if (chatEntryID_ != id) {
        chatEntryID_ = std::move(id);
        emit chatEntryIDChanged();
    }
}

void HomeModel::setActivityExpansionRequest(std::optional<QUuid> request) {
    if (activityExpansionRequest_ != request) {
        activityExpansionRequest_ = request;
        emit activityExpansionRequestChanged();
    }
}

void HomeModel::postNavigation(std::optional<std::string> target) {
    navigationTargetID_ = std::move(target);
    navigationRequest_ = QUuid::createUuid();
    emit navigationRequestChanged();
}

void HomeModel::navigationDone() {
    navigationTargetID_.reset();
    if (navigationRequest_) {
        navigationRequest_.reset();
        emit navigationRequestChanged();
    }
}

void HomeModel::setWalkthroughThreadID(std::optional<std::string> id) {
    if (walkthroughThreadID_ != id) {
        walkthroughThreadID_ = std::move(id);
        emit walkthroughThreadIDChanged();
    }
}

void HomeModel::setThreadExpanded(const std::string& id, bool expanded) {
    const bool changed = expanded ? threadExpandedSuggestions_.insert(id).second
                                  : threadExpandedSuggestions_.erase(id) > 0;
    if (changed) {
        emit threadExpandedSuggestionsChanged();
    }
}

void HomeModel::focus(HomeFocus::Box box) {
    focused_ = HomeFocus{box, QUuid::createUuid()};
    emit focusedChanged();
}

void HomeModel::select(const HomeItem& item, std::optional<std::string> entryID) {
    // A selection ends the preview.
    justInTimeWatcher_->setPreviewing(std::nullopt);
    setActivityExpansionRequest(std::nullopt);
    setChatEntryID(std::move(entryID));
    setSelectedID(item.id);
    if (const auto resolved = selected()) {
        setSelectedID(resolved->id);
    }
    if (item.chatID) {
        // Loads the thread's full record unless it is held; nobody waits for it.
        chat_.loadChat(*item.chatID, false);
    }
}

void HomeModel::openThread(const HomeItem& item, std::optional<std::string> entryID) {
    if (const auto* s = suggestion(item.id);
        s && (s->state.phase == contracts::SuggestionPhase::rejected ||
              s->state.phase == contracts::SuggestionPhase::expired)) {
        setThreadExpanded(item.id, true);
    }
    select(item, std::move(entryID));
    setShowsThread(true);
}

void HomeModel::openThreadOf(const QString& itemID) {
    const auto id = itemID.toStdString();
    const auto& all = items();
    const auto found =
        std::find_if(all.begin(), all.end(), [&](const HomeItem& i) { return i.id == id; });
    if (found != all.end()) {
        openThread(HomeItem(*found));
    }
}

void HomeModel::closeThread() {
    setActivityExpansionRequest(std::nullopt);
    setShowsThread(false);
    setSelectedID(std::nullopt);
    justInTimeWatcher_->setPreviewing(std::nullopt);
}

void HomeModel::preview(const contracts::JustInTimeSuggestion& suggestion) {
    setActivityExpansionRequest(std::nullopt);
    setSelectedID(std::nullopt);
    justInTimeWatcher_->setPreviewing(suggestion.id);
    setShowsThread(true);
}

identity::AppTask<std::optional<HomeModel::Engaged>>
HomeModel::engage(contracts::JustInTimeSuggestion suggestion) {
    QPointer<HomeModel> self(this);
    auto engaging = justInTimeWatcher_->engage(std::move(suggestion));
    const auto record = co_await engaging;
    if (!self || !record) {
        co_return std::nullopt;
    }
    auto waiting = self->waitForItem(record->id);
    auto item = co_await waiting;
    if (!self) {
        co_return std::nullopt;
    }
    if (!item) {
        self->closeThread();
        co_return std::nullopt;
    }
    self->navigate(*item);
    co_return Engaged{std::move(*item), *record};
}

void HomeModel::reveal(const HomeItem& item) {
    setSearchText("");
    if (folders.enabled && folders.enabled() && folders.includes && !folders.includes(item) &&
        folders.showAllChats) {
        folders.showAllChats();
    }
    if (isUpcoming(item)) {
        setShowing(List::scheduled);
    } else if (showing_ == List::scheduled) {
        setShowing(List::all);
    } else if (showing_ == List::saved && (!item.chatID || !chat_.isSaved(*item.chatID))) {
        setShowing(List::all);
    }
    auto f = filters_;
    switch (stateOf(item.id).value_or(HomeFilters::State::current)) {
    case HomeFilters::State::dismissed:
        f.dismissed = true;
        break;
    case HomeFilters::State::expired:
        f.expired = true;
        break;
    case HomeFilters::State::hidden:
        f.hidden = true;
        break;
    case HomeFilters::State::result:
        return;
    case HomeFilters::State::current:
        break;
    }
    f.results = false;
    setFilters(f);
}

void HomeModel::navigate(const HomeItem& item, std::optional<std::string> entryID,
                         bool expandActivity) {
    reveal(item);
    select(item, std::move(entryID));
    if (expandActivity) {
        setActivityExpansionRequest(QUuid::createUuid());
    }
    setShowsThread(true);
    navigationRequest_ = QUuid::createUuid();
    emit navigationRequestChanged();
}

void HomeModel::showInList(const HomeItem& item) {
    reveal(item);
    postNavigation(item.id);
}

std::optional<HomeItem> HomeModel::item(const std::string& chatID) {
    const auto& all = items();
    for (const auto& i : all) {
        if (i.id == chatID) {
            return i;
        }
    }
    for (const auto& i : all) {
        if (i.chatID == chatID) {
            return i;
        }
    }
    return std::nullopt;
}

identity::AppTask<std::optional<HomeItem>> HomeModel::waitForItem(std::string chatID) {
    for (int attempt = 0; attempt < itemAttempts; ++attempt) {
        if (auto found = item(chatID)) {
            co_return found;
        }
        auto waiting = sleep(itemPoll);
        co_await waiting;
    }
    co_return std::nullopt;
}

identity::AppTask<void> HomeModel::sleep(runtime::TimerSource::Duration delay) {
    runtime::TimerWait wait{waits_, delay};
    co_await wait;
}

} // namespace torvane::home

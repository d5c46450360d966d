#include "Torvane/home/data/HomeModel.h"

#include "Torvane/home/data/HomeThreadSource.h"

#include <QLoggingCategory>
#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <map>
#include <unordered_set>

Q_LOGGING_CATEGORY(lcHome, "torvane.home")

namespace torvane::home {

using contracts::ExecutionStatus;
using contracts::FluffyKind;
using contracts::SuggestionPhase;

namespace {

// A symbol's name as the rows hand it to the views: there are a few names, each made once and
// shared by every row that shows it rather than copied into each. GUI thread only.
QString symbolName(const std::string& name) {
    static std::map<std::string, QString, std::less<>> names;
    auto at = names.find(name);
    if (at == names.end()) {
        at = names.emplace(name, QString::fromStdString(name)).first;
    }
    return at->second;
}

} // namespace

std::string_view HomeModel::name(List list) {
    switch (list) {
    case List::all:
        return "all";
    case List::saved:
        return "saved";
    case List::scheduled:
        return "scheduled";
    }
    return "all";
}

std::optional<HomeModel::List> HomeModel::listNamed(std::string_view text) {
    for (auto list : {List::all, List::saved, List::scheduled}) {
        if (name(list) == text) {
            return list;
        }
    }
    return std::nullopt;
}

HomeModel::HomeModel(chat::ChatModel& chat, suggestions::SuggestionsModel& suggestions,
                     runs::ExecutionsModel& executions, identity::NativeAnalytics& analytics,
                     Dependencies dependencies, QObject* parent)
    : QObject(parent)
    , chat_(chat)
    , suggestions_(suggestions)
    , executions_(executions)
    , analytics_(analytics)
    , deps_(std::move(dependencies))
    , history_(new HomeItemsModel(this))
    , log_(new HomeItemsModel(this)) {
    if (!deps_.timers) {
        deps_.timers = std::make_shared<runtime::SystemTimerSource>();
    }
    waits_ = std::make_shared<runtime::ScopedTimerSource>(deps_.timers);
    // Empty hooks: idle until the session installs them.
    suggestions::JustInTimeWatcher::Dependencies watcher;
    watcher.timers = deps_.timers;
    watcher.windows = deps_.frontWindows;
    watcher.identify = deps_.identify;
    watcher.ownPID = deps_.ownPID;
    justInTimeWatcher_ = new suggestions::JustInTimeWatcher(std::move(watcher), this);
    for (auto signal : {&suggestions::JustInTimeWatcher::previewingChanged,
                        &suggestions::JustInTimeWatcher::suggestionsChanged}) {
        connect(justInTimeWatcher_, signal, this, &HomeModel::previewedChanged);
    }
    draftAttachments_ = new chat::ComposerAttachmentList(this);
    clock_ = new HomeClock(*deps_.clock, deps_.timers, this);
    if (!deps_.runMatching) {
        deps_.runMatching = [](std::function<void()> job) {
            QThreadPool::globalInstance()->start(std::move(job));
        };
    }
    history_->derive = [this](const HomeItem& item) { return derivedOf(item); };
    log_->derive = history_->derive;
    if (deps_.meetings) {
        // What `shown` reads changed: the lists are worked out anew from a fresh list.
        connect(deps_.meetings, &meetings::MeetingsModel::shownChanged, this, [this] {
            ++inputs_;
            refresh();
        });
    }
    // Every change of what the chat model shows raises its display version once per operation;
    // the runs' snapshot changes results and running states.
    connect(&chat_, &chat::ChatModel::displayVersionChanged, this, &HomeModel::refresh);
    connect(&chat_, &chat::ChatModel::joinedChanged, this, [this] { cachedSelected_.reset(); });
    connect(&executions_, &runs::ExecutionsModel::snapshotChanged, this, [this] {
        ++inputs_;
        readRunResults();
        refresh();
    });
    // Only a changed list reaches the lists: a snapshot whose suggestions are the same (its
    // counts, reasoning or prefill moved on) leaves them as they are.
    connect(&suggestions_, &suggestions::SuggestionsModel::listChanged, this, [this] {
        ++inputs_;
        refresh();
        emit suggestionsChanged();
    });
    connect(&suggestions_, &suggestions::SuggestionsModel::executionRequestsChanged, this, [this] {
        ++inputs_;
        refresh();
        emit runRequestsChanged();
    });
    connect(&suggestions_, &suggestions::SuggestionsModel::actionChanged, this,
            &HomeModel::suggestionActionsChanged);
    readRunResults();
    refresh();
    threads_ = new HomeThreadSource(*this, analytics_, deps_.timers, *deps_.clock, this);
}

HomeModel::~HomeModel() {
    *alive_ = false;
    waits_->end();
    if (searchTimer_) {
        deps_.timers->cancel(*searchTimer_);
    }
    if (undoTimer_) {
        deps_.timers->cancel(*undoTimer_);
    }
}

// ---- items -------------------------------------------------------------------------------------

void HomeModel::validateCaches() {
    const std::pair key{chat_.stateVersion(), inputs_};
    if (cacheKey_ == key) {
        return;
    }
    cacheKey_ = key;
    derived_.clear();
    states_.clear();
    ++derivedGeneration_;
    history_->derivedGeneration = derivedGeneration_;
    log_->derivedGeneration = derivedGeneration_;
}

const HomeItemsModel::Derived& HomeModel::derivedOf(const HomeItem& item) {
    validateCaches();
    return derived_.get(item, [&] { return derived(item); });
}

const HomeItemList& HomeModel::items() {
    const auto version = chat_.displayVersion();
    auto meetings = deps_.meetings ? deps_.meetings->shownList() : nullptr;
    if (cachedItems_ && cachedItems_->version == version && cachedItems_->meetings == meetings) {
        return *cachedItems_->value;
    }
    auto built =
        HomeItems::items(chat_.summaryList(), chat_.pending(), builtThreads_, &lastRebuilt_);
    // The items read here, the meetings and the held suggestions are the Home's own: they go
    // into a copy, so that the built list, which the build cache reuses, stays as built.
    std::vector<std::size_t> read;
    for (std::size_t i = 0; i < built->size(); ++i) {
        const auto& item = (*built)[i];
        if (item.isUnread && item.chatID && item.latestUpdateAt &&
            chat_.isLocallyRead(*item.chatID, *item.latestUpdateAt)) {
            read.push_back(i);
        }
    }
    const auto suggested = [](const HomeItem& item) { return item.suggestion.has_value(); };
    const bool drops = holdsSuggestions_ && std::any_of(built->begin(), built->end(), suggested);
    auto value = built;
    const bool hasMeetings = meetings && !meetings->empty();
    if (!hasMeetings) {
        meetingItems_.clear();
    }
    if (!read.empty() || hasMeetings || drops) {
        auto list = *built;
        for (const auto i : read) {
            auto copy = list[i];
            copy.isUnread = false;
            // Not the built item: its derived values are worked out again.
            copy.revision = 0;
            list.replace(i, std::move(copy));
        }
        if (hasMeetings) {
            list.reserve(list.size() + meetings->size());
            std::map<std::shared_ptr<const Meeting>, HomeItemList::Shared> kept;
            for (const auto& meeting : *meetings) {
                auto known = meetingItems_.find(meeting);
                auto item = known != meetingItems_.end()
                                ? std::move(known->second)
                                : std::make_shared<const HomeItem>(HomeItem::of(meeting));
                list.push_back(item);
                kept.emplace(meeting, std::move(item));
            }
            meetingItems_ = std::move(kept);
        }
        if (drops) {
            list.eraseIf(suggested);
        }
        value = std::make_shared<const HomeItemList>(std::move(list));
    }
    cachedItems_ = CachedItems{version, std::move(meetings), std::move(value)};
    ++itemsGeneration_;
    return *cachedItems_->value;
}

void HomeModel::setHoldsSuggestions(bool holds) {
    if (holdsSuggestions_ == holds) {
        return;
    }
    holdsSuggestions_ = holds;
    cachedItems_.reset();
    cachedLists_.reset();
    historyBuild_.reset();
    emit holdsSuggestionsChanged();
    refresh();
}

void HomeModel::reset() {
    cachedItems_.reset();
    cacheKey_.reset();
    validateCaches();
    builtThreads_.clear();
    cachedLists_.reset();
    historyBuild_.reset();
    ++epoch_;
    ++searchGeneration_;
    if (searchTimer_) {
        deps_.timers->cancel(*searchTimer_);
        searchTimer_.reset();
    }
    setSelectedID(std::nullopt);
    setShowsThread(false);
    if (navigationRequest_) {
        navigationRequest_.reset();
        emit navigationRequestChanged();
    }
    setSearchText("");
    setFilters({});
    setChatMatches({});
    setDraft("");
    if (!drafts_.empty()) {
        drafts_.clear();
        emit draftsChanged();
    }
    setDraftAttachments({});
    if (!replyAttachments_.empty()) {
        replyAttachments_.clear();
        emit draftsChanged();
    }
    editing_.clear();
    emit editingChanged();
    setChatEntryID(std::nullopt);
    setActivityExpansionRequest(std::nullopt);
    if (!threadExpandedSuggestions_.empty()) {
        threadExpandedSuggestions_.clear();
        emit threadExpandedSuggestionsChanged();
    }
    setIsLoading(false);
    // The previous user's undo offer and delete confirmation would act on their chat in the new
    // session: both go with the rest of the user's state.
    if (undoTimer_) {
        deps_.timers->cancel(*undoTimer_);
        undoTimer_.reset();
    }
    if (undo_) {
        undo_.reset();
        emit undoChanged();
    }
    setDeleting(std::nullopt);
    refresh();
}

std::optional<std::string> HomeModel::firstName() const {
    if (!personName) {
        return std::nullopt;
    }
    const auto name = personName();
    if (!name) {
        return std::nullopt;
    }
    const auto pieces = QString::fromStdString(*name).split(QChar(' '), Qt::SkipEmptyParts);
    if (pieces.isEmpty()) {
        return std::nullopt;
    }
    return pieces.front().toStdString();
}

bool HomeModel::isRunning(const HomeItem& item) const {
    if (item.meeting) {
        return item.meeting->isLive();
    }
    return isRunning(item, item.chatID ? chat_.thread(*item.chatID) : std::nullopt);
}

bool HomeModel::isRunning(const HomeItem& item,
                          const std::optional<contracts::ThreadState>& thread) const {
    if (item.meeting) {
        return item.meeting->isLive();
    }
    if (thread && thread->phase != contracts::ThreadPhase::idle) {
        return true;
    }
    if (const auto requested = requestedExecution(item); requested && requested->isActive()) {
        return true;
    }
    // The chat key is the chat id when there is one, whose thread is already read.
    if (item.chatID) {
        return chat_.isRunning(*item.chatID, thread);
    }
    return chat_.isRunning(item.id);
}

bool HomeModel::hasResult(const HomeItem& item) const {
    return hasResult(item, item.chatID ? suggestion(*item.chatID) : nullptr);
}

bool HomeModel::hasResult(const HomeItem& item, const contracts::Suggestion* s) const {
    for (const auto& e : item.entries) {
        if (e.kind == FluffyKind::execution && e.status == ExecutionStatus::succeeded &&
            e.resultKind) {
            return true;
        }
    }
    if (!item.chatID) {
        return false;
    }
    if (runResults_.contains(*item.chatID)) {
        return true;
    }
    return s && s->isDeliveredNote();
}

bool HomeModel::isSaved(const HomeItem& item) const {
    return item.chatID && chat_.isSaved(*item.chatID);
}

bool HomeModel::isHidden(const HomeItem& item) const {
    return item.chatID && chat_.isHidden(*item.chatID);
}

std::string HomeModel::historySymbol(const HomeItem& item) const {
    return historySymbol(item, hasResult(item),
                         item.chatID ? chat_.summary(*item.chatID) : nullptr);
}

std::string HomeModel::historySymbol(const HomeItem& item, bool hasResult,
                                     const contracts::ChatSummary* summary) const {
    if (hasResult) {
        return "circle.fill";
    }
    if (item.meeting) {
        return "waveform";
    }
    if (item.chatID) {
        const auto& id = *item.chatID;
        if (chat_.errors().contains(id)) {
            return "circle";
        }
        if (!chat_.unsent(id)) {
            if (chat_.failures().contains(id)) {
                return "circle";
            }
            if (chat_.hasStoppedTurns(id)) {
                const auto rows = chat_.rows(id);
                if (!rows.empty() && rows.back().isStopped) {
                    return "circle";
                }
            }
            if (summary && hasCompletedChatResponse(*summary)) {
                return "circle.fill";
            }
        }
    }
    return "circle";
}

void HomeModel::toggleSaved(const HomeItem& item) {
    if (item.chatID) {
        chat_.save(*item.chatID, !chat_.isSaved(*item.chatID));
    }
}

void HomeModel::markRead(const HomeItem& item, contracts::SuggestionSurface surface) {
    if (item.meeting && item.meeting->isUnread && deps_.meetings) {
        deps_.meetings->markRead(item.meeting->id);
    }
    if (item.isUnread && item.chatID && item.latestUpdateAt) {
        chat_.markRead(*item.chatID, *item.latestUpdateAt, surface);
    }
}

// ---- run activity ------------------------------------------------------------------------------

std::optional<HomeExecutionActivity> HomeModel::executionActivity(const contracts::RevisionEntry& e,
                                                                  const HomeItem& item) const {
    auto activity = HomeExecutionActivity::of(e);
    if (!activity) {
        return std::nullopt;
    }
    const auto key = chatKey(item);
    if (auto first = executions_.firstExecution(key); first && first->id == activity->id) {
        activity->execution = std::move(first);
    }
    if (activity->isActive()) {
        if (chat_.isStopped(key)) {
            activity->status = ExecutionStatus::cancelled;
            return activity;
        }
        const auto thread = chat_.thread(key);
        activity->needsInput = thread && thread->phase == contracts::ThreadPhase::needsInput;
        if (const auto p = chat_.progress().find(key); p != chat_.progress().end()) {
            activity->progress = p->second;
        }
        if (const auto a = chat_.activity().find(key);
            a != chat_.activity().end() && a->second.clientMessageId == activity->id) {
            activity->stream = a->second;
        }
    }
    return activity;
}

std::optional<HomeExecutionActivity> HomeModel::requestedExecution(const HomeItem& item) const {
    const auto& requests = suggestions_.executionRequests();
    const auto found = requests.find(item.id);
    if (found == requests.end()) {
        return std::nullopt;
    }
    const auto& r = found->second;
    return HomeExecutionActivity{.id = r.executionID(),
                                 .createdAt = r.createdAt,
                                 .label = item.historyTitle(),
                                 .status =
                                     r.error ? ExecutionStatus::failed : ExecutionStatus::pending,
                                 .error = r.error};
}

std::optional<HomeExecutionActivity>
HomeModel::latestExecutionActivity(const HomeItem& item) const {
    if (auto requested = requestedExecution(item)) {
        return requested;
    }
    for (auto e = item.entries.rbegin(); e != item.entries.rend(); ++e) {
        if (e->kind == FluffyKind::execution) {
            return executionActivity(*e, item);
        }
    }
    return std::nullopt;
}

// ---- lists and filters -------------------------------------------------------------------------

HomeModel::ListKey HomeModel::listKey() const {
    // The filters only choose among the states: a change of filters reuses the lists.
    return {chat_.displayVersion(), inputs_};
}

const HomeModel::Lists& HomeModel::lists() {
    const auto key = listKey();
    // The items first: reading them may drop the lists' cache (a change of what is held).
    items();
    const auto& source = cachedItems_->value;
    if (!cachedLists_ || !(cachedLists_->first == key) || cachedLists_->second.source != source) {
        cachedLists_.emplace(key, computeLists(source));
        ++listBuilds_;
    }
    return cachedLists_->second;
}

HomeModel::Lists HomeModel::computeLists(const SharedItems& source) {
    const auto& all = *source;
    std::unordered_set<std::string_view> rejected;
    std::unordered_set<std::string_view> expired;
    std::unordered_set<std::string_view> delivered;
    if (const auto* list = suggestions_.list()) {
        for (const auto& s : *list) {
            if (s.state.phase == SuggestionPhase::rejected) {
                rejected.insert(s.id);
            } else if (s.state.phase == SuggestionPhase::expired) {
                expired.insert(s.id);
            }
            if (s.isDeliveredNote()) {
                delivered.insert(s.id);
            }
        }
    }
    Lists out;
    out.source = source;
    out.stateAt.reserve(all.size());
    validateCaches();
    states_.beginPass();
    for (const auto& item : all) {
        const auto state = states_.get(item, [&] {
            bool result = false;
            for (const auto& e : item.entries) {
                if (e.kind == FluffyKind::execution && e.status == ExecutionStatus::succeeded &&
                    e.resultKind) {
                    result = true;
                    break;
                }
            }
            result = result || (item.chatID && (runResults_.contains(*item.chatID) ||
                                                delivered.contains(item.chatID->str())));
            return HomeFilters::state(isHidden(item), rejected.contains(item.id),
                                      expired.contains(item.id), isRunning(item), result);
        });
        out.stateAt.push_back(state);
        switch (state) {
        case HomeFilters::State::dismissed:
            ++out.counts.dismissed;
            break;
        case HomeFilters::State::expired:
            ++out.counts.expired;
            break;
        case HomeFilters::State::hidden:
            ++out.counts.hidden;
            break;
        case HomeFilters::State::result:
            ++out.counts.results;
            break;
        case HomeFilters::State::current:
            break;
        }
    }

    struct Entry {
        Instant date;
        const std::string* id;
        std::size_t index;
    };
    states_.endPass();

    std::vector<Entry> entries;
    entries.reserve(all.size());
    std::unordered_set<std::string_view> met;
    met.reserve(all.size());
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (all[i].chatID && met.insert(all[i].chatID->str()).second) {
            entries.push_back({all[i].historyDate, &all[i].chatID->str(), i});
        }
    }
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.date != b.date) {
            return a.date > b.date;
        }
        return *a.id > *b.id;
    });
    auto& history = out.history;
    history.reserve(entries.size());
    for (const auto& item : all) {
        if (!item.chatID && !item.meeting && chat_.isRunning(item.id)) {
            history.push_back(&item);
        }
    }
    for (const auto& e : entries) {
        history.push_back(&all[e.index]);
    }
    for (const auto& item : all) {
        if (!item.meeting) {
            continue;
        }
        const auto at = std::find_if(history.begin(), history.end(), [&](const HomeItem* h) {
            return h->historyDate < item.historyDate;
        });
        history.insert(at, &item);
    }
    return out;
}

const std::unordered_map<std::string_view, HomeFilters::State>& HomeModel::Lists::byID() const {
    if (!states) {
        auto& made = states.emplace();
        made.reserve(stateAt.size());
        for (std::size_t i = 0; i < stateAt.size(); ++i) {
            made.emplace((*source)[i].id, stateAt[i]);
        }
    }
    return *states;
}

const std::vector<const HomeItem*>& HomeModel::unfilteredHistory() {
    return lists().history;
}

HomeFilterCounts HomeModel::filterCounts() {
    return lists().counts;
}

std::optional<HomeFilters::State> HomeModel::stateOf(const std::string& itemID) {
    const auto& states = lists().byID();
    const auto found = states.find(itemID);
    return found == states.end() ? std::nullopt : std::optional(found->second);
}

HomeItemList HomeModel::passingFilters(const HomeItemList& given) {
    // By place for the items of the lists' source, so that no index of every item by its id is
    // made for them.
    auto passes = filterTest();
    HomeItemList out;
    out.reserve(given.size());
    for (std::size_t i = 0; i < given.size(); ++i) {
        if (passes(given[i])) {
            out.push_back(given.shared(i));
        }
    }
    return out;
}

std::function<bool(const HomeItem&)> HomeModel::filterTest() {
    // A reader walks the items in their order, so each item is found by its place in the lists'
    // source with a cursor that passes over the list once; an item not at a later place (one of
    // another list, or asked out of order) is found by its id from then on, and one the lists
    // lack passes.
    return [l = &lists(), filters = filters_, cursor = std::size_t(0),
            byID = false](const HomeItem& item) mutable {
        const auto& source = *l->source;
        for (auto at = cursor; !byID && at < source.size(); ++at) {
            if (&source[at] == &item) {
                cursor = at + 1;
                return filters.includes(l->stateAt[at]);
            }
        }
        byID = true;
        const auto& states = l->byID();
        const auto found = states.find(item.id);
        return found == states.end() || filters.includes(found->second);
    };
}

void HomeModel::setShowing(List list) {
    const bool changed = showing_ != list;
    showing_ = list;
    if (changed) {
        emit showingChanged();
    }
    if ((list == List::saved || list == List::scheduled) && folders.showAllChats) {
        folders.showAllChats();
    }
    leaveDock();
}

void HomeModel::setShowingQ(const QString& text) {
    if (const auto list = listNamed(text.toStdString())) {
        setShowing(*list);
    }
}

void HomeModel::setFilters(HomeFilters filters) {
    if (filters_ == filters) {
        return;
    }
    filters_ = filters;
    emit filtersChanged();
    leaveDock();
    refresh();
}

void HomeModel::setFilter(const QString& name, bool on) {
    auto f = filters_;
    if (name == QLatin1String("dismissed")) {
        f.dismissed = on;
    } else if (name == QLatin1String("expired")) {
        f.expired = on;
    } else if (name == QLatin1String("hidden")) {
        f.hidden = on;
    } else if (name == QLatin1String("results")) {
        f.results = on;
    }
    setFilters(f);
}

void HomeModel::setIsLoading(bool loading) {
    if (isLoading_ != loading) {
        isLoading_ = loading;
        emit isLoadingChanged();
    }
}

HomeItemsModel::Derived HomeModel::derived(const HomeItem& item) const {
    return {isRunning(item), symbolName(historySymbol(item)),
            QString::fromStdString(logTitle(item))};
}

void HomeModel::readRunResults() {
    runResults_.clear();
    if (const auto& snapshot = executions_.snapshot()) {
        for (const auto& e : snapshot->executions) {
            if (e.status == ExecutionStatus::succeeded && e.result) {
                runResults_.insert(e.chatId);
            }
        }
    }
}

void HomeModel::refreshFolders() {
    refresh();
}

void HomeModel::refresh() {
    items();
    if (itemsGeneration_ != itemsAnnounced_) {
        itemsAnnounced_ = itemsGeneration_;
        emit itemsChanged();
        searchItems();
    }
    const auto narrowed = narrowedMatch();
    const auto& l = lists();
    const auto& all = *l.source;
    // The rows' derived values depend on the items, the chats' state and the Home's inputs, but
    // not on the filters: a change of filters, or of a few items, reuses them.
    const bool inputsChanged = historyBuild_ != listBuilds_;
    validateCaches();
    if (inputsChanged) {
        // Kept only for the items the rows still show.
        derived_.beginPass();
    }
    std::vector<const HomeItem*> shown;
    shown.reserve(all.size());
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (filters_.includes(l.stateAt[i]) && narrowed(all[i])) {
            shown.push_back(&all[i]);
        }
    }
    log_->setRows(l.source, shown);
    if (inputsChanged) {
        if (historyRead_) {
            history_->setRows(l.source, l.history);
        }
        historyBuild_ = listBuilds_;
    }
    derived_.endPass();
}

HomeItemsModel* HomeModel::historyModel() {
    if (!historyRead_) {
        historyRead_ = true;
        const auto& l = lists();
        validateCaches();
        history_->setRows(l.source, l.history);
    }
    return history_;
}

} // namespace torvane::home

#include "moc_HomeModel.cpp" // NOLINT(bugprone-suspicious-include)

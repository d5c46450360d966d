#include "Torvane/overlays/dock/AmbientDockModel.h"

#include "Torvane/chat/ChatModel.h"
#include "Torvane/core/Clock.h"
#include "Torvane/core/UserDefaults.h"
#include "Torvane/home/data/HomeModel.h"
#include "Torvane/home/log/HomeLogDismissals.h"
#include "Torvane/identity/NativeAnalytics.h"
#include "Torvane/kit/KeyedRowsUpdate.h"
#include "Torvane/runs/ExecutionsModel.h"
#include "Torvane/suggestions/SuggestionsModel.h"

#include <QPointer>
#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace torvane::overlays {

using contracts::DockToggleTrigger;
using contracts::ExecutionStatus;
using contracts::OverlayDismissMethod;
using contracts::SuggestionClose;
using contracts::SuggestionKind;
using contracts::SuggestionSurface;
using contracts::ThreadKind;
using contracts::ThreadPhase;
using contracts::UIEventParameters;
using home::HomeItem;

namespace {

QString text(const std::optional<std::string>& value) {
    return value ? QString::fromStdString(*value) : QString();
}

const HomeItem* homeItemWithID(const home::HomeItemList& items, const std::string& id) {
    for (const auto& item : items) {
        if (item.id == id) {
            return &item;
        }
    }
    return nullptr;
}

// The Home log's items, newest first.
std::vector<const HomeItem*> historyOf(home::HomeModel& home) {
    return home.unfilteredHistory();
}

} // namespace

// One single-slot delay: starting it again cancels the one before; it counts as running from
// its start until it fires or is cancelled.
struct AmbientDockModel::Timer {
    explicit Timer(runtime::TimerSource& source)
        : source(source) {}
    ~Timer() { cancel(); }
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    void start(runtime::TimerSource::Duration delay, std::function<void()> fire) {
        cancel();
        const auto generation = ++started;
        id = source.start(delay, [this, generation, fire = std::move(fire)] {
            if (generation != started) {
                return;
            }
            id.reset();
            fire();
        });
    }
    void cancel() {
        if (id) {
            source.cancel(*id);
            id.reset();
        }
        ++started;
    }
    bool running() const { return id.has_value(); }

    runtime::TimerSource& source;
    std::optional<runtime::TimerSource::TimerId> id;
    std::uint64_t started = 0;
};

// ---- the rows ----

int AmbientDockItemList::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : count();
}

QVariant AmbientDockItemList::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= count()) {
        return {};
    }
    const auto& row = rows_[static_cast<std::size_t>(index.row())];
    const auto* meeting = row.meeting();
    switch (role) {
    case itemIDRole:
        return QString::fromStdString(row.id());
    case chatIDRole:
        return text(row.chatID());
    case Qt::DisplayRole:
    case titleRole:
        return QString::fromStdString(row.title());
    case detailTitleRole:
        return QString::fromStdString(row.detailTitle());
    case messageRole:
        return QString::fromStdString(row.message);
    case detailMessageRole:
        return QString::fromStdString(row.detailMessage(now_));
    case isUnreadRole:
        return row.isUnread;
    case isRunningResultRole:
        return row.isRunningResult();
    case symbolNameRole:
        return QString::fromStdString(row.icon.symbolName);
    case accessibilityValueRole:
        return QString::fromUtf8(row.accessibilityValue().data(),
                                 static_cast<qsizetype>(row.accessibilityValue().size()));
    case isMorningBriefRole:
        return row.isMorningBrief();
    case meetingIDRole:
        return meeting ? QString::fromStdString(meeting->id) : QString();
    case meetingIsLiveRole:
        return meeting && !meeting->endedAt && !meeting->isOffer;
    case meetingHasEndedRole:
        return meeting && meeting->endedAt.has_value();
    case meetingIsOfferRole:
        return meeting && meeting->isOffer;
    case readOpacityRole:
        if (row.isUnread || (meeting && (meeting->isOffer || !meeting->endedAt))) {
            return 1.0;
        }
        return 0.65;
    default:
        return {};
    }
}

QHash<int, QByteArray> AmbientDockItemList::roleNames() const {
    return {
        {itemIDRole, "itemID"},
        {chatIDRole, "chatID"},
        {titleRole, "title"},
        {detailTitleRole, "detailTitle"},
        {messageRole, "message"},
        {detailMessageRole, "detailMessage"},
        {isUnreadRole, "isUnread"},
        {isRunningResultRole, "isRunningResult"},
        {symbolNameRole, "symbolName"},
        {accessibilityValueRole, "accessibilityValue"},
        {isMorningBriefRole, "isMorningBrief"},
        {meetingIDRole, "meetingID"},
        {meetingIsLiveRole, "meetingIsLive"},
        {meetingHasEndedRole, "meetingHasEnded"},
        {meetingIsOfferRole, "meetingIsOffer"},
        {readOpacityRole, "readOpacity"},
    };
}

void AmbientDockItemList::assign(std::vector<AmbientDockItem> next, home::Instant now) {
    now_ = now;
    const auto before = rows_.size();
    struct Steps {
        AmbientDockItemList& m;
        void beginRemove(int first, int last) { m.beginRemoveRows({}, first, last); }
        void endRemove() { m.endRemoveRows(); }
        void beginMove(int from, int to) { m.beginMoveRows({}, from, from, {}, to); }
        void endMove() { m.endMoveRows(); }
        void beginInsert(int first, int last) { m.beginInsertRows({}, first, last); }
        void endInsert() { m.endInsertRows(); }
        void changed(int row) { emit m.dataChanged(m.index(row), m.index(row)); }
    } steps{*this};
    kit::updateKeyedRows(
        rows_, next, [](const AmbientDockItem& row) -> const std::string& { return row.id(); },
        steps,
        [](const AmbientDockItem& shown, const AmbientDockItem& row) {
            return shown.showsSame(row);
        });
    if (rows_.size() != before) {
        emit countChanged();
    }
}

// ---- construction ----

AmbientDockModel::AmbientDockModel(home::HomeModel& home, DockRecorder* meeting,
                                   Dependencies dependencies, QObject* parent)
    : HomeItemDetailHost(parent)
    , home_(home)
    , meeting_(meeting)
    , deps_(std::move(dependencies))
    , items_(new AmbientDockItemList(this)) {
    Q_ASSERT(deps_.dismissals && deps_.defaults && deps_.timers && deps_.clock);
    if (!deps_.minuteTimers) {
        deps_.minuteTimers = deps_.timers;
    }
    hoverExitTask_ = std::make_unique<Timer>(*deps_.timers);
    railExitCheck_ = std::make_unique<Timer>(*deps_.timers);
    leaveTask_ = std::make_unique<Timer>(*deps_.timers);
    foldedUnderPointer_ = std::make_unique<Timer>(*deps_.timers);
    minuteTask_ = std::make_unique<Timer>(*deps_.minuteTimers);

    if (const auto stored = deps_.defaults->string(ageLimitKey)) {
        ageLimit_ = PillState::ageLimitNamed(*stored).value_or(PillState::defaultAgeLimit);
    }
    labelFontSize_ = deps_.labelFontSize;
    ageCutoff_ = std::chrono::time_point_cast<std::chrono::microseconds>(deps_.clock->now()) -
                 PillState::interval(ageLimit_);
    refreshItems();
    observe();
    startMinuteTimer();
    observeLayout();
}

AmbientDockModel::~AmbientDockModel() {
    *alive_ = false;
}

const std::map<std::string, std::string>& AmbientDockModel::dismissedResultVersions() const {
    return deps_.dismissals->versions();
}

void AmbientDockModel::observe() {
    // Every value the rows depend on schedules one rebuild for the turn.
    const auto rebuild = [this] { scheduleRefresh(); };
    connect(&home_, &home::HomeModel::itemsChanged, this, rebuild);
    connect(&home_, &home::HomeModel::suggestionsChanged, this, rebuild);
    connect(&home_, &home::HomeModel::runRequestsChanged, this, rebuild);
    auto& chat = home_.chat();
    connect(&chat, &chat::ChatModel::summariesChanged, this, rebuild);
    connect(&chat, &chat::ChatModel::threadsChanged, this, rebuild);
    connect(&chat, &chat::ChatModel::sendsChanged, this, rebuild);
    connect(&chat, &chat::ChatModel::stoppingChanged, this, rebuild);
    connect(&home_.suggestions(), &suggestions::SuggestionsModel::listChanged, this, rebuild);
    connect(&home_.suggestions(), &suggestions::SuggestionsModel::executionRequestsChanged, this,
            rebuild);
    connect(&home_.executions(), &runs::ExecutionsModel::snapshotChanged, this, rebuild);
    const auto running = [this] { scheduleRunningRefresh(); };
    connect(&chat, &chat::ChatModel::progressChanged, this, running);
    connect(&chat, &chat::ChatModel::activityChanged, this, running);
    connect(&chat, &chat::ChatModel::failuresChanged, this, running);
}

void AmbientDockModel::scheduleRefresh() {
    if (refreshScheduled_) {
        return;
    }
    refreshScheduled_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            refreshScheduled_ = false;
            refreshItems();
        },
        Qt::QueuedConnection);
}

void AmbientDockModel::scheduleRunningRefresh() {
    if (runningRefreshScheduled_) {
        return;
    }
    runningRefreshScheduled_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            runningRefreshScheduled_ = false;
            refreshRunning();
        },
        Qt::QueuedConnection);
}

void AmbientDockModel::startMinuteTimer() {
    minuteTask_->start(minute, [this] {
        advanceAgeCutoff();
        startMinuteTimer();
    });
}

void AmbientDockModel::advanceAgeCutoff() {
    if (pinnedItemID_ || hoveredItemID_) {
        return;
    }
    ageCutoff_ = std::chrono::time_point_cast<std::chrono::microseconds>(deps_.clock->now()) -
                 PillState::interval(ageLimit_);
    refreshItems();
}

// ---- state ----

void AmbientDockModel::setAgeLimit(PillState::AgeLimit limit) {
    const bool changed = limit != ageLimit_;
    ageLimit_ = limit;
    deps_.defaults->set(ageLimitKey, std::string(PillState::rawValue(limit)));
    ageCutoff_ = std::chrono::time_point_cast<std::chrono::microseconds>(deps_.clock->now()) -
                 PillState::interval(limit);
    if (changed) {
        emit ageLimitChanged();
    }
    refreshItems();
}

QString AmbientDockModel::ageLimitName() const {
    const auto raw = PillState::rawValue(ageLimit_);
    return QString::fromLatin1(raw.data(), static_cast<qsizetype>(raw.size()));
}

void AmbientDockModel::setAgeLimitName(const QString& name) {
    if (const auto limit = PillState::ageLimitNamed(name.toStdString())) {
        setAgeLimit(*limit);
    }
}

void AmbientDockModel::setLabelFontSize(double size) {
    if (size == labelFontSize_ || !(size > 0)) {
        return;
    }
    labelFontSize_ = size;
    emit labelFontSizeChanged();
}

double AmbientDockModel::rowHeight() const {
    return dockRowHeight(labelFontSize_);
}

void AmbientDockModel::setRepositioning(bool value) {
    if (value == isRepositioning_) {
        return;
    }
    isRepositioning_ = value;
    emit isRepositioningChanged();
    if (value) {
        closeOpenItem(OverlayOutcome::other);
    }
}

void AmbientDockModel::setLifted(bool value) {
    if (value != isLifted_) {
        isLifted_ = value;
        emit isLiftedChanged();
    }
}

void AmbientDockModel::setPlacementLocked(bool value) {
    if (value != isPlacementLocked_) {
        isPlacementLocked_ = value;
        emit isPlacementLockedChanged();
    }
}

void AmbientDockModel::setCardHovered(bool value) {
    if (value != isCardHovered_) {
        isCardHovered_ = value;
        emit isCardHoveredChanged();
    }
}

void AmbientDockModel::setCardAway(bool value) {
    if (value != isCardAway_) {
        isCardAway_ = value;
        emit isCardAwayChanged();
    }
}

void AmbientDockModel::setRailHomeFirst(bool value) {
    if (value != railHomeFirst_) {
        railHomeFirst_ = value;
        emit railHomeFirstChanged();
    }
}

void AmbientDockModel::setWalkthroughItemID(std::optional<std::string> id) {
    const bool changed = id != walkthroughItemID_;
    walkthroughItemID_ = std::move(id);
    refreshItems();
    updateMetrics();
    if (changed) {
        emit walkthroughItemIDChanged();
    }
}

int AmbientDockModel::rowOf(const QString& itemID) const {
    const auto id = itemID.toStdString();
    const auto& rows = items();
    const auto found = std::find_if(rows.begin(), rows.end(),
                                    [&](const AmbientDockItem& row) { return row.id() == id; });
    return found == rows.end() ? -1 : static_cast<int>(found - rows.begin());
}

QString AmbientDockModel::walkthroughItemIDText() const {
    return walkthroughItemID_ ? QString::fromStdString(*walkthroughItemID_) : QString();
}

void AmbientDockModel::setHoveredItemID(std::optional<std::string> id) {
    if (id != hoveredItemID_) {
        hoveredItemID_ = std::move(id);
        emit hoveredItemIDChanged();
    }
}

void AmbientDockModel::setPinnedItemID(std::optional<std::string> id) {
    if (id != pinnedItemID_) {
        pinnedItemID_ = std::move(id);
        emit pinnedItemIDChanged();
    }
}

void AmbientDockModel::setDismissalError(std::optional<std::string> error) {
    if (error != dismissalError_) {
        dismissalError_ = std::move(error);
        emit dismissalErrorChanged();
        emit changed();
    }
}

void AmbientDockModel::setVisible(bool value) {
    if (value != isVisible_) {
        isVisible_ = value;
        emit isVisibleChanged();
    }
}

void AmbientDockModel::setRailHoveredValue(bool value) {
    if (value != isRailHovered_) {
        isRailHovered_ = value;
        emit isRailHoveredChanged();
    }
}

QString AmbientDockModel::hoveredItemIDText() const {
    return text(hoveredItemID_);
}
QString AmbientDockModel::pinnedItemIDText() const {
    return text(pinnedItemID_);
}
QString AmbientDockModel::dismissalErrorText() const {
    return text(dismissalError_);
}
QString AmbientDockModel::arrivingChatIDText() const {
    return text(arrivingChatID_);
}
QString AmbientDockModel::filledChatIDText() const {
    return text(filledChatID_);
}
QString AmbientDockModel::poppedChatIDText() const {
    return text(poppedChatID_);
}
QString AmbientDockModel::openItemIDText() const {
    return text(lastOpenItemID_);
}

// ---- the rail's items ----

PillState AmbientDockModel::state(const HomeItem& item) const {
    const auto& map = dismissedResultVersions();
    const auto found = map.find(item.id);
    return PillState::of(
        item, home_, found == map.end() ? std::nullopt : std::optional<std::string>(found->second),
        ageCutoff_);
}

PillState AmbientDockModel::state(const AmbientDockItem& item) const {
    return state(item.item);
}

std::optional<std::string> AmbientDockModel::attentionKey(const HomeItem& item) const {
    std::optional<contracts::ExecutionInputRequest> request;
    if (item.chatID) {
        if (const auto thread = home_.chat().thread(*item.chatID)) {
            request = thread->inputRequest;
        }
    }
    if (!item.isUnread && !request) {
        return std::nullopt;
    }
    return item.id + "|" + (item.latestUpdateAt ? item.latestUpdateAt->str() : std::string()) +
           "|" + (request ? request->id : std::string());
}

void AmbientDockModel::refreshItems() {
    ++counts_.refreshes;
    const auto& all = home_.items();
    const auto isKept = [&](const std::string& id) {
        return walkthroughItemID_ == id || askingMeetingID_ == id;
    };
    // 1–2: an item is hidden when the rules keep it off the rail and nothing keeps it on. Only
    // the open card's items need the answer; the candidates' own states decide the rows.
    const auto isHidden = [&](const std::string& id) {
        const auto* item = homeItemWithID(all, id);
        return item && !isKept(id) && state(*item).visibility() != PillState::Visibility::visible;
    };
    // 3–5: the rows by the rules, each candidate's state worked out once, then the kept items.
    const auto candidates = historyOf(home_);
    auto rows = PillState::visibleItems(candidates, PillState::defaultItemLimit,
                                        [&](const HomeItem* item) { return state(*item); });
    for (const auto* kept : {&walkthroughItemID_, &askingMeetingID_}) {
        if (!*kept || std::any_of(rows.begin(), rows.end(),
                                  [&](const HomeItem* row) { return row->id == **kept; })) {
            continue;
        }
        const auto found = std::find_if(candidates.begin(), candidates.end(),
                                        [&](const HomeItem* c) { return c->id == **kept; });
        if (found != candidates.end()) {
            rows.push_back(*found);
        }
    }
    // 6–7: publish only a visible change.
    std::vector<AmbientDockItem> next;
    next.reserve(rows.size());
    std::set<std::string> keys;
    for (const auto* row : rows) {
        next.push_back(overlayItem(home_, *row));
        if (auto key = attentionKey(*row)) {
            keys.insert(std::move(*key));
        }
    }
    const auto& current = items();
    const bool same = next.size() == current.size() &&
                      std::equal(next.begin(), next.end(), current.begin(),
                                 [](const AmbientDockItem& a, const AmbientDockItem& b) {
                                     return a.showsSame(b);
                                 });
    if (!same) {
        ++counts_.assignments;
        items_->assign(std::move(next),
                       std::chrono::time_point_cast<std::chrono::microseconds>(deps_.clock->now()));
        emit itemsChanged();
    }
    // 9–10: a pinned item that went or is hidden closes; a hidden hovered item ends its hover.
    if (pinnedItemID_ && (!homeItemWithID(all, *pinnedItemID_) || isHidden(*pinnedItemID_))) {
        closeOpenItem(OverlayOutcome::other);
    }
    if (hoveredItemID_ && isHidden(*hoveredItemID_)) {
        hoverExitTask_->cancel();
        setHoveredItemID(std::nullopt);
    }
    // 11: new attention shows a hidden dock. A rebuild made by toggle() itself only notes the
    // keys: the toggle shows the dock once.
    const bool fresh = std::any_of(keys.begin(), keys.end(), [&](const std::string& key) {
        return !seenAttention_.contains(key);
    });
    seenAttention_ = std::move(keys);
    if (fresh && !isVisible_ && !waitsForWalkthrough_ && !togglingRefresh_) {
        toggle(DockToggleTrigger::attention);
    }
    showPendingMeeting();
    syncCard(OverlayOutcome::other);
}

void AmbientDockModel::refreshRunning() {
    ++counts_.runningRefreshes;
    const auto& all = home_.items();
    const auto& current = items();
    std::vector<AmbientDockItem> rebuilt;
    rebuilt.reserve(current.size());
    for (const auto& row : current) {
        if (const auto* item = homeItemWithID(all, row.id())) {
            ++counts_.rowsRebuilt;
            rebuilt.push_back(overlayItem(home_, *item));
        }
    }
    if (rebuilt.size() != current.size()) {
        return;
    }
    bool differs = false;
    for (std::size_t i = 0; i < rebuilt.size() && !differs; ++i) {
        differs = !rebuilt[i].showsSame(current[i]);
    }
    if (differs) {
        ++counts_.assignments;
        items_->assign(std::move(rebuilt),
                       std::chrono::time_point_cast<std::chrono::microseconds>(deps_.clock->now()));
        emit itemsChanged();
        noteOpenItem();
    }
}

bool AmbientDockModel::shows(const HomeItem& item) {
    if (walkthroughItemID_ == item.id) {
        return true;
    }
    if (hasCard(item.id)) {
        return true;
    }
    const auto rows =
        PillState::visibleItems(historyOf(home_), PillState::defaultItemLimit,
                                [&](const HomeItem* candidate) { return state(*candidate); });
    return std::any_of(rows.begin(), rows.end(),
                       [&](const HomeItem* row) { return row->id == item.id; });
}

std::optional<AmbientDockModel::Landing>
AmbientDockModel::iconLanding(const std::string& chatID) const {
    if (!isVisible_ || !railScreenFrame) {
        return std::nullopt;
    }
    const auto frame = railScreenFrame();
    if (!frame) {
        return std::nullopt;
    }
    const auto& rows = items();
    const auto found = std::find_if(rows.begin(), rows.end(),
                                    [&](const AmbientDockItem& row) { return row.id() == chatID; });
    if (found == rows.end()) {
        return std::nullopt;
    }
    const auto index = static_cast<double>(found - rows.begin());
    const auto outset = frame->adjusted(-4, -4, 4, 4);
    const double x = railIsLeft_ ? frame->left() + 4 + 18 : frame->right() - 4 - 18;
    const double h = rowHeight();
    // Rows go down from the rail's top: room first for the last row in a top corner, and for
    // the hide row in a bottom corner.
    const double y = outset.top() + 8 + (railHomeFirst_ ? h + 5 : 0) +
                     (showsHideRow() && !railHomeFirst_ ? h : 0) + (index + 0.5) * h;
    return Landing{QPointF(x, y), found->isUnread ? 1.0 : 0.65};
}

bool AmbientDockModel::showsHideRow() const {
    return overlays::showsHideRow(labelState());
}

bool AmbientDockModel::showsIconLabels() const {
    return overlays::showsIconLabels(labelState());
}

void AmbientDockModel::arrive(std::optional<std::string> chatID, bool fills) {
    if (!chatID && fills && arrivingChatID_) {
        fill(*arrivingChatID_);
    }
    const bool fillsNow = chatID.has_value() && fills;
    if (chatID != arrivingChatID_) {
        arrivingChatID_ = std::move(chatID);
        emit arrivingChatIDChanged();
    }
    if (fillsNow != arrivalFills_) {
        arrivalFills_ = fillsNow;
        emit arrivalFillsChanged();
    }
}

bool AmbientDockModel::showMeeting(const std::string& itemID) {
    if (waitsForWalkthrough_) {
        return false;
    }
    const auto recorder = meeting_ ? meeting_->state() : DockRecorder::State::idle;
    if (recorder == DockRecorder::State::recording || recorder == DockRecorder::State::paused) {
        askingMeetingID_ = itemID;
        refreshItems();
        if (!hasCard(itemID)) {
            askingMeetingID_.reset();
            return false;
        }
    } else if (meeting_) {
        meeting_->promptShown();
    }
    if (!isVisible_) {
        toggle(DockToggleTrigger::attention);
    }
    meetingToShow_ = itemID;
    showPendingMeeting();
    return true;
}

void AmbientDockModel::meetingQuestionEnded(const std::string& itemID) {
    if (askingMeetingID_ != itemID) {
        return;
    }
    askingMeetingID_.reset();
    if (const auto open = openItem(); open && open->id() == itemID) {
        closeOpenItem(OverlayOutcome::other);
    }
    refreshItems();
}

void AmbientDockModel::toggle(DockToggleTrigger trigger) {
    waitsForWalkthrough_ = false;
    if (!isVisible_) {
        const bool outer = togglingRefresh_;
        togglingRefresh_ = true;
        refreshItems();
        togglingRefresh_ = outer;
    }
    setVisible(!isVisible_);
    if (!isVisible_) {
        dismissOpenItem(OverlayDismissMethod::dockHidden);
        endVisit();
    }
    noteOpenItem();
    home_.suggestions().track(UIEventParameters::dockToggled(isVisible_, trigger));
}

void AmbientDockModel::toggle(const QString& trigger) {
    if (const auto parsed = contracts::enumValue<DockToggleTrigger>(trigger.toStdString())) {
        toggle(*parsed);
    }
}

void AmbientDockModel::hideActivity(const std::string& itemID, const std::string& version) {
    remember(itemID, version);
}

void AmbientDockModel::hideActivity(const QString& itemID, const QString& version) {
    if (itemID.isEmpty() || version.isEmpty()) {
        return;
    }
    hideActivity(itemID.toStdString(), version.toStdString());
}

void AmbientDockModel::remember(const std::string& itemID, const std::string& version) {
    std::set<std::string> existing;
    for (const auto& item : home_.items()) {
        existing.insert(item.id);
    }
    deps_.dismissals->dismiss(itemID, version, existing);
    refreshItems();
}

QString AmbientDockModel::detailMessage(const QString& itemID) const {
    const auto id = itemID.toStdString();
    const auto now = std::chrono::time_point_cast<std::chrono::microseconds>(deps_.clock->now());
    for (const auto& row : items()) {
        if (row.id() == id) {
            return QString::fromStdString(row.detailMessage(now));
        }
    }
    if (const auto* item = homeItemWithID(home_.items(), id)) {
        return QString::fromStdString(overlayItem(home_, *item).detailMessage(now));
    }
    return {};
}

// ---- hovering, opening, folding and pinning ----

std::optional<AmbientDockItem> AmbientDockModel::openItem() const {
    const auto& wanted = pinnedItemID_ ? pinnedItemID_ : hoveredItemID_;
    if (!wanted) {
        return std::nullopt;
    }
    if (const auto* item = homeItemWithID(home_.items(), *wanted)) {
        if (state(*item).visibility() == PillState::Visibility::visible ||
            walkthroughItemID_ == item->id) {
            return overlayItem(home_, *item);
        }
        return std::nullopt;
    }
    for (const auto& row : items()) {
        if (row.id() == *wanted) {
            return row;
        }
    }
    return std::nullopt;
}

bool AmbientDockModel::hasCard(const std::string& itemID) const {
    const auto& rows = items();
    return std::any_of(rows.begin(), rows.end(),
                       [&](const AmbientDockItem& row) { return row.id() == itemID; });
}

bool AmbientDockModel::hasCard(const QString& itemID) const {
    return hasCard(itemID.toStdString());
}

void AmbientDockModel::setRailHovered(bool hovered) {
    if (hovered && foldedUnderPointer_->running()) {
        return;
    }
    railExitCheck_->cancel();
    if (!hovered && isPointerInsideRail && isPointerInsideRail()) {
        railExitCheck_->start(railExitDelay, [this] { setRailHovered(false); });
        return;
    }
    if (isRailHovered_ == hovered) {
        return;
    }
    setRailHoveredValue(hovered);
    if (!hovered) {
        if (hoveredItemID_) {
            endHover(QString::fromStdString(*hoveredItemID_));
        }
        endVisitSoon();
    } else {
        leaveTask_->cancel();
    }
}

void AmbientDockModel::endVisitSoon() {
    leaveTask_->start(leaveDelay, [this] {
        if (isRailHovered_) {
            return;
        }
        const bool inside = isPointerInsideDock && isPointerInsideDock();
        const bool pressed = deps_.isMouseButtonDown && deps_.isMouseButtonDown();
        if (inside || pressed) {
            endVisitSoon();
        } else {
            endVisit();
        }
    });
}

void AmbientDockModel::endVisit() {
    railExitCheck_->cancel();
    setRailHoveredValue(false);
    leaveTask_->cancel();
    setCardHovered(false);
}

void AmbientDockModel::hover(const QString& itemID) {
    hoverExitTask_->cancel();
    const auto id = itemID.toStdString();
    if (hoveredItemID_ == id || isRepositioning_) {
        return;
    }
    ++presentationRevision_;
    setHoveredItemID(id);
    syncCard(OverlayOutcome::superseded);
}

void AmbientDockModel::endHover(const QString& itemID) {
    const auto id = itemID.toStdString();
    hoverExitTask_->start(hoverExitDelay, [this, id] {
        if (hoveredItemID_ == id && !(isPointerInsideDetail && isPointerInsideDetail())) {
            setHoveredItemID(std::nullopt);
            syncCard(OverlayOutcome::hidden);
        }
    });
}

void AmbientDockModel::setHovered(bool hovered, const QString& itemID) {
    if (hovered) {
        hover(itemID);
    } else {
        endHover(itemID);
    }
}

void AmbientDockModel::pointerLeftDock() {
    if (hoveredItemID_) {
        setHoveredItemID(std::nullopt);
        syncCard(OverlayOutcome::hidden);
    }
}

void AmbientDockModel::fold() {
    endVisit();
    endVisitSoon();
    foldedUnderPointer_->cancel();
    // While the pointer rests on the folded rail, entering it again does not open it.
    watchFold();
}

void AmbientDockModel::watchFold() {
    if (isPointerInsideRail && isPointerInsideRail()) {
        foldedUnderPointer_->start(foldPoll, [this] { watchFold(); });
    }
}

void AmbientDockModel::pin(const QString& itemID) {
    const auto id = itemID.toStdString();
    identity::Properties properties;
    properties["objectId"] = id;
    properties["enabled"] = pinnedItemID_ != id;
    home_.analytics().action("pin", "pill", properties, [this, id] {
        if (!hasCard(id)) {
            return;
        }
        ++presentationRevision_;
        setDismissalError(std::nullopt);
        setPinnedItemID(pinnedItemID_ == id ? std::nullopt : std::optional<std::string>(id));
        syncCard(pinnedItemID_ ? OverlayOutcome::superseded : OverlayOutcome::close);
    });
}

void AmbientDockModel::clickRow(const QString& itemID) {
    const auto id = itemID.toStdString();
    const auto& rows = items();
    const auto found = std::find_if(rows.begin(), rows.end(),
                                    [&](const AmbientDockItem& row) { return row.id() == id; });
    if (found == rows.end()) {
        return;
    }
    if (const auto* meeting = found->meeting(); meeting && !meeting->endedAt && !meeting->isOffer) {
        const auto item = found->item;
        closeOpenItem(OverlayOutcome::other);
        openChat(item, std::nullopt, false);
        return;
    }
    pin(itemID);
}

void AmbientDockModel::clickItem(const QString& itemID, bool togglesPin) {
    const auto id = itemID.toStdString();
    if (!hasCard(id) || (!togglesPin && pinnedItemID_ == id)) {
        return;
    }
    pin(itemID);
}

void AmbientDockModel::openInPlace(const std::string& itemID) {
    if (!pinnedItemID_) {
        hover(QString::fromStdString(itemID));
    } else if (hasCard(itemID) && pinnedItemID_ != itemID) {
        pin(QString::fromStdString(itemID));
    }
}

void AmbientDockModel::openAdjacent(int step) {
    const auto& rows = items();
    if (rows.empty()) {
        return;
    }
    const auto open = openItem();
    const auto found =
        open ? std::find_if(rows.begin(), rows.end(),
                            [&](const AmbientDockItem& row) { return row.id() == open->id(); })
             : rows.end();
    if (found != rows.end()) {
        const auto target = (found - rows.begin()) + step;
        if (target >= 0 && target < static_cast<std::ptrdiff_t>(rows.size())) {
            openInPlace(rows[static_cast<std::size_t>(target)].id());
        }
        return;
    }
    openInPlace(step < 1 ? rows.back().id() : rows.front().id());
}

void AmbientDockModel::closeOpenItem(OverlayOutcome outcome) {
    ++presentationRevision_;
    setDismissalError(std::nullopt);
    hoverExitTask_->cancel();
    setPinnedItemID(std::nullopt);
    setHoveredItemID(std::nullopt);
    syncCard(outcome);
}

void AmbientDockModel::closeOpenItem(const QString& outcome) {
    if (const auto parsed = outcomeNamed(outcome.toStdString())) {
        closeOpenItem(*parsed);
    }
}

void AmbientDockModel::closeDetail(const HomeItem& after) {
    if (const auto open = openItem(); open && open->id() == after.id) {
        closeOpenItem(OverlayOutcome::run);
    }
}

std::function<void()> AmbientDockModel::cardActed(const std::string& itemID,
                                                  OverlayOutcome outcome) {
    if (cardID_ == itemID && card_) {
        card_->acted = outcome;
    }
    QPointer<AmbientDockModel> self(this);
    return [self, itemID] {
        if (self && self->cardID_ == itemID && self->card_) {
            self->card_->acted.reset();
        }
    };
}

std::string AmbientDockModel::cardKind(const AmbientDockItem& item) const {
    const auto s = state(item);
    if (s.needsInput()) {
        return "input";
    }
    if (const auto* suggestion = home_.suggestions().suggestion(item.id());
        suggestion && suggestion->state.kind == SuggestionKind::note) {
        return "note";
    }
    if (s.thread && s.thread->kind == ThreadKind::suggestion && s.suggestion &&
        s.suggestion->canRun) {
        return "suggestion";
    }
    if (s.hasResult) {
        return "result";
    }
    return "other";
}

void AmbientDockModel::syncCard(OverlayOutcome outcome) {
    const auto open = isVisible_ ? openItem() : std::nullopt;
    const auto id = open ? std::optional<std::string>(open->id()) : std::nullopt;
    if (id != cardID_) {
        if (card_) {
            card_->end(outcome, home_.analytics(), *deps_.clock);
        }
        cardID_ = id;
        if (open) {
            card_.emplace(*deps_.clock, PresentedIn::pill, open->chatID(), cardKind(*open));
        } else {
            card_.reset();
        }
    }
    if (pinnedItemID_ && pinnedItemID_ == cardID_ && card_) {
        card_->expanded = true;
    }
    noteOpenItem();
}

void AmbientDockModel::noteOpenItem() {
    const auto open = isVisible_ ? openItem() : std::nullopt;
    auto id = open ? std::optional<std::string>(open->id()) : std::nullopt;
    if (id != lastOpenItemID_) {
        lastOpenItemID_ = std::move(id);
        emit openItemChanged();
        emit changed();
    }
}

// ---- dismissing, archiving, asking and arrivals ----

void AmbientDockModel::trackDismissal(const AmbientDockItem& item, OverlayDismissMethod method) {
    home_.suggestions().track(
        UIEventParameters::overlayDismissed(SuggestionSurface::dock, method, item.chatID()));
}

void AmbientDockModel::dismissOpenItem(OverlayDismissMethod method) {
    const auto open = openItem();
    const auto s = open ? std::optional<PillState>(state(*open)) : std::nullopt;
    if (method == OverlayDismissMethod::closeButton && s && s->suggestionIsBusy &&
        s->dismissal() == PillState::Dismissal::rejectSuggestion) {
        return;
    }
    std::optional<PillState::Dismissal> dismissal;
    if (method == OverlayDismissMethod::closeButton && s) {
        dismissal = s->dismissal();
    }
    std::optional<contracts::Suggestion> suggestion;
    if (open) {
        if (const auto* found = home_.suggestions().suggestion(open->id())) {
            suggestion = *found;
        }
        trackDismissal(*open, method);
    }
    closeOpenItem(outcomeOf(method, dismissal == PillState::Dismissal::rejectSuggestion));
    if (dismissal == PillState::Dismissal::hideActivity && open) {
        if (const auto version = s->dismissalVersion()) {
            remember(open->id(), *version);
        }
    }
    if (method != OverlayDismissMethod::closeButton || !suggestion) {
        return;
    }
    // The close goes on in the background; a refusal while the person stays reopens the card
    // with the error.
    QPointer<AmbientDockModel> self(this);
    QPointer<home::HomeModel> home(&home_);
    const auto revision = presentationRevision_;
    home_.analytics().task(
        [self, home, revision, suggestion = std::move(*suggestion)]() -> identity::AppTask<void> {
            if (!home) {
                co_return;
            }
            const bool closed = co_await home->close(suggestion);
            if (closed || !self || !home) {
                co_return;
            }
            auto& feed = home->suggestions();
            const auto* current = feed.suggestion(suggestion.id);
            if (self->presentationRevision_ != revision || self->openItem() || !self->isVisible_ ||
                !current || current->state.close != SuggestionClose::reject) {
                co_return;
            }
            self->setPinnedItemID(suggestion.id);
            self->syncCard(OverlayOutcome::superseded);
            self->setDismissalError(feed.errorMessage());
        });
}

void AmbientDockModel::dismissOpenItem(const QString& method) {
    if (const auto parsed = contracts::enumValue<OverlayDismissMethod>(method.toStdString())) {
        dismissOpenItem(*parsed);
    }
}

void AmbientDockModel::dismissRailItem(const QString& itemID) {
    const auto id = itemID.toStdString();
    const auto& rows = items();
    const auto found = std::find_if(rows.begin(), rows.end(),
                                    [&](const AmbientDockItem& row) { return row.id() == id; });
    if (found == rows.end()) {
        return;
    }
    const auto row = *found;
    const auto s = state(row);
    if (!s.canDismiss()) {
        return;
    }
    const auto dismissal = s.dismissal();
    if (dismissal == PillState::Dismissal::rejectSuggestion) {
        setPinnedItemID(id);
        dismissOpenItem(OverlayDismissMethod::closeButton);
        return;
    }
    const auto version = s.railDismissalVersion();
    if (!version) {
        return;
    }
    trackDismissal(row, OverlayDismissMethod::closeButton);
    if (const auto open = openItem(); open && open->id() == id) {
        closeOpenItem(OverlayOutcome::close);
    }
    remember(id, *version);
}

void AmbientDockModel::archiveOpenItem() {
    const auto open = openItem();
    if (!open || !open->chatID() || home_.chat().isHidden(*open->chatID()) ||
        home_.isRunning(open->item) || state(*open).needsInput()) {
        return;
    }
    const auto& rows = items();
    const auto found = std::find_if(rows.begin(), rows.end(), [&](const AmbientDockItem& row) {
        return row.id() == open->id();
    });
    if (found == rows.end()) {
        return;
    }
    const auto next = neighbor(rows, static_cast<std::size_t>(found - rows.begin()));
    home_.toggleHidden(open->item);
    if (next) {
        openInPlace(next->id());
    }
}

void AmbientDockModel::openHome() {
    home_.analytics().action("open_home", "pill", {}, [this] {
        closeOpenItem(OverlayOutcome::other);
        fold();
        if (deps_.activateApp) {
            deps_.activateApp();
        }
        if (onOpenHome) {
            onOpenHome();
        }
    });
}

void AmbientDockModel::ask(const QString& surface, bool toggles) {
    home_.analytics().action("ask", surface.toStdString(), {}, [this, toggles] {
        closeOpenItem(OverlayOutcome::other);
        fold();
        if (onAsk) {
            onAsk(toggles);
        }
    });
}

void AmbientDockModel::openChat(const HomeItem& item, std::optional<std::string> entryID,
                                bool expandActivity) {
    home_.navigate(item, std::move(entryID), expandActivity);
    if (cardID_ == item.id && card_) {
        card_->acted = OverlayOutcome::openThread;
    }
    openHome();
}

void AmbientDockModel::openResult(const contracts::Execution& execution) {
    if (!execution.canOpen && execution.status != ExecutionStatus::failed &&
        execution.status != ExecutionStatus::cancelled) {
        return;
    }
    closeOpenItem(OverlayOutcome::openResult);
    if (onOpenResult) {
        onOpenResult(execution);
    }
}

void AmbientDockModel::hideForWalkthrough() {
    waitsForWalkthrough_ = true;
    setVisible(false);
    closeOpenItem(OverlayOutcome::hidden);
    endVisit();
}

void AmbientDockModel::showPendingMeeting() {
    if (!meetingToShow_ || !hasCard(*meetingToShow_)) {
        return;
    }
    const auto id = *meetingToShow_;
    meetingToShow_.reset();
    ++presentationRevision_;
    setDismissalError(std::nullopt);
    setPinnedItemID(id);
    syncCard(OverlayOutcome::superseded);
}

void AmbientDockModel::fill(const std::string& chatID) {
    if (filledChatID_ != chatID) {
        filledChatID_ = chatID;
        emit filledChatIDChanged();
    }
    if (poppedChatID_ != chatID) {
        poppedChatID_ = chatID;
        emit poppedChatIDChanged();
    }
    // Neither step is cancelled: a later fill takes over the filled row, and this one's end
    // leaves that row alone.
    std::weak_ptr<bool> alive = alive_;
    auto& timers = *deps_.timers;
    timers.start(popDuration, [this, alive, chatID, &timers] {
        if (alive.expired() || !*alive.lock()) {
            return;
        }
        if (poppedChatID_) {
            poppedChatID_.reset();
            emit poppedChatIDChanged();
        }
        timers.start(fillDuration, [this, alive, chatID] {
            if (alive.expired() || !*alive.lock()) {
                return;
            }
            if (filledChatID_ == chatID) {
                filledChatID_.reset();
                emit filledChatIDChanged();
            }
        });
    });
}

} // namespace torvane::overlays

#include "moc_AmbientDockModel.cpp" // NOLINT(bugprone-suspicious-include)

#include "Torvane/messages/MessageListLayout.h"

#include "Torvane/messages/MessageListScroll.h"

#include <QHash>
#include <algorithm>
#include <cmath>

namespace torvane::messages {

std::size_t MessageListIDHash::operator()(const MessageListID& id) const noexcept {
    return qHash(id.key, static_cast<std::size_t>(id.kind));
}

namespace {

// An identity with the number of earlier occurrences of it in its list, so that repeated
// identities pair up in order.
struct Occurrence {
    MessageListID id;
    int nth = 0;
    friend bool operator==(const Occurrence&, const Occurrence&) = default;
};

struct OccurrenceHash {
    std::size_t operator()(const Occurrence& o) const noexcept {
        return MessageListIDHash{}(o.id) ^ (static_cast<std::size_t>(o.nth) * 0x9e3779b97f4a7c15u);
    }
};

// Those of the identities from `first` to `last`, counted from `first`: the rows before it, the
// same in both lists, would add as many to each count in both.
std::vector<Occurrence> occurrences(const std::vector<MessageListID>& ids, std::size_t first,
                                    std::size_t last) {
    MessageListIDMap<int> seen;
    std::vector<Occurrence> out;
    out.reserve(last - first);
    for (std::size_t i = first; i < last; ++i) {
        out.push_back({ids[i], seen[ids[i]]++});
    }
    return out;
}

} // namespace

std::vector<MessageListChange> difference(const std::vector<MessageListID>& from,
                                          const std::vector<MessageListID>& to) {
    // The common prefix and suffix stay; what lies between is matched by a longest increasing
    // run of old positions, which with distinct identities is the longest common subsequence.
    std::size_t prefix = 0;
    while (prefix < from.size() && prefix < to.size() && from[prefix] == to[prefix]) {
        ++prefix;
    }
    std::size_t suffix = 0;
    while (suffix < from.size() - prefix && suffix < to.size() - prefix &&
           from[from.size() - 1 - suffix] == to[to.size() - 1 - suffix]) {
        ++suffix;
    }
    const std::size_t oldEnd = from.size() - suffix;
    const std::size_t newEnd = to.size() - suffix;
    // Only the middle is matched, so only its identities are counted (a long list that gains a
    // row at its end counts none).
    const auto oldOcc = occurrences(from, prefix, oldEnd);
    const auto newOcc = occurrences(to, prefix, newEnd);

    boost::unordered_flat_map<Occurrence, std::size_t, OccurrenceHash> oldIndex;
    for (std::size_t i = prefix; i < oldEnd; ++i) {
        oldIndex.emplace(oldOcc[i - prefix], i);
    }
    // For each new position in the middle, its old position or none.
    std::vector<std::ptrdiff_t> oldOf(newEnd - prefix, -1);
    for (std::size_t j = prefix; j < newEnd; ++j) {
        if (auto it = oldIndex.find(newOcc[j - prefix]); it != oldIndex.end()) {
            oldOf[j - prefix] = static_cast<std::ptrdiff_t>(it->second);
        }
    }
    // Longest increasing subsequence of the old positions (patience sorting).
    std::vector<std::size_t> tails; // index into oldOf of the smallest tail of each length
    std::vector<std::ptrdiff_t> back(oldOf.size(), -1);
    for (std::size_t k = 0; k < oldOf.size(); ++k) {
        if (oldOf[k] < 0) {
            continue;
        }
        auto pos = std::lower_bound(tails.begin(), tails.end(), oldOf[k],
                                    [&](std::size_t t, std::ptrdiff_t v) { return oldOf[t] < v; });
        if (pos != tails.begin()) {
            back[k] = static_cast<std::ptrdiff_t>(*(pos - 1));
        }
        if (pos == tails.end()) {
            tails.push_back(k);
        } else {
            *pos = k;
        }
    }
    std::vector<bool> keptOld(from.size(), true);
    std::vector<bool> keptNew(to.size(), true);
    for (std::size_t i = prefix; i < oldEnd; ++i) {
        keptOld[i] = false;
    }
    for (std::size_t j = prefix; j < newEnd; ++j) {
        keptNew[j] = false;
    }
    if (!tails.empty()) {
        for (auto k = static_cast<std::ptrdiff_t>(tails.back()); k >= 0; k = back[k]) {
            keptNew[static_cast<std::size_t>(k) + prefix] = true;
            keptOld[static_cast<std::size_t>(oldOf[k])] = true;
        }
    }
    std::vector<MessageListChange> changes;
    for (std::size_t i = oldEnd; i-- > prefix;) {
        if (!keptOld[i]) {
            changes.push_back({MessageListChange::Kind::removal, static_cast<int>(i), from[i]});
        }
    }
    for (std::size_t j = prefix; j < newEnd; ++j) {
        if (!keptNew[j]) {
            changes.push_back({MessageListChange::Kind::insertion, static_cast<int>(j), to[j]});
        }
    }
    return changes;
}

MessageListLayout::MessageListLayout(MessageListScroll* scroll, double estimatedRowHeight,
                                     bool animatesArrivals, Host host)
    : scroll_(scroll)
    , estimatedRowHeight_(estimatedRowHeight)
    , animatesArrivals_(animatesArrivals)
    , host_(std::move(host)) {
    if (scroll_) {
        scroll_->attach(this);
    }
}

MessageListLayout::~MessageListLayout() {
    disconnect();
}

// ---- the owner's changes -------------------------------------------------------------------

void MessageListLayout::update(std::vector<MessageListID> ids, std::set<QString> stickyRows) {
    pendingUpdate_ = Deferred{std::move(ids), std::move(stickyRows)};
    if (!isScrolling_ && !isHandlingWheel_ && !pendingPosition_) {
        pendingPosition_ = capturePosition(true, false);
    }
    scheduleLayout();
}

void MessageListLayout::reportHeight(const MessageListID& id, double height, double width) {
    if (!connected_ || !std::isfinite(height) || height < 0) {
        return;
    }
    const double h = std::max(1.0, std::ceil(height));
    auto pending = std::find_if(pendingHeights_.begin(), pendingHeights_.end(),
                                [&](const auto& p) { return p.first == id; });
    if (pending != pendingHeights_.end()) {
        if (pending->second.height == h && pending->second.width == width) {
            return;
        }
        pending->second = {h, width};
    } else {
        if (auto it = measuredHeights_.find(id);
            it != measuredHeights_.end() && it->second.height == h) {
            // Measured again at a new width with the same outcome: nothing moves.
            it->second.width = width;
            return;
        }
        pendingHeights_.emplace_back(id, Measured{h, width});
    }
    scheduleLayout();
}

void MessageListLayout::prepareForUserResize() {
    if (isScrolling_ || isHandlingWheel_) {
        return;
    }
    pendingPosition_.reset();
    const auto [first, last] = visibleRows();
    if (first < last) {
        pendingPosition_ = RowAnchor{idAt(first), rowTop(first) - contentY_};
    }
}

void MessageListLayout::resize(double width, double height) {
    if (width == width_ && height == height_) {
        return;
    }
    if (!isUpdating_ &&
        (!pendingPosition_ || !std::holds_alternative<RowAnchor>(*pendingPosition_))) {
        // A resize keeps the first visible row where it is; the end stays followed through the
        // update that a new height brings.
        const auto [first, last] = visibleRows();
        pendingPosition_.reset();
        if (first < last) {
            pendingPosition_ = RowAnchor{idAt(first), rowTop(first) - contentY_};
        }
    }
    width_ = width;
    height_ = height;
    scheduleLayout();
}

// ---- the user's scrolling ------------------------------------------------------------------

void MessageListLayout::wheelBegan() {
    isHandlingWheel_ = true;
    pendingPosition_.reset();
    if (scroll_) {
        scroll_->clearRequest();
    }
}

void MessageListLayout::wheelEnded() {
    isHandlingWheel_ = false;
    scheduleLayout();
}

void MessageListLayout::liveScrollBegan() {
    isScrolling_ = true;
    pendingPosition_.reset();
    if (scroll_) {
        scroll_->clearRequest();
    }
    scheduleLayout();
}

void MessageListLayout::liveScrollEnded() {
    isScrolling_ = false;
    scheduleLayout();
}

void MessageListLayout::scrollByUser(double contentY) {
    const double limit = std::max(contentHeight() - height_, 0.0);
    const double y = std::clamp(contentY, 0.0, limit);
    if (y == contentY_) {
        return;
    }
    contentY_ = y;
    if (!isUpdating_) {
        scheduleLayout();
    }
}

// ---- passes --------------------------------------------------------------------------------

void MessageListLayout::scheduleLayout() {
    if (!connected_ || layoutScheduled_ || isUpdating_) {
        return;
    }
    layoutScheduled_ = true;
    if (host_.schedule) {
        host_.schedule();
    }
}

void MessageListLayout::layoutPass() {
    if (!connected_) {
        return;
    }
    layoutScheduled_ = false;
    isUpdating_ = true;
    ++passes_;
    const bool busy = isScrolling_ || isHandlingWheel_;

    std::optional<Position> anchor;
    if (!busy && pendingPosition_) {
        anchor = pendingPosition_;
    } else if (pendingUpdate_ || !pendingHeights_.empty()) {
        anchor = capturePosition(!busy, busy);
    }
    pendingPosition_.reset();

    if (pendingUpdate_) {
        auto deferred = std::move(*pendingUpdate_);
        pendingUpdate_.reset();
        runDeferred(std::move(deferred));
    }

    if (!pendingHeights_.empty()) {
        auto taken = std::move(pendingHeights_);
        pendingHeights_.clear();
        for (auto& [id, m] : taken) {
            measuredHeights_[id] = m;
        }
        geometryChanged();
        const bool hasRequest = scroll_ && scroll_->request().has_value();
        if (!hasRequest && anchor && std::holds_alternative<RowAnchor>(*anchor)) {
            restore(*anchor);
        }
    }
    clampContentY();

    const bool performed = scroll_ && scroll_->request() && performRequest();
    if (!performed && anchor) {
        restore(*anchor);
    }
    // The view shows what is now visible; the rows it creates report their heights at once, so
    // a request stays until no height arrives after it was carried out.
    if (host_.placed) {
        host_.placed();
    }
    if (performed && pendingHeights_.empty()) {
        scroll_->clearRequest();
    }
    isUpdating_ = false;
    publish();
    showArrivals(false);

    if (!pendingHeights_.empty()) {
        if (!busy && !pendingPosition_) {
            pendingPosition_ = anchor;
        }
        scheduleLayout();
    }
}

void MessageListLayout::disconnect() {
    if (!connected_) {
        return;
    }
    connected_ = false;
    *alive_ = false;
    pendingUpdate_.reset();
    if (scroll_) {
        scroll_->detach(this);
    }
}

void MessageListLayout::runDeferred(Deferred deferred) {
    applying_ = &deferred.ids;
    auto changes = difference(ids_, deferred.ids);
    if (animatesArrivals_ && !ids_.empty()) {
        markArrivals(changes, deferred.ids);
    }
    sticky_.clear();
    for (const auto& key : deferred.sticky) {
        sticky_.emplace(MessageListID::message(key));
    }
    if (!changes.empty() && host_.rowsChanged) {
        host_.rowsChanged();
    }
    if (!changes.empty() || ids_ != deferred.ids) {
        ids_ = std::move(deferred.ids);
        geometryChanged();
    }
    applying_ = nullptr;
}

// ---- arrivals --------------------------------------------------------------------------------

void MessageListLayout::markArrivals(const std::vector<MessageListChange>& changes,
                                     const std::vector<MessageListID>& ids) {
    std::vector<int> inserted;
    for (const auto& change : changes) {
        if (change.kind == MessageListChange::Kind::removal || !change.id.isMessage()) {
            return;
        }
        inserted.push_back(change.offset);
    }
    if (inserted.empty() || static_cast<int>(inserted.size()) > arrivalBatchLimit) {
        return;
    }
    const double now = host_.now ? host_.now() : 0;
    std::sort(inserted.begin(), inserted.end());
    // Batches that come faster than their rows are staggered (replies in quick succession) would
    // put each row further behind the clock than the one before, without end, each waiting
    // invisible for its turn: a row waits no longer than the last of a full batch.
    constexpr double longestWait = (arrivalBatchLimit - 1) * arrivalStagger;
    for (int index : inserted) {
        const double delay = std::clamp(nextArrival_ - now, 0.0, longestWait);
        arriving_[ids[static_cast<std::size_t>(index)]] = delay;
        nextArrival_ = now + delay + arrivalStagger;
    }
    if (host_.after) {
        std::weak_ptr<bool> alive = alive_;
        host_.after(arrivalTimeout, [this, alive] {
            if (auto a = alive.lock(); a && *a) {
                showArrivals(true);
            }
        });
    }
}

void MessageListLayout::showArrivals(bool all) {
    if (!connected_ || arriving_.empty()) {
        return;
    }
    bool remeasure = false;
    // Where the reader is before the first unmeasured row changes its height.
    std::optional<Position> place;
    for (auto it = arriving_.begin(); it != arriving_.end();) {
        const auto& id = it->first;
        const bool measuredNow = measuredHeights_.count(id) > 0;
        const bool loaded = host_.isLoaded && host_.isLoaded(id);
        if (!all && (!measuredNow || !loaded)) {
            ++it;
            continue;
        }
        if (!measuredNow && !remeasure) {
            place = capturePosition(true, false);
        }
        const double delay = it->second;
        const MessageListID shown = id;
        arriving_.erase(it++);
        if (!measuredNow) {
            // It leaves the 1-point height and takes the estimated one.
            remeasure = true;
        }
        if (loaded && host_.startArrival) {
            host_.startArrival(shown, delay);
        }
    }
    if (remeasure) {
        // Rows ended unseen are out of view, above it as often as not (a sent message placed by
        // its time before it moves to the end): kept like any other change of the rows, the
        // rows in view stay, and a reader at the end stays there instead of being left a row's
        // height above it.
        if (!isScrolling_ && !isHandlingWheel_ && !pendingPosition_) {
            pendingPosition_ = place;
        }
        geometryChanged();
        scheduleLayout();
    }
}

// ---- anchors ---------------------------------------------------------------------------------

std::optional<MessageListLayout::Position>
MessageListLayout::capturePosition(bool followBottom, bool preferVisibleRowTop) const {
    const auto [first, last] = visibleRows();
    if (first >= last) {
        return std::nullopt;
    }
    const bool follows = scroll_ ? scroll_->followsBottom() : true;
    if (followBottom && follows && contentHeight() - (contentY_ + height_) <= bottomSlack) {
        return BottomAnchor{};
    }
    const double y0 = contentY_;
    if (followBottom && !follows && y0 <= scrollSlack) {
        return TopAnchor{};
    }
    int chosen = first;
    if (preferVisibleRowTop) {
        for (int row = first; row < last; ++row) {
            if (rowTop(row) < y0) {
                continue;
            }
            const auto& id = idAt(row);
            const bool pending = std::any_of(pendingHeights_.begin(), pendingHeights_.end(),
                                             [&](const auto& p) { return p.first == id; });
            if (!pending) {
                chosen = row;
                break;
            }
        }
    }
    return RowAnchor{idAt(chosen), rowTop(chosen) - y0};
}

void MessageListLayout::restore(const Position& position) {
    if (std::holds_alternative<TopAnchor>(position)) {
        scrollTo(0);
    } else if (std::holds_alternative<BottomAnchor>(position)) {
        scrollTo(contentHeight() - height_);
    } else {
        const auto& anchor = std::get<RowAnchor>(position);
        if (auto row = rowOf(anchor.id)) {
            scrollTo(rowTop(*row) - anchor.offset);
        }
    }
}

void MessageListLayout::scrollTo(double y) {
    if (std::abs(contentY_ - y) <= scrollSlack) {
        return;
    }
    const double clamped = std::clamp(y, 0.0, std::max(contentHeight() - height_, 0.0));
    if (std::abs(contentY_ - clamped) > scrollSlack) {
        contentY_ = clamped;
    }
}

void MessageListLayout::clampContentY() {
    contentY_ = std::clamp(contentY_, 0.0, std::max(contentHeight() - height_, 0.0));
}

// ---- scroll requests -------------------------------------------------------------------------

bool MessageListLayout::performRequest() {
    const auto request = scroll_->request();
    if (!request) {
        return false;
    }
    if (std::holds_alternative<MessageListScroll::TopTarget>(*request)) {
        return performTop();
    }
    if (std::holds_alternative<MessageListScroll::BottomTarget>(*request)) {
        return performBottom();
    }
    const auto& target = std::get<MessageListScroll::MessageTarget>(*request);
    return performMessage(target.key, target.anchorY);
}

bool MessageListLayout::performTop() {
    if (ids_.empty() || height_ <= 0) {
        return false;
    }
    scrollTo(0);
    return true;
}

bool MessageListLayout::performBottom() {
    if (ids_.empty() || height_ <= 0) {
        return false;
    }
    scrollTo(contentHeight() - height_);
    return true;
}

bool MessageListLayout::performMessage(const QString& key, double anchorY) {
    if (ids_.empty() || height_ <= 0) {
        return false;
    }
    const auto row = rowOf(MessageListID::message(key));
    if (!row) {
        return false;
    }
    const double top = rowTop(*row);
    scrollTo(top + (rowHeight(*row) - height_) * anchorY);
    return true;
}

void MessageListLayout::publish() {
    if (!scroll_) {
        return;
    }
    const double content = contentHeight();
    const double bottom = contentY_ + height_;
    std::optional<MessageListScroll::Span> span;
    if (!ids_.empty() && ids_.back().kind == MessageListID::Kind::footer) {
        const int footer = rowCount() - 1;
        const double top = rowTop(footer);
        const double end = top + rowHeight(footer);
        if (bottom > top) {
            span = MessageListScroll::Span{std::max(bottom - end, 0.0), bottom - top};
        }
    }
    scroll_->update(content - bottom <= bottomSlack, span);
}

// ---- geometry --------------------------------------------------------------------------------

double MessageListLayout::heightOf(const MessageListID& id) const {
    if (auto it = measuredHeights_.find(id); it != measuredHeights_.end()) {
        return it->second.height;
    }
    if (arriving_.count(id)) {
        return 1;
    }
    return estimatedRowHeight_;
}

void MessageListLayout::computeTops() const {
    if (topsValid_) {
        return;
    }
    tops_.resize(ids_.size() + 1);
    double y = 0;
    for (std::size_t i = 0; i < ids_.size(); ++i) {
        tops_[i] = y;
        y += heightOf(ids_[i]);
    }
    tops_[ids_.size()] = y;
    topsValid_ = true;
}

std::optional<int> MessageListLayout::rowOf(const MessageListID& id) const {
    auto it = std::find(ids_.begin(), ids_.end(), id);
    if (it == ids_.end()) {
        return std::nullopt;
    }
    return static_cast<int>(it - ids_.begin());
}

double MessageListLayout::rowTop(int row) const {
    computeTops();
    return tops_[static_cast<std::size_t>(row)];
}

double MessageListLayout::rowHeight(int row) const {
    computeTops();
    return tops_[static_cast<std::size_t>(row) + 1] - tops_[static_cast<std::size_t>(row)];
}

double MessageListLayout::contentHeight() const {
    computeTops();
    return tops_.back();
}

int MessageListLayout::rowAtY(double y) const {
    computeTops();
    // The last row whose top is at or above y.
    auto it = std::upper_bound(tops_.begin(), tops_.end() - 1, y);
    return std::max(0, static_cast<int>(it - tops_.begin()) - 1);
}

std::pair<int, int> MessageListLayout::visibleRows() const {
    if (ids_.empty() || height_ <= 0) {
        return {0, 0};
    }
    computeTops();
    const double bottom = contentY_ + height_;
    int first = rowAtY(contentY_);
    // A row that ends exactly at the top edge is not visible.
    while (first < rowCount() && tops_[static_cast<std::size_t>(first) + 1] <= contentY_) {
        ++first;
    }
    int last = first;
    while (last < rowCount() && tops_[static_cast<std::size_t>(last)] < bottom) {
        ++last;
    }
    return {first, last};
}

std::optional<std::pair<int, double>> MessageListLayout::pinnedRow() const {
    if (sticky_.empty() || contentY_ <= scrollSlack) {
        return std::nullopt;
    }
    computeTops();
    std::optional<int> pinned;
    std::optional<int> next;
    for (int row = 0; row < rowCount(); ++row) {
        if (!sticky_.count(idAt(row))) {
            continue;
        }
        if (rowTop(row) <= contentY_) {
            pinned = row;
        } else {
            next = row;
            break;
        }
    }
    if (!pinned) {
        return std::nullopt;
    }
    double y = contentY_;
    // The next heading pushes the floating one up as it arrives.
    if (next) {
        y = std::min(y, rowTop(*next) - rowHeight(*pinned));
    }
    return std::pair{*pinned, y};
}

std::optional<std::pair<double, double>>
MessageListLayout::measured(const MessageListID& id) const {
    if (auto it = measuredHeights_.find(id); it != measuredHeights_.end()) {
        return std::pair{it->second.height, it->second.width};
    }
    return std::nullopt;
}

const MessageListID* MessageListLayout::measuredID(const MessageListID& id) const {
    const auto it = measuredHeights_.find(id);
    return it != measuredHeights_.end() ? &it->first : nullptr;
}

} // namespace torvane::messages

#include "Torvane/insitu/overlay/InSituState.h"

#include "Torvane/overlays/dock/CardCollapse.h"

#include <algorithm>

namespace torvane::insitu {

QRectF unionOf(const std::vector<QRectF>& rects) {
    if (rects.empty()) {
        return {};
    }
    // By the edges, so that a line of no width or height still counts (QRectF's own union
    // passes over such rectangles).
    double left = rects.front().left(), top = rects.front().top();
    double right = rects.front().right(), bottom = rects.front().bottom();
    for (const auto& r : rects) {
        left = std::min(left, r.left());
        top = std::min(top, r.top());
        right = std::max(right, r.right());
        bottom = std::max(bottom, r.bottom());
    }
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

QRectF InSituItem::bounds() const {
    return unionOf(lines);
}

InSituState::InSituState(AmbientMarks& marks, QObject* parent)
    : QObject(parent)
    , marks_(marks)
    , collapse_(new overlays::CardCollapse(nullptr, this)) {}

InSituState::~InSituState() = default;

template <class T>
void InSituState::assign(T& field, T value, void (InSituState::*changed)()) {
    if (field == value) {
        return;
    }
    field = std::move(value);
    emit(this->*changed)();
}

void InSituState::setItems(std::vector<InSituItem> items) {
    exchangeItems(std::move(items));
}

std::vector<InSituItem> InSituState::exchangeItems(std::vector<InSituItem> items) {
    // Every layout tells its views, whether or not the list differs.
    std::swap(items_, items);
    emit itemsChanged();
    return items;
}

void InSituState::setHidden(bool hidden) {
    assign(isHidden_, hidden, &InSituState::isHiddenChanged);
}

void InSituState::setTints(std::map<ID, InSituTint> tints) {
    assign(tints_, std::move(tints), &InSituState::tintsChanged);
}

void InSituState::mergeTints(std::map<ID, InSituTint> tints) {
    // The kept colours of the other ids join the new ones, their entries moved rather than made
    // again; an old colour of an id given anew stays behind and goes.
    tints.merge(tints_);
    tints_ = std::move(tints);
    emit tintsChanged();
}

void InSituState::removeTint(const ID& id) {
    removeTints({id});
}

void InSituState::removeTints(const std::vector<ID>& ids) {
    std::size_t removed = 0;
    for (const auto& id : ids) {
        removed += tints_.erase(id);
    }
    if (removed) {
        emit tintsChanged();
    }
}

void InSituState::setOpenID(OptionalID id) {
    assign(openID_, std::move(id), &InSituState::openIDChanged);
}

void InSituState::setHoveredID(OptionalID id) {
    assign(hoveredID_, std::move(id), &InSituState::hoveredIDChanged);
}

void InSituState::setMarkHoverID(OptionalID id) {
    assign(markHoverID_, std::move(id), &InSituState::markHoverIDChanged);
}

void InSituState::setPageHoverID(OptionalID id) {
    assign(pageHoverID_, std::move(id), &InSituState::pageHoverIDChanged);
}

void InSituState::setLevels(std::map<ID, double> levels) {
    assign(levels_, std::move(levels), &InSituState::levelsChanged);
}

void InSituState::setPeeking(bool peeking) {
    assign(peeking_, peeking, &InSituState::peekingChanged);
}

void InSituState::setSpots(std::vector<InSituListenerSpot> spots) {
    assign(spots_, std::move(spots), &InSituState::spotsChanged);
}

void InSituState::setAsked(bool asked) {
    assign(asked_, asked, &InSituState::askedChanged);
}

void InSituState::setDismissing(std::set<ID> ids) {
    assign(dismissing_, std::move(ids), &InSituState::dismissingChanged);
}

void InSituState::keepDismissing(const std::set<ID>& ids) {
    std::erase_if(dismissing_, [&](const ID& id) { return !ids.count(id); });
    emit dismissingChanged();
}

bool InSituState::isAskedFor() const {
    return asked_ || !marks_.isOn();
}

InSituMarkStyle InSituState::style() const {
    return !asked_ && marks_.isOn() ? marks_.style() : marks_.askedStyle();
}

double InSituState::level(const ID& id) const {
    if (dismissing_.count(id)) {
        return 0;
    }
    if (!marks_.isOn() || asked_ || peeking_) {
        return 1;
    }
    if (const auto it = levels_.find(id); it != levels_.end()) {
        return it->second;
    }
    return marks_.resting();
}

double InSituState::noteVisibility(const ID& id) const {
    if (dismissing_.count(id)) {
        return 0;
    }
    if (!marks_.isOn() || peeking_ || asked_) {
        return 1;
    }
    const auto item = std::find_if(items_.begin(), items_.end(),
                                   [&](const InSituItem& i) { return i.suggestion.id == id; });
    if (item != items_.end() && item->lines.empty()) {
        return 1; // a note without a mark of its own
    }
    const double l = level(id);
    switch (marks_.noteMode()) {
    case InSituNoteMode::withMark:
        return l;
    case InSituNoteMode::whenRevealed:
        return l >= 0.95 ? 1 : 0;
    case InSituNoteMode::onHover:
        return 0;
    }
    return 0;
}

} // namespace torvane::insitu

#include "moc_InSituState.cpp" // NOLINT(bugprone-suspicious-include)

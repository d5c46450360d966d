#include "Torvane/onboarding/demos/DemoCursor.h"

#include <algorithm>

namespace torvane::onboarding::demos {

int DemoClicks::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(clicks_.size());
}

QVariant DemoClicks::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const Click& c = clicks_[static_cast<std::size_t>(index.row())];
    switch (role) {
    case ClickIdRole:
        return c.id;
    case XRole:
        return c.at.x();
    case YRole:
        return c.at.y();
    default:
        return {};
    }
}

QHash<int, QByteArray> DemoClicks::roleNames() const {
    return {{ClickIdRole, "clickId"}, {XRole, "clickX"}, {YRole, "clickY"}};
}

void DemoClicks::append(Click click) {
    const int row = rowCount();
    beginInsertRows({}, row, row);
    clicks_.push_back(click);
    endInsertRows();
}

void DemoClicks::remove(quint64 id) {
    const auto it =
        std::find_if(clicks_.begin(), clicks_.end(), [id](const Click& c) { return c.id == id; });
    if (it == clicks_.end()) {
        return;
    }
    const int row = static_cast<int>(it - clicks_.begin());
    beginRemoveRows({}, row, row);
    clicks_.erase(it);
    endRemoveRows();
}

void DemoClicks::clear() {
    if (clicks_.empty()) {
        return;
    }
    beginResetModel();
    clicks_.clear();
    endResetModel();
}

DemoCursor::DemoCursor(QObject* parent)
    : DemoCursor(defaultPressFor, defaultRingFor, parent) {}

DemoCursor::DemoCursor(double pressFor, double ringFor, QObject* parent)
    : QObject(parent)
    , pressFor_(pressFor)
    , ringFor_(ringFor)
    , clicks_(new DemoClicks(this)) {}

DemoCursor::~DemoCursor() {
    cancelRemovals();
}

void DemoCursor::setX(double x, DemoMotion motion) {
    demoAssign(this, x_, xMotion_, x, motion, &DemoCursor::xMotionChanged, &DemoCursor::xChanged);
}

void DemoCursor::setY(double y, DemoMotion motion) {
    demoAssign(this, y_, yMotion_, y, motion, &DemoCursor::yMotionChanged, &DemoCursor::yChanged);
}

void DemoCursor::setVisible(bool visible, DemoMotion motion) {
    demoAssign(this, isVisible_, isVisibleMotion_, visible, motion,
               &DemoCursor::isVisibleMotionChanged, &DemoCursor::isVisibleChanged);
}

void DemoCursor::setPressed(bool pressed, DemoMotion motion) {
    demoAssign(this, isPressed_, isPressedMotion_, pressed, motion,
               &DemoCursor::isPressedMotionChanged, &DemoCursor::isPressedChanged);
}

void DemoCursor::reset(QPointF to) {
    setX(to.x());
    setY(to.y());
    setVisible(false);
    setPressed(false);
    cancelRemovals();
    clicks_->clear();
}

void DemoCursor::move(QPointF to, double duration) {
    if (!isVisible_) {
        setVisible(true, fade);
    }
    setX(to.x(), moveX(duration));
    setY(to.y(), moveY(duration));
}

QCoro::Task<> DemoCursor::glide(DemoRun& run, QPointF to, double duration) {
    move(to, duration);
    co_await run.pause(duration);
}

QCoro::Task<> DemoCursor::click(DemoRun& run) {
    setPressed(true, pressDown);
    const quint64 id = nextClick_++;
    clicks_->append({id, point()});
    co_await run.pause(pressFor_);
    setPressed(false, pressUp);
    // The ring goes on its own time, whatever becomes of the pass.
    Removal removal{run.sharedTimers(), 0};
    removal.timer = removal.timers->start(DemoRun::seconds(ringFor_), [this, id] {
        removals_.erase(id);
        clicks_->remove(id);
    });
    removals_[id] = std::move(removal);
}

void DemoCursor::hide() {
    setVisible(false, fade);
}

void DemoCursor::cancelRemovals() {
    for (auto& [id, removal] : std::exchange(removals_, {})) {
        removal.timers->cancel(removal.timer);
    }
}

} // namespace torvane::onboarding::demos

#include "moc_DemoCursor.cpp" // NOLINT(bugprone-suspicious-include)

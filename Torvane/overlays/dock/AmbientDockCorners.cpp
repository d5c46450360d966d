#include "Torvane/overlays/dock/AmbientDockCorners.h"

#include "Torvane/overlays/dock/AmbientDockModel.h"

#include <QMetaObject>
#include <QRectF>
#include <cmath>

namespace torvane::overlays {

namespace R = AmbientDockCornerRules;
using platform::ax::Point;
using platform::ax::Rect;

namespace {

Point toPoint(QPointF p) {
    return {p.x(), p.y()};
}
QPointF toQt(Point p) {
    return {p.x, p.y};
}
Rect toRect(const QRectF& r) {
    return {r.x(), r.y(), r.width(), r.height()};
}

} // namespace

AmbientDockCorners::AmbientDockCorners(AmbientDockModel& model, Dependencies dependencies,
                                       QObject* parent)
    : QObject(parent)
    , model_(model)
    , deps_(std::move(dependencies))
    , guideModel_(std::make_unique<AmbientDockGuideModel>())
    , memory_(*deps_.defaults) {
    Q_ASSERT(deps_.panel && deps_.screens && deps_.defaults && deps_.timers);
    applyLock();
    settle(false);
    connect(deps_.screens, &platform::windows::DisplayScreens::screensChanged, this, [this] {
        dropGuides();
        settle(false);
    });
    // After the change that locks or unlocks has completed, on a later turn.
    connect(&model_, &AmbientDockModel::isPlacementLockedChanged, this, [this] {
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (model_.isPlacementLocked() == lockApplied_) {
                    return;
                }
                applyLock();
                settle(true);
            },
            Qt::QueuedConnection);
    });
}

AmbientDockCorners::~AmbientDockCorners() {
    *alive_ = false;
    stopAnimating();
    stopGrip();
    if (hideTimer_) {
        deps_.timers->cancel(*hideTimer_);
    }
    deps_.panel->setDragHook(nullptr);
}

double AmbientDockCorners::mediaTime() const {
    return std::chrono::duration<double>(deps_.timers->clock()).count();
}

std::vector<platform::windows::DisplayScreen> AmbientDockCorners::screens() const {
    return deps_.screens->screens();
}

void AmbientDockCorners::applyLock() {
    lockApplied_ = model_.isPlacementLocked();
    if (!lockApplied_) {
        std::weak_ptr<bool> alive = alive_;
        deps_.panel->setDragHook([this, alive](OverlayPanelDragPhase phase, QPointF p, double t) {
            if (!alive.expired()) {
                drag(phase, p, t);
            }
        });
        return;
    }
    deps_.panel->setDragHook(nullptr);
    // The hook is gone before this drag's release comes: end it here, where the pointer last
    // was, so the rail never stays lifted with the labels folded away.
    if (isDragging_) {
        endDrag(lastPointer_, lastTime_);
    }
}

std::optional<AmbientDockPlacement> AmbientDockCorners::currentPlacement() {
    return memory_.currentPlacement(screens(), deps_.screens->mainScreen(), model_.placement(),
                                    model_.isPlacementLocked());
}

QPointF AmbientDockCorners::restingOrigin(const QRectF& frame) const {
    const auto rail = deps_.panel->railFrame(model_.placement());
    const QSizeF size = rail ? rail->size() : frame.size();
    const auto corner = model_.placement().corner;
    const double x = isLeft(corner) ? frame.left() : frame.right() - size.width();
    const double y = isTop(corner) ? frame.top() : frame.bottom() - size.height();
    return {x, y};
}

void AmbientDockCorners::writeOverride(std::optional<QPointF> origin) {
    if (deps_.panel->railOriginOverride() != origin) {
        deps_.panel->setRailOriginOverride(origin);
    }
}

void AmbientDockCorners::settle(bool animated) {
    if (isDragging_) {
        return;
    }
    const auto placement = currentPlacement();
    if (!placement) {
        return;
    }
    const auto destinationFrame = deps_.panel->railFrame(*placement);
    if (!destinationFrame) {
        return;
    }
    const QPointF destination = destinationFrame->topLeft();
    const QPointF present =
        deps_.panel->railOriginOverride().value_or(restingOrigin(deps_.panel->dockFrame()));
    const bool moves =
        *placement != model_.placement() ||
        std::hypot(present.x() - destination.x(), present.y() - destination.y()) > 0.5;
    if (animated && deps_.panel->isRailShown() && moves) {
        model_.setRepositioning(true);
        writeOverride(present);
        model_.setPlacement(*placement);
        animate(destination, timer_ ? std::nullopt : std::optional<QPointF>(QPointF()));
        return;
    }
    if (timer_ && *placement == model_.placement()) {
        return;
    }
    stopAnimating();
    model_.setPlacement(*placement);
    writeOverride(std::nullopt);
    model_.setRepositioning(false);
}

void AmbientDockCorners::animate(QPointF target, std::optional<QPointF> velocity) {
    state_.target = target;
    if (velocity) {
        state_.velocity = *velocity;
    }
    state_.position =
        deps_.panel->railOriginOverride().value_or(deps_.panel->dockFrame().topLeft());
    writeOverride(state_.position);
    if (timer_) {
        return;
    }
    lastTick_ = mediaTime();
    std::weak_ptr<bool> alive = alive_;
    timer_ = deps_.timers->start(tickInterval, [this, alive] {
        if (!alive.expired()) {
            timer_.reset();
            tick();
        }
    });
}

void AmbientDockCorners::tick() {
    const double now = mediaTime();
    spring_.advance(state_, now - lastTick_);
    lastTick_ = now;
    if (messages::DockSpring::isAtRest(state_)) {
        timer_.reset();
        state_.velocity = QPointF();
        writeOverride(std::nullopt);
        // The display server is still taking the spring's moves: the rail is done moving, and
        // hovered or not, once it answered where the pointer is. Until then it stays folded as it
        // moved, whatever hover its view heard on the way. Taken again by then, it moves on.
        std::weak_ptr<bool> alive = alive_;
        deps_.panel->whenPointerKnown([this, alive](QPointF pointer) {
            if (!alive.expired() && !timer_ && !isDragging_) {
                model_.setRepositioning(false);
                model_.setRailHovered(deps_.panel->dockFrame().contains(pointer));
            }
        });
        return;
    }
    writeOverride(state_.position);
    std::weak_ptr<bool> alive = alive_;
    timer_ = deps_.timers->start(tickInterval, [this, alive] {
        if (!alive.expired()) {
            timer_.reset();
            tick();
        }
    });
}

void AmbientDockCorners::stopAnimating() {
    if (timer_) {
        deps_.timers->cancel(*timer_);
        timer_.reset();
    }
}

platform::ax::Size AmbientDockCorners::railSize() const {
    const auto rail = deps_.panel->railFrame(model_.placement());
    const QRectF frame = rail ? *rail : deps_.panel->dockFrame();
    return {frame.width(), frame.height()};
}

std::vector<AmbientDockSlot>
AmbientDockCorners::slotsOn(const std::vector<platform::windows::DisplayScreen>& screens) const {
    std::vector<AmbientDockSlot> out;
    for (const auto& screen : screens) {
        for (const auto corner : allCorners) {
            const AmbientDockPlacement placement{screen.displayNumber, corner};
            if (const auto frame = deps_.panel->railFrame(placement)) {
                out.push_back({placement, toRect(*frame)});
            }
        }
    }
    return out;
}

std::vector<R::CornerSlot> AmbientDockCorners::allSlots() const {
    return slotsOn(screens());
}

std::optional<AmbientDockSlot> AmbientDockCorners::aimAt(const QRectF& frame,
                                                         Point velocity) const {
    return R::aim(toRect(frame), velocity, screens(),
                  [this](const platform::windows::DisplayScreen& s) { return slotsOn({s}); });
}

void AmbientDockCorners::dropGuides() {
    for (auto& panel : guidePanels_) {
        panel->orderOut();
    }
    guidePanels_.clear();
}

void AmbientDockCorners::showGuides() {
    // The windows, each the size of its screen, are made at the first drag and kept for the
    // next, so that a Home whose rail is never dragged holds none.
    if (guidePanels_.empty()) {
        for (const auto& screen : screens()) {
            const auto& f = screen.frame;
            guidePanels_.push_back(
                deps_.panel->makeGuidePanel(*guideModel_, QRectF(f.x, f.y, f.width, f.height)));
        }
    }
    // Taken again at every drag, so the outlines have the rail's present size.
    guideModel_->setSlotList(slotsOn(screens()));
    guideModel_->setTarget(std::nullopt);
    if (hideTimer_) {
        deps_.timers->cancel(*hideTimer_);
        hideTimer_.reset();
    }
    for (auto& panel : guidePanels_) {
        panel->orderFront();
    }
    guideModel_->setVisible(true);
}

void AmbientDockCorners::hideGuides() {
    guideModel_->setVisible(false);
    // One wait, from the latest release: a drag that begins and ends within it waits again.
    if (hideTimer_) {
        deps_.timers->cancel(*hideTimer_);
    }
    std::weak_ptr<bool> alive = alive_;
    hideTimer_ = deps_.timers->start(guidesLinger, [this, alive] {
        if (alive.expired()) {
            return;
        }
        hideTimer_.reset();
        if (isDragging_) {
            return;
        }
        for (auto& panel : guidePanels_) {
            panel->orderOut();
        }
        deps_.panel->setLifted(false);
    });
}

QPointF AmbientDockCorners::dragOrigin(QPointF pointer) const {
    return toQt(R::dragOrigin(downOrigin_, downMouse_, toPoint(pointer), gripOffset_,
                              mediaTime() - gripStart_, allSlots()));
}

void AmbientDockCorners::gripTick() {
    if (isDragging_) {
        writeOverride(dragOrigin(lastPointer_));
    }
    if (!isDragging_ || mediaTime() - gripStart_ >= R::gripDuration) {
        stopGrip();
        return;
    }
    std::weak_ptr<bool> alive = alive_;
    gripTimer_ = deps_.timers->start(tickInterval, [this, alive] {
        if (!alive.expired()) {
            gripTimer_.reset();
            gripTick();
        }
    });
}

void AmbientDockCorners::stopGrip() {
    if (gripTimer_) {
        deps_.timers->cancel(*gripTimer_);
        gripTimer_.reset();
    }
}

void AmbientDockCorners::drag(OverlayPanelDragPhase phase, QPointF pointer, double time) {
    switch (phase) {
    case OverlayPanelDragPhase::began: {
        const QPointF r = restingOrigin(deps_.panel->dockFrame());
        const auto grip = R::gripStart(toPoint(r), railSize().width, toPoint(pointer));
        stopAnimating();
        isDragging_ = true;
        model_.setRepositioning(true);
        model_.setLifted(true);
        downMouse_ = toPoint(pointer);
        downOrigin_ = grip.downOrigin;
        lastPointer_ = pointer;
        lastTime_ = time;
        samples_ = {{time, toPoint(pointer)}};
        gripOffset_ = grip.gripOffset;
        gripStart_ = mediaTime();
        writeOverride(dragOrigin(pointer));
        if ((gripOffset_.x != 0 || gripOffset_.y != 0) && !gripTimer_) {
            std::weak_ptr<bool> alive = alive_;
            gripTimer_ = deps_.timers->start(tickInterval, [this, alive] {
                if (!alive.expired()) {
                    gripTimer_.reset();
                    gripTick();
                }
            });
        }
        deps_.panel->setLifted(true);
        showGuides();
        return;
    }
    case OverlayPanelDragPhase::moved: {
        if (!isDragging_) {
            return;
        }
        samples_.push_back({time, toPoint(pointer)});
        R::trimSamples(samples_, time);
        lastPointer_ = pointer;
        lastTime_ = time;
        const QPointF o = dragOrigin(pointer);
        writeOverride(o);
        guideModel_->setTarget(
            aimAt(QRectF(o, deps_.panel->dockFrame().size()), R::pointerVelocity(samples_, time)));
        return;
    }
    case OverlayPanelDragPhase::ended:
        if (isDragging_) {
            endDrag(pointer, time);
        }
        return;
    }
}

void AmbientDockCorners::endDrag(QPointF pointer, double time) {
    isDragging_ = false;
    stopGrip();
    model_.setLifted(false);
    hideGuides();
    if (pointer != lastPointer_ || time != lastTime_) {
        samples_.push_back({time, toPoint(pointer)});
        R::trimSamples(samples_, time);
    }
    const Point v = R::pointerVelocity(samples_, time);
    const auto all = screens();
    const auto slot = aimAt(deps_.panel->dockFrame(), v);
    if (!slot) {
        // Nowhere to go: the rail drops back where it rests.
        writeOverride(std::nullopt);
        model_.setRepositioning(false);
        return;
    }
    memory_.save(slot->placement, all);
    model_.setPlacement(slot->placement);
    // The panel's own resting frame, so the rail does not jump when the spring hands over.
    const auto target = deps_.panel->railFrame(slot->placement);
    animate(target ? target->topLeft() : QPointF(slot->frame.x, slot->frame.y), toQt(v));
}

} // namespace torvane::overlays

#include "moc_AmbientDockCorners.cpp" // NOLINT(bugprone-suspicious-include)

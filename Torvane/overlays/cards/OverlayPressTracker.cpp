#include "Torvane/overlays/cards/OverlayPressTracker.h"

#include <cmath>

namespace torvane::overlays {

using Kind = OverlayPanelEvent::Kind;

OverlayPressTracker::Delivery OverlayPressTracker::handle(const OverlayPanelEvent& event) {
    // A press held when the drag follower went away is still tracked to its release, so it is
    // never stranded.
    if (onDrag || held_) {
        if (const auto d = track(event); d != Delivery::pass) {
            return d;
        }
    }
    if (event.kind == Kind::leftDown && onMouseDown) {
        onMouseDown();
    }
    return Delivery::pass;
}

OverlayPressTracker::Delivery OverlayPressTracker::track(const OverlayPanelEvent& event) {
    const auto drag = [&](OverlayPanelDragPhase phase, QPointF at, double time) {
        if (onDrag) {
            onDrag(phase, at, time);
        }
    };
    switch (event.kind) {
    case Kind::leftDown:
        // A new press replaces a held one without delivering it.
        held_ = Held{event.global, event.timestamp};
        dragging_ = false;
        return Delivery::consume;
    case Kind::leftDragged:
        if (!held_) {
            return Delivery::pass;
        }
        if (dragging_) {
            drag(OverlayPanelDragPhase::moved, event.global, event.timestamp);
            return Delivery::consume;
        }
        if (std::hypot(event.global.x() - held_->global.x(), event.global.y() - held_->global.y()) <
            dragThreshold) {
            return Delivery::consume;
        }
        dragging_ = true;
        drag(OverlayPanelDragPhase::began, held_->global, held_->timestamp);
        drag(OverlayPanelDragPhase::moved, event.global, event.timestamp);
        return Delivery::consume;
    case Kind::leftUp:
        if (!held_) {
            return Delivery::pass;
        }
        held_.reset();
        if (dragging_) {
            dragging_ = false;
            drag(OverlayPanelDragPhase::ended, event.global, event.timestamp);
            return Delivery::consume;
        }
        if (onMouseDown) {
            onMouseDown();
        }
        return Delivery::heldThenCurrent;
    case Kind::other:
        return Delivery::pass;
    }
    return Delivery::pass;
}

} // namespace torvane::overlays

#pragma once
// Tells a click on an overlay panel from a drag of the panel. While the panel's user follows
// drags, a left press is held back: moved 3 points or more from where it was pressed it becomes
// a drag (began with the press's place and time, then moved), which the content never sees;
// released before that, it was a click, and the press and the release reach the content back to
// back at release. Without a drag follower a press goes through at once. Places are global
// pointer positions read when each event is handled, never the event's own place in the window.
//
// GUI thread only.

#include <QPointF>
#include <functional>
#include <optional>

namespace torvane::overlays {

enum class OverlayPanelDragPhase { began, moved, ended };

// One mouse event as the panel hands it over.
struct OverlayPanelEvent {
    enum class Kind { leftDown, leftDragged, leftUp, other };
    Kind kind = Kind::other;
    // The global pointer position, in points, when the event is handled.
    QPointF global;
    // The event's time, in seconds.
    double timestamp = 0;
};

class OverlayPressTracker {
public:
    // What the panel does with the event after the tracker saw it.
    enum class Delivery {
        pass,            // to the content as it is
        consume,         // to nobody
        heldThenCurrent, // the held press, then this event, to the content
    };

    // Once per left click: at the press without a drag follower, at the release with one.
    std::function<void()> onMouseDown;
    std::function<void(OverlayPanelDragPhase, QPointF, double)> onDrag;
    double dragThreshold = 3;

    // Sorts one event, calling the callbacks it fires.
    Delivery handle(const OverlayPanelEvent& event);

    // Forgets a held press, as when the panel hides.
    void reset() {
        held_.reset();
        dragging_ = false;
    }

    bool holdsPress() const { return held_.has_value(); }
    bool isDragging() const { return dragging_; }

private:
    Delivery track(const OverlayPanelEvent& event);

    // The held press: where and when it was pressed.
    struct Held {
        QPointF global;
        double timestamp = 0;
    };
    std::optional<Held> held_;
    bool dragging_ = false;
};

} // namespace torvane::overlays

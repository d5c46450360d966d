#pragma once
// The window of every in-situ canvas and note: borderless, see-through, never the focus on its
// own, drawing its controls in their active colours while another app is active, and letting
// the pointer through while it ignores the mouse. It shares all that with the overlay panels
// (InteractionOverlayPanel) but not their place: it stays at the normal level, where its owner
// stacks it directly above the marked window, and it bypasses the window manager, so the window
// manager never moves it back onto a screen, lists it in no task bar or window cycle and leaves
// it on every desktop (the overlay hides it when the marked window does not show).
//
// A press in a text field of its content gives it the keyboard (the input focus set on it
// directly: the window manager never activates a window it does not manage, so the marked app
// stays the active one); when the field is left or the panel hides, the input focus goes back
// straight to the window that had it.
//
// Without a compositing manager a canvas, as large as its display, is cut to what it draws, so
// that it never covers the screen; the cut is made from the marks' rectangles, never from an
// image of the display, and only while the canvas shows.
//
// GUI thread only.

#include "Torvane/overlays/cards/InteractionOverlayPanel.h"

#include <QRectF>
#include <QRegion>
#include <optional>
#include <vector>

class QQuickItem;

namespace torvane::insitu {

class InSituPanel final : public overlays::InteractionOverlayPanel {
    Q_OBJECT

public:
    enum class Kind { canvas, note };
    // How far around a marked line a mark may draw (an underline below it, a glow around it).
    static constexpr double markReach = 12;

    // The desktop's window states and active window when none are given.
    explicit InSituPanel(Kind kind, platform::windows::OverlayWindows* windows = nullptr,
                         const platform::windows::ActiveWindowMonitor* activeWindows = nullptr);
    ~InSituPanel() override;

    Kind kind() const { return kind_; }
    // The frame in global points, as last asked for; set only when it differs. Empty until it is
    // first set, and again once the panel is cleared. Asked of the windows layer, which the
    // window's own geometry follows a turn of the event loop later (on X11 when the display
    // server's notice comes): the frame, never that geometry, says where the panel is, and the
    // panel is never moved any other way, or the toolkit, still believing the old frame, would
    // skip a move back to it. A hidden panel whose window is made asks for its frame only as it is
    // prepared to show.
    QRectF frame() const { return unsized_ ? QRectF() : QRectF(frame_); }
    void setFrame(const QRectF& frame);
    // The content: made to fill the panel, owned by it.
    void setView(QQuickItem* view);
    QQuickItem* view() const { return view_; }

    // What a canvas draws, in its own coordinates: without a compositor the canvas is cut to it.
    void setDrawnRegion(QRegion region);
    // The same, as the union of these rectangles. Rectangles that all moved by one offset since
    // the last call (a scrolled or moved window) shift the last region rather than unite again.
    void setDrawnRects(std::vector<QRect> rects);
    // Before the panel shows: a frame or a cut that changed while it was hidden is asked for now
    // (the windows layer sends the frame with its next `flushFrames`).
    void prepareToShow();
    // Not shown yet since it was made: its first frame will fill a new picture. Its owner says
    // when it first showed.
    bool isUnshown() const { return unshown_; }
    void setShown() { unshown_ = false; }
    // Hidden, it becomes as it was made, to be used again: no content, no frame, no cut, its
    // first title (its window, its colours and its settings of kind are kept).
    void clear();

protected:
    void focusBack(std::uint32_t window) override;

private:
    void followFocus();
    // Asks the windows layer (or the window, without one) for the frame.
    void sendFrame();
    QString firstTitle() const;

    Kind kind_;
    QQuickItem* view_ = nullptr;
    std::optional<QRegion> drawn_;
    // The rectangles the drawn region was last made from, and that region.
    std::vector<QRect> drawnRects_;
    QRegion drawnUnion_;
    bool shapeStale_ = false;
    QRect frame_;
    // Cleared: the window keeps its last geometry, hidden, until it is given a frame.
    bool unsized_ = false;
    // Hidden, the frame was not asked for yet.
    bool frameHeld_ = false;
    bool unshown_ = true;
};

} // namespace torvane::insitu

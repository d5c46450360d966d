#pragma once
// The one window behind the overlays that float over other apps (the panel that follows the
// pointer, the dock's rail and card, the Home peek, the walkthrough's spotlight and the
// permission guide's outlines). It never takes the front on its own, stays above other windows,
// draws nothing of its own, follows the user to every desktop and stays out of the task bar and
// the pager. It knows nothing of cards or models: its users set `takesKeys`, `walkthroughLevel`
// and `ignoresMouse`, and follow its clicks and drags.
//
// Keys only when needed: the panel does not accept the focus until one of its text fields takes
// the focus while `takesKeys` is set (a press in it, a control that moves the focus into it, a
// screen reader's focus: a field tells the panel through `fieldFocused`); it then asks to be
// activated. It gives the focus back to the window that had it when the focus leaves its fields
// (Tab, a press on a control that takes the focus) and when it hides. It is never a popup
// window, which the accessibility bridge leaves out.
//
// Levels order the overlay panels among themselves: after every assignment the shown panels are
// raised from the lowest level to the highest. While `walkthroughLevel` is set, every level
// assigned is replaced by it.
//
// Its controls keep their active colours although the panel is never the active window: the
// panel's inactive colours are its active ones.
//
// A part of the content that moves the panel (a card's drag strip) calls `beginMove` with the
// global place of its press: the panel then follows the pointer itself until the button is
// released, with no move request to the window manager, which panels that bypass it would never
// see.
//
// A drag follower (`onDrag`, or a handler of `dragged`) makes the panel hold a left press back
// until it knows a click from a drag (OverlayPressTracker): a click then reaches the content at
// release, as the press delivered again followed by the release, and a drag never does.
//
// GUI thread only.

#include "Torvane/overlays/cards/OverlayPressTracker.h"

#include <QPointF>
#include <QQuickWindow>
#include <QRectF>
#include <QRegion>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>
#include <optional>

class QMouseEvent;
class QPointingDevice;
class QQuickItem;

namespace torvane::platform::windows {
class OverlayWindows;
class ActiveWindowMonitor;
} // namespace torvane::platform::windows

namespace torvane::overlays {

class InteractionOverlayPanel : public QQuickWindow {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool takesKeys READ takesKeys WRITE setTakesKeys NOTIFY takesKeysChanged)
    Q_PROPERTY(int level READ level WRITE setLevel NOTIFY levelChanged)
    // Below zero: none.
    Q_PROPERTY(int walkthroughLevel READ walkthroughLevelOrNone WRITE setWalkthroughLevelOrNone
                   NOTIFY walkthroughLevelChanged)
    Q_PROPERTY(bool ignoresMouse READ ignoresMouse WRITE setIgnoresMouse NOTIFY ignoresMouseChanged)
    Q_PROPERTY(
        double dragThreshold READ dragThreshold WRITE setDragThreshold NOTIFY dragThresholdChanged)
    // A compositing manager drew the screen when the panel last showed: the panel may be
    // translucent; without one it is shaped and solid.
    Q_PROPERTY(bool translucent READ translucent NOTIFY translucentChanged)

public:
    // The level a panel floats at until it is given another.
    static constexpr int floatingLevel = 3;
    // The agent's cursor's level; the levels that must stay above every other overlay count
    // down from it: the dock's corner guides, the rail while it is dragged over them, and what
    // flies into the dock above both.
    static constexpr int cursorLevel = 1000;
    static constexpr int dimmingLevel = cursorLevel - 3;
    static constexpr int draggingLevel = cursorLevel - 2;
    static constexpr int aboveDraggingLevel = cursorLevel - 1;
    // The walkthrough's levels, in the same count: its dimming backdrops, the windows it lifts
    // above them (the pointer's icon and card one higher), its own spotlight windows and the
    // hop's flying dot at that same height, and its tutorial bar above them all.
    static constexpr int backdropLevel = cursorLevel - 3;
    static constexpr int raisedLevel = cursorLevel - 2;
    static constexpr int raisedPointerLevel = cursorLevel - 1;
    static constexpr int spotlightLevel = cursorLevel - 1;
    static constexpr int tutorialBarLevel = cursorLevel;

    // One of the app's windows that is not an overlay panel (the hop's dot) but keeps its place
    // in the panels' order: while it shows it is raised after every panel of its level or
    // below, each time the panels are restacked.
    struct StackedWindow {
        int level = floatingLevel;
        std::function<bool()> isShown;
        std::function<void()> raise;
    };
    // Returns a token for `setStackedLevel` and `removeStackedWindow`.
    static int addStackedWindow(StackedWindow window);
    static void setStackedLevel(int token, int level);
    static void removeStackedWindow(int token);
    // Raises the shown panels and windows from the lowest level to the highest.
    static void restack();

    struct Dependencies {
        // The desktop's window states and activation; the desktop's own when none is given.
        platform::windows::OverlayWindows* windows = nullptr;
        // The window that is active now, to give the focus back to; the desktop's own when
        // none is given.
        const platform::windows::ActiveWindowMonitor* activeWindows = nullptr;
        // The global pointer position; QCursor::pos() when none is given.
        std::function<QPointF()> pointer;
        // An event's time in seconds; its own timestamp when none is given.
        std::function<double(const QMouseEvent&)> timestamp;
    };

    explicit InteractionOverlayPanel(QWindow* parent = nullptr);
    InteractionOverlayPanel(Dependencies dependencies, QWindow* parent = nullptr);
    ~InteractionOverlayPanel() override;

    // Called once per left click on the panel; C++ users set it, QML users handle `mouseDown`.
    std::function<void()> onMouseDown;
    // The phases of a drag of the panel, with the global pointer position and the event's time;
    // while set (or while `dragged` has a handler) left presses are held back.
    std::function<void(OverlayPanelDragPhase, QPointF, double)> onDrag;

    bool takesKeys() const { return takesKeys_; }
    void setTakesKeys(bool takes);
    int level() const { return level_; }
    void setLevel(int level);
    const std::optional<int>& walkthroughLevel() const { return walkthroughLevel_; }
    void setWalkthroughLevel(std::optional<int> level);
    bool ignoresMouse() const { return ignoresMouse_; }
    void setIgnoresMouse(bool ignores);
    double dragThreshold() const { return tracker_.dragThreshold; }
    void setDragThreshold(double threshold);

    // The panel follows the user to every desktop; when false it stays on the desktop the user
    // was on when it last showed. Read when the panel shows.
    bool sticky() const { return sticky_; }
    void setSticky(bool sticky) { sticky_ = sticky; }

    // The panel holds the keyboard focus it took for a text field.
    bool holdsKeys() const { return keysFrom_.has_value(); }
    // Asks to be activated now, without waiting for a press in a text field (a panel that opens
    // to be typed into); nothing unless `takesKeys` is set.
    void takeKeys();
    // Stops holding the keys without giving them back: the window the user went to keeps them.
    void dropKeys();
    // Stops holding it: the focus goes back to the window that had it, the panel stays shown.
    void giveKeysBack();
    // A text field of the content has taken the focus: the panel takes the keys for it (nothing
    // unless `takesKeys` is set and the panel shows). A field that gets the focus some other way
    // than a press (a screen reader, a control that moves the focus into it) calls it, since an
    // inactive window tells no one of its items' focus.
    Q_INVOKABLE void fieldFocused(QQuickItem* field);

    bool translucent() const { return translucent_; }
    // The panel's content is a rounded rectangle: without a compositor the panel is cut to it
    // (so nothing of the window shows past its corners); with one nothing is cut.
    Q_INVOKABLE void shapeTo(QRectF area, double radius);
    // The same for content of any shape (window coordinates); none cuts nothing.
    void shapeToRegion(std::optional<QRegion> region);
    // The window region of a rounded rectangle, pixel by pixel.
    static QRegion roundedRegion(QRect area, double radius);

    // Follows the pointer from `pressedAt` (global) until the left button is released.
    Q_INVOKABLE void beginMove(QPointF pressedAt);
    bool isMoving() const { return move_.has_value(); }

    // The shown panels, lowest level first (the order they were last raised in).
    static std::vector<InteractionOverlayPanel*> stacking();

signals:
    void takesKeysChanged();
    void levelChanged();
    void walkthroughLevelChanged();
    void ignoresMouseChanged();
    void dragThresholdChanged();
    void translucentChanged();
    void mouseDown();
    // `phase`: 0 began, 1 moved, 2 ended.
    void dragged(int phase, QPointF global, double timestamp);
    // A move begun with `beginMove` ended, at the panel's new place.
    void moveEnded(QPoint position);

private slots:
    void copyActiveColours();

protected:
    // A panel that bypasses the window manager and stays at the normal level among the
    // desktop's windows, stacked by its owner relative to another app's window: it keeps out of
    // the overlay panels' levels and maps with no window states of its own. Its press handling,
    // keys, colours and shape are every panel's.
    struct Unmanaged {};
    InteractionOverlayPanel(Unmanaged, Dependencies dependencies);

    // How the panel takes the keyboard for a field: it asks to be activated.
    virtual void focusSelf();
    // How it gives the keyboard back to the window that had it: it asks the window manager to
    // activate that window.
    virtual void focusBack(std::uint32_t window);
    platform::windows::OverlayWindows* overlayWindows() const { return deps_.windows; }
    // Drops any cut the content asked for (a panel emptied to be used again).
    void cutNothing();

    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool event(QEvent* event) override;

private:
    // What every panel sets up, under the window manager or not.
    void setUp();
    bool followsDrags() const;
    OverlayPanelEvent sorted(const QMouseEvent& event) const;
    // Hands the event to the tracker; false when the tracker kept it from the content.
    bool track(QMouseEvent* event);
    void deliver(QMouseEvent* event);
    // The item the keys typed into the panel would reach: the active focus item, else (the panel
    // not being active) the item with the focus in each focus scope down from the content.
    QQuickItem* focusedItem() const;
    // After a press was delivered: takes the keys when it put the focus into a text field, or
    // landed in the field that has it.
    void takeKeysFor(QPointF scenePoint, QQuickItem* focusedBefore);
    // The active focus moved: the keys go back once no text field has it.
    void followActiveFocus();
    void markOverlay();
    void keepActiveColours();
    void applyShape();
    // Moves the panel with the pointer during a move; a left release ends the move.
    void followMove(const QMouseEvent& event);
    // Puts the panel where the pointer has moved it since the move began.
    void followPointer();
    int walkthroughLevelOrNone() const { return walkthroughLevel_.value_or(-1); }
    void setWalkthroughLevelOrNone(int level) {
        setWalkthroughLevel(level < 0 ? std::nullopt : std::optional<int>(level));
    }

    Dependencies deps_;
    OverlayPressTracker tracker_;
    // The held press, delivered at release when it was a click.
    struct HeldPress {
        QPointF position, scenePosition, globalPosition;
        Qt::MouseButtons buttons;
        Qt::KeyboardModifiers modifiers;
        const QPointingDevice* device = nullptr;
        quint64 timestamp = 0;
    };
    std::optional<HeldPress> held_;
    bool takesKeys_ = true;
    int level_ = floatingLevel;
    std::optional<int> walkthroughLevel_;
    bool ignoresMouse_ = false;
    bool sticky_ = true;
    // A move under way: where the panel and the pointer were when it began.
    struct Move {
        QPoint origin;
        QPointF pressedAt;
    };
    std::optional<Move> move_;
    bool translucent_ = false;
    // The rounded rectangle the content asked to be cut to.
    std::optional<std::pair<QRectF, double>> shape_;
    std::optional<QRegion> regionShape_;
    // The window that was active when the panel took the keys (none: nothing to give back).
    std::optional<std::optional<std::uint32_t>> keysFrom_;
    // Among the overlay panels' levels, under the window manager.
    bool managed_ = true;
};

} // namespace torvane::overlays

#pragma once
// The one panel in which the pointer card puts the pointer overlay's item on screen, in one of
// two modes:
//   - following: the small pointer icon sits beside the pointer and moves with every motion or
//     drag, above every other window, and every click passes through it;
//   - fixed: the opened card stays where it was placed, floats at the overlay panels' floating
//     level, takes clicks (when interactive) and can be dragged.
//
// X11 lets a window bypass the window manager only while it is unmapped, and a window the
// window manager manages moves only when the window manager gets round to it. So the panel holds
// one window per mode: for the icon an override-redirect window that never takes input or the
// focus, moved with one ConfigureWindow (origin plus stack Above) per pointer motion that the
// pointer device's motion source reports; for the card an overlay panel (InteractionOverlayPanel).
// Without a compositing manager the icon window is shaped to its plate, and the plate is solid.
//
// Frames are in global points with a top-left origin. A frame is placed so that its `anchor`
// (measured from its top-left corner) sits at the pointer plus `offset`; at the right or bottom
// edge of the visible area of the pointer's screen it is mirrored to the pointer's other side.
// The icon passes offset (8, 8) and anchor (0, 0); the card offset (0, 0) and anchor (22, 22).
//
// The panel also tells the icon on which side of the pointer it lies (`side`), owns the
// background contrast sampler the icon's plate follows (`contrast`), and keeps two values for
// the pointer card: the key of the card on show and the id of the last suggestion whose
// impression was reported; hiding forgets both.
//
// GUI thread only.

#include "Torvane/overlays/pointer/CursorBackgroundContrast.h"

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QQuickItem;
class QQuickWindow;

namespace torvane::platform::input {
class PointerMotionSource;
}
namespace torvane::platform::windows {
class OverlayWindows;
class ActiveWindowMonitor;
} // namespace torvane::platform::windows

namespace torvane::overlays {

class InteractionOverlayPanel;

// On which side of the pointer the panel lies. Changes are announced only by the panel, once
// per crossing; a flag set just before new content is built is set silently.
class CursorPaneSide : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the pointer-following panel")
    Q_PROPERTY(bool isLeft READ isLeft NOTIFY changed)

public:
    using QObject::QObject;
    // The side of icons shown outside the pointer-following panel: always right.
    static CursorPaneSide* right();

    bool isLeft() const { return isLeft_; }
    void setSilently(bool isLeft) { isLeft_ = isLeft; }
    // Makes the change and announces it (bindings read the flag as the notice arrives).
    void flip(bool isLeft) {
        isLeft_ = isLeft;
        ++notices_;
        emit changed();
    }
    int notices() const { return notices_; }

signals:
    void changed();

private:
    bool isLeft_ = false;
    int notices_ = 0;
};

// The screens as the frame math sees them.
struct CursorScreen {
    QRectF frame;
    // Without panels and docks.
    QRectF availableGeometry;
};

namespace cursorframe {

// The frame of `size` at the pointer, mirrored at the right or bottom edge of the available
// geometry of the first screen that holds the pointer (else `mainScreen`; else not mirrored).
// Nothing else is clamped: a mirrored frame may reach past the left or top edge.
QRectF atPointer(QPointF pointer, QSizeF size, QPointF offset, QPointF anchor,
                 const std::vector<CursorScreen>& screens,
                 const std::optional<CursorScreen>& mainScreen);
// The frame of `size` that keeps `current`'s top-left corner; pushed up when its bottom would
// pass the bottom of the available geometry of `screen`.
QRectF preservingTopLeft(const QRectF& current, QSizeF size,
                         const std::optional<CursorScreen>& screen);
// The panel lies left of the pointer.
bool isLeftOf(const QRectF& frame, QPointF pointer);

} // namespace cursorframe

class CursorTrackingOverlay : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the pointer card")
    Q_PROPERTY(CursorBackgroundContrast* contrast READ contrast CONSTANT)
    Q_PROPERTY(CursorPaneSide* side READ side CONSTANT)
    Q_PROPERTY(bool visible READ isVisible NOTIFY visibleChanged)
    Q_PROPERTY(bool followsCursor READ followsCursor NOTIFY visibleChanged)
    // Whether the icon's plate can be translucent (a compositing manager runs).
    Q_PROPERTY(bool translucent READ translucent NOTIFY translucentChanged)

public:
    struct Dependencies {
        // Where pointer motions come from; the desktop's when none is given.
        platform::input::PointerMotionSource* motion = nullptr;
        // The pointer's global position; QCursor::pos() when none is given.
        std::function<QPointF()> pointer;
        // The screens, and the main one; Qt's when none is given.
        std::function<std::vector<CursorScreen>()> screens;
        std::function<std::optional<CursorScreen>()> mainScreen;
        // One move of the icon window; platform/desktop's moveToFront when none is given.
        std::function<void(QWindow&, QPointF)> move;
        // Whether a compositing manager runs; the overlay windows' answer when none is given.
        std::function<bool()> compositing;
        // The card panel's window states and focus; the desktop's when none are given.
        platform::windows::OverlayWindows* windows = nullptr;
        const platform::windows::ActiveWindowMonitor* activeWindows = nullptr;
        CursorBackgroundContrast::Dependencies contrast;
    };

    explicit CursorTrackingOverlay(QObject* parent = nullptr);
    explicit CursorTrackingOverlay(Dependencies dependencies, QObject* parent = nullptr);
    ~CursorTrackingOverlay() override;

    CursorBackgroundContrast* contrast() const { return contrast_; }
    CursorPaneSide* side() const { return side_; }

    // Puts `content` on screen (it replaces what the panel showed; null keeps the content of
    // the mode's window). `anchor` none: the centre of `size`. Following: at the pointer, moving
    // with it, clicks pass through. Fixed: opens at the pointer, or, when a card is already up,
    // keeps its top-left corner and never gets shorter.
    void show(QSizeF size, QPointF offset, std::optional<QPointF> anchor, bool followsCursor,
              bool isInteractive, bool isDraggable, std::unique_ptr<QQuickItem> content);
    // Takes the panel off screen and forgets the card key and the impression id; the icon's
    // content goes, the card's stays installed.
    void hide();
    void stop() { hide(); }
    // Resizes in place, keeping the top-left corner, capped to the screen's available size;
    // a dimension that is not finite and above zero changes nothing.
    void resizePreservingTopLeft(QSizeF size);
    // Starts sampling the background around `rect` (in the panel's coordinates), or stops.
    void sampleBackground(std::optional<QRectF> rect);

    QRectF frame(QSizeF size) const;
    QRectF resizedFramePreservingTopLeft(QSizeF size) const;
    void startTracking();
    void stopTracking();
    // Follows the pointer once: the pointer device's motion source calls it for every motion.
    void moveToCursor();

    bool isVisible() const;
    bool followsCursor() const { return followsCursor_; }
    bool tracking() const { return subscription_.has_value(); }
    bool isInteractive() const { return isInteractive_; }
    bool isDraggable() const { return isDraggable_; }
    bool translucent() const { return translucent_; }
    // The panel's frame now (the mode's window).
    QRectF currentFrame() const { return frame_; }
    QQuickItem* content() const;
    // The windows of the two modes.
    QQuickWindow* iconWindow() const;
    InteractionOverlayPanel* cardPanel() const;
    QQuickWindow* window() const;

    std::optional<QVariantList> presentedKey;
    std::optional<QString> impressionID;

signals:
    void visibleChanged();
    void translucentChanged();

private slots:
    void updateShape();

private:
    void placeIcon(const QRectF& frame);
    void installContent(QQuickWindow& window, std::unique_ptr<QQuickItem> content,
                        QPointer<QQuickItem>& slot, bool interactive);
    void followCompositor();
    std::optional<CursorScreen> screenOf(QPointF point) const;

    Dependencies deps_;
    CursorBackgroundContrast* contrast_;
    CursorPaneSide* side_;
    std::unique_ptr<QQuickWindow> iconWindow_;
    std::unique_ptr<InteractionOverlayPanel> cardPanel_;
    QPointer<QQuickItem> iconContent_;
    QPointer<QQuickItem> cardContent_;
    QPointF offset_;
    QPointF anchor_;
    bool followsCursor_ = true;
    bool isInteractive_ = false;
    bool isDraggable_ = false;
    bool translucent_ = true;
    QRectF frame_;
    std::optional<std::uint64_t> subscription_;
    QMetaObject::Connection shapeConnection_;
};

} // namespace torvane::overlays

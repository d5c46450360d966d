#pragma once
// The pointer card's panel on the desktop: the pointer-following panel, with the icon view and
// the card view (CursorAugmentationCard.qml, bound to the card) made in the app's QML engine.
// The icon's view is made again only when its caption, size or reminder changes, or after the
// panel showed something else, so that its turns run on while the host's updates stream in; the
// card's view is made for each card, which the pointer card builds only when what it shows
// changes.
//
// GUI thread only.

#include "Torvane/overlays/pointer/CursorAugmentationOverlay.h"
#include "Torvane/overlays/pointer/CursorTrackingOverlay.h"

#include <QPointer>
#include <QQuickItem>
#include <optional>
#include <vector>

class QQmlEngine;

namespace torvane::overlays {

class CursorTrackingPanel final : public CursorOverlayPanel {
public:
    explicit CursorTrackingPanel(QQmlEngine& engine,
                                 CursorTrackingOverlay::Dependencies dependencies = {});
    ~CursorTrackingPanel() override;

    // The card whose state the views show; set once, before the first show.
    void attach(CursorAugmentationOverlay& card) { card_ = &card; }
    CursorTrackingOverlay& tracking() { return tracking_; }

    void show(QSizeF size, QPointF offset, QPointF anchor, bool followsCursor, bool isInteractive,
              bool isDraggable, Content content) override;
    void hide() override;
    void resizePreservingTopLeft(QSizeF size) override;
    void sampleBackground(std::optional<QRectF> rect) override;
    bool isVisible() const override { return tracking_.isVisible(); }

private:
    struct IconState {
        CursorIconParameters icon;
        double fontSize = 0;
        std::optional<RightClickGesture> reminder;
        friend bool operator==(const IconState&, const IconState&) = default;
    };
    std::unique_ptr<QQuickItem> makeCard();
    void retireCardView();
    void fitCardShape();

    QQmlEngine& engine_;
    CursorTrackingOverlay tracking_;
    CursorAugmentationOverlay* card_ = nullptr;
    // What the icon view on show was made from; none when there is none.
    std::optional<IconState> icon_;
    // The card's holder, installed in the card's window while the panel keeps it, and the card
    // view in it.
    QPointer<QQuickItem> cardHolder_;
    QPointer<QQuickItem> cardView_;
    // Card views that left the panel and wait for the next turn to go.
    std::vector<QPointer<QQuickItem>> retired_;
};

} // namespace torvane::overlays

#pragma once
// What a corner guide view draws over one screen while the dock's rail is dragged: the screen
// darkened at 0.74 except rail-shaped holes at its corners (one even-odd path: the screen's
// rectangle and the union of the holes), and each corner's outline, the slot a release would go
// to in the accent colour with a faint fill, the others dashed in faint white. Only the slots
// whose frame lies on this screen show.
//
// Without a compositing manager nothing can be translucent: the view then draws only the
// outlines, in solid colours, and its window is cut to them (`outlineRegion`).
//
// `highlight` runs from 0 to 1 after each change of the target: the new target's outline comes
// in as the old one's goes.
//
// Coordinates: slots are global screen points; the view's own have their origin at the
// screen's top-left corner.
//
// GUI thread only.

#include "Torvane/kit/DirectPaintedItem.h"
#include "Torvane/overlays/dock/AmbientDockGuideModel.h"

#include <QColor>
#include <QPainterPath>
#include <QPointer>
#include <QRectF>
#include <QRegion>
#include <QtQml/qqmlregistration.h>

namespace torvane::overlays {

class AmbientDockGuideLayers : public messages::DirectPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(torvane::overlays::AmbientDockGuideModel* model READ model WRITE setModel NOTIFY
                   modelChanged)
    Q_PROPERTY(QRectF screenFrame READ screenFrame WRITE setScreenFrame NOTIFY screenFrameChanged)
    Q_PROPERTY(bool translucent READ translucent WRITE setTranslucent NOTIFY translucentChanged)
    Q_PROPERTY(QColor accentColor READ accentColor WRITE setAccentColor NOTIFY accentColorChanged)
    Q_PROPERTY(double highlight READ highlight WRITE setHighlight NOTIFY highlightChanged)

public:
    // How far a slot's drawn surface lies inside its frame on every side.
    static constexpr double surfaceInset = 4;
    static constexpr double cornerRadius = 18;
    static constexpr double dimOpacity = 0.74;

    // How one outline is drawn.
    struct OutlineStyle {
        QColor border;
        double width = 0;
        // Solid when false: 6 pt on, 5 pt off.
        bool dashed = false;
        QColor fill;
        friend bool operator==(const OutlineStyle&, const OutlineStyle&) = default;
    };

    explicit AmbientDockGuideLayers(QQuickItem* parent = nullptr);

    // A slot's frame 4 pt smaller on each edge.
    static QRectF surface(const AmbientDockSlot& slot);
    // The centre of a global rectangle in the view's own coordinates.
    static QPointF local(const QRectF& rect, const QRectF& screenFrame);
    // The slots whose frame lies on the screen, in their order.
    static std::vector<AmbientDockSlot> visibleSlots(const std::vector<AmbientDockSlot>& all,
                                                     const QRectF& screenFrame);
    // A slot's surface in the view's coordinates, as a rounded rectangle.
    static QPainterPath surfacePath(const AmbientDockSlot& slot, const QRectF& screenFrame);
    // The dimmed area: the screen with the slots' surfaces cut out, to fill even-odd.
    static QPainterPath dimPath(const std::vector<AmbientDockSlot>& visible,
                                const QRectF& screenFrame);
    // The style of an outline `t` of the way from an ordinary slot's (0) to the target's (1).
    static OutlineStyle outlineStyle(double t, const QColor& accent, bool translucent);

    AmbientDockGuideModel* model() const { return model_; }
    void setModel(AmbientDockGuideModel* model);
    QRectF screenFrame() const { return screenFrame_; }
    void setScreenFrame(const QRectF& frame);
    bool translucent() const { return translucent_; }
    void setTranslucent(bool translucent);
    QColor accentColor() const { return accent_; }
    void setAccentColor(const QColor& color);
    double highlight() const { return highlight_; }
    void setHighlight(double highlight);

    // The outlines' pixels as drawn now, in the view's coordinates, for the window's shape.
    QRegion outlineRegion() const;

    void paint(QPainter* painter) override;

signals:
    void modelChanged();
    void screenFrameChanged();
    void translucentChanged();
    void accentColorChanged();
    void highlightChanged();
    // The target changed: `highlight` went back to 0 and runs up again.
    void targetSwitched();
    // What the outlines cover may have changed.
    void outlinesChanged();

private:
    void followTarget();
    void changed();
    // How far each visible slot is from the ordinary style to the target's.
    double emphasis(const AmbientDockSlot& slot) const;
    void paintOutlines(QPainter& painter, bool forShape) const;

    QPointer<AmbientDockGuideModel> model_;
    QRectF screenFrame_;
    bool translucent_ = true;
    QColor accent_{0x0a, 0x84, 0xff};
    double highlight_ = 1;
    std::optional<AmbientDockSlot> target_;
    std::optional<AmbientDockSlot> previous_;
};

} // namespace torvane::overlays

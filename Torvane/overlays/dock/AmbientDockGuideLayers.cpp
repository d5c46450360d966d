#include "Torvane/overlays/dock/AmbientDockGuideLayers.h"

#include <QBitmap>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <algorithm>
#include <cmath>

namespace torvane::overlays {

namespace {

QRectF slotRect(const platform::ax::Rect& r) {
    return {r.x, r.y, r.width, r.height};
}

QColor mix(const QColor& a, const QColor& b, double t) {
    auto lerp = [t](double x, double y) { return x + (y - x) * t; };
    QColor out;
    out.setRgbF(float(lerp(a.redF(), b.redF())), float(lerp(a.greenF(), b.greenF())),
                float(lerp(a.blueF(), b.blueF())), float(lerp(a.alphaF(), b.alphaF())));
    return out;
}

QColor withAlpha(QColor c, double alpha) {
    c.setAlphaF(float(alpha));
    return c;
}

} // namespace

AmbientDockGuideLayers::AmbientDockGuideLayers(QQuickItem* parent)
    : DirectPaintedItem(parent) {
    setAntialiasing(true);
}

QRectF AmbientDockGuideLayers::surface(const AmbientDockSlot& slot) {
    return slotRect(slot.frame).adjusted(surfaceInset, surfaceInset, -surfaceInset, -surfaceInset);
}

QPointF AmbientDockGuideLayers::local(const QRectF& rect, const QRectF& screenFrame) {
    return rect.center() - screenFrame.topLeft();
}

std::vector<AmbientDockSlot>
AmbientDockGuideLayers::visibleSlots(const std::vector<AmbientDockSlot>& all,
                                     const QRectF& screenFrame) {
    std::vector<AmbientDockSlot> out;
    std::copy_if(all.begin(), all.end(), std::back_inserter(out), [&](const AmbientDockSlot& s) {
        return slotRect(s.frame).intersects(screenFrame);
    });
    return out;
}

QPainterPath AmbientDockGuideLayers::surfacePath(const AmbientDockSlot& slot,
                                                 const QRectF& screenFrame) {
    const QRectF s = surface(slot);
    QRectF at(QPointF(), s.size());
    at.moveCenter(local(s, screenFrame));
    QPainterPath path;
    path.addRoundedRect(at, cornerRadius, cornerRadius);
    return path;
}

QPainterPath AmbientDockGuideLayers::dimPath(const std::vector<AmbientDockSlot>& visible,
                                             const QRectF& screenFrame) {
    // The holes are united first: surfaces that overlap (a rail taller than half the screen)
    // would otherwise darken their overlap again under the even-odd rule.
    QPainterPath holes;
    for (const auto& slot : visible) {
        holes = holes.united(surfacePath(slot, screenFrame));
    }
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    path.addRect(QRectF(QPointF(), screenFrame.size()));
    path.addPath(holes);
    return path;
}

AmbientDockGuideLayers::OutlineStyle
AmbientDockGuideLayers::outlineStyle(double t, const QColor& accent, bool translucent) {
    t = std::clamp(t, 0.0, 1.0);
    const QColor faint = withAlpha(Qt::white, 0.35);
    OutlineStyle style;
    style.border = mix(faint, accent, t);
    style.width = 1.5 + 0.5 * t;
    style.dashed = t < 0.5;
    style.fill = withAlpha(accent, 0.25 * t);
    if (!translucent) {
        // Drawn over nothing: a colour at part opacity would only come out darker.
        style.border.setAlphaF(1);
        style.fill = Qt::transparent;
    }
    return style;
}

void AmbientDockGuideLayers::setModel(AmbientDockGuideModel* model) {
    if (model == model_) {
        return;
    }
    if (model_) {
        disconnect(model_, nullptr, this, nullptr);
    }
    model_ = model;
    if (model_) {
        connect(model_, &AmbientDockGuideModel::slotListChanged, this,
                &AmbientDockGuideLayers::changed);
        connect(model_, &AmbientDockGuideModel::targetChanged, this,
                &AmbientDockGuideLayers::followTarget);
    }
    target_ = model_ ? model_->target() : std::nullopt;
    previous_.reset();
    emit modelChanged();
    changed();
}

void AmbientDockGuideLayers::setScreenFrame(const QRectF& frame) {
    if (frame == screenFrame_) {
        return;
    }
    screenFrame_ = frame;
    emit screenFrameChanged();
    changed();
}

void AmbientDockGuideLayers::setTranslucent(bool translucent) {
    if (translucent == translucent_) {
        return;
    }
    translucent_ = translucent;
    emit translucentChanged();
    changed();
}

void AmbientDockGuideLayers::setAccentColor(const QColor& color) {
    if (color == accent_) {
        return;
    }
    accent_ = color;
    emit accentColorChanged();
    update();
}

void AmbientDockGuideLayers::setHighlight(double highlight) {
    highlight = std::clamp(highlight, 0.0, 1.0);
    if (highlight == highlight_) {
        return;
    }
    const bool crossed = (highlight < 0.5) != (highlight_ < 0.5);
    highlight_ = highlight;
    emit highlightChanged();
    update();
    // The dashes and widths change at half way, the shape with them.
    if (crossed || highlight_ == 1) {
        emit outlinesChanged();
    }
}

void AmbientDockGuideLayers::followTarget() {
    previous_ = target_;
    target_ = model_ ? model_->target() : std::nullopt;
    highlight_ = 0;
    emit highlightChanged();
    emit targetSwitched();
    changed();
}

void AmbientDockGuideLayers::changed() {
    update();
    emit outlinesChanged();
}

double AmbientDockGuideLayers::emphasis(const AmbientDockSlot& slot) const {
    if (target_ && slot == *target_) {
        return highlight_;
    }
    if (previous_ && slot == *previous_) {
        return 1 - highlight_;
    }
    return 0;
}

void AmbientDockGuideLayers::paintOutlines(QPainter& painter, bool forShape) const {
    if (!model_) {
        return;
    }
    for (const auto& slot : visibleSlots(model_->slotList(), screenFrame_)) {
        const auto style = outlineStyle(emphasis(slot), accent_, translucent_);
        const QRectF s = surface(slot);
        QRectF at(QPointF(), s.size());
        at.moveCenter(local(s, screenFrame_));
        if (!forShape && style.fill.alpha() > 0) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(style.fill);
            painter.drawRoundedRect(at, cornerRadius, cornerRadius);
        }
        // Stroked inside the shape: the line's middle runs half its width in.
        const double half = style.width / 2;
        QPen pen(forShape ? QColor(Qt::black) : style.border, style.width);
        pen.setCapStyle(Qt::FlatCap);
        pen.setJoinStyle(Qt::MiterJoin);
        pen.setMiterLimit(10);
        if (style.dashed) {
            // Qt counts dashes in line widths.
            pen.setDashPattern({6 / style.width, 5 / style.width});
            pen.setDashOffset(0);
        }
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(at.adjusted(half, half, -half, -half), cornerRadius - half,
                                cornerRadius - half);
    }
}

QRegion AmbientDockGuideLayers::outlineRegion() const {
    const QSize size = screenFrame_.size().toSize();
    if (size.isEmpty()) {
        return {};
    }
    QImage mask(size, QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    {
        QPainter painter(&mask);
        painter.setRenderHint(QPainter::Antialiasing, false);
        paintOutlines(painter, true);
    }
    return QRegion(QBitmap::fromImage(mask.createAlphaMask()));
}

void AmbientDockGuideLayers::paint(QPainter* painter) {
    painter->setRenderHint(QPainter::Antialiasing, true);
    if (translucent_ && model_) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(withAlpha(Qt::black, dimOpacity));
        painter->drawPath(dimPath(visibleSlots(model_->slotList(), screenFrame_), screenFrame_));
    }
    paintOutlines(*painter, false);
}

} // namespace torvane::overlays

#include "moc_AmbientDockGuideLayers.cpp" // NOLINT(bugprone-suspicious-include)

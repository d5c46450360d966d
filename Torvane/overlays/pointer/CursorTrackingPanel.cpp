#include "Torvane/overlays/pointer/CursorTrackingPanel.h"

#include "Torvane/overlays/cards/InteractionOverlayPanel.h"
#include "Torvane/overlays/pointer/CursorAdaptiveIcon.h"

#include <QPainterPath>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QRegion>

namespace torvane::overlays {

CursorTrackingPanel::CursorTrackingPanel(QQmlEngine& engine,
                                         CursorTrackingOverlay::Dependencies dependencies)
    : engine_(engine)
    , tracking_(std::move(dependencies)) {}

CursorTrackingPanel::~CursorTrackingPanel() {
    // The card these views are bound to goes with this panel: a view left for the next turn
    // would see it vanish and fail every binding that reads it. The card's own end never comes
    // from a press in one of its views, so none of them is handling an event now.
    retireCardView();
    for (auto& view : retired_) {
        delete view.data();
    }
}

void CursorTrackingPanel::show(QSizeF size, QPointF offset, QPointF anchor, bool followsCursor,
                               bool isInteractive, bool isDraggable, Content content) {
    std::unique_ptr<QQuickItem> view;
    if (content == Content::icon) {
        IconState state;
        if (card_) {
            const auto& p = card_->parameters();
            state = {p.icon, p.labelFontSize, p.rightClickReminder};
        }
        if (!icon_ || *icon_ != state) {
            view = cursoricon::make(engine_, state.icon, state.fontSize, state.reminder,
                                    tracking_.contrast(), tracking_.side());
            icon_ = state;
        }
        // The panel deletes the card's content when the icon takes its place; the card's view
        // leaves it first, as a press in it may be what ended the card.
        retireCardView();
        tracking_.show(size, offset, anchor, followsCursor, isInteractive, isDraggable,
                       std::move(view));
        return;
    }
    // The card's views sit in one holder that stays installed from card to card, so that a new
    // card never deletes the view whose press built it; that view goes at the next turn.
    std::unique_ptr<QQuickItem> holder;
    if (!cardHolder_) {
        holder = std::make_unique<QQuickItem>();
        cardHolder_ = holder.get();
    }
    retireCardView();
    if (auto made = makeCard()) {
        cardView_ = made.release();
        cardView_->setParentItem(cardHolder_);
        cardView_->setParent(cardHolder_);
    }
    // Showing the card's view takes the icon's down with it.
    icon_.reset();
    tracking_.show(size, offset, anchor, followsCursor, isInteractive, isDraggable,
                   std::move(holder));
    if (cardView_) {
        cardView_->setSize(cardHolder_->size());
    }
    // Screen readers name the card's window by what it shows.
    if (auto* window = tracking_.cardPanel(); window && card_) {
        const auto& title = card_->parameters().title;
        window->setTitle(title ? QString::fromStdString(*title) : QStringLiteral("Torvane"));
    }
    fitCardShape();
}

void CursorTrackingPanel::retireCardView() {
    if (cardView_) {
        cardView_->setVisible(false);
        cardView_->setParentItem(nullptr);
        cardView_->setParent(nullptr);
        cardView_->deleteLater();
        std::erase_if(retired_, [](const QPointer<QQuickItem>& view) { return view.isNull(); });
        retired_.push_back(cardView_);
        cardView_.clear();
    }
}

void CursorTrackingPanel::fitCardShape() {
    // The panel keeps a margin round the card for its effects; only the card itself is the
    // window's shape, so the margin neither shows (solid black without a compositing manager)
    // nor takes the clicks meant for the app beneath.
    auto* window = tracking_.cardPanel();
    if (!window || !card_) {
        return;
    }
    const double s = card_->currentScale();
    const double m = CursorCardGeometry::effectMargin;
    const QRectF frame = tracking_.currentFrame();
    const QRectF cardRect(m, m, frame.width() - 2 * m, frame.height() - 2 * m);
    if (cardRect.width() <= 0 || cardRect.height() <= 0) {
        window->setMask(QRegion());
        return;
    }
    QPainterPath path;
    path.addRoundedRect(cardRect, 13 * s, 13 * s);
    window->setMask(QRegion(path.toFillPolygon().toPolygon()));
}

std::unique_ptr<QQuickItem> CursorTrackingPanel::makeCard() {
    if (!card_) {
        return nullptr;
    }
    QQmlComponent component(
        &engine_, QUrl(QStringLiteral("qrc:/qt/qml/Torvane/Overlays/CursorAugmentationCard.qml")));
    std::unique_ptr<QObject> made(component.createWithInitialProperties(
        {{QStringLiteral("overlay"), QVariant::fromValue(static_cast<QObject*>(card_))}}));
    auto* item = qobject_cast<QQuickItem*>(made.get());
    if (!item) {
        qWarning("The pointer card could not be made: %s", qPrintable(component.errorString()));
        return nullptr;
    }
    made.release();
    return std::unique_ptr<QQuickItem>(item);
}

void CursorTrackingPanel::hide() {
    tracking_.hide();
    presentedKey.reset();
    impressionID.reset();
    // Hiding the icon lets its view go.
    icon_.reset();
}

void CursorTrackingPanel::resizePreservingTopLeft(QSizeF size) {
    tracking_.resizePreservingTopLeft(size);
    if (!tracking_.followsCursor()) {
        if (cardView_ && cardHolder_) {
            cardView_->setSize(cardHolder_->size());
        }
        fitCardShape();
    }
}

void CursorTrackingPanel::sampleBackground(std::optional<QRectF> rect) {
    tracking_.sampleBackground(rect);
}

} // namespace torvane::overlays

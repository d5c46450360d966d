#include "Torvane/overlays/CursorTrackingPanel.h"

#include "Torvane/overlays/CursorAdaptiveIcon.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>

namespace torvane::overlays {

CursorTrackingPanel::CursorTrackingPanel(QQmlEngine& engine,
                                         CursorTrackingOverlay::Dependencies dependencies)
    : engine_(engine)
    , tracking_(std::move(dependencies)) {}

CursorTrackingPanel::~CursorTrackingPanel() = default;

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
    } else {
        view = makeCard();
        // Showing the card's view takes the icon's down with it.
        icon_.reset();
    }
    tracking_.show(size, offset, anchor, followsCursor, isInteractive, isDraggable,
                   std::move(view));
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
}

void CursorTrackingPanel::sampleBackground(std::optional<QRectF> rect) {
    tracking_.sampleBackground(rect);
}

} // namespace torvane::overlays

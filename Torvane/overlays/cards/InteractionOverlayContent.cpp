#include "Torvane/overlays/cards/InteractionOverlayContent.h"

#include "Torvane/overlays/cards/OverlayTypography.h"

#include <QFontMetricsF>
#include <algorithm>
#include <cmath>
#include <limits>

namespace torvane::overlays {

using Style = OverlayTypography::Style;

QFont InteractionOverlayContent::textFont(double zoom) {
    return OverlayTypography::shared().font(Style::body, std::nullopt, zoom);
}

QFont InteractionOverlayContent::titleFont(double zoom) {
    return OverlayTypography::shared().font(Style::body, QFont::DemiBold, zoom);
}

QFont InteractionOverlayContent::accessFont(double zoom) {
    return OverlayTypography::shared().font(Style::callout, QFont::DemiBold, zoom);
}

QFont InteractionOverlayContent::captionFont(double zoom) {
    return OverlayTypography::shared().font(Style::caption1, std::nullopt, zoom);
}

double InteractionOverlayContent::height(const QString& string, const QFont& font, double width) {
    const QRectF bounds(0, 0, std::max(1.0, width), std::numeric_limits<int>::max() / 4.0);
    return std::ceil(QFontMetricsF(font).boundingRect(bounds, Qt::TextWordWrap, string).height());
}

QSizeF InteractionOverlayContent::size(const std::optional<QString>& title, const QString& text,
                                       const std::optional<QString>& accessMessage,
                                       const home::HomeCardSizes& card, double topInset,
                                       std::optional<double> maximumTextWidth,
                                       double titleOverhang) {
    const double zoom = card.zoom();
    const double x = maximumTextWidth.value_or(card.text());
    const double titleHeight = title ? height(*title, titleFont(zoom), x + titleOverhang) : 0;
    const double textHeight = height(text, textFont(zoom), x);
    double accessHeight = 0;
    if (accessMessage) {
        accessHeight = height(*accessMessage, accessFont(zoom), x);
        if (!text.isEmpty()) {
            accessHeight += card.textGap();
        }
    }
    const double h = 2 * card.textEnds() + (title ? card.textGap() + titleHeight : 0) + textHeight +
                     accessHeight + topInset;
    return {x + 2 * card.textSides(), h};
}

double InteractionDetailOverlayLayout::cap(const home::HomeCardSizes& card, double footerHeight) {
    return std::max(card.minContent(),
                    card.maxHeight() - 2 * card.padding() - card.textGap() - footerHeight);
}

double InteractionDetailOverlayLayout::contentHeight(const home::HomeCardSizes& card,
                                                     bool growsDownward,
                                                     std::optional<double> maximumContentHeight,
                                                     double naturalContentHeight,
                                                     double footerHeight) {
    if (growsDownward) {
        return naturalContentHeight;
    }
    return std::min({cap(card, footerHeight), maximumContentHeight.value_or(naturalContentHeight),
                     naturalContentHeight});
}

} // namespace torvane::overlays

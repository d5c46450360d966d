#pragma once
// The measures of a floating card, worked out before the card is laid out so that a host can size
// its panel first: the text block's size estimated from the plain strings in the card's fonts,
// and the card's own derived lengths (the text column, the scroller's gutter, the text area's
// cap) and its rule for when a new height is worth telling the host.
//
// Every length is in points times the card zoom s of the card metrics it is given.

#include "Torvane/home/window/HomeSizes.h"

#include <QFont>
#include <QSizeF>
#include <QString>
#include <cmath>
#include <optional>

namespace torvane::overlays {

struct InteractionOverlayContent {
    // The body text, the title (body at semibold) and the access prompt (callout at semibold),
    // from the overlay fonts at zoom s.
    static QFont textFont(double zoom);
    static QFont titleFont(double zoom);
    static QFont accessFont(double zoom);
    // The error line under the text (caption, no weight of its own).
    static QFont captionFont(double zoom);

    // The rounded-up height of `string` set in `font` wrapped at `width` (at least 1).
    static double height(const QString& string, const QFont& font, double width);

    // The width and height the text block takes: title, text and access prompt in a column
    // `maximumTextWidth` wide (the card's text width when none), the title `titleOverhang`
    // wider, padded `topInset` above and the card's text insets around. The text is measured as
    // the raw string, not as rendered Markdown.
    static QSizeF size(const std::optional<QString>& title, const QString& text,
                       const std::optional<QString>& accessMessage, const home::HomeCardSizes& card,
                       double topInset = 0, std::optional<double> maximumTextWidth = std::nullopt,
                       double titleOverhang = 0);
};

// What the card derives from its inputs and its measured parts.
struct InteractionDetailOverlayLayout {
    // The width of the always-shown scroller beside a text that does not grow. Not zoomed: it is
    // the scroll bar's own width.
    static constexpr double scrollerWidth = 15;

    // The gutter kept for the scroller: none in the growing mode.
    static double scrollGutter(bool growsDownward) { return growsDownward ? 0 : scrollerWidth; }
    // The text column: the card's column less the text insets and the gutter.
    static double textWidth(const home::HomeCardSizes& card, double width, bool growsDownward) {
        return width - 2 * card.textSides() - scrollGutter(growsDownward);
    }
    // The most the text area takes beside a footer of `footerHeight`: the card's height budget
    // less its padding, one gap and the footer, never below the least content height.
    static double cap(const home::HomeCardSizes& card, double footerHeight);
    // The text area's height: its natural height when growing, else the least of the cap, the
    // caller's cap and the natural height (so no floor applies to a short text).
    static double contentHeight(const home::HomeCardSizes& card, bool growsDownward,
                                std::optional<double> maximumContentHeight,
                                double naturalContentHeight, double footerHeight);
    // Whether a newly laid-out height is told to the host: always the first, then only a change
    // of more than half a point.
    static bool reportsHeight(std::optional<double> reported, double height) {
        return !reported || std::abs(*reported - height) > 0.5;
    }
};

} // namespace torvane::overlays

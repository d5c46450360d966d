#pragma once
// A walkthrough callout: the pill of text that points at a target, with the side it sits on, its
// look, whether it carries a Next button and how wide it may grow; its size measured from its
// text; and the layout that places a moment's callouts beside their targets.
//
// Callout text markup: a name between "[" and "]" is a symbol drawn inline at the text's size,
// and text between two "**" is bold (drawn at the heaviest weight). The pill's insets are 12 at
// the sides and 10 above and below, and the Next block takes 44 beside the text; the views draw
// with the same numbers.

#include "Torvane/onboarding/anchors/FirstSuggestionPlacement.h"
#include "Torvane/onboarding/anchors/FirstSuggestionTarget.h"

#include <QFont>
#include <QHash>
#include <QRectF>
#include <QSizeF>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace torvane::onboarding::walkthrough {

class FirstSuggestionOnboardingModel;

struct FirstSuggestionCallout {
    using Side = anchors::FirstSuggestionPlacement::Side;

    static constexpr double verticalPadding = 10;
    static constexpr double horizontalPadding = 12;
    static constexpr double nextWidth = 44;
    static constexpr double defaultWidth = 336;

    // One piece of the markup: plain or bold text, or a symbol's name (never bold).
    struct Part {
        std::string text;
        bool isSymbol = false;
        bool isBold = false;
        friend bool operator==(const Part&, const Part&) = default;
    };

    // One line of the text as it is laid out: its parts, cut where the line breaks, and where it
    // lies below the text's top.
    struct Line {
        std::vector<Part> parts;
        double y = 0;
        double height = 0;
        friend bool operator==(const Line&, const Line&) = default;
    };
    // The text as it is laid out: its size (the longest line's width, the height) and its lines.
    struct Layout {
        QSizeF size;
        std::vector<Line> lines;
    };

    anchors::FirstSuggestionTarget target;
    std::string text;
    Side side = Side::below;
    bool emphasized = false;
    bool hasNext = false;
    double width = defaultWidth;

    // The pill's size when it may be at most `maxWidth` wide.
    QSizeF size(double maxWidth) const;
    // That size with the lines its text is drawn in, from the one layout that measures it, so
    // that the drawing breaks its lines where the measure did.
    struct Measured {
        QSizeF size;
        std::vector<Line> lines;
    };
    Measured measure(double maxWidth) const;

    // The markup's parts in text order, empty ones included.
    static std::vector<Part> parts(std::string_view text);
    // The text set in the theme's body font (bold parts at the heaviest weight, symbols as
    // squares of the font's size) and bounded to `width`: the width of its longest line and its
    // height, as laid out.
    static QSizeF textSize(std::string_view text, double width);
    static QSizeF textSize(std::string_view text, double width, const QFont& font);
    // The same layout with its lines.
    static Layout layOut(std::string_view text, double width, const QFont& font);
    // The body font the callouts are set in.
    static QFont font();

    friend bool operator==(const FirstSuggestionCallout&, const FirstSuggestionCallout&) = default;
};

// One callout where it goes: its position in the moment's list, the callout, its frame and its
// target's rectangle, in the spotlight window's coordinates (top-left origin).
struct FirstSuggestionPlacedCallout {
    int index = 0;
    FirstSuggestionCallout callout;
    QRectF frame;
    QRectF target;
    // The text's lines as the callout's size was measured.
    std::vector<FirstSuggestionCallout::Line> lines;
    friend bool operator==(const FirstSuggestionPlacedCallout&,
                           const FirstSuggestionPlacedCallout&) = default;
};

namespace FirstSuggestionSpotlightLayout {

// The walkthrough's top bar.
inline constexpr QSizeF controlsSize{480, 40};
// The band above the callouts' area that holds the bar.
inline constexpr double barBand = 50;
// The callouts' distance from their targets.
inline constexpr double gap = 18;

using Frames = QHash<anchors::FirstSuggestionTarget, QRectF>;

// The moment's callouts placed beside their targets within `bounds`; a callout whose target has
// no rectangle in `frames` is left out (the others keep their positions as `index`).
std::vector<FirstSuggestionPlacedCallout>
placements(const FirstSuggestionOnboardingModel& onboarding, const Frames& frames,
           const QRectF& bounds);

// How many callouts the placements measured so far (each is measured once per call).
std::int64_t measures();

} // namespace FirstSuggestionSpotlightLayout

} // namespace torvane::onboarding::walkthrough

#pragma once
// How big the dock is and where it goes on a screen. Coordinates are global screen points
// with a top-left origin; a rail's origin is its top-left corner, and a visible frame is a
// screen's frame minus the panels that reserve room.
//
// `AmbientDockLayout` holds the fixed sizes and the pure frame functions. The dock model's size
// members are the free functions below them, over the model state they read
// (`DockLabelState`); they are computed on each read. `AmbientDockLabels` measures the label
// texts behind the widths, caching every measure for the process's life (the rail measures
// while it animates), and keeps the model's one-entry cache of the label column.
//
// GUI thread only: the caches are unguarded.

#include "Torvane/overlays/dock/AmbientDockPlacement.h"
#include "platform/accessibility/AXValue.h"

#include <QFont>
#include <QString>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace torvane::overlays {

using platform::ax::Rect;
using platform::ax::Size;

namespace AmbientDockLayout {

// The panel's width while the labels are hidden.
inline constexpr double railWidth = 52;
// The smallest row height.
inline constexpr double rowHeight = 38;
// The padding on one side of the 1 pt divider; line and padding make `dividerHeight`.
inline constexpr double dividerGap = 4;
inline constexpr double dividerHeight = 5;
// Above and below the rows.
inline constexpr double railPadding = 8;
// From the visible frame's edges to the panel and the card.
inline constexpr double screenInset = 16;
// Between the rail and the detail card.
inline constexpr double detailGap = 8;

// A spring given by its response (s), damping fraction and blend duration (s).
struct Spring {
    double response = 0;
    double dampingFraction = 0;
    double blendDuration = 0;
};
// The rail's opening and folding.
inline constexpr Spring openAnimation{0.06, 1.0, 0};
// How long the panel keeps its previous size after a size change before releasing it (s).
inline constexpr double openAnimationHold = 0.25;
// The double tap of Super that shows and hides the dock, as the hide row names it: the mark
// Linux desktops give the key (U+2756), once for each tap.
inline constexpr char hideShortcut[] = "\u2756\u2756";

// The rail's height: the item rows, the last row and, when shown, the hide row, with the
// divider when there are items and the padding above and below.
double railHeight(int suggestionCount, int resultCount, double rowHeight, bool showsHide);
// A rectangle of `size` inset 16 pt from the corner's two edges of the visible frame.
Rect panelFrame(Size size, const Rect& visibleFrame, AmbientDockCorner corner);
// The vertical centre of item row `index` (0 at the top) in a rail drawn in `dockFrame`;
// `homeFirst` when the last row is drawn at the top, `hideFirst` when the hide row is.
double itemCenterY(int index, const Rect& dockFrame, double rowHeight, bool homeFirst,
                   bool hideFirst);
// A card of `size` next to `beside` (which holds any gap): to its right at left corners, to
// its left at right corners, centred on `centeredAt` vertically and kept 16 pt inside the
// visible frame; a card taller than the room keeps its top 16 pt below the visible top.
Rect detailFrame(Size size, const Rect& beside, AmbientDockCorner corner, double centeredAt,
                 const Rect& visibleFrame);
// The frame at a new size with its top-left corner kept.
Rect resizedFramePreservingTopLeft(const Rect& frame, Size size);

} // namespace AmbientDockLayout

// What of the dock model's state the size members read.
struct DockLabelState {
    bool isRepositioning = false;
    bool hasWalkthroughItem = false;
    bool isRailHovered = false;
    bool hasHoveredItem = false;
    bool hasPinnedItem = false;
    bool isCardHovered = false;
    bool isCardAway = false;
};

// A row's height for a label size: ceil(size × 1.3) + 12, at least 38.
double dockRowHeight(double labelFontSize);
// The row labels show (the rail is open).
bool showsIconLabels(const DockLabelState& state);
// The "Hide dock" row shows.
bool showsHideRow(const DockLabelState& state);
// `labelContentWidth` + 44.
double rowsWidth(double labelContentWidth);
// The rail's drawn surface: `labelContentWidth` + 58 when labels show, else 44.
double surfaceWidth(double labelContentWidth, bool showsLabels);
// The panel's size when open, for `itemCount` items and the placed screen's visible frame
// (none when there is no screen): it always reserves the last row and the hide row.
Size openPanelSize(double labelContentWidth, int itemCount, double rowHeight,
                   const std::optional<Rect>& visibleFrame);
// The panel's width: the open width when labels show, else `railWidth`.
double dockPanelWidth(bool showsLabels, double labelContentWidth);
// The rail's height in a visible frame, at most its height less the two insets. Never below
// 0: a frame too small, or none (the empty frame), gives 0 instead of a negative height.
double dockHeight(int itemCount, double rowHeight, const Rect& visibleFrame, bool showsHide);
// `dockHeight` on the placed screen's visible frame (the empty frame without a screen).
double dockPanelHeight(int itemCount, double rowHeight, const std::optional<Rect>& visibleFrame,
                       bool showsHide);

// Every size the dock model publishes, from its state, its rows' titles and the placed screen's
// visible frame (none without a screen). Compared whole, so the model notifies only when one of
// them really changed.
struct AmbientDockMetrics {
    double rowHeight = AmbientDockLayout::rowHeight;
    double labelContentWidth = 0;
    double lastRowLabelWidth = 0;
    double rowsWidth = 0;
    double surfaceWidth = 0;
    bool showsIconLabels = false;
    bool showsHideRow = false;
    double dockPanelWidth = 0;
    Size openPanelSize;
    double dockPanelHeight = 0;
    double labelIconGap = 0;
    double askInkShift = 0;
    std::optional<Rect> placedVisibleFrame;
    friend bool operator==(const AmbientDockMetrics&, const AmbientDockMetrics&) = default;
};

// The painted extent of a text: the space before its first painted pixel, the painted width,
// and the space after the last painted pixel up to its advance.
struct TextInk {
    double lead = 0;
    double width = 0;
    double trail = 0;
    friend bool operator==(const TextInk&, const TextInk&) = default;
};

// A glyph's painted extent around its horizontal centre.
struct GlyphExtent {
    double left = 0;
    double right = 0;
    friend bool operator==(const GlyphExtent&, const GlyphExtent&) = default;
};

class AmbientDockLabels {
public:
    // The Home mark's size in the last row.
    static constexpr double homeMarkSize = 16;
    // The hide row's label with its key hint, `AmbientDockLayout::hideShortcut`.
    static QString hideRowLabel();

    // The label font: the app's face at `size` points, medium or bold.
    static QFont labelFont(double size, QFont::Weight weight);
    // The advance width of the upper-cased text in the medium label font, rounded up.
    static double labelWidth(const QString& text, double labelFontSize);
    // The ink of the upper-cased text in the medium label font.
    static TextInk labelInk(const QString& text, double labelFontSize);
    // The ink of a text in a font.
    static TextInk ink(const QString& text, const QFont& font);
    // The width the last row's "Ask" and "Home" halves need: 2m + 61 with m the wider label.
    static double lastRowLabelWidth(double labelFontSize);
    // The Home mark's ink around its centre.
    static GlyphExtent homeGlyph();
    // The Ask glyph's ink around its centre, scanned once from the icon at 4 pixels a point;
    // ±8 pt when the icon cannot be drawn or paints nothing.
    static GlyphExtent askGlyph();
    // The horizontal shift that centres the Ask glyph and its label as a pair.
    static double askInkShift(double labelFontSize, AmbientDockCorner corner);
    // The gap between the Home mark and its label, at least 2 pt.
    static double labelIconGap(double labelFontSize, AmbientDockCorner corner);

    // The label column's width for the rows' titles: the widest bold label (the hide row's
    // counts) plus 12, at least the last row's width, at most 180. The last result is kept for
    // as long as the titles and the size stay the same; checking that copies nothing.
    double labelContentWidth(const std::vector<std::string>& titles, double labelFontSize) {
        return labelContentWidth(
            titles, [](const std::string& t) -> const std::string& { return t; }, labelFontSize);
    }
    // The same over any list of rows, `title` giving a row's title.
    template <class Rows, class Title>
    double labelContentWidth(const Rows& rows, Title&& title, double labelFontSize) {
        if (measuredLabels_ && measuredLabels_->size == labelFontSize &&
            std::size(rows) == measuredLabels_->labels.size()) {
            auto kept = measuredLabels_->labels.begin();
            bool same = true;
            for (const auto& row : rows) {
                if (std::string_view(title(row)) != *kept++) {
                    same = false;
                    break;
                }
            }
            if (same) {
                return measuredLabels_->width;
            }
        }
        std::vector<std::string> labels;
        labels.reserve(std::size(rows));
        for (const auto& row : rows) {
            labels.emplace_back(title(row));
        }
        return measure(std::move(labels), labelFontSize);
    }

    // All the sizes at once, for rows read through `title`.
    template <class Rows, class Title>
    AmbientDockMetrics metrics(const DockLabelState& state, const Rows& rows, Title&& title,
                               double labelFontSize, AmbientDockCorner corner,
                               const std::optional<Rect>& placedVisibleFrame) {
        return metricsFor(state, labelContentWidth(rows, title, labelFontSize),
                          int(std::size(rows)), labelFontSize, corner, placedVisibleFrame);
    }

private:
    double measure(std::vector<std::string> labels, double labelFontSize);
    static AmbientDockMetrics metricsFor(const DockLabelState& state, double labelContentWidth,
                                         int itemCount, double labelFontSize,
                                         AmbientDockCorner corner,
                                         const std::optional<Rect>& placedVisibleFrame);

    struct Measured {
        std::vector<std::string> labels;
        double size = 0;
        double width = 0;
    };
    std::optional<Measured> measuredLabels_;
};

} // namespace torvane::overlays

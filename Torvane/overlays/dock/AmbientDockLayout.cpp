#include "Torvane/overlays/dock/AmbientDockLayout.h"

#include "Torvane/kit/AppIcons.h"
#include "Torvane/kit/Theme.h"

#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <algorithm>
#include <cmath>
#include <optional>

namespace torvane::overlays {

namespace AmbientDockLayout {

double railHeight(int suggestionCount, int resultCount, double rowHeight, bool showsHide) {
    const int n = suggestionCount + resultCount;
    const int rows = showsHide ? n + 2 : n + 1;
    return (n > 0 ? dividerHeight : 0) + rows * rowHeight + 2 * railPadding;
}

Rect panelFrame(Size size, const Rect& visibleFrame, AmbientDockCorner corner) {
    const double x = isLeft(corner) ? visibleFrame.minX() + screenInset
                                    : visibleFrame.maxX() - size.width - screenInset;
    const double y = isTop(corner) ? visibleFrame.minY() + screenInset
                                   : visibleFrame.maxY() - size.height - screenInset;
    return {x, y, size.width, size.height};
}

double itemCenterY(int index, const Rect& dockFrame, double rowHeight, bool homeFirst,
                   bool hideFirst) {
    double y = dockFrame.minY() + railPadding;
    if (homeFirst) {
        y += rowHeight + dividerHeight;
    }
    if (hideFirst) {
        y += rowHeight;
    }
    return y + (index + 0.5) * rowHeight;
}

Rect detailFrame(Size size, const Rect& beside, AmbientDockCorner corner, double centeredAt,
                 const Rect& visibleFrame) {
    const double x = isLeft(corner) ? beside.maxX() : beside.minX() - size.width;
    const double wanted = centeredAt - size.height * 0.5;
    const double low = visibleFrame.minY() + screenInset;
    const double high = visibleFrame.maxY() - screenInset - size.height;
    // The top inset is applied last, so it wins when the card is taller than the room.
    const double y = std::max(low, std::min(wanted, high));
    return {x, y, size.width, size.height};
}

Rect resizedFramePreservingTopLeft(const Rect& frame, Size size) {
    return {frame.x, frame.y, size.width, size.height};
}

} // namespace AmbientDockLayout

namespace L = AmbientDockLayout;

double dockRowHeight(double labelFontSize) {
    return std::max(std::ceil(labelFontSize * 1.3) + 12, L::rowHeight);
}

bool showsIconLabels(const DockLabelState& s) {
    if (s.isRepositioning) {
        return false;
    }
    if (s.hasWalkthroughItem || s.isRailHovered) {
        return true;
    }
    if (!s.hasPinnedItem && s.hasHoveredItem) {
        return true;
    }
    if (s.isCardAway) {
        return false;
    }
    return s.hasPinnedItem || s.isCardHovered;
}

bool showsHideRow(const DockLabelState& s) {
    if (s.isRepositioning) {
        return false;
    }
    if (s.hasWalkthroughItem || s.isRailHovered || s.hasHoveredItem || s.isCardHovered) {
        return true;
    }
    if (s.isCardAway) {
        return false;
    }
    return s.hasPinnedItem;
}

double rowsWidth(double labelContentWidth) {
    return labelContentWidth + 44;
}

double surfaceWidth(double labelContentWidth, bool showsLabels) {
    return showsLabels ? labelContentWidth + 44 + 14 : 44;
}

namespace {

double railRows(int itemCount, double rowHeight, bool showsHide) {
    const int rows = showsHide ? itemCount + 2 : itemCount + 1;
    return (itemCount > 0 ? L::dividerHeight : 0) + rowHeight * rows + 2 * L::railPadding;
}

double heightWithin(double wanted, double visibleHeight) {
    return std::max(0.0, std::min(wanted, visibleHeight - 2 * L::screenInset));
}

} // namespace

Size openPanelSize(double labelContentWidth, int itemCount, double rowHeight,
                   const std::optional<Rect>& visibleFrame) {
    const double h = visibleFrame ? visibleFrame->height : 0;
    return {labelContentWidth + 66 + 8, heightWithin(railRows(itemCount, rowHeight, true), h)};
}

double dockPanelWidth(bool showsLabels, double labelContentWidth) {
    return showsLabels ? labelContentWidth + 66 + 8 : L::railWidth;
}

double dockHeight(int itemCount, double rowHeight, const Rect& visibleFrame, bool showsHide) {
    return heightWithin(railRows(itemCount, rowHeight, showsHide), visibleFrame.height);
}

double dockPanelHeight(int itemCount, double rowHeight, const std::optional<Rect>& visibleFrame,
                       bool showsHide) {
    return dockHeight(itemCount, rowHeight, visibleFrame.value_or(Rect{}), showsHide);
}

namespace {

QString sizeText(double size) {
    return QString::number(size, 'g', 17);
}

QHash<QString, double>& measuredWidths() {
    static QHash<QString, double> cache;
    return cache;
}

QHash<QString, TextInk>& measuredInk() {
    static QHash<QString, TextInk> cache;
    return cache;
}

GlyphExtent scanAskGlyph() {
    constexpr double pointSize = 14;
    constexpr int scale = 4;
    constexpr GlyphExtent fallback{-8, 8};
    const QImage image = messages::AppIcons::tinted(QStringLiteral("square.and.pencil"),
                                                    int(pointSize) * scale, QColor(Qt::black));
    if (image.isNull()) {
        return fallback;
    }
    const QImage pixels = image.convertToFormat(QImage::Format_RGBA8888);
    std::optional<int> first;
    int last = 0;
    for (int x = 0; x < pixels.width(); ++x) {
        for (int y = 0; y < pixels.height(); ++y) {
            if (qAlpha(pixels.pixel(x, y)) > int(0.3 * 255)) {
                first = first.value_or(x);
                last = x;
                break;
            }
        }
    }
    if (!first) {
        return fallback;
    }
    const double imageWidth = double(pixels.width()) / scale;
    return {*first * 0.25 - imageWidth * 0.5, (last + 1) * 0.25 - imageWidth * 0.5};
}

} // namespace

QString AmbientDockLabels::hideRowLabel() {
    return QStringLiteral("Hide dock ") + QString::fromUtf8(AmbientDockLayout::hideShortcut);
}

QFont AmbientDockLabels::labelFont(double size, QFont::Weight weight) {
    QFont font(messages::Theme::shared().fontFamily());
    font.setPixelSize(std::max(1, int(std::lround(size))));
    font.setWeight(weight);
    return font;
}

double AmbientDockLabels::labelWidth(const QString& text, double labelFontSize) {
    const QString key = text + QLatin1Char('\n') + sizeText(labelFontSize);
    auto& cache = measuredWidths();
    if (const auto it = cache.constFind(key); it != cache.constEnd()) {
        return *it;
    }
    const QFontMetricsF metrics(labelFont(labelFontSize, QFont::Medium));
    const double width = std::ceil(metrics.horizontalAdvance(text.toUpper()));
    cache.insert(key, width);
    return width;
}

TextInk AmbientDockLabels::ink(const QString& text, const QFont& font) {
    const QString key = text + QLatin1Char('\n') + font.family() + QLatin1Char('\n') +
                        sizeText(font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF()) +
                        QLatin1Char('\n') + QString::number(font.weight());
    auto& cache = measuredInk();
    if (const auto it = cache.constFind(key); it != cache.constEnd()) {
        return *it;
    }
    const QFontMetricsF metrics(font);
    // The glyphs' outlines, not their advance boxes: what is painted.
    const QRectF painted = metrics.tightBoundingRect(text);
    const double advance = metrics.horizontalAdvance(text);
    const TextInk result =
        painted.isEmpty() ? TextInk{0, 0, advance}
                          : TextInk{painted.left(), painted.width(), advance - painted.right()};
    cache.insert(key, result);
    return result;
}

TextInk AmbientDockLabels::labelInk(const QString& text, double labelFontSize) {
    return ink(text.toUpper(), labelFont(labelFontSize, QFont::Medium));
}

double AmbientDockLabels::lastRowLabelWidth(double labelFontSize) {
    const double m = std::max(labelWidth(QStringLiteral("Ask"), labelFontSize),
                              labelWidth(QStringLiteral("Home"), labelFontSize));
    return (m + 8 + 36 + 11) * 2 + 1 - 6 - 44;
}

GlyphExtent AmbientDockLabels::homeGlyph() {
    return {-5.006433566433567, 5.006433566433567};
}

GlyphExtent AmbientDockLabels::askGlyph() {
    static const GlyphExtent extent = scanAskGlyph();
    return extent;
}

double AmbientDockLabels::askInkShift(double labelFontSize, AmbientDockCorner corner) {
    const auto label = labelInk(QStringLiteral("Ask"), labelFontSize);
    const auto glyph = askGlyph();
    return isLeft(corner) ? (label.trail + 4 - (glyph.left + 18)) * 0.5
                          : (18 - glyph.right - (label.lead + 4)) * 0.5;
}

double AmbientDockLabels::labelIconGap(double labelFontSize, AmbientDockCorner corner) {
    const auto label = labelInk(QStringLiteral("Home"), labelFontSize);
    const auto glyph = homeGlyph();
    const double half = (lastRowLabelWidth(labelFontSize) + 58 - 1) * 0.5;
    const double g = isLeft(corner) ? -glyph.left : glyph.right;
    const double s = isLeft(corner) ? label.lead : label.trail;
    const double gap = half - (22 - g) - label.width - s - 36 - 4;
    return std::max(gap, 2.0);
}

double AmbientDockLabels::measure(std::vector<std::string> labels, double labelFontSize) {
    const QFontMetricsF metrics(labelFont(labelFontSize, QFont::Bold));
    double largest = metrics.horizontalAdvance(hideRowLabel().toUpper());
    for (const auto& label : labels) {
        largest =
            std::max(largest, metrics.horizontalAdvance(QString::fromStdString(label).toUpper()));
    }
    const double width =
        std::min(std::max(std::ceil(largest) + 12, lastRowLabelWidth(labelFontSize)), 180.0);
    measuredLabels_ = Measured{std::move(labels), labelFontSize, width};
    return width;
}

AmbientDockMetrics AmbientDockLabels::metricsFor(const DockLabelState& state,
                                                 double labelContentWidth, int itemCount,
                                                 double labelFontSize, AmbientDockCorner corner,
                                                 const std::optional<Rect>& placedVisibleFrame) {
    AmbientDockMetrics m;
    // What depends on the labels' font size and the rail's side alone (the font's family is the
    // theme's, fixed) is measured again only when they change: every change of the rail's state
    // asks for all its sizes, its moves' among them, and each measure builds the font and its
    // cache's keys.
    struct Sized {
        double size = 0;
        bool left = false;
        double lastRowLabelWidth = 0;
        double labelIconGap = 0;
        double askInkShift = 0;
    };
    static std::optional<Sized> sized;
    if (!sized || sized->size != labelFontSize || sized->left != isLeft(corner)) {
        sized = Sized{labelFontSize, isLeft(corner), lastRowLabelWidth(labelFontSize),
                      labelIconGap(labelFontSize, corner), askInkShift(labelFontSize, corner)};
    }
    m.rowHeight = dockRowHeight(labelFontSize);
    m.labelContentWidth = labelContentWidth;
    m.lastRowLabelWidth = sized->lastRowLabelWidth;
    m.showsIconLabels = showsIconLabels(state);
    m.showsHideRow = showsHideRow(state);
    m.rowsWidth = rowsWidth(labelContentWidth);
    m.surfaceWidth = surfaceWidth(labelContentWidth, m.showsIconLabels);
    m.dockPanelWidth = dockPanelWidth(m.showsIconLabels, labelContentWidth);
    m.openPanelSize = openPanelSize(labelContentWidth, itemCount, m.rowHeight, placedVisibleFrame);
    m.dockPanelHeight = dockPanelHeight(itemCount, m.rowHeight, placedVisibleFrame, m.showsHideRow);
    m.labelIconGap = sized->labelIconGap;
    m.askInkShift = sized->askInkShift;
    m.placedVisibleFrame = placedVisibleFrame;
    return m;
}

} // namespace torvane::overlays

#pragma once
// The rail's rules as its views read them: how far a row's hover light reaches past the row, the
// lift scale, a row's side bar, its accessible name, which
// mark an item's icon shows (with a hop arriving at its row), and the dismiss mark, a disc with
// a cross cut out of it as one even-odd path. A QML singleton; GUI thread only.

#include <QColor>
#include <QObject>
#include <QPainterPath>
#include <QRectF>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace torvane::overlays {

// Edges by which a row's light reaches past the row; leading is the left edge.
struct RailReach {
    double top = 0;
    double leading = 0;
    double bottom = 0;
    double trailing = 0;
    friend bool operator==(const RailReach&, const RailReach&) = default;
};

class AmbientDockRail : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // The dismiss mark in a 14 × 14 box, as SVG path data to fill with the odd-even rule.
    Q_PROPERTY(QString dismissMarkPath READ dismissMarkPath CONSTANT)

public:
    using QObject::QObject;

    // What a row's icon slot shows: the empty ring a filling hop lands in, the filled circle of
    // a landing, or the item's own icon.
    enum class IconContent { Ring, Fill, Item };
    Q_ENUM(IconContent)
    // The item's own icon: its meeting's, the running circle, the morning brief's sun or its
    // symbol.
    enum class ItemIcon { Meeting, Running, MorningBrief, Symbol };
    Q_ENUM(ItemIcon)

    static constexpr double dismissMarkSize = 14;
    static constexpr double crossSize = 6;
    static constexpr double crossLineWidth = 2.4;
    static constexpr double maximumLift = 1.06;

    // The 4 pt side is the screen edge's (the column's outer padding), the 10 pt side the inner
    // one (that padding and the 6 pt inner padding).
    static RailReach rowReach(bool isLeft, bool isTop, double cornerEnd, double farEnd);
    // The rail's natural height over the same height less 8 pt, at most 1.06.
    static double liftScale(int itemCount, bool showsHideRow, double rowHeight);
    // White when pinned; hovered, the primary colour at 0.55 unread and 0.2475 read; else none.
    static std::optional<QColor> barColor(bool pinned, bool hovered, bool unread,
                                          const QColor& primary);
    // The label and the message, the empty ones left out, joined with ". ".
    static QString accessibleName(const QString& label, const QString& message);
    // A filling arrival shows the ring even over a fill; a fill alone shows the filled circle.
    static IconContent iconContent(const QString& id, const QString& arrivingChatID,
                                   bool arrivalFills, const QString& filledChatID);
    // A hop arriving without filling hides the icon until it lands.
    static double iconOpacity(const QString& id, const QString& arrivingChatID, bool arrivalFills);
    // The meeting comes first, then a run, then the morning brief (only when said so).
    static ItemIcon itemIcon(bool hasMeeting, bool isRunning, std::optional<bool> morningBrief);

    // The two strokes of the cross in the rectangle: top left to bottom right, then top right to
    // bottom left.
    static QPainterPath crossPath(const QRectF& rect);
    // The disc with the cross's stroke (round caps, miter joins) cut out of its middle: one path
    // whose odd-even fill leaves the cross open, so that a theme colour shows it as a cut-out.
    static QPainterPath dismissMark();
    static QString svgPathData(const QPainterPath& path);
    static QString dismissMarkPath();

    // For QML: the reach as {top, left, bottom, right}; the bar colour, or undefined for none.
    Q_INVOKABLE QVariantMap reach(bool isLeft, bool isTop, double cornerEnd, double farEnd) const;
    Q_INVOKABLE double lift(int itemCount, bool showsHideRow, double rowHeight) const;
    Q_INVOKABLE QVariant bar(bool pinned, bool hovered, bool unread, const QColor& primary) const;
    Q_INVOKABLE QString rowName(const QString& label, const QString& message) const;
    Q_INVOKABLE torvane::overlays::AmbientDockRail::IconContent
    content(const QString& id, const QVariant& arrivingChatID, bool arrivalFills,
            const QVariant& filledChatID) const;
    Q_INVOKABLE double contentOpacity(const QString& id, const QVariant& arrivingChatID,
                                      bool arrivalFills) const;
    // `morningBrief`: true, false, or null/undefined when the item's suggestion does not say.
    Q_INVOKABLE torvane::overlays::AmbientDockRail::ItemIcon
    icon(bool hasMeeting, bool isRunning, const QVariant& morningBrief) const;
};

} // namespace torvane::overlays

#include "Torvane/overlays/dock/AmbientDockRail.h"

#include <QPainterPathStroker>
#include <algorithm>

namespace torvane::overlays {

RailReach AmbientDockRail::rowReach(bool isLeft, bool isTop, double cornerEnd, double farEnd) {
    RailReach reach;
    reach.top = isTop ? cornerEnd : farEnd;
    reach.bottom = isTop ? farEnd : cornerEnd;
    reach.leading = isLeft ? 4 : 10;
    reach.trailing = isLeft ? 10 : 4;
    return reach;
}

double AmbientDockRail::liftScale(int itemCount, bool showsHideRow, double rowHeight) {
    const int extraRows = showsHideRow ? 2 : 1;
    const double height =
        (itemCount > 0 ? 5.0 : 0.0) + rowHeight * (std::max(itemCount, 0) + extraRows) + 16;
    return std::min(height / (height - 8), maximumLift);
}

std::optional<QColor> AmbientDockRail::barColor(bool pinned, bool hovered, bool unread,
                                                const QColor& primary) {
    if (pinned) {
        return QColor(Qt::white);
    }
    if (!hovered) {
        return std::nullopt;
    }
    QColor tint = primary;
    tint.setAlphaF(static_cast<float>(primary.alphaF() * (unread ? 0.55 : 0.2475)));
    return tint;
}

QString AmbientDockRail::accessibleName(const QString& label, const QString& message) {
    QStringList parts;
    for (const auto& part : {label, message}) {
        if (!part.isEmpty()) {
            parts.push_back(part);
        }
    }
    return parts.join(QStringLiteral(". "));
}

AmbientDockRail::IconContent AmbientDockRail::iconContent(const QString& id,
                                                          const QString& arrivingChatID,
                                                          bool arrivalFills,
                                                          const QString& filledChatID) {
    if (!id.isEmpty() && arrivingChatID == id && arrivalFills) {
        return IconContent::Ring;
    }
    if (!id.isEmpty() && filledChatID == id) {
        return IconContent::Fill;
    }
    return IconContent::Item;
}

double AmbientDockRail::iconOpacity(const QString& id, const QString& arrivingChatID,
                                    bool arrivalFills) {
    return !id.isEmpty() && arrivingChatID == id && !arrivalFills ? 0 : 1;
}

AmbientDockRail::ItemIcon AmbientDockRail::itemIcon(bool hasMeeting, bool isRunning,
                                                    std::optional<bool> morningBrief) {
    if (hasMeeting) {
        return ItemIcon::Meeting;
    }
    if (isRunning) {
        return ItemIcon::Running;
    }
    if (morningBrief.value_or(false)) {
        return ItemIcon::MorningBrief;
    }
    return ItemIcon::Symbol;
}

QPainterPath AmbientDockRail::crossPath(const QRectF& rect) {
    QPainterPath cross;
    cross.moveTo(rect.topLeft());
    cross.lineTo(rect.bottomRight());
    cross.moveTo(rect.topRight());
    cross.lineTo(rect.bottomLeft());
    return cross;
}

QPainterPath AmbientDockRail::dismissMark() {
    QPainterPath mark;
    mark.addEllipse(QRectF(0, 0, dismissMarkSize, dismissMarkSize));
    const double inset = (dismissMarkSize - crossSize) / 2;
    QPainterPathStroker stroker;
    stroker.setWidth(crossLineWidth);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::MiterJoin);
    stroker.setMiterLimit(10);
    // The two strokes' outlines overlap in the middle: united first, so that the odd-even fill
    // opens the whole cross instead of filling its centre again.
    const QPainterPath cross =
        stroker.createStroke(crossPath(QRectF(inset, inset, crossSize, crossSize))).simplified();
    mark.addPath(cross);
    mark.setFillRule(Qt::OddEvenFill);
    return mark;
}

QString AmbientDockRail::svgPathData(const QPainterPath& path) {
    QString data;
    const auto number = [](double v) { return QString::number(v, 'f', 4); };
    for (int i = 0; i < path.elementCount(); ++i) {
        const auto e = path.elementAt(i);
        if (e.isMoveTo()) {
            if (!data.isEmpty()) {
                data += QStringLiteral("Z ");
            }
            data += QStringLiteral("M %1 %2 ").arg(number(e.x), number(e.y));
        } else if (e.isLineTo()) {
            data += QStringLiteral("L %1 %2 ").arg(number(e.x), number(e.y));
        } else if (e.isCurveTo() && i + 2 < path.elementCount()) {
            const auto c2 = path.elementAt(i + 1);
            const auto end = path.elementAt(i + 2);
            data += QStringLiteral("C %1 %2 %3 %4 %5 %6 ")
                        .arg(number(e.x), number(e.y), number(c2.x), number(c2.y), number(end.x),
                             number(end.y));
            i += 2;
        }
    }
    if (!data.isEmpty()) {
        data += QStringLiteral("Z");
    }
    return data;
}

QString AmbientDockRail::dismissMarkPath() {
    static const QString data = svgPathData(dismissMark());
    return data;
}

QVariantMap AmbientDockRail::reach(bool isLeft, bool isTop, double cornerEnd, double farEnd) const {
    const auto r = rowReach(isLeft, isTop, cornerEnd, farEnd);
    return {{QStringLiteral("top"), r.top},
            {QStringLiteral("left"), r.leading},
            {QStringLiteral("bottom"), r.bottom},
            {QStringLiteral("right"), r.trailing}};
}

double AmbientDockRail::lift(int itemCount, bool showsHideRow, double rowHeight) const {
    return liftScale(itemCount, showsHideRow, rowHeight);
}

QVariant AmbientDockRail::bar(bool pinned, bool hovered, bool unread, const QColor& primary) const {
    const auto color = barColor(pinned, hovered, unread, primary);
    return color ? QVariant(*color) : QVariant();
}

QString AmbientDockRail::rowName(const QString& label, const QString& message) const {
    return accessibleName(label, message);
}

namespace {
QString idOrEmpty(const QVariant& value) {
    return value.isValid() && !value.isNull() ? value.toString() : QString();
}
} // namespace

AmbientDockRail::IconContent AmbientDockRail::content(const QString& id,
                                                      const QVariant& arrivingChatID,
                                                      bool arrivalFills,
                                                      const QVariant& filledChatID) const {
    return iconContent(id, idOrEmpty(arrivingChatID), arrivalFills, idOrEmpty(filledChatID));
}

double AmbientDockRail::contentOpacity(const QString& id, const QVariant& arrivingChatID,
                                       bool arrivalFills) const {
    return iconOpacity(id, idOrEmpty(arrivingChatID), arrivalFills);
}

AmbientDockRail::ItemIcon AmbientDockRail::icon(bool hasMeeting, bool isRunning,
                                                const QVariant& morningBrief) const {
    const bool says = morningBrief.isValid() && !morningBrief.isNull();
    return itemIcon(hasMeeting, isRunning,
                    says ? std::optional(morningBrief.toBool()) : std::nullopt);
}

} // namespace torvane::overlays

#include "moc_AmbientDockRail.cpp" // NOLINT(bugprone-suspicious-include)

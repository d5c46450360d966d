#include "Torvane/chat/WrappingRowsItem.h"

#include "Torvane/chat/WrappingRows.h"

namespace torvane::chat {

namespace {

std::vector<WrappingRows::Measure> measures(const QList<QQuickItem*>& children) {
    std::vector<WrappingRows::Measure> tiles;
    tiles.reserve(children.size());
    for (auto* child : children) {
        // A child's answer is its implicit size, whatever is proposed: the rows clamp it.
        tiles.push_back([child](std::optional<double>) {
            return WrappingRows::Size{child->implicitWidth(), child->implicitHeight()};
        });
    }
    return tiles;
}

} // namespace

WrappingRowsItem::WrappingRowsItem(QQuickItem* parent)
    : QQuickItem(parent) {}

void WrappingRowsItem::setSpacing(qreal spacing) {
    if (qFuzzyCompare(spacing_, spacing)) {
        return;
    }
    spacing_ = spacing;
    emit spacingChanged();
    polish();
}

void WrappingRowsItem::watch(QQuickItem* child) {
    connect(child, &QQuickItem::implicitWidthChanged, this, &QQuickItem::polish);
    connect(child, &QQuickItem::implicitHeightChanged, this, &QQuickItem::polish);
    connect(child, &QQuickItem::visibleChanged, this, &QQuickItem::polish);
}

void WrappingRowsItem::itemChange(ItemChange change, const ItemChangeData& value) {
    if (change == ItemChildAddedChange) {
        watch(value.item);
        polish();
    } else if (change == ItemChildRemovedChange) {
        disconnect(value.item, nullptr, this, nullptr);
        polish();
    }
    QQuickItem::itemChange(change, value);
}

void WrappingRowsItem::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.width() != oldGeometry.width()) {
        polish();
    }
}

QList<QQuickItem*> WrappingRowsItem::placed() const {
    QList<QQuickItem*> children;
    for (auto* child : childItems()) {
        if (child->isVisible() && (child->implicitWidth() > 0 || child->implicitHeight() > 0)) {
            children.push_back(child);
        }
    }
    return children;
}

void WrappingRowsItem::updatePolish() {
    const auto children = placed();
    const auto tiles = measures(children);
    const auto oneRow = WrappingRows::sizeThatFits(tiles, std::nullopt, spacing_);
    setImplicitWidth(oneRow.width);
    // Laid out before it has a width of its own: the rows as one row.
    const double width = widthValid() || this->width() > 0 ? this->width() : oneRow.width;
    const auto rects = WrappingRows::place(tiles, width, spacing_);
    double bottom = 0;
    for (qsizetype i = 0; i < children.size(); ++i) {
        const auto& rect = rects[static_cast<std::size_t>(i)];
        children[i]->setPosition({rect.x, rect.y});
        children[i]->setSize({rect.width, rect.height});
        bottom = std::max(bottom, rect.y + rect.height);
    }
    setImplicitHeight(bottom);
}

} // namespace torvane::chat

#include "moc_WrappingRowsItem.cpp" // NOLINT(bugprone-suspicious-include)

#include "Torvane/kit/CenteredFlow.h"

#include "Torvane/kit/KitText.h"

#include <algorithm>

namespace torvane::messages {

CenteredFlow::CenteredFlow(QQuickItem* parent)
    : QQuickItem(parent) {}

void CenteredFlow::setSpacing(qreal spacing) {
    if (spacing_ == spacing)
        return;
    spacing_ = spacing;
    polish();
    emit spacingChanged();
}

void CenteredFlow::setLineSpacing(qreal spacing) {
    if (lineSpacing_ == spacing)
        return;
    lineSpacing_ = spacing;
    polish();
    emit lineSpacingChanged();
}

void CenteredFlow::watch(QQuickItem* child) {
    connect(child, &QQuickItem::implicitWidthChanged, this, &QQuickItem::polish);
    connect(child, &QQuickItem::implicitHeightChanged, this, &QQuickItem::polish);
    connect(child, &QQuickItem::visibleChanged, this, &QQuickItem::polish);
}

void CenteredFlow::itemChange(ItemChange change, const ItemChangeData& data) {
    if (change == ItemChildAddedChange) {
        watch(data.item);
        polish();
    } else if (change == ItemChildRemovedChange) {
        disconnect(data.item, nullptr, this, nullptr);
        polish();
    }
    QQuickItem::itemChange(change, data);
}

void CenteredFlow::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.width() != oldGeometry.width())
        polish();
}

void CenteredFlow::updatePolish() {
    layoutNow();
}

void CenteredFlow::layoutNow() {
    QList<QQuickItem*> children;
    std::vector<FlowItem> sizes;
    for (auto* child : childItems()) {
        if (child->isVisible()) {
            children << child;
            sizes.push_back({child->implicitWidth(), child->implicitHeight()});
        }
    }
    // The flow's width is the proposal when it has one; without one it takes one line.
    const bool bounded = widthValid();
    const auto lines = flowLines(sizes, spacing_, bounded ? std::optional(width()) : std::nullopt);
    double widest = 0;
    double height = 0;
    for (std::size_t l = 0; l < lines.size(); ++l) {
        widest = std::max(widest, lines[l].width);
        height += lines[l].height + (l > 0 ? lineSpacing_ : 0);
    }
    const double boundsWidth = bounded ? width() : widest;
    double y = 0;
    for (const auto& line : lines) {
        double x = boundsWidth / 2 - line.width / 2;
        for (int index : line.items) {
            auto* child = children[index];
            const auto& s = sizes[static_cast<std::size_t>(index)];
            child->setSize({s.width, s.height});
            child->setPosition({x, y + (line.height - s.height) / 2});
            x += s.width + spacing_;
        }
        y += line.height + lineSpacing_;
    }
    setImplicitSize(widest, height);
    const int count = sizes.empty() ? 0 : static_cast<int>(lines.size());
    if (count != lineCount_) {
        lineCount_ = count;
    }
    emit laidOut();
}

} // namespace torvane::messages

#include "moc_CenteredFlow.cpp" // NOLINT(bugprone-suspicious-include)

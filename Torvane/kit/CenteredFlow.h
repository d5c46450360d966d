#pragma once
// A flow of items that fills lines from the leading side, breaks before an item that would not
// fit and centres every line; an item wider than the flow stands alone on its line, centred, and
// overhangs both sides. With no width set the flow is one line as wide as its items. The items
// are the flow's visible children at their implicit sizes, each centred vertically in its line.

#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace torvane::messages {

class CenteredFlow : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal spacing READ spacing WRITE setSpacing NOTIFY spacingChanged)
    Q_PROPERTY(qreal lineSpacing READ lineSpacing WRITE setLineSpacing NOTIFY lineSpacingChanged)
    Q_PROPERTY(int lineCount READ lineCount NOTIFY laidOut)

public:
    explicit CenteredFlow(QQuickItem* parent = nullptr);

    qreal spacing() const { return spacing_; }
    void setSpacing(qreal spacing);
    qreal lineSpacing() const { return lineSpacing_; }
    void setLineSpacing(qreal spacing);
    int lineCount() const { return lineCount_; }

    // Lays the children out now (it otherwise happens once in the next polish).
    Q_INVOKABLE void layoutNow();

signals:
    void spacingChanged();
    void lineSpacingChanged();
    void laidOut();

protected:
    void itemChange(ItemChange change, const ItemChangeData& data) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void updatePolish() override;

private:
    void watch(QQuickItem* child);

    qreal spacing_ = 0;
    qreal lineSpacing_ = 0;
    int lineCount_ = 0;
};

} // namespace torvane::messages

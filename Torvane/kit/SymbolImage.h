#pragma once
// One icon of the app's table (AppIcons) in a colour, sized by a point size as text is: the
// icon's square is the point size times 16/13, so a 13-point symbol takes the 16 pixels its
// drawing was made for.

#include <QColor>
#include <QImage>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace torvane::messages {

class SymbolImage : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(qreal pointSize READ pointSize WRITE setPointSize NOTIFY pointSizeChanged)
    // Whether the table and the theme have a drawing for the name.
    Q_PROPERTY(bool found READ found NOTIFY nameChanged)

public:
    explicit SymbolImage(QQuickItem* parent = nullptr);

    QString name() const { return name_; }
    void setName(const QString& name);
    QColor color() const { return color_; }
    void setColor(const QColor& color);
    qreal pointSize() const { return pointSize_; }
    void setPointSize(qreal size);
    bool found() const;

    static int pixelSize(qreal pointSize);
    void paint(QPainter* painter) override;

signals:
    void nameChanged();
    void colorChanged();
    void pointSizeChanged();

private:
    void resized();

    QString name_;
    QColor color_ = Qt::black;
    qreal pointSize_ = 13;
    QImage cached_;
    QString cachedKey_;
};

} // namespace torvane::messages

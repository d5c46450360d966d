#pragma once
// A still copy of a system cursor drawn at a chosen point: the desktop theme's arrow ("arrow")
// or I-beam ("iBeam") at its natural size, its hot spot on `at` (in the parent's coordinates),
// drawn at 85 % about the hot spot when `pressed`, at opacity 0.9. A theme without the image
// gives the kit's own arrow or I-beam. The item positions itself. GUI thread only.

#include <QImage>
#include <QPoint>
#include <QPointF>
#include <QQuickPaintedItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace torvane::onboarding::showme {

class GhostCursor : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString cursor READ cursor WRITE setCursor NOTIFY cursorChanged)
    Q_PROPERTY(QPointF at READ at WRITE setAt NOTIFY atChanged)
    Q_PROPERTY(bool pressed READ pressed WRITE setPressed NOTIFY pressedChanged)
    Q_PROPERTY(QPoint hotSpot READ hotSpot NOTIFY cursorChanged)

public:
    explicit GhostCursor(QQuickItem* parent = nullptr);
    QString cursor() const { return cursor_; }
    void setCursor(const QString& cursor);
    QPointF at() const { return at_; }
    void setAt(QPointF at);
    bool pressed() const { return pressed_; }
    void setPressed(bool pressed);
    QPoint hotSpot() const { return hot_; }
    void paint(QPainter* painter) override;

    // The image and hot spot drawn for a cursor name: the theme's, else the kit's own.
    static std::pair<QImage, QPoint> imageFor(const QString& cursor);
    // The kit's own drawings.
    static std::pair<QImage, QPoint> kitArrow();
    static std::pair<QImage, QPoint> kitIBeam();

signals:
    void cursorChanged();
    void atChanged();
    void pressedChanged();

private:
    void place();

    QString cursor_ = QStringLiteral("arrow");
    QPointF at_;
    bool pressed_ = false;
    QImage image_;
    QPoint hot_;
};

} // namespace torvane::onboarding::showme

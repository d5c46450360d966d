#pragma once
// The swipe pad's sample mark: one mark over the sample text's rectangle, drawn as the marking
// canvas draws a mark in the given style, in the colour a highlight takes over the pad's
// backdrop (dark or light).
//
// GUI thread only.

#include <QImage>
#include <QQuickPaintedItem>
#include <QRectF>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace torvane::insitu {
class AmbientMarks;
}

namespace torvane::settings::experiments {

class SwipePadMark : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    // A mark style's raw value.
    Q_PROPERTY(QString style READ style WRITE setStyle NOTIFY styleChanged)
    Q_PROPERTY(QRectF line READ line WRITE setLine NOTIFY lineChanged)
    Q_PROPERTY(bool dark READ dark WRITE setDark NOTIFY darkChanged)

public:
    explicit SwipePadMark(QQuickItem* parent = nullptr);

    // The settings the marks are drawn with (tests); the process's shared ones otherwise.
    static void useMarks(insitu::AmbientMarks* marks);

    QString style() const { return style_; }
    void setStyle(const QString& style);
    QRectF line() const { return line_; }
    void setLine(const QRectF& line);
    bool dark() const { return dark_; }
    void setDark(bool dark);

    void paint(QPainter* painter) override;

signals:
    void styleChanged();
    void lineChanged();
    void darkChanged();

private:
    insitu::AmbientMarks& marks_;
    QString style_ = QStringLiteral("underline");
    QRectF line_;
    bool dark_ = false;
    std::optional<QImage> glow_;
};

} // namespace torvane::settings::experiments

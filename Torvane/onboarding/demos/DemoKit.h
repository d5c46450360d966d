#pragma once
// The demo kit's constants and small helpers for the scenes' views: the stage and title-bar
// sizes, the pointer's frames, the type sizes of the miniatures that the theme's text styles do
// not name, the bank card's samples, a colour at an opacity, and the outline of a rounded
// rectangle for a shape path. GUI thread only.

#include <QColor>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace torvane::onboarding::demos {

class DemoKit : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QSizeF setupDemoSize READ setupDemoSize CONSTANT)
    Q_PROPERTY(double titleBarHeight READ titleBarHeight CONSTANT)
    Q_PROPERTY(double tabStripHeight READ tabStripHeight CONSTANT)
    Q_PROPERTY(double browserPageTop READ browserPageTop CONSTANT)
    Q_PROPERTY(QSizeF arrowSize READ arrowSize CONSTANT)
    Q_PROPERTY(QPointF markAnchor READ markAnchor CONSTANT)
    // The miniatures' sizes beyond the theme's styles: section titles and small labels, the
    // address row's lock, a bank balance, a page-sized emoji.
    Q_PROPERTY(int tinySize READ tinySize CONSTANT)
    Q_PROPERTY(int lockSize READ lockSize CONSTANT)
    Q_PROPERTY(int balanceSize READ balanceSize CONSTANT)
    Q_PROPERTY(int emojiSize READ emojiSize CONSTANT)
    Q_PROPERTY(QString bankCardLine READ bankCardLine CONSTANT)
    // The bank's transactions, each {label, amount}.
    Q_PROPERTY(QVariantList bankTransactions READ bankTransactions CONSTANT)

public:
    using QObject::QObject;

    QSizeF setupDemoSize() const;
    double titleBarHeight() const;
    double tabStripHeight() const;
    double browserPageTop() const;
    QSizeF arrowSize() const;
    QPointF markAnchor() const;
    int tinySize() const { return 9; }
    int lockSize() const { return 7; }
    int balanceSize() const { return 18; }
    int emojiSize() const { return 30; }
    QString bankCardLine() const;
    QVariantList bankTransactions() const;

    Q_INVOKABLE static QRectF markFrame(QPointF pointer);
    Q_INVOKABLE static QColor alpha(const QColor& color, double opacity);
    // An SVG path of a rectangle from (0, 0) with round corners of radius r.
    Q_INVOKABLE static QString roundedRectPath(double width, double height, double r);
};

} // namespace torvane::onboarding::demos

#include "Torvane/shell/AppIcon.h"

#include <QDir>
#include <QIcon>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QSaveFile>
#include <algorithm>

namespace torvane::shell::AppIcon {

QImage image(int side) {
    QImage out(side, side, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // Drawn on a 100-unit square.
    painter.scale(side / 100.0, side / 100.0);
    painter.setBrush(QColor(32, 32, 36));
    painter.drawEllipse(QRectF(0, 0, 100, 100));
    QPainterPath mark;
    mark.addRoundedRect(QRectF(43, 28, 13, 46), 6.5, 6.5); // the stem
    mark.addRoundedRect(QRectF(30, 42, 40, 11), 5.5, 5.5); // the bar
    mark.addRoundedRect(QRectF(43, 63, 27, 11), 5.5, 5.5); // the foot
    mark.addEllipse(QPointF(37, 17), 6, 6);                // the dots
    mark.addEllipse(QPointF(63, 17), 6, 6);
    mark.setFillRule(Qt::WindingFill);
    painter.setBrush(QColor(242, 242, 244));
    painter.drawPath(mark);
    return out;
}

namespace {

// Draws the mark at the size asked for, when asked: the window manager's icon and the tray read
// a few sizes once, and a set of pixmaps at every size would stay in memory for the whole run.
class MarkEngine final : public QIconEngine {
public:
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override {
        const int side = std::min(rect.width(), rect.height());
        if (side > 0) {
            painter->drawImage(QRect(rect.x() + (rect.width() - side) / 2,
                                     rect.y() + (rect.height() - side) / 2, side, side),
                               image(side));
        }
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode, QIcon::State) override {
        const int side = std::min(size.width(), size.height());
        return side > 0 ? QPixmap::fromImage(image(side)) : QPixmap();
    }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
        QList<QSize> out;
        for (int side : sizes) {
            out.append(QSize(side, side));
        }
        return out;
    }
    QString iconName() override { return QLatin1String(name); }
    QIconEngine* clone() const override { return new MarkEngine; }
};

} // namespace

QIcon icon() {
    return QIcon(new MarkEngine);
}

std::optional<QStringList> install(const QString& themeFolder) {
    QStringList written;
    for (int side : sizes) {
        const QString folder = QDir(themeFolder).filePath(QStringLiteral("%1x%1/apps").arg(side));
        const QString path = QDir(folder).filePath(QLatin1String(name) + QLatin1String(".png"));
        QSaveFile file(path);
        if (!QDir().mkpath(folder) || !file.open(QIODevice::WriteOnly) ||
            !image(side).save(&file, "PNG") || !file.commit()) {
            return std::nullopt;
        }
        written << path;
    }
    return written;
}

} // namespace torvane::shell::AppIcon

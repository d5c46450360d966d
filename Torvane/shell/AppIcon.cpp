#include "Torvane/shell/AppIcon.h"

#include <QDir>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QSaveFile>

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

QIcon icon() {
    QIcon out;
    for (int side : sizes) {
        out.addPixmap(QPixmap::fromImage(image(side)));
    }
    return out;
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

#pragma once
// An image tile's picture: the cached thumbnail at once when there is one, else the one decoded
// off the GUI thread when it comes; drawn to fill the item, the overflow cut off. A new path
// starts a new request; the answer of an earlier path is dropped.

#include <QImage>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>
#include <cstdint>

namespace torvane::chat {

class AttachmentThumbnail : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString path READ path WRITE setPath NOTIFY pathChanged)
    Q_PROPERTY(qreal points READ points WRITE setPoints NOTIFY pointsChanged)
    Q_PROPERTY(bool loaded READ loaded NOTIFY loadedChanged)

public:
    explicit AttachmentThumbnail(QQuickItem* parent = nullptr);

    const QString& path() const { return path_; }
    void setPath(const QString& path);
    qreal points() const { return points_; }
    void setPoints(qreal points);
    bool loaded() const { return !image_.isNull(); }

    void paint(QPainter* painter) override;

signals:
    void pathChanged();
    void pointsChanged();
    void loadedChanged();

protected:
    void componentComplete() override;

private:
    void request();
    void show(QImage image);

    QString path_;
    qreal points_ = 56;
    QImage image_;
    // Raised by every new request, so a late answer for an earlier path is dropped.
    std::uint64_t generation_ = 0;
};

} // namespace torvane::chat

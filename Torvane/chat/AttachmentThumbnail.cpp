#include "Torvane/chat/AttachmentThumbnail.h"

#include "Torvane/chat/ThumbnailCache.h"

#include <QPainter>
#include <QPointer>

namespace torvane::chat {

AttachmentThumbnail::AttachmentThumbnail(QQuickItem* parent)
    : QQuickPaintedItem(parent) {
    setAntialiasing(true);
}

void AttachmentThumbnail::setPath(const QString& path) {
    if (path_ == path) {
        return;
    }
    path_ = path;
    emit pathChanged();
    request();
}

void AttachmentThumbnail::setPoints(qreal points) {
    if (qFuzzyCompare(points_, points)) {
        return;
    }
    // A new size keeps the picture it has and scales it; only a new tile asks again.
    points_ = points;
    emit pointsChanged();
}

void AttachmentThumbnail::componentComplete() {
    QQuickPaintedItem::componentComplete();
    request();
}

void AttachmentThumbnail::request() {
    if (!isComponentComplete()) {
        return;
    }
    const auto generation = ++generation_;
    if (path_.isEmpty()) {
        show({});
        return;
    }
    auto& cache = ThumbnailCache::shared();
    if (auto hit = cache.cached(path_, points_)) {
        show(*hit);
        return;
    }
    show({});
    QPointer<AttachmentThumbnail> self(this);
    [](QPointer<AttachmentThumbnail> self, QString path, qreal points,
       std::uint64_t generation) -> QCoro::Task<void> {
        auto image = co_await ThumbnailCache::shared().thumbnail(path, points);
        if (self && self->generation_ == generation && image) {
            self->show(*image);
        }
    }(self, path_, points_, generation);
}

void AttachmentThumbnail::show(QImage image) {
    const bool was = loaded();
    image_ = std::move(image);
    update();
    if (was != loaded()) {
        emit loadedChanged();
    }
}

void AttachmentThumbnail::paint(QPainter* painter) {
    if (image_.isNull() || width() <= 0 || height() <= 0) {
        return;
    }
    // Scaled to fill, the aspect kept, centred, the overflow cut off.
    const QSizeF source = image_.size();
    const qreal scale = std::max(width() / source.width(), height() / source.height());
    const QSizeF shown(width() / scale, height() / scale);
    const QRectF from((source.width() - shown.width()) / 2, (source.height() - shown.height()) / 2,
                      shown.width(), shown.height());
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(QRectF(0, 0, width(), height()), image_, from);
}

} // namespace torvane::chat

#include "moc_AttachmentThumbnail.cpp" // NOLINT(bugprone-suspicious-include)

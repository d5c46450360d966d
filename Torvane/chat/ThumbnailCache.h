#pragma once
// Thumbnails of attached images: decoded downscaled (never the whole picture) on a worker
// thread, and kept per file path and point size so that tiles made again show at once. The cache
// is bounded by the bytes of the pictures it holds; the least recently used leave first.
//
// The cache is read by the GUI thread and by the image loader threads of the views, so one mutex
// guards it; decoding happens outside the mutex.

#include <QCache>
#include <QImage>
#include <QMutex>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

namespace torvane::chat {

class ThumbnailCache {
public:
    // 48 MiB of pictures: some 700 thumbnails of 56 points, far more than a message carries.
    static constexpr qsizetype defaultBound = 48 * 1024 * 1024;

    explicit ThumbnailCache(qsizetype boundBytes = defaultBound);
    ThumbnailCache(const ThumbnailCache&) = delete;
    ThumbnailCache& operator=(const ThumbnailCache&) = delete;

    // The one cache of the process.
    static ThumbnailCache& shared();

    // "56.0 /path": the point size with at least one fractional digit, a space, the path.
    static QString key(const QString& path, double points);

    // The pixel size asked of the decoder for a picture of `width` × `height` so that its shorter
    // side comes out at about 2 × points: ceil(2 × points × longer ÷ max(shorter, 1)).
    static int largestPixelSize(int width, int height, double points);

    // Decodes the file downscaled for a square of `points` at double resolution, turned as its
    // orientation says; the picture counts as double resolution. None for no picture. Any thread.
    static std::optional<QImage> decode(const QString& path, double points);

    // The cached thumbnail, without decoding.
    std::optional<QImage> cached(const QString& path, double points) const;
    // The cached thumbnail, or one decoded now on the calling thread and cached.
    std::optional<QImage> load(const QString& path, double points);
    // The cached thumbnail, or one decoded on a worker thread and cached; no picture caches
    // nothing, so the next request tries again.
    QCoro::Task<std::optional<QImage>> thumbnail(QString path, double points);

    qsizetype bound() const { return bound_; }
    qsizetype heldBytes() const;
    qsizetype count() const;

private:
    void store(const QString& key, const QImage& image);

    const qsizetype bound_;
    mutable QMutex mutex_;
    // Costs in KiB, so that the bound fits QCache's cost.
    QCache<QString, QImage> images_;
};

} // namespace torvane::chat

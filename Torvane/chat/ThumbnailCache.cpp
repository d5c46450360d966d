#include "Torvane/chat/ThumbnailCache.h"

#include <QImageReader>
#include <QMutexLocker>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cmath>
#include <qcoro/qcorofuture.h>

namespace torvane::chat {

namespace {

qsizetype kibibytes(qsizetype bytes) {
    return std::max<qsizetype>(1, (bytes + 1023) / 1024);
}

} // namespace

ThumbnailCache::ThumbnailCache(qsizetype boundBytes)
    : bound_(boundBytes)
    , images_(kibibytes(boundBytes)) {}

ThumbnailCache& ThumbnailCache::shared() {
    static ThumbnailCache cache;
    return cache;
}

QString ThumbnailCache::key(const QString& path, double points) {
    // The shortest exact form, with a fractional digit always shown: 56.0, 72.5.
    auto number = QString::number(points, 'g', QLocale::FloatingPointShortest);
    if (!number.contains(QLatin1Char('.')) && !number.contains(QLatin1Char('e'))) {
        number += QStringLiteral(".0");
    }
    return number + QLatin1Char(' ') + path;
}

int ThumbnailCache::largestPixelSize(int width, int height, double points) {
    // A side that cannot be read counts as 1.
    const double longer = std::max({width, height, 1});
    const double shorter = std::max(std::min(width, height), 1);
    return static_cast<int>(std::ceil(2 * points * longer / shorter));
}

std::optional<QImage> ThumbnailCache::decode(const QString& path, double points) {
    QImageReader reader(path);
    reader.setAutoTransform(true);
    if (!reader.canRead()) {
        return std::nullopt;
    }
    const auto size = reader.size();
    const int width = size.width() > 0 ? size.width() : 1;
    const int height = size.height() > 0 ? size.height() : 1;
    const int largest = largestPixelSize(width, height, points);
    if (size.isValid() && std::max(width, height) > largest) {
        // Asked before decoding, so formats that can (JPEG) decode at the smaller size at once.
        reader.setScaledSize(
            width >= height
                ? QSize(largest, std::max(1, static_cast<int>(
                                                 std::lround(double(height) * largest / width))))
                : QSize(
                      std::max(1, static_cast<int>(std::lround(double(width) * largest / height))),
                      largest));
    }
    QImage image = reader.read();
    if (image.isNull()) {
        return std::nullopt;
    }
    image.setDevicePixelRatio(2);
    return image;
}

std::optional<QImage> ThumbnailCache::cached(const QString& path, double points) const {
    QMutexLocker lock(&mutex_);
    if (const auto* image = images_.object(key(path, points))) {
        return *image;
    }
    return std::nullopt;
}

void ThumbnailCache::store(const QString& key, const QImage& image) {
    QMutexLocker lock(&mutex_);
    // A picture larger than the whole bound is not kept (QCache refuses it).
    images_.insert(key, new QImage(image), kibibytes(image.sizeInBytes()));
}

std::optional<QImage> ThumbnailCache::load(const QString& path, double points) {
    if (auto hit = cached(path, points)) {
        return hit;
    }
    auto image = decode(path, points);
    if (image) {
        store(key(path, points), *image);
    }
    return image;
}

QCoro::Task<std::optional<QImage>> ThumbnailCache::thumbnail(QString path, double points) {
    if (auto hit = cached(path, points)) {
        co_return hit;
    }
    // Named: GCC 12 mishandles temporaries inside co_await expressions.
    auto decoding = QtConcurrent::run([path, points] { return decode(path, points); });
    auto decoded = co_await decoding;
    if (decoded) {
        store(key(path, points), *decoded);
    }
    co_return decoded;
}

qsizetype ThumbnailCache::heldBytes() const {
    QMutexLocker lock(&mutex_);
    return images_.totalCost() * 1024;
}

qsizetype ThumbnailCache::count() const {
    QMutexLocker lock(&mutex_);
    return images_.count();
}

} // namespace torvane::chat

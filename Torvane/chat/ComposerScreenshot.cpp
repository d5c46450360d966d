#include "Torvane/chat/ComposerScreenshot.h"

#include <QBuffer>
#include <QPainter>
#include <QtConcurrent/QtConcurrentRun>
#include <cmath>
#include <qcoro/qcorofuture.h>

namespace torvane::chat {

AreaSelection::AreaSelection(QSize pictureSize, QObject* parent)
    : QObject(parent)
    , picture_(pictureSize) {}

QRect AreaSelection::between(QPointF from, QPointF to, QSize picture) {
    const int left = static_cast<int>(std::floor(std::min(from.x(), to.x())));
    const int top = static_cast<int>(std::floor(std::min(from.y(), to.y())));
    const int right = static_cast<int>(std::ceil(std::max(from.x(), to.x())));
    const int bottom = static_cast<int>(std::ceil(std::max(from.y(), to.y())));
    const QRect spanned(QPoint(left, top), QPoint(right - 1, bottom - 1));
    return spanned.intersected(QRect(QPoint(0, 0), picture));
}

void AreaSelection::press(QPointF at) {
    if (done_) {
        return;
    }
    pressedAt_ = at;
    area_ = {};
    emit areaChanged();
}

void AreaSelection::move(QPointF to) {
    if (done_ || !pressedAt_) {
        return;
    }
    const QRectF next = between(*pressedAt_, to, picture_);
    if (next != area_) {
        area_ = next;
        emit areaChanged();
    }
}

void AreaSelection::release() {
    if (done_ || !pressedAt_) {
        return;
    }
    pressedAt_.reset();
    if (area_.width() >= 2 && area_.height() >= 2) {
        finish(area_.toRect());
    }
}

void AreaSelection::cancel() {
    finish(std::nullopt);
}

void AreaSelection::finish(std::optional<QRect> area) {
    if (done_) {
        return;
    }
    done_ = true;
    emit finished(area);
}

ScreenPicture::ScreenPicture(QQuickItem* parent)
    : QQuickPaintedItem(parent) {}

void ScreenPicture::setImage(QImage image) {
    image_ = std::move(image);
    update();
}

void ScreenPicture::paint(QPainter* painter) {
    if (!image_.isNull()) {
        painter->drawImage(QRectF(0, 0, width(), height()), image_);
    }
}

QCoro::Task<std::optional<ComposerAttachment>>
ComposerAttachments::takeScreenshot(ScreenshotSteps steps, QString folder) {
    const auto name = stamped(QStringLiteral("Screenshot"));
    steps.hide();
    auto settled = steps.settle();
    co_await settled;
    auto capturing = QtConcurrent::run(steps.capture);
    const std::optional<QImage> picture = co_await capturing;
    std::optional<QRect> area;
    if (picture && !picture->isNull()) {
        auto picking = steps.pickArea(*picture);
        area = co_await picking;
    }
    // The window comes back whatever happened.
    steps.restore();
    if (!area || area->isEmpty()) {
        co_return std::nullopt;
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!picture->copy(*area).save(&buffer, "png")) {
        co_return std::nullopt;
    }
    const auto target = writeNew(name, png, folder);
    if (!target) {
        co_return std::nullopt;
    }
    co_return ComposerAttachment(*target);
}

void ComposerAttachments::hideWhileTaking(ScreenshotSteps& steps, QPointer<QWindow> window) {
    auto wasVisible = std::make_shared<bool>(false);
    steps.hide = [window, wasVisible] {
        *wasVisible = window && window->isVisible();
        if (*wasVisible) {
            window->hide();
        }
    };
    steps.restore = [window, wasVisible] {
        if (*wasVisible && window) {
            window->show();
        }
    };
}

} // namespace torvane::chat

#include "moc_ComposerScreenshot.cpp" // NOLINT(bugprone-suspicious-include)

#include "Torvane/settings/sections/PhonePairingQRCode.h"

#include "Torvane/settings/sections/PhonePairing.h"

#include <QPainter>

namespace torvane::settings {

PhonePairingQRCode::PhonePairingQRCode(QQuickItem* parent)
    : QQuickPaintedItem(parent) {
    setAntialiasing(false);
}

void PhonePairingQRCode::setMessage(const QString& message) {
    if (message == message_) {
        return;
    }
    message_ = message;
    image_ = PhonePairing::qrImage(message_);
    emit messageChanged();
    update();
}

void PhonePairingQRCode::paint(QPainter* painter) {
    if (image_.isNull()) {
        return;
    }
    painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter->drawImage(QRectF(0, 0, width(), height()), image_);
}

} // namespace torvane::settings

#include "moc_PhonePairingQRCode.cpp" // NOLINT(bugprone-suspicious-include)

#pragma once
// The pairing QR code as an item: the code of `message`, drawn over the item's square without
// smoothing so the modules keep sharp edges. Nothing is drawn when no code can be made.

#include <QImage>
#include <QQuickPaintedItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace torvane::settings {

class PhonePairingQRCode : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString message READ message WRITE setMessage NOTIFY messageChanged)
    // Whether a code was made for the message.
    Q_PROPERTY(bool hasCode READ hasCode NOTIFY messageChanged)

public:
    explicit PhonePairingQRCode(QQuickItem* parent = nullptr);

    QString message() const { return message_; }
    void setMessage(const QString& message);
    bool hasCode() const { return !image_.isNull(); }
    const QImage& image() const { return image_; }

    void paint(QPainter* painter) override;

signals:
    void messageChanged();

private:
    QString message_;
    QImage image_;
};

} // namespace torvane::settings

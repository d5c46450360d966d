#include "Torvane/settings/sections/PhonePairing.h"

#include <QPainter>
#include <QPointer>
#include <QUrl>
#include <memory>
#include <qrencode.h>

namespace torvane::settings {

using contracts::PhoneState;

PhonePairing::PhonePairing(QObject* parent)
    : QObject(parent) {}

bool PhonePairing::available() const {
    const auto snapshot = phone();
    return snapshot && snapshot->number.has_value();
}

QString PhonePairing::errorMessageText() const {
    const auto error = errorMessage();
    return error ? QString::fromStdString(*error) : QString();
}

QString PhonePairing::stateText() const {
    const auto snapshot = phone();
    return snapshot ? QString::fromUtf8(contracts::jsonString(snapshot->state)) : QString();
}

QString PhonePairing::handle() const {
    const auto snapshot = phone();
    return snapshot && snapshot->handle ? QString::fromStdString(*snapshot->handle) : QString();
}

QString PhonePairing::codeLine() const {
    const auto snapshot = phone();
    return QStringLiteral("LINK ") +
           (snapshot && snapshot->code ? QString::fromStdString(*snapshot->code) : QString());
}

QString PhonePairing::instruction() const {
    const auto snapshot = phone();
    return QStringLiteral("Scan this with your phone's camera and send the message it opens, or "
                          "in Messages send this to ") +
           (snapshot && snapshot->number ? QString::fromStdString(*snapshot->number) : QString()) +
           QLatin1Char(':');
}

QString PhonePairing::footer() const {
    const auto snapshot = phone();
    if (!snapshot) {
        return {};
    }
    switch (snapshot->state) {
    case PhoneState::off:
        return QStringLiteral("Text Torvane from your iPhone or Android phone, even while this "
                              "computer is off. Only the phone you connect gets answers.");
    case PhoneState::pairing:
        return QStringLiteral("The code works for ten minutes.");
    case PhoneState::confirm:
    case PhoneState::connecting:
        return QStringLiteral("Connect only if this is your number. Torvane will answer its "
                              "texts with what it knows from your workspace.");
    case PhoneState::paired:
        break;
    }
    return QStringLiteral(
        "Torvane answers texts from this number, even while this computer is off. While it's "
        "awake with Torvane open, texts can also use its files, commands, apps, and Chrome. "
        "Disconnecting stops that and can replace your workspace key, which takes a few "
        "minutes.");
}

QString PhonePairing::expiredText() const {
    return QStringLiteral("This code has expired. Cancel, then connect your phone again for a "
                          "new code.");
}

QString PhonePairing::pairingLink() const {
    const auto snapshot = phone();
    if (!snapshot || !snapshot->number || !snapshot->token) {
        return {};
    }
    return smsLink(*snapshot->number, *snapshot->token);
}

QString PhonePairing::smsLink(const std::string& number, const std::string& token) {
    // "+" leads an international number and means nothing else in this part of the address.
    const QByteArray to = QUrl::toPercentEncoding(QString::fromStdString(number), "+");
    const QByteArray body =
        QUrl::toPercentEncoding(QStringLiteral("LINK ") + QString::fromStdString(token));
    return QStringLiteral("sms:") + QString::fromLatin1(to) + QStringLiteral("?&body=") +
           QString::fromLatin1(body);
}

QImage PhonePairing::qrImage(const QString& message) {
    constexpr int module = 8;
    constexpr int margin = 16;
    const QByteArray bytes = message.toUtf8();
    if (bytes.isEmpty()) {
        return {};
    }
    const std::unique_ptr<QRcode, void (*)(QRcode*)> code(
        QRcode_encodeData(int(bytes.size()), reinterpret_cast<const unsigned char*>(bytes.data()),
                          0, QR_ECLEVEL_M),
        QRcode_free);
    if (!code || code->width <= 0) {
        return {};
    }
    const int side = code->width * module + 2 * margin;
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    for (int y = 0; y < code->width; ++y) {
        for (int x = 0; x < code->width; ++x) {
            if (code->data[y * code->width + x] & 1) {
                painter.fillRect(margin + x * module, margin + y * module, module, module,
                                 Qt::black);
            }
        }
    }
    return image;
}

void PhonePairing::press(const QString& action) {
    using Step = identity::AppTask<void> (PhonePairing::*)();
    const char* control = nullptr;
    Step step = nullptr;
    if (action == QLatin1String("connect")) {
        control = "WorkspaceSettingsView.phone_connect";
        step = &PhonePairing::startPairing;
    } else if (action == QLatin1String("confirm")) {
        control = "WorkspaceSettingsView.phone_confirm";
        step = &PhonePairing::confirm;
    } else if (action == QLatin1String("cancel")) {
        control = "WorkspaceSettingsView.phone_cancel";
        step = &PhonePairing::cancel;
    } else if (action == QLatin1String("disconnect")) {
        control = "WorkspaceSettingsView.phone_disconnect";
        step = &PhonePairing::disconnect;
    } else {
        return;
    }
    QPointer<PhonePairing> self(this);
    analytics().action(control, "settings", {}, [self, step] {
        self->analytics().task([self, step]() -> identity::AppTask<void> {
            if (self) {
                auto running = (self.data()->*step)();
                co_await running;
            }
        });
    });
}

} // namespace torvane::settings

#include "moc_PhonePairing.cpp" // NOLINT(bugprone-suspicious-include)

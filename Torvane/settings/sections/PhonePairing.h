#pragma once
// What the phone section reads of the phone pairing model and what it asks of it: the
// runtime's pairing snapshot (state, code, the phone that texted, the number to text, the QR
// code's token), whether a call runs, the last failure, and the four pairing steps. The
// session's phone model provides it (deriving from this class, or through a small adapter);
// the section's texts, the pairing link and the user actions are decided here once.
//
// Implementers emit changed() when any value they report really changes. GUI thread only.

#include "Torvane/contracts/PhoneRecords.h"
#include "Torvane/core/AppTask.h"
#include "Torvane/identity/NativeAnalytics.h"

#include <QImage>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <string>

namespace torvane::settings {

class PhonePairing : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The session's phone model provides it.")
    // Whether the section shows at all: a snapshot with the number to text.
    Q_PROPERTY(bool available READ available NOTIFY changed)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY changed)
    Q_PROPERTY(QString errorMessage READ errorMessageText NOTIFY changed)
    // "off", "pairing", "confirm", "connecting", "paired"; empty without a snapshot.
    Q_PROPERTY(QString state READ stateText NOTIFY changed)
    Q_PROPERTY(QString handle READ handle NOTIFY changed)
    // "LINK " and the pairing code.
    Q_PROPERTY(QString codeLine READ codeLine NOTIFY changed)
    Q_PROPERTY(QString instruction READ instruction NOTIFY changed)
    Q_PROPERTY(QString footer READ footer NOTIFY changed)
    // The pairing code's time has passed; and what the section then says under the code.
    Q_PROPERTY(bool expired READ expired NOTIFY changed)
    Q_PROPERTY(QString expiredText READ expiredText CONSTANT)
    // The message the QR code carries; empty when there is no token.
    Q_PROPERTY(QString pairingLink READ pairingLink NOTIFY changed)

public:
    explicit PhonePairing(QObject* parent = nullptr);

    virtual std::optional<contracts::PhoneSnapshot> phone() const = 0;
    virtual bool isLoading() const = 0;
    virtual std::optional<std::string> errorMessage() const = 0;
    virtual identity::AppTask<void> startPairing() = 0;
    virtual identity::AppTask<void> confirm() = 0;
    virtual identity::AppTask<void> cancel() = 0;
    virtual identity::AppTask<void> disconnect() = 0;
    // Whether the snapshot's pairing code has expired.
    virtual bool expired() const { return false; }
    virtual identity::NativeAnalytics& analytics() const {
        return identity::NativeAnalytics::shared();
    }

    bool available() const;
    QString errorMessageText() const;
    QString stateText() const;
    QString handle() const;
    QString codeLine() const;
    QString instruction() const;
    QString footer() const;
    QString pairingLink() const;
    QString expiredText() const;

    // "sms:" and the number, then the body "LINK " and the token, each percent-encoded so that
    // no character of either can end its part of the address or start another.
    static QString smsLink(const std::string& number, const std::string& token);
    // The QR code of `message` (its UTF-8 bytes), error correction M, 8 pixels a module, a
    // white margin of 16 pixels; a null image when it cannot be made.
    static QImage qrImage(const QString& message);

    // A button of the section: "connect", "confirm", "cancel" or "disconnect".
    Q_INVOKABLE void press(const QString& action);

signals:
    void changed();
};

} // namespace torvane::settings

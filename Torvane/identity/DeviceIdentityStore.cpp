#include "Torvane/identity/DeviceIdentityStore.h"

#include "Torvane/identity/Errors.h"

#include <QRegularExpression>
#include <QSysInfo>
#include <QUuid>

namespace torvane::identity::DeviceIdentityStore {

bool isUUIDv4(const std::string& text) {
    static const QRegularExpression pattern(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern.match(QString::fromStdString(text)).hasMatch();
}

QString deviceName(const QString& hostName) {
    static const QRegularExpression local(QStringLiteral("\\.local$"),
                                          QRegularExpression::CaseInsensitiveOption);
    QString name = hostName;
    name.remove(local);
    return name.trimmed();
}

AppTask<DeviceIdentity> loadOrCreate() {
    return loadOrCreate(KeychainStore(), QSysInfo::machineHostName());
}

AppTask<DeviceIdentity> loadOrCreate(KeychainStore store, QString hostName) {
    const std::string service = store.service();
    auto stored = co_await store.string(service, keychainAccount);
    if (!stored) {
        const std::string fresh =
            QUuid::createUuid().toString(QUuid::WithoutBraces).toLower().toStdString();
        co_await store.addIfAbsent(fresh, service, keychainAccount);
        stored = co_await store.string(service, keychainAccount);
        if (!stored) {
            throw AuthenticationError::invalidDeviceID();
        }
    }
    // A malformed id is not replaced: the host's per-device secrets and pairing are bound to it,
    // and a silent new id would orphan them.
    if (!isUUIDv4(*stored)) {
        throw AuthenticationError::invalidDeviceID();
    }
    const QString name = deviceName(hostName);
    if (name.isEmpty()) {
        throw AuthenticationError::missingDeviceName();
    }
    co_return DeviceIdentity{*stored, name.toStdString()};
}

} // namespace torvane::identity::DeviceIdentityStore

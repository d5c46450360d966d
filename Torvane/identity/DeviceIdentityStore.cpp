#include "Torvane/identity/DeviceIdentityStore.h"

#include "Torvane/core/Errors.h"

#include <QSysInfo>
#include <QUuid>
#include <cctype>

namespace torvane::identity::DeviceIdentityStore {

// Checked by hand rather than by a regular expression: this runs at every start, and the
// expression engine's compiler would be brought into memory for these two checks alone.
bool isUUIDv4(const std::string& text) {
    if (text.size() != 36) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != '-') {
                return false;
            }
        } else if (!std::isxdigit(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    const char variant = static_cast<char>(std::tolower(static_cast<unsigned char>(text[19])));
    return text[14] == '4' &&
           (variant == '8' || variant == '9' || variant == 'a' || variant == 'b');
}

QString deviceName(const QString& hostName) {
    QString name = hostName;
    if (name.endsWith(QLatin1String(".local"), Qt::CaseInsensitive)) {
        name.chop(6);
    }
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
        // The id written is the one kept, unless another start of the app wrote one first (or
        // the keychain's answer did not come): then the stored one is read.
        if (co_await store.addIfAbsent(fresh, service, keychainAccount)) {
            stored = fresh;
        } else {
            stored = co_await store.string(service, keychainAccount);
            if (!stored) {
                throw AuthenticationError::invalidDeviceID();
            }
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

#include "Torvane/identity/KeychainStore.h"

#include "Torvane/core/AppConfiguration.h"
#include "Torvane/core/Errors.h"
#include "Torvane/identity/SecretServiceKeychain.h"

#include <QStringDecoder>

namespace torvane::identity {

namespace {

// The slot names the host uses and the words their accounts are stored under.
std::optional<std::string> slotWord(const std::string& slot) {
    if (slot == "device") {
        return "device";
    }
    if (slot == "workspace") {
        return "vault";
    }
    if (slot == "identity") {
        return "identity";
    }
    return std::nullopt;
}

QByteArray utf8(const std::string& s) {
    return QByteArray(s.data(), qsizetype(s.size()));
}

} // namespace

KeychainStore::KeychainStore()
    : KeychainStore(SecretServiceKeychain::shared(), platform::AppBundle::main()) {}

KeychainStore::KeychainStore(KeychainBackend& backend, platform::AppBundle bundle)
    : backend_(&backend)
    , bundle_(std::move(bundle)) {}

KeychainQuery KeychainStore::baseQuery(const std::string& service, const std::string& account) {
    return KeychainQuery{service, account, true, false};
}

std::string KeychainStore::service() const {
    return AppConfiguration::infoString(bundle_, "TorvaneKeychainService");
}

// Past their first await the operations use the backend alone: it outlives every call, while
// the store that started one may not.
//
// A write the keychain did not answer in time may still have landed (a locked keyring whose
// password is typed late, a slow service): its outcome is unknown, so the item is read back,
// and the write counts as done only when the item shows it.

AppTask<std::optional<std::string>> KeychainStore::read(KeychainBackend& backend,
                                                        KeychainQuery query) {
    auto [status, data] = co_await backend.copyMatching(std::move(query));
    if (status.code == KeychainStatus::itemNotFound) {
        co_return std::nullopt;
    }
    if (!status.ok()) {
        throw KeychainError::status(status.code, status.message);
    }
    if (!data) {
        throw KeychainError::invalidData();
    }
    auto decoder = QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder(*data);
    if (decoder.hasError()) {
        throw KeychainError::invalidData();
    }
    co_return data->toStdString();
}

AppTask<void> KeychainStore::confirm(KeychainBackend& backend, KeychainQuery query,
                                     KeychainStatus unanswered, Outcome wanted,
                                     std::optional<std::string> value) {
    const auto [status, data] = co_await backend.copyMatching(std::move(query));
    bool landed = false;
    switch (wanted) {
    case Outcome::present:
        landed = status.ok();
        break;
    case Outcome::holdsValue:
        landed = status.ok() && data && *data == utf8(*value);
        break;
    case Outcome::absent:
        landed = status.code == KeychainStatus::itemNotFound;
        break;
    }
    if (!landed) {
        // Not there (yet), or the read failed too: the write may still land, but it cannot be
        // counted on.
        throw KeychainError::status(unanswered.code, unanswered.message);
    }
}

AppTask<bool> KeychainStore::add(KeychainBackend& backend, KeychainQuery query, std::string value,
                                 Outcome wanted) {
    const auto status = co_await backend.add(query, utf8(value));
    if (status.code == KeychainStatus::noAnswer) {
        co_await confirm(backend, std::move(query), status, wanted, std::move(value));
        co_return false;
    }
    if (!status.ok() && status.code != KeychainStatus::duplicateItem) {
        throw KeychainError::status(status.code, status.message);
    }
    co_return status.ok();
}

AppTask<void> KeychainStore::write(KeychainBackend& backend, KeychainQuery query,
                                   std::string value) {
    const auto status = co_await backend.update(query, utf8(value));
    if (status.code == KeychainStatus::itemNotFound) {
        co_await add(backend, std::move(query), std::move(value), Outcome::holdsValue);
    } else if (status.code == KeychainStatus::noAnswer) {
        co_await confirm(backend, std::move(query), status, Outcome::holdsValue, std::move(value));
    } else if (!status.ok()) {
        throw KeychainError::status(status.code, status.message);
    }
}

AppTask<std::optional<std::string>> KeychainStore::string(std::string service,
                                                          std::string account) const {
    return read(*backend_, baseQuery(service, account));
}

AppTask<bool> KeychainStore::addIfAbsent(std::string value, const std::string& service,
                                         const std::string& account) const {
    // An item already there counts as success, so any item found after a time-out does too.
    return add(*backend_, baseQuery(service, account), std::move(value), Outcome::present);
}

AppTask<void> KeychainStore::replace(std::string value, std::string service,
                                     std::string account) const {
    return write(*backend_, baseQuery(service, account), std::move(value));
}

AppTask<void> KeychainStore::remove(std::string service, std::string account) const {
    return erase(*backend_, baseQuery(service, account));
}

AppTask<void> KeychainStore::erase(KeychainBackend& backend, KeychainQuery query) {
    const auto status = co_await backend.remove(query);
    if (status.code == KeychainStatus::noAnswer) {
        co_await confirm(backend, std::move(query), status, Outcome::absent, std::nullopt);
    } else if (!status.ok() && status.code != KeychainStatus::itemNotFound) {
        throw KeychainError::status(status.code, status.message);
    }
}

AppTask<std::optional<std::string>>
KeychainStore::vaultSecret(std::string userID, std::string slot,
                           std::optional<std::string> value) const {
    // The store is read before the first await, while the caller holds it.
    KeychainBackend& backend = *backend_;
    const std::string svc = service();
    const auto word = slotWord(slot);
    if (!word) {
        throw KeychainError::invalidData();
    }
    const auto query = baseQuery(svc, "runtime-" + *word + ":" + userID);
    if (value) {
        co_await write(backend, query, std::move(*value));
    }
    co_return co_await read(backend, query);
}

} // namespace torvane::identity

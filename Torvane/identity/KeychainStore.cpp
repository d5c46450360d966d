#include "Torvane/identity/KeychainStore.h"

#include "Torvane/identity/AppConfiguration.h"
#include "Torvane/identity/Errors.h"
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

AppTask<void> KeychainStore::add(KeychainBackend& backend, KeychainQuery query, std::string value) {
    const auto status = co_await backend.add(std::move(query), utf8(value));
    if (!status.ok() && status.code != KeychainStatus::duplicateItem) {
        throw KeychainError::status(status.code, status.message);
    }
}

AppTask<void> KeychainStore::write(KeychainBackend& backend, KeychainQuery query,
                                   std::string value) {
    const auto status = co_await backend.update(query, utf8(value));
    if (status.code == KeychainStatus::itemNotFound) {
        co_await add(backend, std::move(query), std::move(value));
    } else if (!status.ok()) {
        throw KeychainError::status(status.code, status.message);
    }
}

AppTask<std::optional<std::string>> KeychainStore::string(std::string service,
                                                          std::string account) const {
    return read(*backend_, baseQuery(service, account));
}

AppTask<void> KeychainStore::addIfAbsent(std::string value, std::string service,
                                         std::string account) const {
    return add(*backend_, baseQuery(service, account), std::move(value));
}

AppTask<void> KeychainStore::replace(std::string value, std::string service,
                                     std::string account) const {
    return write(*backend_, baseQuery(service, account), std::move(value));
}

AppTask<void> KeychainStore::remove(std::string service, std::string account) const {
    return erase(*backend_, baseQuery(service, account));
}

AppTask<void> KeychainStore::erase(KeychainBackend& backend, KeychainQuery query) {
    const auto status = co_await backend.remove(std::move(query));
    if (!status.ok() && status.code != KeychainStatus::itemNotFound) {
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

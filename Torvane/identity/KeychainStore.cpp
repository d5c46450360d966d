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

std::optional<std::string> KeychainStore::string(const std::string& service,
                                                 const std::string& account) const {
    auto [status, data] = backend_->copyMatching(baseQuery(service, account));
    if (status.code == KeychainStatus::itemNotFound) {
        return std::nullopt;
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
    return data->toStdString();
}

void KeychainStore::addIfAbsent(const std::string& value, const std::string& service,
                                const std::string& account) const {
    const auto status = backend_->add(baseQuery(service, account), utf8(value));
    if (status.ok() || status.code == KeychainStatus::duplicateItem) {
        return;
    }
    throw KeychainError::status(status.code, status.message);
}

void KeychainStore::replace(const std::string& value, const std::string& service,
                            const std::string& account) const {
    const auto status = backend_->update(baseQuery(service, account), utf8(value));
    if (status.code == KeychainStatus::itemNotFound) {
        addIfAbsent(value, service, account);
    } else if (!status.ok()) {
        throw KeychainError::status(status.code, status.message);
    }
}

void KeychainStore::remove(const std::string& service, const std::string& account) const {
    const auto status = backend_->remove(baseQuery(service, account));
    if (status.ok() || status.code == KeychainStatus::itemNotFound) {
        return;
    }
    throw KeychainError::status(status.code, status.message);
}

std::optional<std::string>
KeychainStore::vaultSecret(const std::string& userID, const std::string& slot,
                           const std::optional<std::string>& value) const {
    const std::string svc = service();
    const auto word = slotWord(slot);
    if (!word) {
        throw KeychainError::invalidData();
    }
    const std::string account = "runtime-" + *word + ":" + userID;
    if (!value) {
        return string(svc, account);
    }
    replace(*value, svc, account);
    return string(svc, account);
}

} // namespace torvane::identity

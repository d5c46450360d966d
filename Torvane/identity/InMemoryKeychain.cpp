#include "Torvane/identity/KeychainBackend.h"

namespace torvane::identity {

std::pair<KeychainStatus, std::optional<QByteArray>>
InMemoryKeychain::copyMatching(const KeychainQuery& query) {
    ++calls;
    if (failWith) {
        return {*failWith, std::nullopt};
    }
    const auto it = items_.find({query.service, query.account});
    if (it == items_.end()) {
        return {KeychainStatus{KeychainStatus::itemNotFound, {}}, std::nullopt};
    }
    return {KeychainStatus{}, it->second};
}

KeychainStatus InMemoryKeychain::add(const KeychainQuery& query, const QByteArray& data) {
    ++calls;
    if (failWith) {
        return *failWith;
    }
    const auto [it, inserted] = items_.try_emplace({query.service, query.account}, data);
    return inserted ? KeychainStatus{} : KeychainStatus{KeychainStatus::duplicateItem, {}};
}

KeychainStatus InMemoryKeychain::update(const KeychainQuery& query, const QByteArray& data) {
    ++calls;
    if (failWith) {
        return *failWith;
    }
    const auto it = items_.find({query.service, query.account});
    if (it == items_.end()) {
        return {KeychainStatus::itemNotFound, {}};
    }
    it->second = data;
    return {};
}

KeychainStatus InMemoryKeychain::remove(const KeychainQuery& query) {
    ++calls;
    if (failWith) {
        return *failWith;
    }
    return items_.erase({query.service, query.account}) > 0
               ? KeychainStatus{}
               : KeychainStatus{KeychainStatus::itemNotFound, {}};
}

void InMemoryKeychain::put(const std::string& service, const std::string& account,
                           std::optional<QByteArray> data) {
    items_[{service, account}] = std::move(data);
}

std::optional<std::optional<QByteArray>> InMemoryKeychain::item(const std::string& service,
                                                                const std::string& account) const {
    const auto it = items_.find({service, account});
    if (it == items_.end()) {
        return std::nullopt;
    }
    return it->second;
}

} // namespace torvane::identity

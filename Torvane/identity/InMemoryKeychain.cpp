#include "Torvane/identity/KeychainBackend.h"

namespace torvane::identity {

AppTask<KeychainBackend::Item> InMemoryKeychain::copyMatching(KeychainQuery query) {
    ++calls;
    if (failWith) {
        co_return Item{*failWith, std::nullopt};
    }
    const auto it = items_.find({query.service, query.account});
    if (it == items_.end()) {
        co_return Item{KeychainStatus{KeychainStatus::itemNotFound, {}}, std::nullopt};
    }
    co_return Item{KeychainStatus{}, it->second};
}

AppTask<KeychainStatus> InMemoryKeychain::add(KeychainQuery query, QByteArray data) {
    ++calls;
    if (failWith) {
        co_return *failWith;
    }
    const bool inserted = items_.try_emplace({query.service, query.account}, data).second;
    co_return inserted ? KeychainStatus{} : KeychainStatus{KeychainStatus::duplicateItem, {}};
}

AppTask<KeychainStatus> InMemoryKeychain::update(KeychainQuery query, QByteArray data) {
    ++calls;
    if (failWith) {
        co_return *failWith;
    }
    const auto it = items_.find({query.service, query.account});
    if (it == items_.end()) {
        co_return KeychainStatus{KeychainStatus::itemNotFound, {}};
    }
    it->second = data;
    co_return KeychainStatus{};
}

AppTask<KeychainStatus> InMemoryKeychain::remove(KeychainQuery query) {
    ++calls;
    if (failWith) {
        co_return *failWith;
    }
    co_return items_.erase({query.service, query.account}) > 0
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

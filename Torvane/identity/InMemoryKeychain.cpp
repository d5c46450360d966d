#include "Torvane/identity/KeychainBackend.h"

#include <utility>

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

KeychainStatus InMemoryKeychain::answer(KeychainStatus status) {
    if (auto given = std::exchange(givenUpWrite, std::nullopt)) {
        return *given;
    }
    return status;
}

AppTask<KeychainStatus> InMemoryKeychain::add(KeychainQuery query, QByteArray data) {
    ++calls;
    if (failWith) {
        co_return *failWith;
    }
    if (skipsWork()) {
        co_return answer({});
    }
    const bool inserted = items_.try_emplace({query.service, query.account}, data).second;
    co_return answer(inserted ? KeychainStatus{}
                              : KeychainStatus{KeychainStatus::duplicateItem, {}});
}

AppTask<KeychainStatus> InMemoryKeychain::update(KeychainQuery query, QByteArray data) {
    ++calls;
    if (failWith) {
        co_return *failWith;
    }
    if (skipsWork()) {
        co_return answer({});
    }
    const auto it = items_.find({query.service, query.account});
    if (it == items_.end()) {
        co_return answer(KeychainStatus{KeychainStatus::itemNotFound, {}});
    }
    it->second = data;
    co_return answer({});
}

AppTask<KeychainStatus> InMemoryKeychain::remove(KeychainQuery query) {
    ++calls;
    if (failWith) {
        co_return *failWith;
    }
    if (skipsWork()) {
        co_return answer({});
    }
    co_return answer(items_.erase({query.service, query.account}) > 0
                         ? KeychainStatus{}
                         : KeychainStatus{KeychainStatus::itemNotFound, {}});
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

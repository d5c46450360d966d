#pragma once
// The app's only access to the keychain: generic-password items under the service named by the
// app-info key "TorvaneKeychainService", kept on this device only.

#include "Torvane/identity/KeychainBackend.h"
#include "platform/appinfo/AppBundle.h"

#include <optional>
#include <string>

namespace torvane::identity {

// Every operation is awaited and fails with the error its comment names. An operation may
// outlive the store it was called on: it keeps what it needs.
class KeychainStore {
public:
    // The running app's store: the Secret Service and the app's own bundle.
    KeychainStore();
    KeychainStore(KeychainBackend& backend, platform::AppBundle bundle);

    // The stored text, or none when there is no item. KeychainError::invalidData when the item
    // holds no data or bytes that are not UTF-8.
    AppTask<std::optional<std::string>> string(std::string service, std::string account) const;
    // Adds the item unless one exists (which keeps its data and counts as success). True when
    // the item now holds `value` for certain: the keychain added it as asked.
    AppTask<bool> addIfAbsent(std::string value, const std::string& service,
                              const std::string& account) const;
    // Stores `value` as the item's data: replaces an existing item's data in place (a failure
    // leaves the old data), else adds the item.
    AppTask<void> replace(std::string value, std::string service, std::string account) const;
    // Removes the item; a missing item counts as success.
    AppTask<void> remove(std::string service, std::string account) const;

    // The runtime host's secret of `slot` ("device", "workspace" or "identity") for a user:
    // without a value it reads, with one it stores and reads back. A slot outside the list
    // fails with KeychainError::invalidData before the keychain is touched.
    AppTask<std::optional<std::string>> vaultSecret(std::string userID, std::string slot,
                                                    std::optional<std::string> value) const;

    // The service name, read afresh from the app-info record.
    std::string service() const;

private:
    static KeychainQuery baseQuery(const std::string& service, const std::string& account);
    static AppTask<std::optional<std::string>> read(KeychainBackend& backend, KeychainQuery query);
    // What a write leaves: an item (whatever it holds), an item holding the written value, or
    // none.
    enum class Outcome { present, holdsValue, absent };
    // Reads back the item of a write left unanswered; fails with the unanswered status unless
    // the item shows `wanted`.
    static AppTask<void> confirm(KeychainBackend& backend, KeychainQuery query,
                                 KeychainStatus unanswered, Outcome wanted,
                                 std::optional<std::string> value);
    // True when the keychain added the item as asked.
    static AppTask<bool> add(KeychainBackend& backend, KeychainQuery query, std::string value,
                             Outcome wanted);
    static AppTask<void> write(KeychainBackend& backend, KeychainQuery query, std::string value);
    static AppTask<void> erase(KeychainBackend& backend, KeychainQuery query);

    KeychainBackend* backend_;
    platform::AppBundle bundle_;
};

} // namespace torvane::identity

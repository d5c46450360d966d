#pragma once
// The platform's keychain calls, reduced to what the keychain store needs: generic-password
// items named by a service and an account, each holding bytes. A call answers a status in the
// keychain's own codes; a failure may carry the platform's description of it.

#include <QByteArray>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>

namespace torvane::identity {

// The attributes every item is looked up by.
struct KeychainQuery {
    std::string service;
    std::string account;
    // Kept on this device only and never synchronised to others.
    bool dataProtectionKeychain = true;
    bool synchronizable = false;
};

struct KeychainStatus {
    static constexpr std::int32_t success = 0;
    static constexpr std::int32_t itemNotFound = -25300;
    static constexpr std::int32_t duplicateItem = -25299;

    std::int32_t code = success;
    std::optional<std::string> message;

    bool ok() const { return code == success; }
};

class KeychainBackend {
public:
    virtual ~KeychainBackend() = default;

    // The item's bytes; itemNotFound when there is none. A found item without data answers
    // success with no bytes.
    virtual std::pair<KeychainStatus, std::optional<QByteArray>>
    copyMatching(const KeychainQuery& query) = 0;
    // Adds an item readable after the first unlock, on this device only; duplicateItem when one
    // exists.
    virtual KeychainStatus add(const KeychainQuery& query, const QByteArray& data) = 0;
    // Replaces an existing item's bytes; itemNotFound when there is none.
    virtual KeychainStatus update(const KeychainQuery& query, const QByteArray& data) = 0;
    // itemNotFound when there is none.
    virtual KeychainStatus remove(const KeychainQuery& query) = 0;
};

// Items kept in memory, for tests and demos. Failures can be scripted per operation.
class InMemoryKeychain final : public KeychainBackend {
public:
    std::pair<KeychainStatus, std::optional<QByteArray>>
    copyMatching(const KeychainQuery& query) override;
    KeychainStatus add(const KeychainQuery& query, const QByteArray& data) override;
    KeychainStatus update(const KeychainQuery& query, const QByteArray& data) override;
    KeychainStatus remove(const KeychainQuery& query) override;

    // Puts an item in place as another program would (any bytes, or none).
    void put(const std::string& service, const std::string& account,
             std::optional<QByteArray> data);
    std::optional<std::optional<QByteArray>> item(const std::string& service,
                                                  const std::string& account) const;

    // The next call of every kind fails with `status` until cleared.
    std::optional<KeychainStatus> failWith;
    // How many calls reached the keychain.
    int calls = 0;

private:
    std::map<std::pair<std::string, std::string>, std::optional<QByteArray>> items_;
};

} // namespace torvane::identity

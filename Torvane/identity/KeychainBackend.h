#pragma once
// The platform's keychain calls, reduced to what the keychain store needs: generic-password
// items named by a service and an account, each holding bytes. A call answers a status in the
// keychain's own codes; a failure may carry the platform's description of it. Calls are awaited:
// the keychain may take its time (a locked keyring asks for its password), and the GUI thread
// goes on meanwhile.

#include "Torvane/core/AppTask.h"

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
    // Not a keychain's own code: the call was given up on before the keychain answered, so what
    // it did is unknown (a write may still land).
    static constexpr std::int32_t noAnswer = -1;
    // The keychain stayed locked: the call's time was up while the keychain asked the user to
    // unlock it, and the call did nothing (the keychain's code for a call that needed the user).
    static constexpr std::int32_t locked = -25308;

    std::int32_t code = success;
    std::optional<std::string> message;

    bool ok() const { return code == success; }
};

class KeychainBackend {
public:
    using Item = std::pair<KeychainStatus, std::optional<QByteArray>>;

    virtual ~KeychainBackend() = default;

    // The item's bytes; itemNotFound when there is none. A found item without data answers
    // success with no bytes.
    virtual AppTask<Item> copyMatching(KeychainQuery query) = 0;
    // Adds an item readable after the first unlock, on this device only; duplicateItem when one
    // exists.
    virtual AppTask<KeychainStatus> add(KeychainQuery query, QByteArray data) = 0;
    // Replaces an existing item's bytes; itemNotFound when there is none.
    virtual AppTask<KeychainStatus> update(KeychainQuery query, QByteArray data) = 0;
    // itemNotFound when there is none.
    virtual AppTask<KeychainStatus> remove(KeychainQuery query) = 0;
};

// Items kept in memory, for tests and demos: every call answers at once. Failures can be
// scripted per operation.
class InMemoryKeychain final : public KeychainBackend {
public:
    AppTask<Item> copyMatching(KeychainQuery query) override;
    AppTask<KeychainStatus> add(KeychainQuery query, QByteArray data) override;
    AppTask<KeychainStatus> update(KeychainQuery query, QByteArray data) override;
    AppTask<KeychainStatus> remove(KeychainQuery query) override;

    // Puts an item in place as another program would (any bytes, or none).
    void put(const std::string& service, const std::string& account,
             std::optional<QByteArray> data);
    std::optional<std::optional<QByteArray>> item(const std::string& service,
                                                  const std::string& account) const;

    // The next call of every kind fails with `status` until cleared.
    std::optional<KeychainStatus> failWith;
    // The next add, update or remove answers this instead of its own status, as a call given up
    // on before its answer came; its work is done only when `givenUpWriteLands`. Used once.
    std::optional<KeychainStatus> givenUpWrite;
    bool givenUpWriteLands = false;
    // How many calls reached the keychain.
    int calls = 0;

private:
    // The answer of a write whose own answer was `status`, under `givenUpWrite`.
    KeychainStatus answer(KeychainStatus status);
    bool skipsWork() const { return givenUpWrite && !givenUpWriteLands; }

    std::map<std::pair<std::string, std::string>, std::optional<QByteArray>> items_;
};

} // namespace torvane::identity

#pragma once
// Keychain items in the desktop's Secret Service (GNOME Keyring, KWallet) through QtKeychain.
// The plain-file fallback is switched off: when no Secret Service answers, calls fail instead of
// writing a secret to disk in the clear.

#include "Torvane/identity/KeychainBackend.h"

namespace torvane::identity {

class SecretServiceKeychain final : public KeychainBackend {
public:
    std::pair<KeychainStatus, std::optional<QByteArray>>
    copyMatching(const KeychainQuery& query) override;
    KeychainStatus add(const KeychainQuery& query, const QByteArray& data) override;
    KeychainStatus update(const KeychainQuery& query, const QByteArray& data) override;
    KeychainStatus remove(const KeychainQuery& query) override;

    // The process's one instance.
    static SecretServiceKeychain& shared();
};

} // namespace torvane::identity

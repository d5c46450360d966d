#pragma once
// Keychain items in the desktop's Secret Service (GNOME Keyring, KWallet), reached over the
// session bus through the freedesktop Secret Service API. Secrets travel encrypted
// (dh-ietf1024-sha256-aes128-cbc-pkcs7); a service that does not offer it gets none. Nothing
// falls back to a plain file: when no Secret Service answers, calls fail instead of writing a
// secret to disk in the clear. A locked keyring is unlocked through the service's own prompt.
// Items keep the form the app's earlier keychain library gave them, so existing items stay
// readable.
//
// Each call is awaited, never waited for in a nested event loop, and gives up when the service
// leaves it unanswered for the answer limit (a locked keyring whose password nobody types, a
// service that hangs): it then answers KeychainStatus::noAnswer with a text the user can read.
// The call given up on still runs, so a write may land after all; the keychain store reads the
// item back to tell.

#include "Torvane/core/Clock.h"
#include "Torvane/identity/KeychainBackend.h"

#include <chrono>

namespace torvane::identity {

class SecretServiceKeychain final : public KeychainBackend {
public:
    // Long enough for the user to unlock the keyring when the desktop asks.
    static constexpr std::chrono::seconds answerLimit{60};
    // The text of a call given up on.
    static constexpr const char* noAnswerText = "The keyring did not answer in time.";

    // `timers` runs the answer limit; on the GUI thread.
    explicit SecretServiceKeychain(Scheduler& timers = Scheduler::qt(),
                                   std::chrono::milliseconds limit = answerLimit);

    AppTask<Item> copyMatching(KeychainQuery query) override;
    AppTask<KeychainStatus> add(KeychainQuery query, QByteArray data) override;
    AppTask<KeychainStatus> update(KeychainQuery query, QByteArray data) override;
    AppTask<KeychainStatus> remove(KeychainQuery query) override;

    // The process's one instance.
    static SecretServiceKeychain& shared();

private:
    AppTask<KeychainStatus> write(KeychainQuery query, QByteArray data);

    Scheduler& timers_;
    std::chrono::milliseconds limit_;
};

} // namespace torvane::identity

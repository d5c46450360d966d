#pragma once
// Keychain items in the desktop's Secret Service (GNOME Keyring, KWallet), reached over the
// session bus through the freedesktop Secret Service API. Secrets travel encrypted
// (dh-ietf1024-sha256-aes128-cbc-pkcs7); a service that does not offer it gets none. Nothing
// falls back to a plain file: when no Secret Service answers, calls fail instead of writing a
// secret to disk in the clear. A locked keyring is unlocked through the service's own prompt.
// Items keep the form the app's earlier keychain library gave them, so existing items stay
// readable.
//
// Each call is awaited, never waited for in a nested event loop, and ends within the answer
// limit whatever the service does:
// - a call whose time is up while the service's unlock prompt waits for the user answers
//   KeychainStatus::locked ("The keyring is locked."): it stops there and does nothing after a
//   late unlock, and the prompt stays up for the user to answer; a later call finds the keyring
//   as the user left it;
// - any other call whose time is up answers KeychainStatus::noAnswer. It still runs, so a write
//   may land after all (the keychain store reads the item back to tell), but each message to
//   the service waits for its answer the step limit at most, so the calls queued behind it go on.

#include "Torvane/core/Clock.h"
#include "Torvane/identity/KeychainBackend.h"

#include <chrono>

namespace torvane::identity {

class SecretServiceKeychain final : public KeychainBackend {
public:
    // Long enough for the user to unlock the keyring when the desktop asks.
    static constexpr std::chrono::seconds answerLimit{60};
    // How long one message to the service waits for its answer: the bus's own default, which a
    // service that answers at all keeps well within.
    static constexpr std::chrono::seconds stepLimit{25};
    // The text of a call given up on.
    static constexpr const char* noAnswerText = "The keyring did not answer in time.";
    // The text of a call whose time was up while the keyring waited to be unlocked.
    static constexpr const char* lockedText = "The keyring is locked.";

    // `timers` runs the answer and step limits; on the GUI thread.
    explicit SecretServiceKeychain(Scheduler& timers = Scheduler::qt(),
                                   std::chrono::milliseconds limit = answerLimit,
                                   std::chrono::milliseconds step = stepLimit);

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
    std::chrono::milliseconds step_;
};

} // namespace torvane::identity

#include "Torvane/identity/VaultSecretRequest.h"

#include "Torvane/core/Errors.h"

namespace torvane::identity {

AppTask<std::optional<std::string>> serveVaultSecret(KeychainStore store,
                                                     const IDTokenProvider* provider,
                                                     std::string userID, std::string slot,
                                                     std::optional<std::string> value) {
    if (provider == nullptr || !*provider) {
        throw IdentityAreaError("Native authentication is unavailable.");
    }
    // The token itself is not needed; producing one proves the user is signed in here.
    (void)co_await (*provider)(userID);
    co_return co_await store.vaultSecret(userID, slot, value);
}

} // namespace torvane::identity

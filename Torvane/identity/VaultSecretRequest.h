#pragma once
// Serving the runtime host's request for one of its per-user secrets ("vault.secret"). The
// keychain is touched only after both checks have passed: an ID token was produced for the very
// user the request names, and the slot is one of the three the host may use.

#include "Torvane/core/AppTask.h"
#include "Torvane/identity/KeychainStore.h"

#include <functional>
#include <optional>
#include <string>

namespace torvane::identity {

// Answers a fresh ID token for the given user id, or fails.
using IDTokenProvider = std::function<AppTask<std::string>(std::string userID)>;

// The secret now stored for the user and slot (none when there is none). Fails with the
// provider's error when no token comes, and with "Native authentication is unavailable." when
// no provider is installed.
AppTask<std::optional<std::string>> serveVaultSecret(KeychainStore store,
                                                     const IDTokenProvider* provider,
                                                     std::string userID, std::string slot,
                                                     std::optional<std::string> value);

} // namespace torvane::identity

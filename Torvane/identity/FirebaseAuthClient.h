#pragma once
// Our client of the identity provider's REST API (Firebase Authentication): signs in with a
// Google credential, keeps the signed-in user between launches in the keychain (the refresh
// token never leaves it except to be sent to the provider), hands out ID tokens (refreshed when
// they are about to expire or on request) and tells listeners when the ID token changes.
//
// Main thread only. Nothing here logs a token.

#include "Torvane/core/AppTask.h"
#include "Torvane/core/Clock.h"
#include "Torvane/identity/KeychainStore.h"
#include "Torvane/identity/PostHogClient.h"

#include <QString>
#include <QUrl>
#include <boost/json.hpp>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace torvane::identity {

// The provider's settings, read from the app's resources: the project's API key and ids, the
// OAuth client id, and the service addresses (the public defaults unless a build sets others).
struct FirebaseOptions {
    std::string apiKey;
    std::string projectID;
    std::string googleAppID;
    std::string clientID;
    std::string bundleID;
    QUrl authorizationEndpoint{QStringLiteral("https://accounts.google.com/o/oauth2/v2/auth")};
    QUrl tokenEndpoint{QStringLiteral("https://oauth2.googleapis.com/token")};
    QUrl identityToolkitURL{QStringLiteral("https://identitytoolkit.googleapis.com")};
    QUrl secureTokenURL{QStringLiteral("https://securetoken.googleapis.com")};
    // The authorization page answers at once (the stand-in provider of a checkout): the app loads
    // it without a browser. Only ever for a page on this machine.
    bool authorizeWithoutBrowser = false;
    // The run's secret of the stand-in provider on this machine ("LOCAL_SECRET"): sent with
    // every request to it, once it has proved that it holds the same secret. Only ever for a
    // provider whose every address is on this machine, read from a settings file of this user
    // that nobody else may read.
    std::optional<std::string> localSecret;

    // The header that carries localSecret.
    static constexpr const char* localSecretHeader = "X-Torvane-Identity-Secret";

    // Reads a JSON object of the keys "API_KEY", "PROJECT_ID", "GOOGLE_APP_ID", "CLIENT_ID",
    // "BUNDLE_ID" and, optionally, "AUTH_URI", "TOKEN_URI", "IDENTITY_TOOLKIT_URI",
    // "SECURE_TOKEN_URI" and "AUTHORIZE_WITHOUT_BROWSER" (true, honoured for an "AUTH_URI" on
    // this machine only) and "LOCAL_SECRET"; none when the file cannot be read as such an
    // object, or when it holds a secret and others may read it or it is not this user's.
    static std::optional<FirebaseOptions> fromFile(const QString& path);
};

struct FirebaseUser {
    std::string uid;
    std::optional<std::string> email;
    std::optional<std::string> displayName;
    std::optional<std::string> photoURL;
    std::optional<TimePoint> createdAt;

    bool operator==(const FirebaseUser&) const = default;
};

struct IDTokenResult {
    std::string token;
    boost::json::object claims;
};

// A failed request to the provider, with its error code when it gave one.
class FirebaseAuthError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class FirebaseAuthClient {
public:
    // The keychain account of the stored user.
    static constexpr const char* keychainAccount = "firebase-user";
    // A cached ID token is used until this close to its expiry.
    static constexpr std::chrono::seconds refreshMargin{300};

    FirebaseAuthClient(FirebaseOptions options, KeychainStore keychain, HttpTransport& transport,
                       const Clock& clock);
    ~FirebaseAuthClient();

    const FirebaseOptions& options() const { return options_; }
    // A provider with a local secret proves, once a process, that it holds it (the answer of
    // its "/identity" to a fresh challenge) before the secret goes to it; a provider without
    // one has nothing to prove. Throws AuthenticationError::unprovenProvider.
    AppTask<void> proveProvider();
    // The signed-in user, read back from the keychain on first use.
    AppTask<std::optional<FirebaseUser>> currentUser();

    AppTask<FirebaseUser> signIn(std::string googleIDToken, std::string googleAccessToken);
    // Forgets the user here (the keychain item included); fails when the keychain fails.
    AppTask<void> signOut();
    // The current user's ID token, refreshed when forced or about to expire.
    AppTask<IDTokenResult> idTokenResult(std::string uid, bool forceRefresh);

    using Listener = std::function<void(const std::optional<FirebaseUser>&)>;
    int addIDTokenListener(Listener listener);
    void removeIDTokenListener(int handle);

    // The claims of a token's payload (not verified: they only steer what the app shows).
    static boost::json::object claimsOf(const std::string& token);

private:
    struct Stored {
        FirebaseUser user;
        std::string refreshToken;
    };
    // Reads the stored user once; a keychain that fails is asked again next time.
    AppTask<void> load();
    AppTask<void> store(Stored stored);
    void notify();
    void setToken(std::string token, std::int64_t expiresIn);
    AppTask<std::pair<int, std::string>> post(QUrl url, std::string body);

    FirebaseOptions options_;
    KeychainStore keychain_;
    HttpTransport& transport_;
    const Clock& clock_;
    bool loaded_ = false;
    std::optional<Stored> stored_;
    std::optional<FirebaseUser> user_;
    std::string idToken_;
    TimePoint expiresAt_{};
    // Each sign-in and sign-out starts a new user epoch; replies of an older one are dropped.
    std::uint64_t epoch_ = 0;
    bool proven_ = false;
    std::map<int, Listener> listeners_;
    int nextListener_ = 1;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

} // namespace torvane::identity

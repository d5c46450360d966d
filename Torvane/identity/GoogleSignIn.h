#pragma once
// The browser sign-in with a Google account: the OAuth 2.0 authorisation-code flow in the user's
// browser, with the redirect received by a listener on 127.0.0.1 only, a checked state value,
// a nonce (which the ID token must carry back) and a PKCE (S256) code verifier; the code is
// redeemed at the token endpoint for an ID token and an access token.

#include <QObject>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <variant>

class QNetworkAccessManager;

namespace torvane::identity {

struct OAuthServiceConfiguration {
    QUrl authorizationEndpoint;
    QUrl tokenEndpoint;
    // The authorization page answers at once, without asking the user anything (the stand-in
    // provider on this machine): the app loads it itself instead of opening the browser.
    bool authorizeWithoutBrowser = false;
    // The stand-in provider's secret, sent as FirebaseOptions::localSecretHeader with the
    // requests to the two endpoints above (and to nothing else, not to a redirect's target).
    std::optional<QByteArray> localSecret;
};

struct AuthorizationRequest {
    OAuthServiceConfiguration configuration;
    QString clientID;
    QStringList scopes;
    QString responseType;
    QVariantMap additionalParameters;
};

struct TokenResponse {
    std::optional<QString> idToken;
    std::optional<QString> accessToken;
};

// A failure of the browser sign-in (the provider's error, a failed code redemption, a
// cancelled flow).
class SignInFlowError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The malformed-URL error of an authorization request that cannot be built.
class BadURLError : public std::runtime_error {
public:
    BadURLError()
        : std::runtime_error("The URL is not valid.") {}
};

// One browser sign-in in progress.
class SignInFlow : public QObject {
public:
    // Ends the flow; its completion is called with a cancellation error (once).
    virtual void cancel() = 0;
};

class BrowserSignInClient {
public:
    using Result = std::variant<TokenResponse, std::exception_ptr>;
    // Opens an address in the user's browser; tests act as the browser.
    using BrowserOpener = std::function<void(const QUrl&)>;

    explicit BrowserSignInClient(BrowserOpener opener = {});

    // Starts the flow; `completion` is called exactly once.
    std::shared_ptr<SignInFlow> present(const AuthorizationRequest& request,
                                        std::function<void(Result)> completion);

private:
    BrowserOpener opener_;
};

// The request for a Google ID token: scopes openid, email and profile, response type "code",
// "include_granted_scopes" false. Fails with BadURLError for an empty client ID.
AuthorizationRequest googleIdentityAuthorizationRequest(const QString& clientID,
                                                        const OAuthServiceConfiguration& google);

// PKCE: the S256 challenge of a verifier.
QString pkceChallenge(const QByteArray& verifier);

// Whether `url` is plain or secure HTTP to this machine (127.0.0.1, ::1 or localhost).
bool isLoopbackHTTP(const QUrl& url);

} // namespace torvane::identity

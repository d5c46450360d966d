#pragma once
// Sign-in with a Google account turned into a sign-in with the identity provider, whose ID
// tokens the rest of the app uses to reach the backend through the runtime host. One observable
// object owned by the session controller, which sets its four callbacks.
//
// Every operation remembers the generation it started under; a newer transition or stop()
// supersedes it, and a superseded operation changes nothing it can be seen to change.
//
// Main thread only.

#include "Torvane/contracts/JsonCoding.h"
#include "Torvane/core/AppTask.h"
#include "Torvane/identity/FirebaseAuthClient.h"
#include "Torvane/identity/GoogleSignIn.h"
#include "Torvane/identity/NativeAnalytics.h"

#include <QObject>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace torvane::identity {

enum class IdentityState { signedOut, restoring, signingIn, signedIn };

struct AccountProfile {
    std::string id;
    std::optional<std::string> email;
    std::optional<std::string> name;
    std::optional<std::string> picture;

    bool operator==(const AccountProfile&) const = default;
};

struct AuthenticatedSession {
    std::string token;
    std::string userId;
    bool hasAccess = false;

    bool operator==(const AuthenticatedSession&) const = default;
};

class IdentityService : public QObject {
    Q_OBJECT
    Q_PROPERTY(int state READ stateValue NOTIFY stateChanged)
    Q_PROPERTY(QString errorMessage READ errorMessageText NOTIFY errorMessageChanged)

public:
    struct Dependencies {
        platform::AppBundle bundle;
        KeychainStore keychain;
        HttpTransport* transport = nullptr;
        const Clock* clock = &Clock::system();
        NativeAnalytics* analytics = nullptr;
        BrowserSignInClient* browser = nullptr;
        // The process environment ("TORVANE_FORCE_ONBOARDING", identitySettingsVariable).
        std::map<std::string, std::string> environment;
    };

    // Names the provider settings file that a build without GoogleService-Info.json of its own
    // uses instead (the stand-in provider on this machine).
    static constexpr const char* identitySettingsVariable = "TORVANE_IDENTITY_SETTINGS";

    // The running app's service.
    IdentityService();
    explicit IdentityService(Dependencies dependencies, QObject* parent = nullptr);
    ~IdentityService() override;

    // Callbacks of the session controller.
    std::function<AppTask<void>(std::optional<AuthenticatedSession>)> onSessionChange;
    std::function<void()> onSigningOut;
    std::function<AppTask<bool>(std::string token)> claimAccess;
    std::function<AppTask<void>(std::string token)> endSignIn;

    AppTask<void> signIn();
    AppTask<void> signOut();
    AppTask<void> restore();
    AppTask<std::string> idToken(std::string userId);
    AppTask<void> refreshAccess();
    void stop();

    IdentityState state() const { return state_; }
    const std::optional<std::string>& errorMessage() const { return errorMessage_; }
    const std::optional<AccountProfile>& account() const { return account_; }
    const std::optional<AuthenticatedSession>& session() const { return session_; }

    int stateValue() const { return static_cast<int>(state_); }
    QString errorMessageText() const {
        return errorMessage_ ? QString::fromStdString(*errorMessage_) : QString();
    }

signals:
    void stateChanged();
    void errorMessageChanged();
    void accountChanged();
    void sessionChanged();

private:
    struct FirebaseToken {
        std::string value;
        std::optional<std::string> subject;
        bool hasAccess = false;
    };
    struct GoogleCredential {
        std::string idToken;
        std::string accessToken;
    };

    FirebaseAuthClient& configure();
    void validate(const FirebaseOptions& options) const;
    void beginTransition(IdentityState state);
    AppTask<GoogleCredential> googleCredential(QString clientID);
    AppTask<void> synchronize(std::optional<FirebaseUser> user, std::int64_t generation,
                              std::stop_token stop);
    AppTask<FirebaseToken> firebaseToken(const FirebaseUser& user, bool forcingRefresh);
    void observeTokenChanges(FirebaseAuthClient& client);
    void pauseTokenChanges();
    void receiveTokenChange(std::optional<FirebaseUser> user);
    void failUnder(std::int64_t generation, const std::string& message);

    void setState(IdentityState s);
    void setErrorMessage(std::optional<std::string> m);
    void setSession(std::optional<AuthenticatedSession> s);
    void setAccount(std::optional<AccountProfile> a);

    Dependencies deps_;
    IdentityState state_ = IdentityState::signedOut;
    std::optional<AccountProfile> account_;
    std::optional<AuthenticatedSession> session_;
    std::optional<std::string> errorMessage_;
    std::unique_ptr<FirebaseAuthClient> auth_;
    std::shared_ptr<SignInFlow> authorizationFlow_;
    std::optional<int> tokenListener_;
    std::optional<AppTask<void>> synchronizationTask_;
    std::int64_t generation_ = 0;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

} // namespace torvane::identity

namespace torvane::contracts {

// {"id", "email", "name", "picture"}: "id" required, the others left out when absent.
template <>
struct Codec<identity::AccountProfile> {
    static void write(const identity::AccountProfile& v, boost::json::value& out);
    static identity::AccountProfile read(const boost::json::value& in, CodingPath& path);
};

} // namespace torvane::contracts

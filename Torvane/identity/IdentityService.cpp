#include "Torvane/identity/IdentityService.h"

#include "Torvane/contracts/RecordCoding.h"
#include "Torvane/core/Errors.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QPointer>
#include <QProcessEnvironment>
#include <QTimer>
#include <boost/describe/class.hpp>

namespace torvane::identity {

Q_LOGGING_CATEGORY(lcIdentity, "torvane.identity")

namespace {

std::string describe(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "An unknown error occurred.";
    }
}

bool isCancellation(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const TaskCancelled&) {
        return true;
    } catch (...) {
        return false;
    }
}

// Waits for the browser sign-in's single callback; resumes from the event loop so that the flow
// is never torn down inside its own signal.
struct FlowAwaiter {
    struct Shared {
        std::optional<BrowserSignInClient::Result> result;
        std::coroutine_handle<> waiter;
    };
    std::shared_ptr<Shared> shared;

    bool await_ready() const noexcept { return shared->result.has_value(); }
    void await_suspend(std::coroutine_handle<> h) { shared->waiter = h; }
    BrowserSignInClient::Result await_resume() { return std::move(*shared->result); }
};

} // namespace

IdentityService::IdentityService()
    : IdentityService([] {
        Dependencies d;
        d.bundle = platform::AppBundle::main();
        d.transport = &PostHogClient::networkTransport();
        d.analytics = &NativeAnalytics::shared();
        static BrowserSignInClient browser;
        d.browser = &browser;
        const auto env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"TORVANE_FORCE_ONBOARDING", identitySettingsVariable}) {
            if (env.contains(QLatin1String(name))) {
                d.environment[name] = env.value(QLatin1String(name)).toStdString();
            }
        }
        return d;
    }()) {}

IdentityService::IdentityService(Dependencies dependencies, QObject* parent)
    : QObject(parent)
    , deps_(std::move(dependencies)) {}

IdentityService::~IdentityService() {
    ++generation_;
    pauseTokenChanges();
}

// ---- observable fields ----

void IdentityService::setState(IdentityState s) {
    if (state_ != s) {
        state_ = s;
        emit stateChanged();
    }
}

void IdentityService::setErrorMessage(std::optional<std::string> m) {
    if (errorMessage_ != m) {
        errorMessage_ = std::move(m);
        emit errorMessageChanged();
    }
}

void IdentityService::setSession(std::optional<AuthenticatedSession> s) {
    if (session_ != s) {
        session_ = std::move(s);
        emit sessionChanged();
    }
}

void IdentityService::setAccount(std::optional<AccountProfile> a) {
    if (account_ != a) {
        account_ = std::move(a);
        emit accountChanged();
    }
}

void IdentityService::failUnder(std::int64_t generation, const std::string& message) {
    if (generation_ == generation) {
        setState(session_ ? IdentityState::signedIn : IdentityState::signedOut);
        setErrorMessage(message);
    }
}

// ---- configuration ----

void IdentityService::validate(const FirebaseOptions& o) const {
    std::vector<std::string> missing;
    if (o.apiKey.empty()) {
        missing.push_back("API_KEY");
    }
    if (o.projectID.empty()) {
        missing.push_back("PROJECT_ID");
    }
    if (o.googleAppID.empty()) {
        missing.push_back("GOOGLE_APP_ID");
    }
    if (o.clientID.empty()) {
        missing.push_back("CLIENT_ID");
    }
    if (!missing.empty()) {
        throw AuthenticationError::missingConfiguration(missing);
    }
    const std::string application =
        deps_.bundle.infoValueString(QStringLiteral("CFBundleIdentifier"))
            .value_or("")
            .toStdString();
    if (application != o.bundleID) {
        throw AuthenticationError::firebaseBundleIDMismatch(application, o.bundleID);
    }
}

FirebaseAuthClient& IdentityService::configure() {
    if (auth_) {
        return *auth_;
    }
    const auto& resources = deps_.bundle.resourcesPath();
    QString path = resources ? QDir(*resources).filePath(QStringLiteral("GoogleService-Info.json"))
                             : QString();
    // A build with a provider of its own always uses it; one without may be pointed at the
    // stand-in provider of its checkout (the run command does this).
    if (path.isEmpty() || !QFile::exists(path)) {
        const auto named = deps_.environment.find(identitySettingsVariable);
        path = named != deps_.environment.end() ? QString::fromStdString(named->second) : QString();
    }
    if (path.isEmpty() || !QFile::exists(path)) {
        throw AuthenticationError::missingFirebaseConfiguration();
    }
    const auto options = FirebaseOptions::fromFile(path);
    if (!options) {
        throw AuthenticationError::invalidFirebaseConfiguration();
    }
    validate(*options);
    auth_ = std::make_unique<FirebaseAuthClient>(*options, deps_.keychain, *deps_.transport,
                                                 *deps_.clock);
    return *auth_;
}

void IdentityService::beginTransition(IdentityState state) {
    ++generation_;
    if (auto flow = std::exchange(authorizationFlow_, nullptr)) {
        flow->cancel();
    }
    if (auto task = std::exchange(synchronizationTask_, std::nullopt)) {
        task->cancel();
    }
    setErrorMessage(std::nullopt);
    setState(state);
}

// ---- Google sign-in ----

AppTask<IdentityService::GoogleCredential> IdentityService::googleCredential(QString clientID) {
    const auto& options = auth_->options();
    OAuthServiceConfiguration google{options.authorizationEndpoint, options.tokenEndpoint,
                                     options.authorizeWithoutBrowser, std::nullopt};
    if (options.localSecret) {
        google.localSecret = QByteArray::fromStdString(*options.localSecret);
    }
    const auto request = googleIdentityAuthorizationRequest(clientID, google);
    const auto generation = generation_;
    std::weak_ptr<int> alive = alive_;
    auto shared = std::make_shared<FlowAwaiter::Shared>();
    authorizationFlow_ = deps_.browser->present(request, [shared](BrowserSignInClient::Result r) {
        shared->result = std::move(r);
        QTimer::singleShot(0, [shared] {
            if (auto h = std::exchange(shared->waiter, nullptr)) {
                h.resume();
            }
        });
    });
    // A named awaiter: the compiler destroys brace-initialised temporaries inside co_await twice.
    FlowAwaiter awaiter{shared};
    auto result = co_await awaiter;
    if (alive.expired()) {
        throw TaskCancelled();
    }
    if (generation_ != generation) {
        // A newer sign-in or sign-out ended the browser flow: this sign-in was cancelled, it
        // did not fail.
        throw TaskCancelled("The sign-in was cancelled.");
    }
    authorizationFlow_.reset();
    if (auto* error = std::get_if<std::exception_ptr>(&result)) {
        std::rethrow_exception(*error);
    }
    const auto& tokens = std::get<TokenResponse>(result);
    if (!tokens.idToken || !tokens.accessToken) {
        throw AuthenticationError::missingGoogleCredential();
    }
    co_return GoogleCredential{tokens.idToken->toStdString(), tokens.accessToken->toStdString()};
}

AppTask<void> IdentityService::signIn() {
    beginTransition(IdentityState::signingIn);
    const auto G = generation_;
    std::weak_ptr<int> alive = alive_;
    // A cancel() of the caller's handle counts like a superseding transition.
    const auto stop = co_await thisTaskStopToken();
    pauseTokenChanges();
    std::exception_ptr failure;
    try {
        auto& auth = configure();
        const std::string clientID = auth.options().clientID;
        if (clientID.empty()) {
            throw AuthenticationError::missingConfiguration({"CLIENT_ID"});
        }
        // The authorization page gets the stand-in's secret: only once it proved it holds it.
        co_await auth.proveProvider();
        if (alive.expired()) {
            throw TaskCancelled();
        }
        const auto credential = co_await googleCredential(QString::fromStdString(clientID));
        if (alive.expired()) {
            throw TaskCancelled();
        }
        qCInfo(lcIdentity, "[identity] back from Google");
        if (stop.stop_requested() || generation_ != G) {
            throw TaskCancelled();
        }
        auto user = co_await auth.signIn(credential.idToken, credential.accessToken);
        if (alive.expired()) {
            throw TaskCancelled();
        }
        co_await synchronize(user, G, stop);
        if (generation_ != G) {
            throw TaskCancelled();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (alive.expired()) {
        throw TaskCancelled();
    }
    if (failure) {
        failUnder(G, describe(failure));
    }
    if (auth_ && !tokenListener_) {
        observeTokenChanges(*auth_);
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

AppTask<void> IdentityService::signOut() {
    beginTransition(IdentityState::signedOut);
    const auto G = generation_;
    std::weak_ptr<int> alive = alive_;
    const auto stop = co_await thisTaskStopToken();
    pauseTokenChanges();
    std::exception_ptr failure;
    std::exception_ptr signOutFailure;
    try {
        if (auth_) {
            const auto user = co_await auth_->currentUser();
            if (alive.expired()) {
                throw TaskCancelled();
            }
            if (user && endSignIn) {
                std::exception_ptr endFailure;
                try {
                    const auto token = co_await firebaseToken(*user, false);
                    if (alive.expired()) {
                        throw TaskCancelled();
                    }
                    co_await endSignIn(token.value);
                } catch (...) {
                    endFailure = std::current_exception();
                }
                if (alive.expired()) {
                    throw TaskCancelled();
                }
                if (endFailure) {
                    qCInfo(lcIdentity, "[identity] couldn't end this sign-in on the server: %s",
                           describe(endFailure).c_str());
                }
                if (generation_ != G) {
                    throw TaskCancelled();
                }
            }
            try {
                co_await auth_->signOut();
            } catch (...) {
                signOutFailure = std::current_exception();
            }
            if (alive.expired()) {
                throw TaskCancelled();
            }
        }
        std::exception_ptr syncFailure;
        try {
            co_await synchronize(std::nullopt, G, stop);
        } catch (...) {
            syncFailure = std::current_exception();
        }
        if (alive.expired()) {
            throw TaskCancelled();
        }
        if (generation_ != G) {
            throw TaskCancelled();
        }
        if (syncFailure || signOutFailure) {
            const auto e = signOutFailure ? signOutFailure : syncFailure;
            setErrorMessage(describe(e));
            std::rethrow_exception(e);
        }
        setErrorMessage(std::nullopt);
    } catch (...) {
        failure = std::current_exception();
    }
    if (alive.expired()) {
        throw TaskCancelled();
    }
    if (generation_ == G && auth_ && !tokenListener_) {
        observeTokenChanges(*auth_);
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

// ---- the signed-in session ----

AppTask<IdentityService::FirebaseToken> IdentityService::firebaseToken(const FirebaseUser& user,
                                                                       bool forcingRefresh) {
    const auto result = co_await auth_->idTokenResult(user.uid, forcingRefresh);
    FirebaseToken token;
    token.value = result.token;
    if (const auto* sub = result.claims.if_contains("sub"); sub && sub->is_string()) {
        token.subject = std::string(sub->get_string());
    }
    // The claim only decides what the app offers; the backend checks it on every request.
    const auto* access = result.claims.if_contains("access");
    token.hasAccess = access && access->is_bool() && access->get_bool();
    co_return token;
}

AppTask<void> IdentityService::synchronize(std::optional<FirebaseUser> user, std::int64_t G,
                                           std::stop_token stop) {
    std::weak_ptr<int> alive = alive_;
    auto superseded = [&] { return alive.expired() || stop.stop_requested() || generation_ != G; };
    if (superseded()) {
        throw TaskCancelled();
    }
    if (!user) {
        const bool held = session_.has_value();
        if (held && onSigningOut) {
            onSigningOut();
        }
        if (deps_.analytics) {
            deps_.analytics->identify(std::nullopt);
        }
        if (held && onSessionChange) {
            co_await onSessionChange(std::nullopt);
        }
        if (superseded()) {
            throw TaskCancelled();
        }
        setSession(std::nullopt);
        setAccount(std::nullopt);
        setState(IdentityState::signedOut);
        setErrorMessage(std::nullopt);
        co_return;
    }
    auto token = co_await firebaseToken(*user, false);
    if (alive.expired()) {
        throw TaskCancelled();
    }
    if (!token.hasAccess && claimAccess) {
        bool granted = false;
        try {
            granted = co_await claimAccess(token.value);
        } catch (...) {
            granted = false;
        }
        if (alive.expired()) {
            throw TaskCancelled();
        }
        if (granted) {
            token = co_await firebaseToken(*user, true);
            if (alive.expired()) {
                throw TaskCancelled();
            }
        }
    }
    if (stop.stop_requested()) {
        throw TaskCancelled();
    }
    if (!token.subject || *token.subject != user->uid) {
        throw AuthenticationError::identityMismatch();
    }
    if (deps_.analytics) {
        deps_.analytics->identify(user->uid, user->email, user->displayName, user->createdAt);
    }
    AuthenticatedSession next{token.value, user->uid, token.hasAccess};
    if ((!session_ || *session_ != next) && onSessionChange) {
        co_await onSessionChange(next);
    }
    if (superseded()) {
        throw TaskCancelled();
    }
    setSession(next);
    setAccount(AccountProfile{user->uid, user->email, user->displayName, user->photoURL});
    setState(IdentityState::signedIn);
    setErrorMessage(std::nullopt);
}

void IdentityService::observeTokenChanges(FirebaseAuthClient& client) {
    if (tokenListener_) {
        return;
    }
    QPointer<IdentityService> self(this);
    tokenListener_ = client.addIDTokenListener([self](const std::optional<FirebaseUser>& user) {
        QTimer::singleShot(0, [self, user] {
            if (self) {
                self->receiveTokenChange(user);
            }
        });
    });
}

void IdentityService::pauseTokenChanges() {
    if (tokenListener_ && auth_) {
        auth_->removeIDTokenListener(*tokenListener_);
    }
    tokenListener_.reset();
}

void IdentityService::receiveTokenChange(std::optional<FirebaseUser> user) {
    if (auto task = std::exchange(synchronizationTask_, std::nullopt)) {
        task->cancel();
    }
    const auto G = generation_;
    synchronizationTask_ = [](IdentityService* self, std::weak_ptr<int> alive,
                              std::optional<FirebaseUser> user, std::int64_t G) -> AppTask<void> {
        const auto stop = co_await thisTaskStopToken();
        std::exception_ptr failure;
        try {
            co_await self->synchronize(std::move(user), G, stop);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure && !alive.expired() && !isCancellation(failure)) {
            self->failUnder(G, describe(failure));
        }
    }(this, alive_, std::move(user), G);
}

AppTask<void> IdentityService::restore() {
    beginTransition(IdentityState::restoring);
    const auto G = generation_;
    std::weak_ptr<int> alive = alive_;
    const auto stop = co_await thisTaskStopToken();
    std::exception_ptr failure;
    try {
        auto& auth = configure();
        if (const auto it = deps_.environment.find("TORVANE_FORCE_ONBOARDING");
            it != deps_.environment.end() && it->second == "1") {
            co_await auth.signOut();
            if (alive.expired()) {
                throw TaskCancelled();
            }
        }
        auto user = co_await auth.currentUser();
        if (alive.expired()) {
            throw TaskCancelled();
        }
        // A returning user's start makes sure that whoever holds the stand-in provider's
        // address is the provider this run started, before anything of the user's goes to it.
        // With no one signed in nothing goes to it until the first sign-in, which proves it
        // then.
        if (user) {
            co_await auth.proveProvider();
            if (alive.expired()) {
                throw TaskCancelled();
            }
        }
        co_await synchronize(std::move(user), G, stop);
        if (!alive.expired() && generation_ == G) {
            observeTokenChanges(auth);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && !alive.expired() && !isCancellation(failure)) {
        failUnder(G, describe(failure));
    }
}

AppTask<std::string> IdentityService::idToken(std::string userId) {
    std::weak_ptr<int> alive = alive_;
    auto& auth = configure();
    const auto user = co_await auth.currentUser();
    if (alive.expired()) {
        throw TaskCancelled();
    }
    if (!user) {
        throw AuthenticationError::signedOut();
    }
    if (user->uid != userId) {
        throw AuthenticationError::identityMismatch();
    }
    const auto token = co_await firebaseToken(*user, false);
    if (!token.subject || *token.subject != user->uid) {
        throw AuthenticationError::identityMismatch();
    }
    co_return token.value;
}

AppTask<void> IdentityService::refreshAccess() {
    std::weak_ptr<int> alive = alive_;
    auto& auth = configure();
    const auto user = co_await auth.currentUser();
    if (alive.expired()) {
        throw TaskCancelled();
    }
    if (!user) {
        co_return;
    }
    co_await firebaseToken(*user, true);
}

void IdentityService::stop() {
    ++generation_;
    if (auto flow = std::exchange(authorizationFlow_, nullptr)) {
        flow->cancel();
    }
    if (auto task = std::exchange(synchronizationTask_, std::nullopt)) {
        task->cancel();
    }
    pauseTokenChanges();
}

} // namespace torvane::identity

namespace torvane::identity {
BOOST_DESCRIBE_STRUCT(AccountProfile, (), (id, email, name, picture))
} // namespace torvane::identity

TORVANE_DEFINE_RECORD_CODEC(torvane::identity::AccountProfile)

#include "moc_IdentityService.cpp"

// The whole sign-in against fake OAuth, token and identity-provider servers on 127.0.0.1: a real
// browser redirect to the app's loopback listener, PKCE and state checked by the fake provider,
// token refresh on expiry, and replies that arrive for a user who is no longer signed in.
#include "Torvane/identity/IdentityService.h"

#include "Torvane/core/Errors.h"
#include "tests/Torvane/contracts/DecodingFailure.h"
#include "tests/Torvane/identity/FakeProvider.h"
#include "tests/Torvane/identity/LoopbackHttpServer.h"
#include "tests/Torvane/identity/TestSupport.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <gtest/gtest.h>

using namespace torvane::identity;
using namespace torvane::identity::test;
namespace json = boost::json;
using Answer = LoopbackHttpServer::Answer;

namespace {

template <class T>
struct Outcome {
    bool done = false;
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
    std::string error;
};

template <class T>
Outcome<T> finish(AppTask<T> task) {
    Outcome<T> out;
    if (!waitUntil([&] { return task.isReady(); })) {
        return out;
    }
    out.done = true;
    try {
        if constexpr (std::is_void_v<T>) {
            task.result();
            out.value = true;
        } else {
            out.value = task.result();
        }
    } catch (const std::exception& e) {
        out.error = e.what();
    }
    return out;
}

class IdentityTest : public ::testing::Test {
protected:
    IdentityTest()
        : defaults(dir.filePath("d.ini"))
        , analytics(analyticsClient, defaults, clock, scheduler, {})
        , browser([this](const QUrl& url) { openInBrowser(url); }) {
        analytics.configure({{"POSTHOG_API_KEY", "k"}}, "device");
        writeOptions({});
    }

    void writeOptions(json::object overrides) {
        json::object o{{"API_KEY", "the-api-key"},
                       {"PROJECT_ID", "torvane-test"},
                       {"GOOGLE_APP_ID", "1:2:3"},
                       {"CLIENT_ID", "123.apps.example.com"},
                       {"BUNDLE_ID", "app.torvane.Torvane"},
                       {"AUTH_URI", provider.server.url().toStdString() + "/o/oauth2/v2/auth"},
                       {"TOKEN_URI", provider.server.url().toStdString() + "/token"},
                       {"IDENTITY_TOOLKIT_URI", provider.server.url().toStdString()},
                       {"SECURE_TOKEN_URI", provider.server.url().toStdString()}};
        for (const auto& kv : overrides) {
            o[kv.key()] = kv.value();
        }
        QFile f(dir.filePath("GoogleService-Info.json"));
        f.open(QIODevice::WriteOnly);
        f.write(QByteArray::fromStdString(json::serialize(o)));
    }

    // The user's browser: follows the provider's redirect back to the app's listener, unless
    // the test keeps the sheet open.
    void openInBrowser(const QUrl& url) {
        opened.push_back(url);
        if (keepBrowserOpen) {
            return;
        }
        QNetworkReply* reply = network.get(QNetworkRequest(url));
        QObject::connect(reply, &QNetworkReply::finished, reply, [this, reply] {
            ++browserPagesLoaded;
            reply->deleteLater();
        });
    }

    std::unique_ptr<IdentityService> makeService() {
        IdentityService::Dependencies d;
        d.bundle = torvane::platform::AppBundle(
            dir.path(), QJsonObject{{"CFBundleIdentifier", "app.torvane.Torvane"},
                                    {"TorvaneKeychainService", "svc"}});
        d.keychain = KeychainStore(keychain, d.bundle);
        d.transport = &PostHogClient::networkTransport();
        d.clock = &clock;
        d.analytics = &analytics;
        d.browser = &browser;
        d.environment = environment;
        auto s = std::make_unique<IdentityService>(std::move(d));
        s->onSessionChange = [this](std::optional<AuthenticatedSession> session) -> AppTask<void> {
            sessions.push_back(session);
            if (holdSessionChange) {
                co_await *holdSessionChange;
            }
        };
        s->onSigningOut = [this] { ++signingOut; };
        s->claimAccess = [this](std::string) -> AppTask<bool> {
            ++claims;
            co_return claimGrants;
        };
        s->endSignIn = [this](std::string) -> AppTask<void> {
            ++endSignIns;
            if (endSignInFails) {
                throw std::runtime_error("The server is unavailable.");
            }
            co_return;
        };
        return s;
    }

    FakeProvider provider;
    QTemporaryDir dir;
    ManualClock clock;
    ManualScheduler scheduler;
    FakeAnalyticsClient analyticsClient;
    UserDefaults defaults;
    NativeAnalytics analytics;
    InMemoryKeychain keychain;
    QNetworkAccessManager network;
    BrowserSignInClient browser;
    std::vector<QUrl> opened;
    bool keepBrowserOpen = false;
    int browserPagesLoaded = 0;
    std::map<std::string, std::string> environment;
    std::vector<std::optional<AuthenticatedSession>> sessions;
    int signingOut = 0, claims = 0, endSignIns = 0;
    bool claimGrants = false;
    bool endSignInFails = false;
    std::optional<Gate<int>> holdSessionChange;
};

} // namespace

TEST_F(IdentityTest, SignsInThroughTheBrowserWithPkceAndState) {
    auto service = makeService();
    const auto out = finish(service->signIn());
    ASSERT_TRUE(out.done);
    ASSERT_EQ(out.error, "");
    EXPECT_EQ(service->state(), IdentityState::signedIn);
    ASSERT_TRUE(service->session());
    EXPECT_EQ(service->session()->userId, "u1");
    EXPECT_TRUE(service->session()->hasAccess);
    EXPECT_EQ(service->account()->email, "u1@example.com");
    EXPECT_EQ(sessions.size(), 1u);
    EXPECT_TRUE(provider.pkceChecked);

    const auto& q = provider.authorizationQuery;
    EXPECT_EQ(q.queryItemValue("code_challenge_method"), "S256");
    EXPECT_EQ(q.queryItemValue("client_id"), "123.apps.example.com");
    EXPECT_EQ(q.queryItemValue("scope", QUrl::FullyDecoded), "openid email profile");
    EXPECT_EQ(q.queryItemValue("response_type"), "code");
    EXPECT_EQ(q.queryItemValue("include_granted_scopes"), "false");
    EXPECT_FALSE(q.queryItemValue("nonce").isEmpty());
    EXPECT_FALSE(q.queryItemValue("state").isEmpty());
    const QUrl redirect(q.queryItemValue("redirect_uri", QUrl::FullyDecoded));
    EXPECT_EQ(redirect.host(), "127.0.0.1");
    EXPECT_EQ(redirect.path(), "/oauth2callback");

    // The stored sign-in is in the keychain, and only there.
    const auto stored = keychain.item("svc", FirebaseAuthClient::keychainAccount);
    ASSERT_TRUE(stored && *stored);
    EXPECT_TRUE(stored->value().contains("refresh-u1"));
    EXPECT_EQ(analyticsClient.identified.back().id, "u1");
    EXPECT_EQ(analyticsClient.identified.back().setOnce,
              (json::object{{"accountCreatedAt", "2024-05-01T12:00:00Z"}}));
}

TEST_F(IdentityTest, RedeemsTheCodeExactlyAsTheProviderIssuedIt) {
    // Real codes hold reserved characters (Google's begin with "4/"): the redirect brings them
    // percent-encoded, and the token endpoint must get back the very same code.
    for (const QString code : {"4/0AeaYSHDx-7_Qz", "a+b c", "ab==", "100%25", "4/0A+b=c%d/e"}) {
        provider.issuedCode = code;
        provider.redeemedCode.clear();
        auto service = makeService();
        const auto out = finish(service->signIn());
        ASSERT_TRUE(out.done) << code.toStdString();
        EXPECT_EQ(out.error, "") << code.toStdString();
        EXPECT_EQ(provider.redeemedCode.toStdString(), code.toStdString());
        EXPECT_EQ(service->state(), IdentityState::signedIn) << code.toStdString();
    }
}

TEST_F(IdentityTest, RefusesAGoogleIDTokenMadeForAnotherSignIn) {
    // A replayed or substituted token: the nonce it carries is not the one this flow sent.
    for (const json::object& claims :
         {json::object{{"sub", "g-user"}, {"nonce", "another-sign-in"}},
          json::object{{"sub", "g-user"}}}) {
        SCOPED_TRACE(json::serialize(claims));
        provider.googleTokens = QByteArray::fromStdString(
            json::serialize(json::object{{"access_token", "g-access"}, {"id_token", jwt(claims)}}));
        const auto before = provider.server.requests.size();
        auto service = makeService();
        const auto out = finish(service->signIn());
        ASSERT_TRUE(out.done);
        EXPECT_EQ(out.error,
                  "Google Sign-In returned an ID token that was not made for this sign-in.");
        EXPECT_EQ(service->state(), IdentityState::signedOut);
        EXPECT_EQ(service->errorMessage(), out.error);
        for (auto i = before; i < provider.server.requests.size(); ++i) {
            EXPECT_FALSE(provider.server.requests[i].target.contains("signInWithIdp"))
                << "the provider never saw the token";
        }
    }
}

TEST_F(IdentityTest, IgnoresARedirectWithAnotherState) {
    provider.stateOverride = "forged";
    auto service = makeService();
    auto task = service->signIn();
    // The browser has followed the forged redirect to the app's listener and got its page.
    ASSERT_TRUE(waitUntil([&] { return browserPagesLoaded == 1; }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(task.isReady());
    EXPECT_EQ(provider.pkceChecked, false);
    service->stop();
    EXPECT_TRUE(finish(std::move(task)).done);

    // A forged error answer is no more able to end the sign-in than a forged code.
    provider.redirectError = "access_denied";
    auto again = service->signIn();
    ASSERT_TRUE(waitUntil([&] { return browserPagesLoaded == 2; }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(again.isReady());
    EXPECT_EQ(service->errorMessage(), std::nullopt);
    service->stop();
    EXPECT_TRUE(finish(std::move(again)).done);

    // The provider's own error answer, with the right state, ends it with the error.
    provider.stateOverride.reset();
    const auto out = finish(service->signIn());
    ASSERT_TRUE(out.done);
    EXPECT_EQ(out.error, "Google Sign-In failed: access_denied");
    EXPECT_EQ(service->errorMessage(), "Google Sign-In failed: access_denied");
}

TEST_F(IdentityTest, RestoresTheStoredUserAndRefreshesOnExpiry) {
    {
        auto first = makeService();
        ASSERT_EQ(finish(first->signIn()).error, "");
    }
    sessions.clear();
    auto service = makeService();
    ASSERT_EQ(finish(service->restore()).error, "");
    EXPECT_EQ(service->state(), IdentityState::signedIn);
    EXPECT_EQ(provider.refreshes, 1) << "a new process has no ID token yet";
    ASSERT_EQ(sessions.size(), 1u);
    const auto firstToken = service->session()->token;

    // Cached until it is about to expire.
    EXPECT_EQ(finish(service->idToken("u1")).value, firstToken);
    EXPECT_EQ(provider.refreshes, 1);
    clock.advance(3600 - 200);
    const auto fresh = finish(service->idToken("u1"));
    EXPECT_NE(fresh.value, firstToken);
    EXPECT_EQ(provider.refreshes, 2);
    // The new token reaches the session through the token listener.
    ASSERT_TRUE(waitUntil([&] { return service->session()->token == *fresh.value; }));
    EXPECT_EQ(sessions.size(), 2u);

    EXPECT_EQ(finish(service->idToken("u2")).error,
              "The Firebase token does not match its user ID.");
}

TEST_F(IdentityTest, ForcedOnboardingDropsTheStoredUser) {
    {
        auto first = makeService();
        ASSERT_EQ(finish(first->signIn()).error, "");
    }
    environment["TORVANE_FORCE_ONBOARDING"] = "1";
    auto service = makeService();
    ASSERT_TRUE(finish(service->restore()).done);
    EXPECT_EQ(service->state(), IdentityState::signedOut);
    EXPECT_FALSE(keychain.item("svc", FirebaseAuthClient::keychainAccount));
    EXPECT_EQ(finish(service->idToken("u1")).error,
              "Sign in before communicating with the server.");
}

TEST_F(IdentityTest, SignOutWhileARefreshIsInFlightDropsItsReply) {
    auto service = makeService();
    ASSERT_EQ(finish(service->signIn()).error, "");
    clock.advance(3600);
    provider.holdRefreshes = 1;
    auto pending = service->idToken("u1");
    ASSERT_TRUE(waitUntil([&] { return provider.server.heldBack() == 1; }));

    // Sign-out fetches its own token for the server's sign-out (answered at once).
    const auto out = finish(service->signOut());
    EXPECT_EQ(out.error, "");
    EXPECT_EQ(endSignIns, 1);
    EXPECT_EQ(service->state(), IdentityState::signedOut);
    EXPECT_EQ(signingOut, 1);
    EXPECT_EQ(sessions.back(), std::nullopt);

    provider.server.release(200, provider.refreshAnswer("u1", true));
    const auto late = finish(std::move(pending));
    EXPECT_EQ(late.error, "The task was cancelled.");
    EXPECT_EQ(service->session(), std::nullopt);
    EXPECT_FALSE(keychain.item("svc", FirebaseAuthClient::keychainAccount));
}

TEST_F(IdentityTest, AReplyForThePreviousUserIsDroppedAfterAUserChange) {
    auto service = makeService();
    ASSERT_EQ(finish(service->signIn()).error, "");
    clock.advance(3600);
    provider.holdRefreshes = 1;
    auto pending = service->idToken("u1");
    ASSERT_TRUE(waitUntil([&] { return provider.server.heldBack() == 1; }));

    ASSERT_EQ(finish(service->signOut()).error, "");
    provider.user = "u2";
    ASSERT_EQ(finish(service->signIn()).error, "");
    ASSERT_EQ(service->session()->userId, "u2");

    provider.server.release(200, provider.refreshAnswer("u1", true));
    EXPECT_EQ(finish(std::move(pending)).error, "The task was cancelled.");
    QCoreApplication::processEvents();
    EXPECT_EQ(service->session()->userId, "u2");
    EXPECT_EQ(service->account()->id, "u2");
}

TEST_F(IdentityTest, ClaimsAccessWhenTheTokenHasNone) {
    provider.access = false;
    claimGrants = true;
    auto service = makeService();
    // The backend grants access; the forced refresh brings the claim.
    provider.server.answer = [this](const LoopbackHttpServer::Request& r) {
        if (QUrl(QString::fromLatin1(r.target)).path() == "/v1/token") {
            ++provider.refreshes;
            return std::optional<Answer>(Answer{200, provider.refreshAnswer("u1", true)});
        }
        return provider.handle(r);
    };
    ASSERT_EQ(finish(service->signIn()).error, "");
    EXPECT_EQ(claims, 1);
    EXPECT_EQ(provider.refreshes, 1);
    EXPECT_TRUE(service->session()->hasAccess);
}

TEST_F(IdentityTest, SignOutWhileTheBrowserIsOpenCancelsTheSignIn) {
    keepBrowserOpen = true;
    auto service = makeService();
    auto signIn = service->signIn();
    ASSERT_TRUE(waitUntil([&] { return !opened.empty(); }));
    ASSERT_EQ(finish(service->signOut()).error, "");
    const auto out = finish(std::move(signIn));
    EXPECT_EQ(out.error, "The sign-in was cancelled.");
    EXPECT_EQ(service->state(), IdentityState::signedOut);
    EXPECT_EQ(service->errorMessage(), std::nullopt);
    EXPECT_EQ(endSignIns, 0);
}

TEST_F(IdentityTest, ConfigurationFaultsAreReported) {
    {
        writeOptions({{"API_KEY", ""}, {"CLIENT_ID", ""}});
        auto service = makeService();
        EXPECT_EQ(finish(service->signIn()).error,
                  "GoogleService-Info.json is missing: API_KEY, CLIENT_ID.");
        EXPECT_EQ(service->state(), IdentityState::signedOut);
        EXPECT_EQ(service->errorMessage(),
                  "GoogleService-Info.json is missing: API_KEY, CLIENT_ID.");
    }
    {
        writeOptions({{"BUNDLE_ID", "x"}});
        auto service = makeService();
        EXPECT_EQ(finish(service->signIn()).error,
                  "The app ID (app.torvane.Torvane) does not match GoogleService-Info.json (x).");
    }
    {
        QFile::remove(dir.filePath("GoogleService-Info.json"));
        auto service = makeService();
        EXPECT_EQ(finish(service->signIn()).error,
                  "GoogleService-Info.json is missing from the Torvane installation.");
        // Signing out before anything was configured contacts nobody.
        EXPECT_EQ(finish(service->signOut()).error, "");
        EXPECT_EQ(endSignIns, 0);
    }
    {
        QFile file(dir.filePath("GoogleService-Info.json"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[\"not an object\"]");
        file.close();
        auto service = makeService();
        EXPECT_EQ(finish(service->signIn()).error,
                  "GoogleService-Info.json is not a valid Firebase configuration.");
    }
    try {
        googleIdentityAuthorizationRequest("", {});
        ADD_FAILURE() << "made a request without a client ID";
    } catch (const BadURLError& e) {
        EXPECT_STREQ(e.what(), "The URL is not valid.");
    }
}

TEST_F(IdentityTest, ASecondSignInSupersedesTheFirst) {
    keepBrowserOpen = true;
    auto service = makeService();
    auto first = service->signIn();
    ASSERT_TRUE(waitUntil([&] { return opened.size() == 1; }));
    keepBrowserOpen = false;
    auto second = service->signIn();
    const auto firstOut = finish(std::move(first));
    EXPECT_EQ(firstOut.error, "The sign-in was cancelled.");
    EXPECT_EQ(finish(std::move(second)).error, "");
    EXPECT_EQ(opened.size(), 2u);
    EXPECT_EQ(service->state(), IdentityState::signedIn);
    EXPECT_EQ(service->errorMessage(), std::nullopt);
}

TEST_F(IdentityTest, ServerSignOutIsBestEffort) {
    auto service = makeService();
    ASSERT_EQ(finish(service->signIn()).error, "");
    endSignInFails = true;
    EXPECT_EQ(finish(service->signOut()).error, "");
    EXPECT_EQ(endSignIns, 1);
    EXPECT_EQ(service->state(), IdentityState::signedOut);
    EXPECT_EQ(service->errorMessage(), std::nullopt);
    EXPECT_EQ(sessions.back(), std::nullopt);
}

TEST_F(IdentityTest, TokensAreCheckedAgainstTheirUser) {
    // The provider answers with a token for someone else.
    provider.server.answer = [this](const LoopbackHttpServer::Request& r) {
        if (QUrl(QString::fromLatin1(r.target)).path() == "/v1/accounts:signInWithIdp") {
            return std::optional<Answer>(
                Answer{200, QByteArray::fromStdString(json::serialize(
                                json::object{{"localId", "u1"},
                                             {"idToken", jwt({{"sub", "u9"}, {"access", "true"}})},
                                             {"refreshToken", "r"},
                                             {"expiresIn", "3600"}}))});
        }
        return provider.handle(r);
    };
    auto service = makeService();
    EXPECT_EQ(finish(service->signIn()).error, "The Firebase token does not match its user ID.");
    EXPECT_EQ(service->session(), std::nullopt);
    EXPECT_EQ(service->state(), IdentityState::signedOut);
    EXPECT_EQ(service->errorMessage(), "The Firebase token does not match its user ID.");
    EXPECT_EQ(claims, 1) << "an access claim that is not a Boolean counts as none";
}

TEST_F(IdentityTest, StopDuringATokenChangeWritesNothing) {
    auto service = makeService();
    ASSERT_EQ(finish(service->signIn()).error, "");
    const auto before = *service->session();
    holdSessionChange.emplace();
    auto refresh = service->refreshAccess();
    ASSERT_EQ(finish(std::move(refresh)).error, "");
    // The new token reaches the listener, whose synchronization now waits in onSessionChange.
    ASSERT_TRUE(waitUntil([&] { return sessions.size() == 2; }));
    service->stop();
    holdSessionChange->open(0);
    QCoreApplication::processEvents();
    EXPECT_EQ(*service->session(), before);
    EXPECT_EQ(service->state(), IdentityState::signedIn);
    EXPECT_EQ(service->errorMessage(), std::nullopt);
}

TEST(AccountProfileCoding, LeavesOutAbsentFieldsAndNeedsAnId) {
    using torvane::contracts::decodeText;
    using torvane::contracts::encodeText;
    EXPECT_EQ(encodeText(AccountProfile{"u1", std::string("a@b.c"), std::nullopt, std::nullopt}),
              R"({"id":"u1","email":"a@b.c"})");
    EXPECT_EQ(decodeText<AccountProfile>(R"({"id":"u1","name":"Ada","picture":null})"),
              (AccountProfile{"u1", std::nullopt, std::string("Ada"), std::nullopt}));
    using Kind = torvane::contracts::DecodingError::Kind;
    const torvane::contracts::testing::DecodingCase cases[] = {
        {R"({"email":"a@b.c"})", Kind::keyNotFound, "", "No value associated with key \"id\"."},
        {R"({"id":null})", Kind::valueNotFound, "id", "Expected a string but found null instead."},
        {R"({"id":"u1","email":5})", Kind::typeMismatch, "email",
         "Expected a string but found a number instead."},
        {"null", Kind::valueNotFound, "", "Expected an object but found null instead."},
        {"[]", Kind::typeMismatch, "", "Expected an object but found an array instead."},
    };
    torvane::contracts::testing::expectEachFails(
        cases, [](const char* json) { decodeText<AccountProfile>(json); });
}

TEST_F(IdentityTest, ASignInOutlivingItsServiceEndsCancelled) {
    keepBrowserOpen = true;
    auto service = makeService();
    auto signIn = service->signIn();
    ASSERT_TRUE(waitUntil([&] { return !opened.empty(); }));
    service.reset();
    EXPECT_EQ(finish(std::move(signIn)).error, "The task was cancelled.");
}

TEST_F(IdentityTest, ASignInWhoseCallerCancelsStopsBeforeTheProvider) {
    keepBrowserOpen = true;
    auto service = makeService();
    auto signIn = service->signIn();
    ASSERT_TRUE(waitUntil([&] { return !opened.empty(); }));
    signIn.cancel();
    network.get(QNetworkRequest(opened.back())); // the user finishes in the browser
    EXPECT_EQ(finish(std::move(signIn)).error, "The task was cancelled.");
    EXPECT_TRUE(provider.pkceChecked) << "the code was redeemed";
    EXPECT_FALSE(service->session());
    EXPECT_TRUE(sessions.empty());
    EXPECT_EQ(service->state(), IdentityState::signedOut);
    EXPECT_FALSE(keychain.item("svc", FirebaseAuthClient::keychainAccount))
        << "no user was signed in with the provider";
}

TEST_F(IdentityTest, ARestoreThatFindsTheKeychainFailingCanBeRetried) {
    {
        auto first = makeService();
        ASSERT_EQ(finish(first->signIn()).error, "");
    }
    auto service = makeService();
    keychain.failWith = KeychainStatus{5, std::string("The keyring is locked.")};
    ASSERT_TRUE(finish(service->restore()).done);
    EXPECT_EQ(service->state(), IdentityState::signedOut);
    EXPECT_EQ(service->errorMessage(), "Keyring access failed: The keyring is locked.");
    keychain.failWith.reset();
    ASSERT_TRUE(finish(service->restore()).done);
    EXPECT_EQ(service->state(), IdentityState::signedIn) << "the stored user was read again";
    EXPECT_EQ(service->errorMessage(), std::nullopt);
}

TEST_F(IdentityTest, RestoreWithoutAStoredUserEndsSignedOutQuietly) {
    auto service = makeService();
    int stateChanges = 0;
    QObject::connect(service.get(), &IdentityService::stateChanged, [&] { ++stateChanges; });
    ASSERT_EQ(finish(service->restore()).error, "");
    EXPECT_EQ(service->state(), IdentityState::signedOut);
    EXPECT_EQ(service->errorMessage(), std::nullopt);
    EXPECT_TRUE(sessions.empty());
    EXPECT_EQ(signingOut, 0);
    EXPECT_EQ(stateChanges, 2); // restoring, then signed out
    // Nobody to refresh: no request, no failure.
    EXPECT_EQ(finish(service->refreshAccess()).error, "");
    EXPECT_EQ(provider.refreshes, 0);
    EXPECT_TRUE(provider.server.requests.empty());
}

TEST_F(IdentityTest, ARepeatedTokenChangeWithTheSameTokenCallsNoOne) {
    auto service = makeService();
    ASSERT_EQ(finish(service->signIn()).error, "");
    ASSERT_EQ(sessions.size(), 1u);
    int sessionSignals = 0;
    QObject::connect(service.get(), &IdentityService::sessionChanged, [&] { ++sessionSignals; });
    // A refresh that hands back the very same token text.
    const auto same = service->session()->token;
    provider.server.answer = [&](const LoopbackHttpServer::Request& r) {
        if (QUrl(QString::fromLatin1(r.target)).path() == "/v1/token") {
            return std::optional<Answer>(
                Answer{200, QByteArray::fromStdString(
                                json::serialize(json::object{{"id_token", same},
                                                             {"refresh_token", "refresh-u1"},
                                                             {"expires_in", "3600"}}))});
        }
        return provider.handle(r);
    };
    ASSERT_EQ(finish(service->refreshAccess()).error, "");
    QCoreApplication::processEvents();
    EXPECT_EQ(sessions.size(), 1u);
    EXPECT_EQ(sessionSignals, 0);
}

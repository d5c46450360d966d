// The checkout's stand-in identity provider (client/local-identity), started as the run command
// starts it, and the identity service signing in to its one local account: no browser, the
// flow's rules (PKCE, state, nonce, single-use codes, signed tokens) enforced by the stand-in,
// and a sign-in kept in the keychain across a restart of the stand-in.
#include "Torvane/core/Errors.h"
#include "Torvane/identity/IdentityService.h"
#include "Torvane/identity/KeychainBackend.h"
#include "Torvane/identity/PostHogClient.h"
#include "tests/Torvane/identity/LoopbackHttpServer.h"
#include "tests/Torvane/identity/TestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageAuthenticationCode>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <gtest/gtest.h>

using namespace torvane::identity;
using namespace torvane::identity::test;

namespace {

QString sourcePath(const QString& relative) {
    const char* root = std::getenv("TORVANE_SOURCE_DIR");
    return QDir(QString::fromLocal8Bit(root ? root : ".")).filePath(relative);
}

void writeFile(const QString& path, const QByteArray& data) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
}

// The stand-in as the run command runs it: its settings and key in a folder of the test's.
class StandIn {
public:
    explicit StandIn(const QString& folder)
        : folder_(folder) {
        writeFile(appInfo(), R"({"CFBundleIdentifier":"app.torvane.Torvane"})");
    }
    ~StandIn() { stop(); }

    QString settingsPath() const { return QDir(folder_).filePath("run/GoogleService-Info.json"); }
    QString keyPath() const { return QDir(folder_).filePath("key/signing-key.json"); }
    QString appInfo() const { return QDir(folder_).filePath("AppInfo.json"); }

    // The run's secret, as the run command makes it: a new one for each start.
    QByteArray secret() const { return secret_; }

    // Starts it and waits for its settings; false when it ended first. `secret` none: a fresh
    // one; empty: none at all. `more`: further options.
    bool start(std::optional<QByteArray> secret = std::nullopt, const QStringList& more = {}) {
        secret_ = secret ? *secret
                         : QByteArray::number(QRandomGenerator::system()->generate64(), 36) +
                               QByteArray::number(QRandomGenerator::system()->generate64(), 36) +
                               QByteArray::number(QRandomGenerator::system()->generate64(), 36);
        process_ = std::make_unique<QProcess>();
        process_->setProcessChannelMode(QProcess::SeparateChannels);
        auto environment = QProcessEnvironment::systemEnvironment();
        if (!secret_.isEmpty()) {
            environment.insert("TORVANE_LOCAL_IDENTITY_SECRET", QString::fromLatin1(secret_));
        }
        process_->setProcessEnvironment(environment);
        process_->start("node",
                        QStringList{sourcePath("client/local-identity/main.js"), "--settings",
                                    settingsPath(), "--key", keyPath(), "--app-info", appInfo()} +
                            more);
        waitUntil([&] {
            return QFile::exists(settingsPath()) || process_->state() == QProcess::NotRunning;
        });
        return QFile::exists(settingsPath());
    }
    // Ends it as the run command does, and waits until it has gone: its own handler ends it
    // with status 0, anything else (a crash, a hang) fails the test.
    void stop() {
        if (process_ && process_->state() != QProcess::NotRunning) {
            process_->terminate();
            const bool ended = process_->waitForFinished(10000);
            EXPECT_TRUE(ended && process_->exitStatus() == QProcess::NormalExit &&
                        process_->exitCode() == 0)
                << "the stand-in provider " << (ended ? "ended" : "did not end") << " with status "
                << process_->exitCode()
                << (process_->exitStatus() == QProcess::CrashExit ? " (a signal ended it)" : "");
        }
    }
    QProcess& process() { return *process_; }

    QJsonObject settings() const {
        QFile file(settingsPath());
        file.open(QIODevice::ReadOnly);
        return QJsonDocument::fromJson(file.readAll()).object();
    }
    QString base() const { return settings().value("TOKEN_URI").toString().chopped(6); }

private:
    QString folder_;
    std::unique_ptr<QProcess> process_;
    QByteArray secret_;
};

struct Reply {
    int status = 0;
    QUrl location;
    QJsonObject json;
    QByteArray body;
    QByteArray contentType;
    QByteArray policy;
};

// Plain HTTP without following redirects, as the tests read each step.
class Http {
public:
    Reply get(const QUrl& url) { return finish(network_.get(request(url))); }
    Reply postForm(const QUrl& url, const QUrlQuery& form) {
        auto r = request(url);
        r.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
        return finish(network_.post(r, form.toString(QUrl::FullyEncoded).toUtf8()));
    }
    Reply postJSON(const QUrl& url, const QJsonObject& body) {
        auto r = request(url);
        r.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        return finish(network_.post(r, QJsonDocument(body).toJson()));
    }

    // The run's secret its requests carry, as the app's do; none: a stranger's requests.
    std::optional<QByteArray> secret;
    // The page a browser says a request comes from; none: the app's requests.
    std::optional<QByteArray> origin;

private:
    QNetworkRequest request(const QUrl& url) const {
        QNetworkRequest r(url);
        r.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                       QNetworkRequest::ManualRedirectPolicy);
        if (secret) {
            r.setRawHeader(FirebaseOptions::localSecretHeader, *secret);
        }
        if (origin) {
            r.setRawHeader("Origin", *origin);
        }
        return r;
    }
    static Reply finish(QNetworkReply* reply) {
        waitUntil([&] { return reply->isFinished(); });
        Reply out;
        out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        out.location = reply->header(QNetworkRequest::LocationHeader).toUrl();
        out.body = reply->readAll();
        out.json = QJsonDocument::fromJson(out.body).object();
        out.contentType = reply->rawHeader("Content-Type");
        out.policy = reply->rawHeader("Content-Security-Policy");
        reply->deleteLater();
        return out;
    }
    QNetworkAccessManager network_;
};

QString challengeOf(const QByteArray& verifier) {
    return QString::fromLatin1(
        QCryptographicHash::hash(verifier, QCryptographicHash::Sha256)
            .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

class LocalIdentity : public ::testing::Test {
protected:
    LocalIdentity()
        : standIn(dir.filePath("stand-in"))
        , defaults(dir.filePath("d.ini"))
        , analytics(analyticsClient, defaults, clock, scheduler, {})
        , browser([this](const QUrl& url) { opened.push_back(url); }) {
        analytics.configure({{"POSTHOG_API_KEY", "k"}}, "device");
        QDir().mkpath(resources());
    }

    QString resources() const { return dir.filePath("resources"); }

    // The app's service, in a build without a provider of its own unless the test gave it one.
    std::unique_ptr<IdentityService> makeService() {
        IdentityService::Dependencies d;
        d.bundle = torvane::platform::AppBundle(
            resources(), QJsonObject{{"CFBundleIdentifier", "app.torvane.Torvane"},
                                     {"TorvaneKeychainService", "svc"}});
        d.keychain = KeychainStore(keychain, d.bundle);
        d.transport = &PostHogClient::networkTransport();
        d.analytics = &analytics;
        d.browser = &browser;
        d.environment = {
            {IdentityService::identitySettingsVariable, standIn.settingsPath().toStdString()}};
        auto service = std::make_unique<IdentityService>(std::move(d));
        service->onSessionChange = [](std::optional<AuthenticatedSession>) -> AppTask<void> {
            co_return;
        };
        service->claimAccess = [this](std::string) -> AppTask<bool> {
            ++claims;
            co_return false;
        };
        return service;
    }

    // A fresh authorization request's parameters, which each case then breaks in one way.
    QUrlQuery authorization(const QByteArray& verifier) {
        QUrlQuery q;
        q.addQueryItem("client_id", standIn.settings().value("CLIENT_ID").toString());
        q.addQueryItem("redirect_uri", "http://127.0.0.1:9/oauth2callback");
        q.addQueryItem("response_type", "code");
        q.addQueryItem("scope", "openid email profile");
        q.addQueryItem("state", "the-state");
        q.addQueryItem("nonce", "the-nonce");
        q.addQueryItem("code_challenge", challengeOf(verifier));
        q.addQueryItem("code_challenge_method", "S256");
        return q;
    }
    Reply authorize(const QUrlQuery& q) {
        QUrl url(standIn.settings().value("AUTH_URI").toString());
        url.setQuery(q);
        return http.get(url);
    }
    QString codeFrom(const Reply& r) {
        return QUrlQuery(r.location).queryItemValue("code", QUrl::FullyDecoded);
    }
    QUrlQuery redemption(const QString& code, const QByteArray& verifier) {
        QUrlQuery form;
        form.addQueryItem("grant_type", "authorization_code");
        form.addQueryItem("code", code);
        form.addQueryItem("client_id", standIn.settings().value("CLIENT_ID").toString());
        form.addQueryItem("redirect_uri", "http://127.0.0.1:9/oauth2callback");
        form.addQueryItem("code_verifier", QString::fromLatin1(verifier));
        return form;
    }
    QUrl provider(const QString& path, const QString& key = {}) {
        QUrl url(standIn.base() + path);
        url.setQuery("key=" +
                     (key.isEmpty() ? standIn.settings().value("API_KEY").toString() : key));
        return url;
    }

    QTemporaryDir dir;
    StandIn standIn;
    Http http;
    FakeAnalyticsClient analyticsClient;
    UserDefaults defaults;
    ManualClock clock;
    ManualScheduler scheduler;
    NativeAnalytics analytics;
    InMemoryKeychain keychain;
    BrowserSignInClient browser;
    std::vector<QUrl> opened;
    int claims = 0;
};

const QByteArray verifier = "the-verifier-the-verifier-the-verifier-the-verifier";

} // namespace

TEST_F(LocalIdentity, SignsInToTheLocalAccountWithoutABrowserAndKeepsItAcrossARestart) {
    ASSERT_TRUE(standIn.start()) << standIn.process().readAllStandardError().toStdString();
    std::string user;
    {
        auto service = makeService();
        auto signIn = service->signIn();
        ASSERT_TRUE(waitUntil([&] { return signIn.isReady(); }));
        ASSERT_NO_THROW(signIn.result()) << service->errorMessage().value_or("");
        EXPECT_TRUE(opened.empty()) << "no browser was opened";
        EXPECT_EQ(service->state(), IdentityState::signedIn);
        ASSERT_TRUE(service->session());
        EXPECT_TRUE(service->session()->hasAccess) << "the local account may use the product";
        EXPECT_EQ(claims, 0) << "so it claims nothing";
        ASSERT_TRUE(service->account());
        EXPECT_EQ(service->account()->email, "local@torvane.invalid");
        EXPECT_EQ(service->account()->name, "Local Account");
        user = service->session()->userId;
        EXPECT_EQ(FirebaseAuthClient::claimsOf(service->session()->token).at("sub"), user.c_str());
    }
    // The stand-in comes back on another port with another API key, and the same signing key.
    standIn.stop();
    EXPECT_FALSE(QFile::exists(standIn.settingsPath())) << "its settings go with it";
    ASSERT_TRUE(standIn.start());
    auto service = makeService();
    auto restore = service->restore();
    ASSERT_TRUE(waitUntil([&] { return restore.isReady(); }));
    EXPECT_EQ(service->errorMessage(), std::nullopt);
    EXPECT_EQ(service->state(), IdentityState::signedIn) << "a returning user is signed in";
    ASSERT_TRUE(service->session());
    EXPECT_EQ(service->session()->userId, user);
    EXPECT_TRUE(service->session()->hasAccess);
    auto token = service->idToken(user);
    ASSERT_TRUE(waitUntil([&] { return token.isReady(); }));
    EXPECT_EQ(FirebaseAuthClient::claimsOf(token.result()).at("sub"), user.c_str());
}

TEST_F(LocalIdentity, ABuildWithAProviderOfItsOwnNeverUsesTheStandIn) {
    ASSERT_TRUE(standIn.start());
    writeFile(QDir(resources()).filePath("GoogleService-Info.json"),
              R"({"API_KEY":"k","PROJECT_ID":"p","GOOGLE_APP_ID":"1:2:3","CLIENT_ID":"c.example",
                  "BUNDLE_ID":"app.torvane.Torvane",
                  "AUTH_URI":"http://127.0.0.1:9/o/oauth2/v2/auth",
                  "TOKEN_URI":"http://127.0.0.1:9/token"})");
    auto service = makeService();
    auto signIn = service->signIn();
    ASSERT_TRUE(waitUntil([&] { return !opened.empty(); }));
    EXPECT_EQ(opened.front().port(), 9) << "its own provider's page, in the browser";
    service->stop();
}

TEST(LocalIdentitySettings, OnlyAPageOnThisMachineIsLoadedWithoutTheBrowser) {
    QTemporaryDir dir;
    struct Case {
        const char* authURI;
        bool flag;
        bool withoutBrowser;
    };
    for (const Case& c : {Case{"http://127.0.0.1:4321/o/oauth2/v2/auth", true, true},
                          Case{"http://[::1]:4321/auth", true, true},
                          Case{"http://localhost:4321/auth", true, true},
                          Case{"http://127.0.0.1:4321/o/oauth2/v2/auth", false, false},
                          Case{"https://accounts.google.com/o/oauth2/v2/auth", true, false},
                          Case{"http://192.168.1.2:4321/auth", true, false},
                          Case{"file:///tmp/auth", true, false}}) {
        const QString path = dir.filePath("s.json");
        QFile::remove(path);
        writeFile(path, QJsonDocument(QJsonObject{{"API_KEY", "k"},
                                                  {"AUTH_URI", c.authURI},
                                                  {"AUTHORIZE_WITHOUT_BROWSER", c.flag}})
                            .toJson());
        const auto options = FirebaseOptions::fromFile(path);
        ASSERT_TRUE(options);
        EXPECT_EQ(options->authorizeWithoutBrowser, c.withoutBrowser) << c.authURI << " " << c.flag;
    }
}

TEST_F(LocalIdentity, RefusesAuthorizationRequestsThatBreakTheFlowsRules) {
    ASSERT_TRUE(standIn.start());
    http.secret = standIn.secret(); // as the app
    struct Case {
        const char* what;
        const char* key;
        const char* value; // none: the parameter is left out
        // The redirect's error, or none when the page refuses without a redirect.
        const char* error;
    };
    for (const Case& c : {
             Case{"another client", "client_id", "someone.else", nullptr},
             Case{"a redirect off this machine", "redirect_uri", "http://example.com:80/cb",
                  nullptr},
             Case{"a secure-scheme redirect elsewhere", "redirect_uri",
                  "https://127.0.0.1.example/cb", nullptr},
             Case{"no state", "state", nullptr, "invalid_request"},
             Case{"no nonce", "nonce", nullptr, "invalid_request"},
             Case{"a plain PKCE challenge", "code_challenge_method", "plain", "invalid_request"},
             Case{"no challenge", "code_challenge", nullptr, "invalid_request"},
             Case{"no openid scope", "scope", "email profile", "invalid_request"},
             Case{"a token response", "response_type", "token", "invalid_request"},
         }) {
        SCOPED_TRACE(c.what);
        auto q = authorization(verifier);
        q.removeAllQueryItems(c.key);
        if (c.value) {
            q.addQueryItem(c.key, c.value);
        }
        const auto reply = authorize(q);
        if (!c.error) {
            EXPECT_EQ(reply.status, 400);
            EXPECT_TRUE(reply.location.isEmpty()) << "no code goes anywhere";
            continue;
        }
        ASSERT_EQ(reply.status, 302);
        const QUrlQuery answer(reply.location);
        EXPECT_EQ(answer.queryItemValue("error"), c.error);
        EXPECT_FALSE(answer.hasQueryItem("code"));
        // An error carries the request's state back, so that the app can tell it is its own.
        EXPECT_EQ(answer.queryItemValue("state"), q.queryItemValue("state"));
    }
    const auto granted = authorize(authorization(verifier));
    ASSERT_EQ(granted.status, 302);
    EXPECT_EQ(granted.location.toString(QUrl::RemoveQuery), "http://127.0.0.1:9/oauth2callback");
    EXPECT_EQ(QUrlQuery(granted.location).queryItemValue("state"), "the-state");
    EXPECT_FALSE(codeFrom(granted).isEmpty());
}

TEST_F(LocalIdentity, RedeemsACodeOnceForItsVerifierAndIssuesOnlyWhatItSigned) {
    ASSERT_TRUE(standIn.start());
    http.secret = standIn.secret(); // as the app
    const QUrl token(standIn.settings().value("TOKEN_URI").toString());
    struct Case {
        const char* what;
        std::function<void(QUrlQuery&)> change;
        const char* error;
    };
    for (const Case& c : {
             Case{"another verifier",
                  [](QUrlQuery& f) {
                      f.removeAllQueryItems("code_verifier");
                      f.addQueryItem("code_verifier",
                                     "another-verifier-another-verifier-another-x");
                  },
                  "invalid_grant"},
             Case{"another redirect",
                  [](QUrlQuery& f) {
                      f.removeAllQueryItems("redirect_uri");
                      f.addQueryItem("redirect_uri", "http://127.0.0.1:10/oauth2callback");
                  },
                  "invalid_grant"},
             Case{"another client",
                  [](QUrlQuery& f) {
                      f.removeAllQueryItems("client_id");
                      f.addQueryItem("client_id", "someone.else");
                  },
                  "invalid_client"},
             Case{"a made-up code",
                  [](QUrlQuery& f) {
                      f.removeAllQueryItems("code");
                      f.addQueryItem("code", "made-up");
                  },
                  "invalid_grant"},
         }) {
        SCOPED_TRACE(c.what);
        auto form = redemption(codeFrom(authorize(authorization(verifier))), verifier);
        c.change(form);
        const auto reply = http.postForm(token, form);
        EXPECT_EQ(reply.status, 400);
        EXPECT_EQ(reply.json.value("error").toString(), c.error);
    }

    const auto form = redemption(codeFrom(authorize(authorization(verifier))), verifier);
    const auto redeemed = http.postForm(token, form);
    ASSERT_EQ(redeemed.status, 200);
    const QString idToken = redeemed.json.value("id_token").toString();
    EXPECT_EQ(FirebaseAuthClient::claimsOf(idToken.toStdString()).at("nonce"), "the-nonce")
        << "the ID token carries the request's nonce back";
    EXPECT_EQ(http.postForm(token, form).json.value("error").toString(), "invalid_grant")
        << "a code is used once";

    // The provider takes only the tokens it made, and only with its API key.
    QString forged = idToken;
    forged[forged.size() - 2] = forged[forged.size() - 2] == u'A' ? u'B' : u'A';
    const auto signIn = [&](const QString& id, const QString& key = {}) {
        return http.postJSON(provider("/v1/accounts:signInWithIdp", key),
                             {{"postBody", "id_token=" + id + "&access_token=" +
                                               redeemed.json.value("access_token").toString() +
                                               "&providerId=google.com"},
                              {"requestUri", "http://127.0.0.1"},
                              {"returnSecureToken", true}});
    };
    const auto message = [](const Reply& r) {
        return r.json.value("error").toObject().value("message").toString();
    };
    EXPECT_EQ(message(signIn(idToken, "another-key")), "API_KEY_INVALID");
    EXPECT_EQ(message(signIn(forged)), "INVALID_IDP_RESPONSE");
    const auto signedIn = signIn(idToken);
    ASSERT_EQ(signedIn.status, 200);
    EXPECT_EQ(message(signIn(idToken)), "INVALID_IDP_RESPONSE") << "an access token is used once";

    QString refresh = signedIn.json.value("refreshToken").toString();
    const auto renew = [&](const QString& token) {
        return http.postJSON(provider("/v1/token"),
                             {{"grant_type", "refresh_token"}, {"refresh_token", token}});
    };
    EXPECT_EQ(renew(refresh).status, 200);
    EXPECT_EQ(message(renew(signedIn.json.value("idToken").toString())), "INVALID_REFRESH_TOKEN")
        << "an ID token is no refresh token";
    refresh[refresh.size() - 2] = refresh[refresh.size() - 2] == u'A' ? u'B' : u'A';
    EXPECT_EQ(message(renew(refresh)), "INVALID_REFRESH_TOKEN");
}

TEST_F(LocalIdentity, ServesItsTwoLegalPagesWithoutTheSecretAndNothingOfAUser) {
    ASSERT_TRUE(standIn.start());
    for (const auto& [path, title] : std::vector<std::pair<QString, QByteArray>>{
             {"/legal/terms", "<title>Terms of Service</title>"},
             {"/legal/privacy", "<title>Privacy Policy</title>"}}) {
        const auto page = http.get(QUrl(standIn.base() + path));
        EXPECT_EQ(page.status, 200) << path.toStdString();
        EXPECT_EQ(page.contentType, "text/html; charset=utf-8");
        EXPECT_EQ(page.policy, "default-src 'none'; style-src 'unsafe-inline'")
            << "nothing on it runs or loads";
        EXPECT_TRUE(page.body.contains(title));
        EXPECT_FALSE(page.body.contains("local@torvane.invalid"));
    }
    EXPECT_EQ(http.get(QUrl(standIn.base() + "/legal/other")).status, 401)
        << "any other page keeps the run's secret";
}

TEST_F(LocalIdentity, AnAccountWithoutAccessHasItOnceTheAccessFileExists) {
    const QString access = dir.filePath("access");
    ASSERT_TRUE(standIn.start(std::nullopt, {"--access-file", access}));
    auto service = makeService();
    // The backend's claim grants the access: the stand-in host makes the file then.
    service->claimAccess = [this, access](std::string) -> AppTask<bool> {
        ++claims;
        QFile file(access);
        co_return file.open(QIODevice::WriteOnly);
    };
    auto signIn = service->signIn();
    ASSERT_TRUE(waitUntil([&] { return signIn.isReady(); }));
    ASSERT_NO_THROW(signIn.result()) << service->errorMessage().value_or("");
    EXPECT_EQ(claims, 1) << "the first token had no access";
    ASSERT_TRUE(service->session());
    EXPECT_TRUE(service->session()->hasAccess) << "the refreshed token has";
}

TEST_F(LocalIdentity, AnswersOnlyTheAppThatHoldsTheRunsSecret) {
    ASSERT_TRUE(standIn.start());
    // Another local user can reach the port but not read the settings: they know everything of
    // a request but the secret.
    const QByteArray secret = standIn.secret();
    const QUrl token(standIn.settings().value("TOKEN_URI").toString());
    struct Case {
        const char* what;
        std::optional<QByteArray> secret;
        std::function<Reply(Http&)> ask;
        int status;
    };
    const auto authorizing = [&](Http& h) {
        QUrl url(standIn.settings().value("AUTH_URI").toString());
        url.setQuery(authorization(verifier));
        return h.get(url);
    };
    const auto redeeming = [&](Http& h) {
        return h.postForm(token, redemption("made-up", verifier));
    };
    const auto lookingUp = [&](Http& h) {
        return h.postJSON(provider("/v1/accounts:lookup"), {{"idToken", "x"}});
    };
    const auto probing = [&](Http& h) { return h.get(QUrl(standIn.base() + "/anything")); };
    for (const Case& c : {
             Case{"a code without the secret", std::nullopt, authorizing, 401},
             Case{"a code with another secret", QByteArray(secret.size(), 'x'), authorizing, 401},
             Case{"a code with the secret", secret, authorizing, 302},
             Case{"a redemption without it", std::nullopt, redeeming, 401},
             Case{"a redemption with it", secret, redeeming, 400},
             Case{"the provider's API with its key alone", std::nullopt, lookingUp, 401},
             Case{"the provider's API with both", secret, lookingUp, 400},
             Case{"any other address without it", std::nullopt, probing, 401},
             Case{"any other address with it", secret, probing, 404},
         }) {
        Http asking;
        asking.secret = c.secret;
        EXPECT_EQ(c.ask(asking).status, c.status) << c.what;
    }
    // A web page the user opened may post to this machine, and its browser says where it comes
    // from: whatever it asks, and even with the secret, it is refused.
    const auto proving = [&](Http& h) {
        return h.get(QUrl(standIn.base() + "/identity?challenge=0123456789abcdefXYZ"));
    };
    const auto reading = [&](Http& h) { return h.get(QUrl(standIn.base() + "/legal/terms")); };
    for (const auto& [what, ask] : std::vector<std::pair<const char*, std::function<Reply(Http&)>>>{
             {"a code", authorizing},
             {"a redemption", redeeming},
             {"the provider's API", lookingUp},
             {"its proof", proving},
             {"a legal page", reading},
         }) {
        for (const QByteArray& origin : {QByteArray("https://example.com"), QByteArray("null")}) {
            Http page;
            page.secret = secret;
            page.origin = origin;
            EXPECT_EQ(ask(page).status, 403) << what << " from " << origin.toStdString();
        }
    }
    // The secret stays off the command line and in the settings file, which only its owner
    // reads.
    const QByteArray commandLine = [&] {
        QFile file(QStringLiteral("/proc/%1/cmdline").arg(standIn.process().processId()));
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }();
    EXPECT_FALSE(commandLine.isEmpty());
    EXPECT_FALSE(commandLine.contains(secret));
    EXPECT_EQ(standIn.settings().value("LOCAL_SECRET").toString().toLatin1(), secret);
    EXPECT_EQ(QFile::permissions(standIn.settingsPath()) &
                  (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup |
                   QFileDevice::WriteOther),
              QFileDevice::Permissions{});
    // Its proof of identity is for anyone, and tells nothing of the secret.
    const auto proved = http.get(QUrl(standIn.base() + "/identity?challenge=0123456789abcdefXYZ"));
    ASSERT_EQ(proved.status, 200);
    const QByteArray proof = proved.json.value("proof").toString().toLatin1();
    EXPECT_EQ(proof, QMessageAuthenticationCode::hash("torvane-local-identity:0123456789abcdefXYZ",
                                                      secret, QCryptographicHash::Sha256)
                         .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    EXPECT_EQ(http.get(QUrl(standIn.base() + "/identity")).status, 400) << "no challenge";
}

TEST_F(LocalIdentity, StartsOnlyWithTheRunsSecret) {
    for (const QByteArray& secret : {QByteArray(), QByteArray("too-short")}) {
        EXPECT_FALSE(standIn.start(secret)) << secret.toStdString();
        EXPECT_EQ(standIn.process().exitCode(), 2);
        EXPECT_TRUE(standIn.process().readAllStandardError().contains(
            "TORVANE_LOCAL_IDENTITY_SECRET must hold the run's secret"));
    }
}

TEST_F(LocalIdentity, TheAppSendsNothingToWhoeverHoldsTheProvidersAddressWithoutItsSecret) {
    // The stand-in has gone, and someone else answers at its address: the settings still name
    // it, with the run's secret.
    LoopbackHttpServer impostor;
    impostor.answer = [](const LoopbackHttpServer::Request& r) {
        return std::optional<LoopbackHttpServer::Answer>(
            r.target.startsWith("/identity")
                ? LoopbackHttpServer::Answer{200, R"({"proof":"made-up"})"}
                : LoopbackHttpServer::Answer{200, "{}"});
    };
    const QByteArray secret = "the-runs-secret-the-runs-secret-the-runs-secret";
    const QString settings = standIn.settingsPath();
    const auto writeSettings = [&](QFileDevice::Permissions permissions) {
        QFile::remove(settings);
        writeFile(settings,
                  QJsonDocument(QJsonObject{{"API_KEY", "k"},
                                            {"PROJECT_ID", "torvane-local"},
                                            {"GOOGLE_APP_ID", "1:0:linux:torvane-local"},
                                            {"CLIENT_ID", "local-account.apps.torvane.invalid"},
                                            {"BUNDLE_ID", "app.torvane.Torvane"},
                                            {"AUTH_URI", impostor.url() + "/o/oauth2/v2/auth"},
                                            {"TOKEN_URI", impostor.url() + "/token"},
                                            {"IDENTITY_TOOLKIT_URI", impostor.url()},
                                            {"SECURE_TOKEN_URI", impostor.url()},
                                            {"AUTHORIZE_WITHOUT_BROWSER", true},
                                            {"LOCAL_SECRET", QString::fromLatin1(secret)}})
                      .toJson());
        QFile::setPermissions(settings, permissions);
    };
    writeSettings(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const std::string unproven = "The identity provider on this machine is not the one Torvane "
                                 "was started with. Start Torvane again.";
    {
        // No one signed in: nothing goes to the address until the sign-in, which is refused.
        auto service = makeService();
        auto restore = service->restore();
        ASSERT_TRUE(waitUntil([&] { return restore.isReady(); }));
        EXPECT_EQ(service->errorMessage(), std::nullopt);
        EXPECT_EQ(service->state(), IdentityState::signedOut);
        EXPECT_TRUE(impostor.requests.empty()) << impostor.requests.front().target.toStdString();
        auto signIn = service->signIn();
        ASSERT_TRUE(waitUntil([&] { return signIn.isReady(); }));
        EXPECT_THROW(signIn.result(), AuthenticationError);
        EXPECT_EQ(service->errorMessage(), unproven);
        EXPECT_EQ(service->state(), IdentityState::signedOut);
    }
    const auto signInAsked = impostor.requests.size();
    EXPECT_GT(signInAsked, 0u) << "the sign-in asked for the proof";
    {
        // A returning user: the start is refused before the stored sign-in is used.
        keychain.put("svc", FirebaseAuthClient::keychainAccount,
                     QByteArray(R"({"uid":"u1","refreshToken":"the-refresh-token"})"));
        auto service = makeService();
        auto restore = service->restore();
        ASSERT_TRUE(waitUntil([&] { return restore.isReady(); }));
        EXPECT_EQ(service->errorMessage(), unproven);
        EXPECT_EQ(service->state(), IdentityState::signedOut);
        EXPECT_FALSE(service->session());
    }
    EXPECT_GT(impostor.requests.size(), signInAsked) << "the start asked for the proof";
    for (const auto& r : impostor.requests) {
        EXPECT_TRUE(r.target.startsWith("/identity?challenge=")) << r.target.toStdString();
        EXPECT_FALSE(r.head.contains(secret)) << "the secret went to " << r.target.toStdString();
    }
    EXPECT_TRUE(opened.empty());

    // Settings that others may read hold no secret worth the name: refused as they are.
    writeSettings(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
    auto service = makeService();
    auto signIn = service->signIn();
    ASSERT_TRUE(waitUntil([&] { return signIn.isReady(); }));
    EXPECT_EQ(service->errorMessage(),
              "GoogleService-Info.json is not a valid Firebase configuration.");
}

TEST_F(LocalIdentity, RefusesASigningKeyOthersMayRead) {
    writeFile(standIn.keyPath(),
              R"({"key":"MDEyMzQ1Njc4OTAxMjM0NTY3ODkwMTIzNDU2Nzg5MDE=","createdAt":1})");
    QFile::setPermissions(standIn.keyPath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                 QFileDevice::ReadOther);
    EXPECT_FALSE(standIn.start());
    EXPECT_EQ(standIn.process().exitCode(), 2);
    EXPECT_TRUE(standIn.process().readAllStandardError().contains("may be read by others"));
}

TEST_F(LocalIdentity, MakesItsSigningKeyForItsOwnerAlone) {
    ASSERT_TRUE(standIn.start());
    EXPECT_EQ(QFile::permissions(standIn.keyPath()) &
                  (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup |
                   QFileDevice::WriteOther),
              QFileDevice::Permissions{});
}

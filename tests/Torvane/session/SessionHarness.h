#pragma once
// Everything a session runs on, set up for tests and benchmarks: an app bundle in a temporary
// folder (its app-info record, ".env.client" and the identity provider's settings), preferences
// in a file, analytics into a recording client, an in-memory keychain, the identity provider's
// token service answering from memory, hand-driven time, a scripted network, and the stand-in
// runtime host of the checkout, scripted by a scenario file and keeping a journal. A test that
// signs in through the browser points the identity service at the fake provider instead.

#include "Torvane/core/AppConfiguration.h"
#include "Torvane/core/UserDefaults.h"
#include "Torvane/identity/DeviceIdentityStore.h"
#include "Torvane/identity/IdentityService.h"
#include "Torvane/identity/KeychainBackend.h"
#include "Torvane/identity/NativeAnalytics.h"
#include "Torvane/identity/PostHogClient.h"
#include "Torvane/runtime/NetworkMonitor.h"
#include "Torvane/runtime/TimerSource.h"
#include "Torvane/session/AppSession.h"
#include "Torvane/session/router/RouterServices.h"
#include "platform/loginitem/LoginItem.h"
#include "platform/workspace/Workspace.h"
#include "tests/Torvane/identity/FakeProvider.h"
#include "tests/Torvane/identity/TestSupport.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QTimer>
#include <boost/json.hpp>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace boost::json {
// Readable objects in test failures.
inline void PrintTo(const object& value, std::ostream* out) {
    *out << serialize(value);
}
} // namespace boost::json

namespace torvane::session::testing {

// The identity provider's token service: refreshes the stored user's ID token, answering on a
// later turn of the event loop like the network, or only when released.
class FakeTokenService final : public identity::HttpTransport {
public:
    void post(const std::string& url, std::string, const Headers&, Done done) override {
        requests.push_back(url);
        if (holdReplies) {
            held.push_back(std::move(done));
            return;
        }
        reply(std::move(done));
    }
    void releaseHeld() {
        for (auto& done : std::exchange(held, {})) {
            reply(std::move(done));
        }
    }

    std::string user = "u1";
    bool access = true;
    bool holdReplies = false;
    std::vector<std::string> requests;
    std::vector<Done> held;

private:
    void reply(Done done) {
        const std::string answer = boost::json::serialize(boost::json::object{
            {"id_token", identity::test::jwt({{"sub", user}, {"access", access}})},
            {"refresh_token", "refresh-" + user},
            {"expires_in", "3600"},
            {"user_id", user}});
        QTimer::singleShot(0, [done = std::move(done), answer] { done(200, answer); });
    }
};

class SessionHarness {
public:
    static constexpr const char* keychainService = "app.torvane.test";

    explicit SessionHarness(std::filesystem::path sourceDir)
        : sourceDir_(std::move(sourceDir))
        , resources(dir.filePath("resources"))
        , defaults(dir.filePath("defaults.ini"))
        , bundle(resources, QJsonObject{{"CFBundleIdentifier", "app.torvane.Torvane"},
                                        {"CFBundleShortVersionString", "1.2.3"},
                                        {"CFBundleVersion", "42"},
                                        {"TorvaneEnvironment", "development"},
                                        {"TorvaneDataDirectory", "TorvaneTest"},
                                        {"TorvaneKeychainService", keychainService}})
        , analytics(analyticsClient, defaults, clock, scheduler, bundle)
        , browser([this](const QUrl& url) { openInBrowser(url); }) {
        QDir().mkpath(resources);
        write(QDir(resources).filePath(".env.client"), "DATA_API_BASE_URL=http://127.0.0.1:8001\n"
                                                       "LITELLM_BASE_URL=http://127.0.0.1:4000\n"
                                                       "OBSERVER_GEMINI_ENRICHMENT=1\n");
        write(QDir(resources).filePath("GoogleService-Info.json"),
              R"({"API_KEY":"the-api-key","PROJECT_ID":"torvane-test","GOOGLE_APP_ID":"1:2:3",
                  "CLIENT_ID":"123.apps.example.com","BUNDLE_ID":"app.torvane.Torvane",
                  "AUTH_URI":"http://127.0.0.1:9/auth","TOKEN_URI":"http://127.0.0.1:9/token",
                  "IDENTITY_TOOLKIT_URI":"http://127.0.0.1:9",
                  "SECURE_TOKEN_URI":"http://127.0.0.1:9"})");
        applicationSupport = dir.filePath("support");
        processEnvironment = {
            {"PATH", std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin"},
            {"POSTHOG_API_KEY", "test-key"},
            {"TORVANE_RUNTIME_JOURNAL", journalPath()},
        };
        timers = std::make_shared<runtime::ManualTimerSource>();
    }

    // The host's script for the next launches (its format: the stand-in's main.js).
    void writeScenario(const std::string& json) {
        write(QString::fromStdString(scenarioPath()), json.c_str());
        processEnvironment["TORVANE_RUNTIME_SCENARIO"] = scenarioPath();
    }

    // Signs in against `provider` for real: the identity service reaches it over HTTP, and the
    // browser follows its redirect back to the app, as a user who signs in would.
    void useProvider(identity::test::FakeProvider& provider) {
        const std::string url = provider.server.url().toStdString();
        write(QDir(resources).filePath("GoogleService-Info.json"),
              boost::json::serialize(boost::json::object{{"API_KEY", "the-api-key"},
                                                         {"PROJECT_ID", "torvane-test"},
                                                         {"GOOGLE_APP_ID", "1:2:3"},
                                                         {"CLIENT_ID", "123.apps.example.com"},
                                                         {"BUNDLE_ID", "app.torvane.Torvane"},
                                                         {"AUTH_URI", url + "/o/oauth2/v2/auth"},
                                                         {"TOKEN_URI", url + "/token"},
                                                         {"IDENTITY_TOOLKIT_URI", url},
                                                         {"SECURE_TOKEN_URI", url}})
                  .c_str());
        transport = &identity::PostHogClient::networkTransport();
        followBrowser = true;
    }

    // A user signed in by an earlier run of the app, as the identity provider's client keeps it.
    void storeSignIn(const std::string& user, bool access) {
        tokens.user = user;
        tokens.access = access;
        keychain.put(keychainService, identity::FirebaseAuthClient::keychainAccount,
                     QByteArray::fromStdString(boost::json::serialize(
                         boost::json::object{{"uid", user}, {"refreshToken", "refresh-" + user}})));
    }

    AppSession::Dependencies dependencies() {
        AppSession::Dependencies d;
        d.analytics = &analytics;
        d.defaults = &defaults;
        d.environment = sessionEnvironment;
        d.loadConfiguration = [this] {
            identity::AppConfiguration::Sources sources;
            sources.bundle = bundle;
            sources.processEnvironment = processEnvironment;
            sources.applicationSupport = applicationSupport;
            sources.clock = &clock;
            return identity::AppConfiguration::load(sources);
        };
        d.loadDevice = [this] {
            return identity::DeviceIdentityStore::loadOrCreate(
                identity::KeychainStore(keychain, bundle), QStringLiteral("test-machine.local"));
        };
        d.hostLocations.applicationFolder = sourceDir_;
        d.hostLocations.workingDirectory = sourceDir_;
        d.makeIdentity = [this] {
            identity::IdentityService::Dependencies i;
            i.bundle = bundle;
            i.keychain = identity::KeychainStore(keychain, bundle);
            i.transport = transport;
            i.clock = &clock;
            i.analytics = &analytics;
            i.browser = &browser;
            i.environment = sessionEnvironment;
            ++identitiesMade;
            return std::make_unique<identity::IdentityService>(std::move(i));
        };
        d.timers = timers;
        if (inSituDesktop) {
            d.inSituDesktop = inSituDesktop;
        }
        if (continuous) {
            d.continuousTimers = continuous;
        }
        d.clock = &clock;
        d.loginItem = &loginItem;
        d.packaged = packaged;
        auto network = std::make_unique<runtime::ScriptedNetworkPathMonitor>();
        networkPath = network.get();
        d.networkPath = std::move(network);
        d.platformServices = [this] {
            auto services = runtime::RouterServices::current();
            services.keychain = std::make_unique<identity::KeychainStore>(keychain, bundle);
            if (makeWorkspace) {
                services.workspace = makeWorkspace();
            }
            if (permissionChecks) {
                services.capture.permissions = permissionChecks;
            }
            return services;
        };
        return d;
    }

    std::unique_ptr<AppSession> makeSession() {
        return std::make_unique<AppSession>(dependencies());
    }

    std::string journalPath() const { return dir.filePath("journal").toStdString(); }
    std::string scenarioPath() const { return dir.filePath("scenario.json").toStdString(); }
    // The host's journal, one entry a line.
    std::vector<std::string> journal() const {
        std::vector<std::string> lines;
        std::ifstream in(journalPath());
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
        }
        return lines;
    }
    std::size_t journalCount(const std::string& entry) const {
        std::size_t n = 0;
        for (const auto& line : journal()) {
            n += line == entry ? 1 : 0;
        }
        return n;
    }

    // The analytics events sent so far, with only the named properties kept, in order.
    std::vector<boost::json::object> sent(const std::string& event,
                                          const std::vector<std::string>& keep) const {
        std::vector<boost::json::object> out;
        const auto take = [&](const std::string& name, const identity::Properties& properties) {
            if (name != event) {
                return;
            }
            boost::json::object o;
            for (const auto& k : keep) {
                if (const auto* v = properties.if_contains(k)) {
                    o[k] = *v;
                }
            }
            out.push_back(std::move(o));
        };
        // Events wait in analytics until it is configured, then go to the client in order.
        for (const auto& p : analytics.pending()) {
            take(p.event, p.properties);
        }
        for (const auto& c : analyticsClient.captured) {
            take(c.event, c.properties);
        }
        return out;
    }
    // The start-up phases reported so far: "phase status", in order.
    std::vector<std::string> phases(const std::string& workflow = "start") const {
        std::vector<std::string> out;
        for (const auto& o : sent("workflow_phase", {"workflow", "phase", "status"})) {
            if (o.at("workflow").as_string() == workflow) {
                out.push_back(std::string(o.at("phase").as_string()) + " " +
                              std::string(o.at("status").as_string()));
            }
        }
        return out;
    }

    QTemporaryDir dir;

private:
    void openInBrowser(const QUrl& url) {
        browserOpened.push_back(url);
        if (!followBrowser) {
            return;
        }
        if (!network_) {
            network_ = std::make_unique<QNetworkAccessManager>();
        }
        QNetworkReply* reply = network_->get(QNetworkRequest(url));
        QObject::connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
    }

    static void write(const QString& path, const char* text) {
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(text);
    }

    std::filesystem::path sourceDir_;
    std::unique_ptr<QNetworkAccessManager> network_; // made once the application exists

public:
    QString resources;
    QString applicationSupport;
    identity::UserDefaults defaults;
    platform::AppBundle bundle;
    identity::test::FakeAnalyticsClient analyticsClient;
    identity::test::ManualClock clock;
    identity::test::ManualScheduler scheduler;
    identity::NativeAnalytics analytics;
    identity::InMemoryKeychain keychain;
    FakeTokenService tokens;
    // Where the identity service's HTTP requests go: the token service, or a real provider.
    identity::HttpTransport* transport = &tokens;
    std::vector<QUrl> browserOpened;
    // The browser loads each page it is asked to open (and follows the provider's redirect).
    bool followBrowser = false;
    identity::BrowserSignInClient browser;
    std::shared_ptr<runtime::ManualTimerSource> timers;
    // The continuous clock's waits when a test moves them by hand; real ones when none is set.
    std::shared_ptr<runtime::ManualTimerSource> continuous;
    // The desktop's workspace for the session's router; none: this process's.
    std::function<std::unique_ptr<platform::workspace::Workspace>()> makeWorkspace;
    // The desktop the session's in-situ readers work with; none: the desktop's own.
    std::function<insitu::InSituDesktop()> inSituDesktop;
    // What the session's permissions model reads; none: this process's desktop.
    platform::permissions::PermissionChecks* permissionChecks = nullptr;
    runtime::ScriptedNetworkPathMonitor* networkPath = nullptr;
    platform::SimulatedLoginItem loginItem;
    bool packaged = false;
    // The environment the configuration is read from (and the host receives).
    std::map<std::string, std::string> processEnvironment;
    // The session's own view of the process environment.
    std::map<std::string, std::string> sessionEnvironment;
    int identitiesMade = 0;
};

} // namespace torvane::session::testing

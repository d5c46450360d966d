// The checkout's stand-in analytics service (client/local-analytics), started as the run command
// starts it: it answers the app's own analytics client, which carries the run's token as its
// key, and nobody else (another local user, a web page posting to this machine), and what it
// prints of an event cannot make lines of its own in the run's output.
#include "Torvane/core/UserDefaults.h"
#include "Torvane/identity/PostHogClient.h"
#include "tests/Torvane/identity/LoopbackHttpServer.h"
#include "tests/Torvane/identity/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace torvane::identity;
using namespace torvane::identity::test;

namespace {

QString sourcePath(const QString& relative) {
    const char* root = std::getenv("TORVANE_SOURCE_DIR");
    return QDir(QString::fromLocal8Bit(root ? root : ".")).filePath(relative);
}

const QByteArray runToken = "a-run-token-made-of-32-characters-or-more";

// The stand-in as the run command runs it, the token in its environment.
class StandIn {
public:
    ~StandIn() { stop(); }

    // Starts it and waits for its address; false when it ended first.
    bool start(const std::optional<QByteArray>& token = runToken) {
        process_.setProcessChannelMode(QProcess::SeparateChannels);
        auto environment = QProcessEnvironment::systemEnvironment();
        if (token) {
            environment.insert("TORVANE_LOCAL_ANALYTICS_TOKEN", QString::fromLatin1(*token));
        }
        process_.setProcessEnvironment(environment);
        process_.start("node",
                       {sourcePath("client/local-analytics/main.js"), "--address", addressFile()});
        waitUntil([&] {
            return QFile::exists(addressFile()) || process_.state() == QProcess::NotRunning;
        });
        return QFile::exists(addressFile());
    }
    void stop() {
        if (process_.state() != QProcess::NotRunning) {
            process_.terminate();
            EXPECT_TRUE(process_.waitForFinished(10000));
            EXPECT_EQ(process_.exitCode(), 0);
        }
    }
    QString address() const {
        QFile file(addressFile());
        file.open(QIODevice::ReadOnly);
        return QString::fromLatin1(file.readLine()).trimmed();
    }
    // What it printed so far, line by line.
    QStringList lines() {
        printed_ += process_.readAllStandardOutput();
        return QString::fromUtf8(printed_).split('\n', Qt::SkipEmptyParts);
    }
    QProcess& process() { return process_; }

private:
    QString addressFile() const { return dir_.filePath("address"); }

    QTemporaryDir dir_;
    QProcess process_;
    QByteArray printed_;
};

struct Sent {
    int status = 0;
    QJsonObject json;
};

// One POST as a stranger or a web page would make it.
Sent post(const QString& url, const QByteArray& body,
          const std::optional<QByteArray>& origin = std::nullopt) {
    QNetworkAccessManager network;
    QNetworkRequest request{QUrl(url)};
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    if (origin) {
        request.setRawHeader("Origin", *origin);
    }
    auto* reply = network.post(request, body);
    waitUntil([&] { return reply->isFinished(); });
    Sent out{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
             QJsonDocument::fromJson(reply->readAll()).object()};
    reply->deleteLater();
    return out;
}

QByteArray batch(const QByteArray& key, const QJsonArray& events) {
    QJsonObject body{{"batch", events}};
    if (!key.isNull()) {
        body.insert("api_key", QString::fromLatin1(key));
    }
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

QJsonObject event(const QString& name, const QJsonObject& properties = {}) {
    return {{"event", name}, {"properties", properties}};
}

} // namespace

TEST(LocalAnalytics, StartsOnlyWithTheRunsToken) {
    for (const auto& token : {std::optional<QByteArray>(), std::optional<QByteArray>("short")}) {
        StandIn standIn;
        EXPECT_FALSE(standIn.start(token));
        EXPECT_EQ(standIn.process().exitCode(), 2);
        EXPECT_TRUE(standIn.process().readAllStandardError().contains(
            "TORVANE_LOCAL_ANALYTICS_TOKEN must hold the run's token"));
    }
}

TEST(LocalAnalytics, AnswersOnlyRequestsWithTheRunsTokenAndNoneFromAWebPage) {
    StandIn standIn;
    ASSERT_TRUE(standIn.start());
    const QString base = standIn.address();
    struct Case {
        const char* what;
        QString path;
        QByteArray body;
        std::optional<QByteArray> origin;
        int status;
    };
    const auto events = QJsonArray{event("home_loaded")};
    for (const Case& c : {
             Case{"a batch with the token", "/batch/", batch(runToken, events), {}, 200},
             Case{"the flags with the token", "/decide/", batch(runToken, {}), {}, 200},
             Case{"a batch without it", "/batch/", batch({}, events), {}, 401},
             Case{"a batch with another key", "/batch/", batch("local-stand-in", events), {}, 401},
             Case{"the flags without it", "/decide/", batch({}, {}), {}, 401},
             Case{"a batch that is not JSON", "/batch/", "{", {}, 400},
             // A page the user opened knows no token, and what it posts carries its origin;
             // even one that learnt the token is refused.
             Case{"a page's batch", "/batch/", batch({}, events), "https://example.com", 403},
             Case{"a page's batch with the token", "/batch/", batch(runToken, events),
                  "https://example.com", 403},
             Case{"an opaque origin", "/batch/", batch(runToken, events), "null", 403},
         }) {
        EXPECT_EQ(post(base + c.path, c.body, c.origin).status, c.status) << c.what;
    }
    // Only the one event that came with the token was printed.
    waitUntil([&] { return standIn.lines().size() >= 2; }, 2000);
    EXPECT_EQ(standIn.lines(), (QStringList{"[local-analytics] listening on " + base,
                                            "[local-analytics] \"home_loaded\""}));
    // The token stays off the command line, which every local user can read.
    QFile commandLine(QStringLiteral("/proc/%1/cmdline").arg(standIn.process().processId()));
    ASSERT_TRUE(commandLine.open(QIODevice::ReadOnly));
    EXPECT_FALSE(commandLine.readAll().contains(runToken));
}

TEST(LocalAnalytics, PrintsWhatAnEventCarriesEscapedOnALineOfItsOwn) {
    StandIn standIn;
    ASSERT_TRUE(standIn.start());
    const QString base = standIn.address();
    const QJsonArray events{
        event("feedback_submitted",
              {{"trigger", "menu\n[local-analytics] \"survey sent\" (trigger forged)"},
               {"category", QString::fromUtf8("\x1b[2Jbug\r\u0085\u2028")},
               {"description", "what the user wrote stays unprinted"}}),
        event("name\nwith a line break"),
        event("survey sent", {{"trigger", 7}}),
    };
    ASSERT_EQ(post(base + "/batch/", batch(runToken, events)).status, 200);
    waitUntil([&] { return standIn.lines().size() >= 4; }, 2000);
    EXPECT_EQ(
        standIn.lines(),
        (QStringList{
            "[local-analytics] listening on " + base,
            R"x([local-analytics] "feedback_submitted" (trigger "menu\n[local-analytics] \"survey sent\" (trigger forged)", category "\u001b[2Jbug\r\u0085\u2028"))x",
            R"([local-analytics] "name\nwith a line break")",
            R"([local-analytics] "survey sent" (trigger "7", category none))",
        }));
}

TEST(LocalAnalytics, TheAppsAnalyticsClientReachesItWithTheRunsTokenAsItsKey) {
    StandIn standIn;
    ASSERT_TRUE(standIn.start());
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath("defaults.ini"));
    ManualClock clock;
    ManualScheduler scheduler;
    PostHogClient client(PostHogClient::networkTransport(), defaults, clock, scheduler);
    AnalyticsClientConfiguration configuration;
    // What the run command gives the app: the token as the key, the stand-in as the host.
    configuration.apiKey = runToken.toStdString();
    configuration.host = standIn.address().toStdString();
    client.setup(configuration);
    client.capture("feedback_submitted", {{"trigger", "menu_bar"}, {"category", "bug"}});
    client.flush();
    EXPECT_TRUE(waitUntil([&] { return client.queued() == 0 && !client.uploading(); }));
    waitUntil([&] { return standIn.lines().size() >= 2; }, 2000);
    EXPECT_TRUE(standIn.lines().contains(
        R"([local-analytics] "feedback_submitted" (trigger "menu_bar", category "bug"))"))
        << standIn.lines().join('\n').toStdString();
}

#include "Torvane/identity/PostHogClient.h"

#include "Torvane/identity/NativeAnalytics.h"
#include "tests/Torvane/identity/LoopbackHttpServer.h"
#include "tests/Torvane/identity/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtGlobal>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

using namespace torvane::identity;
using namespace torvane::identity::test;
namespace json = boost::json;

namespace {

class PostHogClientTest : public ::testing::Test {
protected:
    PostHogClientTest()
        : defaults(dir.filePath("defaults.ini"))
        , client(PostHogClient::networkTransport(), defaults, clock, scheduler)
        , analytics(client, defaults, clock, scheduler, {}) {}

    void configure() {
        analytics.configure(
            {{"POSTHOG_API_KEY", "phc_key"}, {"POSTHOG_HOST", server.url().toStdString() + "/"}},
            "device-1");
    }

    json::object body(std::size_t i) const {
        return json::parse(server.requests.at(i).body.toStdString()).as_object();
    }

    LoopbackHttpServer server;
    QTemporaryDir dir;
    ManualClock clock;
    ManualScheduler scheduler;
    UserDefaults defaults;
    PostHogClient client;
    NativeAnalytics analytics;
};

} // namespace

TEST_F(PostHogClientTest, UploadsSanitisedEventsInOneBatch) {
    analytics.capture("queued_before_setup", {{"count", 1}, {"email", "a@b.c"}});
    configure();
    analytics.capture("home_opened", {{"surface", "home"}, {"token", "secret-token"}});
    analytics.flush();
    ASSERT_TRUE(server.waitForRequests(1));
    EXPECT_EQ(server.requests[0].method, "POST");
    EXPECT_EQ(server.requests[0].target, "/batch/");
    const auto b = body(0);
    EXPECT_EQ(b.at("api_key"), "phc_key");
    const auto& batch = b.at("batch").as_array();
    ASSERT_EQ(batch.size(), 4u); // the queued event, app_first_observed, app_launched, home_opened
    EXPECT_EQ(batch[0].at("event"), "queued_before_setup");
    EXPECT_EQ(batch[3].at("event"), "home_opened");
    const auto& props = batch[3].at("properties").as_object();
    EXPECT_EQ(props.at("surface"), "home");
    EXPECT_EQ(props.at("component"), "native");
    EXPECT_EQ(props.at("deviceId"), "device-1");
    EXPECT_EQ(props.at("$lib"), "torvane-native");
    EXPECT_EQ(props.at("consentSource"), "account_snapshot");
    EXPECT_FALSE(props.contains("token"));
    EXPECT_FALSE(batch[0].at("properties").as_object().contains("email"));
    EXPECT_EQ(batch[3].at("distinct_id"), json::value(client.distinctID()));
    EXPECT_TRUE(batch[3].at("timestamp").as_string().ends_with("Z"));
    ASSERT_TRUE(waitUntil([&] { return !client.uploading(); }));
    EXPECT_EQ(client.queued(), 0u);
}

TEST_F(PostHogClientTest, KeepsEventsWhenTheServiceFailsAndSendsThemLater) {
    configure();
    server.answer = [](const auto&) {
        return std::optional<LoopbackHttpServer::Answer>({503, "{}"});
    };
    analytics.flush();
    ASSERT_TRUE(server.waitForRequests(1));
    // The reply reaches the client and puts the batch back.
    ASSERT_TRUE(waitUntil([&] { return client.queued() > 0; }));
    EXPECT_EQ(client.queued(), 2u);
    server.answer = [](const auto&) {
        return std::optional<LoopbackHttpServer::Answer>({200, "{}"});
    };
    scheduler.fireAfter(PostHogClient::flushInterval); // the timed flush, armed again
    ASSERT_TRUE(server.waitForRequests(2));
    EXPECT_EQ(body(1).at("batch").as_array().size(), 2u);
    ASSERT_TRUE(waitUntil([&] { return !client.uploading(); }));
    EXPECT_EQ(client.queued(), 0u);
}

TEST_F(PostHogClientTest, FlushesOnItsOwnAtTwentyEvents) {
    configure();
    for (int i = 0; i < 18; ++i) {
        analytics.capture("e", {{"count", i}});
    }
    ASSERT_TRUE(server.waitForRequests(1));
    EXPECT_EQ(body(0).at("batch").as_array().size(), 20u);
}

TEST_F(PostHogClientTest, IdentifiesWithPersonPropertiesAndResets) {
    configure();
    const std::string anonymous = client.distinctID();
    analytics.identify(std::string("user-1"), std::string("a@b.c"), std::nullopt,
                       TimePoint(std::chrono::seconds(1'714'564'800)));
    analytics.flush();
    ASSERT_TRUE(server.waitForRequests(1));
    const auto sent = body(0);
    const auto& identify = sent.at("batch").as_array().back();
    EXPECT_EQ(identify.at("event"), "$identify");
    EXPECT_EQ(identify.at("distinct_id"), "user-1");
    const auto& props = identify.at("properties").as_object();
    EXPECT_EQ(props.at("$anon_distinct_id"), json::value(anonymous));
    EXPECT_EQ(props.at("$set"), (json::object{{"email", "a@b.c"}}));
    EXPECT_EQ(props.at("$set_once"), (json::object{{"accountCreatedAt", "2024-05-01T12:00:00Z"}}));
    EXPECT_EQ(defaults.string("analytics.distinctID"), "user-1");

    analytics.identify(std::nullopt);
    EXPECT_NE(client.distinctID(), "user-1");
    EXPECT_EQ(client.distinctID(), client.anonymousID());
}

TEST_F(PostHogClientTest, ReloadsFeatureFlagsAndNotifies) {
    configure();
    int deliveries = 0;
    std::vector<bool> changes;
    client.onFeatureFlagsReceived([&] { ++deliveries; });
    analytics.onFlagChange("torvane-version", [&](bool c) { changes.push_back(c); });
    server.answer = [](const LoopbackHttpServer::Request& r) {
        if (r.target.startsWith("/decide/")) {
            return std::optional<LoopbackHttpServer::Answer>(
                {200, R"({"featureFlags":{"torvane-version":"b","plain":true}})"});
        }
        return std::optional<LoopbackHttpServer::Answer>({200, "{}"});
    };
    analytics.reloadFlags();
    ASSERT_TRUE(server.waitForRequests(1));
    EXPECT_EQ(server.requests[0].target, "/decide/?v=3");
    EXPECT_EQ(body(0).at("api_key"), "phc_key");
    ASSERT_TRUE(waitUntil([&] { return deliveries > 0; }));
    EXPECT_EQ(deliveries, 1);
    EXPECT_TRUE(changes.empty());
    const auto result = client.featureFlagResult("torvane-version");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->variant, "b");
    EXPECT_TRUE(client.featureFlagResult("plain")->enabled);
    EXPECT_FALSE(client.featureFlagResult("plain")->variant);
    EXPECT_FALSE(client.featureFlagResult("absent"));
}

TEST(PostHogClientCrashes, SendsThePreviousRunsCrashAfterSetup) {
    LoopbackHttpServer server;
    QTemporaryDir dir;
    const QString report = dir.filePath("last-crash");
    QFile f(report);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("signal 6\nframe 0x00000000000011aa\nmaps\n"
            "0000000000001000-0000000000002000 r-xp 00000000 08:01 42 /opt/torvane/bin/Torvane\n");
    f.close();
    ManualClock clock;
    ManualScheduler scheduler;
    UserDefaults defaults(dir.filePath("d.ini"));
    PostHogClient client(PostHogClient::networkTransport(), defaults, clock, scheduler, report);
    NativeAnalytics analytics(client, defaults, clock, scheduler, {});
    analytics.configure({{"POSTHOG_API_KEY", "k"}, {"POSTHOG_HOST", server.url().toStdString()}},
                        "d");
    analytics.flush();
    ASSERT_TRUE(server.waitForRequests(1));
    const auto body = json::parse(server.requests[0].body.toStdString()).as_object();
    const auto& crash = body.at("batch").as_array().at(0);
    EXPECT_EQ(crash.at("event"), "$exception");
    const auto& entry = crash.at("properties").at("$exception_list").as_array().at(0);
    EXPECT_EQ(entry.at("type"), "NativeCrash");
    EXPECT_EQ(entry.at("stacktrace").at("frames").as_array().at(0),
              (json::object{{"instruction_addr", "0x00000000000011aa"},
                            {"image_addr", "0x0000000000001000"},
                            {"in_app", true},
                            {"filename", "Torvane"}}));
    EXPECT_FALSE(QFile::exists(report));
    ASSERT_TRUE(waitUntil([&] { return !client.uploading(); }));
}

namespace {

// Holds each upload until the test answers it.
class HeldTransport final : public HttpTransport {
public:
    void post(const std::string&, std::string body, const Headers&, Done done) override {
        bodies.push_back(std::move(body));
        pending.push_back(std::move(done));
    }
    void answer(int status) {
        auto done = std::move(pending.front());
        pending.erase(pending.begin());
        done(status, "{}");
    }
    std::vector<std::string> bodies;
    std::vector<std::function<void(int, const std::string&)>> pending;
};

std::vector<std::string> analyticsLog;

void keepAnalyticsLog(QtMsgType, const QMessageLogContext& context, const QString& message) {
    if (QByteArray(context.category) == "torvane.analytics") {
        analyticsLog.push_back(message.toStdString());
    }
}

} // namespace

TEST(PostHogClientQueue, AFailedUploadSaysHowManyEventsItKeptAndHowManyItDropped) {
    QTemporaryDir dir;
    HeldTransport transport;
    ManualClock clock;
    ManualScheduler scheduler;
    UserDefaults defaults(dir.filePath("d.ini"));
    PostHogClient client(transport, defaults, clock, scheduler);
    AnalyticsClientConfiguration configuration;
    configuration.apiKey = "k";
    configuration.host = "https://analytics.example";
    client.setup(std::move(configuration));
    analyticsLog.clear();
    qInstallMessageHandler(keepAnalyticsLog);

    // A batch fails while the queue has room for it: all of it is kept.
    for (std::size_t i = 0; i < PostHogClient::flushAt; ++i) {
        client.capture("e", {});
    }
    ASSERT_EQ(transport.pending.size(), 1u);
    transport.answer(503);
    EXPECT_EQ(client.queued(), PostHogClient::flushAt);
    // The next one fails after the queue has filled up meanwhile: the oldest of it, which no
    // longer fits, are dropped, and the log says so.
    client.flush();
    ASSERT_EQ(transport.pending.size(), 1u);
    constexpr std::size_t roomLeft = 5;
    while (client.queued() < PostHogClient::queueLimit - roomLeft) {
        client.capture("later", {});
    }
    transport.answer(500);
    EXPECT_EQ(client.queued(), PostHogClient::queueLimit);
    qInstallMessageHandler(nullptr);
    EXPECT_EQ(analyticsLog,
              (std::vector<std::string>{"[analytics] upload failed (HTTP 503); kept 20 events",
                                        "[analytics] upload failed (HTTP 500); kept 5 events, "
                                        "dropped 15: the queue is full"}));
}

namespace {

enum class Step {
    capture,
    captureABatch,
    flush,
    timePasses,
    uploadSucceeds,
    uploadFails,
    uploadRefused
};

struct Expect {
    Step step;
    std::size_t uploads;    // uploads asked for so far
    std::size_t timedFlush; // timed flushes waiting
    std::size_t queued;
};

struct TimedFlushCase {
    const char* name;
    std::vector<Expect> steps;
};

} // namespace

TEST(PostHogClientQueue, TheTimedFlushWaitsOnlyWhileSomethingIsQueued) {
    using enum Step;
    const std::vector<TimedFlushCase> cases{
        {"nothing queued", {}},
        {"an event still queued when the client goes", {{capture, 0, 1, 1}}},
        {"an event is sent when the interval has passed",
         {{capture, 0, 1, 1},
          {capture, 0, 1, 2},
          {timePasses, 1, 0, 0},
          {uploadSucceeds, 1, 0, 0}}},
        {"a failed upload is tried again an interval later",
         {{capture, 0, 1, 1},
          {timePasses, 1, 0, 0},
          {uploadFails, 1, 1, 1},
          {timePasses, 2, 0, 0},
          {uploadSucceeds, 2, 0, 0}}},
        {"a refused upload is dropped and leaves nothing to wait for",
         {{capture, 0, 1, 1}, {timePasses, 1, 0, 0}, {uploadRefused, 1, 0, 0}}},
        {"a full batch goes at once and calls the timed flush off",
         {{captureABatch, 1, 0, 0}, {uploadSucceeds, 1, 0, 0}}},
        {"a flush that takes everything calls the timed one off",
         {{capture, 0, 1, 1}, {flush, 1, 0, 0}, {uploadSucceeds, 1, 0, 0}}},
        {"events queued during an upload wait for the next interval",
         {{capture, 0, 1, 1},
          {flush, 1, 0, 0},
          {capture, 1, 1, 1},
          {timePasses, 1, 1, 1}, // the upload is still under way: nothing more is sent yet
          {uploadSucceeds, 1, 1, 1},
          {timePasses, 2, 0, 0},
          {uploadSucceeds, 2, 0, 0}}},
        {"a failed upload comes back beside events queued meanwhile",
         {{capture, 0, 1, 1},
          {timePasses, 1, 0, 0},
          {capture, 1, 1, 1},
          {uploadFails, 1, 1, 2},
          {timePasses, 2, 0, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        HeldTransport transport;
        ManualClock clock;
        ManualScheduler scheduler;
        UserDefaults defaults(dir.filePath("d.ini"));
        auto client = std::make_unique<PostHogClient>(transport, defaults, clock, scheduler);
        AnalyticsClientConfiguration configuration;
        configuration.apiKey = "k";
        configuration.host = "https://analytics.example";
        client->setup(std::move(configuration));
        EXPECT_TRUE(scheduler.tasks.empty());
        EXPECT_TRUE(scheduler.once.empty());
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE(i);
            const auto& s = c.steps[i];
            switch (s.step) {
            case capture:
                client->capture("e", {});
                break;
            case captureABatch:
                for (std::size_t n = 0; n < PostHogClient::flushAt; ++n) {
                    client->capture("e", {});
                }
                break;
            case flush:
                client->flush();
                break;
            case timePasses:
                scheduler.fireAfter(PostHogClient::flushInterval);
                break;
            case uploadSucceeds:
                transport.answer(200);
                break;
            case uploadFails:
                transport.answer(503);
                break;
            case uploadRefused:
                transport.answer(400);
                break;
            }
            EXPECT_EQ(transport.bodies.size(), s.uploads);
            EXPECT_EQ(scheduler.waiting(PostHogClient::flushInterval), s.timedFlush);
            EXPECT_EQ(scheduler.once.size(), s.timedFlush); // and nothing else waits
            EXPECT_EQ(client->queued(), s.queued);
        }
        // A client that goes leaves no flush behind that would reach it.
        client.reset();
        EXPECT_TRUE(scheduler.once.empty());
        EXPECT_TRUE(scheduler.tasks.empty());
    }
}

// The runtime link's calls traced by product analytics, against the stand-in host.

#include "Torvane/runtime/bridge/RuntimeAnalytics.h"

#include "RuntimeTestSupport.h"
#include "Torvane/runtime/RuntimeCalls.h"
#include "tests/Torvane/identity/TestSupport.h"

#include <QTemporaryDir>
#include <filesystem>
#include <gtest/gtest.h>
#include <stdlib.h>

using namespace torvane::runtime;
using namespace torvane::runtime::testing;
using namespace std::chrono_literals;
namespace identity = torvane::identity;

namespace {


class RuntimeAnalyticsTest : public ::testing::Test {
protected:
    RuntimeAnalyticsTest()
        : defaults(dir.filePath("d.ini"))
        , analytics(analyticsClient, defaults, clock, scheduler, {}) {}

    void SetUp() override {
        app();
        timers = std::make_shared<ManualTimerSource>();
        client = std::make_unique<RuntimeClient>(timers);
        connectAnalytics(*client, analytics);
        client->start(standInHost(sourceDir));
    }
    void TearDown() override { stopHostCleanly(*client); }

    // Events are kept unfolded before configuration.
    std::vector<identity::NativeAnalytics::Pending> events(const std::string& name) const {
        std::vector<identity::NativeAnalytics::Pending> out;
        for (const auto& p : analytics.pending()) {
            if (p.event == name) {
                out.push_back(p);
            }
        }
        return out;
    }

    QTemporaryDir dir;
    identity::test::ManualClock clock;
    identity::test::ManualScheduler scheduler;
    identity::test::FakeAnalyticsClient analyticsClient;
    identity::UserDefaults defaults;
    identity::NativeAnalytics analytics;
    std::shared_ptr<ManualTimerSource> timers;
    std::unique_ptr<RuntimeClient> client;
};

} // namespace

TEST_F(RuntimeAnalyticsTest, CallsAreTracedUnderTheActionThatMadeThem) {
    std::shared_ptr<Outcome<void>> marked;
    std::shared_ptr<Outcome<void>> unanswered;
    analytics.action("chat.markRead", "home", {}, [&] {
        marked = watch(RuntimeCalls::chatSnapshot(*client));
        unanswered = watch(client->call(
            "test.run", JSONValue::object({{"actions", JSONValue::parse(R"([{"hold":true}])")}}),
            5s));
    });
    ASSERT_TRUE(spinUntil([&] { return marked->done; }));
    EXPECT_FALSE(marked->error) << marked->errorText();
    timers->advance(5s);
    ASSERT_TRUE(spinUntil([&] { return unanswered->done; }));
    // Still the link's own error with its text for the caller.
    EXPECT_EQ(unanswered->errorText(), "The local runtime did not respond in time.");
    try {
        std::rethrow_exception(unanswered->error);
    } catch (const RuntimeClientError& e) {
        EXPECT_EQ(e.errorCase(), RuntimeClientError::Case::requestTimedOut);
    }

    const auto action = events("ui_action");
    ASSERT_EQ(action.size(), 1u);
    const auto interaction = action[0].properties.at("interactionId");
    const auto responses = events("ui_action_response");
    ASSERT_EQ(responses.size(), 2u);
    EXPECT_EQ(responses[0].properties.at("interactionId"), interaction);
    EXPECT_EQ(responses[0].properties.at("method"), "chat.snapshot");
    EXPECT_EQ(responses[0].properties.at("status"), "succeeded");
    EXPECT_EQ(responses[1].properties.at("interactionId"), interaction);
    EXPECT_EQ(responses[1].properties.at("status"), "failed");
    const auto failed = events("runtime_call_failed");
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0].properties.at("method"), "test.run");
    EXPECT_EQ(failed[0].properties.at("errorType"), "requestTimedOut");
}

TEST_F(RuntimeAnalyticsTest, AnExitIsReportedAndFailsThePendingCallByName) {
    auto out = await(client->call(
        "test.run", JSONValue::object({{"actions", JSONValue::parse(R"([{"exit":15}])")}})));
    // The output ends before the exit is seen: the pending call fails as the link ends.
    EXPECT_EQ(out.errorText(), "The local runtime is not running.");
    ASSERT_TRUE(spinUntil([&] { return !events("runtime_exited").empty(); }));
    EXPECT_EQ(events("runtime_exited")[0].properties.at("status"), 15);
    const auto failed = events("runtime_call_failed");
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0].properties.at("errorType"), "notRunning");
}

TEST(RuntimeVersionsForAnalytics, CarriesEveryMemberAnalyticsReads) {
    namespace contracts = torvane::contracts;
    const auto read = contracts::decode<contracts::VersionsStatus>(boost::json::parse(
        R"({"version":"v3","source":"assigned","arm":"b","revision":4,
            "flags":{"justInTimeShows":"window"},"assigned":{"syncedAt":"2026-01-01T00:00:00Z"}})"));
    EXPECT_EQ(read.version, "v3");
    EXPECT_EQ(read.arm, "b");
    EXPECT_EQ(read.revision, 4);
    ASSERT_TRUE(read.flags);
    EXPECT_EQ(*read.flags, contracts::VersionFlags{contracts::JustInTimeShows::window});
    EXPECT_EQ(read.assigned.syncedAt, "2026-01-01T00:00:00Z");
    EXPECT_FALSE(read.assigned.version);
}

#include "Torvane/identity/NativeAnalytics.h"

#include "tests/Torvane/contracts/DecodingFailure.h"
#include "tests/Torvane/identity/TestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace torvane::identity;
using namespace torvane::identity::test;
namespace json = boost::json;
namespace contracts = torvane::contracts;

namespace {

class AnalyticsTest : public ::testing::Test {
protected:
    AnalyticsTest()
        : defaults(dir.filePath("defaults.ini"))
        , analytics(client, defaults, clock, scheduler,
                    torvane::platform::AppBundle(QString("/r"),
                                                 QJsonObject{{"CFBundleVersion", "42"}})) {}

    void configure() {
        analytics.configure({{"POSTHOG_API_KEY", "phc_test"}}, "device-1");
        client.captured.clear();
    }

    QTemporaryDir dir;
    ManualClock clock{1'780'000'000}; // a Wednesday, 20:26:40 UTC
    ManualScheduler scheduler;
    FakeAnalyticsClient client;
    UserDefaults defaults;
    NativeAnalytics analytics;
};

Properties completed(const char* control = "home.open", const char* surface = "home",
                     std::optional<double> ms = std::nullopt) {
    Properties p{{"status", "completed"},
                 {"controlId", control},
                 {"surface", surface},
                 {"interactionId", "i-1"}};
    if (ms) {
        p["durationMs"] = *ms;
    }
    return p;
}

} // namespace

// ---- configuration ----

TEST_F(AnalyticsTest, ConfiguresOnceWithAKey) {
    analytics.configure({}, "d");
    EXPECT_FALSE(analytics.configured());
    analytics.configure({{"POSTHOG_API_KEY", ""}}, "d");
    EXPECT_FALSE(analytics.configured());
    EXPECT_EQ(client.setups, 0);

    analytics.configure({{"POSTHOG_API_KEY", "k"},
                         {"POSTHOG_HOST", "https://eu.example.com"},
                         {"POSTHOG_FEEDBACK_SURVEY_ID", "s-1"}},
                        "device-1");
    EXPECT_TRUE(analytics.configured());
    EXPECT_EQ(client.config.apiKey, "k");
    EXPECT_EQ(client.config.host, "https://eu.example.com");
    EXPECT_FALSE(client.config.captureScreenViews);
    EXPECT_FALSE(client.config.captureApplicationLifecycleEvents);
    EXPECT_TRUE(client.config.captureExceptions);
    EXPECT_EQ(analytics.feedbackSurveyID(), "s-1");
    EXPECT_EQ(client.registered.at("component"), "native");
    EXPECT_EQ(client.registered.at("deviceId"), "device-1");
    EXPECT_EQ(client.registered.at("appBuild"), "42");
    EXPECT_EQ(client.registered.at("appVersion"), "unknown");
    const std::string launch(client.registered.at("launchId").as_string());
    EXPECT_EQ(launch.size(), 36u);
    EXPECT_EQ(launch, QString::fromStdString(launch).toUpper().toStdString());
    ASSERT_EQ(scheduler.tasks.size(), 1u);
    EXPECT_EQ(scheduler.tasks[0].first, std::chrono::seconds(3600));

    analytics.configure({{"POSTHOG_API_KEY", "other"}}, "d");
    EXPECT_EQ(client.setups, 1);
    EXPECT_EQ(client.config.apiKey, "k");
}

TEST_F(AnalyticsTest, DefaultHostIsASettingAndAnEmptyHostIsKept) {
    analytics.configure({{"POSTHOG_API_KEY", "k"}, {"POSTHOG_HOST", ""}}, "d");
    EXPECT_EQ(client.config.host, "");
    FakeAnalyticsClient other;
    NativeAnalytics second(other, defaults, clock, scheduler, {});
    second.configure({{"POSTHOG_API_KEY", "k"}}, "d");
    EXPECT_EQ(other.config.host, NativeAnalytics::defaultHost);
}

TEST_F(AnalyticsTest, QueuesTheFirstHundredEventsBeforeConfiguration) {
    for (int i = 0; i < 150; ++i) {
        analytics.capture("tick", {{"count", i}});
        clock.advance(1);
    }
    EXPECT_EQ(analytics.pending().size(), 100u);
    const TimePoint start = clock.now() - std::chrono::seconds(150);
    analytics.configure({{"POSTHOG_API_KEY", "k"}}, "d");
    ASSERT_EQ(client.captured.size(), 102u);
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(client.captured[i].event, "tick");
        EXPECT_EQ(client.captured[i].properties.at("count"), i);
        EXPECT_EQ(client.captured[i].timestamp, start + std::chrono::seconds(i));
    }
    EXPECT_EQ(client.captured[100].event, "app_first_observed");
    EXPECT_EQ(client.captured[101].event, "app_launched");
    EXPECT_TRUE(analytics.pending().empty());
}

TEST_F(AnalyticsTest, FirstObservedOnlyOnceAnInstallation) {
    analytics.configure({{"POSTHOG_API_KEY", "k"}}, "d");
    EXPECT_EQ(client.named("app_first_observed").size(), 1u);
    FakeAnalyticsClient next;
    NativeAnalytics relaunch(next, defaults, clock, scheduler, {});
    relaunch.configure({{"POSTHOG_API_KEY", "k"}}, "d");
    EXPECT_TRUE(next.named("app_first_observed").empty());
    EXPECT_EQ(next.named("app_launched").size(), 1u);
}

// ---- capture and sanitising ----

TEST_F(AnalyticsTest, CaptureAddsConsentVersionAndFlagsOverCallerValues) {
    configure();
    analytics.setConsent(ResearchConsent{std::nullopt, true, "r7", true});
    analytics.running(std::string("1.4"), std::string("assigned"), std::nullopt,
                      contracts::VersionFlags{contracts::JustInTimeShows::window}, 3);
    analytics.capture("thing_done", {{"dataCollector", false},
                                     {"version", "mine"},
                                     {"durationMs", "12"},
                                     {"email", "a@b.c"},
                                     {"unknown", 1},
                                     {"flag_x", 1}});
    const auto& p = client.captured.at(0).properties;
    EXPECT_EQ(p.at("dataCollector"), true);
    EXPECT_EQ(p.at("trainingEnabled"), true);
    EXPECT_EQ(p.at("researchEnabled"), true);
    EXPECT_EQ(p.at("consentRevision"), "r7");
    EXPECT_EQ(p.at("consentSource"), "account_snapshot");
    EXPECT_EQ(p.at("version"), "1.4");
    EXPECT_EQ(p.at("versionSource"), "assigned");
    EXPECT_FALSE(p.contains("versionArm"));
    EXPECT_EQ(p.at("flag_justInTimeShows"), "window");
    EXPECT_EQ(p.at("durationMs"), "12");
    EXPECT_FALSE(p.contains("email"));
    EXPECT_FALSE(p.contains("unknown"));
    EXPECT_FALSE(p.contains("flag_x"));
}

TEST(Sanitizing, KeepsOnlyPermittedKeysWithTheirTypes) {
    struct Case {
        const char* event;
        const char* key;
        json::value value;
        bool kept;
    };
    const Case cases[] = {
        {"e", "durationMs", 5, true},
        {"e", "durationMs", "5", true},
        {"e", "durationMs", true, true},
        {"e", "durationMs", json::array{1}, false},
        {"e", "durationMs", json::object{}, false},
        {"e", "nothing", "x", false},
        {"e", "email", "a@b.c", false},
        {"e", "dataSharing", true, false},
        {"e", "flag_a", "on", true},
        {"e", "flag_a", 1, false},
        {"permissions_snapshot", "microphone", true, true},
        {"permissions_snapshot", "microphone", "yes", false},
        {"e", "microphone", true, false},
        {"feedback_submitted", "text", "hello", true},
        {"survey sent", "attachedJSON", json::object{{"a", 1}}, true},
        {"survey sent", "attachedJSON", "{}", false},
        {"e", "text", "hello", false},
        {"survey sent", "$survey_questions", json::array{}, true},
        {"survey sent", "$survey_response", "r", true},
        {"survey sent", "$survey_response", json::array{}, false},
        {"e", "$survey_response", "r", false},
        {"e", "$lib", "x", true},
        {"e", "$set_once", "x", false}, // only a person map survives under this key
    };
    for (const auto& c : cases) {
        const auto out = NativeAnalytics::sanitized(Properties{{c.key, c.value}}, c.event, false);
        EXPECT_EQ(out.contains(c.key), c.kept) << c.event << " " << c.key;
    }
    const auto person = NativeAnalytics::sanitized(
        Properties{{"$set", json::object{{"email", "a@b.c"}, {"name", 3}, {"bogus", "x"}}},
                   {"$set_once", "not a map"}},
        "e", false);
    EXPECT_EQ(person.at("$set"), (json::object{{"email", "a@b.c"}}));
    EXPECT_FALSE(person.contains("$set_once"));
}

TEST(OutgoingHook, RewritesCrashReports) {
    json::object frame{{"lineno", 10},
                       {"colno", 2},
                       {"instruction_addr", "0x1"},
                       {"image_addr", "0x0"},
                       {"in_app", true},
                       {"filename", "/home/me/src/Secret/Thing.cpp"},
                       {"function", "secretFunction"},
                       {"abs_path", "/home/me"}};
    json::object ex{{"type", "std::runtime_error"},
                    {"value", "user data in message"},
                    {"stacktrace", json::object{{"frames", json::array{frame, "odd"}}}}};
    OutgoingEvent e{"$exception", Properties{{"$exception_list", json::array{ex, json::object{}}},
                                             {"$exception_steps", json::array{"a"}},
                                             {"status", "x"}}};
    const auto out = NativeAnalytics::outgoing(e);
    EXPECT_FALSE(out.properties.contains("$exception_steps"));
    const auto& list = out.properties.at("$exception_list").as_array();
    ASSERT_EQ(list.size(), 2u);
    const json::object expectedFrame{
        {"lineno", 10},        {"colno", 2},     {"instruction_addr", "0x1"},
        {"image_addr", "0x0"}, {"in_app", true}, {"filename", "Thing.cpp"}};
    const json::object expected{
        {"type", "NativeCrash"},
        {"value", "Native crash"},
        {"stacktrace", json::object{{"frames", json::array{expectedFrame, json::object{}}}}},
        {"mechanism", json::object{{"type", "native"}, {"handled", false}}}};
    EXPECT_EQ(list[0], expected);
    EXPECT_EQ(list[1].at("stacktrace"), (json::object{{"frames", json::array{}}}));
    EXPECT_EQ(out.properties.at("status"), "x");

    const auto noList = NativeAnalytics::outgoing(
        OutgoingEvent{"$exception", Properties{{"$exception_list", "text"}}});
    EXPECT_FALSE(noList.properties.contains("$exception_list"));
    const auto other = NativeAnalytics::outgoing(
        OutgoingEvent{"e", Properties{{"$exception_list", json::array{ex}}}});
    EXPECT_FALSE(other.properties.contains("$exception_list"));
}

TEST_F(AnalyticsTest, ActionsPhasesAndTrackedToggles) {
    configure();
    analytics.action("settings.x", "settings", {{"controlId", "overridden"}, {"value", "v"}});
    auto& a = client.captured.back();
    EXPECT_EQ(a.event, "ui_action");
    EXPECT_EQ(a.properties.at("controlId"), "settings.x");
    EXPECT_EQ(a.properties.at("surface"), "settings");
    EXPECT_EQ(a.properties.at("value"), "v");

    bool written = false;
    auto set = analytics.tracked("settings.toggle", "settings", [&](bool v) {
        EXPECT_EQ(client.captured.back().properties.at("enabled"), true) << "reported first";
        written = v;
    });
    set(true);
    EXPECT_TRUE(written);

    auto done = analytics.phase("start", "configuration");
    clock.advance(0.25);
    done("succeeded");
    clock.advance(0.25);
    done("failed");
    const auto phases = client.named("workflow_phase");
    ASSERT_EQ(phases.size(), 2u);
    EXPECT_EQ(phases[0].properties.at("durationMs"), 250.0);
    EXPECT_EQ(phases[1].properties.at("durationMs"), 500.0);
    EXPECT_EQ(phases[0].properties.at("runId"), client.registered.at("launchId"));
    EXPECT_EQ(phases[0].properties.at("phaseId"), phases[1].properties.at("phaseId"));
    EXPECT_EQ(phases[0].properties.at("workflow"), "start");
    EXPECT_EQ(phases[0].properties.at("phase"), "configuration");
}

TEST_F(AnalyticsTest, PhaseBeforeConfigurationUsesItsOwnId) {
    analytics.phase("start", "configuration")("succeeded");
    const auto& p = analytics.pending().back().properties;
    EXPECT_EQ(p.at("runId"), p.at("phaseId"));
    EXPECT_EQ(analytics.launchedAt(), 1000.0);
}

// ---- folding ----

TEST_F(AnalyticsTest, FoldsSuccessfulCompletionsIntoADailySummary) {
    configure();
    for (double ms : {50.0, 250.0, 5000.0}) {
        analytics.capture("ui_action_completed", completed("home.open", "home", ms));
        clock.advance(10);
    }
    // These are sent at once.
    auto withChat = completed();
    withChat["chatId"] = "c";
    analytics.capture("ui_action_completed", withChat);
    auto failed = completed();
    failed["status"] = "failed";
    analytics.capture("ui_action_completed", failed);
    analytics.capture("ui_action_completed", completed("research_consent"));
    EXPECT_EQ(client.named("ui_action_completed").size(), 3u);
    EXPECT_EQ(analytics.summaries().size(), 1u);

    const TimePoint opened = clock.now() - std::chrono::seconds(30);
    analytics.capture("app_quit");
    const auto sent = client.named("ui_action_completed");
    ASSERT_EQ(sent.size(), 4u);
    const auto& s = sent.back();
    EXPECT_EQ(s.timestamp, opened);
    EXPECT_EQ(s.properties.at("summarized"), 3);
    EXPECT_EQ(s.properties.at("durationMs"), 5300.0);
    EXPECT_EQ(s.properties.at("msUnder100"), 1);
    EXPECT_EQ(s.properties.at("msUnder300"), 2);
    EXPECT_EQ(s.properties.at("msUnder1000"), 2);
    EXPECT_EQ(s.properties.at("msUnder3000"), 2);
    EXPECT_EQ(s.properties.at("msUnder10000"), 3);
    EXPECT_EQ(s.properties.at("msUnder1800000"), 3);
    EXPECT_EQ(s.properties.at("msMax"), 5000.0);
    EXPECT_EQ(s.properties.at("controlId"), "home.open");
    EXPECT_FALSE(s.properties.contains("interactionId"));
    EXPECT_EQ(client.captured.back().event, "app_quit") << "held events go first";
    EXPECT_TRUE(analytics.summaries().empty());
}

TEST_F(AnalyticsTest, SummariesSplitByLabelsAndNotByIds) {
    configure();
    analytics.capture("ui_action_completed", completed("a", "home"));
    analytics.capture("ui_action_completed", completed("a", "dock"));
    auto otherID = completed("a", "home");
    otherID["interactionId"] = "i-2";
    analytics.capture("ui_action_completed", otherID);
    EXPECT_EQ(analytics.summaries().size(), 2u);
    analytics.sendSummaries(true);
    for (const auto& s : client.named("ui_action_completed")) {
        EXPECT_FALSE(s.properties.contains("msMax")) << "no durations, no histogram";
        EXPECT_FALSE(s.properties.contains("msUnder100"));
    }
}

TEST_F(AnalyticsTest, SummaryBoundsAreStrictAndDueAfterSixHoursOrADay) {
    configure();
    NativeAnalytics& a = analytics;
    a.summarize("just_in_time_checked",
                Properties{{"durationMs", 100}, {"revision", 4}, {"ok", true}});
    ASSERT_EQ(a.summaries().size(), 1u);
    const auto& s = a.summaries().begin()->second;
    EXPECT_EQ(s.under[0], 0) << "a duration equal to a bound is not under it";
    EXPECT_EQ(s.under[1], 1);
    EXPECT_EQ(s.labels.at("revision"), 4) << "naming keys are labels even when numeric";
    EXPECT_TRUE(s.sums.empty() || !s.sums.contains("revision"));

    a.sendSummaries(false);
    EXPECT_EQ(a.summaries().size(), 1u);
    clock.advance(21601);
    a.sendSummaries(false);
    EXPECT_TRUE(a.summaries().empty());
}

TEST_F(AnalyticsTest, HoldsBackTheTwentyFirstIdenticalFailureOfAnHour) {
    configure();
    const Properties failure{{"method", "chats.list"}, {"errorType", "timeout"}, {"durationMs", 5}};
    for (int i = 0; i < 22; ++i) {
        analytics.capture("runtime_call_failed", failure);
    }
    EXPECT_EQ(client.named("runtime_call_failed").size(), 20u);
    clock.advance(3600);
    analytics.capture("other");
    const auto sent = client.named("runtime_call_failed");
    ASSERT_EQ(sent.size(), 21u);
    EXPECT_EQ(sent.back().properties.at("repeats"), 2);
    EXPECT_EQ(sent.back().properties.at("method"), "chats.list");
    EXPECT_FALSE(sent.back().properties.contains("durationMs"));
    const auto hour = (1'780'000'000 / 3600) * 3600;
    EXPECT_EQ(sent.back().timestamp, TimePoint(std::chrono::seconds(hour)));

    // Exactly 20 produce no report.
    for (int i = 0; i < 20; ++i) {
        analytics.capture("x_failed", {});
    }
    analytics.sendRepeats(true);
    EXPECT_EQ(client.named("x_failed").size(), 20u);
}

TEST_F(AnalyticsTest, HourlyTaskSendsWhatIsDue) {
    configure();
    for (int i = 0; i < 25; ++i) {
        analytics.capture("y_failed", {});
    }
    analytics.capture("ui_action_completed", completed());
    clock.advance(86400);
    scheduler.fire();
    EXPECT_EQ(client.named("y_failed").size(), 21u);
    EXPECT_EQ(client.named("ui_action_completed").size(), 1u);
}

TEST_F(AnalyticsTest, RecentFailures) {
    for (int i = 0; i < 6; ++i) {
        std::string method = "m";
        method += std::to_string(i);
        analytics.noteFailure(method, std::runtime_error("boom"));
        clock.advance(10);
    }
    EXPECT_EQ(analytics.recentFailures(), "m3, 30 s ago: runtime_error: boom\n"
                                          "m4, 20 s ago: runtime_error: boom\n"
                                          "m5, 10 s ago: runtime_error: boom");
    clock.advance(580);
    EXPECT_EQ(analytics.recentFailures(), "m5, 590 s ago: runtime_error: boom");
    clock.advance(10);
    EXPECT_EQ(analytics.recentFailures(), "");

    analytics.noteFailure("long", "E", std::string(400, 'x'));
    const std::string line = analytics.recentFailures();
    EXPECT_EQ(line, "long, 0 s ago: E: " + std::string(297, 'x'));
}

// ---- version state, flags, identification ----

TEST_F(AnalyticsTest, VersionEventsFollowTheNewestRevision) {
    analytics.running(std::string("v5"), std::string("s"), std::string("arm"), std::nullopt, 5);
    analytics.running(std::string("v3"), std::string("s"), std::nullopt, std::nullopt, 3);
    EXPECT_EQ(analytics.version(), "v5");
    analytics.running(std::string("v5b"), std::string("s"), std::nullopt, std::nullopt, 5);
    EXPECT_EQ(analytics.version(), "v5b");
    analytics.running(std::string("none"), std::nullopt, std::nullopt, std::nullopt, std::nullopt);
    EXPECT_EQ(analytics.version(), "none");
    EXPECT_EQ(analytics.versionRevision(), 5);
    EXPECT_EQ(analytics.flagProperties(), (FlagProperties{{"flag_justInTimeShows", "list"}}));

    analytics.running(std::optional<contracts::VersionsStatus>());
    EXPECT_EQ(analytics.version(), std::nullopt);
    EXPECT_EQ(analytics.versionRevision(), 5);
    analytics.resetVersion();
    EXPECT_EQ(analytics.versionRevision(), 0);
    analytics.running(std::string("v1"), std::nullopt, std::nullopt, std::nullopt, 1);
    EXPECT_EQ(analytics.version(), "v1");
}

TEST_F(AnalyticsTest, VersionStatusSetsSyncEvenWhenStale) {
    contracts::VersionsStatus status{"v4",
                                     "assigned",
                                     std::nullopt,
                                     4,
                                     contracts::VersionFlags{contracts::JustInTimeShows::window},
                                     {std::string("v4"), std::string("2026-01-01T00:00:00Z")}};
    analytics.running(status);
    EXPECT_TRUE(analytics.versionSynced());
    EXPECT_EQ(analytics.flagProperties().at("flag_justInTimeShows"), "window");
    contracts::VersionsStatus stale{"v2", "s", std::nullopt, 2, std::nullopt, {}};
    analytics.running(stale);
    EXPECT_FALSE(analytics.versionSynced());
    EXPECT_EQ(analytics.version(), "v4");
    // Flags that are not the runtime's flags give no properties of their own: a reply carrying
    // them is refused, and read leniently they are none, which leaves the defaults.
    const json::value oddFlags = json::object{{"a", "x"}, {"b", 1}};
    EXPECT_TRUE(contracts::testing::decodingFails(
        [&] {
            contracts::decode<contracts::VersionsStatus>(
                json::object{{"version", "v6"}, {"source", "s"}, {"flags", oddFlags}});
        },
        contracts::DecodingError::Kind::keyNotFound, "flags",
        "No value associated with key \"justInTimeShows\"."));
    contracts::VersionsStatus odd{
        "v6", "s", std::nullopt, 6, contracts::lenientVersionFlags(&oddFlags), {}};
    EXPECT_FALSE(odd.flags);
    analytics.running(odd);
    EXPECT_EQ(analytics.flagProperties().count("flag_a"), 0u);
    EXPECT_EQ(analytics.flagProperties(), (FlagProperties{{"flag_justInTimeShows", "list"}}));
}

TEST_F(AnalyticsTest, FlagWatcherReportsChangesAfterTheFirstDelivery) {
    std::vector<bool> calls;
    analytics.onFlagChange("torvane-version", [&](bool changed) { calls.push_back(changed); });
    client.flags["torvane-version"] = FeatureFlagResult{true, std::string("a")};
    client.deliverFlags();
    EXPECT_TRUE(calls.empty());
    client.deliverFlags();
    client.flags["torvane-version"] = FeatureFlagResult{true, std::string("b")};
    client.deliverFlags();
    EXPECT_EQ(calls, (std::vector<bool>{false, true}));
    analytics.identify(std::nullopt); // sign-out forgets the variants
    client.deliverFlags();
    EXPECT_EQ(calls.size(), 2u);
}

TEST_F(AnalyticsTest, ReloadsFlagsAtMostEveryFiveMinutes) {
    analytics.reloadFlags();
    EXPECT_EQ(client.reloads, 0);
    configure();
    analytics.reloadFlags();
    clock.advance(60);
    analytics.reloadFlags();
    EXPECT_EQ(client.reloads, 1);
    clock.advance(241);
    analytics.reloadFlags();
    EXPECT_EQ(client.reloads, 2);
}

TEST_F(AnalyticsTest, IdentifiesUsersAndResetsOnAChange) {
    configure();
    for (int i = 0; i < 21; ++i) {
        analytics.capture("z_failed", {});
    }
    const TimePoint created = TimePoint(std::chrono::seconds(1'714'564'800)); // 2024-05-01T12:00Z
    analytics.identify(std::string("u1"), std::string(""), std::string("Ada"), created);
    ASSERT_EQ(client.identified.size(), 1u);
    EXPECT_EQ(client.identified[0].set, (json::object{{"name", "Ada"}}));
    EXPECT_EQ(client.identified[0].setOnce,
              (json::object{{"accountCreatedAt", "2024-05-01T12:00:00Z"}}));
    EXPECT_EQ(client.named("z_failed").size(), 21u) << "held reports go before the first user";
    EXPECT_EQ(client.resets, 0);
    EXPECT_EQ(defaults.string("analyticsUserID"), "u1");

    const int registrations = client.registrations;
    analytics.identify(std::string("u1"));
    EXPECT_EQ(client.resets, 0);
    EXPECT_EQ(client.identified.size(), 2u);
    EXPECT_TRUE(client.identified[1].set.empty());

    analytics.identify(std::string("u2"), std::string("b@c.d"));
    EXPECT_EQ(client.resets, 1);
    EXPECT_EQ(client.registrations, registrations + 1);
    EXPECT_EQ(client.registered.at("component"), "native");
    EXPECT_EQ(client.identified.back().id, "u2");

    analytics.identify(std::nullopt);
    EXPECT_EQ(client.resets, 2);
    EXPECT_FALSE(defaults.contains("analyticsUserID"));
    analytics.identify(std::nullopt);
    EXPECT_EQ(client.resets, 2) << "no stored user, no reset";
}

TEST_F(AnalyticsTest, SignOutWhileOffKeepsTheStoredUser) {
    defaults.set("analyticsUserID", std::string("u1"));
    analytics.running(std::string("v"), std::nullopt, std::nullopt, std::nullopt, 1);
    analytics.identify(std::nullopt);
    EXPECT_EQ(defaults.string("analyticsUserID"), "u1");
    EXPECT_EQ(analytics.version(), std::nullopt);
}

TEST_F(AnalyticsTest, PersonPropertiesGoStraightToTheClient) {
    analytics.dataSharing(true);
    EXPECT_TRUE(client.captured.empty());
    configure();
    analytics.setConsent(ResearchConsent{std::nullopt, true, "r", true});
    analytics.dataSharing(true);
    analytics.heardFrom("podcast");
    ASSERT_EQ(client.captured.size(), 2u);
    EXPECT_EQ(client.captured[0].event, "data_sharing_state");
    EXPECT_EQ(client.captured[0].properties,
              (json::object{{"$set", json::object{{"dataSharing", true}}}}));
    EXPECT_EQ(client.captured[1].properties,
              (json::object{{"$set_once", json::object{{"heardFrom", "podcast"}}}}));
}

TEST(ResearchConsentCoding, RoundTripsAndRequiresItsKeys) {
    using torvane::contracts::decodeText;
    const auto c = decodeText<ResearchConsent>(
        R"({"rotating":null,"enabled":true,"revision":"r","cloud":false})");
    EXPECT_EQ(c, (ResearchConsent{std::nullopt, true, "r", false}));
    EXPECT_FALSE(c.active());
    EXPECT_EQ(torvane::contracts::encodeText(ResearchConsent{true, true, "r", true}),
              R"({"rotating":true,"enabled":true,"revision":"r","cloud":true})");
    using Kind = torvane::contracts::DecodingError::Kind;
    const torvane::contracts::testing::DecodingCase cases[] = {
        {R"({"enabled":true,"revision":"r"})", Kind::keyNotFound, "",
         "No value associated with key \"cloud\"."},
        {R"({"enabled":1,"revision":"r","cloud":true})", Kind::typeMismatch, "enabled",
         "Expected a boolean but found a number instead."},
        {R"({"rotating":"yes","enabled":true,"revision":"r","cloud":true})", Kind::typeMismatch,
         "rotating", "Expected a boolean but found a string instead."},
        {R"({"enabled":true,"revision":null,"cloud":true})", Kind::valueNotFound, "revision",
         "Expected a string but found null instead."},
        {"null", Kind::valueNotFound, "", "Expected an object but found null instead."},
    };
    torvane::contracts::testing::expectEachFails(
        cases, [](const char* json) { decodeText<ResearchConsent>(json); });
}

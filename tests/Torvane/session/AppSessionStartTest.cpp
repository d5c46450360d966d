// The start-up sequence against the real stand-in host: each end phase, each failure, and the
// retries that follow a failure.

#include "Torvane/core/Errors.h"
#include "Torvane/meetings/MeetingRecorder.h"
#include "Torvane/onboarding/showme/ShowMeDemo.h"
#include "tests/Torvane/session/SessionTest.h"

#include <gmock/gmock.h>

using namespace torvane::session;
using namespace torvane::session::testing;
using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

using Phases = std::vector<std::string>;
const Phases allSucceeded = {"configuration succeeded", "runtime_configuration succeeded",
                             "restore_auth signed_out", "launch succeeded"};

boost::json::object workflow(const char* name) {
    return boost::json::object{{"workflow", name}};
}

} // namespace

TEST_F(SessionTest, StartsToThePhaseTheStoredSignInDecides) {
    struct Case {
        const char* name;
        std::optional<bool> storedAccess; // none: nobody signed in before
        AppPhase phase;
        const char* restored;
        bool activated; // the restored session was handed to the host
    };
    for (const auto& c : std::vector<Case>{
             {"no stored sign-in", std::nullopt, AppPhase::signedOut, "signed_out", false},
             {"stored with access", true, AppPhase::ready, "succeeded", true},
             {"stored without access", false, AppPhase::needsInvite, "succeeded", false},
         }) {
        SCOPED_TRACE(c.name);
        SessionHarness h(sourceDir());
        if (c.storedAccess) {
            h.storeSignIn("u1", *c.storedAccess);
        }
        auto s = h.makeSession();
        HostEndsCleanly hostEnds(*s);
        QSignalSpy phaseChanges(s.get(), &AppSession::phaseChanged);
        EXPECT_EQ(s->phase(), AppPhase::starting);
        await(s->start());

        EXPECT_EQ(s->phase(), c.phase);
        EXPECT_EQ(s->startupError(), std::nullopt);
        EXPECT_EQ(phaseChanges.count(), 1) << "starting is assigned again without a change";
        Phases phases = {"configuration succeeded", "runtime_configuration succeeded"};
        if (c.activated) {
            phases.push_back("activate_session succeeded");
        }
        phases.push_back(std::string("restore_auth ") + c.restored);
        phases.push_back("launch succeeded");
        EXPECT_EQ(h.phases(), phases);
        EXPECT_TRUE(h.sent("native_failure", {}).empty());
        ASSERT_NE(s->identity(), nullptr);
        EXPECT_EQ(s->identity()->session().has_value(), c.storedAccess.has_value());

        // The host runs and was configured with the app's record; the data folder exists and
        // this machine's identity is stored.
        AppSessionProbe p(*s);
        ASSERT_TRUE(p.runtime().isRunning());
        auto journal = await(p.runtime().call<torvane::runtime::JSONValue>("test.journal"));
        const auto configure = *journal.value->member("received")->at(0);
        EXPECT_EQ(configure.member("method"), torvane::runtime::JSONValue("app.configure"));
        const auto params = *configure.member("params");
        EXPECT_EQ(params.member("appVersion"), torvane::runtime::JSONValue("1.2.3"));
        EXPECT_EQ(params.member("appBuild"), torvane::runtime::JSONValue("42"));
        const std::string dataRoot = h.applicationSupport.toStdString() + "/TorvaneTest";
        EXPECT_EQ(params.member("dataRoot"), torvane::runtime::JSONValue(dataRoot));
        EXPECT_TRUE(std::filesystem::is_directory(dataRoot));
        ASSERT_TRUE(p.device());
        EXPECT_EQ(p.device()->name, "test-machine");
        EXPECT_TRUE(h.keychain.item(SessionHarness::keychainService, "device-id"));
        await(s->shutdown());
    }
}

TEST_F(SessionTest, AFailedStepEndsInTheFailedPhaseWithItsText) {
    enum class Host { none, stopped, exited };
    struct Case {
        const char* name;
        std::function<void(SessionHarness&, AppSession::Dependencies&)> arrange;
        std::function<std::string(SessionHarness&)> error;
        Phases phases; // the start-up phases reported, in order
        Host host;     // what became of the host
    };
    const auto text = [](const std::string& t) { return [t](SessionHarness&) { return t; }; };
    const auto scenario = [](const char* json) {
        return [json](SessionHarness& h, AppSession::Dependencies&) { h.writeScenario(json); };
    };
    const Phases configured = {"configuration succeeded", "launch failed"};
    const std::vector<Case> cases = {
        {"protocol version 2",
         scenario(
             R"({"methods":{"app.configure":[{"respond":{"result":{"protocolVersion":2}}}]}})"),
         text("Unsupported local runtime protocol version: 2."), configured, Host::stopped},
        {"host refuses app.configure",
         scenario(
             R"({"methods":{"app.configure":[{"respond":{"ok":false,"error":"The data folder is locked."}}]}})"),
         text("The data folder is locked."), configured, Host::stopped},
        {"host answers without a protocol version",
         scenario(R"({"methods":{"app.configure":[{"respond":{"result":{}}}]}})"),
         text("key not found at the root: No value associated with key \"protocolVersion\"."),
         configured, Host::stopped},
        // The link fails a waiting call as soon as the host's output ends, before the exit.
        {"host exits during app.configure",
         scenario(R"({"methods":{"app.configure":[{"exit":3}]}})"),
         text("The local runtime is not running."), configured, Host::exited},
        {"host not found",
         [](SessionHarness& h, AppSession::Dependencies& d) {
             d.hostLocations.applicationFolder = h.dir.path().toStdString();
             d.hostLocations.workingDirectory = h.dir.path().toStdString();
         },
         text("The local runtime host is missing. Run `npm run build:runtime` before launching "
              "Torvane."),
         configured, Host::none},
        {"configuration file missing",
         [](SessionHarness& h, AppSession::Dependencies&) {
             QFile::remove(QDir(h.resources).filePath(".env.client"));
         },
         [](SessionHarness&) {
             return std::string(
                 "The file \".env.client\" could not be read: No such file or directory");
         },
         {"launch failed"},
         Host::none},
        {"keychain refuses the device id",
         [](SessionHarness& h, AppSession::Dependencies&) {
             h.keychain.failWith =
                 torvane::identity::KeychainStatus{-25308, "The Secret Service is locked."};
         },
         text("Keyring access failed: The Secret Service is locked."),
         {"launch failed"},
         Host::none},
        {"data folder cannot be made",
         [](SessionHarness& h, AppSession::Dependencies&) {
             QFile blocker(h.dir.filePath("support"));
             blocker.open(QIODevice::WriteOnly); // a file where the folder's parent should be
         },
         [](SessionHarness& h) {
             return std::string(std::filesystem::filesystem_error(
                                    "cannot create directories",
                                    h.applicationSupport.toStdString() + "/TorvaneTest",
                                    std::make_error_code(std::errc::not_a_directory))
                                    .what());
         },
         {"launch failed"},
         Host::none},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SessionHarness h(sourceDir());
        auto d = h.dependencies();
        c.arrange(h, d);
        AppSession s(std::move(d));
        AppSessionProbe p(s);
        await(s.start());

        EXPECT_EQ(s.phase(), AppPhase::failed);
        EXPECT_EQ(s.startupError(), c.error(h));
        EXPECT_EQ(h.phases(), c.phases);
        EXPECT_EQ(h.sent("native_failure", {"workflow"}), std::vector{workflow("startup")});
        EXPECT_EQ(s.identity(), nullptr);
        EXPECT_FALSE(p.started());
        EXPECT_FALSE(p.runtime().processIdentifier());
        // A host that answered was stopped through its input; one that died said nothing more.
        EXPECT_EQ(h.journalCount("input ended"), c.host == Host::stopped ? 1u : 0u);
    }
}

TEST_F(SessionTest, ASecondStartWhileTheFirstWaitsReturnsAtOnce) {
    harness.writeScenario(
        R"({"methods":{"app.configure":[{"journal":"configure"},{"hold":true}]}})");
    auto& s = make();
    auto first = watch(s.start());
    ASSERT_TRUE(spinUntil([&] { return harness.journalCount("configure") == 1; }));
    auto second = watch(s.start());
    EXPECT_TRUE(second->done);
    EXPECT_FALSE(first->done);
    EXPECT_EQ(s.phase(), AppPhase::starting);

    auto released = await(probe().runtime().call(
        "test.release",
        torvane::runtime::JSONValue::object(
            {{"result", torvane::runtime::JSONValue::object({{"protocolVersion", 1}})}})));
    ASSERT_FALSE(released.error) << released.errorText();
    ASSERT_TRUE(spinUntil([&] { return first->done; }));
    EXPECT_EQ(s.phase(), AppPhase::signedOut);
    EXPECT_EQ(harness.phases(), allSucceeded);
    EXPECT_EQ(harness.journalCount("configure"), 1u);
    EXPECT_EQ(harness.identitiesMade, 1);
}

TEST_F(SessionTest, AHostThatNeverAnswersTheStartFailsItWhenItsTimeIsUpAndTryAgainStartsAnew) {
    // The host takes "app.configure" and never answers: the start ends after two minutes on
    // the failure screen, whose retry launches a new host.
    harness.writeScenario(
        R"({"start":[{"journal":"started"}],
            "sequence":{"app.configure":[[{"journal":"configure"},{"hold":true}]]}})");
    auto& s = make();
    auto first = watch(s.start());
    ASSERT_TRUE(spinUntil([&] { return harness.journalCount("configure") == 1; }));
    harness.timers->advance(119s);
    QCoreApplication::processEvents();
    EXPECT_FALSE(first->done);
    harness.timers->advance(1s);
    ASSERT_TRUE(spinUntil([&] { return first->done; }));
    EXPECT_EQ(s.phase(), AppPhase::failed);
    EXPECT_EQ(s.startupError(), "The local runtime did not respond in time.");
    // The next host answers.
    harness.writeScenario(R"({"start":[{"journal":"started"}]})");
    await(s.start());
    EXPECT_EQ(s.phase(), AppPhase::signedOut);
    EXPECT_EQ(harness.journalCount("started"), 2u);
}

TEST_F(SessionTest, ForcedOnboardingTakesOnlyTheValueOne) {
    struct Case {
        std::optional<const char*> value;
        bool forced;
    };
    for (const auto& c : std::vector<Case>{{"1", true},
                                           {"true", false},
                                           {"yes", false},
                                           {"01", false},
                                           {"", false},
                                           {std::nullopt, false}}) {
        SCOPED_TRACE(c.value.value_or("(unset)"));
        SessionHarness h(sourceDir());
        if (c.value) {
            h.sessionEnvironment["TORVANE_FORCE_ONBOARDING"] = *c.value;
        }
        h.defaults.set("hasCompletedOnboarding", true);
        h.defaults.set("legalAcceptancesByUser", std::string(R"({"u1":"2026-01"})"));
        // A start that fails at once still clears the acceptances first, on every run.
        QFile::remove(QDir(h.resources).filePath(".env.client"));
        auto s = h.makeSession();
        HostEndsCleanly hostEnds(*s);
        EXPECT_EQ(s->hasCompletedOnboarding(), !c.forced);
        await(s->start());
        EXPECT_EQ(h.defaults.contains("legalAcceptancesByUser"), !c.forced);
        h.defaults.set("legalAcceptancesByUser", std::string(R"({"u1":"2026-02"})"));
        await(s->start());
        EXPECT_EQ(h.defaults.contains("legalAcceptancesByUser"), !c.forced);
        // The stored flag itself is left as it was.
        EXPECT_TRUE(h.defaults.boolValue("hasCompletedOnboarding"));
        EXPECT_EQ(s->phase(), AppPhase::failed);
    }
}

// The meeting recorder's chunk length and mute grace may be shortened from the environment, to
// a whole number of seconds, never lengthened; anything else keeps the app's own.
TEST_F(SessionTest, MeetingChunksAndTheMuteGraceAreShortenedOnlyByWholeSecondsWithinTheirOwn) {
    using torvane::meetings::MeetingRecorder;
    const auto chunk = std::chrono::duration_cast<std::chrono::milliseconds>(
        MeetingRecorder::defaultChunkDuration);
    const double grace = MeetingRecorder::defaultMuteGrace;
    EXPECT_EQ(chunk, 30s);
    EXPECT_EQ(grace, 30.0);
    struct Case {
        std::optional<const char*> value;
        std::optional<int> seconds; // none: the app's own
    };
    for (const auto& c : std::vector<Case>{{"5", 5},
                                           {"1", 1},
                                           {"30", 30},
                                           {"31", std::nullopt},
                                           {"0", std::nullopt},
                                           {"-5", std::nullopt},
                                           {"2.5", std::nullopt},
                                           {"5s", std::nullopt},
                                           {" 5", std::nullopt},
                                           {"", std::nullopt},
                                           {"99999999999", std::nullopt},
                                           {std::nullopt, std::nullopt}}) {
        SCOPED_TRACE(c.value.value_or("(unset)"));
        SessionHarness h(sourceDir());
        if (c.value) {
            h.sessionEnvironment["TORVANE_MEETING_CHUNK_SECONDS"] = *c.value;
            h.sessionEnvironment["TORVANE_MEETING_MUTE_GRACE_SECONDS"] = *c.value;
        }
        auto s = h.makeSession();
        ASSERT_NE(s->meeting(), nullptr);
        EXPECT_EQ(s->meeting()->chunkDuration(),
                  c.seconds ? std::chrono::milliseconds(*c.seconds * 1000) : chunk);
        EXPECT_EQ(s->meeting()->muteGrace(), c.seconds ? double(*c.seconds) : grace);
    }
}

// The scripted tours may be played faster from the environment, by a whole number up to the
// session's limit, never slower; anything else keeps their own pace. The walkthrough's document
// plays at the speed the session gives: its opening presses the face 0.8 s in at its own pace.
TEST_F(SessionTest, ToursPlayFasterOnlyByAWholeNumberUpToTheLimit) {
    EXPECT_EQ(AppSession::fastestTour, 10);
    struct Case {
        std::optional<const char*> value;
        double speed;
    };
    for (const auto& c : std::vector<Case>{{"2", 2},
                                           {"1", 1},
                                           {"10", 10},
                                           {"11", 1},
                                           {"0", 1},
                                           {"-2", 1},
                                           {"1.5", 1},
                                           {"2x", 1},
                                           {" 2", 1},
                                           {"", 1},
                                           {"99999999999", 1},
                                           {std::nullopt, 1}}) {
        SCOPED_TRACE(c.value.value_or("(unset)"));
        SessionHarness h(sourceDir());
        h.continuous = std::make_shared<torvane::runtime::ManualTimerSource>();
        if (c.value) {
            h.sessionEnvironment["TORVANE_TOUR_SPEED"] = *c.value;
        }
        auto s = h.makeSession();
        EXPECT_EQ(s->tourSpeed(), c.speed);
        auto* showMe = s->showMe();
        ASSERT_NE(showMe, nullptr);
        showMe->run(nullptr, nullptr);
        const auto pressAt = std::chrono::duration_cast<torvane::runtime::TimerSource::Duration>(
            std::chrono::duration<double>(0.8 / c.speed));
        h.continuous->advance(pressAt - 1ms);
        EXPECT_FALSE(showMe->note().facePressed());
        h.continuous->advance(1ms);
        EXPECT_TRUE(showMe->note().facePressed());
        showMe->close();
    }
}

TEST_F(SessionTest, TryAgainAfterAFailureLaunchesANewHostAndIdentityService) {
    harness.writeScenario(
        R"({"start":[{"journal":"started"}],
            "methods":{"app.configure":[{"respond":{"result":{"protocolVersion":2}}}]}})");
    auto& s = make();
    await(s.start());
    ASSERT_EQ(s.phase(), AppPhase::failed);

    harness.writeScenario(R"({"start":[{"journal":"started"}]})");
    QSignalSpy identities(&s, &AppSession::identityChanged);
    await(s.start());
    EXPECT_EQ(s.phase(), AppPhase::signedOut);
    EXPECT_EQ(s.startupError(), std::nullopt);
    EXPECT_EQ(harness.journalCount("started"), 2u);
    EXPECT_EQ(harness.identitiesMade, 2);
    EXPECT_NE(s.identity(), nullptr);
    EXPECT_EQ(identities.count(), 1);
    EXPECT_EQ(
        harness.phases(),
        (Phases{"configuration succeeded", "launch failed", "configuration succeeded",
                "runtime_configuration succeeded", "restore_auth signed_out", "launch succeeded"}));
    EXPECT_EQ(harness.sent("native_failure", {"workflow"}).size(), 1u);
}

TEST_F(SessionTest, TryAgainWhileTheFailedHostStillStopsRunsOnceItHasStopped) {
    // The first host answers with the wrong protocol and does not leave when its input ends, so
    // stopping it waits the full time before the terminate.
    harness.writeScenario(
        R"({"start":[{"journal":"started"}],
            "methods":{"app.configure":[{"respond":{"result":{"protocolVersion":2}}}]},
            "onInputEnd":[{"stay":true}]})");
    auto& s = make();
    auto failing = watch(s.start());
    ASSERT_TRUE(spinUntil(
        [&] { return s.phase() == AppPhase::failed && harness.journalCount("input ended") == 1; }));
    // The host can see its input end before the stop has armed its wait: the wait is what the
    // clock below must run out.
    ASSERT_TRUE(spinUntil([&] { return harness.timers->pendingCount() == 1; }));
    EXPECT_FALSE(failing->done);

    // "Try Again", twice, while the old host is being stopped.
    harness.writeScenario(R"({"start":[{"journal":"started"}]})");
    EXPECT_TRUE(watch(s.start())->done);
    EXPECT_TRUE(watch(s.start())->done);
    QCoreApplication::processEvents();
    EXPECT_EQ(harness.journalCount("started"), 1u);
    EXPECT_EQ(s.phase(), AppPhase::failed);

    // The wait for the host runs out; it is terminated, and then the retry runs, once.
    harness.timers->advance(std::chrono::seconds(130));
    ASSERT_TRUE(spinUntil([&] { return s.phase() == AppPhase::signedOut; }));
    EXPECT_TRUE(failing->done);
    EXPECT_EQ(harness.journalCount("sigterm"), 1u);
    EXPECT_EQ(harness.journalCount("started"), 2u);
    EXPECT_EQ(harness.identitiesMade, 2);
    EXPECT_EQ(
        harness.phases(),
        (Phases{"configuration succeeded", "launch failed", "configuration succeeded",
                "runtime_configuration succeeded", "restore_auth signed_out", "launch succeeded"}));
}

TEST_F(SessionTest, AHostExitWhileRestoringLeavesTheFailureStanding) {
    harness.storeSignIn("u1", true);
    harness.tokens.holdReplies = true; // the stored sign-in's token refresh waits
    auto& s = make();
    auto starting = watch(s.start());
    ASSERT_TRUE(spinUntil([&] { return harness.tokens.held.size() == 1; }));

    auto exit = watch(probe().runtime().call(
        "test.run", torvane::runtime::JSONValue::object(
                        {{"actions", torvane::runtime::JSONValue::parse(R"([{"exit":1}])")}})));
    ASSERT_TRUE(spinUntil([&] { return s.phase() == AppPhase::failed; }));
    EXPECT_EQ(s.startupError(), "The local runtime exited with status 1.");

    harness.tokens.releaseHeld();
    ASSERT_TRUE(spinUntil([&] { return starting->done; }));
    EXPECT_EQ(s.phase(), AppPhase::failed);
    EXPECT_EQ(s.startupError(), "The local runtime exited with status 1.");
    EXPECT_FALSE(probe().started());
    const auto phases = harness.phases();
    ASSERT_FALSE(phases.empty());
    EXPECT_EQ(phases.back(), "launch failed");
    EXPECT_EQ(std::count(phases.begin(), phases.end(), "launch succeeded"), 0);
    EXPECT_EQ(harness.sent("runtime_exited", {"exitCode"}).back(),
              (boost::json::object{{"exitCode", 1}}));
    ASSERT_TRUE(spinUntil([&] { return exit->done; }));
}

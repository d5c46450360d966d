// The host's unexpected exit, the network reports and the quit sequence, against the real
// stand-in host.

#include "tests/Torvane/session/SessionTest.h"

#include <cerrno>
#include <csignal>
#include <gmock/gmock.h>

using namespace torvane::session;
using namespace torvane::session::testing;
using namespace std::chrono_literals;
using ::testing::ElementsAre;

namespace {

using Objects = std::vector<boost::json::object>;

} // namespace

TEST_F(SessionTest, AHostThatExitsFailsThePhaseAndClearsTheUsersState) {
    harness.writeScenario(R"({"start":[{"journal":"started"}]})");
    auto& s = make();
    await(s.start());
    ASSERT_EQ(s.phase(), AppPhase::signedOut);
    // A sign-in is under way in the browser, and the user's state is filled.
    auto signIn = watch(s.identity()->signIn());
    ASSERT_TRUE(spinUntil([&] { return harness.browserOpened.size() == 1; }));
    push({R"({"type":"runtime.connection","connected":true,"status":"ok"})",
          R"({"type":"firstSuggestion.checkpoint","checkpoint":4})",
          R"({"type":"versions.changed","version":"v2","revision":9})"});
    probe().setPairingError("Wrong code.");
    probe().setRecoveryCodeSet(true);
    probe().setResearchConsent({std::nullopt, true, "7", true});
    const auto generation = probe().researchGeneration();
    auto* service = s.identity();

    auto exit = run(R"([{"exit":1}])");
    EXPECT_EQ(exit.errorText(), "The local runtime is not running.");
    ASSERT_TRUE(spinUntil([&] { return s.phase() == AppPhase::failed; }));

    EXPECT_EQ(s.startupError(), "The local runtime exited with status 1.");
    // The link's own report comes first, then the session's.
    EXPECT_EQ(harness.sent("runtime_exited", {"status", "exitCode"}),
              (Objects{{{"status", 1}}, {{"exitCode", 1}}}));
    // The identity service was stopped (its sign-in ends) and is kept.
    ASSERT_TRUE(spinUntil([&] { return signIn->done; }));
    EXPECT_EQ(signIn->errorText(), "The sign-in was cancelled.");
    EXPECT_EQ(s.identity(), service);
    // Everything of the user is gone.
    EXPECT_FALSE(s.runtimeConnected());
    EXPECT_EQ(s.runtimeConnectionStatus(), std::nullopt);
    EXPECT_EQ(s.firstSuggestionCheckpoint(), 0);
    EXPECT_EQ(s.pairingError(), std::nullopt);
    EXPECT_EQ(s.recoveryCodeSet(), std::nullopt);
    EXPECT_FALSE(s.researchConsent().enabled);
    EXPECT_EQ(probe().researchGeneration(), generation + 1);
    EXPECT_EQ(harness.analytics.version(), std::nullopt);
    EXPECT_EQ(harness.analytics.versionRevision(), 0);
    EXPECT_EQ(harness.analytics.consent(), torvane::identity::ResearchConsent{});
    EXPECT_FALSE(probe().started());

    // No automatic restart.
    QCoreApplication::processEvents();
    EXPECT_EQ(harness.journalCount("started"), 1u);
    EXPECT_FALSE(probe().runtime().isRunning());

    // "Try Again" launches a new host; the loop of the first run routes its events.
    await(s.start());
    EXPECT_EQ(s.phase(), AppPhase::signedOut);
    EXPECT_EQ(s.startupError(), std::nullopt);
    EXPECT_EQ(harness.journalCount("started"), 2u);
    EXPECT_EQ(harness.identitiesMade, 2);
    push({R"({"type":"firstSuggestion.checkpoint","checkpoint":5})"});
    EXPECT_EQ(s.firstSuggestionCheckpoint(), 5);
    await(s.shutdown());
}

TEST_F(SessionTest, NetworkChangesReachTheHostOnlyWhileAUserIsActive) {
    auto& s = make();
    await(s.start());
    const auto path = [](bool satisfied, std::vector<std::string> interfaces) {
        return torvane::runtime::NetworkPath{satisfied, std::move(interfaces)};
    };
    // Signed out: nothing is sent, and nothing is kept for later.
    harness.networkPath->report(path(true, {"wlan0"}));
    ASSERT_TRUE(spinUntil([&] { return probe().network().current().has_value(); }));
    probe().setActiveUserID("u1");
    EXPECT_TRUE(received("network.changed").empty());

    struct Case {
        torvane::runtime::NetworkPath path;
        const char* sent;
        bool connected; // the stand-in answers with a connection event
    };
    std::size_t count = 0;
    for (const auto& c : std::vector<Case>{
             {path(true, {"eth0", "wlan0"}), R"({"network":"eth0","online":true})", true},
             {path(false, {}), R"({"network":"","online":false})", false},
         }) {
        SCOPED_TRACE(c.sent);
        harness.networkPath->report(c.path);
        ASSERT_TRUE(spinUntil([&] { return s.runtimeConnected() == c.connected; }));
        const auto sent = received("network.changed");
        ASSERT_EQ(sent.size(), ++count);
        EXPECT_EQ(*sent.back().member("params"), torvane::runtime::JSONValue::parse(c.sent));
    }
    await(s.shutdown());
}

TEST_F(SessionTest, ShutdownWithdrawsTheSessionStopsTheHostAndReportsItsTime) {
    // The host's withdrawal also pushes an event, which arrives after the loop was told to end.
    harness.writeScenario(R"({"methods":{"session.clear":[
        {"journal":"session.clear"},
        {"event":{"type":"runtime.updateRequired","message":"too late"}},
        {"respond":{}}]}})");
    auto& s = make();
    await(s.start());
    push({R"({"type":"runtime.connection","connected":true})",
          R"({"type":"firstSuggestion.checkpoint","checkpoint":2})"});
    auto* service = s.identity();

    auto quitting = watch(s.shutdown());
    EXPECT_TRUE(watch(s.shutdown())->done) << "a second call returns at once";
    harness.clock.advance(1.5);
    ASSERT_TRUE(spinUntil([&] { return quitting->done; }));

    // "session.clear", then the end of the host's input.
    EXPECT_THAT(harness.journal(), ElementsAre("session.clear", "input ended"));
    EXPECT_FALSE(probe().runtime().isRunning());
    EXPECT_EQ(harness.sent("app_quit", {}).size(), 1u);
    EXPECT_EQ(harness.sent("workflow_phase", {"workflow", "phase", "status", "durationMs"}).back(),
              (boost::json::object{{"workflow", "shutdown"},
                                   {"phase", "total"},
                                   {"status", "succeeded"},
                                   {"durationMs", 1500.0}}));
    EXPECT_FALSE(s.runtimeConnected());
    EXPECT_EQ(s.firstSuggestionCheckpoint(), 0);
    EXPECT_EQ(s.updateRequired(), std::nullopt);
    EXPECT_FALSE(probe().started());
    EXPECT_FALSE(probe().hasEventLoop());
    EXPECT_EQ(s.identity(), service);
    EXPECT_TRUE(harness.sent("runtime_exited", {}).empty());
}

TEST_F(SessionTest, ShutdownGoesOnWhenTheWithdrawalFailsOrHangs) {
    struct Case {
        const char* name;
        const char* scenario;
        bool hostGone; // the host has exited before the quit
    };
    for (const auto& c : std::vector<Case>{
             {"host ignores session.clear", R"({"methods":{"session.clear":[{"hold":true}]}})",
              false},
             {"host refuses session.clear",
              R"({"methods":{"session.clear":[{"respond":{"ok":false,"error":"No."}}]}})", false},
             {"host already gone", "{}", true},
         }) {
        SCOPED_TRACE(c.name);
        SessionHarness h(sourceDir());
        auto [s, p] = startSession(h, c.scenario);
        HostEndsCleanly hostEnds(*s);
        if (c.hostGone) {
            await(p.runtime().call(
                "test.run",
                torvane::runtime::JSONValue::object(
                    {{"actions", torvane::runtime::JSONValue::parse(R"([{"exit":0}])")}})));
            // Held by pointer: clang-tidy's compiler (clang 14) cannot capture a structured
            // binding.
            ASSERT_TRUE(
                spinUntil([session = s.get()] { return session->phase() == AppPhase::failed; }));
        }
        auto quitting = watch(s->shutdown());
        if (std::string(c.name) == "host ignores session.clear") {
            // The withdrawal's time-out runs out after 125 s; then the host is stopped.
            ASSERT_TRUE(spinUntil([&] { return h.timers->pendingCount() == 1; }));
            EXPECT_FALSE(quitting->done);
            // Sent without parameters.
            auto journal = await(p.runtime().call<torvane::runtime::JSONValue>("test.journal"));
            const auto sent = *journal.value->member("received")->at(1);
            EXPECT_EQ(sent.member("method"), torvane::runtime::JSONValue("session.clear"));
            EXPECT_FALSE(sent.member("params"));
            h.timers->advance(124s);
            QCoreApplication::processEvents();
            EXPECT_FALSE(quitting->done);
            h.timers->advance(1s);
        }
        ASSERT_TRUE(spinUntil([&] { return quitting->done; }));
        EXPECT_FALSE(p.runtime().isRunning());
        EXPECT_EQ(h.phases("shutdown"), std::vector<std::string>{"total succeeded"});
        EXPECT_EQ(h.sent("runtime_call_failed", {"method"}).back(),
                  (boost::json::object{{"method", "session.clear"}}));
    }
}

TEST_F(SessionTest, ASessionDestroyedWhileItsShutdownWaitsEndsThatShutdownThere) {
    SessionHarness h(sourceDir());
    auto [s, p] =
        startSession(h, R"({"methods":{"session.clear":[{"journal":"clear"},{"hold":true}]}})");
    const pid_t host = *p.runtime().processIdentifier();
    auto quitting = watch(s->shutdown());
    ASSERT_TRUE(spinUntil([&] { return h.journalCount("clear") == 1; }));
    s.reset();
    // Finished by the destruction itself, without a turn of the event loop, and cut short:
    // nothing after the withdrawal ran, so no finished shutdown is reported.
    EXPECT_TRUE(quitting->done) << "the shutdown was left waiting on a session that is gone";
    EXPECT_FALSE(quitting->error);
    EXPECT_TRUE(h.phases("shutdown").empty());
    EXPECT_TRUE(::kill(host, 0) == -1 && errno == ESRCH) << "the host was killed and reaped";
}

TEST_F(SessionTest, ASessionDestroyedWhileItsShutdownStopsAHostThatDoesNotExitEndsThatShutdown) {
    SessionHarness h(sourceDir());
    auto [s, p] =
        startSession(h, R"({"onInputEnd":[{"journal":"input ended"},{"stay":true}],"onTerm":[]})");
    const pid_t host = *p.runtime().processIdentifier();
    const auto ended = h.journalCount("input ended"); // hosts of the start-up's own
    auto quitting = watch(s->shutdown());
    ASSERT_TRUE(spinUntil([&] { return h.journalCount("input ended") > ended; }));
    s.reset();
    // Finished by the destruction itself, without a turn of the event loop, which may never run
    // again at the app's exit.
    EXPECT_TRUE(quitting->done) << "the shutdown was left waiting on a session that is gone";
    EXPECT_FALSE(quitting->error);
    EXPECT_TRUE(h.phases("shutdown").empty());
    EXPECT_TRUE(::kill(host, 0) == -1 && errno == ESRCH) << "the host was killed and reaped";
}

TEST_F(SessionTest, ASessionDestroyedWhileItsWithdrawalWaitsOnTheHostRestartsNothing) {
    // The link's end resumes the withdrawal inside the session's destruction: a host restarted
    // there would outlive what its start-up touches.
    struct Case {
        const char* name;
        const char* scenario;
        const char* waitsFor; // the journal entry once the withdrawal waits
    };
    const Case cases[] = {
        {"the host's answer",
         R"({"methods":{"session.clear":[{"journal":"clear"},{"hold":true}]}})", "clear"},
        {"the host's exit after it refused",
         R"({"methods":{"session.clear":[{"respond":{"ok":false,"error":"No."}}]},
             "onInputEnd":[{"journal":"input ended"},{"stay":true}],"onTerm":[]})",
         "input ended"},
    };
    for (const auto& c : cases) {
        SessionHarness h(sourceDir());
        auto s = startSignedIn(h, c.scenario);
        AppSessionProbe p(*s);
        const auto before = h.journalCount(c.waitsFor);
        auto withdrawn = watch(p.applyIdentitySession(std::nullopt));
        ASSERT_TRUE(spinUntil([&] { return h.journalCount(c.waitsFor) > before; })) << c.name;
        s.reset();
        EXPECT_TRUE(withdrawn->done) << c.name;
        EXPECT_FALSE(withdrawn->error) << c.name << ": " << withdrawn->errorText();
    }
}

TEST_F(SessionTest, ShutdownEndsTheCaptureSessionsBeforeTellingAndStoppingTheHost) {
    harness.defaults.set("hasCompletedOnboarding", true);
    auto& s = startSignedIn(R"({"methods":{"session.clear":[{"journal":"clear"},{"hold":true}]}})");
    ASSERT_EQ(openCaptureSession("s1"), "");
    auto quitting = watch(s.shutdown());
    ASSERT_TRUE(spinUntil([&] { return harness.journalCount("clear") == 1; }));
    // While the host is told, nothing records, and the host cannot start anything new.
    EXPECT_TRUE(s.platform().sessionIDs().empty());
    EXPECT_TRUE(s.platform().isDisposed("s1"));
    EXPECT_EQ(openCaptureSession("s2"), "Finish setting up Torvane before starting recording.");
    release();
    ASSERT_TRUE(spinUntil([&] { return quitting->done; }));
    EXPECT_FALSE(quitting->error);
    EXPECT_TRUE(s.platform().sessionIDs().empty());
}

TEST_F(SessionTest, CaptureSessionsEndWithTheirUserAndTheirHost) {
    harness.defaults.set("hasCompletedOnboarding", true);
    auto& s = startSignedIn();
    ASSERT_EQ(s.phase(), AppPhase::ready);
    EXPECT_TRUE(s.platform().captureEnabled);
    // The host opens a capture session for the signed-in user.
    auto open = [&](const std::string& id) {
        const auto out = run(R"([{"platformRequest":{"id":"c-)" + id +
                             R"(","method":"permissions.ensure","params":{"sessionId":")" + id +
                             R"(","permissions":[]}}},{"respond":{}}])");
        ASSERT_FALSE(out.error) << out.errorText();
        ASSERT_TRUE(spinUntil([&] {
            auto ids = s.platform().sessionIDs();
            return std::find(ids.begin(), ids.end(), id) != ids.end();
        }));
    };
    using torvane::identity::AuthenticatedSession;
    open("s1");
    // The same user's refreshed token changes nothing.
    auto same = await(probe().applyIdentitySession(AuthenticatedSession{"token-2", "u1", true}));
    ASSERT_FALSE(same.error) << same.errorText();
    EXPECT_EQ(s.platform().sessionIDs(), std::vector<std::string>{"s1"});
    // Another user: nothing recorded for the first one goes on.
    auto other = await(probe().applyIdentitySession(AuthenticatedSession{"token-3", "u2", true}));
    ASSERT_FALSE(other.error) << other.errorText();
    EXPECT_TRUE(s.platform().sessionIDs().empty());
    EXPECT_TRUE(s.platform().isDisposed("s1"));
    EXPECT_TRUE(s.platform().captureEnabled);

    // Signing out ends the sessions too.
    open("s2");
    auto out = await(probe().applyIdentitySession(std::nullopt));
    ASSERT_FALSE(out.error) << out.errorText();
    EXPECT_TRUE(s.platform().sessionIDs().empty());
    EXPECT_TRUE(s.platform().isDisposed("s2"));

    // So does a host that exits; the next start-up lets a new host use any id again.
    harness.storeSignIn("u1", true);
    auto again = await(probe().applyIdentitySession(AuthenticatedSession{"token-4", "u1", true}));
    ASSERT_FALSE(again.error) << again.errorText();
    open("s3");
    auto exit = run(R"([{"exit":3}])");
    ASSERT_TRUE(spinUntil([&] { return s.phase() == AppPhase::failed; }));
    EXPECT_TRUE(s.platform().sessionIDs().empty());
    EXPECT_TRUE(s.platform().isDisposed("s3"));
    await(s.start());
    for (auto id : {"s1", "s2", "s3"}) {
        EXPECT_FALSE(s.platform().isDisposed(id)) << id;
    }
    await(s.shutdown());
}

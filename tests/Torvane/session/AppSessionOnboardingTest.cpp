// The legal acceptance and the last steps of first-run setup: the proactive setting handed to
// the host, completing onboarding, and replaying it.

#include "Torvane/capture/RecordingModel.h"
#include "platform/desktop/DesktopBackends.h"
#include "platform/permissions/PermissionChecks.h"
#include "tests/Torvane/session/SessionTest.h"

using namespace torvane::session;
using namespace torvane::session::testing;
using namespace std::chrono_literals;
using torvane::identity::AppTask;
using torvane::runtime::JSONValue;

namespace {

// An entry of the stored acceptances.
std::string entry(const char* terms, const char* privacy, const char* acceptedAt) {
    return std::string(R"({"termsVersion":")") + terms + R"(","privacyVersion":")" + privacy +
           R"(","acceptedAt":")" + acceptedAt + R"("})";
}
const std::string current = entry("2026-09-25", "2026-09-25", "2026-10-01T09:30:00Z");

} // namespace

TEST_F(SessionTest, LegalAcceptanceCountsOnlyTheCurrentVersionsOfTheSignedInUser) {
    struct Case {
        const char* name;
        std::optional<std::string> stored; // the stored acceptances, as JSON
        std::optional<std::string> user;
        bool accepted;
        bool anyone;
    };
    const std::vector<Case> cases = {
        {"nothing stored", std::nullopt, "u1", false, false},
        {"nobody signed in", R"({"u1":)" + current + "}", std::nullopt, false, true},
        {"current", R"({"u1":)" + current + "}", "u1", true, true},
        {"another user accepted", R"({"u1":)" + current + "}", "u2", false, true},
        {"terms only", R"({"u1":{"termsVersion":"2026-09-25"}})", "u1", false, false},
        {"earlier versions", R"({"u1":)" + entry("2025-01-01", "2026-09-25", "x") + "}", "u1",
         false, false},
        {"a value that is no text",
         R"({"u1":{"termsVersion":"2026-09-25","privacyVersion":"2026-09-25","acceptedAt":5}})",
         "u1", false, false},
        {"not a dictionary", R"(["u1"])", "u1", false, false},
        {"not JSON", "u1", "u1", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SessionHarness h(sourceDir());
        if (c.stored) {
            h.defaults.set("legalAcceptancesByUser", *c.stored);
        }
        auto s = h.makeSession();
        HostEndsCleanly hostEnds(*s);
        AppSessionProbe(*s).setActiveUserID(c.user);
        EXPECT_EQ(s->hasAcceptedLegal(), c.accepted);
        EXPECT_EQ(s->anyoneAcceptedLegal(), c.anyone);
    }
}

TEST_F(SessionTest, AcceptingIsRecordedOnlyForASignedInUserWhoseSessionIsReady) {
    const std::string others = R"({"u0":{"termsVersion":1},"u2":)" + current + "}";
    harness.defaults.set("legalAcceptancesByUser", others);
    auto& s = make();
    QSignalSpy changes(&s, &AppSession::legalAcceptanceChanged);
    for (const auto phase : {AppPhase::starting, AppPhase::signedOut, AppPhase::needsInvite,
                             AppPhase::needsPairing, AppPhase::failed}) {
        SCOPED_TRACE(std::string(name(phase)));
        probe().setPhase(phase);
        probe().setActiveUserID("u1");
        EXPECT_FALSE(s.acceptLegal());
        EXPECT_EQ(harness.defaults.string("legalAcceptancesByUser"), others);
    }
    probe().setPhase(AppPhase::ready);
    probe().setActiveUserID(std::nullopt);
    EXPECT_FALSE(s.acceptLegal());
    EXPECT_EQ(changes.count(), 0);

    probe().setActiveUserID("u1");
    EXPECT_TRUE(s.acceptLegal());
    EXPECT_TRUE(s.hasAcceptedLegal());
    EXPECT_EQ(changes.count(), 1);
    harness.clock.advance(60);
    EXPECT_TRUE(s.acceptLegal());
    EXPECT_EQ(changes.count(), 1) << "accepting again changes no answer";

    // The user's entry is the latest; every other user's stays as it was.
    const auto stored =
        boost::json::parse(*harness.defaults.string("legalAcceptancesByUser")).as_object();
    EXPECT_EQ(stored.at("u0"), boost::json::parse(R"({"termsVersion":1})"));
    EXPECT_EQ(stored.at("u2"), boost::json::parse(current));
    EXPECT_EQ(
        stored.at("u1"),
        (boost::json::object{{"termsVersion", "2026-09-25"},
                             {"privacyVersion", "2026-09-25"},
                             {"acceptedAt", torvane::identity::isoSeconds(harness.clock.now())}}));
    // Another user signs in: the answer follows.
    probe().setActiveUserID("u3");
    EXPECT_FALSE(s.hasAcceptedLegal());
    EXPECT_EQ(changes.count(), 2);
}

TEST_F(SessionTest, CompletingOnboardingNeedsAReadySessionAndOpensTheAppAtLoginWhenInstalled) {
    struct Case {
        const char* name;
        bool signedIn;
        bool packaged;
        bool completes;
    };
    for (const auto& c : std::vector<Case>{
             {"installed", true, true, true},
             {"from a checkout", true, false, true},
             {"signed out", false, true, false},
         }) {
        SCOPED_TRACE(c.name);
        SessionHarness h(sourceDir());
        if (c.signedIn) {
            h.storeSignIn("u1", true);
        }
        h.packaged = c.packaged;
        auto s = h.makeSession();
        HostEndsCleanly hostEnds(*s);
        AppSessionProbe p(*s);
        s->openSharedChat("share_a", "key-a");
        await(s->start());
        // (The runtime's connection, so that a waiting shared chat may be offered.)
        p.setRuntimeConnected(true);
        p.setPhase(s->phase());
        ASSERT_EQ(s->sharedChatOffer(), std::nullopt) << "onboarding is not complete";
        ASSERT_FALSE(s->platform().captureEnabled);
        // The setup's legal step (refused while signed out), after the recorder's state came.
        EXPECT_EQ(s->acceptLegal(), c.signedIn);
        ASSERT_TRUE(spinUntil([&] { return !c.signedIn || s->recording()->hasSnapshot(); }));
        int left = 0;

        auto done = watch(s->completeOnboarding([&left]() -> AppTask<void> {
            ++left;
            co_return;
        }));
        ASSERT_TRUE(spinUntil([&] { return done->done || h.timers->untilNext() == 300ms; }));
        h.timers->advance(300ms);
        ASSERT_TRUE(spinUntil([&] { return done->done; }));

        EXPECT_EQ(left, c.completes ? 1 : 0);
        EXPECT_EQ(s->hasCompletedOnboarding(), c.completes);
        // Screen observation started with the setup's end, and the host may record.
        EXPECT_EQ(s->recording()->stateText(), c.completes ? "recording" : "");
        EXPECT_EQ(s->platform().captureEnabled, c.completes);
        EXPECT_EQ(h.defaults.boolValue("hasCompletedOnboarding"), c.completes);
        EXPECT_EQ(h.loginItem.isRegistered(), c.completes && c.packaged);
        EXPECT_EQ(s->sharedChatOfferText(), c.completes ? "share_a" : "");
        if (c.signedIn) {
            // The setup's end handed the session over again, still with the walkthrough's
            // suggestions.
            EXPECT_EQ(sentParams(*s, "session.set").back().member("proactive"), JSONValue(false));
            EXPECT_EQ(sentParams(*s, "session.set").size(), 2u);
        }
        await(s->shutdown());
    }
}

TEST_F(SessionTest, ALoginItemThatCannotBeRegisteredDoesNotStopCompletion) {
    harness.storeSignIn("u1", true);
    harness.packaged = true;
    harness.loginItem.failWith = "The autostart folder is read-only.";
    auto& s = make();
    await(s.start());
    ASSERT_TRUE(s.acceptLegal());
    ASSERT_TRUE(spinUntil([&] { return s.recording()->hasSnapshot(); }));
    auto done = watch(s.completeOnboarding([]() -> AppTask<void> { co_return; }));
    ASSERT_TRUE(spinUntil([&] { return harness.timers->untilNext() == 300ms; }));
    harness.timers->advance(300ms);
    ASSERT_TRUE(spinUntil([&] { return done->done; }));
    EXPECT_TRUE(s.hasCompletedOnboarding());
    EXPECT_FALSE(harness.loginItem.isRegistered());
    await(s.shutdown());
}

TEST_F(SessionTest, AFinishedWalkthroughMakesTheSessionProactive) {
    harness.defaults.set("hasCompletedOnboarding", true);
    harness.defaults.set("onboarding.firstSuggestionExited", true);
    auto& s = startSignedIn();
    ASSERT_TRUE(spinUntil([&] { return count("suggestions.setOnboarding") == 1; }));

    EXPECT_EQ(sentParams("vault.prepare").back().member("proactive"), JSONValue(true));
    EXPECT_EQ(sentParams("session.set").back().member("proactive"), JSONValue(true));
    EXPECT_EQ(sentParams("suggestions.setOnboarding"),
              std::vector{JSONValue::object({{"active", false}})});
    // Nothing more to finish once onboarding is complete.
    await(s.finishSetup());
    EXPECT_EQ(count("session.set"), 1u);
    // Sending the session again needs a signed-in user and this machine's identity.
    await(probe().setSession(false));
    EXPECT_EQ(sentParams("session.set").back().member("proactive"), JSONValue(false));
    probe().forgetDevice();
    await(probe().setSession(true));
    EXPECT_EQ(count("session.set"), 2u);
    await(s.shutdown());
}

TEST_F(SessionTest, ReplayingSetupStartsTheFirstRunOverForThisRunOfTheApp) {
    harness.defaults.set("hasCompletedOnboarding", true);
    // A walkthrough both completed and exited: either alone would keep it from running.
    harness.defaults.set("onboarding.firstSuggestionV2Completed", true);
    harness.defaults.set("onboarding.firstSuggestionExited", true);
    auto& s = startSignedIn();
    push({R"({"type":"firstSuggestion.checkpoint","checkpoint":3})"});
    ASSERT_EQ(s.firstSuggestionCheckpoint(), 3);
    const auto homes = s.homeRequests();

    await(s.replaySetup());

    EXPECT_EQ(s.firstSuggestionCheckpoint(), 0);
    EXPECT_TRUE(s.isReplayingSetup());
    EXPECT_FALSE(s.hasCompletedOnboarding());
    EXPECT_TRUE(harness.defaults.boolValue("hasCompletedOnboarding")) << "kept for a relaunch";
    EXPECT_EQ(probe().firstRunSince(), torvane::identity::isoMilliseconds(harness.clock.now()));
    EXPECT_EQ(count("suggestions.replayFirstRun"), 1u);
    // The new first run starts from the Home, which the peek opens (no peek is up here, so the
    // Home window comes forward).
    EXPECT_EQ(s.homeRequests(), homes + 1);
    // The walkthrough is armed again, so it drives the suggestions of the new first run.
    EXPECT_FALSE(harness.defaults.boolValue("onboarding.firstSuggestionV2Completed"));
    EXPECT_FALSE(harness.defaults.boolValue("onboarding.firstSuggestionExited"));
    EXPECT_EQ(sentParams("suggestions.setOnboarding"),
              (std::vector{JSONValue::object({{"active", false}}),
                           JSONValue::object({{"active", true}})}));
    await(s.shutdown());
}

TEST_F(SessionTest, TheFirstRunObservesOnlyAUserWhoAcceptedTheTermsAndGrantedBothPermissions) {
    struct Case {
        const char* name;
        bool accepted;
        bool screenCapture;
        // What the host answers to "recorder.start" (none: the stand-in's own answer).
        const char* recorderStart;
        bool starts;
    };
    auto* permissions = torvane::platform::desktopBackends().simulatedPermissions;
    ASSERT_TRUE(permissions);
    for (const auto& c : std::vector<Case>{
             {"terms not accepted", false, true, nullptr, false},
             {"screen capture not granted", true, false, nullptr, false},
             {"the recorder refuses", true, true,
              R"([{"respond":{"ok":false,"error":"The recorder is busy."}}])", false},
             {"everything in place", true, true, nullptr, true},
         }) {
        SCOPED_TRACE(c.name);
        SessionHarness h(sourceDir());
        permissions->setScreenCapture(c.screenCapture);
        auto s =
            startSignedIn(h, c.recorderStart ? std::string(R"({"methods":{"recorder.start":)") +
                                                   c.recorderStart + "}}"
                                             : std::string("{}"));
        ASSERT_EQ(s->phase(), AppPhase::ready);
        ASSERT_TRUE(spinUntil([&] { return s->recording()->hasSnapshot(); }));
        if (c.accepted) {
            ASSERT_TRUE(s->acceptLegal());
        }
        int left = 0;
        auto done = watch(s->completeOnboarding([&left]() -> AppTask<void> {
            ++left;
            co_return;
        }));
        ASSERT_TRUE(spinUntil([&] { return done->done || h.timers->untilNext() == 300ms; }));
        h.timers->advance(300ms);
        ASSERT_TRUE(spinUntil([&] { return done->done; }));
        const bool asked = c.accepted && c.screenCapture;
        EXPECT_EQ(sentParams(*s, "recorder.start").size(), asked ? 1u : 0u);
        EXPECT_EQ(s->platform().captureEnabled, asked) << "the host records once it may";
        EXPECT_EQ(s->recording()->stateText(), c.starts ? "recording" : "stopped");
        // Without a recording the user stays in setup: nothing is stored, nothing handed over.
        EXPECT_EQ(s->hasCompletedOnboarding(), c.starts);
        EXPECT_EQ(left, c.starts ? 1 : 0);
        EXPECT_EQ(sentParams(*s, "session.set").size(), c.starts ? 2u : 1u);
        await(s->shutdown());
    }
    permissions->setScreenCapture(true);
}

TEST_F(SessionTest, ARecorderAlreadyRecordingIsNotStartedAgainWhenSetupFinishes) {
    auto& s = startSignedIn(R"({"recorder":{"state":"recording"}})");
    ASSERT_TRUE(s.acceptLegal());
    ASSERT_TRUE(spinUntil([&] { return s.recording()->stateText() == "recording"; }));
    await(s.finishSetup());
    EXPECT_EQ(count("recorder.start"), 0u);
    // Handed over again, still with the walkthrough's suggestions.
    EXPECT_EQ(sentParams("session.set").back().member("proactive"), JSONValue(false));
    EXPECT_EQ(count("session.set"), 2u);
    await(s.shutdown());
}

// The checks and actions the session itself reports into the setup funnel's run.
namespace {

std::vector<std::string> funnelValues(const SessionHarness& h, const std::string& event,
                                      const std::string& key) {
    std::vector<std::string> out;
    for (const auto& e : h.sent(event, {key})) {
        const auto* v = e.if_contains(key);
        out.push_back(v && v->is_string() ? std::string(v->as_string()) : std::string());
    }
    return out;
}

} // namespace

TEST_F(SessionTest, TheStartOfRecordingAndTheEndOfSetupAreReportedIntoTheSetupFunnel) {
    auto* permissions = torvane::platform::desktopBackends().simulatedPermissions;
    ASSERT_TRUE(permissions);
    auto& s = startSignedIn();
    ASSERT_TRUE(spinUntil([&] { return s.recording()->hasSnapshot(); }));
    s.onboardingAnalytics().begin("app", false, true);

    await(s.finishSetup());
    ASSERT_TRUE(s.acceptLegal());
    permissions->setScreenCapture(false);
    await(s.finishSetup());
    permissions->setScreenCapture(true);
    EXPECT_EQ(funnelValues(harness, "onboarding_check_completed", "status"),
              (std::vector<std::string>{"blocked", "blocked"}));
    EXPECT_EQ(funnelValues(harness, "onboarding_check_completed", "reason"),
              (std::vector<std::string>{"legal_not_accepted", "permissions_missing"}));

    auto done = watch(s.completeOnboarding([]() -> AppTask<void> { co_return; }));
    ASSERT_TRUE(spinUntil([&] { return done->done || harness.timers->untilNext() == 300ms; }));
    harness.timers->advance(300ms);
    ASSERT_TRUE(spinUntil([&] { return done->done; }));
    EXPECT_EQ(funnelValues(harness, "onboarding_action", "action"),
              std::vector<std::string>{"finish_requested"});
    EXPECT_EQ(funnelValues(harness, "onboarding_check_completed", "check"),
              (std::vector<std::string>{"recording_start", "recording_start", "recording_start"}));
    EXPECT_EQ(funnelValues(harness, "onboarding_check_completed", "status").back(), "succeeded");
    EXPECT_EQ(funnelValues(harness, "onboarding_completed", "reason"),
              std::vector<std::string>{"completed"});
    EXPECT_FALSE(s.onboardingAnalytics().isActive());
    await(s.shutdown());
}

TEST_F(SessionTest, ARunningSetupEndsWithWhatEndedTheSession) {
    struct Case {
        const char* name;
        std::function<void(AppSession&)> end;
        const char* reason;
    };
    for (const auto& c : std::vector<Case>{
             {"a sign-out", [](AppSession& s) { await(s.signOut()); }, "sign_out"},
             {"the host's exit",
              [this](AppSession& s) {
                  run(R"([{"exit":1}])");
                  ASSERT_TRUE(spinUntil([&] { return s.phase() == AppPhase::failed; }));
              },
              "runtime_exited"},
             {"a quit", [](AppSession& s) { await(s.shutdown()); }, "app_quit"},
         }) {
        SCOPED_TRACE(c.name);
        harness.analyticsClient.captured.clear();
        auto& s = startSignedIn();
        s.onboardingAnalytics().begin("app", false, true);
        s.onboardingAnalytics().view("workspace", 5, "shown");
        c.end(s);
        EXPECT_EQ(funnelValues(harness, "onboarding_exited", "reason"),
                  std::vector<std::string>{c.reason});
        EXPECT_FALSE(s.onboardingAnalytics().isActive());
        torvane::runtime::testing::stopHostCleanly(probe().runtime());
        session.reset();
    }
}

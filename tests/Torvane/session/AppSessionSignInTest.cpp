// Signing in through the browser against the fake identity provider and the stand-in host, to
// each phase an account and a machine can lead to, and signing out while requests are pending.

#include "Torvane/runs/BrowserModel.h"
#include "Torvane/session/AppSessionError.h"
#include "Torvane/settings/PhoneSettingsModel.h"
#include "Torvane/settings/sections/SyncedFoldersModel.h"
#include "Torvane/settings/sections/WorkspaceSettingsModel.h"
#include "tests/Torvane/session/SessionTest.h"

#include <gmock/gmock.h>

using namespace torvane::session;
using namespace torvane::session::testing;
using torvane::identity::test::FakeProvider;
using torvane::runtime::JSONValue;

namespace {

using Objects = std::vector<boost::json::object>;

class SignInTest : public SessionTest {
protected:
    SignInTest() { harness.useProvider(provider); }
    ~SignInTest() override { session.reset(); } // before the provider it may still talk to

    // Starts signed out, then signs in through the browser to the ready phase.
    AppSession& signedIn() {
        auto& s = make();
        await(s.start());
        EXPECT_EQ(s.phase(), AppPhase::signedOut);
        const auto out = await(s.signIn());
        EXPECT_FALSE(out.error) << out.errorText();
        EXPECT_EQ(s.phase(), AppPhase::ready);
        return s;
    }

    FakeProvider provider;
};

// The record "vault.prepare" and "session.set" carry for the signed-in user.
JSONValue sessionRecord(AppSession& s, bool proactive) {
    AppSessionProbe p(s);
    return JSONValue::object({
        {"device", JSONValue::object({{"id", p.device()->id}, {"name", "test-machine"}})},
        {"proactive", proactive},
        {"token", s.identity()->session()->token},
        {"userId", s.identity()->session()->userId},
    });
}

} // namespace

TEST_F(SignInTest, SignInLeadsToThePhaseTheAccountAndThisMachineAllow) {
    struct Case {
        const char* name;
        bool access;          // the provider's tokens admit the account
        const char* scenario; // the host's
        AppPhase phase;
        bool prepared;   // the workspace was prepared ...
        bool handedOver; // ... and the session handed to the host
    };
    for (const auto& c : std::vector<Case>{
             {"account with access", true, "{}", AppPhase::ready, true, true},
             {"account without access", false, "{}", AppPhase::needsInvite, false, false},
             {"machine without the workspace's keys", true, R"({"vault":{"pairingRequired":true}})",
              AppPhase::needsPairing, true, false},
         }) {
        SCOPED_TRACE(c.name);
        SessionHarness h(sourceDir());
        FakeProvider provider;
        provider.access = c.access;
        h.writeScenario(c.scenario);
        h.useProvider(provider);
        auto s = h.makeSession();
        HostEndsCleanly hostEnds(*s);
        AppSessionProbe p(*s);
        await(s->start());
        ASSERT_EQ(s->phase(), AppPhase::signedOut);
        EXPECT_FALSE(s->browser()->hasGuard()) << "no user's tasks run: nothing is guarded";
        QSignalSpy busy(s.get(), &AppSession::authenticationIsBusyChanged);
        // The setup's run, begun on its sign-in step.
        s->onboardingAnalytics().begin("app", false, false);

        const auto out = await(s->signIn());

        ASSERT_FALSE(out.error) << out.errorText();
        EXPECT_EQ(s->phase(), c.phase);
        // The focus guard follows the apps the user goes to once the user's tasks can run.
        EXPECT_EQ(s->browser()->hasGuard(), c.phase == AppPhase::ready);
        EXPECT_EQ(busy.count(), 2) << "busy while the browser was open, then free again";
        EXPECT_FALSE(s->authenticationIsBusy());
        EXPECT_FALSE(s->signInPending());
        EXPECT_EQ(s->startupError(), std::nullopt);
        ASSERT_TRUE(s->account());
        EXPECT_EQ(s->account()->email, "u1@example.com");
        EXPECT_EQ(s->accountValue().value("name").toString(), "Ada");
        // One attempt, started and completed.
        const auto started = h.sent("login_started", {"attemptId"});
        ASSERT_EQ(started.size(), 1u);
        EXPECT_EQ(h.sent("login_completed", {"attemptId"}), started);
        EXPECT_TRUE(h.sent("login_failed", {}).empty());
        EXPECT_EQ(
            h.sent("onboarding_check_completed", {"check", "status"}),
            (std::vector<boost::json::object>{{{"check", "sign_in"}, {"status", "succeeded"}}}));

        const auto record = sessionRecord(*s, false);
        EXPECT_EQ(sentParams(*s, "vault.prepare"),
                  c.prepared ? std::vector{record} : std::vector<JSONValue>{});
        EXPECT_EQ(sentParams(*s, "session.set"),
                  c.handedOver ? std::vector{record} : std::vector<JSONValue>{});
        EXPECT_EQ(p.activeUserID(), c.prepared ? std::optional<std::string>("u1") : std::nullopt);
        if (c.prepared) {
            EXPECT_EQ(h.phases(), (std::vector<std::string>{
                                      "configuration succeeded", "runtime_configuration succeeded",
                                      "restore_auth signed_out", "launch succeeded",
                                      "activate_session succeeded"}));
        } else {
            // The account was offered the backend's access claim with its token, and refused;
            // the host holds no session for it.
            const auto claims = sentParams(*s, "dataApi.call");
            ASSERT_EQ(claims.size(), 1u);
            EXPECT_EQ(claims[0].member("path"), JSONValue("invites/claim"));
            EXPECT_EQ(claims[0].member("body"), JSONValue::object({}));
            EXPECT_EQ(claims[0].member("deviceId"), JSONValue(p.device()->id));
            EXPECT_EQ(sentParams(*s, "session.clear"),
                      std::vector{JSONValue::object({{"signOut", true}})});
        }
        if (c.handedOver) {
            // The user's follow-up work: the walkthrough's setting and the consent are read.
            ASSERT_TRUE(spinUntil([&] { return !s->researchBusy(); }));
            EXPECT_EQ(sentParams(*s, "suggestions.setOnboarding"),
                      std::vector{JSONValue::object({{"active", true}})});
            EXPECT_EQ(sentParams(*s, "research"),
                      std::vector{JSONValue::object({{"action", "get"}, {"revision", ""}})});
            EXPECT_EQ(s->researchConsent().revision, "1");
        }
        await(s->shutdown());
    }
}

TEST_F(SignInTest, ASignInThatFailsIsReportedWithItsTextAndLeavesTheAppSignedOut) {
    struct Case {
        const char* name;
        std::function<void(FakeProvider&, SessionHarness&)> arrange;
        const char* error; // the text the sign-in screen shows (authenticationError)
        const char* errorType;
        std::vector<std::string> activation; // the activation's phase report
    };
    const std::vector<Case> cases = {
        {"the user refuses in the browser",
         [](FakeProvider& p, SessionHarness&) {
             p.redirectError = QStringLiteral("access_denied");
         },
         "Google Sign-In failed: access_denied",
         "SignInFlowError",
         {}},
        {"the host cannot prepare the workspace",
         [](FakeProvider&, SessionHarness& h) {
             h.writeScenario(R"({"methods":{"vault.prepare":[
                 {"respond":{"ok":false,"error":"The workspace is unavailable."}}]}})");
         },
         "The workspace is unavailable.",
         "RemoteRuntimeError",
         {"activate_session failed"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SessionHarness h(sourceDir());
        FakeProvider provider;
        c.arrange(provider, h);
        h.useProvider(provider);
        auto s = h.makeSession();
        HostEndsCleanly hostEnds(*s);
        await(s->start());
        s->onboardingAnalytics().begin("app", false, false);

        const auto out = await(s->signIn());

        EXPECT_FALSE(out.error) << "the session never raises a sign-in's failure";
        EXPECT_EQ(s->phase(), AppPhase::signedOut);
        EXPECT_EQ(s->authenticationError(), c.error);
        EXPECT_EQ(s->startupError(), std::nullopt) << "the identity service keeps the text";
        EXPECT_FALSE(s->signInPending());
        const auto started = h.sent("login_started", {"attemptId"});
        ASSERT_EQ(started.size(), 1u);
        const auto failed = h.sent("login_failed", {"attemptId", "cancelled", "errorType"});
        ASSERT_EQ(failed.size(), 1u);
        EXPECT_EQ(failed[0].at("attemptId"), started[0].at("attemptId"));
        EXPECT_EQ(failed[0].at("cancelled"), false);
        EXPECT_EQ(failed[0].at("errorType"), c.errorType);
        EXPECT_EQ(h.sent("onboarding_check_completed", {"check", "status", "errorType"}),
                  (std::vector<boost::json::object>{
                      {{"check", "sign_in"}, {"status", "failed"}, {"errorType", c.errorType}}}));
        std::vector<std::string> activation;
        for (const auto& phase : h.phases()) {
            if (phase.starts_with("activate_session")) {
                activation.push_back(phase);
            }
        }
        EXPECT_EQ(activation, c.activation);
        await(s->shutdown());
    }
}

TEST_F(SignInTest, ASignInOvertakenBySignOutIsCancelledAndASecondClickDoesNothing) {
    harness.followBrowser = false; // the browser stays open
    auto& s = make();
    EXPECT_TRUE(s.authenticationIsBusy()) << "while starting";
    await(s.signIn());
    await(s.start());
    auto first = watch(s.signIn());
    ASSERT_TRUE(spinUntil([&] { return harness.browserOpened.size() == 1; }));
    EXPECT_TRUE(s.authenticationIsBusy());
    auto second = watch(s.signIn());
    EXPECT_TRUE(second->done);
    EXPECT_EQ(harness.sent("login_started", {}).size(), 1u);

    await(s.signOut());
    ASSERT_TRUE(spinUntil([&] { return first->done; }));

    EXPECT_EQ(harness.browserOpened.size(), 1u);
    EXPECT_EQ(harness.sent("login_failed", {"cancelled"}), (Objects{{{"cancelled", true}}}));
    EXPECT_FALSE(s.signInPending());
    EXPECT_FALSE(s.authenticationIsBusy());
    EXPECT_EQ(s.phase(), AppPhase::signedOut);
    await(s.shutdown());
}

TEST_F(SignInTest, SignOutCancelsEveryPendingRequestButBackendCalls) {
    // The consent read, the time-back ideas and a waitlist answer stay unanswered.
    harness.writeScenario(R"({
        "methods":{"research":[{"journal":"research"},{"hold":true}],
                   "timeBack.ideas":[{"journal":"ideas"},{"hold":true}]},
        "dataApi":{"invites/heard-from":[{"journal":"heard-from"},{"hold":true}]}})");
    harness.defaults.set("hasCompletedOnboarding", true);
    auto& s = signedIn();
    const std::string token = s.identity()->session()->token;
    ASSERT_TRUE(spinUntil([&] { return harness.journalCount("research") == 1; }));
    auto ideas = watch(s.loadTimeBackIdeas());
    auto waitlist = watch(s.bumpWaitlist("A friend"));
    // The host has the three, and has answered what the sign-in sent before them, whose
    // answers may still be on their way back when the three arrive.
    ASSERT_TRUE(spinUntil([&] {
        return harness.journalCount("ideas") == 1 && harness.journalCount("heard-from") == 1 &&
               probe().runtime().pendingCount() == 3u;
    })) << probe().runtime().pendingCount()
        << " pending";
    EXPECT_TRUE(s.researchBusy());
    s.openSharedChat("share_1", "key_1"); // waits for the runtime's connection
    ASSERT_EQ(probe().pendingSharedChats(), 1u);

    const auto out = await(s.signOut());

    ASSERT_FALSE(out.error) << out.errorText();
    EXPECT_EQ(s.phase(), AppPhase::signedOut);
    EXPECT_EQ(s.identity()->session(), std::nullopt);
    EXPECT_FALSE(s.account());
    EXPECT_EQ(probe().activeUserID(), std::nullopt);
    EXPECT_EQ(probe().pendingSharedChats(), 0u);
    // The server ended the sign-in with the user's token; the host dropped the session.
    const auto calls = sentParams("dataApi.call");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].member("path"), JSONValue("auth/sign-out"));
    EXPECT_EQ(calls[1].member("token"), JSONValue(token));
    EXPECT_EQ(calls[1].member("body"), JSONValue::object({}));
    EXPECT_EQ(sentParams("session.clear"), std::vector{JSONValue::object({{"signOut", true}})});
    EXPECT_EQ(harness.sent("logout_completed", {"status"}), (Objects{{{"status", "succeeded"}}}));
    // Only the backend call still waits; the others ended without touching the user's state.
    ASSERT_TRUE(spinUntil([&] { return ideas->done; }));
    EXPECT_EQ(ideas->errorText(), "") << "a background read fails silently";
    EXPECT_EQ(probe().runtime().pendingCount(), 1u);
    EXPECT_FALSE(s.researchBusy());
    EXPECT_EQ(s.researchError(), std::nullopt);
    EXPECT_FALSE(waitlist->done);

    release(R"({"status":204,"contentType":"text/plain","server":"api","body":""})");
    ASSERT_TRUE(spinUntil([&] { return waitlist->done; }));
    EXPECT_TRUE(harness.sent("native_failure", {}).empty());
    EXPECT_TRUE(harness.sent("data_api_failed", {}).empty());
    await(s.shutdown());
}

TEST_F(SignInTest, ASecondSignOutJoinsTheFirstAndANewSessionWaitsForIt) {
    harness.writeScenario(
        R"({"dataApi":{"auth/sign-out":[{"journal":"sign-out"},{"hold":true}]}})");
    auto& s = signedIn();
    const auto prepared = count("vault.prepare");
    auto first = watch(s.signOut());
    ASSERT_TRUE(spinUntil([&] { return harness.journalCount("sign-out") == 1; }));
    auto second = watch(s.signOut());
    // Another user's session arrives meanwhile: it is handed over only after the sign-out.
    auto other = watch(probe().applyIdentitySession(
        torvane::identity::AuthenticatedSession{"token-2", "u2", true}));
    QCoreApplication::processEvents();
    EXPECT_FALSE(first->done);
    EXPECT_FALSE(second->done);
    EXPECT_FALSE(other->done);
    EXPECT_EQ(count("vault.prepare"), prepared);

    release(R"({"status":204,"contentType":"text/plain","server":"api","body":""})");
    ASSERT_TRUE(spinUntil([&] { return first->done && second->done && other->done; }));

    EXPECT_EQ(harness.journalCount("sign-out"), 1u);
    EXPECT_EQ(harness.sent("logout_completed", {"status"}), (Objects{{{"status", "succeeded"}}}));
    EXPECT_FALSE(probe().signingOut());
    // The withdrawal reached the host before the new user's session did.
    const auto requests = requestsReceived();
    const auto clear = std::find(requests.begin(), requests.end(), "session.clear");
    const auto prepare = std::find(requests.rbegin(), requests.rend(), "vault.prepare");
    ASSERT_NE(clear, requests.end());
    EXPECT_LT(clear - requests.begin(), requests.rend() - prepare - 1);
    const auto prepares = sentParams("vault.prepare");
    ASSERT_EQ(prepares.size(), prepared + 1);
    EXPECT_EQ(prepares.back().member("userId"), JSONValue("u2"));
    EXPECT_EQ(s.phase(), AppPhase::ready);
    EXPECT_EQ(probe().activeUserID(), "u2");
    await(s.shutdown());
}

TEST_F(SignInTest, SignOutEndsTheCaptureSessionsBeforeTheServerIsAsked) {
    harness.defaults.set("hasCompletedOnboarding", true);
    harness.writeScenario(
        R"({"dataApi":{"auth/sign-out":[{"journal":"sign-out"},{"hold":true}]}})");
    auto& s = signedIn();
    ASSERT_EQ(openCaptureSession("s1"), "");
    auto out = watch(s.signOut());
    ASSERT_TRUE(spinUntil([&] { return harness.journalCount("sign-out") == 1; }));
    // While the server is asked, nothing records for the user who goes.
    EXPECT_TRUE(s.platform().sessionIDs().empty());
    EXPECT_TRUE(s.platform().isDisposed("s1"));
    EXPECT_EQ(openCaptureSession("s2"), "Finish setting up Torvane before starting recording.");

    release(R"({"status":204,"contentType":"text/plain","server":"api","body":""})");
    ASSERT_TRUE(spinUntil([&] { return out->done; }));
    EXPECT_EQ(s.phase(), AppPhase::signedOut);
    // Signed out, a later start-up's host may record again as before.
    EXPECT_TRUE(s.platform().captureEnabled);
    await(s.shutdown());
}

TEST_F(SignInTest, ASignOutOvertakenByASignInLetsTheUserWhoStaysRecordAgain) {
    harness.defaults.set("hasCompletedOnboarding", true);
    harness.writeScenario(
        R"({"dataApi":{"auth/sign-out":[{"journal":"sign-out"},{"hold":true}]}})");
    auto& s = signedIn();
    ASSERT_EQ(openCaptureSession("s1"), "");
    auto out = watch(s.signOut());
    ASSERT_TRUE(spinUntil([&] { return harness.journalCount("sign-out") == 1; }));
    // The user signs in again before the server has answered: the sign-out is cancelled and
    // the same user stays.
    auto again = watch(s.signIn());
    release(R"({"status":204,"contentType":"text/plain","server":"api","body":""})");
    ASSERT_TRUE(spinUntil([&] { return out->done && again->done; }));
    ASSERT_FALSE(again->error) << again->errorText();
    EXPECT_EQ(s.phase(), AppPhase::ready);
    EXPECT_EQ(harness.sent("logout_completed", {"status"}), (Objects{{{"status", "cancelled"}}}));
    EXPECT_EQ(openCaptureSession("s2"), "");
    await(s.shutdown());
}

TEST_F(SignInTest, ASignOutTheServerCannotEndStillSignsTheUserOutHere) {
    harness.writeScenario(R"({"dataApi":{"auth/sign-out":[
        {"respond":{"result":{"status":503,"contentType":"text/html","server":"lb",
                              "body":"<html>Unavailable</html>"}}}]}})");
    auto& s = signedIn();

    await(s.signOut());

    EXPECT_EQ(s.phase(), AppPhase::signedOut);
    EXPECT_EQ(s.identity()->session(), std::nullopt);
    EXPECT_EQ(s.startupError(), std::nullopt);
    EXPECT_EQ(harness.sent("logout_completed", {"status"}), (Objects{{{"status", "succeeded"}}}));
    EXPECT_EQ(harness.sent("data_api_failed", {"method", "stage", "httpStatus"}),
              (Objects{{{"method", "auth/sign-out"}, {"stage", "response"}, {"httpStatus", 503}}}));
    await(s.shutdown());
}

TEST_F(SignInTest, TheSignedOutUsersSettingsEventsOnTheirWayReachNoOne) {
    // The host sends the leaving user's workspace, phone and synced folders as it withdraws
    // the session, before it answers: they are written after the app forgot the user.
    const std::string workspace =
        R"({"type":"workspace.updated","snapshot":{"email":"old@example.com","observers":{},)"
        R"("readGrants":["gmail"],"state":"connected","writeGrants":[]}})";
    const std::string phone = R"({"type":"phone.updated","snapshot":{"state":"off"}})";
    const std::string folders =
        R"({"type":"syncedFolders.updated","snapshot":{"appFolder":{"files":1,)"
        R"("path":"/home/old/Torvane"},"folders":[]}})";
    harness.writeScenario(R"({"methods":{"session.clear":[{"event":)" + workspace +
                          R"(},{"event":)" + phone + R"(},{"event":)" + folders +
                          R"(},{"respond":{"result":null}}]}})");
    auto& s = signedIn();
    const auto out = await(s.signOut());
    ASSERT_FALSE(out.error) << out.errorText();
    ASSERT_EQ(s.phase(), AppPhase::signedOut);
    ASSERT_TRUE(spinUntil([&] { return probe().runtime().events().buffered() == 0; }));
    EXPECT_FALSE(s.workspace()->workspace()) << "the previous user's workspace";
    EXPECT_FALSE(s.phone()->phone()) << "the previous user's phone";
    EXPECT_FALSE(s.syncedFolders()->snapshot()) << "the previous user's folders";

    // What the host sends after its answer is the next session's.
    push({workspace, phone, folders});
    EXPECT_TRUE(s.workspace()->workspace());
    EXPECT_TRUE(s.phone()->phone());
    EXPECT_TRUE(s.syncedFolders()->snapshot());
    await(s.shutdown());
}

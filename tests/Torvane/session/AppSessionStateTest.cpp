// The session's observable state, its computed properties, its errors and the description of
// failures for analytics; no host is started.

#include "Torvane/core/Errors.h"
#include "Torvane/runtime/RuntimeErrors.h"
#include "Torvane/runtime/bridge/RuntimeAnalytics.h"
#include "Torvane/session/AppSessionError.h"
#include "Torvane/settings/sections/SyncedFoldersModel.h"
#include "Torvane/settings/sections/WorkspaceSettingsModel.h"
#include "tests/Torvane/session/SessionTest.h"

#include <boost/json.hpp>
#include <filesystem>
#include <system_error>

using namespace torvane::session;
using namespace torvane::session::testing;
using torvane::identity::Properties;
using torvane::identity::ResearchConsent;

TEST_F(SessionTest, AssignmentsAnnounceOnlyRealChanges) {
    auto& s = make();
    AppSessionProbe p = probe();
    struct Case {
        const char* name;
        void (AppSession::*signal)();
        std::function<void()> assignTwice;
        int announced;
    };
    const torvane::runtime::DevicePairing pairing{"12345678", 1.0e9, false, false, std::nullopt};
    for (const auto& c : std::vector<Case>{
             {"the same error text twice", &AppSession::pairingErrorChanged,
              [&] {
                  p.setPairingError("Wrong code.");
                  p.setPairingError("Wrong code.");
              },
              1},
             {"no start-up error over none", &AppSession::startupErrorChanged,
              [&] {
                  p.setStartupError(std::nullopt);
                  p.setStartupError(std::nullopt);
              },
              0},
             {"the same phase twice", &AppSession::phaseChanged,
              [&] {
                  p.setPhase(AppPhase::ready);
                  p.setPhase(AppPhase::ready);
              },
              1},
             {"an equal pairing twice", &AppSession::devicePairingChanged,
              [&] {
                  p.setDevicePairing(pairing);
                  p.setDevicePairing(pairing);
              },
              2},
             {"an equal consent twice", &AppSession::researchConsentChanged,
              [&] {
                  p.setResearchConsent(ResearchConsent{});
                  p.setResearchConsent(ResearchConsent{});
              },
              2},
             {"disconnected over disconnected", &AppSession::runtimeConnectedChanged,
              [&] {
                  p.setRuntimeConnected(false);
                  p.setRuntimeConnected(false);
              },
              0},
             {"the recovery answer through its three states", &AppSession::recoveryCodeSetChanged,
              [&] {
                  p.setRecoveryCodeSet(false);
                  p.setRecoveryCodeSet(true);
                  p.setRecoveryCodeSet(std::nullopt);
                  p.setRecoveryCodeSet(std::nullopt);
              },
              3},
             {"equal ideas twice", &AppSession::timeBackIdeasChanged,
              [&] {
                  p.setTimeBackIdeas({{"Walk", "figure.walk", "A walk"}});
                  p.setTimeBackIdeas({{"Walk", "figure.walk", "A walk"}});
                  p.setTimeBackIdeas({{"Walk", "figure.walk", "A longer walk"}});
              },
              2},
             {"an invite code typed by the view", &AppSession::inviteCodeChanged,
              [&] {
                  s.setProperty("inviteCode", QStringLiteral("ABC-123"));
                  s.setProperty("inviteCode", QStringLiteral("ABC-123"));
              },
              1},
         }) {
        SCOPED_TRACE(c.name);
        QSignalSpy spy(&s, c.signal);
        c.assignTwice();
        EXPECT_EQ(spy.count(), c.announced);
    }
    EXPECT_EQ(s.inviteCode(), "ABC-123");
    EXPECT_EQ(s.property("recoveryCodeSet"), QVariant());
}

TEST_F(SessionTest, ContributionStateFollowsARequestInFlightFirst) {
    auto& s = make();
    AppSessionProbe p = probe();
    struct Case {
        const char* name;
        bool busy;
        std::optional<bool> requested;
        std::optional<bool> storedRotating;
        bool storedEnabled;
        bool rotating, enabled;
    };
    for (const auto& c : std::vector<Case>{
             {"idle, nothing stored", false, std::nullopt, std::nullopt, false, false, false},
             {"switching off, stored not rotating", true, false, false, true, true, false},
             {"switching on, stored not rotating", true, true, std::nullopt, false, false, true},
             {"switching on, stored rotating", true, true, true, false, true, true},
             {"request kept after the reply", false, false, std::nullopt, true, false, false},
             {"idle, stored rotating and enabled", false, std::nullopt, true, true, true, true},
         }) {
        SCOPED_TRACE(c.name);
        p.setResearchConsent(ResearchConsent{c.storedRotating, c.storedEnabled, "1", true});
        p.setRequestedResearch(c.requested);
        p.setResearchBusy(c.busy);
        EXPECT_EQ(s.rotatingWorkspace(), c.rotating);
        EXPECT_EQ(s.researchEnabled(), c.enabled);
    }

    // The computed properties announce when, and only when, their value changes.
    p.setResearchConsent(ResearchConsent{});
    p.setRequestedResearch(std::nullopt);
    p.setResearchBusy(false);
    QSignalSpy rotating(&s, &AppSession::rotatingWorkspaceChanged);
    QSignalSpy enabled(&s, &AppSession::researchEnabledChanged);
    p.setRequestedResearch(false); // off was asked while off: nothing changes
    EXPECT_EQ(enabled.count(), 0);
    p.setResearchBusy(true); // now a switch-off is in flight
    EXPECT_EQ(rotating.count(), 1);
    p.setResearchBusy(false);
    EXPECT_EQ(rotating.count(), 2);
    p.setRequestedResearch(true);
    EXPECT_EQ(enabled.count(), 1);
}

TEST_F(SessionTest, TheUserStateResetReturnsEveryUserFieldToItsStart) {
    auto& s = make();
    AppSessionProbe p = probe();
    s.setPairingCode("12345678");
    p.setPairingError("Wrong code.");
    p.setPairingBusy(true);
    p.setDevicePairing(torvane::runtime::DevicePairing{"1", 2, true, false, std::nullopt});
    s.setRecoveryEntry("RC-1");
    p.setRecoveryCode("RC-2");
    p.setRecoveryCodeSet(true);
    p.setRecoveryBusy(true);
    p.setRecoveryError("Bad code.");
    p.setTimeBackIdeas({{"d", "s", "t"}});
    p.setRequestedResearch(true);
    p.setResearchBusy(true);
    p.setResearchError("No.");
    p.setResearchConsent(ResearchConsent{true, true, "3", true});
    p.setRuntimeConnected(true);
    p.setRuntimeConnectionError("e");
    p.setRuntimeConnectionStatus("s");
    harness.analytics.setConsent(ResearchConsent{true, true, "3", true});
    harness.analytics.running("v1", "assigned", "a", std::nullopt, 4);
    s.setInviteCode("INVITE"); // not the user's: kept
    p.setStartupError("kept too");
    const auto generation = p.researchGeneration();

    QSignalSpy connected(&s, &AppSession::runtimeConnectedChanged);
    p.resetUserState();
    EXPECT_EQ(s.pairingCode(), "");
    EXPECT_EQ(s.pairingError(), std::nullopt);
    EXPECT_FALSE(s.pairingBusy());
    EXPECT_EQ(s.devicePairing(), std::nullopt);
    EXPECT_EQ(s.recoveryEntry(), "");
    EXPECT_EQ(s.recoveryCode(), std::nullopt);
    EXPECT_EQ(s.recoveryCodeSet(), std::nullopt);
    EXPECT_FALSE(s.recoveryBusy());
    EXPECT_EQ(s.recoveryError(), std::nullopt);
    EXPECT_TRUE(s.timeBackIdeas().empty());
    EXPECT_FALSE(s.researchBusy());
    EXPECT_EQ(s.researchError(), std::nullopt);
    EXPECT_FALSE(s.researchEnabled());
    EXPECT_EQ(s.researchConsent(), ResearchConsent{});
    EXPECT_FALSE(s.runtimeConnected());
    EXPECT_EQ(s.runtimeConnectionLabel(), "Connecting\u2026");
    EXPECT_EQ(connected.count(), 1);
    EXPECT_EQ(p.researchGeneration(), generation + 1);
    EXPECT_EQ(harness.analytics.consent(), ResearchConsent{});
    EXPECT_EQ(harness.analytics.version(), std::nullopt);
    EXPECT_EQ(harness.analytics.versionRevision(), 0);
    EXPECT_EQ(s.inviteCode(), "INVITE");
    EXPECT_EQ(s.startupError(), "kept too");

    // A reset with nothing left to clear still moves the research generation on.
    p.resetUserState();
    EXPECT_EQ(p.researchGeneration(), generation + 2);
    EXPECT_EQ(connected.count(), 1);
}

TEST_F(SessionTest, TheSettingsMirrorsTakeTheirEventsAndForgetTheUser) {
    auto& s = make();
    AppSessionProbe p = probe();
    const auto event = [](const char* text) {
        torvane::contracts::CodingPath path;
        return torvane::runtime::RuntimeEvent::decode(boost::json::parse(text), path);
    };
    p.apply(event(R"({"type": "workspace.updated", "snapshot": {"state": "connected",
        "email": "ada@example.com", "readGrants": ["gmail"], "writeGrants": [], "observers": {}}})"));
    p.apply(event(R"({"type": "syncedFolders.updated", "snapshot": {"folders": [],
        "appFolder": {"files": 0, "path": "/data"}}})"));
    ASSERT_TRUE(s.workspace()->workspace());
    EXPECT_EQ(s.workspace()->emailText(), "ada@example.com");
    ASSERT_TRUE(s.syncedFolders()->snapshot());
    EXPECT_EQ(s.syncedFolders()->revision(), 1);

    p.resetUserState();
    EXPECT_FALSE(s.workspace()->workspace());
    EXPECT_EQ(s.workspace()->generation(), 1);
    EXPECT_FALSE(s.syncedFolders()->snapshot());
    EXPECT_EQ(s.syncedFolders()->generation(), 1);
}

TEST_F(SessionTest, BecomingActiveReloadsTheFlagsOnlyWhenReady) {
    harness.analytics.configure({{"POSTHOG_API_KEY", "k"}}, "device");
    auto& s = make();
    for (const auto phase : {AppPhase::starting, AppPhase::signedOut, AppPhase::needsInvite,
                             AppPhase::needsPairing, AppPhase::failed}) {
        probe().setPhase(phase);
        probe().applicationDidBecomeActive();
    }
    EXPECT_EQ(harness.analyticsClient.reloads, 0);
    probe().setPhase(AppPhase::ready);
    probe().applicationDidBecomeActive();
    EXPECT_EQ(harness.analyticsClient.reloads, 1);
    EXPECT_EQ(s.phase(), AppPhase::ready);
}

TEST(AppSessionError, CarriesItsTextAndCase) {
    struct Case {
        AppSessionError error;
        const char* text;
        const char* description;
    };
    for (const auto& c : std::vector<Case>{
             {AppSessionError::unsupportedProtocol(2),
              "Unsupported local runtime protocol version: 2.", "unsupportedProtocol(2)"},
             {AppSessionError::dataAPI("Invite not found.", 404), "Invite not found.",
              R"(dataAPI(message: "Invite not found.", status: 404))"},
             {AppSessionError::missingDevice(), "The Linux device identity is unavailable.",
              "missingDevice"},
             {AppSessionError::missingIdentity(), "The native identity service is unavailable.",
              "missingIdentity"},
             {AppSessionError::runtimeCall(), "Something went wrong. Please try again.",
              "runtimeCall"},
         }) {
        EXPECT_STREQ(c.error.what(), c.text);
        EXPECT_EQ(c.error.caseDescription(), c.description);
    }
}

TEST(AppSessionClassification, DescribesEachKindOfFailure) {
    namespace rt = torvane::runtime;
    struct Case {
        const char* name;
        std::exception_ptr error;
        Properties expected;
    };
    const auto nested = [](auto outer, auto inner) {
        try {
            try {
                throw inner;
            } catch (...) {
                std::throw_with_nested(outer);
            }
        } catch (...) {
            return std::current_exception();
        }
    };
    for (const auto& c : std::vector<Case>{
             {"a backend reply",
              std::make_exception_ptr(AppSessionError::dataAPI("Busy.", 503)),
              {{"errorType", "AppSessionError.dataAPI"}, {"httpStatus", 503}}},
             {"the session's own error",
              std::make_exception_ptr(AppSessionError::missingDevice()),
              {{"errorType", "AppSessionError.missingDevice"},
               {"errorDomain", "torvane::session::AppSessionError"},
               {"errorCode", 2}}},
             {"the session's own error with a value",
              std::make_exception_ptr(AppSessionError::unsupportedProtocol(3)),
              {{"errorType", "AppSessionError.unsupportedProtocol(3)"},
               {"errorDomain", "torvane::session::AppSessionError"},
               {"errorCode", 0}}},
             {"the link's error, named for analytics",
              std::make_exception_ptr(
                  rt::NamedRuntimeClientError(rt::RuntimeClientError::requestTimedOut())),
              {{"errorType", "RuntimeClientError"},
               {"errorDomain", "torvane::runtime::RuntimeClientError"},
               {"errorCode", 4}}},
             {"a sign-in error",
              std::make_exception_ptr(torvane::identity::AuthenticationError::signedOut()),
              {{"errorType", "AuthenticationError"},
               {"errorDomain", "torvane::identity::AuthenticationError"},
               {"errorCode", 8}}},
             {"a system error",
              std::make_exception_ptr(
                  std::system_error(std::make_error_code(std::errc::connection_refused))),
              {{"errorType", "system_error"}, {"errorDomain", "generic"}, {"errorCode", 111}}},
             {"an error of any other type",
              std::make_exception_ptr(rt::RemoteRuntimeError(std::string("Quota reached."))),
              {{"errorType", "RemoteRuntimeError"},
               {"errorDomain", "torvane::runtime::RemoteRuntimeError"},
               {"errorCode", 1}}},
             {"an error wrapping a system error",
              nested(std::runtime_error("Upload failed."),
                     std::system_error(std::make_error_code(std::errc::timed_out))),
              {{"errorType", "runtime_error"},
               {"errorDomain", "std::runtime_error"},
               {"errorCode", 1},
               {"underlyingErrorDomain", "generic"},
               {"underlyingErrorCode", 110}}},
             {"an error wrapping something else",
              nested(std::runtime_error("Upload failed."), std::runtime_error("inner")),
              {{"errorType", "runtime_error"},
               {"errorDomain", "std::runtime_error"},
               {"errorCode", 1}}},
         }) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AppSession::classification(c.error), c.expected);
    }
}

TEST_F(SessionTest, AssigningThePhaseOrTheConnectionAgainLooksForASharedChatToOpen) {
    auto& s = make();
    auto p = probe();
    p.setHasCompletedOnboarding(true);
    p.setActiveUserID("u1");
    p.setPhase(AppPhase::ready);
    p.setRuntimeConnected(true);
    // Waiting while the app was busy with another one; nothing has looked again since.
    s.openSharedChat("share_a", "key-a");
    s.declineSharedChat();
    s.openSharedChat("share_b", "key-b");
    ASSERT_EQ(s.sharedChatOfferText(), "share_b");
    s.declineSharedChat();
    ASSERT_EQ(p.pendingSharedChats(), 0u);

    QSignalSpy phases(&s, &AppSession::phaseChanged);
    s.openSharedChat("share_c", "key-c");
    s.declineSharedChat(); // looks again at once: the queue is empty
    p.setRuntimeConnected(false);
    s.openSharedChat("share_d", "key-d");
    EXPECT_EQ(s.sharedChatOffer(), std::nullopt) << "not while disconnected";
    p.setRuntimeConnected(false);
    EXPECT_EQ(s.sharedChatOffer(), std::nullopt);
    p.setRuntimeConnected(true);
    EXPECT_EQ(s.sharedChatOfferText(), "share_d");
    s.declineSharedChat();
    s.openSharedChat("share_e", "key-e");
    ASSERT_EQ(s.sharedChatOfferText(), "share_e");
    // A user change puts the offer back at the head of the queue until someone looks again.
    p.setActiveUserID("u2");
    EXPECT_EQ(s.sharedChatOffer(), std::nullopt);
    EXPECT_EQ(p.pendingSharedChats(), 1u);
    p.setPhase(AppPhase::ready);
    EXPECT_EQ(s.sharedChatOfferText(), "share_e");
    EXPECT_EQ(phases.count(), 0) << "equal phases announce nothing";
}

TEST_F(SessionTest, ViewsReachTheSessionByName) {
    harness.defaults.set("legalAcceptancesByUser",
                         std::string(R"({"u9":{"termsVersion":"2026-09-25",
                                               "privacyVersion":"2026-09-25"}})"));
    auto& s = make();
    // Properties the screens bind to.
    EXPECT_TRUE(s.property("authenticationIsBusy").toBool()) << "while starting";
    EXPECT_TRUE(s.property("account").toMap().isEmpty());
    EXPECT_TRUE(s.property("anyoneAcceptedLegal").toBool());
    EXPECT_FALSE(s.property("hasAcceptedLegal").toBool());
    EXPECT_TRUE(s.setProperty("pairingCode", QStringLiteral("24681357")));
    EXPECT_EQ(s.pairingCode(), "24681357");
    EXPECT_EQ(s.property("researchConsent").toMap(),
              (QVariantMap{{"enabled", false}, {"revision", ""}, {"cloud", false}}));
    // Operations they call, awaited ones included.
    bool handled = false;
    ASSERT_TRUE(QMetaObject::invokeMethod(&s, "openURL", Q_RETURN_ARG(bool, handled),
                                          Q_ARG(QUrl, QUrl("torvane://invite/CODE-7"))));
    EXPECT_TRUE(handled);
    EXPECT_EQ(s.property("inviteCode").toString(), "CODE-7");
    for (const char* operation :
         {"signIn", "signOut", "refreshAccess", "pairDevice", "startDevicePairing",
          "refreshDevicePairing", "cancelDevicePairing", "refreshRecoveryStatus",
          "createRecoveryCode", "useRecoveryCode", "retryKeyRotation", "forgetRecoveryCode",
          "refreshContribution", "confirmSharedChat", "declineSharedChat",
          "dismissSharedChatFailure", "loadTimeBackIdeas", "finishSetup", "replaySetup"}) {
        EXPECT_GE(s.metaObject()->indexOfMethod(
                      QMetaObject::normalizedSignature((std::string(operation) + "()").c_str())),
                  0)
            << operation;
    }
    // An awaited operation started by name runs (and, without a host, changes nothing).
    EXPECT_TRUE(QMetaObject::invokeMethod(&s, "signIn"));
    EXPECT_TRUE(harness.sent("login_started", {}).empty());
}

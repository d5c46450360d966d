// The signed-in session reaching the host: what a new user, the same user again and a failed
// hand-over do, and withdrawing the session from a host that cannot confirm it.

#include "Torvane/session/AppSessionError.h"
#include "tests/Torvane/session/SessionTest.h"

using namespace torvane::session;
using namespace torvane::session::testing;
using namespace std::chrono_literals;
using torvane::identity::AuthenticatedSession;
using torvane::runtime::JSONValue;

namespace {

// The phases of the session's activations reported so far.
std::vector<std::string> activations(const SessionHarness& h) {
    std::vector<std::string> out;
    for (const auto& phase : h.phases()) {
        if (phase.starts_with("activate_session")) {
            out.push_back(phase);
        }
    }
    return out;
}

} // namespace

TEST_F(SessionTest, OnlyANewUserCancelsPendingRequestsAndClearsTheUsersState) {
    auto& s =
        startSignedIn(R"({"methods":{"timeBack.ideas":[{"journal":"ideas"},{"hold":true}]}})");
    ASSERT_EQ(s.phase(), AppPhase::ready);
    probe().setRecoveryCodeSet(true);
    auto ideas = watch(s.loadTimeBackIdeas());
    ASSERT_TRUE(spinUntil([&] { return harness.journalCount("ideas") == 1; }));

    // A refreshed token of the same user: handed over again, nothing of the user is lost.
    auto same = await(probe().applyIdentitySession(AuthenticatedSession{"token-2", "u1", true}));
    ASSERT_FALSE(same.error) << same.errorText();
    EXPECT_EQ(sentParams("vault.prepare").back().member("token"), JSONValue("token-2"));
    EXPECT_EQ(sentParams("session.set").back().member("token"), JSONValue("token-2"));
    EXPECT_EQ(s.recoveryCodeSet(), true);
    EXPECT_FALSE(ideas->done);
    EXPECT_EQ(s.phase(), AppPhase::ready);

    // Another user: the first user's request is cancelled and their state cleared before the
    // new session reaches the host.
    auto other = await(probe().applyIdentitySession(AuthenticatedSession{"token-3", "u2", true}));
    ASSERT_FALSE(other.error) << other.errorText();
    ASSERT_TRUE(spinUntil([&] { return ideas->done; }));
    EXPECT_EQ(s.recoveryCodeSet(), std::nullopt);
    EXPECT_EQ(sentParams("session.set").back().member("userId"), JSONValue("u2"));
    EXPECT_EQ(probe().activeUserID(), "u2");
    EXPECT_EQ(activations(harness), (std::vector<std::string>(3, "activate_session succeeded")));
    await(s.shutdown());
}

TEST_F(SessionTest, AHandOverThatFailsLeavesThePhaseAndIsReportedAsFailed) {
    const char* refusePrepare =
        R"({"methods":{"vault.prepare":[{"respond":{"ok":false,"error":"The workspace is unavailable."}}]}})";
    const char* refuseSet =
        R"({"methods":{"session.set":[{"respond":{"ok":false,"error":"The session was refused."}}]}})";
    struct Case {
        const char* name;
        const char* scenario;
        const char* user; // u1 is active already
        bool withoutDevice;
        const char* error;
        bool reset;    // the active user's state was cleared
        bool reported; // "workflow_phase" reports the activation as failed
    };
    for (const auto& c : std::vector<Case>{
             {"workspace refused, same user", refusePrepare, "u1", false,
              "The workspace is unavailable.", false, true},
             {"session refused, same user", refuseSet, "u1", false, "The session was refused.",
              false, true},
             {"workspace refused, another user", refusePrepare, "u2", false,
              "The workspace is unavailable.", true, true},
             {"no device identity", "{}", "u2", true, "The Linux device identity is unavailable.",
              false, false},
         }) {
        SCOPED_TRACE(c.name);
        SessionHarness h(sourceDir());
        auto [s, p] = startSession(h, c.scenario);
        HostEndsCleanly hostEnds(*s);
        p.setActiveUserID("u1");
        p.setPhase(AppPhase::ready);
        p.setRecoveryCodeSet(true);
        if (c.withoutDevice) {
            p.forgetDevice();
        }

        const auto out = await(p.applyIdentitySession(AuthenticatedSession{"t", c.user, true}));

        EXPECT_EQ(out.errorText(), c.error);
        if (c.withoutDevice) {
            const auto e = errorAs<AppSessionError>(out);
            ASSERT_TRUE(e);
            EXPECT_EQ(e->errorCase(), AppSessionError::Case::missingDevice);
            EXPECT_TRUE(sentParams(*s, "vault.prepare").empty());
        }
        EXPECT_EQ(s->phase(), AppPhase::ready);
        EXPECT_EQ(p.activeUserID(), "u1");
        EXPECT_EQ(s->recoveryCodeSet(), c.reset ? std::nullopt : std::optional<bool>(true));
        EXPECT_EQ(activations(h), c.reported ? std::vector<std::string>{"activate_session failed"}
                                             : std::vector<std::string>{});
        await(s->shutdown());
    }
}

TEST_F(SessionTest, AWithdrawalTheHostCannotConfirmRestartsTheHost) {
    enum class Then { signedOut, failed };
    struct Case {
        const char* name;
        const char* clear; // the first host's answer to "session.clear"
        std::function<void(SessionHarness&)> arrangeRestart;
        Then then;
        const char* error;
    };
    const auto nextHost = [](const char* scenario) {
        return [scenario](SessionHarness& h) { h.writeScenario(scenario); };
    };
    const char* refuse =
        R"([{"journal":"clear"},{"respond":{"ok":false,"error":"The session is busy."}}])";
    const std::vector<Case> cases = {
        {"refused", refuse, nextHost("{}"), Then::signedOut, nullptr},
        {"unanswered for 125 s", R"([{"journal":"clear"},{"hold":true}])", nextHost("{}"),
         Then::signedOut, nullptr},
        {"refused, and the new host speaks another protocol", refuse,
         nextHost(
             R"({"methods":{"app.configure":[{"respond":{"result":{"protocolVersion":2}}}]}})"),
         Then::failed, "Unsupported local runtime protocol version: 2."},
        {"refused, and the configuration cannot be read", refuse,
         [](SessionHarness& h) { QFile::remove(QDir(h.resources).filePath(".env.client")); },
         Then::failed, "The file \".env.client\" could not be read: No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SessionHarness h(sourceDir());
        auto s = startSignedIn(h, std::string(R"({"methods":{"session.clear":)") + c.clear + "}}");
        HostEndsCleanly hostEnds(*s);
        AppSessionProbe p(*s);
        ASSERT_EQ(s->phase(), AppPhase::ready);
        const auto firstHost = p.runtime().processIdentifier();
        c.arrangeRestart(h);

        auto out = watch(p.applyIdentitySession(std::nullopt));
        // The phase changes before the host has answered.
        EXPECT_EQ(s->phase(), AppPhase::signedOut);
        ASSERT_TRUE(spinUntil([&] { return h.journalCount("clear") == 1; }));
        h.timers->advance(125s);
        ASSERT_TRUE(spinUntil([&] { return out->done; }));

        EXPECT_NE(p.runtime().processIdentifier(), firstHost);
        EXPECT_EQ(p.activeUserID(), std::nullopt);
        if (c.then == Then::signedOut) {
            EXPECT_FALSE(out->error) << out->errorText();
            EXPECT_EQ(s->phase(), AppPhase::signedOut);
            // The new host was configured and runs.
            ASSERT_TRUE(p.runtime().isRunning());
            EXPECT_EQ(torvane::session::testing::received(*s, "app.configure").size(), 1u);
            EXPECT_TRUE(p.started());
        } else {
            // No host runs the app any more: it fails like a host that exited.
            EXPECT_EQ(out->errorText(), c.error);
            EXPECT_EQ(s->phase(), AppPhase::failed);
            EXPECT_EQ(s->startupError(), c.error);
            EXPECT_FALSE(p.runtime().isRunning());
            EXPECT_FALSE(p.started());
        }
        await(s->shutdown());
    }
}

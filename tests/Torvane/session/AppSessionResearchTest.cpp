// The data-contribution consent against the stand-in host: reading and changing it, what a
// failure shows, answers that arrive too late, and turning contribution back on.

#include "tests/Torvane/session/SessionTest.h"

using namespace torvane::session;
using namespace torvane::session::testing;
using namespace std::chrono_literals;
using torvane::identity::ResearchConsent;
using torvane::runtime::JSONValue;

namespace {

// Every "research" request is held until the test answers it.
constexpr const char* heldResearch =
    R"({"methods":{"research":[{"journal":"research"},{"hold":true}]}})";

constexpr const char* consentOn = R"({"enabled":true,"revision":"5","cloud":true})";

class ResearchTest : public SessionTest {
protected:
    // The session of `h`, signed in, with the consent read that follows the hand-over answered.
    AppSession& signedIn(SessionHarness& h, const char* consent = consentOn) {
        session = startSignedIn(h, heldResearch);
        waitForRequest(h, 1);
        release(consent);
        EXPECT_TRUE(spinUntil([&] { return !session->researchBusy(); }));
        return *session;
    }
    AppSession& signedIn() { return signedIn(harness); }
    static void waitForRequest(SessionHarness& h, std::size_t n) {
        ASSERT_TRUE(spinUntil([&] { return h.journalCount("research") == n; }));
    }
    void waitForRequest(std::size_t n) { waitForRequest(harness, n); }
};

} // namespace

TEST_F(ResearchTest, TurningContributionOffTakesEffectAtOnceAndTheHostsAnswerIsKept) {
    auto& s = signedIn();
    ASSERT_EQ(s.researchConsent(), (ResearchConsent{std::nullopt, true, "5", true}));
    EXPECT_TRUE(harness.analytics.consent().enabled);
    EXPECT_TRUE(s.researchEnabled());

    auto off = watch(s.updateResearch(false));
    waitForRequest(2);
    // Before the host answers: events stop being marked as contributed, and the workspace
    // counts as re-encrypting.
    EXPECT_FALSE(harness.analytics.consent().enabled);
    EXPECT_TRUE(s.researchBusy());
    EXPECT_FALSE(s.researchEnabled());
    EXPECT_TRUE(s.rotatingWorkspace());
    // A second request meanwhile sends nothing.
    auto again = watch(s.updateResearch(true));
    EXPECT_TRUE(again->done);

    release(R"({"enabled":false,"revision":"6","cloud":true,"rotating":true})");
    ASSERT_TRUE(spinUntil([&] { return off->done; }));
    const ResearchConsent answer{true, false, "6", true};
    EXPECT_EQ(s.researchConsent(), answer);
    EXPECT_EQ(harness.analytics.consent(), answer);
    EXPECT_TRUE(s.rotatingWorkspace());
    EXPECT_FALSE(s.researchBusy());
    EXPECT_EQ(sentParams("research"),
              (std::vector<JSONValue>{
                  JSONValue::object({{"action", "get"}, {"revision", ""}}),
                  JSONValue::object({{"action", "set"}, {"enabled", false}, {"revision", "5"}})}));
    // The analytics service hears the choice as a person property.
    const auto& last = harness.analyticsClient.captured.back();
    EXPECT_EQ(last.event, "data_sharing_state");
    EXPECT_EQ(boost::json::serialize(last.properties), R"({"$set":{"dataSharing":false}})");
    await(s.shutdown());
}

TEST_F(ResearchTest, AFailedChangeShowsItsTextAndOnlyAFailedTurnOffReadsTheConsentAgain) {
    for (const bool enabled : {false, true}) {
        SCOPED_TRACE(enabled ? "turning on" : "turning off");
        SessionHarness h(sourceDir());
        auto& s = signedIn(h);

        // The user's action is marked failed.
        auto action = torvane::identity::UIInteraction::create(h.analytics, "ContributeDataSection",
                                                               "settings");
        std::shared_ptr<torvane::runtime::testing::Outcome<void>> change;
        {
            torvane::identity::UIInteraction::Binding bound(action);
            change = watch(s.updateResearch(enabled));
        }
        waitForRequest(h, 2);
        refuse("The workspace is busy.");
        if (!enabled) {
            // The turn-off may have gone through in part: the host's real state is read.
            waitForRequest(h, 3);
            EXPECT_EQ(sentParams("research").back(),
                      JSONValue::object({{"action", "get"}, {"revision", ""}}));
            release(R"({"enabled":false,"revision":"6","cloud":true})");
        }
        ASSERT_TRUE(spinUntil([&] { return change->done; }));

        EXPECT_EQ(s.researchError(), "The workspace is busy.");
        EXPECT_EQ(action->status, "failed");
        EXPECT_FALSE(s.researchBusy());
        EXPECT_EQ(h.journalCount("research"), enabled ? 2u : 3u);
        EXPECT_EQ(s.researchConsent().revision, enabled ? "5" : "6");
        EXPECT_EQ(h.analytics.consent(), s.researchConsent());
        await(s.shutdown());
        session.reset();
    }
}

TEST_F(ResearchTest, AnAnswerAfterAUserChangeIsDropped) {
    // The main answer, and the second read that follows a failed turn-off.
    for (const bool reread : {false, true}) {
        SCOPED_TRACE(reread ? "second read" : "answer");
        SessionHarness h(sourceDir());
        auto& s = signedIn(h, R"({"enabled":false,"revision":"5","cloud":true})");
        AppSessionProbe p(s);

        auto change = watch(s.updateResearch(false));
        waitForRequest(h, 2);
        if (reread) {
            refuse("The workspace is busy.");
            waitForRequest(h, 3);
        }
        // Another user takes over meanwhile (as a change of identity does).
        p.setActiveUserID("u2");
        p.resetUserState();
        const auto generation = p.researchGeneration();
        release(R"({"enabled":true,"revision":"9","cloud":true})");
        ASSERT_TRUE(spinUntil([&] { return change->done; }));

        EXPECT_EQ(s.researchConsent(), ResearchConsent{});
        EXPECT_EQ(h.analytics.consent(), ResearchConsent{});
        EXPECT_FALSE(s.researchBusy());
        EXPECT_EQ(s.researchError(), std::nullopt);
        EXPECT_EQ(p.researchGeneration(), generation);
        await(s.shutdown());
        session.reset();
    }
}

TEST_F(SessionTest, KeepingContributionOnWaitsForTheKeyRotationThenTurnsItOn) {
    auto& s = startSignedIn(R"({"research":{"enabled":false,"revision":"3","cloud":true,
                                           "rotating":true},"rotationReads":3})");
    ASSERT_TRUE(
        spinUntil([&] { return s.researchConsent().revision == "3" && !s.researchBusy(); }));
    ASSERT_EQ(s.researchConsent().rotating, true);

    auto keeping = watch(probe().keepContributing());
    // While the keys rotate it only reads, every 5 s.
    ASSERT_TRUE(spinUntil([&] { return harness.timers->untilNext() == 5s; }));
    EXPECT_EQ(count("research"), 2u);
    harness.timers->advance(5s);
    ASSERT_TRUE(spinUntil([&] { return keeping->done; }));

    EXPECT_TRUE(s.researchConsent().enabled);
    const auto get = JSONValue::object({{"action", "get"}, {"revision", "3"}});
    EXPECT_EQ(sentParams("research"),
              (std::vector<JSONValue>{
                  JSONValue::object({{"action", "get"}, {"revision", ""}}), get, get,
                  JSONValue::object({{"action", "set"}, {"enabled", true}, {"revision", "3"}})}));
    await(s.shutdown());
}

TEST_F(SessionTest, KeepingContributionOnStopsAtOnceWhenItIsOn) {
    auto& s = startSignedIn(R"({"research":{"enabled":true,"revision":"3","cloud":true}})");
    ASSERT_TRUE(spinUntil([&] { return s.researchConsent().enabled && !s.researchBusy(); }));

    await(probe().keepContributing());

    EXPECT_EQ(count("research"), 2u);
    EXPECT_EQ(harness.timers->untilNext(), std::nullopt);
    await(s.shutdown());
}

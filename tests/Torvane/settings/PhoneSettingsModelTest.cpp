// The phone pairing model through the real link to the stand-in host: what it shows of the
// host's snapshots, its changes and their failures, the reload after a code's expiry on
// hand-driven time, the automatic confirmation of the phone the user confirmed, and reset().

#include "Torvane/settings/PhoneSettingsModel.h"

#include "Torvane/runtime/bridge/RuntimeAnalytics.h"
#include "tests/Torvane/permissions/AnalyticsProbe.h"
#include "tests/Torvane/runtime/HostHarness.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace torvane::settings {
namespace {

using namespace std::chrono_literals;
using namespace runtime::testing;
using runtime::testing::await;

// The model on the stand-in host, with the host's events handed to it as the session does.
class PhoneHarness : public HostHarness {
public:
    explicit PhoneHarness(const std::string& scenario = "{}") {
        startHost(scenario);
        model = std::make_unique<PhoneSettingsModel>(
            *client, PhoneSettingsModel::Dependencies{modelTimers, &probe.clock, &probe.analytics});
        readEvents([this](const runtime::RuntimeEvent& event) { model->apply(event); });
    }
    // The host ends first, which ends the event stream the reader waits on.
    ~PhoneHarness() { stopHost(Ending::cleanly); }

    // The host pushes "phone.updated" with `snapshot` (JSON text); returns once the model has it.
    void push(const std::string& snapshot) {
        HostHarness::push(R"({"type":"phone.updated","snapshot":)" + snapshot + "}");
    }
    // An ISO-8601 time `seconds` from the test's now.
    std::string at(int seconds) const {
        return identity::isoSeconds(probe.clock.now() + std::chrono::seconds(seconds));
    }
    // Lets queued work (the automatic confirmation) run and its call reach the host: where a
    // call is expected, the test waits for it first, so that this pause only gives a surplus
    // call the time to show.
    void settle() {
        QTimer tick;
        bool done = false;
        QTimer::singleShot(50, [&] { done = true; });
        spinUntil([&] { return done; });
    }

    permissions::testing::AnalyticsProbe probe;
    // The model's own time (the code's expiry and the reload after it).
    std::shared_ptr<runtime::ManualTimerSource> modelTimers =
        std::make_shared<runtime::ManualTimerSource>();
    std::unique_ptr<PhoneSettingsModel> model;
};

// A host that answers every confirmation with the phone paired.
std::string paired(const std::string& handle) {
    return R"({"methods": {"phone.confirm": [{"respond": {"result":
        {"state": "paired", "number": "n", "handle": ")" +
           handle + R"("}}}]}})";
}

TEST(PhoneSettingsModelTest, LoadsShowsAndChangesThroughTheHost) {
    PhoneHarness h;
    auto& m = *h.model;
    EXPECT_FALSE(m.available()) << "no snapshot yet";
    await(m.load());
    ASSERT_TRUE(m.phone());
    EXPECT_EQ(m.phone()->state, contracts::PhoneState::off);
    EXPECT_TRUE(m.available());
    EXPECT_EQ(m.property("number").toString(), "+1 555 0100");

    QSignalSpy loading(&m, &PhoneSettingsModel::isLoadingChanged);
    await(m.startPairing());
    EXPECT_EQ(m.property("state").toString(), "pairing");
    EXPECT_EQ(m.property("code").toString(), "482913");
    EXPECT_EQ(loading.count(), 2);
    EXPECT_FALSE(m.isLoading());
    EXPECT_EQ(h.received("phone.startPairing"), 1u);

    await(m.cancel());
    EXPECT_EQ(m.phone()->state, contracts::PhoneState::off);
    EXPECT_FALSE(m.errorMessage());
}

TEST(PhoneSettingsModelTest, ConfirmWithoutAPhoneToConfirmSendsNothing) {
    PhoneHarness h;
    auto& m = *h.model;
    await(m.confirm()); // no snapshot
    await(m.load());    // a snapshot without a handle
    await(m.confirm());
    EXPECT_FALSE(m.isLoading());
    EXPECT_EQ(h.received("phone.confirm"), 0u);
}

TEST(PhoneSettingsModelTest, AFailedChangeKeepsItsTextAndReadsTheStateAgain) {
    PhoneHarness h(R"({"methods": {"phone.disconnect": [{"respond":
        {"ok": false, "error": "The local runtime did not respond in time."}}]}})");
    auto& m = *h.model;
    await(m.disconnect());
    EXPECT_EQ(m.errorMessage(), "The local runtime did not respond in time.");
    EXPECT_EQ(h.received("phone.snapshot"), 1u);
    EXPECT_TRUE(m.phone()) << "the reload shows what the host holds";
    EXPECT_FALSE(m.isLoading());
    // A read leaves the text; the next change clears it.
    await(m.load());
    EXPECT_TRUE(m.errorMessage());
    await(m.startPairing());
    EXPECT_FALSE(m.errorMessage());
}

TEST(PhoneSettingsModelTest, ANullSnapshotOrAFailedReadChangesNothing) {
    PhoneHarness h(R"({"sequence": {"phone.snapshot": [
        [{"respond": {"ok": true, "result": null}}],
        [{"respond": {"ok": false, "error": "The phone service is down."}}]]}})");
    auto& m = *h.model;
    h.push(R"({"state": "paired", "handle": "+1 555 0199", "number": "+1 555 0100"})");
    QSignalSpy changed(&m, &PhoneSettingsModel::phoneChanged);
    await(m.load());
    await(m.load());
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(m.phone()->state, contracts::PhoneState::paired);
    EXPECT_FALSE(m.errorMessage());
}

TEST(PhoneSettingsModelTest, ACodesExpiryReloadsASecondAfterIt) {
    PhoneHarness h;
    auto& m = *h.model;
    h.push(R"({"state": "pairing", "code": "1", "number": "n", "expiresAt": ")" + h.at(60) +
           R"("})");
    EXPECT_FALSE(m.expired());
    ASSERT_EQ(h.modelTimers->untilNext(), std::chrono::steady_clock::duration(61s));
    // A newer snapshot replaces the pending reload with its own.
    h.push(R"({"state": "pairing", "code": "2", "number": "n", "expiresAt": ")" + h.at(120) +
           R"("})");
    EXPECT_EQ(h.modelTimers->pendingCount(), 1u);
    h.probe.clock.advance(121);
    h.modelTimers->advance(121s);
    EXPECT_TRUE(m.expired());
    ASSERT_TRUE(spinUntil([&] { return h.received("phone.snapshot") == 1; }));

    // An expiry that does not read as a time cancels the reload and schedules none.
    h.push(R"({"state": "pairing", "number": "n", "expiresAt": ")" + h.at(30) + R"("})");
    EXPECT_EQ(h.modelTimers->pendingCount(), 1u);
    h.push(R"({"state": "pairing", "number": "n", "expiresAt": "soon"})");
    EXPECT_EQ(h.modelTimers->pendingCount(), 0u);
    EXPECT_FALSE(m.expired());
}

TEST(PhoneSettingsModelTest, ALapsedCodeShowsExpiredAndIsReadEverySecondWhileTheHostKeepsIt) {
    PhoneHarness h(R"({"phone": {"snapshot": {"state": "pairing", "code": "2",
        "expiresAt": "2020-01-01T00:00:00Z"}}})");
    auto& m = *h.model;
    await(m.load());
    EXPECT_TRUE(m.expired()) << "a code past its time shows as expired at once";
    ASSERT_EQ(h.modelTimers->pendingCount(), 1u);
    EXPECT_EQ(h.modelTimers->untilNext(), std::chrono::steady_clock::duration(1s));
    for (std::size_t reads = 2; reads <= 3; ++reads) {
        h.modelTimers->advance(1s);
        ASSERT_TRUE(spinUntil([&] {
            return h.received("phone.snapshot") == reads && h.modelTimers->pendingCount() == 1;
        })) << "the lapsed code was not read again a second later";
        EXPECT_TRUE(m.expired());
    }
    // Once the host moves on, the section follows and nothing more is scheduled.
    await(m.cancel());
    EXPECT_EQ(m.phone()->state, contracts::PhoneState::off);
    EXPECT_FALSE(m.expired());
    EXPECT_EQ(h.modelTimers->pendingCount(), 0u);
}

TEST(PhoneSettingsModelTest, ConfirmsAConnectingAttemptOnceAndOnlyForThePhoneTheUserConfirmed) {
    // The host takes each confirmation: a refused one would read the state again, and that
    // read's answer, racing the next attempt, would leave no connecting phone to confirm.
    PhoneHarness h(paired("+1 555 0199"));
    auto& m = *h.model;
    const auto connecting = [&](const std::string& handle, const std::string& expiry) {
        return R"({"state": "connecting", "number": "n", "handle": ")" + handle +
               R"(", "expiresAt": ")" + expiry + R"("})";
    };
    // Another phone reaches "connecting" before the user confirmed anything: left alone.
    h.push(connecting("+1 555 0666", h.at(300)));
    h.settle();
    EXPECT_EQ(h.received("phone.confirm"), 0u);

    // The user confirms their phone.
    h.push(R"({"state": "confirm", "number": "n", "handle": "+1 555 0199"})");
    await(m.confirm());
    ASSERT_EQ(h.received("phone.confirm"), 1u);
    const auto e1 = h.at(400);
    h.push(connecting("+1 555 0199", e1));
    h.push(connecting("+1 555 0199", e1));
    h.waitFor("phone.confirm", 2);
    h.settle();
    auto sent = h.requests("phone.confirm");
    ASSERT_EQ(sent.size(), 2u) << "one automatic confirmation for one attempt";
    EXPECT_EQ(sent[1].at("params").at("handle"), "+1 555 0199");
    // A later attempt, told apart by its expiry, is confirmed once more.
    h.push(connecting("+1 555 0199", h.at(500)));
    h.waitFor("phone.confirm", 3);
    h.settle();
    EXPECT_EQ(h.received("phone.confirm"), 3u);
    // A different phone's attempt is not confirmed in the user's name.
    h.push(connecting("+1 555 0666", h.at(600)));
    h.settle();
    EXPECT_EQ(h.received("phone.confirm"), 3u);
}

TEST(PhoneSettingsModelTest, AConnectingSnapshotWithoutExpiryCountsAgainstTheLastOne) {
    PhoneHarness h(paired("h"));
    auto& m = *h.model;
    h.push(R"({"state": "confirm", "number": "n", "handle": "h"})");
    await(m.confirm());
    h.push(R"({"state": "connecting", "number": "n", "handle": "h"})");
    h.settle();
    EXPECT_EQ(h.received("phone.confirm"), 1u) << "none and none are the same attempt";
    h.push(R"({"state": "connecting", "number": "n", "handle": "h", "expiresAt": ")" + h.at(90) +
           R"("})");
    h.push(R"({"state": "connecting", "number": "n", "handle": "h"})");
    h.waitFor("phone.confirm", 3);
    h.settle();
    EXPECT_EQ(h.received("phone.confirm"), 3u);
}

TEST(PhoneSettingsModelTest, ResetForgetsThePhoneDropsLateAnswersAndStopsTheAutomaticConfirmation) {
    PhoneHarness h(R"({"methods": {"phone.startPairing": [{"hold": true}]}})");
    auto& m = *h.model;
    h.push(R"({"state": "confirm", "number": "n", "handle": "h", "expiresAt": ")" + h.at(60) +
           R"("})");
    await(m.confirm());
    // An attempt arrives and the user signs out before its confirmation is sent (the session
    // resets the model in the same turn).
    const auto expiry = h.at(300);
    auto signOut = QObject::connect(&m, &PhoneSettingsModel::phoneChanged, [&] {
        if (m.phone() && m.phone()->state == contracts::PhoneState::connecting) {
            m.reset();
        }
    });
    h.push(R"({"state": "connecting", "number": "n", "handle": "h", "expiresAt": ")" + expiry +
           R"("})");
    QObject::disconnect(signOut);
    h.settle();
    EXPECT_EQ(h.received("phone.confirm"), 1u) << "the confirmation waiting to be sent is dropped";
    EXPECT_FALSE(m.phone());
    EXPECT_EQ(h.modelTimers->pendingCount(), 0u);

    // The next user's same attempt is not confirmed with the previous user's choice.
    h.push(R"({"state": "connecting", "number": "n", "handle": "h", "expiresAt": ")" + expiry +
           R"("})");
    h.settle();
    EXPECT_EQ(h.received("phone.confirm"), 1u);

    // A change in flight at the reset: its answer is not shown and touches no flag.
    auto pairing = watch(m.startPairing());
    ASSERT_TRUE(spinUntil([&] { return h.received("phone.startPairing") == 1; }));
    EXPECT_TRUE(m.isLoading());
    m.reset();
    EXPECT_FALSE(m.isLoading());
    QSignalSpy loading(&m, &PhoneSettingsModel::isLoadingChanged);
    QSignalSpy error(&m, &PhoneSettingsModel::errorMessageChanged);
    QSignalSpy shown(&m, &PhoneSettingsModel::phoneChanged);
    h.release(R"({"result": {"state": "pairing", "code": "9", "number": "n"}})");
    ASSERT_TRUE(spinUntil([&] { return pairing->done; }));
    EXPECT_FALSE(m.phone());
    EXPECT_EQ(loading.count() + error.count() + shown.count(), 0);
}

// The session's link traces every call, so the model adds no tracing of its own: a failed read,
// alone or after a failed change, is reported once.
TEST(PhoneSettingsModelTest, EachCallIsReportedOnceByTheSessionsTracing) {
    PhoneHarness h(R"({"methods": {
        "phone.snapshot": [{"respond": {"ok": false, "error": "Busy."}}],
        "phone.startPairing": [{"respond": {"ok": false, "error": "No numbers left."}}]}})");
    runtime::connectAnalytics(*h.client, h.probe.analytics);
    await(h.model->load());
    await(h.model->startPairing());
    std::vector<std::string> failed;
    for (const auto& e : h.probe.events("runtime_call_failed")) {
        failed.push_back(e.at("method").as_string().c_str());
    }
    EXPECT_EQ(failed,
              (std::vector<std::string>{"phone.snapshot", "phone.startPairing", "phone.snapshot"}));
}

} // namespace
} // namespace torvane::settings

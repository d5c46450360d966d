// The workspace model against the stand-in host's workspace methods and events, through the
// real link: authorizations from start to end, the checks that events start, replies dropped
// after a reset, and what the workspace section and the reconnect prompt show.

#include "Torvane/settings/sections/WorkspaceSettingsModel.h"

#include "tests/Torvane/settings/sections/SettingsHarness.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace torvane::settings;
using namespace torvane::settings::testing;
using torvane::contracts::WorkspaceObserver;
using torvane::contracts::WorkspaceState;
using torvane::contracts::WorkspaceWriteGrant;

namespace {

constexpr const char* browserConsent = R"({"workspace": {"consent": "browser"}})";

std::string updated(const std::string& state, const std::string& reads = "",
                    const std::string& writes = "") {
    return R"({"type": "workspace.updated", "snapshot": {"observers": {}, "state": ")" + state +
           R"(", "readGrants": [)" + reads + R"(], "writeGrants": [)" + writes + "]}}";
}

std::string snapshotReply(const std::string& email) {
    return R"({"result": {"observers": {}, "state": "connected", "readGrants": ["gmail"],
        "writeGrants": [], "email": ")" +
           email + R"("}})";
}

} // namespace

TEST(WorkspaceSettingsModelTest, AWholeAccountConsentEndsOnlyWhenTheHostReportsConnected) {
    SettingsHarness h(browserConsent);
    auto& model = *h.workspace;
    await(model.connect(std::nullopt));
    EXPECT_TRUE(model.authorizationPending());
    EXPECT_EQ(model.workspaceStatus(), "Waiting for authorization");
    EXPECT_EQ(model.connectTitle(), "Finish in Browser");
    EXPECT_FALSE(model.isLoading());

    for (const char* state : {"reconnect_required", "disconnected"}) {
        h.push(updated(state));
        EXPECT_TRUE(model.authorizationPending()) << state;
    }
    // Each of those events asked whether the consent still runs; it does.
    EXPECT_TRUE(h.waitFor("workspace.authorization", 2));
    h.drain();
    EXPECT_TRUE(model.authorizationPending());

    h.call("test.workspace.finish");
    h.drain();
    EXPECT_FALSE(model.authorizationPending());
    ASSERT_TRUE(model.workspace());
    EXPECT_EQ(model.workspace()->state, WorkspaceState::connected);
    EXPECT_EQ(model.workspaceStatus(), "Connected");
    EXPECT_EQ(h.received("workspace.authorization"), 2u) << "nothing marked: no check";
}

TEST(WorkspaceSettingsModelTest, ServiceGrantsAreMarkedUntilTheirGrantArrives) {
    SettingsHarness h(browserConsent);
    auto& model = *h.workspace;
    await(model.connect(WorkspaceObserver::gmail));
    EXPECT_EQ(model.pendingReadGrants(), std::set{WorkspaceObserver::gmail});
    EXPECT_FALSE(model.authorizationPending());
    await(model.authorizeWrite(WorkspaceWriteGrant::driveSuite));
    EXPECT_EQ(model.pendingWriteGrants(), std::set{WorkspaceWriteGrant::driveSuite});
    EXPECT_EQ(model.pendingReadGrants(), std::set{WorkspaceObserver::gmail});

    // A write grant of gmail is not its read grant; the drive suite's write grant ends its mark.
    h.push(updated("connected", "", R"("gmail", "drive_suite")"));
    EXPECT_EQ(model.pendingReadGrants(), std::set{WorkspaceObserver::gmail});
    EXPECT_TRUE(model.pendingWriteGrants().empty());
    h.push(updated("connected", R"("gmail")"));
    EXPECT_TRUE(model.pendingReadGrants().empty());

    // A request the host answers "connected" ends its own mark.
    SettingsHarness instant;
    await(instant.workspace->connect(WorkspaceObserver::drive));
    EXPECT_TRUE(instant.workspace->pendingReadGrants().empty());
    ASSERT_TRUE(instant.workspace->workspace());
    EXPECT_EQ(instant.workspace->workspace()->readGrants, std::vector{WorkspaceObserver::drive});
}

TEST(WorkspaceSettingsModelTest, TheCheckEndsEveryMarkOnlyWhenNothingIsPendingAnyMore) {
    struct Case {
        const char* name;
        const char* answer; // the scripted actions of "workspace.authorization"
        bool ends;
        std::string error;
    };
    const Case cases[] = {
        {"ended with an error",
         R"([{"respond": {"result": {"pending": false, "error": "Denied."}}}])", true, "Denied."},
        {"ended", R"([{"respond": {"result": {"pending": false}}}])", true, "Earlier."},
        {"still pending", R"([{"respond": {"result": {"pending": true}}}])", false, "Earlier."},
        {"null", R"([{"respond": {"result": null}}])", false, "Earlier."},
        {"failed", R"([{"respond": {"ok": false, "error": "Busy."}}])", false, "Earlier."},
    };
    for (const auto& c : cases) {
        SettingsHarness h(
            std::string(R"({"workspace": {"consent": "browser"},
            "methods": {"workspace.authorization": )") +
            c.answer +
            R"(, "workspace.sync": [{"respond": {"ok": false, "error": "Earlier."}}]}})");
        auto& model = *h.workspace;
        await(model.connect(std::nullopt));
        await(model.connect(WorkspaceObserver::calendar));
        await(model.authorizeWrite(WorkspaceWriteGrant::gmail));
        await(model.sync());
        ASSERT_EQ(model.errorMessage(), "Earlier.") << c.name;
        h.push(updated("disconnected"));
        ASSERT_TRUE(h.waitFor("workspace.authorization", 1)) << c.name;
        h.drain();
        EXPECT_EQ(model.authorizationPending(), !c.ends) << c.name;
        EXPECT_EQ(model.pendingReadGrants().empty(), c.ends) << c.name;
        EXPECT_EQ(model.pendingWriteGrants().empty(), c.ends) << c.name;
        EXPECT_EQ(model.errorMessage(), c.error) << c.name;
    }
}

// Sign-out while a request waits: its reply belongs to the user who asked and is dropped,
// whichever request it was.
TEST(WorkspaceSettingsModelTest, RepliesThatArriveAfterAResetAreDropped) {
    struct Case {
        const char* method;
        std::function<torvane::identity::AppTask<void>(WorkspaceSettingsModel&)> start;
        std::string reply;
    };
    const std::string connectReply =
        R"({"result": {"state": "authorization_started", "snapshot": {"observers": {},
            "state": "connected", "readGrants": ["gmail"], "writeGrants": [],
            "email": "old@example.com"}}})";
    const Case cases[] = {
        {"workspace.snapshot", [](auto& m) { return m.load(); }, snapshotReply("old@example.com")},
        {"workspace.connect", [](auto& m) { return m.connect(std::nullopt); }, connectReply},
        {"workspace.authorizeWrite",
         [](auto& m) { return m.authorizeWrite(WorkspaceWriteGrant::calendar); }, connectReply},
        {"workspace.sync", [](auto& m) { return m.sync(); }, snapshotReply("old@example.com")},
        {"workspace.disconnect", [](auto& m) { return m.disconnect(); },
         snapshotReply("old@example.com")},
    };
    for (const auto& c : cases) {
        for (const bool fails : {false, true}) {
            SettingsHarness h(std::string(R"({"methods": {")") + c.method +
                              R"(": [{"hold": true}]}})");
            auto& model = *h.workspace;
            auto waiting = watch(c.start(model));
            ASSERT_TRUE(h.waitFor(c.method, 1)) << c.method;
            EXPECT_TRUE(model.isLoading());
            model.reset();
            h.release(fails ? R"({"error": "Old user's failure."})" : c.reply);
            ASSERT_TRUE(spinUntil([&] { return waiting->done; })) << c.method;
            EXPECT_FALSE(model.workspace()) << c.method;
            EXPECT_FALSE(model.authorizationPending()) << c.method;
            EXPECT_TRUE(model.pendingWriteGrants().empty()) << c.method;
            EXPECT_FALSE(model.errorMessage()) << c.method << " fails " << fails;
            EXPECT_FALSE(model.isLoading()) << c.method;
        }
    }
}

TEST(WorkspaceSettingsModelTest, ACheckAnsweredAfterAResetChangesNothing) {
    SettingsHarness h(R"({"workspace": {"consent": "browser", "authorizationError": "Old."},
        "methods": {"workspace.authorization": [{"hold": true}]}})");
    auto& model = *h.workspace;
    await(model.connect(std::nullopt));
    h.push(updated("disconnected"));
    ASSERT_TRUE(h.waitFor("workspace.authorization", 1));
    model.reset();
    // The next user starts a consent of their own before the old check answers.
    await(model.connect(WorkspaceObserver::gmail));
    h.release(R"({"result": {"pending": false, "error": "Old."}})");
    h.drain();
    EXPECT_EQ(model.pendingReadGrants(), std::set{WorkspaceObserver::gmail});
    EXPECT_FALSE(model.errorMessage());
}

TEST(WorkspaceSettingsModelTest, LoadRefusesWhileACallRunsAndKeepsTheSnapshotOnANullReply) {
    SettingsHarness h(R"({"methods": {"workspace.connect": [{"hold": true}]},
        "sequence": {"workspace.snapshot": [
            [{"respond": {"result": {"observers": {}, "readGrants": [], "state": "disconnected",
                                     "writeGrants": []}}}],
            [{"respond": {"result": null}}]]}})");
    auto& model = *h.workspace;
    auto connecting = watch(model.connect(std::nullopt));
    ASSERT_TRUE(h.waitFor("workspace.connect", 1));
    await(model.load());
    EXPECT_EQ(h.received("workspace.snapshot"), 0u);
    h.release(R"({"error": "Denied."})");
    ASSERT_TRUE(spinUntil([&] { return connecting->done; }));
    EXPECT_EQ(model.errorMessage(), "Denied.");

    await(model.load()); // the host's own snapshot
    ASSERT_TRUE(model.workspace());
    EXPECT_FALSE(model.errorMessage());
    await(model.load()); // null: a required result that is missing
    ASSERT_TRUE(model.workspace());
    EXPECT_TRUE(model.errorMessage());
    EXPECT_FALSE(model.isLoading());
}

TEST(WorkspaceSettingsModelTest, DisconnectEndsTheGrantMarksAndANullReplyLeavesNoSnapshot) {
    SettingsHarness h(R"({"workspace": {"consent": "browser"},
        "methods": {"workspace.disconnect": [{"respond": {"result": null}}]}})");
    auto& model = *h.workspace;
    await(model.load());
    await(model.connect(std::nullopt));
    await(model.connect(WorkspaceObserver::drive));
    await(model.authorizeWrite(WorkspaceWriteGrant::calendar));
    await(model.disconnect());
    EXPECT_TRUE(model.pendingReadGrants().empty());
    EXPECT_TRUE(model.pendingWriteGrants().empty());
    EXPECT_TRUE(model.authorizationPending());
    EXPECT_FALSE(model.workspace());
    EXPECT_EQ(model.workspaceStatus(), "Waiting for authorization");
}

TEST(WorkspaceSettingsModelTest, AnEqualSnapshotNotifiesNobody) {
    SettingsHarness h;
    auto& model = *h.workspace;
    QSignalSpy changed(&model, &WorkspaceSettingsModel::workspaceChanged);
    QSignalSpy services(model.services(), &torvane::kit::KeyedRowsModel::dataChanged);
    h.push(updated("connected", R"("gmail")"));
    h.push(updated("connected", R"("gmail")"));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(services.count(), 1);
    // Other events are not the workspace's.
    h.push(R"({"type": "phone.updated", "snapshot": {"state": "off"}})");
    EXPECT_EQ(changed.count(), 1);
}

TEST(WorkspaceSettingsModelTest, TheSectionShowsStatusAndAccessByTheSnapshot) {
    SettingsHarness h;
    auto& model = *h.workspace;
    EXPECT_EQ(model.workspaceStatus(), "Not connected");
    EXPECT_FALSE(model.reconnectRequired());

    h.push(R"({"type": "workspace.updated", "snapshot": {"state": "reconnect_required",
        "readGrants": ["calendar"], "writeGrants": ["gmail"],
        "observers": {"gmail": {"lastSyncError": "Token expired.", "lastSyncAt": "2026-12-17T10:00:00Z"},
                      "calendar": {"lastSyncAt": "yesterday"}}}})");
    EXPECT_EQ(model.workspaceStatus(), "Reconnect needed");
    EXPECT_TRUE(model.reconnectRequired());
    EXPECT_EQ(
        model.reconnectMessage(),
        "Google access expired or was revoked, so Gmail, Drive, and Calendar aren't syncing.");
    ASSERT_EQ(model.services()->count(), 3);
    const auto row = [&](int i) { return model.services()->get(i); };
    EXPECT_EQ(row(0)["title"], "Gmail");
    EXPECT_EQ(row(1)["title"], "Drive & Docs");
    EXPECT_EQ(row(2)["title"], "Calendar");
    // Gmail may write, so it may read; its sync failed.
    EXPECT_TRUE(row(0)["readGranted"].toBool());
    EXPECT_TRUE(row(0)["writeGranted"].toBool());
    EXPECT_EQ(row(0)["status"], "Token expired.");
    EXPECT_TRUE(row(0)["statusIsError"].toBool());
    EXPECT_FALSE(row(1)["readGranted"].toBool());
    EXPECT_EQ(row(1)["status"], "Ready to sync");
    EXPECT_EQ(row(2)["status"], "Last synced yesterday");
    EXPECT_FALSE(row(2)["statusIsError"].toBool());

    h.push(R"({"type": "workspace.updated", "snapshot": {"state": "reconnect_required",
        "email": "ada@example.com", "readGrants": [], "writeGrants": [], "observers": {}}})");
    EXPECT_EQ(model.reconnectMessage(),
              "Google access for ada@example.com expired or was revoked, so Gmail, Drive, and "
              "Calendar aren't syncing.");
    EXPECT_EQ(model.emailText(), "ada@example.com");
}

TEST(WorkspaceSettingsModelTest, ObserverStatusReadsTheLastSync) {
    using Status = torvane::contracts::WorkspaceObserverStatus;
    EXPECT_EQ(WorkspaceSettingsModel::observerStatus(std::nullopt), "Ready to sync");
    EXPECT_EQ(WorkspaceSettingsModel::observerStatus(Status{}), "Ready to sync");
    EXPECT_EQ(WorkspaceSettingsModel::observerStatus(Status{"not a time", std::nullopt}),
              "Last synced not a time");
    EXPECT_EQ(WorkspaceSettingsModel::observerStatus(Status{"2026-12-17T10:00:00Z", "Failed."}),
              "Failed.");
    const auto shown =
        WorkspaceSettingsModel::observerStatus(Status{"2026-12-17T10:00:00.5Z", std::nullopt});
    EXPECT_TRUE(shown.startsWith("Last synced Dec 17, 2026")) << shown.toStdString();
}

TEST(WorkspaceSettingsModelTest, TheSectionsActionsAreReportedWithTheirControls) {
    SettingsHarness h;
    auto& model = *h.workspace;
    model.allowRead("calendar");
    ASSERT_TRUE(h.waitFor("workspace.connect", 1));
    model.allowWrite("drive");
    ASSERT_TRUE(h.waitFor("workspace.authorizeWrite", 1));
    EXPECT_EQ(h.requests("workspace.authorizeWrite")[0].at("params"),
              boost::json::parse(R"({"grant": "drive_suite"})"));
    EXPECT_EQ(h.requests("workspace.connect")[0].at("params"),
              boost::json::parse(R"({"observer": "calendar"})"));
    model.syncAll();
    model.reconnect(true);
    model.notNow();
    ASSERT_TRUE(h.waitFor("workspace.connect", 2));
    EXPECT_EQ(h.probe.actions(), (std::vector<std::string>{"WorkspaceSettingsView.connect",
                                                           "WorkspaceSettingsView.sync_all",
                                                           "WorkspaceSettingsView.reconnect",
                                                           "WorkspaceSettingsView.not_now"}));
    EXPECT_EQ(h.probe.events("ui_action")[0].at("connector"), "calendar");
    EXPECT_EQ(h.probe.events("ui_action")[0].at("surface"), "settings");
}

// The permissions model over a desktop whose grants a test sets: what a refresh publishes and
// reports, what a request asks the desktop for, and what the rows show.

#include "Torvane/permissions/PermissionsModel.h"

#include "tests/Torvane/permissions/AnalyticsProbe.h"
#include "tests/Torvane/runtime/RuntimeTestSupport.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace torvane::permissions;
using namespace torvane::permissions::testing;
using torvane::capture::NativeCapturePermission;
using torvane::platform::permissions::SimulatedPermissionChecks;

namespace {

class PermissionsModelTest : public ::testing::Test {
protected:
    void SetUp() override { torvane::runtime::testing::app(); }

    // Nothing granted, Full Disk Access and the microphone included.
    void denyAll() {
        checks.setAccessibility(false);
        checks.setScreenCapture(false);
        checks.setFullDiskAccess(false);
        checks.setMicrophone(false);
    }
    // The four answers of each "permissions_snapshot", without what analytics adds to every
    // event.
    std::vector<boost::json::object> snapshots() const {
        std::vector<boost::json::object> out;
        for (const auto& e : probe.events("permissions_snapshot")) {
            boost::json::object answers;
            for (const char* key :
                 {"accessibility", "fullDiskAccess", "microphone", "screenRecording"}) {
                if (e.contains(key)) {
                    answers[key] = e.at(key);
                }
            }
            out.push_back(answers);
        }
        return out;
    }

    AnalyticsProbe probe;
    SimulatedPermissionChecks checks;
};

boost::json::object reported(bool accessibility, bool screenRecording, bool fullDiskAccess,
                             bool microphone) {
    return {{"accessibility", accessibility},
            {"fullDiskAccess", fullDiskAccess},
            {"microphone", microphone},
            {"screenRecording", screenRecording}};
}

} // namespace

TEST_F(PermissionsModelTest, ReadsTheCapturePermissionsAtOnceButProbesNothingElseUntilARefresh) {
    checks.setAccessibility(true);
    checks.setScreenCapture(false);
    PermissionsModel model(&checks, probe.analytics);
    EXPECT_TRUE(model.accessibility());
    EXPECT_FALSE(model.screenRecording());
    EXPECT_FALSE(model.hasFullDiskAccess()) << "not probed before the first refresh";
    EXPECT_TRUE(snapshots().empty());
    EXPECT_EQ(model.appName(), "Torvane");
    EXPECT_EQ(PermissionsModel(&checks, probe.analytics, "").appName(), "Torvane");
    EXPECT_EQ(PermissionsModel(&checks, probe.analytics, "Torvane Beta").appName(), "Torvane Beta");

    PermissionsModel blind(nullptr, probe.analytics);
    blind.refresh();
    EXPECT_FALSE(blind.allGranted());
    EXPECT_EQ(snapshots().back(), reported(false, false, false, false));
}

TEST_F(PermissionsModelTest, ReportsEachDistinctSetOnceAndNotifiesOnlyRealChanges) {
    denyAll();
    PermissionsModel model(&checks, probe.analytics);
    QSignalSpy snapshot(&model, &PermissionsModel::snapshotChanged);
    QSignalSpy fullDisk(&model, &PermissionsModel::hasFullDiskAccessChanged);
    QSignalSpy error(&model, &PermissionsModel::errorMessageChanged);
    std::vector<bool> told;
    model.onFullDiskAccessChanged = [&](bool granted) { told.push_back(granted); };

    model.refresh();
    EXPECT_EQ(snapshots(), std::vector{reported(false, false, false, false)});
    EXPECT_TRUE(told.empty()) << "the flag stayed false";
    model.refresh();
    EXPECT_EQ(snapshots().size(), 1u) << "an unchanged set is not reported again";
    EXPECT_EQ(snapshot.count() + fullDisk.count() + error.count(), 0);

    // The microphone alone: reported, though nothing the views read changed.
    checks.setMicrophone(true);
    model.refresh();
    EXPECT_EQ(snapshots().back(), reported(false, false, false, true));
    EXPECT_EQ(snapshot.count() + fullDisk.count(), 0);

    checks.setFullDiskAccess(true);
    checks.setScreenCapture(true);
    model.refresh();
    EXPECT_TRUE(model.hasFullDiskAccess());
    EXPECT_EQ(told, std::vector<bool>{true});
    EXPECT_EQ(fullDisk.count(), 1);
    EXPECT_EQ(snapshot.count(), 1) << "both capture fields in one change";
    EXPECT_EQ(snapshots().back(), reported(false, true, true, true));
    EXPECT_EQ(snapshots().size(), 3u);
}

TEST_F(PermissionsModelTest, AFirstRefreshWithFullDiskAccessTellsItsListenerOnce) {
    PermissionsModel model(&checks, probe.analytics);
    std::vector<bool> told;
    model.onFullDiskAccessChanged = [&](bool granted) { told.push_back(granted); };
    model.refresh();
    model.refresh();
    EXPECT_EQ(told, std::vector<bool>{true});
    EXPECT_EQ(snapshots(), std::vector{reported(true, true, true, true)});
}

TEST_F(PermissionsModelTest, AllGrantedCountsOnlyTheTwoCapturePermissions) {
    struct Case {
        bool accessibility, screenRecording, fullDiskAccess, microphone, all;
    };
    const Case cases[] = {
        {true, true, false, false, true},
        {true, false, true, true, false},
        {false, true, true, true, false},
        {false, false, true, true, false},
    };
    for (const auto& c : cases) {
        checks.setAccessibility(c.accessibility);
        checks.setScreenCapture(c.screenRecording);
        checks.setFullDiskAccess(c.fullDiskAccess);
        checks.setMicrophone(c.microphone);
        PermissionsModel model(&checks, probe.analytics);
        model.refresh();
        EXPECT_EQ(model.allGranted(), c.all);
        EXPECT_EQ(model.isGranted(NativeCapturePermission::screenRecording), c.screenRecording);
        EXPECT_EQ(model.isGranted(PermissionsModel::FullDiskAccess{}), c.fullDiskAccess);
    }
}

TEST_F(PermissionsModelTest, ARequestAsksTheDesktopOnlyForWhatIsMissingAndSaysWhenItDidNotTake) {
    denyAll();
    PermissionsModel model(&checks, probe.analytics);
    QSignalSpy error(&model, &PermissionsModel::errorMessageChanged);

    // The desktop switches accessibility on when asked.
    checks.setRequestsGrant(true);
    model.request(NativeCapturePermission::accessibility);
    EXPECT_EQ(checks.counts().accessibilityRequests, 1);
    EXPECT_TRUE(model.accessibility());
    EXPECT_FALSE(model.errorMessage());
    model.request(NativeCapturePermission::accessibility);
    EXPECT_EQ(checks.counts().accessibilityRequests, 1) << "a granted one is not asked again";

    // A desktop that does not grant: the reason shows until the next refresh.
    checks.setRequestsGrant(false);
    model.request(NativeCapturePermission::screenRecording);
    EXPECT_EQ(checks.counts().screenCaptureRequests, 1);
    EXPECT_EQ(model.errorMessage(), "Screen Recording could not be switched on.");
    EXPECT_EQ(model.errorMessageText(), "Screen Recording could not be switched on.");
    model.refresh();
    EXPECT_FALSE(model.errorMessage());
    EXPECT_EQ(error.count(), 2);

    // Full Disk Access has nowhere to be granted when a desktop lacks it.
    checks.setSettingsOpen(false);
    model.request(PermissionsModel::FullDiskAccess{});
    EXPECT_EQ(model.errorMessage(), "Full Disk Access could not be switched on.");
    checks.setFullDiskAccess(true);
    model.request(PermissionsModel::FullDiskAccess{});
    EXPECT_FALSE(model.errorMessage()) << "granted: the refresh cleared the error, nothing asked";
    EXPECT_EQ(checks.counts().settingsOpened, 1);
}

TEST_F(PermissionsModelTest, TheRowsNameEachPermissionAndTheirButtonsReportTheUserAction) {
    checks.setScreenCapture(false);
    PermissionsModel model(&checks, probe.analytics);
    model.refresh();
    const auto rows = model.rows();
    // Only what Linux grants: no Full Disk Access row.
    ASSERT_EQ(rows.size(), 2);
    const char* titles[] = {"Accessibility", "Screen Recording"};
    const char* descriptions[] = {
        "Read app controls and text, and interact with apps when you ask.",
        "Capture app windows for observations and tasks you request."};
    const bool granted[] = {true, false};
    for (int i = 0; i < 2; ++i) {
        const auto row = rows[i].toMap();
        EXPECT_EQ(row["title"].toString(), titles[i]);
        EXPECT_EQ(row["description"].toString(), descriptions[i]);
        EXPECT_EQ(row["granted"].toBool(), granted[i]) << titles[i];
    }
    EXPECT_EQ(model.footer(), "Enable each permission above for Torvane.");

    QSignalSpy rowsChanged(&model, &PermissionsModel::rowsChanged);
    checks.setRequestsGrant(true);
    model.enable("Screen Recording");
    EXPECT_EQ(checks.counts().screenCaptureRequests, 1);
    EXPECT_TRUE(model.rows()[1].toMap()["granted"].toBool());
    EXPECT_EQ(rowsChanged.count(), 1);
    model.enable("Camera"); // no such row: nothing happens
    EXPECT_EQ(probe.actions(), std::vector<std::string>{"PermissionsView.enable"});
    const auto action = probe.events("ui_action").front();
    EXPECT_EQ(action.at("surface"), "settings");
    EXPECT_EQ(action.at("permission"), "Screen Recording");
}

#include "KinestoKit/snapshot/SnapshotBuilder.h"

#include "KinestoKit/support/ComputerUseError.h"
#include "tests/packages/KinestoKit/BuilderSupport.h"

#include <QImage>
#include <QUrl>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace kinesto;
using kinesto::testing::expectError;
using kinesto::testing::expectFailure;
using kinesto::testing::World;
namespace json = boost::json;

namespace {

std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (auto& l : lines) {
        out += l + "\n";
    }
    return out;
}

} // namespace

TEST(SnapshotBuilder, BuildsTheFocusedWindowWithScreenshotSelectionAndMenuBar) {
    World w;
    auto s = w.build();
    EXPECT_EQ(s.mode, SnapshotMode::accessibility);
    EXPECT_EQ(s.windowTitle, "Groceries");
    EXPECT_EQ(s.targetWindowID, 31u);
    EXPECT_EQ(s.targetWindowLayer, 0);
    EXPECT_EQ(s.windowBounds, (ax::Rect{100, 100, 800, 600}));
    EXPECT_EQ(s.windowElement, w.ax.element("win"));
    EXPECT_EQ(s.focusedElement, w.ax.element("body"));
    EXPECT_EQ(s.selectedText, "eggs");
    EXPECT_FALSE(s.occlusionNote);
    EXPECT_EQ(joined(s.treeLines), "0 standard window Groceries, Secondary Actions: Raise\n"
                                   "\t1 toolbar\n"
                                   "\t\t2 button New\n"
                                   "\t\t3 button Share\n"
                                   "\t4 text entry area (settable, string) milk\\neggs\n"
                                   "\t5 text 2 items\n"
                                   "\t6 sheet\n"
                                   "\t7 sheet\n"
                                   "8 menu bar\n"
                                   "\t9 File\n");
    EXPECT_EQ(s.focusedSummary, "4 text entry area (settable, string) milk\\neggs");
    ASSERT_TRUE(s.tree);
    EXPECT_EQ(s.tree->roots, (std::vector<int>{0, 8}));
    EXPECT_EQ(s.elements.size(), 10u);
    EXPECT_EQ(s.elements.at(2)->localFrame, std::nullopt);
    // The sheet (window 32) is laid over the window image; the zero-numbered one is not.
    ASSERT_TRUE(s.screenshotPNGData);
    QImage png;
    ASSERT_TRUE(
        png.loadFromData(s.screenshotPNGData->data(), int(s.screenshotPNGData->size()), "PNG"));
    EXPECT_EQ(png.size(), QSize(800, 600));
    EXPECT_EQ(QColor(png.pixel(10, 10)), QColor("#3366cc"));
    EXPECT_EQ(QColor(png.pixel(300, 100)), QColor("#ffffff"));
    // The app was switched into full accessibility first.
    auto manual = w.ax.copyAttributeValue(w.ax.applicationElement(501), "AXManualAccessibility");
    EXPECT_EQ(manual.error, ax::AXError::attributeUnsupported); // not settable in the fixture
}

TEST(SnapshotBuilder, PermissionRecordOrTrustDecides) {
    World granted;
    granted.ax.setTrusted(false);
    granted.desktop.load(json::parse(R"({"permissionDatabase": true})"));
    // Reads need trust in the simulation, so the snapshot stops at the window: the
    // permission check itself passed.
    expectError([&] { granted.build(); }, ComputerUseError::Kind::stateUnavailable,
                noWindowFoundMessage(SnapshotRecoveryPolicy::readOnly));

    for (const char* record :
         {R"({"permissionDatabase": false})", R"({"permissionDatabase": null})"}) {
        World denied;
        denied.ax.setTrusted(false);
        denied.desktop.load(json::parse(record));
        expectError([&] { denied.build(); }, ComputerUseError::Kind::permissionDenied,
                    "Accessibility permission is required. Run `kinesto doctor` and grant access "
                    "to Kinesto.");
    }
}

TEST(SnapshotBuilder, MinimizedBrowserWindowHasItsWebAreasScrolledIntoView) {
    // Setting the manual-accessibility switch succeeds: the app counts as lazily loading.
    auto fixture = kinesto::testing::readFixture("notes_app.json");
    fixture.at("apps").at(0).as_object()["settable"] = json::array{"AXManualAccessibility"};
    World w(fixture);
    w.change(R"({"op":"insert","parent":"body","element":{"id":"web","role":"AXWebArea",
        "actions":["AXScrollToVisible"],"children":[{"id":"inner","role":"AXWebArea","actions":["AXScrollToVisible"]}]}})");
    w.change(R"({"op":"set","element":"win","attribute":"AXMinimized","value":true})");
    auto s = w.build();
    EXPECT_TRUE(s.windowMinimized);
    EXPECT_EQ(s.occlusionNote, std::string(minimizedWindowNote));
    EXPECT_EQ(w.ax.performedActions(),
              (std::vector<std::pair<std::string, std::string>>{{"web", "AXScrollToVisible"}}));
}

TEST(SnapshotBuilder, MinimizedWindowIsReadWithItsNoteAndNeverRecovered) {
    World w;
    w.change(R"({"op":"set","element":"win","attribute":"AXMinimized","value":true})");
    auto s = w.build(SnapshotRecoveryPolicy::recoverWindow);
    EXPECT_TRUE(s.windowMinimized);
    EXPECT_EQ(s.occlusionNote, std::string(minimizedWindowNote));
    EXPECT_TRUE(w.desktop.unhidden().empty());
    EXPECT_TRUE(w.desktop.opened().empty());
}

TEST(SnapshotBuilder, NoWindowFailsOrRecoversByPolicy) {
    const char* noWindows = R"({"op":"remove","element":"win"})";
    {
        World w;
        w.change(noWindows);
        expectError([&] { w.build(SnapshotRecoveryPolicy::readOnly); },
                    ComputerUseError::Kind::stateUnavailable,
                    "X11 error: windowNotFound. The app has no window on screen; it may be closed "
                    "or hidden. To open or show it, call get_app_state with "
                    "allow_window_recovery: true.");
        EXPECT_TRUE(w.desktop.unhidden().empty());
    }
    {
        World w;
        w.change(noWindows);
        w.desktop.setFrontmostPID(900);
        double start = w.clock.now();
        expectError([&] { w.build(SnapshotRecoveryPolicy::recoverWindow); },
                    ComputerUseError::Kind::stateUnavailable, "X11 error: windowNotFound");
        EXPECT_EQ(w.desktop.unhidden(), std::vector<ax::ProcessID>{501});
        EXPECT_EQ(w.desktop.opened(), std::vector<std::string>{"com.example.notes"});
        EXPECT_TRUE(w.clock.now() - start < 0.01); // neither request succeeded: no wait
    }
    {
        // Unhiding shows the window again; the user's app keeps the front.
        World w;
        w.desktop.load(json::parse(R"({"unhide": {"501": true}, "frontmostPID": 900,
            "windows": [{"number": 31, "pid": 501, "layer": 0, "bounds": [100, 100, 800, 600],
                         "image": {"width": 80, "height": 60}}]})"));
        w.change(R"({"op":"remove","element":"win"})");
        w.desktop.onShow([&] {
            w.change(R"({"op":"insert","parent":"app:501","index":0,"element":
                {"id":"win2","role":"AXWindow","title":"Back","windowNumber":31,"frame":[100,100,800,600]}})");
        });
        double start = w.clock.now();
        auto s = w.build(SnapshotRecoveryPolicy::recoverWindow);
        EXPECT_EQ(s.windowTitle, "Back");
        EXPECT_EQ(w.desktop.focusProtections(),
                  (std::vector<std::pair<ax::ProcessID, ax::ProcessID>>{{501, 900}}));
        EXPECT_GE(w.clock.now() - start, windowVisibilityRecoveryDelay);
    }
}

TEST(SnapshotBuilder, WindowServerWithoutTheWindowFailsUnderReadOnly) {
    World w;
    w.desktop.setWindows({});
    expectError([&] { w.build(); }, ComputerUseError::Kind::stateUnavailable,
                noWindowFoundMessage(SnapshotRecoveryPolicy::readOnly));
}

TEST(SnapshotBuilder, AppsThatShipABrowserEngineBesideTheirProgramLoadWebContentLazily) {
    auto root =
        std::filesystem::temp_directory_path() / ("kinesto-apps-" + std::to_string(::getpid()));
    struct Case {
        const char* folder;
        std::vector<const char*> files;
        bool lazy;
    };
    const Case cases[] = {
        {"slack", {"slack", "chrome_100_percent.pak", "resources/app.asar"}, true},
        {"spotify", {"spotify", "libcef.so"}, true},
        {"Web Browser", {"browser", "chrome-sandbox"}, true},
        {"editor", {"editor", "libeditor.so", "share/chromatic.txt"}, false},
        // A bundle laid out as on another system is no engine beside the program.
        {"Mail.app", {"Contents/Frameworks/Electron Framework.framework/x"}, false},
    };
    for (auto& c : cases) {
        auto folder = root / c.folder;
        for (auto* file : c.files) {
            std::filesystem::create_directories((folder / file).parent_path());
            std::ofstream(folder / file) << "x";
        }
        EXPECT_EQ(appHasLazyWebAccessibility(folder.string()), c.lazy) << c.folder;
        // A file address (blanks escaped) names the same folder.
        auto address = QUrl::fromLocalFile(QString::fromStdString(folder.string()))
                           .toString(QUrl::FullyEncoded)
                           .toStdString();
        EXPECT_EQ(appHasLazyWebAccessibility(address), c.lazy) << address;
    }
    EXPECT_FALSE(appHasLazyWebAccessibility(std::nullopt));
    EXPECT_FALSE(appHasLazyWebAccessibility((root / "missing").string()));
    std::filesystem::remove_all(root);
}

TEST(SnapshotBuilder, CoveredBrowserWindowsGetANoteOrAreWalkedAgain) {
    auto bundle =
        std::filesystem::temp_directory_path() / ("kinesto-browser-" + std::to_string(::getpid()));
    std::filesystem::create_directories(bundle);
    std::ofstream(bundle / "chrome_100_percent.pak") << "x";
    ASSERT_TRUE(appHasLazyWebAccessibility(bundle.string()));
    {
        World w;
        w.notes.runningApplication.bundleURL = bundle.string();
        w.desktop.setKeepVisible(false);
        double start = w.clock.now();
        auto s = w.build();
        EXPECT_EQ(s.occlusionNote, std::string(coveredWebContentNote));
        EXPECT_DOUBLE_EQ(w.clock.now() - start, 0.0);
    }
    {
        // Kept visible: the window is walked again, 0.1 s apart, up to 30 times.
        World w;
        w.notes.runningApplication.bundleURL = bundle.string();
        w.desktop.setKeepVisible(true);
        double start = w.clock.now();
        auto s = w.build();
        EXPECT_FALSE(s.occlusionNote);
        EXPECT_NEAR(w.clock.now() - start, webAreaRewalkAttempts * webAreaRewalkInterval, 1e-6);
    }
    {
        // A walk that meets web content needs no wait.
        World w;
        w.notes.runningApplication.bundleURL = bundle.string();
        w.change(R"({"op":"insert","parent":"win","element":{"role":"AXWebArea","title":"Page"}})");
        double start = w.clock.now();
        auto s = w.build();
        EXPECT_FALSE(s.occlusionNote);
        EXPECT_DOUBLE_EQ(w.clock.now() - start, 0.0);
    }
    std::filesystem::remove_all(bundle);
}

TEST(SnapshotBuilder, IdsStayStableForTheSameWindowOnly) {
    World w;
    auto first = w.build(SnapshotRecoveryPolicy::readOnly, nullptr, 100);
    EXPECT_EQ(first.tree->order.front(), 100);
    w.change(
        R"({"op":"insert","parent":"toolbar","index":0,"element":{"id":"undo","role":"AXButton","title":"Undo"}})");
    w.change(R"({"op":"recreate","element":"new"})");
    auto second = w.build(SnapshotRecoveryPolicy::readOnly, &first, first.tree->nextID);
    EXPECT_EQ(second.treeLines[2], "\t\t110 button Undo");
    EXPECT_EQ(second.treeLines[3], "\t\t102 button New"); // recreated, matched as a sibling

    // A relaunched process with the same pid passes no previous tree.
    auto relaunched = first;
    relaunched.app.runningApplication.launchDate = 5.0;
    auto third = w.build(SnapshotRecoveryPolicy::readOnly, &relaunched, 500);
    EXPECT_EQ(third.tree->order.front(), 500);
}

TEST(SnapshotBuilder, FixtureAppPublishesItsOwnState) {
    auto dir = std::filesystem::temp_directory_path() /
               ("kinesto-fixture-test-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    FixtureAppState state;
    state.windowTitle = "Fixture";
    state.windowBounds = {10, 20, 640, 480};
    state.focusedIdentifier = "fixture-input";
    state.selectedText = "abc";
    state.elements = {
        {"fixture-input",
         2,
         "AXTextField",
         std::nullopt,
         std::string("abc"),
         {},
         {10.5, 40, 200, 24}},
        {"fixture-window",
         0,
         "AXWindow",
         std::string("Fixture"),
         std::nullopt,
         {"AXRaise"},
         {0, 0, 640, 480}},
        {"fixture-button",
         1,
         "AXButton",
         std::string("Go"),
         std::nullopt,
         {"AXPress"},
         {1e300, 0, 10, 10}},
    };
    FixtureBridge::writeState(state, dir);

    World w;
    w.services.fixtureDirectory = dir;
    RunningAppDescriptor fixture{"KinestoFixture", std::nullopt, 4242, {}};
    auto s = SnapshotBuilder::build(fixture, w.services);
    EXPECT_EQ(s.mode, SnapshotMode::fixture);
    EXPECT_EQ(
        joined(s.treeLines),
        "0 AXWindow Fixture ID: fixture-window Secondary Actions: AXRaise Frame: x=0, y=0, w=640, "
        "h=480\n"
        "\t1 AXButton Go ID: fixture-button Secondary Actions: AXPress\n"
        "\t2 AXTextField (focused) ID: fixture-input Value: abc Frame: x=10, y=40, w=200, h=24\n");
    EXPECT_EQ(s.selectedText, "abc");
    EXPECT_EQ(s.elements.at(2)->identifier, "fixture-input");
    EXPECT_FALSE(s.elements.at(1)->localFrame);
    EXPECT_FALSE(s.targetWindowID);

    // Two elements under one index are refused rather than numbered into a cycle.
    auto duplicated = state;
    duplicated.elements[2].index = 0;
    expectFailure<FixtureBridgeError>(
        [&] { SnapshotBuilder::buildFixtureSnapshot(fixture, duplicated, {}, {}, nullptr, 0); },
        "fixture state: the elements \"fixture-window\" and \"fixture-button\" share the "
        "index 0");

    // Without a state file the fixture is read like any other app.
    std::filesystem::remove_all(dir);
    RunningAppDescriptor notesNamedFixture{"KinestoFixture", "com.example.notes", 501, {}};
    auto fallback = SnapshotBuilder::build(notesNamedFixture, w.services);
    EXPECT_EQ(fallback.mode, SnapshotMode::accessibility);
}

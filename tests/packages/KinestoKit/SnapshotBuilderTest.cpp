#include "KinestoKit/snapshot/SnapshotBuilder.h"

#include "KinestoKit/support/ComputerUseError.h"
#include "platform/apps/SensitiveApps.h"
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

TEST(SnapshotBuilder, AWindowShowingAnExcludedWebsiteIsNeitherPicturedNorRead) {
    namespace apps = torvane::platform::apps;
    struct Restore {
        ~Restore() { apps::setUserExclusions({}); }
    } restore;
    // The page's address comes as an address value or as plain text, and may lie deep in the
    // window; only a website the user named keeps the window out.
    struct Case {
        const char* value;
        const char* excluded;
        bool refused;
    };
    for (const auto& c : {
             Case{R"("https://mail.example.org/inbox")", "example.org", true},
             Case{R"({"url":"https://www.example.org/"})", "example.org", true},
             Case{R"("https://example.com/")", "example.org", false},
             Case{R"("https://mail.example.org/inbox")", "", false},
         }) {
        SCOPED_TRACE(c.value);
        apps::setUserExclusions({{}, {c.excluded}});
        World w;
        w.change(R"({"op":"insert","parent":"body","element":{"id":"web","role":"AXWebArea",
            "children":[{"id":"para","role":"AXStaticText","value":"secret"}]}})");
        const auto setAddress =
            std::string(R"({"op":"set","element":"web","attribute":"AXURL","value":)") + c.value +
            "}";
        w.change(setAddress.c_str());
        if (c.refused) {
            expectError([&] { w.build(); }, ComputerUseError::Kind::permissionDenied,
                        "Computer Use is not allowed to use the app 'com.example.notes' for "
                        "safety reasons.");
        } else {
            auto s = w.build();
            EXPECT_TRUE(s.screenshotPNGData);
        }
    }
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

TEST(SnapshotBuilder, TheFocusTheAppAnnouncedIsTakenWhileItHoldsIt) {
    // The app announced that a field took the focus; the app's own focus attribute names
    // another element (the text body). The announcement counts while the field still is
    // focused and can take the focus, and only for the app it came from.
    struct Case {
        const char* name;
        ax::ProcessID announcedBy;
        bool stillFocused;
        bool focusable;
        const char* expected;
    };
    const Case cases[] = {
        {"announced and still focused", 501, true, true, "field"},
        {"focused no more", 501, false, true, "body"},
        {"a viewport that cannot take the focus", 501, true, false, "body"},
        {"announced by another app", 777, true, true, "body"},
    };
    for (auto& c : cases) {
        World w;
        json::object field{{"id", "field"}, {"role", "AXTextField"}, {"title", "Search"}};
        field["attributes"] = json::object{{"AXFocused", c.stillFocused}};
        if (c.focusable) {
            field["settable"] = json::array{"AXFocused"};
        }
        w.ax.applyChange(json::object{{"op", "insert"}, {"parent", "win"}, {"element", field}});
        ax::SimulatedFocusMonitor focus;
        focus.set(ax::FocusState{w.ax.element("field"), c.announcedBy, false});
        w.services.focus = &focus;
        auto s = w.build();
        EXPECT_EQ(s.focusedElement, w.ax.element(c.expected)) << c.name;
    }
}

TEST(SnapshotBuilder, AnAppInTheBackgroundKeepsTheFocusItLastAnnouncedInItsWindow) {
    // Behind another app's window no element of the app is focused. Its focus is the latest
    // element it announced that lies in its window and can take the focus; the app's own
    // focus attribute (the text body) only without one. In front the rule is unchanged.
    struct Case {
        const char* name;
        ax::ProcessID front;
        std::vector<const char*> announced; // in order
        const char* expected;
    };
    const Case cases[] = {
        {"in the background", 900, {"field"}, "field"},
        {"the latest that can take the focus", 900, {"field", "count"}, "field"},
        {"nothing announced", 900, {}, "body"},
        {"in front, focused no more", 501, {"field"}, "body"},
    };
    for (auto& c : cases) {
        World w;
        json::object field{{"id", "field"}, {"role", "AXTextField"}, {"title", "Search"}};
        field["attributes"] = json::object{{"AXFocused", false}};
        field["settable"] = json::array{"AXFocused"};
        w.ax.applyChange(json::object{{"op", "insert"}, {"parent", "win"}, {"element", field}});
        w.ax.applyChange(json::object{{"op", "focus"}, {"pid", c.front}});
        ax::SimulatedFocusMonitor focus;
        for (auto* id : c.announced) {
            focus.set(ax::FocusState{w.ax.element(id), 501, false});
        }
        focus.set(std::nullopt);
        w.services.focus = &focus;
        auto s = w.build();
        EXPECT_EQ(s.focusedElement, w.ax.element(c.expected)) << c.name;
    }
}

TEST(SnapshotBuilder, AnAppWithAWindowButOffTheAccessibilityBusIsToldApart) {
    // Process 777 runs without having joined the accessibility bus.
    struct Case {
        const char* name;
        ax::ProcessID pid;
        std::optional<int> layer; // of a window of the process on screen; none: no window
        std::string text;
    };
    const Case cases[] = {
        {"off the bus, window on screen", 777, 0, notOnAccessibilityBusMessage("Notes")},
        {"off the bus, only a panel above the windows", 777, 8,
         noWindowFoundMessage(SnapshotRecoveryPolicy::readOnly)},
        {"off the bus, no window", 777, std::nullopt,
         noWindowFoundMessage(SnapshotRecoveryPolicy::readOnly)},
    };
    for (auto& c : cases) {
        World w;
        w.notes.pid = c.pid;
        if (c.layer) {
            w.desktop.setWindows(
                {{70u, c.pid, *c.layer, ax::Rect{0, 0, 400, 300}, std::string("Notes"), true}});
        }
        expectError([&] { w.build(); }, ComputerUseError::Kind::stateUnavailable, c.text);
    }
    // An app on the bus that shows no window keeps the usual answer.
    World w;
    w.change(R"({"op":"remove","element":"win"})");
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
        // A shared program folder holds a browser's launcher beside every other program.
        {"bin", {"chromium", "mousepad", "electron-builder"}, false},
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

namespace {

// The manual clock with something that happens when a wait passes a given number of sleeps.
class SteppingClock final : public torvane::platform::Clock {
public:
    explicit SteppingClock(torvane::platform::ManualClock& clock)
        : clock_(clock) {}
    double now() const override { return clock_.now(); }
    void sleep(double seconds) override {
        clock_.advance(seconds);
        if (++sleeps_ == at && then) {
            then();
        }
    }
    int at = 0;
    std::function<void()> then;

private:
    torvane::platform::ManualClock& clock_;
    int sleeps_ = 0;
};

} // namespace

TEST(SnapshotBuilder, OnlyAWebAreaStillLoadingIsWaitedFor) {
    // An app that ships a browser engine but whose window holds no web area, or whose web area
    // is loaded, is read once; a web area that is busy or empty is read again, 0.1 s apart,
    // until it is loaded (at most 30 times); a covered window gets a note instead.
    auto bundle =
        std::filesystem::temp_directory_path() / ("kinesto-browser-" + std::to_string(::getpid()));
    std::filesystem::create_directories(bundle);
    std::ofstream(bundle / "chrome_100_percent.pak") << "x";
    ASSERT_TRUE(appHasLazyWebAccessibility(bundle.string()));
    struct Case {
        const char* name;
        const char* webArea; // inserted into the window; none: no web area
        bool visible;
        int loadedAfterSleeps; // 0: never
        double waited;
        bool note;
    };
    const char* loaded = R"({"op":"insert","parent":"win","element":{"id":"web","role":"AXWebArea",
        "title":"Page","children":[{"role":"AXStaticText","value":"Hello"}]}})";
    const char* busy = R"({"op":"insert","parent":"win","element":{"id":"web","role":"AXWebArea",
        "title":"Page","attributes":{"AXElementBusy":true},
        "children":[{"role":"AXStaticText","value":"Hello"}]}})";
    const char* empty =
        R"({"op":"insert","parent":"win","element":{"id":"web","role":"AXWebArea","title":"Page"}})";
    const Case cases[] = {
        {"no web area", nullptr, true, 0, 0.0, false},
        {"loaded web area", loaded, true, 0, 0.0, false},
        {"busy until the third pause", busy, true, 3, 0.3, false},
        {"empty for good", empty, true, 0, webAreaRewalkAttempts * webAreaRewalkInterval, false},
        {"empty and covered", empty, false, 0, 0.0, true},
    };
    for (auto& c : cases) {
        World w;
        w.notes.runningApplication.bundleURL = bundle.string();
        w.desktop.setKeepVisible(c.visible);
        if (c.webArea) {
            w.change(c.webArea);
        }
        SteppingClock clock(w.clock);
        clock.at = c.loadedAfterSleeps;
        clock.then = [&] {
            w.change(R"({"op":"set","element":"web","attribute":"AXElementBusy","value":false})");
        };
        w.services.wait.clock = &clock;
        double start = w.clock.now();
        auto s = w.build();
        EXPECT_NEAR(w.clock.now() - start, c.waited, 1e-6) << c.name;
        EXPECT_EQ(s.occlusionNote.has_value(), c.note) << c.name;
        if (c.note) {
            EXPECT_EQ(*s.occlusionNote, std::string(coveredWebContentNote));
        }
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

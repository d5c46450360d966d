// Where a click lands in an element, which elements stand in for it, and the tests that keep
// it off side controls, window chrome and menus.

#include "KinestoKit/service/ClickTargets.h"

#include "tests/packages/KinestoKit/ToolSupport.h"

using namespace kinesto;
using namespace kinesto::testing;
using ax::Point;
using ax::Rect;
using Kind = ComputerUseError::Kind;

TEST(ClickTargets, PicksTheCentreAndALeadingPoint) {
    struct Case {
        Rect frame;
        bool synthetic;
        std::vector<Point> points;
    };
    const std::vector<Case> cases = {
        {{0, 0, 10, 8}, true, {{20, 4}}},
        {{0, 0, 10, 8}, false, {{5, 4}, {20, 4}}},
        {{100, 0, 300, 20}, false, {{250, 10}, {190, 10}}},
        // A leading point within a point of the centre: the centre alone.
        {{0, 0, 40.5, 10}, false, {{20.25, 5}}},
    };
    for (auto& c : cases) {
        EXPECT_EQ(localClickActionPoints(c.frame, c.synthetic), c.points) << c.frame.width;
    }
    EXPECT_EQ(visibleClickFrame({-10, 20, 100, 50}, ax::Size{60, 60}), (Rect{0, 20, 60, 40}));
    EXPECT_EQ(visibleClickFrame({100, 20, 50, 50}, ax::Size{60, 60}), (Rect{100, 20, 50, 50}));
    EXPECT_EQ(visibleClickFrame({-10, 20, 100, 50}, std::nullopt), (Rect{-10, 20, 100, 50}));
}

TEST(ClickTargets, TellsSideControlsOfRowsFromTheRowsThemselves) {
    const Rect row{0, 0, 600, 30};
    struct Case {
        Rect candidate;
        bool primary;
        std::vector<std::string> labels;
        bool side;
    };
    const std::vector<Case> cases = {
        {{550, 3, 40, 24}, false, {"Done"}, true},           // in the end zone, with a label
        {{550, 3, 40, 24}, true, {}, true},                  // in the end zone, pressable
        {{550, 3, 40, 24}, false, {}, false},                // neither
        {{280, 3, 40, 24}, false, {"Done"}, false},          // mid-row, label only
        {{280, 3, 40, 24}, true, {"Done"}, true},            // mid-row, label and press
        {{300, 0, 200, 24}, true, {"Done"}, false},          // too wide for a side control
        {{550, 0, 40, 60}, true, {"Done"}, false},           // too tall
        {{280, 3, 40, 24}, true, {"  Mark as Done "}, true}, // the label test trims and folds
        {{280, 3, 40, 24}, true, {"Mark as read"}, false},
        {{280, 3, 40, 24}, true, {"this label is long and says done"}, false},
        {{280, 3, 40, 24}, true, {"已完成任务"}, true},
    };
    for (auto& c : cases) {
        EXPECT_EQ(isLikelySyntheticSideActionCandidate(row, c.candidate, c.primary, c.labels),
                  c.side)
            << c.candidate.x << "," << c.candidate.width << " "
            << (c.labels.empty() ? "" : c.labels[0]);
    }
    EXPECT_FALSE(
        isLikelySyntheticSideActionCandidate(std::nullopt, Rect{0, 0, 1, 1}, true, {"done"}));
}

TEST(ClickTargets, JudgesStandInsForTheClickedElement) {
    // A large hit for a small element is not searched.
    EXPECT_FALSE(shouldScanDescendantsOfHitRecord(Rect{0, 0, 40, 20}, Rect{0, 0, 500, 400}));
    EXPECT_TRUE(shouldScanDescendantsOfHitRecord(Rect{0, 0, 40, 20}, Rect{0, 0, 100, 100}));
    // A hit both taller and wider than the element allows is not searched either.
    EXPECT_FALSE(shouldScanDescendantsOfHitRecord(Rect{0, 0, 100, 100}, Rect{0, 0, 250, 401}));
    EXPECT_TRUE(shouldScanDescendantsOfHitRecord(Rect{0, 0, 100, 100}, Rect{0, 0, 250, 399}));
    EXPECT_TRUE(shouldScanDescendantsOfHitRecord(std::nullopt, Rect{0, 0, 5000, 5000}));

    const Rect button{10, 10, 20, 20};
    EXPECT_TRUE(isSafeFallbackPress(std::string("AXButton"), std::nullopt, button, std::nullopt));
    EXPECT_TRUE(isSafeFallbackPress(std::nullopt, std::nullopt, button, Rect{0, 0, 19, 19}));
    EXPECT_FALSE(isSafeFallbackPress(std::nullopt, std::nullopt, button, Rect{0, 0, 17, 17}));
    EXPECT_FALSE(
        isSafeFallbackPress(std::string("AXMenuItem"), std::nullopt, button, std::nullopt));
    EXPECT_FALSE(isSafeFallbackPress(std::string("AXWindow"), std::nullopt, button, std::nullopt));
    EXPECT_FALSE(
        isSafeFallbackPress(std::nullopt, std::string("AXCloseButton"), button, std::nullopt));
    EXPECT_FALSE(isSafeFallbackPress(std::nullopt, std::nullopt, Rect{0, 0, 0, 5}, std::nullopt));

    const Rect text{100, 100, 80, 20};
    EXPECT_TRUE(isLikelyContainingRowActionFrame(text, Rect{90, 95, 400, 40}, true));
    EXPECT_FALSE(isLikelyContainingRowActionFrame(text, Rect{90, 95, 400, 40}, false));
    EXPECT_FALSE(isLikelyContainingRowActionFrame(text, Rect{90, 95, 400, 60}, true)); // too tall
    EXPECT_FALSE(isLikelyContainingRowActionFrame(text, Rect{90, 95, 60, 40}, true));  // narrower

    EXPECT_TRUE(isElectronScopedWebRowClickOptimizationTarget(" Feishu ", std::nullopt));
    EXPECT_TRUE(
        isElectronScopedWebRowClickOptimizationTarget("Chat", std::string("COM.ELECTRON.chat")));
    EXPECT_TRUE(
        isElectronScopedWebRowClickOptimizationTarget("x", std::string("org.larksuite.app")));
    EXPECT_FALSE(
        isElectronScopedWebRowClickOptimizationTarget("Notes", std::string("org.example.notes")));
    EXPECT_TRUE(shouldPreferContainingWebRowAXClickCandidate(std::string("AXGroup"), false, true,
                                                             "Lark", std::nullopt));
    EXPECT_FALSE(shouldPreferContainingWebRowAXClickCandidate(std::string("AXButton"), false, true,
                                                              "Lark", std::nullopt));
    EXPECT_TRUE(shouldPreferContainingWebRowAXClickCandidate(std::nullopt, true, true, "Lark",
                                                             std::nullopt));
    EXPECT_FALSE(shouldPreferContainingWebRowAXClickCandidate(std::string("AXGroup"), false, false,
                                                              "Lark", std::nullopt));
}

TEST(ClickTargets, FindsTheBestElementAtAPointAndTheRowOfAPieceOfText) {
    ToolWorld w(json::parse(R"({
      "focusedApp": 701,
      "apps": [{ "pid": 701, "name": "Editor", "bundleIdentifier": "org.example.editor",
        "windows": [{ "id": "win", "role": "AXWindow", "title": "Draft", "windowNumber": 41,
          "frame": [200, 100, 800, 600], "children": [
            { "id": "group", "role": "AXGroup", "frame": [200, 120, 400, 200], "actions": ["AXPress"],
              "children": [
                { "id": "ok", "role": "AXButton", "title": "OK", "frame": [210, 130, 60, 24],
                  "actions": ["AXPress"] },
                { "id": "hint", "role": "AXStaticText", "value": "hint", "frame": [280, 130, 40, 24] }
              ] },
            { "id": "row", "role": "AXRow", "frame": [200, 400, 500, 90], "children": [
              { "id": "cell", "role": "AXCell", "frame": [200, 400, 500, 90], "children": [
                { "id": "caption", "role": "AXStaticText", "value": "caption",
                  "frame": [220, 430, 60, 20] } ] } ] },
            { "id": "tall", "role": "AXGroup", "frame": [200, 500, 400, 200], "children": [
              { "id": "small", "role": "AXStaticText", "value": "small", "frame": [220, 520, 60, 20] } ] }
          ] }] }],
      "desktop": { "frontmostPID": 900, "windows": [
        { "number": 41, "pid": 701, "layer": 0, "bounds": [200, 100, 800, 600], "name": "Draft",
          "image": { "width": 800, "height": 600, "color": "#ffffff" } } ] } })"));
    w.state();
    auto& tools = w.tools();
    // The snapshot's records, as an outline that numbers the group too.
    auto snapshot = w.stored();
    auto record = [&](int index, const char* id, ax::Rect frame, std::vector<std::string> actions) {
        return std::make_shared<ElementRecord>(index, std::nullopt, w[id], frame, std::nullopt,
                                               actions, actions, false, std::nullopt);
    };
    snapshot.elements = {{1, record(1, "group", {0, 20, 400, 200}, {"AXPress"})},
                         {2, record(2, "ok", {10, 30, 60, 24}, {"AXPress"})},
                         {3, record(3, "hint", {80, 30, 40, 24}, {})}};
    // The small button wins over the large group (same priority, smaller area); the group wins
    // over the text, on which nothing is settable (priority 2).
    auto best = tools.bestElement({40, 40}, snapshot);
    ASSERT_TRUE(best);
    EXPECT_EQ(best->index, 2);
    EXPECT_EQ(tools.clickPriority(*snapshot.elements.at(3)), 2);
    EXPECT_EQ(tools.bestElement({100, 40}, snapshot)->index, 1);
    EXPECT_EQ(tools.bestElement({500, 500}, snapshot), nullptr);
    // The live element at the point joins the snapshot's best one, unless it is the same.
    auto candidates = tools.clickCandidates({100, 40}, snapshot);
    ASSERT_EQ(candidates.size(), 2u);
    EXPECT_EQ(candidates[1]->element, w["hint"]);
    EXPECT_EQ(candidates[1]->index, -1);
    EXPECT_EQ(candidates[1]->localFrame, (ax::Rect{80, 30, 40, 24}));
    EXPECT_EQ(tools.clickCandidates({40, 40}, snapshot).size(), 1u);

    // A text inside a row gets the row's frame; one whose ancestors are all too tall keeps its
    // own.
    EXPECT_EQ(tools.clickFrame(*tools.liveRecord(w["caption"], snapshot), snapshot),
              (Rect{0, 300, 500, 90}));
    EXPECT_EQ(tools.clickFrame(*tools.liveRecord(w["small"], snapshot), snapshot),
              (Rect{20, 420, 60, 20}));
    EXPECT_EQ(tools.clickDebugDescription(*snapshot.elements.at(2)),
              "index=2 role=AXButton synthetic=false actions=[AXPress] frame=x=10 y=30 w=60 h=24");
}

TEST(ClickTargets, TurnsWindowPointsIntoScreenPointsWhereTheWindowIsNow) {
    ToolWorld w;
    w.state();
    auto snapshot = w.stored();
    EXPECT_EQ(w.tools().windowPointToGlobalPoint(snapshot, {60, 42}), (Point{260, 142}));
    // The window moved after the snapshot: the point follows it.
    w.world.desktop.setWindows(
        {{41, 701, 0, Rect{350, 180, 800, 600}, std::string("Draft"), true}});
    EXPECT_EQ(w.tools().windowPointToGlobalPoint(snapshot, {60, 42}), (Point{410, 222}));
    // A window the list no longer shows: the snapshot's bounds.
    w.world.desktop.setWindows({});
    EXPECT_EQ(w.tools().windowPointToGlobalPoint(snapshot, {60, 42}), (Point{260, 142}));

    snapshot.windowBounds.reset();
    expectError(
        [&] {
            w.tools().windowPointToGlobalPoint(snapshot, {1, 1});
        },
        Kind::stateUnavailable,
        "No window bounds are available for org.example.editor. Run get_app_state "
        "after bringing the app on screen.");
    snapshot.app.bundleIdentifier.reset();
    expectError(
        [&] {
            w.tools().windowPointToGlobalPoint(snapshot, {1, 1});
        },
        Kind::stateUnavailable,
        "No window bounds are available for Editor. Run get_app_state after bringing "
        "the app on screen.");
}

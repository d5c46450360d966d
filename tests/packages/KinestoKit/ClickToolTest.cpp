// The click tool: its methods and their checks, the element and point paths, the fallback to a
// posted click, the global pointer and its limits, minimised windows, and the cursor's steps.

#include "KinestoKit/service/ClickTool.h"

#include "tests/packages/KinestoKit/ToolSupport.h"

using namespace kinesto;
using namespace kinesto::testing;
using ax::AXError;
using input::MouseEventType;
using input::Route;
using Kind = ComputerUseError::Kind;

namespace {

// The pointer events posted, as "route type x,y".
std::vector<std::string> clicks(const ToolWorld& w) {
    std::vector<std::string> out;
    for (auto& p : w.input.posted()) {
        if (auto* e = std::get_if<input::MouseEvent>(&p.event)) {
            if (e->type == MouseEventType::mouseMoved) {
                continue;
            }
            auto route = p.route.kind == Route::Kind::global    ? "global"
                         : p.route.kind == Route::Kind::process ? "process"
                                                                : "window";
            out.push_back(std::string(route) + " " + std::to_string(int(e->type)) + " " +
                          std::to_string(int(e->point.x)) + "," + std::to_string(int(e->point.y)));
        }
    }
    return out;
}

} // namespace

TEST(ClickTool, ReadsAndChecksTheMethodBeforeTheAppIsLookedAt) {
    EXPECT_EQ(parseClickMethod(std::nullopt), ClickMethod::automatic);
    EXPECT_EQ(parseClickMethod(std::string(" Sky_Click\n")), ClickMethod::skyClick);
    EXPECT_EQ(parseClickMethod(std::string("APP_POST")), ClickMethod::appPost);

    ToolWorld w;
    struct Case {
        json::object arguments;
        std::string text;
    };
    const std::vector<Case> cases = {
        {{{"click_method", "accessibility"}, {"x", 5}, {"y", 5}},
         "click_method 'accessibility' requires element_index"},
        {{{"click_method", "global"}, {"element_index", "1"}},
         "click_method 'global' requires KINESTO_ALLOW_GLOBAL_POINTER_FALLBACKS=1 because it may "
         "move the system pointer and change foreground focus"},
        {{{"click_method", "sky_click"}, {"element_index", "1"}, {"mouse_button", "right"}},
         "click_method 'sky_click' only supports mouse_button 'left'"},
        {{{"click_method", "sky_click"},
          {"element_index", "1"},
          {"click_count", 3},
          {"mouse_button", "middle"}},
         "click_method 'sky_click' only supports mouse_button 'left'"},
        {{{"click_method", "sky_click"}, {"element_index", "1"}, {"click_count", 0}},
         "click_method 'sky_click' supports click_count 1 or 2"},
    };
    for (auto c : cases) {
        c.arguments["app"] = "No Such App";
        expectError([&] { w.call("click", c.arguments); }, Kind::message, c.text, c.text);
    }
    EXPECT_TRUE(w.directory.resolved.empty());
    // " LEFT " passes the window route's check, and the app is then looked for.
    expectError(
        [&] {
            w.call("click", {{"app", "No Such App"},
                             {"element_index", "1"},
                             {"click_method", "sky_click"},
                             {"mouse_button", " LEFT "}});
        },
        Kind::appNotFound, "No Such App");
}

TEST(ClickTool, FallsBackToAClickPostedToTheAppWhereTheWindowIsNow) {
    ToolWorld w;
    w.scriptApp();
    w.state();
    auto label = w.indexOf("label");
    // The window moved since the snapshot: the click goes where it is now.
    w.world.desktop.setWindows(
        {{41, 701, 0, ax::Rect{300, 150, 800, 600}, std::string("Draft"), true}});
    w.env["KINESTO_DEBUG_INPUT_FALLBACKS"] = "1";
    w.call("click", {{"app", "Editor"}, {"element_index", label}});
    EXPECT_EQ(clicks(w), (std::vector<std::string>{"process 1 840,190", "process 2 840,190"}));
    EXPECT_EQ(w.cursor.steps,
              (std::vector<std::string>{"move 840,190 in 41", "pulse 840,190 in 41 x1 left"}));
    ASSERT_FALSE(w.diagnostics.empty());
    EXPECT_EQ(w.diagnostics.front(),
              "[kinesto] click decision record=index=" + label +
                  " role=AXStaticText synthetic=false actions=[] frame=x=440 y=30 w=200 h=20 "
                  "preferContainingWebRowAXClick=false\n");
    // With the switch off, no decision lines.
    w.world.desktop.setWindows(
        {{41, 701, 0, ax::Rect{200, 100, 800, 600}, std::string("Draft"), true}});
    w.state();
    w.diagnostics.clear();
    w.env.erase("KINESTO_DEBUG_INPUT_FALLBACKS");
    w.call("click", {{"app", "Editor"}, {"element_index", label}});
    EXPECT_TRUE(w.diagnostics.empty());

    // The posted click cannot be delivered: the fallback's own text.
    w.input.failPosts(0, 100, {input::PostError::Kind::unreachable, "no window"});
    w.input.clearPosted();
    expectError(
        [&] {
            w.call("click", {{"app", "Editor"}, {"element_index", label}});
        },
        Kind::message,
        "click could not be handled through accessibility, and global pointer "
        "fallback is disabled. Set KINESTO_ALLOW_GLOBAL_POINTER_FALLBACKS=1 to allow "
        "physical-pointer fallback for this process.");
    EXPECT_EQ(w.cursor.steps.back(), "settle 740,140 in 41");
}

TEST(ClickTool, PostsNothingWhenAccessibilityAloneIsAskedFor) {
    ToolWorld w;
    w.state();
    auto label = w.indexOf("label");
    expectError(
        [&] {
            w.call(
                "click",
                {{"app", "Editor"}, {"element_index", label}, {"click_method", "accessibility"}});
        },
        Kind::message, "click_method 'accessibility' could not click element_index=" + label);
    EXPECT_TRUE(w.input.posted().empty());
    EXPECT_EQ(w.cursor.steps,
              (std::vector<std::string>{"move 740,140 in 41", "settle 740,140 in 41"}));
}

TEST(ClickTool, DeliversTheExplicitMethodsAtTheElementsPoint) {
    ToolWorld w;
    w.scriptApp();
    w.state();
    auto save = w.indexOf("save");
    w.call("click", {{"app", "Editor"},
                     {"element_index", save},
                     {"click_method", "app_post"},
                     {"click_count", 2}});
    EXPECT_TRUE(w.sends.empty());
    auto posted = clicks(w);
    ASSERT_EQ(posted.size(), 4u);
    EXPECT_EQ(posted[0], "process 1 260,142");

    w.input.clearPosted();
    w.call("click", {{"app", "Editor"}, {"element_index", save}, {"click_method", "sky_click"}});
    posted = clicks(w);
    ASSERT_FALSE(posted.empty());
    EXPECT_TRUE(
        std::all_of(posted.begin(), posted.end(), [](auto& p) { return p.starts_with("window"); }));
    EXPECT_TRUE(
        std::any_of(posted.begin(), posted.end(), [](auto& p) { return p == "window 1 260,142"; }));

    // The global pointer, once allowed: the app is brought forward, the real pointer clicks.
    w.input.clearPosted();
    w.env["KINESTO_ALLOW_GLOBAL_POINTER_FALLBACKS"] = "on";
    w.call("click", {{"app", "Editor"}, {"element_index", save}, {"click_method", "global"}});
    EXPECT_EQ(clicks(w), (std::vector<std::string>{"global 1 260,142", "global 2 260,142"}));
    EXPECT_EQ(w.performed().back(), "win AXRaise");
}

TEST(ClickTool, KeepsTheGlobalPointerInsideTheTargetWindow) {
    ToolWorld w;
    w.state();
    w.env["KINESTO_ALLOW_GLOBAL_POINTER_FALLBACKS"] = "1";
    w.env["KINESTO_DEBUG_INPUT_FALLBACKS"] = "1";
    // Inside the window: the fallback line, then a global click.
    w.call("click", {{"app", "Editor"}, {"x", 700}, {"y", 550}});
    EXPECT_EQ(clicks(w), (std::vector<std::string>{"global 1 900,650", "global 2 900,650"}));
    EXPECT_EQ(w.diagnostics.back(),
              "[kinesto] global pointer fallback tool=click app=org.example.editor target=x=700 "
              "y=550\n");
    // A point the screenshot does not show: refused, nothing posted, nothing raised.
    w.input.clearPosted();
    auto raised = w.performed().size();
    for (auto method : {"auto", "global"}) {
        expectError(
            [&] {
                w.call("click",
                       {{"app", "Editor"}, {"x", 900.7}, {"y", -3}, {"click_method", method}});
            },
            Kind::message,
            "click: the point (1100, 97) lies outside the app's window, so the global pointer was "
            "not used and nothing was sent. Act on an element or a point inside the window.",
            method);
    }
    EXPECT_TRUE(w.input.posted().empty());
    EXPECT_EQ(w.performed().size(), raised);
}

TEST(ClickTool, ClicksAPointThroughTheElementsThere) {
    ToolWorld w;
    w.scriptApp();
    w.state();
    // The save button lies under (60, 42): its press, no posted event.
    w.call("click", {{"app", "Editor"}, {"x", 60}, {"y", 42}});
    EXPECT_EQ(w.sends, (std::vector<std::string>{"save AXPress"}));
    EXPECT_TRUE(w.input.posted().empty());
    // Empty window space: straight to the posted click.
    w.sends.clear();
    w.call("click", {{"app", "Editor"}, {"x", 790}, {"y", 590}});
    EXPECT_TRUE(w.sends.empty());
    EXPECT_EQ(clicks(w), (std::vector<std::string>{"process 1 990,690", "process 2 990,690"}));
    // Beside the button, in the window's own space: the window's controls elsewhere are not
    // pressed in its stead.
    w.input.clearPosted();
    w.call("click", {{"app", "Editor"}, {"x", 10}, {"y", 300}});
    EXPECT_TRUE(w.sends.empty());
    EXPECT_EQ(clicks(w), (std::vector<std::string>{"process 1 210,400", "process 2 210,400"}));
    expectError(
        [&] {
            w.call("click", {{"app", "Editor"}, {"x", 5}});
        },
        Kind::invalidArguments, "click requires either element_index or x/y");
    auto bar = w.indexOf("menubar");
    expectError(
        [&] {
            w.call("click", {{"app", "Editor"}, {"element_index", bar}});
        },
        Kind::stateUnavailable, "element " + bar + " has no clickable frame");
}

TEST(ClickTool, ClicksAMinimizedWindowThroughAccessibilityWithoutRestoringIt) {
    ToolWorld w;
    w.scriptApp();
    w.change(R"({"op": "set", "element": "win", "attribute": "AXMinimized", "value": true})");
    w.input.setMinimized(41, true);
    w.state();
    ASSERT_TRUE(w.stored().windowMinimized);
    auto save = w.indexOf("save");
    w.call("click", {{"app", "Editor"}, {"element_index", save}});
    EXPECT_EQ(w.sends, (std::vector<std::string>{"save AXPress"}));
    EXPECT_TRUE(w.input.window(41)->minimized);
    EXPECT_TRUE(w.cursor.steps.empty());
    // A posted click needs the window on screen: it is restored first.
    w.call("click", {{"app", "Editor"}, {"element_index", save}, {"click_method", "app_post"}});
    EXPECT_FALSE(w.input.window(41)->minimized);
    EXPECT_FALSE(clicks(w).empty());
}

TEST(ClickTool, RefusesTheWindowRouteWithoutAWindowNumber) {
    ToolWorld w;
    w.state();
    auto snapshot = w.stored();
    snapshot.targetWindowID.reset();
    expectError(
        [&] {
            w.tools().performExplicitMouseClick(ClickMethod::skyClick, {260, 142}, {60, 42},
                                                MouseButtonKind::left, 1, "element_index=1",
                                                snapshot);
        },
        Kind::stateUnavailable,
        "click_method 'sky_click' requires a current on-screen target window. Run get_app_state "
        "again.");
    expectError(
        [&] {
            w.tools().performExplicitMouseClick(ClickMethod::automatic, {260, 142}, {60, 42},
                                                MouseButtonKind::left, 1, "element_index=1",
                                                snapshot);
        },
        Kind::message, "click_method 'auto' is not a direct mouse event method");
    EXPECT_TRUE(w.input.posted().empty());
}

TEST(ClickTool, AClickAfterWhichItsAppIsGoneIsAnsweredAsDone) {
    // A dialog's OK closes the dialog and ends its app: the click was done, and the read-back
    // neither looks for the app again nor launches it. An app that only lost its window keeps
    // the read-back's error, after a short wait for its process to end.
    struct Case {
        const char* name;
        double endsAfter; // seconds after the press; negative: never
        bool done;
    };
    const Case cases[] = {
        {"ends with the press", 0.0, true},
        {"ends a moment after its window closed", 0.4, true},
        {"keeps running without a window", -1.0, false},
    };
    for (auto& c : cases) {
        ToolWorld w;
        w.state();
        auto save = w.indexOf("save");
        std::optional<double> pressedAt;
        w.scriptApp();
        w.effects["save AXPress"] = [&] {
            pressedAt = w.world.clock.now();
            w.change(R"({"op":"remove","element":"win"})");
        };
        w.directory.running = [&](ax::ProcessID) {
            return !pressedAt || c.endsAfter < 0 || w.world.clock.now() < *pressedAt + c.endsAfter;
        };
        auto resolvedBefore = w.directory.resolved.size();
        if (c.done) {
            auto result = w.call("click", {{"app", "Editor"}, {"element_index", save}});
            EXPECT_FALSE(result.isError) << c.name;
            EXPECT_EQ(result.primaryText(), appEndedAfterActionText("Editor")) << c.name;
        } else {
            expectError(
                [&] {
                    w.call("click", {{"app", "Editor"}, {"element_index", save}});
                },
                Kind::stateUnavailable, noWindowFoundMessage(SnapshotRecoveryPolicy::readOnly),
                c.name);
        }
        EXPECT_EQ(w.directory.resolved.size(), resolvedBefore) << c.name;
    }
}

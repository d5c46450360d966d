// Reading each tool's arguments, their defaults and the dispatcher's own failures: a failed
// reader reaches no app.

#include "tests/packages/KinestoKit/ToolSupport.h"

using namespace kinesto;
using namespace kinesto::testing;
using Kind = ComputerUseError::Kind;

namespace {

json::object args(const char* text) {
    return json::parse(text).as_object();
}

} // namespace

TEST(ToolDispatcher, RefusesBadArgumentsBeforeAnyAppIsLookedAt) {
    ToolWorld w;
    struct Case {
        const char* tool;
        const char* arguments;
        Kind kind;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"get_app_state", "{}", Kind::message, "Missing required argument: app"},
        {"get_app_state", R"({"app": ""})", Kind::message, "Missing required argument: app"},
        {"get_app_state", R"({"app": null})", Kind::message, "Missing required argument: app"},
        {"get_app_state", R"({"app": "Editor", "screenshot_only": "true"})", Kind::invalidArguments,
         "screenshot_only must be a boolean"},
        {"get_app_state",
         R"({"app": "Editor", "screenshot_only": true, "window_placement": "keep",
             "text_limit": 5, "restore_minimized": true})",
         Kind::invalidArguments,
         "screenshot_only cannot be combined with text_limit, window_placement"},
        {"get_app_state", R"({"app": "Editor", "text_limit": "none"})", Kind::invalidArguments,
         "text_limit must be a positive integer or max"},
        {"get_app_state", R"({"app": "Editor", "text_limit": 0})", Kind::invalidArguments,
         "text_limit must be a positive integer or max"},
        {"get_app_state", R"({"app": "Editor", "text_limit": -3})", Kind::invalidArguments,
         "text_limit must be a positive integer or max"},
        {"get_app_state", R"({"app": "Editor", "text_limit": 2.5})", Kind::invalidArguments,
         "text_limit must be a positive integer or max"},
        {"get_app_state", R"({"app": "Editor", "max_tree_nodes": 0})", Kind::invalidArguments,
         "max_tree_nodes must be a positive integer"},
        {"get_app_state", R"({"app": "Editor", "max_tree_nodes": true})", Kind::invalidArguments,
         "max_tree_nodes must be a positive integer"},
        {"get_app_state", R"({"app": "Editor", "max_tree_depth": 1e19})", Kind::invalidArguments,
         "max_tree_depth is outside the supported integer range"},
        {"get_app_state", R"({"app": "Editor", "max_tree_nodes": 18446744073709551615})",
         Kind::invalidArguments, "max_tree_nodes is outside the supported integer range"},
        {"get_app_state", R"({"app": "Editor", "disableDiff": 1})", Kind::invalidArguments,
         "disableDiff must be a boolean"},
        {"get_app_state", R"({"app": "Editor", "since_snapshot_id": ""})", Kind::message,
         "Missing required argument: since_snapshot_id"},
        {"get_app_state", R"({"app": "Editor", "since_snapshot_id": null})", Kind::message,
         "Missing required argument: since_snapshot_id"},
        {"get_app_state", R"({"app": "Editor", "window_placement": "park"})", Kind::message,
         "Invalid window_placement 'park'. Expected one of: keep, agent_display, restore"},
        {"get_app_state", R"({"app": "Editor", "allow_window_recovery": "yes"})",
         Kind::invalidArguments, "allow_window_recovery must be a boolean"},
        {"click", R"({"app": "Editor", "click_method": " skyclick"})", Kind::message,
         "Invalid click_method ' skyclick'. Expected one of: auto, accessibility, app_post, "
         "sky_click, global"},
        {"click", R"({"app": "Editor", "x": 1, "y": 2, "click_count": 1e12})",
         Kind::invalidArguments, "click_count is outside the supported integer range"},
        {"drag", R"({"app": "Editor", "from_x": "1", "from_y": 2, "to_x": 3, "to_y": 4})",
         Kind::message, "Missing required argument: from_x"},
        {"drag", R"({"app": "Editor", "from_x": 1, "from_y": 2, "to_x": 3})", Kind::message,
         "Missing required argument: to_y"},
        {"type_text", R"({"app": "Editor", "text": ""})", Kind::message,
         "Missing required argument: text"},
        {"type_text", R"({"app": "Editor", "text": "a", "key_method": "sky-key"})", Kind::message,
         "Invalid key_method 'sky-key'. Expected one of: auto, sky_key"},
        {"set_value", R"({"app": "Editor", "element_index": 3, "value": ""})", Kind::message,
         "Missing required argument: value"},
        {"select_text",
         R"({"app": "Editor", "element_index": "3", "text": "a", "selection": "Text"})",
         Kind::message, "selection must be one of text, cursor_before, cursor_after"},
        {"scroll", R"({"app": "Editor", "direction": "down"})", Kind::message,
         "Missing required argument: element_index"},
        {"scroll", R"({"app": "Editor", "direction": "down", "element_index": 7.5})", Kind::message,
         "Missing required argument: element_index"},
        {"perform_secondary_action", R"({"app": "Editor", "element_index": true, "action": "x"})",
         Kind::message, "Missing required argument: element_index"},
        {"press_key", R"({"app": "Editor", "key": ["a"]})", Kind::message,
         "Missing required argument: key"},
        {"Click", R"({"app": "Editor"})", Kind::unsupportedTool, "Click"},
    };
    for (auto& c : cases) {
        expectError([&] { w.dispatcher->callTool(c.tool, args(c.arguments)); }, c.kind, c.text,
                    std::string(c.tool) + " " + c.arguments);
    }
    EXPECT_TRUE(w.directory.resolved.empty());
    EXPECT_TRUE(w.input.posted().empty());
}

TEST(ToolDispatcher, TurnsEveryElementIndexIntoItsDigitsOrNone) {
    struct Case {
        const char* json;
        std::optional<std::string> index;
    };
    const std::vector<Case> cases = {
        {"7", "7"},
        {"7.0", "7"},
        {"\"7\"", "7"},
        {"-3", "-3"},
        {"\" 7\"", " 7"},
        {"7.5", std::nullopt},
        {"true", std::nullopt},
        {"\"\"", std::nullopt},
        {"null", std::nullopt},
        {"[7]", std::nullopt},
        {"1e30", std::nullopt},
        {"18446744073709551615", "18446744073709551615"},
    };
    for (auto& c : cases) {
        EXPECT_EQ(ComputerUseToolDispatcher::normalizedElementIndexArgument(json::parse(c.json)),
                  c.index)
            << c.json;
    }
}

TEST(ToolDispatcher, AppliesTheDefaultsOfGetAppStateAndReadsItsOptions) {
    ToolWorld w;
    auto first = w.state("org.example.editor");
    EXPECT_FALSE(first.isError);
    ASSERT_EQ(first.content.size(), 2u);
    EXPECT_EQ(first.content[1].dictionary.at("type"), "image");
    EXPECT_TRUE(contains(textOf(first), "Full accessibility tree (reset_reason: no_baseline)"))
        << textOf(first);
    EXPECT_EQ(w.stored().textLimit, SnapshotTextLimit::defaults());
    EXPECT_EQ(w.stored().treeLimits, AccessibilityTreeLimits::defaults());
    // The same app by name: the baseline of the first call, and the same snapshot keys.
    auto second = w.state("EDITOR");
    EXPECT_TRUE(contains(textOf(second), "The following is a diff")) << textOf(second);
    EXPECT_EQ(w.tools().snapshotsByApp().count("editor"), 1u);

    w.state("Editor", args(R"({"text_limit": "MAX", "max_tree_depth": 3.0,
                                "max_tree_nodes": 50, "disableDiff": true})"));
    EXPECT_EQ(w.stored().textLimit, SnapshotTextLimit::max());
    EXPECT_EQ(w.stored().treeLimits, (AccessibilityTreeLimits{50, 3}));

    // A screenshot alone, even with restore_minimized: the image and nothing else.
    auto shot = w.state("Editor", args(R"({"screenshot_only": true, "restore_minimized": true})"));
    ASSERT_EQ(shot.content.size(), 1u);
    EXPECT_EQ(shot.content[0].dictionary.at("type"), "image");
}

TEST(ToolDispatcher, ReadsClickCountsAndButtonsLeniently) {
    ToolWorld w;
    w.state();
    auto save = w.indexOf("save");
    // 2.9 clicks are two; a button that is no text is the left one: a double press.
    w.call("click", {{"app", "Editor"},
                     {"element_index", std::stod(save)},
                     {"click_count", 2.9},
                     {"mouse_button", 3},
                     {"click_method", "accessibility"}});
    EXPECT_EQ(w.performed(), (std::vector<std::string>{"save AXPress", "save AXPress"}));
    // A misspelt button is the left one too; "Right" in capitals is the right one.
    w.call("click",
           {{"app", "Editor"}, {"element_index", w.indexOf("more")}, {"mouse_button", "Right"}});
    EXPECT_EQ(w.performed().back(), "more AXShowMenu");
}

TEST(ToolDispatcher, QuietsTheNamedAppOnEveryWayOut) {
    ToolWorld w;
    w.directory.attention[701] = true;
    w.call("list_apps", {{"app", "Editor"}}); // no snapshot of it yet: nothing to quiet
    EXPECT_TRUE(w.directory.cancelled.empty());
    w.state();
    EXPECT_EQ(w.directory.cancelled, std::vector<ax::ProcessID>{701});
    // An unknown tool and a failed reader still quiet the app.
    EXPECT_THROW(w.call("frobnicate", {{"app", "editor"}}), ComputerUseError);
    EXPECT_THROW(w.call("type_text", {{"app", "org.example.editor"}}), ComputerUseError);
    EXPECT_EQ(w.directory.cancelled, (std::vector<ax::ProcessID>{701, 701, 701}));
    // An app in front keeps its request.
    w.world.desktop.setFrontmostPID(701);
    w.state();
    EXPECT_EQ(w.directory.cancelled.size(), 3u);
}

TEST(ToolDispatcher, AnswersEveryFailureAsAnErrorResult) {
    ToolWorld w;
    auto unknown = w.dispatcher->callToolAsResult("foo\"bar", {});
    EXPECT_TRUE(unknown.isError);
    EXPECT_EQ(textOf(unknown), "unsupportedTool(\"foo\"bar\")");
    auto invalid =
        w.dispatcher->callToolAsResult("get_app_state", {{"app", "Editor"}, {"max_tree_nodes", 0}});
    EXPECT_EQ(textOf(invalid), "invalidArguments(\"max_tree_nodes must be a positive integer\")");
    auto missing = w.dispatcher->callToolAsResult("get_app_state", {{"app", "Nowhere"}});
    EXPECT_EQ(textOf(missing), "appNotFound(\"Nowhere\")");
    EXPECT_EQ(missing.content.size(), 1u);
    auto listed = w.dispatcher->callToolAsResult("list_apps", {});
    EXPECT_FALSE(listed.isError);
    EXPECT_EQ(textOf(listed), "");
    w.directory.lines = {"Editor — org.example.editor [running]", "Notes — com.example.notes []"};
    EXPECT_EQ(textOf(w.dispatcher->callToolAsResult("list_apps", {})),
              "Editor — org.example.editor [running]\nNotes — com.example.notes []");
}

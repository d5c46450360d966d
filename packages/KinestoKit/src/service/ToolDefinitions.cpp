#include "KinestoKit/service/ToolDefinitions.h"

#include "KinestoKit/input/AgentDisplay.h"
#include "KinestoKit/service/ClickTool.h"
#include "KinestoKit/service/TextSelectionResolver.h"

#include <boost/json/array.hpp>

namespace kinesto {

namespace json = boost::json;

boost::json::object ToolDefinition::asDictionary() const {
    json::object out{{"name", name}, {"description", description}, {"inputSchema", inputSchema}};
    if (!annotations.empty()) {
        out["annotations"] = annotations;
    }
    return out;
}

namespace {

constexpr const char* plugin = " This tool is part of plugin `Computer Use`.";

json::object defaultAnnotations() {
    return {{"destructiveHint", false}, {"openWorldHint", false}};
}

json::object readOnlyAnnotations() {
    return {{"destructiveHint", false},
            {"idempotentHint", true},
            {"openWorldHint", false},
            {"readOnlyHint", true}};
}

// The properties in the order the schema lists them.
using Properties = std::vector<std::pair<std::string, json::object>>;

json::object objectSchema(const Properties& properties, const std::vector<std::string>& required) {
    json::object map;
    for (auto& [name, schema] : properties) {
        map[name] = schema;
    }
    json::object out{{"type", "object"}, {"properties", map}, {"additionalProperties", false}};
    if (!required.empty()) {
        json::array list;
        for (auto& r : required) {
            list.emplace_back(r);
        }
        out["required"] = std::move(list);
    }
    return out;
}

json::object stringProperty(std::string_view description,
                            const std::vector<std::string_view>& values = {}) {
    json::object out{{"type", "string"}, {"description", description}};
    if (!values.empty()) {
        json::array list;
        for (auto v : values) {
            list.emplace_back(v);
        }
        out["enum"] = std::move(list);
    }
    return out;
}

json::object numberProperty(std::string_view description) {
    return {{"type", "number"}, {"description", description}};
}

json::object integerProperty(std::string_view description) {
    return {{"type", "integer"}, {"description", description}};
}

json::object positiveIntegerProperty(std::string_view description) {
    return {{"type", "integer"}, {"minimum", 1}, {"description", description}};
}

json::object booleanProperty(std::string_view description) {
    return {{"type", "boolean"}, {"description", description}};
}

json::object textLimitProperty(std::string_view description) {
    return {{"anyOf", json::array{json::object{{"type", "integer"}, {"minimum", 1}},
                                  json::object{{"type", "string"}, {"enum", json::array{"max"}}}}},
            {"description", description}};
}

json::object keyMethodProperty() {
    return stringProperty("Keyboard delivery: auto (default) or sky_key. sky_key posts keyboard "
                          "events through the X11 background-window path to the current target "
                          "window without changing foreground focus. Requires a current on-screen "
                          "target window from get_app_state.",
                          {"auto", "sky_key"});
}

std::pair<std::string, json::object> appProperty() {
    return {"app", stringProperty("App name or bundle identifier")};
}

ToolDefinition tool(std::string name, std::string description, json::object annotations,
                    const Properties& properties, const std::vector<std::string>& required) {
    return {std::move(name), std::move(description) + plugin, std::move(annotations),
            objectSchema(properties, required)};
}

std::vector<std::string_view> clickMethodValues() {
    std::vector<std::string_view> out;
    for (auto m : allClickMethods()) {
        out.push_back(rawValue(m));
    }
    return out;
}

std::vector<std::string_view> windowPlacementValues() {
    std::vector<std::string_view> out;
    for (auto p :
         {WindowPlacement::keep, WindowPlacement::agentDisplay, WindowPlacement::restore}) {
        out.push_back(rawValue(p));
    }
    return out;
}

std::vector<std::string_view> selectionValues() {
    std::vector<std::string_view> out;
    for (auto m : allTextSelectionModes()) {
        out.push_back(rawValue(m));
    }
    return out;
}

std::vector<ToolDefinition> makeAll() {
    std::vector<ToolDefinition> all;
    all.push_back(tool(
        "click", "Click an element by index or pixel coordinates from screenshot.",
        defaultAnnotations(),
        {appProperty(),
         {"element_index", stringProperty("Element index to click")},
         {"x", numberProperty("X coordinate in screenshot pixel coordinates")},
         {"y", numberProperty("Y coordinate in screenshot pixel coordinates")},
         {"click_count", integerProperty("Number of clicks. Defaults to 1")},
         {"mouse_button",
          stringProperty("Mouse button to click. Defaults to left.", {"left", "right", "middle"})},
         {"click_method",
          stringProperty(
              "Click implementation: auto (default), accessibility, app_post, sky_click, or "
              "global. Accessibility requires element_index. app_post sends a public event "
              "directly to the target app. sky_click uses the X11 background window path. Global "
              "may move the system pointer and requires KINESTO_ALLOW_GLOBAL_POINTER_FALLBACKS=1.",
              clickMethodValues())}},
        {"app"}));
    all.push_back(tool(
        "drag",
        "Drag from one point to another using pixel coordinates. By default mouse events are "
        "posted directly to the target app and the system pointer does not move; that path "
        "cannot drive window-server drag sessions such as window moves, text selection, or "
        "file-manager drag-and-drop. Those require KINESTO_ALLOW_GLOBAL_POINTER_FALLBACKS=1 in "
        "the server process environment, which may move the real pointer. The result reports "
        "which path was used.",
        defaultAnnotations(),
        {appProperty(),
         {"from_x", numberProperty("Start X coordinate")},
         {"from_y", numberProperty("Start Y coordinate")},
         {"to_x", numberProperty("End X coordinate")},
         {"to_y", numberProperty("End Y coordinate")}},
        {"app", "from_x", "from_y", "to_x", "to_y"}));
    all.push_back(tool(
        "get_app_state",
        "Get the app's key window, screenshot, and accessibility tree. Repeated observations and "
        "action results return changes with stable element indexes, removals, and "
        "parent/children order. Call once per assistant turn before interacting; use "
        "disableDiff when the prior tree is unavailable.",
        defaultAnnotations(),
        {appProperty(),
         {"text_limit", textLimitProperty("Maximum text characters to return. Use \"max\" for "
                                          "full text. Defaults to 500.")},
         {"disableDiff", booleanProperty("Return a complete tree and reset the emitted baseline. "
                                         "Defaults to false.")},
         {"since_snapshot_id",
          stringProperty("The snapshot_id you last received. A missing or mismatched baseline "
                         "produces a complete tree.")},
         {"screenshot_only",
          booleanProperty("Return only the window screenshot. The next state still diffs against "
                          "the last tree you received. Cannot be combined with tree options. "
                          "Defaults to false.")},
         {"max_tree_nodes",
          positiveIntegerProperty("Maximum accessibility tree nodes to render. Defaults to 1200.")},
         {"max_tree_depth",
          positiveIntegerProperty("Maximum accessibility tree depth to render. Defaults to 64.")},
         {"window_placement",
          stringProperty(
              "keep (default) leaves the window where it is. agent_display parks the app's "
              "window on an invisible display owned by the agent so a covered or other-workspace "
              "window renders, exposes its full tree and accepts input without touching the "
              "user's workspace, focus or pointer; the window disappears from the user's desktop "
              "until restore or process exit. restore puts it back.",
              windowPlacementValues())},
         {"restore_minimized",
          booleanProperty("When the window is minimized, restore it underneath the user's "
                          "windows first, without taking their focus, so the screenshot is live. "
                          "Defaults to false.")},
         {"allow_window_recovery",
          booleanProperty("When the app has no window on screen (closed or hidden), open or show "
                          "it behind the user's windows, without taking their focus. A minimized "
                          "window is read as it is and stays minimized. It can reopen a window "
                          "that was closed on purpose, so use it only when the task needs this "
                          "app. Defaults to false.")}},
        {"app"}));
    all.push_back(tool("list_apps",
                       "List the apps on this computer. Returns the set of apps that are "
                       "currently running, as well as any that have been used in the last 14 "
                       "days, including details on usage frequency.",
                       readOnlyAnnotations(), {}, {}));
    all.push_back(tool("perform_secondary_action",
                       "Invoke a secondary accessibility action exposed by an element.",
                       defaultAnnotations(),
                       {appProperty(),
                        {"element_index", stringProperty("Element identifier")},
                        {"action", stringProperty("Secondary accessibility action name")}},
                       {"app", "element_index", "action"}));
    all.push_back(tool("press_key",
                       "Press a key or key-combination on the keyboard, including modifier and "
                       "navigation keys.\n  - This supports xdotool's `key` syntax.\n  - "
                       "Examples: \"a\", \"Return\", \"Tab\", \"super+c\", \"Up\", \"KP_0\" (for "
                       "the numpad 0 key).",
                       defaultAnnotations(),
                       {appProperty(),
                        {"key", stringProperty("Key or key combination to press")},
                        {"key_method", keyMethodProperty()}},
                       {"app", "key"}));
    all.push_back(tool("scroll", "Scroll an element in a direction by a number of pages.",
                       defaultAnnotations(),
                       {appProperty(),
                        {"direction", stringProperty("Scroll direction: up, down, left, or right")},
                        {"element_index", stringProperty("Element identifier")},
                        {"pages", numberProperty("Number of pages to scroll. Fractional values "
                                                 "are supported. Defaults to 1")}},
                       {"app", "element_index", "direction"}));
    all.push_back(tool("set_value", "Set the value of a settable accessibility element.",
                       defaultAnnotations(),
                       {appProperty(),
                        {"element_index", stringProperty("Element identifier")},
                        {"value", stringProperty("Value to assign")}},
                       {"app", "element_index", "value"}));
    all.push_back(tool(
        "select_text",
        "Select text inside a text element, or place the text cursor before or after it. "
        "Provide text exactly as it appears in the accessibility tree, including any Markdown "
        "formatting. If the text is not unique, provide surrounding prefix or suffix text to "
        "disambiguate it.",
        defaultAnnotations(),
        {appProperty(),
         {"element_index", stringProperty("Text element identifier")},
         {"text", stringProperty("Target text as shown in the accessibility tree")},
         {"prefix", stringProperty("Optional text immediately before the target, used to "
                                   "disambiguate repeated matches")},
         {"suffix", stringProperty("Optional text immediately after the target, used to "
                                   "disambiguate repeated matches")},
         {"selection", stringProperty("Whether to select the text or place the cursor before or "
                                      "after it. Defaults to text.",
                                      selectionValues())}},
        {"app", "element_index", "text"}));
    all.push_back(tool("type_text", "Type literal text using keyboard input.", defaultAnnotations(),
                       {appProperty(),
                        {"text", stringProperty("Literal text to type")},
                        {"key_method", keyMethodProperty()}},
                       {"app", "text"}));
    return all;
}

} // namespace

namespace ToolDefinitions {

const std::vector<ToolDefinition>& all() {
    static const std::vector<ToolDefinition> definitions = makeAll();
    return definitions;
}

} // namespace ToolDefinitions

} // namespace kinesto

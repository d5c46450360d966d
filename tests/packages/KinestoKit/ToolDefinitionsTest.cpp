// The tool listing a client sees and the JSON form of every answer.

#include "KinestoKit/service/ToolDefinitions.h"

#include "KinestoKit/service/ToolCallResult.h"

#include <boost/json.hpp>
#include <gtest/gtest.h>

using namespace kinesto;
namespace json = boost::json;

namespace {

const ToolDefinition& tool(std::string_view name) {
    for (auto& t : ToolDefinitions::all()) {
        if (t.name == name) {
            return t;
        }
    }
    throw std::runtime_error("no tool " + std::string(name));
}

json::array strings(std::initializer_list<const char*> values) {
    json::array out;
    for (auto v : values) {
        out.emplace_back(v);
    }
    return out;
}

} // namespace

TEST(ToolDefinitions, ListsTheTenToolsInOrderWithTheirAnnotations) {
    std::vector<std::string> names;
    for (auto& t : ToolDefinitions::all()) {
        names.push_back(t.name);
        EXPECT_TRUE(t.description.ends_with(" This tool is part of plugin `Computer Use`."))
            << t.name;
        auto expected = t.name == "list_apps"
                            ? json::object{{"destructiveHint", false},
                                           {"idempotentHint", true},
                                           {"openWorldHint", false},
                                           {"readOnlyHint", true}}
                            : json::object{{"destructiveHint", false}, {"openWorldHint", false}};
        EXPECT_EQ(t.annotations, expected) << t.name;
        EXPECT_EQ(t.asDictionary().at("annotations"), expected) << t.name;
    }
    EXPECT_EQ(names, (std::vector<std::string>{"click", "drag", "get_app_state", "list_apps",
                                               "perform_secondary_action", "press_key", "scroll",
                                               "set_value", "select_text", "type_text"}));
    // One list, built once.
    EXPECT_EQ(&ToolDefinitions::all(), &ToolDefinitions::all());
    // A definition without annotations leaves the member out.
    ToolDefinition bare{"x", "y", {}, {{"type", "object"}}};
    EXPECT_EQ(
        bare.asDictionary(),
        (json::object{{"name", "x"}, {"description", "y"}, {"inputSchema", {{"type", "object"}}}}));
}

TEST(ToolDefinitions, SchemasRequireTheAppAndAcceptNothingElse) {
    EXPECT_EQ(tool("list_apps").inputSchema, (json::object{{"type", "object"},
                                                           {"properties", json::object{}},
                                                           {"additionalProperties", false}}));
    for (auto& t : ToolDefinitions::all()) {
        if (t.name == "list_apps") {
            continue;
        }
        const auto& schema = t.inputSchema;
        EXPECT_EQ(schema.at("additionalProperties"), false) << t.name;
        EXPECT_EQ(schema.at("required").as_array().at(0), "app") << t.name;
        const auto& properties = schema.at("properties").as_object();
        EXPECT_EQ(
            properties.at("app"),
            (json::object{{"type", "string"}, {"description", "App name or bundle identifier"}}));
        // An element index is a string in every schema, whatever the dispatcher accepts.
        if (auto* index = properties.if_contains("element_index")) {
            EXPECT_EQ(index->at("type"), "string") << t.name;
        }
    }
    EXPECT_EQ(tool("scroll").inputSchema.at("required"),
              strings({"app", "element_index", "direction"}));
    EXPECT_EQ(tool("drag").inputSchema.at("required"),
              strings({"app", "from_x", "from_y", "to_x", "to_y"}));

    // Value lists come from the cases, in their order.
    auto click = tool("click").inputSchema.at("properties").as_object();
    EXPECT_EQ(click.at("click_method").at("enum"),
              strings({"auto", "accessibility", "app_post", "sky_click", "global"}));
    EXPECT_EQ(click.at("mouse_button").at("enum"), strings({"left", "right", "middle"}));
    std::vector<std::string> order;
    for (auto& [key, value] : click) {
        order.emplace_back(key);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"app", "element_index", "x", "y", "click_count",
                                               "mouse_button", "click_method"}));
    auto state = tool("get_app_state").inputSchema.at("properties").as_object();
    EXPECT_EQ(state.at("window_placement").at("enum"),
              strings({"keep", "agent_display", "restore"}));
    EXPECT_EQ(state.at("text_limit").at("anyOf"),
              (json::array{json::object{{"type", "integer"}, {"minimum", 1}},
                           json::object{{"type", "string"}, {"enum", strings({"max"})}}}));
    EXPECT_EQ(state.at("max_tree_nodes"),
              (json::object{{"type", "integer"},
                            {"minimum", 1},
                            {"description", "Maximum accessibility tree nodes to render. Defaults "
                                            "to 1200."}}));
    EXPECT_EQ(tool("select_text").inputSchema.at("properties").at("selection").at("enum"),
              strings({"text", "cursor_before", "cursor_after"}));
    for (auto name : {"press_key", "type_text"}) {
        EXPECT_EQ(tool(name).inputSchema.at("properties").at("key_method").at("enum"),
                  strings({"auto", "sky_key"}));
    }
    EXPECT_EQ(tool("press_key").description,
              "Press a key or key-combination on the keyboard, including modifier and navigation "
              "keys.\n  - This supports xdotool's `key` syntax.\n  - Examples: \"a\", \"Return\", "
              "\"Tab\", \"super+c\", \"Up\", \"KP_0\" (for the numpad 0 key). This tool is part of "
              "plugin `Computer Use`.");
}

TEST(ToolCallResult, EncodesTextAndImagesAndFindsThePrimaryText) {
    std::vector<std::uint8_t> png(200);
    for (std::size_t i = 0; i < png.size(); ++i) {
        png[i] = std::uint8_t(i * 7);
    }
    ToolCallResult result{
        {ToolResultContentItem::text("state"), ToolResultContentItem::pngImage(png)}, false};
    auto dictionary = result.asDictionary();
    EXPECT_EQ(dictionary.at("isError"), false);
    auto image = dictionary.at("content").at(1).as_object();
    EXPECT_EQ(image.at("type"), "image");
    EXPECT_EQ(image.at("mimeType"), "image/png");
    auto data = std::string(image.at("data").as_string());
    // Standard Base64 with padding, on one line however long.
    EXPECT_EQ(data.size(), 268u);
    EXPECT_EQ(data.find('\n'), std::string::npos);
    EXPECT_EQ(data.substr(0, 8), "AAcOFRwj");
    EXPECT_EQ(data.substr(data.size() - 4), "anE=");
    EXPECT_EQ(result.primaryText(), std::optional<std::string>("state"));

    EXPECT_EQ(ToolCallResult{}.asDictionary(),
              (json::object{{"content", json::array{}}, {"isError", false}}));
    EXPECT_EQ(
        ToolCallResult::text("bad", true).asDictionary(),
        (json::object{{"content", json::array{json::object{{"type", "text"}, {"text", "bad"}}}},
                      {"isError", true}}));
    // The first text item decides, even without a usable text.
    ToolCallResult imageOnly{{ToolResultContentItem::pngImage(png)}, false};
    EXPECT_EQ(imageOnly.primaryText(), std::nullopt);
    ToolCallResult broken{{ToolResultContentItem{{{"type", "text"}, {"text", 3}}},
                           ToolResultContentItem::text("later")},
                          false};
    EXPECT_EQ(broken.primaryText(), std::nullopt);
}

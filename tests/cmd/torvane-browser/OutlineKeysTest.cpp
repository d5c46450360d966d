#include "cmd/torvane-browser/AXOutline.h"
#include "cmd/torvane-browser/Keys.h"
#include "internal/wire/Error.h"

#include <gtest/gtest.h>

using namespace torvane::browser;
namespace json = boost::json;

namespace {

// A compact way to write CDP accessibility nodes: id, role, name, children, backend id, props.
json::object ax(const std::string& id, const std::string& role, const std::string& name,
                std::vector<std::string> children = {}, int backend = 0, json::array props = {},
                bool ignored = false) {
    json::object n{{"nodeId", id}, {"role", {{"type", "role"}, {"value", role}}}};
    if (!name.empty()) {
        n["name"] = json::object{{"type", "computedString"}, {"value", name}};
    }
    json::array kids;
    for (auto& c : children) {
        kids.emplace_back(c);
    }
    n["childIds"] = kids;
    if (backend) {
        n["backendDOMNodeId"] = backend;
    }
    if (!props.empty()) {
        n["properties"] = props;
    }
    n["ignored"] = ignored;
    return n;
}

json::object prop(const std::string& name, json::value value) {
    return json::object{{"name", name}, {"value", {{"type", "x"}, {"value", value}}}};
}

std::string outline(std::initializer_list<json::object> nodes) {
    json::array a;
    for (const auto& n : nodes) {
        a.push_back(n);
    }
    return formatAXTree(a);
}

} // namespace

TEST(Outline, EmptyTreesAndPages) {
    EXPECT_EQ(formatAXTree({}), "(the page has no accessibility tree)\n");
    EXPECT_EQ(outline({ax("1", "RootWebArea", "", {"2", "3"}), ax("2", "generic", "", {}, 5),
                       ax("3", "button", "x", {}, 6, {}, true)}),
              "(the page is empty)\n");
}

TEST(Outline, NamesTextsAndStates) {
    auto listItem = ax("10", "listitem", "Apples", {"11"}, 10);
    auto combo = ax("20", "combobox", "Size", {}, 20);
    combo["value"] = json::object{{"type", "string"}, {"value", "Size"}};
    const std::string longName(200, 'n');
    const std::string text = outline({
        ax("1", "RootWebArea", "Page", {"2", "10", "12", "13", "20", "30", "40", "50"}),
        ax("2", "link", "Docs", {"3"}, 2),
        ax("3", "StaticText", "Docs", {}, 3),
        listItem,
        ax("11", "StaticText", "Apples", {}, 0),
        ax("12", "checkbox", "Mixed", {}, 12, {prop("checked", "mixed")}),
        ax("13", "button", "Menu", {}, 13, {prop("expanded", false), prop("disabled", true)}),
        combo,
        ax("30", "heading", longName, {}, 30, {prop("level", 2)}),
        ax("40", "generic", "", {"41"}, 40, {prop("editable", "plaintext")}),
        ax("41", "StaticText", "inside", {}, 0),
        ax("50", "textbox", "Quote \"me\"", {}, 50,
           {prop("focused", true), prop("invalid", "true")}),
    });
    EXPECT_EQ(text, "- link \"Docs\" [ref=e2]\n"
                    "- listitem [ref=e10]: Apples\n"
                    "- checkbox \"Mixed\" [checked=mixed] [ref=e12]\n"
                    "- button \"Menu\" [expanded=false] [disabled] [ref=e13]\n"
                    "- combobox \"Size\" [ref=e20]\n"
                    "- heading \"" +
                        std::string(160, 'n') +
                        "\u2026\" [level=2] [ref=e30]\n"
                        "- text: inside\n"
                        "- textbox \"Quote \\\"me\\\"\" [focused] [invalid] [ref=e50]\n");
}

TEST(Outline, LongPagesAreCut) {
    json::array nodes;
    json::array kids;
    for (int i = 0; i < 2000; ++i) {
        kids.emplace_back("t" + std::to_string(i));
    }
    json::object root = ax("root", "RootWebArea", "", {});
    root["childIds"] = kids;
    nodes.push_back(root);
    for (int i = 0; i < 2000; ++i) {
        nodes.push_back(
            ax("t" + std::to_string(i), "StaticText", "line " + std::to_string(i), {}, i + 1));
    }
    const std::string text = formatAXTree(nodes);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1501);
    EXPECT_TRUE(
        text.ends_with("- \u2026 500 more lines omitted; scroll, or narrow down with cdp\n"));
    // A tree that names a node below itself ends instead of looping.
    EXPECT_EQ(outline({ax("1", "RootWebArea", "", {"2"}), ax("2", "generic", "", {"2", "3"}),
                       ax("3", "StaticText", "x")}),
              "- text: x\n");
}

TEST(Outline, CleanTextAndSameText) {
    EXPECT_EQ(cleanText("  a \n\t b\u00a0c  "), "a b c");
    EXPECT_TRUE(sameText("Hello  world", "Hello world"));
    EXPECT_FALSE(sameText("", ""));
    const std::string longText(100, 'x');
    EXPECT_TRUE(sameText(cleanText(std::string(200, 'x')), std::string(200, 'x')));
    EXPECT_FALSE(sameText("abc", "abcd"));
    (void)longText;
}

TEST(Keys, PressesBecomeKeyEvents) {
    auto p = parseKeyPress("Shift+a");
    EXPECT_EQ(p.modifierBits, 8);
    EXPECT_EQ(p.main.key, "A");
    EXPECT_EQ(p.main.code, "KeyA");
    EXPECT_EQ(p.main.keyCode, 65);
    EXPECT_EQ(p.main.text, "A");

    p = parseKeyPress("Control+A");
    EXPECT_EQ(p.modifierBits, 2);
    EXPECT_EQ(p.main.text, "");
    EXPECT_EQ(parseKeyPress("Meta+a").commands, std::vector<std::string>{"selectAll"});
    EXPECT_EQ(parseKeyPress("Meta+Shift+Z").commands, std::vector<std::string>{"redo"});
    for (const char* enter : {"enter", "Enter", "ENTER", "return"}) {
        EXPECT_EQ(parseKeyPress(enter).main.text, "\r");
    }
    EXPECT_EQ(parseKeyPress("F12").main.keyCode, 123);
    EXPECT_EQ(parseKeyPress("7").main.code, "Digit7");
    EXPECT_EQ(parseKeyPress("7").main.keyCode, 55);
    EXPECT_EQ(parseKeyPress("/").main.code, "");
    EXPECT_EQ(parseKeyPress("/").main.text, "/");
    EXPECT_EQ(parseKeyPress("Control++").main.key, "+");
    EXPECT_EQ(parseKeyPress("+").main.key, "+");

    struct Bad {
        const char* press;
        const char* error;
    };
    for (const auto& b :
         {Bad{"Control+Q+X", "\"Q\" is not a modifier; use Shift, Control, Alt, or Meta before +"},
          Bad{"Hyper+X", "unknown key \"Hyper\" in \"Hyper+X\""},
          Bad{"F13", "unknown key \"F13\" in \"F13\""},
          Bad{"F0", "unknown key \"F0\" in \"F0\""}}) {
        try {
            parseKeyPress(b.press);
            ADD_FAILURE() << b.press;
        } catch (const torvane::wire::Error& e) {
            EXPECT_STREQ(e.what(), b.error);
        }
    }
}

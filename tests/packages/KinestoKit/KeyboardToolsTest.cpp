// type_text and press_key: the direct write of the focused value and when it is not made, the
// keyboard route, the window route, sheets of other processes, and minimised windows.

#include "KinestoKit/service/KeyboardTools.h"

#include "tests/packages/KinestoKit/ToolSupport.h"

using namespace kinesto;
using namespace kinesto::testing;
using ax::AXError;
using input::Route;
using Kind = ComputerUseError::Kind;

namespace {

const char* const textApp = R"({
  "focusedApp": 701,
  "apps": [{ "pid": 701, "name": "Editor", "bundleIdentifier": "org.example.editor", "focused": "doc",
    "windows": [{ "id": "win", "role": "AXWindow", "title": "Draft", "windowNumber": 41,
      "frame": [200, 100, 800, 600], "actions": ["AXRaise"], "children": [
        { "id": "doc", "role": "AXTextArea", "value": "one two\nthree", "frame": [220, 130, 400, 200],
          "settable": ["AXValue", "AXSelectedTextRange"], "children": [
            { "id": "p1", "role": "AXStaticText", "value": "one two" },
            { "id": "p2", "role": "AXStaticText", "value": "three" } ] },
        { "id": "rich", "role": "AXTextArea", "frame": [220, 340, 400, 100], "settable": ["AXValue"],
          "children": [
            { "id": "r1", "role": "AXStaticText", "value": "first" },
            { "id": "r2", "role": "AXStaticText", "value": "second" } ] },
        { "id": "field", "role": "AXTextField", "value": "Your name", "placeholder": " Your name",
          "frame": [220, 450, 300, 24], "settable": ["AXValue"] },
        { "id": "odd", "role": "AXTextField", "value": "\u200B 沟通时请保持“公开可接受” \u200B",
          "frame": [220, 480, 300, 24], "settable": ["AXValue"] },
        { "id": "entry", "role": "AXUnknown", "roleDescription": "Search Text Field",
          "frame": [220, 510, 300, 24] },
        { "id": "button", "role": "AXButton", "title": "OK", "frame": [220, 540, 60, 24],
          "actions": ["AXPress"] }
      ] }] }],
  "desktop": { "frontmostPID": 900, "windows": [
    { "number": 41, "pid": 701, "layer": 0, "bounds": [200, 100, 800, 600], "name": "Draft",
      "image": { "width": 800, "height": 600, "color": "#ffffff" } } ] } })";

std::string value(ToolWorld& w, const char* id) {
    auto v = w.world.ax.copyAttributeValue(w[id], "AXValue");
    auto* s = ax::asString(v.value);
    return s ? *s : "<none>";
}

std::u16string typed(const ToolWorld& w) {
    std::u16string out;
    for (auto& t : w.posted<SimulatedInputDesktop::Text>()) {
        out += t.text;
    }
    return out;
}

void focus(ToolWorld& w, const char* id) {
    w.change(
        ("{\"op\": \"focus\", \"pid\": 701, \"element\": \"" + std::string(id) + "\"}").c_str());
    w.state();
}

ToolCallResult type(ToolWorld& w, const std::string& text, const char* method = "auto") {
    return w.call("type_text", {{"app", "Editor"}, {"text", text}, {"key_method", method}});
}

} // namespace

TEST(KeyboardTools, ReadsTheKeyMethodAndWhichFieldsTakeKeys) {
    EXPECT_EQ(parseKeyMethod(std::nullopt), KeyMethod::automatic);
    EXPECT_EQ(parseKeyMethod(std::string(" SKY_KEY\n")), KeyMethod::skyKey);
    expectError([] { parseKeyMethod(std::string(" sky-key")); }, Kind::message,
                "Invalid key_method ' sky-key'. Expected one of: auto, sky_key");

    struct Case {
        std::optional<std::string> role;
        std::optional<std::string> description;
        bool settable;
        bool takesKeys;
    };
    for (auto& c :
         std::vector<Case>{{std::nullopt, std::nullopt, true, true},
                           {std::nullopt, std::string("text field"), false, false},
                           {std::string("AXTextView"), std::nullopt, false, true},
                           {std::string("AXGroup"), std::string("Rich Text Area"), false, true},
                           {std::string("AXGroup"), std::string("group"), false, false},
                           {std::string("AXGroup"), std::nullopt, false, false}}) {
        EXPECT_EQ(canUseKeyboardTextFallback(c.role, c.description, c.settable), c.takesKeys)
            << c.role.value_or("-") << " " << c.description.value_or("-");
    }
    EXPECT_TRUE(looksLikeEditablePlaceholder("\u200B 沟通时请保持“公开可接受”\n"));
    EXPECT_FALSE(looksLikeEditablePlaceholder("沟通时请保持"));
}

TEST(KeyboardTools, WritesTheFocusedValueAsReadAndPutsTheCaretBehindTheText) {
    ToolWorld w(json::parse(textApp));
    w.state();
    auto result = type(w, "! \xF0\x9F\x98\x80");
    EXPECT_FALSE(result.isError);
    // The line break stays; the caret goes behind the text (UTF-16 units).
    EXPECT_EQ(value(w, "doc"), "one two\nthree! \xF0\x9F\x98\x80");
    auto caret = w.world.ax.copyAttributeValue(w["doc"], "AXSelectedTextRange");
    EXPECT_EQ(std::get<ax::Range>(*caret.value), (ax::Range{17, 0}));
    EXPECT_TRUE(w.input.posted().empty());

    // A field showing only its placeholder, plain or framed by zero-width spaces, is empty.
    focus(w, "field");
    type(w, "Ada");
    EXPECT_EQ(value(w, "field"), "Ada");
    focus(w, "odd");
    type(w, "x");
    EXPECT_EQ(value(w, "odd"), "x");
}

TEST(KeyboardTools, TypesWhatItCannotWriteSafely) {
    ToolWorld w(json::parse(textApp));
    // Text that lives only in the field's children is not rebuilt from them: it is typed.
    focus(w, "rich");
    type(w, "!");
    EXPECT_EQ(value(w, "rich"), "<none>");
    EXPECT_EQ(typed(w), u"!");
    for (auto& p : w.input.posted()) {
        EXPECT_EQ(p.route, Route::toProcess(701));
    }
    // A field that takes keys by its description.
    w.input.clearPosted();
    focus(w, "entry");
    type(w, "q");
    EXPECT_EQ(typed(w), u"q");

    // A password field is never written, only typed into.
    ToolWorld e;
    e.scriptApp();
    e.change(R"({"op": "focus", "pid": 701, "element": "password"})");
    e.state();
    type(e, "secret");
    EXPECT_TRUE(e.sends.empty());
    EXPECT_EQ(typed(e), u"secret");

    // Nothing that takes keys has the focus.
    w.input.clearPosted();
    focus(w, "button");
    expectError([&] { type(w, "x"); }, Kind::stateUnavailable,
                "type_text requires a focused editable text element. Click a text entry area "
                "first, or use set_value on a settable text element.");
    EXPECT_TRUE(w.input.posted().empty());
}

TEST(KeyboardTools, NeverTypesAgainWhatAWriteMayHaveEntered) {
    struct Case {
        AXError answer;
        std::optional<std::string> error;
        std::u16string typed;
    };
    const std::string retry = "; it may have written the text, so it was not typed again. Read "
                              "the app state before retrying; a repeat could enter the text twice.";
    for (auto& c : std::vector<Case>{
             {AXError::cannotComplete,
              "type_text: setting AXValue went out and the app did not answer in time" + retry,
              u""},
             {AXError::failure,
              "type_text: setting AXValue went out and the app answered AXError -25200" + retry,
              u""},
             {AXError::attributeUnsupported, std::nullopt, u"hello"},
             {AXError::noValue, std::nullopt, u"hello"},
             {AXError::apiDisabled, "setAttributeValue on the accessibility bus failed with -25211",
              u""},
         }) {
        ToolWorld w(json::parse(textApp));
        w.scriptApp();
        w.state();
        w.answers["doc AXValue"] = {c.answer};
        if (c.error) {
            expectError([&] { type(w, "hello"); }, Kind::message, *c.error, *c.error);
        } else {
            EXPECT_FALSE(type(w, "hello").isError);
        }
        EXPECT_EQ(typed(w), c.typed) << ax::code(c.answer);
        EXPECT_EQ(value(w, "doc"), "one two\nthree") << ax::code(c.answer);
    }
}

TEST(KeyboardTools, KeepsKeysFromSheetsOfOtherProcesses) {
    // The rule itself, with readers a test controls.
    ToolWorld w;
    w.change(R"({"op": "insert", "parent": "win", "element":
                 {"id": "sheet", "role": "AXSheet", "children": [
                   {"id": "sheetText", "role": "AXStaticText", "value": "Save as"}]}})");
    auto pidOf = [&](std::optional<ax::ProcessID> sheetTextPID) {
        return [&, sheetTextPID](const ax::Element& e) -> std::optional<ax::ProcessID> {
            if (e == w["sheetText"]) {
                return sheetTextPID;
            }
            return 701;
        };
    };
    EXPECT_FALSE(sheetShowsAnotherProcess(w["win"], 701, liveChildren, liveString, pidOf(701)));
    EXPECT_FALSE(
        sheetShowsAnotherProcess(w["win"], 701, liveChildren, liveString, pidOf(std::nullopt)));
    EXPECT_TRUE(sheetShowsAnotherProcess(w["win"], 701, liveChildren, liveString, pidOf(4242)));

    // A file picker's sheet refuses keys even when all of it is the app's.
    w.change(
        R"({"op": "set", "element": "sheet", "attribute": "AXIdentifier", "value": "save-panel"})");
    w.state();
    for (auto tool : {"type_text", "press_key"}) {
        expectError(
            [&] {
                w.call(tool, {{"app", "Editor"}, {"text", "a"}, {"key", "Return"}});
            },
            Kind::message, std::string(keysCannotReachSheetMessage), tool);
    }
    EXPECT_TRUE(w.input.posted().empty());
    EXPECT_EQ(value(w, "name"), "Ada");
}

TEST(KeyboardTools, PressesKeysAndRestoresAMinimizedWindowFirst) {
    ToolWorld w;
    w.change(R"({"op": "set", "element": "win", "attribute": "AXMinimized", "value": true})");
    w.input.setMinimized(41, true);
    w.state();
    // Typing into the focused field leaves the window minimized.
    type(w, " Lovelace");
    EXPECT_EQ(value(w, "name"), "Ada Lovelace");
    EXPECT_TRUE(w.input.window(41)->minimized);
    // A key press brings it back first, whatever the method.
    w.call("press_key", {{"app", "Editor"}, {"key", "ctrl+s"}});
    EXPECT_FALSE(w.input.window(41)->minimized);
    auto keys = w.posted<input::KeyEvent>();
    ASSERT_FALSE(keys.empty());
    EXPECT_TRUE(std::any_of(keys.begin(), keys.end(), [](auto& k) {
        return k.down && k.keysym == 's' && (k.modifiers & input::Modifier::control);
    }));
    for (auto& p : w.input.posted()) {
        EXPECT_EQ(p.route, Route::toProcess(701));
    }
}

TEST(KeyboardTools, DeliversToTheWindowOnRequest) {
    ToolWorld w;
    w.state();
    type(w, "xyz", "sky_key");
    EXPECT_EQ(typed(w), u"xyz");
    EXPECT_EQ(value(w, "name"), "Ada");
    for (auto& p : w.input.posted()) {
        EXPECT_EQ(p.route.kind, Route::Kind::window);
        EXPECT_EQ(p.route.window, 41u);
    }
    w.input.clearPosted();
    expectError(
        [&] {
            w.call("press_key",
                   {{"app", "Editor"}, {"key", "ctrl+nokey"}, {"key_method", "sky_key"}});
        },
        Kind::invalidArguments, "unsupported key 'ctrl+nokey'");
    EXPECT_TRUE(w.input.posted().empty());
}

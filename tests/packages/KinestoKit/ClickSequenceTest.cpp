// The accessibility side of a click: which action goes to which element, how the app's
// answers are judged, and the answers that end the click so that no second method clicks the
// same thing twice.

#include "KinestoKit/service/AccessibilityClickSequence.h"
#include "KinestoKit/service/ClickTool.h"
#include "tests/packages/KinestoKit/ToolSupport.h"

using namespace kinesto;
using namespace kinesto::testing;
using ax::AXError;
using Kind = ComputerUseError::Kind;

namespace {

using Sends = std::vector<std::string>;

ToolCallResult click(ToolWorld& w, const std::string& id, json::object more = {}) {
    more["app"] = "Editor";
    more["element_index"] = w.indexOf(id);
    return w.call("click", more);
}

} // namespace

TEST(AccessibilityClickSequence, JudgesEachAnswerOfTheApp) {
    struct Case {
        AXError answer;
        const char* action;
        ClickActionAnswer meaning;
    };
    for (auto& c : std::vector<Case>{
             {AXError::success, "AXPress", ClickActionAnswer::ran},
             {AXError::actionUnsupported, "AXPress", ClickActionAnswer::notRun},
             {AXError::invalidElement, "AXPress", ClickActionAnswer::notRun},
             {AXError::notImplemented, "AXPress", ClickActionAnswer::notRun},
             {AXError::illegalArgument, "AXPress", ClickActionAnswer::notRun},
             {AXError::attributeUnsupported, "axopen", ClickActionAnswer::opened},
             {AXError::attributeUnsupported, "AXPress", ClickActionAnswer::mayHaveActed},
             {AXError::noValue, "AXPress", ClickActionAnswer::mayHaveActed},
             {AXError::cannotComplete, "AXPress", ClickActionAnswer::mayHaveActed},
             {AXError::failure, "AXPress", ClickActionAnswer::mayHaveActed},
             {AXError::apiDisabled, "AXPress", ClickActionAnswer::failed},
         }) {
        EXPECT_EQ(clickActionAnswer(c.answer, c.action), c.meaning) << ax::code(c.answer);
    }
    // Writes: refused ones are "not set"; unanswered ones may have acted.
    EXPECT_TRUE(clickAttributeWasSet(AXError::success, "AXFocused"));
    EXPECT_FALSE(clickAttributeWasSet(AXError::attributeUnsupported, "AXFocused"));
    EXPECT_FALSE(clickAttributeWasSet(AXError::noValue, "AXFocused"));
    expectError([] { clickAttributeWasSet(AXError::failure, "AXSelectedChildren"); }, Kind::message,
                "click: setting AXSelectedChildren went out and the app answered AXError "
                "-25200; it may have acted, so no other click method was tried. Read the app "
                "state before retrying; a repeat could act twice.");
    expectError([] { clickAttributeWasSet(AXError::apiDisabled, "AXMain"); }, Kind::message,
                "setAttributeValue(AXMain) on the accessibility bus failed with -25211");
    EXPECT_EQ(disabledControlRefusal(false, std::string("AXMenuItem"), "4"), std::nullopt);
    EXPECT_EQ(disabledControlRefusal(std::nullopt, std::string("AXButton"), "4"), std::nullopt);
    EXPECT_EQ(disabledControlRefusal(false, std::nullopt, "+4"),
              "element +4 is disabled, so nothing was sent. Wait for it to be enabled, or act on "
              "another element.");
}

TEST(AccessibilityClickSequence, EndsTheClickWhenThePressMayHaveActed) {
    struct Case {
        std::deque<AXError> answers;
        int clicks;
        std::string text;
    };
    const std::string retry = "; it may have acted, so no other click method was tried. Read the "
                              "app state before retrying; a repeat could act twice.";
    const std::vector<Case> cases = {
        {{AXError::cannotComplete},
         1,
         "click: AXPress went out and the app did not answer in time" + retry},
        {{AXError::failure},
         1,
         "click: AXPress went out and the app answered AXError -25200" + retry},
        {{AXError::attributeUnsupported},
         1,
         "click: AXPress went out and the app answered AXError -25205" + retry},
        {{AXError::success, AXError::actionUnsupported},
         2,
         "click: AXPress 2 of 2 was refused after 1 went out; no other click method was tried. "
         "Read the app state before retrying."},
        {{AXError::apiDisabled},
         1,
         "performAction(AXPress) on the accessibility bus failed with -25211"},
    };
    for (auto& c : cases) {
        ToolWorld w;
        w.scriptApp();
        w.state();
        w.answers["save AXPress"] = c.answers;
        expectError(
            [&] {
                click(w, "save", {{"click_count", c.clicks}});
            },
            Kind::message, c.text, c.text);
        // One send for each planned click up to the answer that ended it; no mouse event.
        EXPECT_EQ(w.sends, Sends(c.answers.size(), "save AXPress")) << c.text;
        EXPECT_TRUE(w.input.posted().empty()) << c.text;
        ASSERT_EQ(w.cursor.steps.size(), 2u);
        EXPECT_EQ(w.cursor.steps[0], "move 260,142 in 41");
        EXPECT_EQ(w.cursor.steps[1], "settle 260,142 in 41");
    }
}

TEST(AccessibilityClickSequence, TriesTheNextRouteWhenOneIsNotThere) {
    ToolWorld w(json::parse(R"({
      "focusedApp": 701,
      "apps": [{ "pid": 701, "name": "Editor", "bundleIdentifier": "org.example.editor",
        "windows": [{ "id": "win", "role": "AXWindow", "title": "Draft", "windowNumber": 41,
          "frame": [200, 100, 800, 600], "actions": ["AXRaise"], "settable": ["AXMain", "AXFocused"],
          "children": [
            { "id": "confirm", "role": "AXButton", "title": "Go", "frame": [210, 130, 60, 24],
              "actions": ["AXPress", "AXConfirm"] },
            { "id": "file", "role": "AXCell", "title": "a.txt", "frame": [300, 130, 60, 24],
              "actions": ["AXOpen"] },
            { "id": "plain", "role": "AXStaticText", "value": "plain", "frame": [400, 130, 60, 24] }
          ] }] }],
      "desktop": { "frontmostPID": 900, "windows": [
        { "number": 41, "pid": 701, "layer": 0, "bounds": [200, 100, 800, 600], "name": "Draft",
          "image": { "width": 800, "height": 600, "color": "#ffffff" } } ] } })"));
    w.scriptApp();
    w.state();
    w.answers["confirm AXPress"] = {AXError::actionUnsupported};
    click(w, "confirm");
    EXPECT_EQ(w.sends, (Sends{"confirm AXPress", "confirm AXConfirm"}));
    // An item that opened in spite of its answer is clicked.
    w.sends.clear();
    w.answers["file AXOpen"] = {AXError::attributeUnsupported};
    click(w, "file");
    EXPECT_EQ(w.sends, (Sends{"file AXOpen"}));
    EXPECT_TRUE(w.input.posted().empty());

    // Right and middle clicks on what offers no menu: no accessibility route, a posted click.
    for (auto [button, down] : std::vector<std::pair<const char*, input::MouseEventType>>{
             {"right", input::MouseEventType::rightMouseDown},
             {"middle", input::MouseEventType::otherMouseDown}}) {
        w.input.clearPosted();
        w.sends.clear();
        click(w, "plain", {{"mouse_button", button}});
        auto mouse = w.posted<input::MouseEvent>();
        ASSERT_FALSE(mouse.empty()) << button;
        EXPECT_TRUE(std::any_of(mouse.begin(), mouse.end(), [&](auto& e) {
            return e.type == down && e.point == ax::Point{430, 142};
        })) << button;
        EXPECT_TRUE(w.sends.empty()) << button;
    }

    // A window whose other routes found nothing is raised, made main and focused, on the left
    // button only.
    auto window = w.tools().liveRecord(w["win"], w.stored());
    w.sends.clear();
    EXPECT_FALSE(w.tools().performAXClickSequence(*window, w.stored(), MouseButtonKind::right, 1,
                                                  false, true));
    EXPECT_TRUE(w.sends.empty());
    w.world.ax.setActionHook({});
    w.world.ax.setWriteHook({});
    auto windowRecord =
        std::make_shared<ElementRecord>(-1, std::nullopt, w["win"], ax::Rect{0, 0, 800, 600},
                                        std::nullopt, std::vector<std::string>{"AXRaise"},
                                        std::vector<std::string>{"AXRaise"}, false, std::nullopt);
    // Its children would be pressed first: this window's record has none to offer.
    w.change(R"({"op": "remove", "element": "confirm"})");
    w.change(R"({"op": "remove", "element": "file"})");
    int writes = w.world.ax.calls().writes;
    EXPECT_TRUE(w.tools().performAXClickSequence(*windowRecord, w.stored(), MouseButtonKind::left,
                                                 1, false, true));
    EXPECT_EQ(w.performed().back(), "win AXRaise");
    EXPECT_EQ(w.world.ax.calls().writes - writes, 2); // AXMain and AXFocused
}

TEST(AccessibilityClickSequence, SelectsListRowsTheWayAClickDoes) {
    ToolWorld w;
    w.scriptApp();
    w.state();
    click(w, "row2");
    auto selected = w.world.ax.copyAttributeValue(w["rows"], "AXSelectedChildren");
    EXPECT_EQ(std::get<ax::ElementList>(*selected.value), ax::ElementList{w["row2"]});
    EXPECT_EQ(w.sends, (Sends{"rows AXSelectedChildren"}));
    // A double click presses the row twice instead.
    w.sends.clear();
    click(w, "row3", {{"click_count", 2}});
    EXPECT_EQ(w.sends, (Sends{"row3 AXPress", "row3 AXPress"}));

    // A list that answers but keeps its old selection ends the click after half a second.
    w.sends.clear();
    w.answers["rows AXSelectedChildren"] = {AXError::success};
    double start = w.world.clock.now();
    expectError([&] { click(w, "row1"); }, Kind::message, std::string(listDidNotSelectMessage));
    EXPECT_GE(w.world.clock.now() - start, 0.5);
    EXPECT_EQ(w.sends, (Sends{"rows AXSelectedChildren"}));
    EXPECT_TRUE(w.input.posted().empty());
}

// A page's list belongs to the page: its rows are pressed for the page's own handlers, never
// selected from outside, however deep the page nests them. Whether a row lies in a page is
// the app's word at the click: the element's ancestors are asked for in one request, as the
// snapshot found them, and an ancestor replaced since is found all the same.
TEST(AccessibilityClickSequence, PressesTheRowsOfAListInAWebPage) {
    auto fixture = [](const char* pageRole) {
        return json::parse(R"({
      "focusedApp": 701,
      "apps": [{ "pid": 701, "name": "Editor", "bundleIdentifier": "org.example.editor",
        "windows": [{ "id": "win", "role": "AXWindow", "title": "Draft", "windowNumber": 41,
          "frame": [200, 100, 800, 600], "children": [
            { "id": "page", "role": ")" +
                           std::string(pageRole) + R"(", "title": "Page",
              "frame": [200, 120, 800, 580], "children": [
              { "id": "group", "role": "AXGroup", "frame": [200, 120, 400, 300], "children": [
                { "id": "rows", "role": "AXList", "title": "Rows", "frame": [200, 120, 400, 300],
                  "settable": ["AXSelectedChildren"],
                  "attributes": { "AXSelectedChildren": { "elements": [] } }, "children": [
                  { "id": "row1", "role": "AXRow", "title": "Row 1", "selected": false,
                    "frame": [200, 120, 400, 20], "actions": ["AXPress"] }
                ] } ] } ] } ] }] }],
      "desktop": { "frontmostPID": 900, "windows": [
        { "number": 41, "pid": 701, "layer": 0, "bounds": [200, 100, 800, 600], "name": "Draft",
          "image": { "width": 800, "height": 600, "color": "#ffffff" } } ] } })");
    };
    struct Case {
        const char* name;
        const char* roleInSnapshot;
        const char* roleAtClick; // the page replaced by an element of this role; none: kept
        Sends sends;
    };
    for (const Case& c : {
             Case{"a page", "AXWebArea", nullptr, {"row1 AXPress"}},
             Case{"a group", "AXGroup", nullptr, {"rows AXSelectedChildren"}},
             Case{"a group that became a page", "AXGroup", "AXWebArea", {"row1 AXPress"}},
             Case{
                 "a page that became a group", "AXWebArea", "AXGroup", {"rows AXSelectedChildren"}},
         }) {
        SCOPED_TRACE(c.name);
        ToolWorld w(fixture(c.roleInSnapshot));
        w.scriptApp();
        w.state();
        if (c.roleAtClick) {
            w.change(R"({"op": "recreate", "element": "page"})");
            w.world.ax.applyChange(json::object{{"op", "set"},
                                                {"element", "page"},
                                                {"attribute", "AXRole"},
                                                {"value", c.roleAtClick}});
        }
        w.world.ax.resetCallCounts();
        click(w, "row1");
        EXPECT_EQ(w.sends, c.sends);
        // The row and its four ancestors, read ahead together.
        EXPECT_EQ(w.world.ax.calls().severalElements, 1);
        EXPECT_EQ(w.world.ax.calls().elementsRead, 5);
    }
}

TEST(AccessibilityClickSequence, LeavesOnlyThePressedItemOfAMultiSelectionSelected) {
    ToolWorld w(json::parse(R"({
      "focusedApp": 701,
      "apps": [{ "pid": 701, "name": "Editor", "bundleIdentifier": "org.example.editor",
        "windows": [{ "id": "win", "role": "AXWindow", "title": "Draft", "windowNumber": 41,
          "frame": [200, 100, 800, 600], "children": [
            { "id": "files", "role": "AXOutline", "frame": [200, 120, 400, 300],
              "attributes": { "AXSelectedChildren": { "elements": ["a"] } }, "children": [
              { "id": "a", "role": "AXRow", "title": "a", "selected": true, "frame": [200, 120, 400, 20],
                "actions": ["AXPress"] },
              { "id": "b", "role": "AXRow", "title": "b", "selected": false, "frame": [200, 140, 400, 20],
                "actions": ["AXPress"] },
              { "id": "c", "role": "AXRow", "title": "c", "selected": true, "frame": [200, 160, 400, 20],
                "actions": ["AXPress"] }
            ] } ] }] }],
      "desktop": { "frontmostPID": 900, "windows": [
        { "number": 41, "pid": 701, "layer": 0, "bounds": [200, 100, 800, 600], "name": "Draft",
          "image": { "width": 800, "height": 600, "color": "#ffffff" } } ] } })"));
    w.scriptApp();
    w.state();
    // A press toggles the row's selection, as in a list that selects many.
    for (auto id : {"a", "b", "c"}) {
        w.effects[std::string(id) + " AXPress"] = [&w, id = std::string(id)] {
            auto now = w.world.ax.copyAttributeValue(w[id], "AXSelected");
            bool selected = std::get<bool>(*now.value);
            w.world.ax.applyChange(json::object{
                {"op", "set"}, {"element", id}, {"attribute", "AXSelected"}, {"value", !selected}});
        };
    }
    auto selected = [&] {
        std::string out;
        for (auto id : {"a", "b", "c"}) {
            if (std::get<bool>(*w.world.ax.copyAttributeValue(w[id], "AXSelected").value)) {
                out += id;
            }
        }
        return out;
    };
    click(w, "b");
    EXPECT_EQ(selected(), "b");
    EXPECT_EQ(w.sends, (Sends{"b AXPress", "a AXPress", "c AXPress"}));
    // Pressing the selected item toggled it off: it is pressed once more.
    w.sends.clear();
    click(w, "b");
    EXPECT_EQ(selected(), "b");
    EXPECT_EQ(w.sends, (Sends{"b AXPress", "b AXPress"}));
}

TEST(AccessibilityClickSequence, FocusesATextFieldAndNoticesWhenTheFocusStays) {
    ToolWorld w;
    w.scriptApp();
    w.state();
    // The field takes the focus: handled, nothing pressed.
    w.change(R"({"op": "focus", "pid": 701, "element": "notes"})");
    w.effects["name AXFocused"] = [&w] {
        w.change(R"({"op": "focus", "pid": 701, "element": "name"})");
    };
    click(w, "name");
    EXPECT_EQ(w.sends, (Sends{"name AXFocused"}));
    EXPECT_TRUE(w.input.posted().empty());

    // The app keeps the focus where it was for 0.3 s: the click ends, nothing else is tried.
    w.effects.clear();
    w.sends.clear();
    w.change(R"({"op": "focus", "pid": 701, "element": "notes"})");
    w.answers["name AXFocused"] = {AXError::success};
    double start = w.world.clock.now();
    expectError([&] { click(w, "name"); }, Kind::message, std::string(clickFocusIgnoredMessage));
    EXPECT_GE(w.world.clock.now() - start, 0.3);
    EXPECT_TRUE(w.input.posted().empty());

    // No focus before the click: nothing to watch.
    w.change(R"({"op": "focus", "pid": 701, "element": "label"})");
    w.change(R"({"op": "remove", "element": "label"})");
    w.state();
    w.answers["name AXFocused"] = {AXError::success};
    click(w, "name");
    EXPECT_TRUE(w.input.posted().empty());
}

TEST(AccessibilityClickSequence, RefusesDisabledControlsButNotMenuItems) {
    ToolWorld w;
    w.scriptApp();
    w.state();
    auto send = w.indexOf("send");
    for (auto method : {"auto", "app_post", "accessibility"}) {
        expectError(
            [&] {
                w.call(
                    "click",
                    {{"app", "Editor"}, {"element_index", "+" + send}, {"click_method", method}});
            },
            Kind::message,
            "element +" + send +
                " is disabled, so nothing was sent. Wait for it to be enabled, or act on another "
                "element.",
            method);
    }
    EXPECT_TRUE(w.sends.empty());
    EXPECT_TRUE(w.input.posted().empty());
    EXPECT_TRUE(w.cursor.steps.empty());
    w.change(R"({"op": "set", "element": "file", "attribute": "AXEnabled", "value": false})");
    w.state();
    click(w, "file");
    EXPECT_EQ(w.sends, (Sends{"file AXPress"}));
}

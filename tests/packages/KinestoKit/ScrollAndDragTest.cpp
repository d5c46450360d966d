// The scroll and drag tools: page actions before wheel events, the bound on pages, the wheel's
// steps and signs, the drag's path and the note that tells it.

#include "KinestoKit/service/ScrollAndDrag.h"

#include "tests/packages/KinestoKit/ToolSupport.h"

#include <cmath>

using namespace kinesto;
using namespace kinesto::testing;
using input::Route;
using Kind = ComputerUseError::Kind;

namespace {

std::vector<std::string> wheel(const ToolWorld& w) {
    std::vector<std::string> out;
    for (auto& p : w.input.posted()) {
        if (auto* e = std::get_if<input::ScrollEvent>(&p.event)) {
            out.push_back(std::string(p.route.kind == Route::Kind::global ? "global" : "process") +
                          " " + std::to_string(int(e->point.x)) + "," +
                          std::to_string(int(e->point.y)) + " v" + std::to_string(e->vertical) +
                          " h" + std::to_string(e->horizontal));
        }
    }
    return out;
}

ToolCallResult scroll(ToolWorld& w, const std::string& id, const char* direction, double pages) {
    return w.call("scroll", {{"app", "Editor"},
                             {"element_index", w.indexOf(id)},
                             {"direction", direction},
                             {"pages", pages}});
}

} // namespace

TEST(ScrollTool, RefusesDirectionsAndPagesItCannotScroll) {
    EXPECT_EQ(integralScrollPageCount(2), 2);
    EXPECT_EQ(integralScrollPageCount(1.0000005), 1);
    EXPECT_EQ(integralScrollPageCount(0.0000001), 1);
    EXPECT_EQ(integralScrollPageCount(2.5), std::nullopt);
    EXPECT_EQ(integralScrollPageCount(NAN), std::nullopt);

    ToolWorld w;
    w.state();
    auto rows = w.indexOf("rows");
    struct Case {
        const char* direction;
        double pages;
        std::string text;
    };
    for (auto& c : std::vector<Case>{{"Sideways", 1, "Invalid scroll direction: Sideways"},
                                     {" down", 1, "Invalid scroll direction:  down"},
                                     {"down", 0, "pages must be > 0"},
                                     {"down", -2, "pages must be > 0"},
                                     {"down", NAN, "pages must be > 0"},
                                     {"down", INFINITY, "pages must be > 0"},
                                     {"down", 100.5, "pages must be at most 100"},
                                     {"down", 1e12, "pages must be at most 100"}}) {
        expectError([&] { w.tools().scroll("Editor", c.direction, rows, c.pages); }, Kind::message,
                    c.text, c.text);
    }
    EXPECT_TRUE(w.performed().empty());
    EXPECT_TRUE(w.input.posted().empty());
}

TEST(ScrollTool, TurnsWholePagesIntoPageActionsAndTheRestIntoWheelSteps) {
    ToolWorld w;
    w.scriptApp();
    w.state();
    scroll(w, "rows", "DOWN", 2);
    EXPECT_EQ(w.sends,
              (std::vector<std::string>{"rows AXScrollDownByPage", "rows AXScrollDownByPage"}));
    EXPECT_TRUE(w.input.posted().empty());
    // An action the app lists in lower case is matched and sent under its own name.
    w.sends.clear();
    scroll(w, "pane", "down", 1.0000005);
    EXPECT_EQ(w.sends, (std::vector<std::string>{"pane axscrolldownbypage"}));
    // The most pages one call goes, as page actions.
    w.sends.clear();
    scroll(w, "rows", "up", 100);
    EXPECT_EQ(w.sends.size(), 100u);

    // Part of a page: one wheel event at the element's centre, 12 steps a page.
    w.sends.clear();
    scroll(w, "rows", "down", 2.5);
    EXPECT_TRUE(w.sends.empty());
    EXPECT_EQ(wheel(w), (std::vector<std::string>{"process 370,470 v-30 h0"}));
    // No page action for the direction: wheel steps, never fewer than one.
    w.input.clearPosted();
    for (auto [direction, pages] : std::vector<std::pair<const char*, double>>{
             {"up", 1}, {"left", 1}, {"right", 0.01}, {"down", 0.5}}) {
        scroll(w, "label", direction, pages);
    }
    EXPECT_EQ(wheel(w),
              (std::vector<std::string>{"process 740,140 v12 h0", "process 740,140 v0 h12",
                                        "process 740,140 v0 h-1", "process 740,140 v-6 h0"}));
    auto bar = w.indexOf("menubar");
    expectError([&] { w.tools().scroll("Editor", "down", bar, 1); }, Kind::stateUnavailable,
                "element " + bar + " has no scrollable frame");
}

TEST(ScrollTool, WithoutPageActionsMovesTheElementsScrollBarAndSaysWhenNothingMoved) {
    // A document in a scroll area with two bars (as Qt and GTK show one): the vertical one is
    // moved by its value, the horizontal one, whose value cannot be set, by its actions. Each
    // page is twelve of the bar's steps; a bar at its end moves nothing, and the tool says so.
    auto world = [] {
        auto w = std::make_unique<ToolWorld>();
        w->change(R"({"op":"insert","parent":"win","element":{"id":"area","role":"AXScrollArea",
            "frame":[600,130,300,300],"children":[
              {"id":"doc","role":"AXTextArea","frame":[600,130,285,285]},
              {"id":"vbar","role":"AXScrollBar","frame":[885,130,15,285],"value":0,
               "settable":["AXValue"],
               "attributes":{"AXMinValue":0,"AXMaxValue":100,"AXValueIncrement":5}},
              {"id":"hbar","role":"AXScrollBar","frame":[600,415,285,15],"value":40,
               "actions":["AXIncrement","AXDecrement"],
               "attributes":{"AXMinValue":0,"AXMaxValue":100}}]}})");
        w->state();
        return w;
    };
    auto value = [](ToolWorld& w, const char* id) {
        auto v = w.world.ax.copyAttributeValue(w[id], "AXValue");
        return std::get<ax::Number>(*v.value).value;
    };
    {
        // Down a page and a half on the document: 18 steps of 5 through the vertical bar.
        auto w = world();
        scroll(*w, "doc", "down", 1.5);
        EXPECT_EQ(value(*w, "vbar"), 90);
        EXPECT_TRUE(wheel(*w).empty());
        // On to the end, and no further.
        scroll(*w, "vbar", "DOWN", 1);
        EXPECT_EQ(value(*w, "vbar"), 100);
        auto index = w->indexOf("doc");
        expectError([&] { scroll(*w, "doc", "down", 1); }, Kind::message,
                    "scroll down moved nothing: the scroll bar of element " + index +
                        " is already at its bottom.");
        EXPECT_TRUE(wheel(*w).empty());
    }
    {
        // Right through the horizontal bar's actions, one per step; one that answers but does
        // not move is reported.
        auto w = world();
        w->scriptApp();
        double moved = 40;
        w->effects["hbar AXIncrement"] = [&] {
            moved += 1;
            w->world.ax.applyChange(json::object{
                {"op", "set"}, {"element", "hbar"}, {"attribute", "AXValue"}, {"value", moved}});
        };
        scroll(*w, "doc", "right", 1);
        EXPECT_EQ(value(*w, "hbar"), 52);
        EXPECT_EQ(std::count(w->sends.begin(), w->sends.end(), "hbar AXIncrement"), 12);
        w->effects.clear();
        auto index = w->indexOf("doc");
        expectError([&] { scroll(*w, "doc", "left", 1); }, Kind::message,
                    "scroll left moved nothing: the scroll bar of element " + index +
                        " did not move (it may already be at its left end, or the app ignored "
                        "the request).");
    }
    {
        // An element with no bar of that direction keeps the wheel.
        auto w = world();
        w->change(R"({"op":"remove","element":"hbar"})");
        w->state();
        scroll(*w, "doc", "right", 1);
        EXPECT_EQ(wheel(*w).size(), 1u);
    }
}

TEST(ScrollTool, ScrollsAMinimizedWindowOnceItIsBackAndKeepsTheRealPointerInIt) {
    ToolWorld w;
    w.change(R"({"op": "set", "element": "win", "attribute": "AXMinimized", "value": true})");
    w.input.setMinimized(41, true);
    w.state();
    scroll(w, "label", "down", 1);
    EXPECT_FALSE(w.input.window(41)->minimized);
    EXPECT_EQ(wheel(w), (std::vector<std::string>{"process 740,140 v-12 h0"}));

    // With the real pointer allowed: the app comes forward and the desktop scrolls.
    w.input.clearPosted();
    w.env["KINESTO_ALLOW_GLOBAL_POINTER_FALLBACKS"] = "true";
    scroll(w, "label", "down", 1);
    EXPECT_EQ(wheel(w), (std::vector<std::string>{"global 740,140 v-12 h0"}));
    EXPECT_EQ(w.performed().back(), "win AXRaise");
    // An element outside the window is not scrolled with the real pointer.
    w.change(
        R"({"op": "set", "element": "label", "attribute": "AXPosition", "value": {"point": [1500, 900]}})");
    w.state();
    w.input.clearPosted();
    expectError([&] { scroll(w, "label", "down", 1); }, Kind::message,
                "scroll: the point (1600, 910) lies outside the app's window, so the global "
                "pointer was not used and nothing was sent. Act on an element or a point "
                "inside the window.");
    EXPECT_TRUE(w.input.posted().empty());
}

TEST(DragTool, PostsTheDragToTheAppAndSaysWhichPathItTook) {
    ToolWorld w;
    w.state();
    auto result =
        w.call("drag",
               {{"app", "Editor"}, {"from_x", 20.9}, {"from_y", 30}, {"to_x", 300}, {"to_y", 400}});
    ASSERT_EQ(result.content.size(), 3u);
    EXPECT_EQ(result.content[1],
              ToolResultContentItem::text(dragDeliveryNote(DragDeliveryPath::appPost)));
    EXPECT_EQ(result.content[2].dictionary.at("type"), "image");
    std::vector<input::MouseEvent> presses;
    for (auto& e : w.posted<input::MouseEvent>()) {
        if (e.type == input::MouseEventType::leftMouseDown ||
            e.type == input::MouseEventType::leftMouseUp) {
            presses.push_back(e);
        }
    }
    ASSERT_EQ(presses.size(), 2u);
    EXPECT_EQ(presses[0].type, input::MouseEventType::leftMouseDown);
    EXPECT_EQ(presses[0].point, (ax::Point{220.9, 130}));
    EXPECT_EQ(presses[1].type, input::MouseEventType::leftMouseUp);
    EXPECT_EQ(presses[1].point, (ax::Point{500, 500}));
    for (auto& p : w.input.posted()) {
        EXPECT_EQ(p.route.kind, Route::Kind::process);
    }
    // Without a screenshot item the note goes last.
    auto plain = appendingDragDeliveryNote(ToolCallResult::text("ok"), DragDeliveryPath::global);
    EXPECT_EQ(plain.content.back(),
              ToolResultContentItem::text(dragDeliveryNote(DragDeliveryPath::global)));
    EXPECT_FALSE(plain.isError);

    // The real pointer, once allowed, and only inside the window.
    w.input.clearPosted();
    w.env["KINESTO_ALLOW_GLOBAL_POINTER_FALLBACKS"] = "1";
    w.env["KINESTO_DEBUG_INPUT_FALLBACKS"] = "1";
    auto global = w.call(
        "drag", {{"app", "Editor"}, {"from_x", 20}, {"from_y", 30}, {"to_x", 300}, {"to_y", 400}});
    EXPECT_EQ(global.content[1],
              ToolResultContentItem::text(dragDeliveryNote(DragDeliveryPath::global)));
    EXPECT_EQ(w.diagnostics.back(),
              "[kinesto] global pointer fallback tool=drag app=org.example.editor "
              "target=from=(20, 30) to=(300, 400)\n");
    EXPECT_EQ(w.input.posted().front().route.kind, Route::Kind::global);
    w.input.clearPosted();
    expectError(
        [&] {
            w.call(
                "drag",
                {{"app", "Editor"}, {"from_x", 20}, {"from_y", 30}, {"to_x", 900}, {"to_y", 400}});
        },
        Kind::message,
        "drag: the point (1100, 500) lies outside the app's window, so the global pointer was not "
        "used and nothing was sent. Act on an element or a point inside the window.");
    EXPECT_TRUE(w.input.posted().empty());
}

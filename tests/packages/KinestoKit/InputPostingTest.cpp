// Key combinations, the events each posting operation makes, what a failure half way
// leaves pressed, and the window dispatchers, on the simulated input desktop.

#include "InputSupport.h"
#include "KinestoKit/input/InputSimulation.h"
#include "KinestoKit/input/KeyPressParser.h"
#include "KinestoKit/input/SkyClickDispatcher.h"
#include "KinestoKit/input/SkyKeyboardDispatcher.h"
#include "TestSupport.h"

#include <cmath>
#include <limits>

using namespace kinesto;
using namespace kinesto::testing;
using torvane::platform::input::KeyEvent;
using torvane::platform::input::MouseEvent;
using torvane::platform::input::MouseEventType;
using torvane::platform::input::PostError;
using torvane::platform::input::Route;
using torvane::platform::input::ScrollEvent;
namespace Mod = torvane::platform::input::Modifier;
namespace win = torvane::platform::windows;
using Kind = ComputerUseError::Kind;

namespace {

constexpr std::uint32_t controlL = 0xffe3;
constexpr std::uint32_t shiftL = 0xffe1;
constexpr std::uint32_t superL = 0xffeb;

PostError createError() {
    return {PostError::Kind::create, "cannot"};
}

} // namespace

TEST(KeyPressParser, ReadsKeysAndModifiersAsTheLinuxKeyboardHasThem) {
    struct Case {
        std::string keys;
        std::uint32_t keysym;
        std::vector<ParsedKeyPress::Modifier> modifiers;
        std::string display;
    };
    const ParsedKeyPress::Modifier control{Mod::control, controlL};
    const ParsedKeyPress::Modifier shift{Mod::shift, shiftL};
    const ParsedKeyPress::Modifier super{Mod::super, superL};
    const ParsedKeyPress::Modifier alt{Mod::alt, 0xffe9};
    const std::vector<Case> cases = {
        {"cmd+shift+a", 'a', {control, shift}, "a"},
        {"  Return  ", 0xff0d, {}, "return"},
        {"ENTER", 0xff0d, {}, "enter"},
        {"ctrl + page up", 0xff55, {control}, "pageup"},
        {"ctrl+page_up", 0xff55, {control}, "page_up"},
        {"super+c", 'c', {super}, "c"},
        {"Win+Meta+x", 'x', {super, super}, "x"},
        {"cmd+cmd+a", 'a', {control, control}, "a"},
        {"option+alt+f12", 0xffc9, {alt, alt}, "f12"},
        {"delete", 0xff08, {}, "delete"},
        {"del", 0xffff, {}, "del"},
        {"kp_delete", 0xffae, {}, "kp_delete"},
        {"kp_page_down", 0xff56, {}, "kp_page_down"},
        {"shift+/", '/', {shift}, "/"},
        {"+ +esc+", 0xff1b, {}, "esc"},
    };
    for (auto& c : cases) {
        auto parsed = KeyPressParser::parse(c.keys);
        EXPECT_EQ(parsed.keyCode, c.keysym) << c.keys;
        EXPECT_EQ(parsed.modifiers, c.modifiers) << c.keys;
        EXPECT_EQ(parsed.displayValue, c.display) << c.keys;
    }
    EXPECT_EQ(KeyPressParser::keyCodeMap().size(), 129u);
    EXPECT_EQ(KeyPressParser::keyCodeMap().at("f1"), 0xffbeu);
    EXPECT_EQ(KeyPressParser::keyCodeMap().at("kp_9"), 0xffb9u);
}

TEST(KeyPressParser, RefusesWhatItCannotPressNamingIt) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"+", "key specification is empty"},
        {"   ", "key specification is empty"},
        {"hyper+a", "unsupported modifier 'hyper'"},
        {"a+cmd", "unsupported modifier 'a'"},
        {"Fn + A", "unsupported modifier 'fn'"},
        {"cmd+plus", "unsupported key 'cmd+plus'"},
        {"ctrl+ Page-Up", "unsupported key 'ctrl+ Page-Up'"},
    };
    for (auto& [keys, text] : cases) {
        expectError([&] { KeyPressParser::parse(keys); }, Kind::invalidArguments, text, keys);
    }
}

TEST(InputSimulation, CutsTextBetweenWholeCharacters) {
    auto sizes = [](const std::vector<std::u16string>& chunks) {
        std::vector<std::size_t> out;
        for (auto& c : chunks) {
            out.push_back(c.size());
        }
        return out;
    };
    EXPECT_EQ(sizes(InputSimulation::keyboardUnicodeChunks(std::string(100, 'x'), 64)),
              (std::vector<std::size_t>{64, 36}));
    // A thumbs-up with a skin tone is four units: 16 fit, the 17th starts a new chunk.
    std::string thumbs;
    for (int i = 0; i < 17; ++i) {
        thumbs += "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD";
    }
    EXPECT_EQ(sizes(InputSimulation::keyboardUnicodeChunks(thumbs, 64)),
              (std::vector<std::size_t>{64, 4}));
    // One character longer than the maximum is a chunk of its own; a maximum below 1 is 1.
    EXPECT_EQ(sizes(InputSimulation::keyboardUnicodeChunks("a\xF0\x9F\x98\x80"
                                                           "b",
                                                           1)),
              (std::vector<std::size_t>{1, 2, 1}));
    EXPECT_EQ(sizes(InputSimulation::keyboardUnicodeChunks("ab", 0)),
              (std::vector<std::size_t>{1, 1}));
    EXPECT_TRUE(InputSimulation::keyboardUnicodeChunks("", 64).empty());
}

TEST(InputSimulation, CountsDragStepsAndWheelSteps) {
    EXPECT_EQ(InputSimulation::dragStepCount({0, 0}, {100, 0}), 25);
    EXPECT_EQ(InputSimulation::dragStepCount({0, 0}, {10, 0}), 10);
    EXPECT_EQ(InputSimulation::dragStepCount({0, 0}, {1000, 0}), 60);
    EXPECT_EQ(InputSimulation::dragStepCount({0, 0}, {30, 40}), 13);
    EXPECT_EQ(InputSimulation::scrollWheelDelta(0.01), 1);
    EXPECT_EQ(InputSimulation::scrollWheelDelta(2.5), 30);
    EXPECT_EQ(InputSimulation::scrollWheelDelta(1e12), std::numeric_limits<std::int32_t>::max());
}

TEST(InputSimulation, PostsClicksScrollsAndDragsToTheProcess) {
    Desk desk;
    auto s = desk.services();
    InputSimulation::clickTargeted({10, 20}, MouseButtonKind::right, 2, 77, s);
    auto clicks = desk.posted<MouseEvent>();
    ASSERT_EQ(clicks.size(), 6u);
    const MouseEventType pass[] = {MouseEventType::mouseMoved, MouseEventType::rightMouseDown,
                                   MouseEventType::rightMouseUp};
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(clicks[i].type, pass[i % 3]);
        EXPECT_EQ(clicks[i].clickState, 2);
        EXPECT_EQ(clicks[i].button, 1);
        EXPECT_EQ(clicks[i].point, (ax::Point{10, 20}));
    }
    for (auto& p : desk.input.posted()) {
        EXPECT_EQ(p.route, Route::toProcess(77));
    }
    EXPECT_NEAR(desk.clock.now() - 1000, 6 * InputSimulation::mouseEventPause, 1e-9);

    desk.input.clearPosted();
    InputSimulation::clickTargeted({1, 1}, MouseButtonKind::middle, 0, 77, s);
    clicks = desk.posted<MouseEvent>();
    ASSERT_EQ(clicks.size(), 3u);
    EXPECT_EQ(clicks[1].type, MouseEventType::otherMouseDown);
    EXPECT_EQ(clicks[2].clickState, 0);

    desk.input.clearPosted();
    InputSimulation::scrollTargeted({5, 5}, "down", 2.5, 77, s);
    InputSimulation::scrollGlobally({5, 5}, "left", 0.01, s);
    InputSimulation::scrollTargeted({5, 5}, "sideways", 3, 77, s);
    EXPECT_EQ(desk.posted<ScrollEvent>(),
              (std::vector<ScrollEvent>{{{5, 5}, -30, 0}, {{5, 5}, 0, 1}, {{5, 5}, 0, 0}}));

    desk.input.clearPosted();
    InputSimulation::dragGlobally({0, 0}, {100, 0}, s);
    auto drag = desk.posted<MouseEvent>();
    ASSERT_EQ(drag.size(), 2u + 25u + 1u);
    EXPECT_EQ(drag[2].type, MouseEventType::leftMouseDragged);
    EXPECT_EQ(drag[2].delta, (ax::Point{4, 0}));
    EXPECT_EQ(drag[26].point, (ax::Point{100, 0}));
    EXPECT_EQ(drag.back().type, MouseEventType::leftMouseUp);
    EXPECT_EQ(desk.input.posted().back().route, Route::toGlobal());

    desk.input.clearPosted();
    InputSimulation::dragTargeted({0, 0}, {10, 10}, 77, s);
    drag = desk.posted<MouseEvent>();
    ASSERT_EQ(drag.size(), 13u);
    EXPECT_EQ(drag[11].point, (ax::Point{10, 10}));
}

TEST(InputSimulation, TypesTextInChunksAndPressesKeysWithTheirModifiers) {
    Desk desk;
    desk.pacing.typeChunkDelay = 0.005;
    auto s = desk.services();
    InputSimulation::typeText(std::string(100, 'q'), 9, s);
    auto texts = desk.posted<SimulatedInputDesktop::Text>();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].text, std::u16string(64, u'q'));
    EXPECT_EQ(texts[1].text, std::u16string(36, u'q'));
    EXPECT_EQ(desk.input.keyboardRestores(), 1);
    EXPECT_NEAR(desk.clock.now() - 1000, 0.01, 1e-9);

    desk.input.clearPosted();
    InputSimulation::pressKey("cmd+shift+a", 9, s);
    const auto both = Mod::control | Mod::shift;
    EXPECT_EQ(desk.posted<KeyEvent>(), (std::vector<KeyEvent>{{controlL, true, Mod::control},
                                                              {shiftL, true, both},
                                                              {'a', true, both},
                                                              {'a', false, both},
                                                              {shiftL, false, both},
                                                              {controlL, false, Mod::control}}));
    EXPECT_NEAR(desk.clock.now() - 1000, 0.01 + desk.pacing.pressKeySettle, 1e-9);
    // A bad key combination posts nothing.
    desk.input.clearPosted();
    expectError([&] { InputSimulation::pressKey("hyper+a", 9, s); }, Kind::invalidArguments,
                "unsupported modifier 'hyper'");
    EXPECT_TRUE(desk.input.posted().empty());
}

TEST(InputSimulation, NamesTheEventItCouldNotMakeOrTheWindowItCouldNotReach) {
    struct Case {
        std::string what;
        std::function<void(Desk&)> script;
        std::function<void(const InputServices&)> act;
        std::string text;
    };
    auto click = [](const InputServices& s) {
        InputSimulation::clickTargeted({1, 2}, MouseButtonKind::left, 1, 7, s);
    };
    const std::vector<Case> cases = {
        {"no process route", [](Desk& d) { d.input.setCanPost(Route::Kind::process, false); },
         click, "Failed to create app-post event source."},
        {"no global route", [](Desk& d) { d.input.setCanPost(Route::Kind::global, false); },
         [](const InputServices& s) {
             InputSimulation::clickGlobally({1, 2}, MouseButtonKind::left, 1, s);
         },
         "Failed to create HID event source."},
        {"no targeted drag", [](Desk& d) { d.input.setCanPost(Route::Kind::process, false); },
         [](const InputServices& s) {
             InputSimulation::dragTargeted({1, 2}, {3, 4}, 7, s);
         },
         "Failed to create targeted event source."},
        {"move not made", [](Desk& d) { d.input.failPosts(0, 1, createError()); }, click,
         "Failed to create mouse event 5."},
        {"scroll not made", [](Desk& d) { d.input.failPosts(0, 1, createError()); },
         [](const InputServices& s) {
             InputSimulation::scrollTargeted({1, 2}, "up", 1, 7, s);
         },
         "Failed to create scroll event."},
        {"text not made", [](Desk& d) { d.input.failPosts(0, 1, createError()); },
         [](const InputServices& s) { InputSimulation::typeText("hi", 7, s); },
         "Failed to create keyboard event."},
        {"no window there",
         [](Desk& d) {
             d.input.failPosts(1, 1,
                               {PostError::Kind::unreachable,
                                "no window of process 7 lies under the point (1, 2)"});
         },
         click, "Could not deliver the input: no window of process 7 lies under the point (1, 2)."},
    };
    for (auto& c : cases) {
        Desk desk;
        c.script(desk);
        expectError([&] { c.act(desk.services()); }, Kind::message, c.text, c.what);
    }
}

TEST(InputSimulation, ReleasesEveryKeyAndButtonItPressedWhenAPostFailsHalfWay) {
    // ctrl+shift+a posts: 0 Control down, 1 Shift down, 2 a down, 3 a up, 4 Shift up,
    // 5 Control up. A failure at any of them leaves nothing held.
    struct Case {
        std::size_t failing;
        std::string text;
        std::vector<KeyEvent> released; // what follows the failure
    };
    const auto both = Mod::control | Mod::shift;
    const std::vector<Case> cases = {
        {1, "Failed to create modifier key down event.", {{controlL, false, Mod::control}}},
        {2,
         "Failed to create key event.",
         {{shiftL, false, both}, {controlL, false, Mod::control}}},
        {3,
         "Failed to create key event.",
         {{'a', false, both}, {shiftL, false, both}, {controlL, false, Mod::control}}},
        {5, "Failed to create modifier key up event.", {{controlL, false, Mod::control}}},
    };
    for (auto& c : cases) {
        Desk desk;
        desk.input.failPosts(c.failing, 1, createError());
        expectError([&] { InputSimulation::pressKey("ctrl+shift+a", 3, desk.services()); },
                    Kind::message, c.text, std::to_string(c.failing));
        auto keys = desk.posted<KeyEvent>();
        std::map<std::uint32_t, int> held;
        for (auto& k : keys) {
            held[k.keysym] += k.down ? 1 : -1;
        }
        for (auto& [keysym, count] : held) {
            EXPECT_EQ(count, 0) << "key " << keysym << " held after failing post " << c.failing;
        }
        ASSERT_GE(keys.size(), c.released.size());
        EXPECT_EQ(std::vector<KeyEvent>(keys.end() - std::ptrdiff_t(c.released.size()), keys.end()),
                  c.released)
            << c.failing;
    }
    // A button whose up failed is released all the same.
    Desk desk;
    desk.input.failPosts(2, 1, createError());
    expectError(
        [&] {
            InputSimulation::clickGlobally({4, 4}, MouseButtonKind::left, 1, desk.services());
        },
        Kind::message, "Failed to create mouse event 2.");
    auto mouse = desk.posted<MouseEvent>();
    ASSERT_EQ(mouse.size(), 3u);
    EXPECT_EQ(mouse.back().type, MouseEventType::leftMouseUp);
}

namespace {

// A target window 31 of process 501 at (100, 100), 800 × 600, behind the front app 900.
struct ClickDesk : Desk {
    ClickDesk() {
        windows.setWindows({win::WindowInfo{31, 501, 0, ax::Rect{100, 100, 800, 600}, "Doc"}});
        windows.setFrontmostPID(900);
        input.addWindow(31, {501, {100, 100, 800, 600}});
    }
    SkyClickTarget target(ax::Point windowPoint = {10, 20}) const {
        return {
            {100 + windowPoint.x, 100 + windowPoint.y}, windowPoint, {100, 100, 800, 600}, 31, 501};
    }
};

} // namespace

TEST(SkyClickDispatcher, PostsTheRecipeToTheWindowInsideASyntheticFocus) {
    using K = SkyClickEventKind;
    using P = SkyClickPointKind;
    EXPECT_EQ(skyClickEventRecipe(1),
              (std::vector<SkyClickEventStep>{{K::moved, P::target, 0, 2, 0.015},
                                              {K::down, P::primer, 1, 1, 0.001},
                                              {K::up, P::primer, 1, 2, 0.1},
                                              {K::down, P::target, 1, 3, 0.001},
                                              {K::up, P::target, 1, 3, 0}}));
    auto twice = skyClickEventRecipe(2);
    ASSERT_EQ(twice.size(), 7u);
    EXPECT_EQ(twice[4].delayAfter, 0.08);
    EXPECT_EQ(twice[6], (SkyClickEventStep{K::up, P::target, 2, 3, 0}));

    ClickDesk desk;
    TimingLines lines;
    auto start = desk.clock.now();
    SkyClickDispatcher::click(desk.target(), 2, desk.services());
    auto posted = desk.input.posted();
    ASSERT_EQ(posted.size(), 9u);
    EXPECT_EQ(std::get<SimulatedInputDesktop::Focus>(posted.front().event),
              (SimulatedInputDesktop::Focus{31, true}));
    EXPECT_EQ(std::get<SimulatedInputDesktop::Focus>(posted.back().event),
              (SimulatedInputDesktop::Focus{31, false}));
    auto events = desk.posted<MouseEvent>();
    const std::vector<std::pair<ax::Point, std::int64_t>> expected = {
        {{10, 20}, 0}, {{-1, -1}, 1}, {{-1, -1}, 1}, {{10, 20}, 1},
        {{10, 20}, 1}, {{10, 20}, 2}, {{10, 20}, 2}};
    ASSERT_EQ(events.size(), expected.size());
    for (std::size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(events[i].windowPoint, expected[i].first) << i;
        EXPECT_EQ(events[i].clickState, expected[i].second) << i;
        EXPECT_EQ(posted[i + 1].route, Route::toWindow(31, 501));
    }
    // The recipe's pauses at the default scale, the hand-back pause, and two focus settles.
    const double recipe = 0.015 + 0.001 + 0.1 + 0.001 + 0.08 + 0.001;
    EXPECT_NEAR(desk.clock.now() - start, (recipe + 0.1) * 0.2 + 2 * 0.01, 1e-9);
    EXPECT_EQ(lines.labels(), std::vector<std::string>{"sky_click.total"});

    // An app in front needs no synthetic focus; a scale of 0 leaves only the focus settles.
    desk.input.clearPosted();
    desk.windows.setFrontmostPID(501);
    SkyClickDispatcher::click(desk.target(), 1, desk.services());
    EXPECT_EQ(desk.input.posted().size(), 5u);
    EXPECT_TRUE(desk.posted<SimulatedInputDesktop::Focus>().empty());
    desk.windows.setFrontmostPID(900);
    desk.pacing.skyClickDelayScale = 0;
    start = desk.clock.now();
    SkyClickDispatcher::click(desk.target(), 1, desk.services());
    EXPECT_NEAR(desk.clock.now() - start, 0.02, 1e-9);
}

TEST(SkyClickDispatcher, RefusesTargetsItCannotReachBeforePostingAnything) {
    struct Case {
        std::string what;
        std::function<void(ClickDesk&, SkyClickTarget&, int&)> change;
        Kind kind;
        std::string text;
    };
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<Case> cases = {
        {"missing facility",
         [](ClickDesk& d, SkyClickTarget&, int&) {
             d.input.setMissingWindowRouteFacilities({"SendEvent", "FocusIn"});
         },
         Kind::message,
         "click_method 'sky_click' is unavailable: missing window-route facilities: SendEvent, "
         "FocusIn"},
        {"not finite", [&](ClickDesk&, SkyClickTarget& t, int&) { t.screenPoint.x = nan; },
         Kind::message, "sky_click requires finite target coordinates and window bounds"},
        {"zero width", [](ClickDesk&, SkyClickTarget& t, int&) { t.windowBounds.width = 0; },
         Kind::message, "sky_click requires finite target coordinates and window bounds"},
        {"right edge", [](ClickDesk&, SkyClickTarget& t, int&) { t.windowPoint.x = 800; },
         Kind::message, "sky_click target is outside the snapshot window bounds"},
        {"hidden app", [](ClickDesk& d, SkyClickTarget&, int&) { d.input.setMinimized(31, true); },
         Kind::stateUnavailable,
         "sky_click target app is hidden. Unhide it first; sky_click does not change window "
         "visibility."},
        {"window of another app",
         [](ClickDesk& d, SkyClickTarget&, int&) {
             d.windows.setWindows({win::WindowInfo{31, 502, 0, ax::Rect{0, 0, 9, 9}, "x"}});
         },
         Kind::stateUnavailable,
         "sky_click target window no longer exists or is no longer owned by the target app. Run "
         "get_app_state again."},
        {"triple click", [](ClickDesk&, SkyClickTarget&, int& count) { count = 3; }, Kind::message,
         "click_method 'sky_click' supports click_count 1 or 2"},
    };
    for (auto& c : cases) {
        ClickDesk desk;
        auto target = desk.target();
        int count = 1;
        c.change(desk, target, count);
        TimingLines lines;
        expectError([&] { SkyClickDispatcher::click(target, count, desk.services()); }, c.kind,
                    c.text, c.what);
        EXPECT_TRUE(desk.input.posted().empty()) << c.what;
        auto labels = lines.labels();
        EXPECT_EQ(labels.size(), c.what == "missing facility" ? 0u : 1u) << c.what;
    }
    // The corner (0, 0) is inside.
    ClickDesk desk;
    EXPECT_NO_THROW(SkyClickDispatcher::click(desk.target({0, 0}), 1, desk.services()));
}

TEST(SkyClickDispatcher, HandsTheFocusBackWhenAStepFails) {
    ClickDesk desk;
    desk.input.failPosts(4, 1, createError()); // focus, moved, primer down, up, target down
    expectError([&] { SkyClickDispatcher::click(desk.target(), 1, desk.services()); },
                Kind::message, "Failed to create sky_click mouse event 1.");
    auto posted = desk.input.posted();
    ASSERT_FALSE(posted.empty());
    EXPECT_EQ(std::get<SimulatedInputDesktop::Focus>(posted.back().event),
              (SimulatedInputDesktop::Focus{31, false}));
    // A refused hand-back is the click's failure.
    ClickDesk refused;
    refused.input.failPosts(6, 1, {PostError::Kind::unreachable, "window 31 does not exist"});
    expectError([&] { SkyClickDispatcher::click(refused.target(), 1, refused.services()); },
                Kind::message,
                "click_method 'sky_click' synthetic target-focus event failed (window 31 does not "
                "exist)");
}

TEST(SkyKeyboardDispatcher, FindsMenuShortcutsAsLinuxAppsShowThem) {
    struct Case {
        std::string keys;
        std::optional<SkyMenuKeyEquivalent> equivalent;
    };
    const std::vector<Case> cases = {
        {"ctrl+s", SkyMenuKeyEquivalent{"S", 0}},
        {"cmd+shift+s", SkyMenuKeyEquivalent{"S", 1}},
        {"ctrl+alt+super+k", SkyMenuKeyEquivalent{"K", 6}},
        {"ctrl+return", std::nullopt},
        {"super+s", std::nullopt},
        {"s", std::nullopt},
    };
    for (auto& c : cases) {
        EXPECT_EQ(skyMenuKeyEquivalent(KeyPressParser::parse(c.keys)), c.equivalent) << c.keys;
    }
    const SkyMenuKeyEquivalent save{"S", 1};
    EXPECT_TRUE(skyMenuItemMatches("s", 1, std::nullopt, save));
    EXPECT_FALSE(skyMenuItemMatches("S", 0, true, save));
    EXPECT_FALSE(skyMenuItemMatches("S", 1, false, save));
    EXPECT_FALSE(skyMenuItemMatches(std::nullopt, 1, true, save));
    EXPECT_TRUE(skyMenuItemMatches("S", std::nullopt, true, {"S", 0}));
}

TEST(SkyKeyboardDispatcher, PressesTheMenuItemOrPostsTheKeysInsideASyntheticFocus) {
    Sim sim(R"({"apps": [{"pid": 501, "name": "Doc",
        "windows": [{"id": "win", "role": "AXWindow", "frame": [100, 100, 800, 600]}],
        "menuBar": {"id": "bar", "role": "AXMenuBar", "children": [
          {"id": "file", "role": "AXMenuBarItem", "title": "File", "children": [
            {"id": "menu", "role": "AXMenu", "children": [
              {"id": "saveOff", "role": "AXMenuItem", "title": "Save",
               "enabled": false, "actions": ["AXPress"],
               "attributes": {"AXMenuItemCmdChar": "S", "AXMenuItemCmdModifiers": 0}},
              {"id": "save", "role": "AXMenuItem", "title": "Save Again",
               "attributes": {"AXMenuItemCmdChar": "S", "AXMenuItemCmdModifiers": 0},
               "actions": ["AXPress"]},
              {"id": "saveAs", "role": "AXMenuItem", "title": "Save As",
               "attributes": {"AXMenuItemCmdChar": "S", "AXMenuItemCmdModifiers": 1},
               "actions": ["AXPress"]}]}]}]}}]})");
    ClickDesk desk;
    desk.accessibility = &sim.ax;
    TimingLines lines;
    SkyKeyboardDispatcher::pressKey({31, 501}, "ctrl+s", desk.services());
    EXPECT_EQ(sim.ax.performedActions(),
              (std::vector<std::pair<std::string, std::string>>{{"save", "AXPress"}}));
    EXPECT_TRUE(desk.posted<KeyEvent>().empty());
    EXPECT_EQ(lines.labels(), (std::vector<std::string>{"sky_key.activate", "sky_key.key_window",
                                                        "sky_key.deliver", "sky_key.total"}));
    auto focus = desk.posted<SimulatedInputDesktop::Focus>();
    EXPECT_EQ(focus, (std::vector<SimulatedInputDesktop::Focus>{{31, true}, {31, false}}));

    // No item with these modifiers: the keys go to the window.
    desk.input.clearPosted();
    SkyKeyboardDispatcher::pressKey({31, 501}, "ctrl+alt+s", desk.services());
    EXPECT_EQ(desk.posted<KeyEvent>().size(), 6u);
    for (auto& p : desk.input.posted()) {
        EXPECT_EQ(p.route, Route::toWindow(31, 501));
    }
    // An app in front gets the text without a synthetic focus or timing lines.
    desk.input.clearPosted();
    desk.windows.setFrontmostPID(501);
    auto before = lines.labels().size();
    SkyKeyboardDispatcher::typeText({31, 501}, "hello", desk.services());
    EXPECT_EQ(desk.posted<SimulatedInputDesktop::Text>().size(), 1u);
    EXPECT_TRUE(desk.posted<SimulatedInputDesktop::Focus>().empty());
    EXPECT_EQ(lines.labels().size(), before);
    // A hidden app gets nothing.
    desk.input.clearPosted();
    desk.input.setMinimized(31, true);
    expectError(
        [&] {
            SkyKeyboardDispatcher::typeText({31, 501}, "x", desk.services());
        },
        Kind::stateUnavailable,
        "sky_key target app is hidden. Unhide it first; sky_key does not change window "
        "visibility.");
    EXPECT_TRUE(desk.input.posted().empty());
}

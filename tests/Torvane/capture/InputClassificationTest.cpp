// What input events become in a capture session, and the rule for a key's text.

#include "Torvane/capture/InputEventClassification.h"
#include "platform/apps/SensitiveApps.h"

#include <boost/json.hpp>
#include <gtest/gtest.h>

using namespace torvane::capture;
using torvane::platform::input::InputEvent;
using torvane::platform::input::InputEventType;
namespace flags = torvane::platform::input::modifierFlags;
namespace keysyms = torvane::platform::input::keysyms;

namespace {

InputEvent key(InputEventType type, std::uint32_t keysym, std::uint64_t f, std::string text = {}) {
    InputEvent e;
    e.type = type;
    e.keysym = keysym;
    e.keyCode = 36;
    e.flags = f;
    e.text = std::move(text);
    return e;
}

InputEvent mouse(InputEventType type) {
    InputEvent e;
    e.type = type;
    e.buttonNumber = type == InputEventType::rightMouseDown || type == InputEventType::rightMouseUp;
    e.clickCount = 2;
    e.eventNumber = 9;
    e.pressure = 1;
    e.deltaX = 10;
    e.deltaY = -10;
    return e;
}

std::string payload(const InputEvent& e, KeyText text = KeyText::recorded) {
    auto p = inputPayload(e, text);
    return p ? boost::json::serialize(torvane::contracts::encode(*p)) : "none";
}

} // namespace

TEST(InputClassification, EachEventKindHasItsCaptureTypeAndPayload) {
    struct Case {
        InputEvent event;
        const char* type;
        const char* payload;
    };
    const Case cases[] = {
        {mouse(InputEventType::leftMouseDown), "mouse.click",
         R"({"kind":"mouse","modifierFlags":0,"buttonNumber":0,"clickCount":2,"eventNumber":9,)"
         R"("pressure":1E0,"eventType":"1"})"},
        {mouse(InputEventType::leftMouseUp), "mouse.up", nullptr},
        {mouse(InputEventType::rightMouseDown), "mouse.context_menu", nullptr},
        {mouse(InputEventType::rightMouseUp), "mouse.up",
         R"({"kind":"mouse","modifierFlags":0,"buttonNumber":1,"clickCount":2,"eventNumber":9,)"
         R"("pressure":1E0,"eventType":"4"})"},
        {mouse(InputEventType::leftMouseDragged), "mouse.drag", nullptr},
        {mouse(InputEventType::scrollWheel), "mouse.scroll",
         R"({"kind":"mouse","modifierFlags":0,"deltaX":1E1,"deltaY":-1E1,"eventType":"22"})"},
        {key(InputEventType::keyUp, 'a', flags::capsLock, "A"), "keyboard.key_up",
         R"({"kind":"keyboard","keyCode":36,"characters":"A","modifierFlags":65536,)"
         R"("isRepeat":false,"eventType":"11"})"},
        {key(InputEventType::flagsChanged, 0xffe1, flags::shift), nullptr, "none"},
    };
    for (const auto& c : cases) {
        const auto type = captureEventType(c.event);
        if (c.type) {
            ASSERT_TRUE(type) << c.type;
            EXPECT_EQ(*type, c.type);
        } else {
            EXPECT_FALSE(type);
        }
        if (c.payload) {
            EXPECT_EQ(payload(c.event), c.payload) << (c.type ? c.type : "flags");
        }
    }
}

TEST(InputClassification, KeyPressesAreSubmitsShortcutsOrTyping) {
    struct Case {
        std::uint32_t keysym;
        std::uint64_t flags;
        const char* type;
        std::optional<std::vector<std::string>> modifiers;
    };
    using Names = std::vector<std::string>;
    const Case cases[] = {
        {keysyms::returnKey, flags::command, "keyboard.submit", Names{"cmd"}},
        {keysyms::keypadEnter, 0, "keyboard.submit", std::nullopt},
        {'A', flags::shift, "keyboard.text_input", Names{"shift"}},
        {'z', flags::command | flags::shift, "keyboard.shortcut", Names{"cmd", "shift"}},
        {'c', flags::control, "keyboard.shortcut", Names{"ctrl"}},
        {'x', flags::option | flags::control | flags::command | flags::shift, "keyboard.shortcut",
         Names{"cmd", "ctrl", "alt", "shift"}},
        {0xff1b /* Escape */, 0, "keyboard.text_input", std::nullopt},
        // Caps lock is never a named modifier, but travels in the flags.
        {'q', flags::capsLock, "keyboard.text_input", std::nullopt},
    };
    for (const auto& c : cases) {
        auto e = key(InputEventType::keyDown, c.keysym, c.flags, "x");
        EXPECT_EQ(classifyKeyEvent(e), c.type) << c.keysym;
        EXPECT_EQ(captureEventType(e), std::optional<std::string_view>(c.type));
        EXPECT_EQ(modifierNames(c.flags), c.modifiers) << c.keysym;
    }
    // A key that types nothing has no characters; a repeat says so.
    auto dead = key(InputEventType::keyDown, 0xfe51, 0);
    dead.isRepeat = true;
    EXPECT_EQ(payload(dead), R"({"kind":"keyboard","keyCode":36,"modifierFlags":0,)"
                             R"("isRepeat":true,"eventType":"10"})");
}

TEST(InputClassification, AKeysTextIsRecordedOnlyInAKnownPlainFieldOfAnOrdinaryApp) {
    using torvane::platform::ax::Element;
    using torvane::platform::ax::FocusState;
    NativeTargetInfo editor;
    editor.pid = 700;
    editor.bundleId = "org.example.Editor";
    NativeTargetInfo vault = editor;
    vault.bundleId = "1Password";
    NativeTargetInfo nameless;
    nameless.bundleId = "org.example.Editor";
    const Element field(nullptr, 5);
    NativeTargetInfo excludedByUser = editor;
    excludedByUser.bundleId = "org.example.Diary";
    torvane::platform::apps::setUserExclusions({{"org.example.diary"}, {}});
    struct Case {
        const char* name;
        FrontTarget front;
        std::optional<FocusState> focus;
        KeyText expected;
    };
    const Case cases[] = {
        {"a plain field", {editor}, FocusState{field, 700, false}, KeyText::recorded},
        {"a password field", {editor}, FocusState{field, 700, true}, KeyText::withheld},
        {"a field whose kind is not known yet",
         {editor},
         FocusState{field, std::nullopt, true},
         KeyText::withheld},
        {"no focus announced", {editor}, std::nullopt, KeyText::withheld},
        {"the focus of another app", {editor}, FocusState{field, 701, false}, KeyText::withheld},
        {"a front app without a process",
         {nameless},
         FocusState{field, 700, false},
         KeyText::withheld},
        {"a password manager in front", {vault}, FocusState{field, 700, false}, KeyText::withheld},
        {"an app the user excluded",
         {excludedByUser},
         FocusState{field, 700, false},
         KeyText::withheld},
        {"a page on a website the user excluded",
         {editor, true},
         FocusState{field, 700, false},
         KeyText::withheld},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(keyTextRule(c.front, c.focus), c.expected) << c.name;
    }
    torvane::platform::apps::setUserExclusions({});
    // A withheld key keeps its kind and nothing that tells which key it was: the key code and
    // the shift state would give the text back on a known layout. A click types nothing and
    // keeps its modifiers.
    struct Withheld {
        InputEvent event;
        const char* recorded;
        const char* withheld;
    };
    const Withheld events[] = {
        {key(InputEventType::keyDown, 'S', flags::shift | flags::capsLock, "S"),
         R"({"kind":"keyboard","keyCode":36,"characters":"S","modifierFlags":196608,)"
         R"("isRepeat":false,"eventType":"10"})",
         R"({"kind":"keyboard","isRepeat":false,"eventType":"10"})"},
        {key(InputEventType::keyUp, 's', flags::shift, "s"),
         R"({"kind":"keyboard","keyCode":36,"characters":"s","modifierFlags":131072,)"
         R"("isRepeat":false,"eventType":"11"})",
         R"({"kind":"keyboard","isRepeat":false,"eventType":"11"})"},
    };
    for (const auto& c : events) {
        EXPECT_EQ(payload(c.event, KeyText::recorded), c.recorded);
        EXPECT_EQ(payload(c.event, KeyText::withheld), c.withheld);
        EXPECT_EQ(eventModifierNames(c.event, KeyText::recorded),
                  (std::vector<std::string>{"shift"}));
        EXPECT_EQ(eventModifierNames(c.event, KeyText::withheld), std::nullopt);
    }
    auto shiftClick = mouse(InputEventType::leftMouseDown);
    shiftClick.flags = flags::shift;
    EXPECT_EQ(payload(shiftClick, KeyText::withheld), payload(shiftClick, KeyText::recorded));
    EXPECT_EQ(eventModifierNames(shiftClick, KeyText::withheld),
              (std::vector<std::string>{"shift"}));
}

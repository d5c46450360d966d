// The dock's keys over the desktop's rules played by the simulated key grab and the simulated
// input listener behind a real input tap: which presses are taken and what they do, when the keys
// are held from the apps and when they are given back, the focus flag fed by the tap, and what the
// tap's thread hands on of an event.

#include "Torvane/overlays/dock/AmbientDockKeys.h"

#include "Torvane/capture/InputEventTap.h"
#include "platform/input/DockKeyGrab.h"
#include "platform/input/InputEventSource.h"
#include "tests/Torvane/identity/KeptAnalytics.h"

#include <QCoreApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

using namespace torvane;
using namespace torvane::overlays;
using platform::input::DockKey;
using platform::input::DockKeyPress;
using platform::input::InputEvent;
using platform::input::InputEventType;
using platform::input::SimulatedDockKeyGrab;
using platform::input::SimulatedInputSource;
using Receiver = SimulatedDockKeyGrab::Receiver;
namespace mods = platform::input::dockKeyModifiers;

namespace {

constexpr std::uint32_t upSym = 0xff52;
constexpr std::uint32_t downSym = 0xff54;
constexpr std::uint64_t capsLock = platform::input::modifierFlags::capsLock;
constexpr std::uint64_t shift = platform::input::modifierFlags::shift;
constexpr std::uint64_t control = platform::input::modifierFlags::control;
constexpr std::uint64_t option = platform::input::modifierFlags::option;
constexpr std::uint64_t command = platform::input::modifierFlags::command;

InputEvent key(std::uint32_t keysym, std::string text = {}, std::uint64_t flags = 0) {
    InputEvent e;
    e.type = InputEventType::keyDown;
    e.keysym = keysym;
    e.text = std::move(text);
    e.flags = flags;
    return e;
}

// A window made from QML, shown and active (only an active window has an active focus item).
std::unique_ptr<QQuickWindow> activeWindow(QQmlEngine& engine, const QByteArray& content) {
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nWindow { " + content + " }", QUrl());
    std::unique_ptr<QQuickWindow> window(qobject_cast<QQuickWindow*>(component.create()));
    EXPECT_TRUE(window) << component.errorString().toStdString();
    if (window) {
        window->show();
        window->requestActivate();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    return window;
}

InputEvent button(InputEventType type) {
    InputEvent e;
    e.type = type;
    return e;
}

// A dock with a pointer test, rows and an open item set by the test, recording what it is told.
struct Dock {
    Dock() { make(); }

    void make() {
        keys.reset();
        keys = std::make_unique<AmbientDockKeys>(
            AmbientDockKeys::Dock{
                [this] { return inside; },
                [this] { return items; },
                [this] { return open; },
                [this](int step) {
                    calls.push_back(step < 0 ? "openAdjacent(-1)" : "openAdjacent(1)");
                },
                [this] { calls.push_back("archiveOpenItem"); },
            },
            AmbientDockKeys::Dependencies{&grab, [this] { return trusted; }, &tap, &kept.analytics,
                                          [this] { return keyWindow; }});
    }

    // The user's input as the shared tap hears it, handled once the GUI thread has it.
    void hear(const InputEvent& e) {
        ASSERT_TRUE(listener.post(e));
        QCoreApplication::processEvents();
    }
    // A click into the dock, with the pointer inside afterwards, and a render.
    void clickIn() {
        inside = true;
        hear(button(InputEventType::leftMouseDown));
        keys->setKeys(true);
    }

    std::vector<std::string> actions() const {
        std::vector<std::string> out;
        for (const auto& p : kept.recorded("ui_action")) {
            out.push_back(std::string(p.at("controlId").as_string()) + "@" +
                          std::string(p.at("surface").as_string()));
        }
        return out;
    }

    bool inside = false;
    bool items = true;
    bool open = true;
    bool trusted = true;
    QWindow* keyWindow = nullptr;
    std::vector<std::string> calls;
    SimulatedInputSource listener;
    capture::InputEventTap tap{listener};
    SimulatedDockKeyGrab grab;
    identity::test::KeptAnalytics kept;
    std::unique_ptr<AmbientDockKeys> keys;
};

} // namespace

TEST(AmbientDockKeys, TakesADockKeyOnlyWhenItsRowsItsCardAndTheFocusAllowIt) {
    struct Case {
        const char* what;
        DockKeyPress press;
        bool inside, items, open, typing;
        Receiver to;
        std::vector<std::string> calls;
        std::vector<std::string> actions;
    };
    const std::vector<Case> cases = {
        {"up",
         {DockKey::up, false},
         true,
         true,
         true,
         false,
         Receiver::grab,
         {"openAdjacent(-1)"},
         {"DockKeys.previous_item@pill"}},
        {"down",
         {DockKey::down, false},
         true,
         true,
         false,
         false,
         Receiver::grab,
         {"openAdjacent(1)"},
         {"DockKeys.next_item@pill"}},
        {"e",
         {DockKey::e, false},
         true,
         true,
         true,
         false,
         Receiver::grab,
         {"archiveOpenItem"},
         {"DockKeys.archive@pill"}},
        {"a repeat is taken with no action",
         {DockKey::down, true},
         true,
         true,
         true,
         false,
         Receiver::grab,
         {},
         {}},
        {"an arrow with an empty rail",
         {DockKey::up, false},
         true,
         false,
         false,
         false,
         Receiver::app,
         {},
         {}},
        {"e with no card", {DockKey::e, false}, true, true, false, false, Receiver::app, {}, {}},
        {"the pointer has left the dock",
         {DockKey::down, false},
         false,
         true,
         true,
         false,
         Receiver::app,
         {},
         {}},
        {"typing into a field of the app",
         {DockKey::e, false},
         true,
         true,
         true,
         true,
         Receiver::app,
         {},
         {}},
        {"a repeat while typing",
         {DockKey::up, true},
         true,
         true,
         true,
         true,
         Receiver::app,
         {},
         {}},
    };
    QQmlEngine engine;
    const auto field = activeWindow(engine, "TextInput { focus: true }");
    ASSERT_TRUE(field);
    auto* window = field.get();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Dock d;
        d.clickIn();
        ASSERT_TRUE(d.keys->holdsKeys());
        d.inside = c.inside;
        d.items = c.items;
        d.open = c.open;
        d.keyWindow = c.typing ? window : nullptr;
        EXPECT_EQ(d.grab.press(c.press), c.to);
        EXPECT_EQ(d.calls, c.calls);
        EXPECT_EQ(d.actions(), c.actions);
    }
}

TEST(AmbientDockKeys, OnlyBareKeysAndTheLocksComeToTheDock) {
    struct Case {
        unsigned modifiers;
        Receiver to;
    };
    const std::vector<Case> cases = {
        {0, Receiver::grab},
        {mods::lock, Receiver::grab},
        {mods::numLock, Receiver::grab},
        {mods::lock | mods::numLock, Receiver::grab},
        {mods::shift, Receiver::app},
        {mods::control, Receiver::app},
        {mods::alt, Receiver::app},
        {mods::super, Receiver::app},
        {mods::shift | mods::lock, Receiver::app},
    };
    Dock d;
    d.clickIn();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.modifiers);
        d.calls.clear();
        EXPECT_EQ(d.grab.press({DockKey::up, false}, c.modifiers), c.to);
        EXPECT_EQ(d.calls.size(), c.to == Receiver::grab ? 1u : 0u);
    }
}

TEST(AmbientDockKeys, HoldsTheKeysOnlyAfterAClickIntoTheDockWhileThePointerStaysAndGivesThemBack) {
    Dock d;
    // The pointer rests on the dock, but no click went into it: every key passes.
    d.inside = true;
    d.keys->setKeys(true);
    EXPECT_FALSE(d.grab.grabbed());
    EXPECT_EQ(d.grab.press({DockKey::down, false}), Receiver::app);

    // A click into the dock takes the keys at once.
    d.hear(button(InputEventType::leftMouseDown));
    EXPECT_TRUE(d.keys->isFocused());
    EXPECT_TRUE(d.grab.grabbed());

    // The pointer leaves: the next render gives them back; coming back without a click or a key
    // in between takes them again.
    d.inside = false;
    d.keys->setKeys(false);
    EXPECT_FALSE(d.grab.grabbed());
    d.inside = true;
    d.keys->setKeys(true);
    EXPECT_TRUE(d.grab.grabbed());

    // A dock key heard with the pointer inside keeps the focus; a letter typed into the app in
    // front ends it and gives the keys back; a click outside does too.
    d.hear(key(downSym));
    d.hear(key('e', "E", capsLock));
    EXPECT_TRUE(d.keys->isFocused());
    d.hear(key('a', "a"));
    EXPECT_FALSE(d.keys->isFocused());
    EXPECT_FALSE(d.grab.grabbed());
    d.clickIn();
    EXPECT_TRUE(d.grab.grabbed());
    d.inside = false;
    d.hear(button(InputEventType::rightMouseDown));
    EXPECT_FALSE(d.keys->isFocused());
    EXPECT_FALSE(d.grab.grabbed());

    // A key typed into one of the app's own windows leaves the focus alone.
    d.clickIn();
    QWindow own;
    d.keyWindow = &own;
    d.hear(key('a', "a"));
    EXPECT_TRUE(d.keys->isFocused());
    d.keyWindow = nullptr;
    // A dock key with the pointer outside went to the app: the focus ends.
    d.inside = false;
    d.hear(key(upSym));
    EXPECT_FALSE(d.keys->isFocused());
}

TEST(AmbientDockKeys, ARefusedGrabOrAMissingPermissionTakesNothingAndIsTriedAtTheNextRender) {
    Dock d;
    d.grab.setRefused(true);
    d.clickIn();
    EXPECT_FALSE(d.keys->holdsKeys());
    EXPECT_EQ(d.grab.press({DockKey::e, false}), Receiver::app);
    d.grab.setRefused(false);
    d.keys->setKeys(true);
    EXPECT_TRUE(d.keys->holdsKeys());

    // Without the permission no grab is made and nothing is taken; the focus flag is still
    // kept.
    d.trusted = false;
    d.keys->setKeys(false);
    d.keys->setKeys(true);
    EXPECT_FALSE(d.grab.grabbed());
    EXPECT_EQ(d.grab.press({DockKey::up, false}), Receiver::app);
    EXPECT_TRUE(d.keys->isFocused());
    d.hear(key('a', "a"));
    EXPECT_FALSE(d.keys->isFocused());
    d.clickIn();
    EXPECT_TRUE(d.keys->isFocused());
    EXPECT_FALSE(d.grab.grabbed());
    EXPECT_EQ(d.calls, std::vector<std::string>{});
}

TEST(AmbientDockKeys, EveryWayOutGivesTheKeysBackAndEndsTheSubscription) {
    // remove(): nothing is held and nothing is taken again.
    Dock d;
    d.clickIn();
    ASSERT_TRUE(d.grab.grabbed());
    EXPECT_EQ(d.tap.subscriberCount(), 1u);
    d.keys->remove();
    EXPECT_FALSE(d.grab.grabbed());
    EXPECT_EQ(d.tap.subscriberCount(), 0u);
    d.keys->setKeys(true);
    EXPECT_FALSE(d.grab.grabbed());
    EXPECT_EQ(d.grab.press({DockKey::e, false}), Receiver::app);

    // The end of the keys.
    d.make();
    d.clickIn();
    ASSERT_TRUE(d.grab.grabbed());
    d.keys.reset();
    EXPECT_FALSE(d.grab.grabbed());
    EXPECT_EQ(d.tap.subscriberCount(), 0u);
    EXPECT_EQ(d.grab.press({DockKey::e, false}), Receiver::app);

    // The app's quit.
    d.make();
    d.clickIn();
    ASSERT_TRUE(d.grab.grabbed());
    QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit");
    EXPECT_FALSE(d.grab.grabbed());
    EXPECT_EQ(d.tap.subscriberCount(), 0u);

    // A newer dock's keys are not given back by an older one's end.
    d.make();
    auto older = std::move(d.keys);
    d.make();
    d.clickIn();
    ASSERT_TRUE(d.grab.grabbed());
    older.reset();
    EXPECT_TRUE(d.grab.grabbed());
    EXPECT_EQ(d.grab.press({DockKey::e, false}), Receiver::grab);
}

TEST(AmbientDockKeys, TheTapsThreadHandsOnOnlyWhatTheFocusFlagNeeds) {
    struct Case {
        const char* what;
        InputEvent event;
        std::optional<DockInputNotice> notice;
    };
    using Kind = DockInputNotice::Kind;
    const std::vector<Case> cases = {
        {"left press", button(InputEventType::leftMouseDown),
         DockInputNotice{Kind::buttonDown, false}},
        {"right press", button(InputEventType::rightMouseDown),
         DockInputNotice{Kind::buttonDown, false}},
        {"release", button(InputEventType::leftMouseUp), std::nullopt},
        {"key up",
         [] {
             auto e = key(upSym);
             e.type = InputEventType::keyUp;
             return e;
         }(),
         std::nullopt},
        {"up", key(upSym), DockInputNotice{Kind::keyDown, true}},
        {"down under Caps Lock", key(downSym, {}, capsLock), DockInputNotice{Kind::keyDown, true}},
        {"e", key('e', "e"), DockInputNotice{Kind::keyDown, true}},
        {"E under Caps Lock", key('E', "E", capsLock), DockInputNotice{Kind::keyDown, true}},
        {"Shift up", key(upSym, {}, shift), DockInputNotice{Kind::keyDown, false}},
        {"Control e", key('e', "\x05", control), DockInputNotice{Kind::keyDown, false}},
        {"Alt down", key(downSym, {}, option), DockInputNotice{Kind::keyDown, false}},
        {"Super e", key('e', "e", command), DockInputNotice{Kind::keyDown, false}},
        {"a letter", key('a', "a"), DockInputNotice{Kind::keyDown, false}},
        {"an accented e", key(0xe9, "\xc3\xa9"), DockInputNotice{Kind::keyDown, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(dockInputNoticeOf(c.event), c.notice);
    }
}

TEST(AmbientDockKeys, TypingIsAnEditableTextFocusItemOfTheKeyWindow) {
    struct Case {
        const char* qml;
        bool typing;
    };
    const std::vector<Case> cases = {
        {"TextInput { focus: true }", true},
        {"TextEdit { focus: true }", true},
        {"TextInput { focus: true; readOnly: true }", false},
        {"Item { focus: true }", false},
        {"Item {}", false},
    };
    QQmlEngine engine;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.qml);
        const auto window = activeWindow(engine, c.qml);
        ASSERT_TRUE(window);
        Dock d;
        d.keyWindow = window.get();
        EXPECT_EQ(d.keys->isTyping(), c.typing);
        d.keyWindow = nullptr;
        EXPECT_FALSE(d.keys->isTyping());
    }
}

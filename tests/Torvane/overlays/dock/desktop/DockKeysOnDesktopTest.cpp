// The dock's keys on the test desktop, every key made through XTEST as a user's keyboard would:
// the real key grab over the test app, which reports each key combination it gets (what is
// taken, what passes with which modifiers, the locks, a held key, a press nobody answers in time,
// a grab another program holds, a keyboard mapping that changes), and the dock's keys over
// Mousepad with an overlay panel standing for the rail, the real input listener and the real
// grab (keys before a click into the dock, the keys acting, every way out), while Mousepad keeps
// the active window. Also the same grab's other form, the keys that type text, over Mousepad:
// what is taken never reaches the document, what is handed on does, shortcuts are never asked.

#include "Torvane/capture/InputEventTap.h"
#include "Torvane/identity/NativeAnalytics.h"
#include "Torvane/overlays/cards/InteractionOverlayPanel.h"
#include "Torvane/overlays/dock/AmbientDockKeys.h"
#include "platform/desktop/DesktopBackends.h"
#include "platform/input/DockKeyGrab.h"
#include "platform/input/TextKeyGrab.h"
#include "platform/input/XInputEventSource.h"
#include "platform/windows/OverlayWindows.h"
#include "platform/windows/WindowServer.h"
#include "tests/Torvane/identity/KeptAnalytics.h"
#include "tests/desktop/DisplayLooker.h"
#include "tests/desktop/PeerApp.h"

#include <QCursor>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <xcb/xcb.h>

using namespace torvane;
using namespace torvane::overlays;
using platform::input::DockKey;
using platform::input::DockKeyPress;
using platform::input::X11DockKeyGrab;
using torvane::testing::DisplayLooker;
using torvane::testing::PeerApp;
using torvane::testing::waitUntil;

namespace {

constexpr std::uint32_t upKey = 0xff52;
constexpr std::uint32_t downKey = 0xff54;
constexpr std::uint32_t leftKey = 0xff51;
constexpr std::uint32_t returnKey = 0xff0d;
constexpr std::uint32_t shiftL = 0xffe1;
constexpr std::uint32_t controlL = 0xffe3;
constexpr std::uint32_t altL = 0xffe9;
constexpr std::uint32_t superL = 0xffeb;
constexpr std::uint32_t capsLock = 0xffe5;
constexpr std::uint32_t numLock = 0xff7f;
constexpr std::uint32_t letterE = 'e';
constexpr std::uint32_t letterX = 'x';

bool spinUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds deadline = std::chrono::seconds(30)) {
    return waitUntil(
        [&] {
            QCoreApplication::processEvents();
            return condition();
        },
        deadline);
}

// A user's keyboard through XTEST.
struct Keyboard {
    DisplayLooker x;
    void key(std::uint32_t keysym, bool press) const {
        x.fake(press ? XCB_KEY_PRESS : XCB_KEY_RELEASE, x.codeOf(keysym));
    }
    void tap(std::uint32_t keysym) const { x.tap(keysym); }
    // A key typed with a modifier held.
    void chord(std::uint32_t modifier, std::uint32_t keysym) const {
        key(modifier, true);
        tap(keysym);
        key(modifier, false);
    }
};

// The test app as a plain window with the keyboard, which reports the keys it gets.
struct ReportingApp {
    ReportingApp() {
        EXPECT_TRUE(waitUntil([&] {
            return kb.x.pidOf(kb.x.active()) == std::uint32_t(app.pid());
        })) << "the test app never became active";
    }

    // The key combinations the app got since the last call, read up to a left arrow typed after
    // them (a key no one grabs); the locks' own keys are left out.
    std::vector<std::string> got() {
        kb.tap(leftKey);
        std::vector<std::string> before;
        EXPECT_TRUE(app.waitForLine("key Left", std::chrono::seconds(30), &before));
        std::vector<std::string> keys;
        for (auto& line : before) {
            if (line.rfind("key ", 0) == 0 && line != "key CapsLock" && line != "key NumLock") {
                keys.push_back(line);
            }
        }
        return keys;
    }

    Keyboard kb;
    PeerApp app = PeerApp::startTestApp(
        {"--fill", "#336699", "--pos", "100,100", "--size", "500x400", "--title", "Keys"});
};

// Whether another program can take every dock key itself: then nothing of ours holds one.
bool keysAreFree(const DisplayLooker& x) {
    bool free = true;
    for (auto sym : {upKey, downKey, letterE}) {
        for (std::uint16_t mods : {0, 2, 16, 18}) { // none, Lock, Mod2 (Num Lock), both
            auto* error = xcb_request_check(
                x.conn, xcb_grab_key_checked(x.conn, 0, x.root, mods, x.codeOf(sym),
                                             XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
            free = free && !error;
            std::free(error);
            xcb_ungrab_key(x.conn, x.codeOf(sym), x.root, mods);
        }
    }
    x.sync();
    return free;
}

} // namespace

TEST(DockKeyGrabOnDesktop, TakesOnlyTheBareDockKeysAndHandsEveryOtherOnUntouched) {
    ReportingApp a;
    const auto& kb = a.kb;
    X11DockKeyGrab grab;
    std::vector<DockKeyPress> asked;
    bool take = true;
    grab.setHandlers({[&](const DockKeyPress& p) {
                          asked.push_back(p);
                          return take;
                      },
                      &asked});
    ASSERT_TRUE(grab.grab()) << grab.lastError();
    auto answered = [&](std::size_t n) { return spinUntil([&] { return asked.size() == n; }); };

    // With Shift, Control, Alt or Super the arrows and "e" pass, and nothing is asked.
    struct Chord {
        std::uint32_t modifier;
        std::uint32_t key;
        std::string got;
    };
    const std::vector<Chord> chords = {
        {shiftL, upKey, "key Shift+Up"},   {controlL, upKey, "key Ctrl+Up"},
        {altL, downKey, "key Alt+Down"},   {superL, downKey, "key Meta+Down"},
        {controlL, letterE, "key Ctrl+E"}, {altL, letterE, "key Alt+E"},
    };
    for (const auto& c : chords) {
        SCOPED_TRACE(c.got);
        kb.chord(c.modifier, c.key);
        EXPECT_EQ(a.got(), std::vector<std::string>{c.got});
    }
    EXPECT_TRUE(asked.empty());

    // A bare arrow is asked about: taken, the app never sees it; handed on, it gets it.
    kb.tap(upKey);
    ASSERT_TRUE(answered(1));
    EXPECT_EQ(asked[0], (DockKeyPress{DockKey::up, false}));
    EXPECT_EQ(a.got(), std::vector<std::string>{});
    take = false;
    kb.tap(downKey);
    ASSERT_TRUE(answered(2));
    EXPECT_EQ(a.got(), std::vector<std::string>{"key Down"});
    take = true;

    // Under Caps Lock, Num Lock and both, the keys are asked about; "E" is "e".
    kb.tap(capsLock);
    kb.tap(upKey);
    ASSERT_TRUE(answered(3));
    kb.tap(letterE);
    ASSERT_TRUE(answered(4));
    EXPECT_EQ(asked[3], (DockKeyPress{DockKey::e, false}));
    kb.tap(numLock);
    kb.tap(downKey);
    ASSERT_TRUE(answered(5));
    kb.tap(capsLock);
    kb.tap(downKey);
    ASSERT_TRUE(answered(6));
    kb.tap(numLock);
    EXPECT_EQ(a.got(), std::vector<std::string>{});

    // A held key is asked about once; its repeats reach no one.
    kb.key(downKey, true);
    kb.key(downKey, true);
    kb.key(downKey, true);
    kb.key(downKey, false);
    ASSERT_TRUE(answered(7));
    EXPECT_EQ(a.got(), std::vector<std::string>{});
    EXPECT_EQ(asked.size(), 7u);

    // A press with no answer in time goes on to the app by itself: the decision waits here
    // until the app has the key.
    bool stall = true;
    grab.setHandlers({[&](const DockKeyPress& p) {
                          asked.push_back(p);
                          if (stall) {
                              EXPECT_TRUE(a.app.waitForLine("key Up"));
                          }
                          return true;
                      },
                      &asked});
    kb.tap(upKey);
    ASSERT_TRUE(answered(8));
    EXPECT_EQ(grab.timedOut(), 1);
    stall = false;
    EXPECT_EQ(a.got(), std::vector<std::string>{});

    // Another program holds a key: nothing is taken, and the next grab after it lets go works.
    grab.ungrab();
    EXPECT_TRUE(keysAreFree(kb.x));
    const auto up = kb.x.codeOf(upKey);
    auto* held = xcb_request_check(kb.x.conn,
                                   xcb_grab_key_checked(kb.x.conn, 0, kb.x.root, 0, up,
                                                        XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    ASSERT_FALSE(held);
    EXPECT_FALSE(grab.grab());
    EXPECT_FALSE(grab.grabbed());
    EXPECT_EQ(grab.lastError(), "another program holds one of the dock's keys");
    xcb_ungrab_key(kb.x.conn, up, kb.x.root, 0);
    kb.x.sync();
    EXPECT_TRUE(grab.grab()) << grab.lastError();

    // A key mapped to "e" anew is grabbed too, and goes when it is mapped away again.
    const auto* setup = xcb_get_setup(kb.x.conn);
    std::uint8_t spare = 0;
    for (int code = setup->max_keycode; code >= setup->min_keycode && !spare; --code) {
        auto* map = xcb_get_keyboard_mapping_reply(
            kb.x.conn, xcb_get_keyboard_mapping(kb.x.conn, std::uint8_t(code), 1), nullptr);
        const auto* syms = xcb_get_keyboard_mapping_keysyms(map);
        bool empty = true;
        for (int i = 0; i < map->keysyms_per_keycode; ++i) {
            empty = empty && syms[i] == 0;
        }
        free(map);
        spare = empty ? std::uint8_t(code) : 0;
    }
    ASSERT_NE(spare, 0);
    auto remap = [&](std::vector<xcb_keysym_t> syms) {
        xcb_change_keyboard_mapping(kb.x.conn, 1, spare, std::uint8_t(syms.size()), syms.data());
        kb.x.sync();
    };
    remap({letterE, 'E'});
    bool regrabbed = false;
    for (int i = 0; i < 20 && !regrabbed; ++i) {
        const auto before = asked.size();
        kb.x.fake(XCB_KEY_PRESS, spare);
        kb.x.fake(XCB_KEY_RELEASE, spare);
        regrabbed =
            spinUntil([&] { return asked.size() > before; }, std::chrono::milliseconds(500));
    }
    EXPECT_TRUE(regrabbed) << "the key mapped to e was not grabbed";
    EXPECT_EQ(asked.back(), (DockKeyPress{DockKey::e, false}));
    remap({0, 0});

    // Given back, the keys reach the app unasked, and another program may take them.
    const auto before = asked.size();
    grab.ungrab();
    EXPECT_TRUE(keysAreFree(kb.x));
    kb.tap(upKey);
    EXPECT_EQ(a.got(), std::vector<std::string>{"key Up"});
    QCoreApplication::processEvents();
    EXPECT_EQ(asked.size(), before);
}

// Mousepad in front with the keyboard, an overlay panel standing for the dock's rail (a window
// that takes no focus, as the rail is), and the dock's keys over the real listener and grab.
class DockKeysOnDesktop : public ::testing::Test {
public:
    void SetUp() override {
        editor.emplace(PeerApp::start("mousepad", {"--disable-server"}));
        ASSERT_TRUE(waitUntil(
            [&] {
                return kb.x.active() != 0 &&
                       kb.x.pidOf(kb.x.active()) == std::uint32_t(editor->pid());
            },
            std::chrono::seconds(60)))
            << "Mousepad did not come to the front";
        editorWindow = kb.x.active();
        ASSERT_TRUE(waitUntil([&] { return text() == std::optional<std::string>(""); }))
            << "Mousepad's text is not readable over the accessibility bus";
        rail = std::make_unique<InteractionOverlayPanel>(InteractionOverlayPanel::Dependencies{
            platform::desktopBackends().overlayWindows, platform::desktopBackends().activeWindows,
            nullptr, nullptr});
        rail->setTakesKeys(false);
        rail->setGeometry(1500, 100, 52, 200);
        rail->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(rail.get()));
        make();
    }
    void TearDown() override {
        keys.reset();
        rail.reset();
        if (editor) {
            editor->stop();
        }
    }

    void make() {
        keys = std::make_unique<AmbientDockKeys>(
            AmbientDockKeys::Dock{
                [this] {
                    return (rail && rail->geometry().contains(QCursor::pos())) ||
                           (inDock && inDock());
                },
                [] { return true; },
                [] { return true; },
                [this](int step) { calls.push_back(step < 0 ? "previous" : "next"); },
                [this] { calls.push_back("archive"); },
            },
            AmbientDockKeys::Dependencies{&grab, [] { return true; }, &tap, &kept.analytics, {}});
    }

    // Mousepad's document, read as a screen reader reads it.
    std::optional<std::string> text() const {
        const auto& ax = *platform::desktopBackends().accessibility;
        const auto focused =
            ax.copyAttributeValue(ax.applicationElement(editor->pid()), "AXFocusedUIElement");
        const auto* element =
            focused.value ? std::get_if<platform::ax::Element>(&*focused.value) : nullptr;
        if (!element) {
            return std::nullopt;
        }
        const auto value = ax.copyAttributeValue(*element, "AXValue");
        const auto* s = value.value ? std::get_if<std::string>(&*value.value) : nullptr;
        return s ? std::optional<std::string>(*s) : std::nullopt;
    }
    bool shows(const std::string& document) {
        return spinUntil([&] { return text() == std::optional<std::string>(document); });
    }
    // Every key heard before this has been handled by the dock's keys: a letter typed into
    // Mousepad with the pointer away from the dock, which ends the dock's focus.
    void barrier(const std::string& documentAfter) {
        const auto at = QCursor::pos();
        kb.x.movePointer(600, 600);
        kb.tap(letterX);
        EXPECT_TRUE(shows(documentAfter));
        EXPECT_TRUE(spinUntil([&] { return !keys->isFocused(); }));
        kb.x.movePointer(at.x(), at.y());
    }
    // A click into the rail: the dock has the focus and takes the keys at the next render.
    void clickIntoTheDock() {
        kb.x.movePointer(1520, 150);
        kb.x.click(1);
        ASSERT_TRUE(spinUntil([&] { return keys->isFocused(); }));
        keys->setKeys(true);
        ASSERT_TRUE(keys->holdsKeys()) << grab.lastError();
    }

    Keyboard kb;
    std::optional<PeerApp> editor;
    std::uint32_t editorWindow = 0;
    platform::input::XInputEventSource listener;
    capture::InputEventTap tap{listener};
    X11DockKeyGrab grab;
    identity::test::KeptAnalytics kept;
    std::unique_ptr<InteractionOverlayPanel> rail;
    std::unique_ptr<AmbientDockKeys> keys;
    std::vector<std::string> calls;
    // Another part of the dock the pointer may be in (the card).
    std::function<bool()> inDock;
};

TEST_F(DockKeysOnDesktop, TheKeysActAfterAClickIntoTheDockAndMousepadKeepsTheKeyboard) {
    // With the pointer on the dock but no click into it, every key reaches Mousepad.
    kb.x.movePointer(1520, 150);
    keys->setKeys(true);
    EXPECT_FALSE(keys->holdsKeys());
    kb.tap(letterE);
    EXPECT_TRUE(shows("e"));

    // After a click into the dock the arrows and "e" act and never reach Mousepad, also under
    // Caps Lock; a held key acts once.
    clickIntoTheDock();
    EXPECT_EQ(kb.x.active(), editorWindow);
    kb.tap(downKey);
    kb.tap(upKey);
    kb.tap(capsLock);
    kb.tap(letterE);
    kb.tap(capsLock);
    kb.key(letterE, true);
    kb.key(letterE, true);
    kb.key(letterE, false);
    ASSERT_TRUE(spinUntil([&] { return calls.size() == 4; }));
    EXPECT_EQ(calls, (std::vector<std::string>{"next", "previous", "archive", "archive"}));
    EXPECT_EQ(kb.x.active(), editorWindow);
    barrier("ex");
    EXPECT_EQ(calls.size(), 4u);
    EXPECT_EQ(kept.recorded("ui_action").size(), 4u);

    // An arrow with Shift reaches Mousepad (it selects up to the line above), and ends the
    // dock's focus.
    kb.tap(returnKey);
    kb.tap(letterE);
    ASSERT_TRUE(shows("ex\ne"));
    clickIntoTheDock();
    kb.chord(shiftL, upKey);
    EXPECT_TRUE(spinUntil([&] { return !keys->isFocused() && !keys->holdsKeys(); }));
    kb.tap(letterE); // replaces the selection
    EXPECT_TRUE(shows("ee"));
    EXPECT_EQ(calls.size(), 4u);
    EXPECT_EQ(kb.x.active(), editorWindow);
}

TEST_F(DockKeysOnDesktop, TypingIntoTheCardsFieldReachesItAndTheKeyboardGoesBackWhenItEnds) {
    // The card beside the rail, a field filling it; a press into it takes the keyboard.
    InteractionOverlayPanel card(InteractionOverlayPanel::Dependencies{
        platform::desktopBackends().overlayWindows, platform::desktopBackends().activeWindows,
        nullptr, nullptr});
    card.setGeometry(1300, 100, 190, 60);
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nTextInput { width: 190; height: 60 }", QUrl());
    std::unique_ptr<QQuickItem> field(qobject_cast<QQuickItem*>(component.create()));
    ASSERT_TRUE(field) << component.errorString().toStdString();
    field->setParentItem(card.contentItem());
    card.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&card));
    inDock = [&] { return card.geometry().contains(QCursor::pos()); };
    keys->setCardWindow(&card);

    kb.x.movePointer(1390, 130);
    kb.x.click(1);
    ASSERT_TRUE(spinUntil([&] {
        return keys->isFocused() && QGuiApplication::focusWindow() == &card &&
               field->hasActiveFocus();
    })) << "the card's field did not take the keyboard";
    keys->setKeys(true);
    ASSERT_TRUE(keys->holdsKeys()) << grab.lastError();

    // The dock keys reach the field, and the focus stays with the dock.
    kb.tap(letterE);
    kb.tap(downKey);
    kb.tap(letterE);
    EXPECT_TRUE(
        spinUntil([&] { return field->property("text").toString() == QStringLiteral("ee"); }));
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(keys->isFocused());

    // The field stops editing: the keyboard goes back to Mousepad, and "e" acts again.
    field->setFocus(false);
    EXPECT_TRUE(spinUntil([&] {
        return QGuiApplication::focusWindow() == nullptr && kb.x.active() == editorWindow;
    })) << "the keyboard did not go back to Mousepad";
    EXPECT_TRUE(card.isVisible());
    kb.tap(letterE);
    EXPECT_TRUE(spinUntil([&] { return calls.size() == 1; }));
    EXPECT_EQ(calls, std::vector<std::string>{"archive"});
    EXPECT_EQ(text(), std::optional<std::string>(""));
    keys.reset();
}

TEST_F(DockKeysOnDesktop, EveryWayOutLeavesNoGrab) {
    struct Way {
        const char* what;
        std::function<void(DockKeysOnDesktop&)> leave;
    };
    const std::vector<Way> ways = {
        {"remove", [](DockKeysOnDesktop& t) { t.keys->remove(); }},
        {"the end of the keys", [](DockKeysOnDesktop& t) { t.keys.reset(); }},
        {"quit",
         [](DockKeysOnDesktop&) {
             QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit");
         }},
        {"hide", [](DockKeysOnDesktop& t) { t.keys->setKeys(false); }},
    };
    std::string document;
    for (const auto& way : ways) {
        SCOPED_TRACE(way.what);
        if (!keys) {
            make();
        }
        clickIntoTheDock();
        way.leave(*this);
        EXPECT_FALSE(grab.grabbed());
        EXPECT_TRUE(keysAreFree(kb.x));
        // The pointer still on the dock: "e" reaches Mousepad.
        kb.tap(letterE);
        document += "e";
        EXPECT_TRUE(shows(document));
        keys.reset();
    }
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(kb.x.active(), editorWindow);
}

TEST_F(DockKeysOnDesktop, TheKeysThatTypeTextAreTakenOrHandedOnOverTheEditor) {
    platform::input::X11TextKeyGrab text;
    std::vector<platform::input::TypedKey> asked;
    bool take = true;
    text.setHandlers({[&](const platform::input::TypedKey& k) {
        asked.push_back(k);
        return take;
    }});
    ASSERT_TRUE(text.grab()) << text.lastError();
    auto answered = [&](std::size_t n) { return spinUntil([&] { return asked.size() == n; }); };

    // Taken, with their symbols and texts as typed: nothing reaches the document.
    kb.tap('a');
    ASSERT_TRUE(answered(1));
    EXPECT_EQ(asked[0], (platform::input::TypedKey{'a', "a", false}));
    kb.chord(shiftL, 'b');
    ASSERT_TRUE(answered(2));
    EXPECT_EQ(asked[1], (platform::input::TypedKey{'B', "B", false}));
    kb.tap(returnKey);
    ASSERT_TRUE(answered(3));
    EXPECT_EQ(asked[2].keysym, returnKey);
    // Handed on, a key types into the document as if nothing had been there.
    take = false;
    kb.tap('c');
    ASSERT_TRUE(answered(4));
    EXPECT_TRUE(shows("c"));
    // A shortcut and a key that types nothing are never asked about: the caret goes home.
    kb.chord(controlL, 0xff50); // Home
    kb.tap(leftKey);
    take = true;
    kb.tap('d');
    ASSERT_TRUE(answered(5));
    EXPECT_EQ(asked.size(), 5u);
    EXPECT_EQ(text.timedOut(), 0);
    EXPECT_EQ(kb.x.active(), editorWindow) << "the grab takes no focus";

    // Given back, the keys are Mousepad's again and free for any other program.
    text.ungrab();
    kb.tap('e');
    EXPECT_TRUE(shows("ec"));
    auto* other = xcb_request_check(
        kb.x.conn, xcb_grab_key_checked(kb.x.conn, 0, kb.x.root, 0, kb.x.codeOf('a'),
                                        XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    EXPECT_FALSE(other) << "a key was still held";
    std::free(other);
    xcb_ungrab_key(kb.x.conn, kb.x.codeOf('a'), kb.x.root, 0);
    kb.x.sync();
    QCoreApplication::processEvents();
    EXPECT_EQ(asked.size(), 5u);
}

int main(int argc, char** argv) {
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    return torvane::testing::runDesktopTests(argc, argv);
}

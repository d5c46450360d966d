// The hand-off watcher on a hand-driven clock: its rules (direction, span, edge, placing, levels)
// by tables, and whole gestures from press to hand-over with a scripted read and a fake window.

#include "Torvane/insitu/handoff/InSituHandOffWatcher.h"

#include "Torvane/core/UIInteraction.h"
#include "Torvane/overlays/dock/CardCollapse.h"
#include "platform/input/InputEvent.h"
#include "platform/input/TextKeyGrab.h"
#include "platform/windows/DisplayScreens.h"

#include <gtest/gtest.h>

namespace torvane::insitu {
namespace {

using namespace std::chrono_literals;
using platform::input::InputEvent;
using platform::input::InputEventType;
using WatchPhase = InSituHandOffWatcher::Phase;
using ViewPhase = InSituHandOffState::Phase;
namespace reader = InSituSelectionReader;

struct FakeSurface final : InSituHandOffSurface {
    bool shown = false;
    QPointF origin;
    int level = 0;
    bool ignores = true;
    bool takes = false;
    bool keys = false;
    void show(QPointF o, int l) override {
        shown = true;
        origin = o;
        level = l;
    }
    void hide() override { shown = false; }
    bool ignoresMouse() const override { return ignores; }
    void setIgnoresMouse(bool i) override { ignores = i; }
    void setTakesKeys(bool t) override { takes = t; }
    bool holdsKeys() const override { return keys; }
    void giveKeysBack() override { keys = false; }
    // Asked for the keyboard; it comes when the test says so (`getKeys`).
    void takeKeys() override { keys = true; }
    bool isKey() const override { return key; }
    void getKeys(bool on) {
        key = on;
        if (onKeyChange) {
            onKeyChange();
        }
    }
    bool key = false;
};

struct Analytics final : identity::InteractionEvents {
    std::vector<std::pair<std::string, boost::json::object>> events;
    double uptime() const override { return 0; }
    void capture(const std::string& event, const identity::Properties& p) override {
        events.emplace_back(event, p);
    }
};

// A selection of "selected words" from (100, 100) to (220, 120), 10 by 20 points a character.
InSituSelection words() {
    InSituSelection s;
    s.pid = 700;
    s.text = "selected words";
    s.bounds = platform::ax::Rect{100, 100, 130, 20};
    s.start = platform::ax::Rect{100, 100, 10, 20};
    s.end = platform::ax::Rect{220, 100, 10, 20};
    return s;
}

struct WatchFixture {
    std::shared_ptr<runtime::ManualTimerSource> timers =
        std::make_shared<runtime::ManualTimerSource>();
    platform::windows::SimulatedDisplayScreens screens{
        {platform::windows::DisplayScreen{{0, 0, 1440, 900}, {0, 0, 1440, 900}, 1, "a", "A"}}};
    Analytics analytics;
    std::optional<InSituHandOffWatcher::App> front = InSituHandOffWatcher::App{700, "mousepad"};
    reader::Read answer = words();
    std::vector<reader::Options> reads;
    std::optional<QPointF> pointer;
    // The screens' scales; none: pixels are points.
    std::vector<platform::windows::ScreenScale> scales;
    bool enabled = true;
    std::vector<std::pair<std::optional<InSituSelection>, std::optional<std::string>>> handed;
    std::vector<std::string> notes;
    // Each note with its properties.
    std::vector<std::pair<std::string, std::string>> details;
    platform::input::SimulatedTextKeyGrab keys;
    FakeSurface* surface = nullptr;
    std::unique_ptr<InSituHandOffWatcher> watcher;

    WatchFixture() {
        InSituHandOffWatcher::Dependencies d;
        d.timers = timers;
        d.pointer = [this] { return pointer; };
        d.frontApp = [this] { return front; };
        d.ownPID = 1;
        d.excluded = [](const std::optional<std::string>& id) { return id == "keepassxc"; };
        d.read = [this](std::int32_t, reader::Options o,
                        const std::function<void(reader::Read)>& done) {
            reads.push_back(o);
            done(answer);
        };
        d.screens = &screens;
        d.scales = [this] { return scales; };
        d.analytics = &analytics;
        d.keys = &keys;
        d.makeSurface = [this](InSituHandOffState&, overlays::CardCollapse&) {
            auto s = std::make_unique<FakeSurface>();
            surface = s.get();
            return s;
        };
        watcher = std::make_unique<InSituHandOffWatcher>(std::move(d));
        watcher->isOn = [] { return true; };
        watcher->isEnabled = [this] { return enabled; };
        watcher->onSelection = [this](std::optional<InSituSelection> s,
                                      std::optional<std::string> a) {
            handed.emplace_back(std::move(s), std::move(a));
        };
        QObject::connect(watcher.get(), &InSituHandOffWatcher::noted,
                         [this](const QString& what, const QString& properties) {
                             notes.push_back(what.toStdString());
                             details.emplace_back(what.toStdString(), properties.toStdString());
                         });
        watcher->install();
    }

    void send(InputEventType type, QPointF at, int clicks = 1, bool onText = false) {
        InputEvent e;
        e.type = type;
        e.x = at.x();
        e.y = at.y();
        e.clickCount = clicks;
        watcher->handle(e, onText);
    }
    void drag(QPointF from, QPointF to, bool onText = false) {
        send(InputEventType::leftMouseDown, from, 1, onText);
        send(InputEventType::leftMouseUp, to, 1, false);
    }
    bool noted(const std::string& what) const {
        return std::ranges::find(notes, what) != notes.end();
    }
    // The properties of the last note of that name ("" when there was none).
    std::string last(const std::string& what) const {
        for (auto it = details.rbegin(); it != details.rend(); ++it) {
            if (it->first == what) {
                return it->second;
            }
        }
        return {};
    }
    void key(bool forGrab, std::uint64_t flags = 0) {
        InputEvent e;
        e.type = InputEventType::keyDown;
        e.flags = flags;
        watcher->handle(e, forGrab);
    }
};

TEST(InSituHandOffWatcher, DirectionOfADrag) {
    struct Case {
        QPointF release;
        bool backward;
    };
    const QPointF press(100, 100);
    const std::vector<Case> cases = {
        {{100, 91}, true},   {{99, 92}, true},  {{101, 92}, false},
        {{160, 100}, false}, {{40, 100}, true}, {{40, 109}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(InSituHandOffWatcher::backward(press, c.release), c.backward)
            << c.release.x() << "," << c.release.y();
    }
}

TEST(InSituHandOffWatcher, ASelectionSpansFromThePressToTheRelease) {
    auto s = words();
    struct Case {
        std::string name;
        QPointF press;
        bool hasBounds;
        bool spans;
    };
    const std::vector<Case> cases = {
        {"at the start", {105, 110}, true, true},
        {"30 before", {70, 110}, true, true},
        {"31 before, outside the bounds", {69, 110}, true, false},
        {"31 before, no bounds", {69, 110}, false, false},
        {"above the line", {105, 80}, true, false},
    };
    for (const auto& c : cases) {
        auto t = s;
        if (!c.hasBounds) {
            t.bounds.reset();
        }
        EXPECT_EQ(InSituHandOffWatcher::spans(t, c.press, {225, 110}, false), c.spans) << c.name;
    }
    // 31 points before the start character but inside a wider selection's bounds.
    auto wide = s;
    wide.bounds = platform::ax::Rect{50, 100, 180, 40};
    EXPECT_TRUE(InSituHandOffWatcher::spans(wide, {69, 110}, {225, 110}, false));
    EXPECT_FALSE(InSituHandOffWatcher::spans(InSituSelection{}, {69, 110}, {225, 110}, false));
}

TEST(InSituHandOffWatcher, TheButtonsEdge) {
    auto noEnd = words();
    noEnd.end.reset();
    EXPECT_EQ(InSituHandOffWatcher::selectionEdge(noEnd, false, {240, 110}), QPointF(230, 110));
    auto tall = noEnd;
    tall.bounds = platform::ax::Rect{100, 100, 130, 40};
    EXPECT_EQ(InSituHandOffWatcher::selectionEdge(tall, false, {240, 110}), std::nullopt);
    EXPECT_EQ(InSituHandOffWatcher::selectionEdge(words(), false, {240, 110}), QPointF(230, 110));
    EXPECT_EQ(InSituHandOffWatcher::selectionEdge(words(), true, {90, 110}), QPointF(100, 110));
    EXPECT_EQ(InSituHandOffWatcher::selectionEdge(words(), false, {400, 110}), std::nullopt);
}

TEST(InSituHandOffWatcher, PlacingOnTheScreen) {
    const QRectF screen(0, 0, 1440, 900);
    struct Case {
        QPointF point;
        bool before;
        InSituHandOffWatcher::Placed placed;
    };
    const std::vector<Case> cases = {
        {{1430, 300}, false, {{1418, 300}, true}},
        {{100, 300}, true, {{76, 300}, false}},
        {{600, 5}, false, {{624, 18}, false}},
        {{600, 899}, false, {{624, 882}, false}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(InSituHandOffWatcher::place(c.point, c.before, screen, screen), c.placed)
            << c.point.x() << "," << c.point.y();
    }
}

TEST(InSituHandOffWatcher, TheIBeamIsTheTextCursorByName) {
    for (const char* name : {"xterm", "text", "ibeam", "vertical-text"}) {
        EXPECT_TRUE(InSituHandOffWatcher::isIBeam(std::string(name))) << name;
    }
    for (const char* name : {"left_ptr", "hand2", "col-resize", ""}) {
        EXPECT_FALSE(InSituHandOffWatcher::isIBeam(std::string(name))) << name;
    }
    EXPECT_FALSE(InSituHandOffWatcher::isIBeam(std::nullopt));
}

TEST(InSituHandOffWatcher, ADragShowsTheButtonAndAClickOnTheFaceHandsIt) {
    WatchFixture f;
    f.drag({105, 110}, {225, 110});
    EXPECT_EQ(f.watcher->phase(), WatchPhase::pressing);
    f.timers->advance(40ms);
    ASSERT_EQ(f.reads.size(), 1u);
    EXPECT_FALSE(f.reads[0].paragraph);
    EXPECT_FALSE(f.reads[0].copying);
    EXPECT_TRUE(f.noted("hand-off: selected"));
    EXPECT_EQ(f.watcher->phase(), WatchPhase::waiting);
    EXPECT_EQ(f.watcher->view().phase(), ViewPhase::hidden);
    f.timers->advance(459ms);
    EXPECT_EQ(f.watcher->view().phase(), ViewPhase::hidden) << "shows 0.5 s after the release";
    f.timers->advance(1ms);
    ASSERT_EQ(f.watcher->view().phase(), ViewPhase::shown);
    ASSERT_NE(f.surface, nullptr);
    EXPECT_TRUE(f.surface->shown);
    // Beside the selection's end: 10 points past its right edge, at its middle.
    EXPECT_EQ(f.watcher->button(), QPointF(254, 110));
    EXPECT_EQ(f.surface->origin, QPointF(254 - 400, 110 - 80));
    EXPECT_EQ(f.surface->level, 101);
    EXPECT_TRUE(f.watcher->awaitsPointer());

    // The pointer comes on: the panel takes the mouse; a click through on the face hands over.
    f.pointer = QPointF(254, 110);
    f.timers->advance(50ms);
    EXPECT_FALSE(f.surface->ignores);
    f.send(InputEventType::leftMouseDown, {254, 110});
    EXPECT_EQ(f.watcher->phase(), WatchPhase::waiting) << "a press on the button keeps the offer";
    f.send(InputEventType::leftMouseUp, {254, 110});
    f.timers->advance(0ms);
    ASSERT_EQ(f.handed.size(), 1u);
    EXPECT_EQ(f.handed[0].first, words());
    EXPECT_EQ(f.handed[0].second, std::nullopt) << "the face sends no question";
    EXPECT_EQ(f.watcher->phase(), WatchPhase::idle);
    f.timers->advance(150ms);
    EXPECT_FALSE(f.surface->shown);
}

TEST(InSituHandOffWatcher, AtTheScreensScaleTheInputAndBoxesInPixelsPlaceTheButtonInPoints) {
    for (const double ratio : {1.0, 1.5, 2.0}) {
        SCOPED_TRACE(ratio);
        WatchFixture f;
        // A 1440 × 900 point screen of 1440·ratio × 900·ratio pixels.
        f.scales = {{QRect(0, 0, 1440, 900), ratio}};
        auto pixels = words();
        for (auto* box : {&pixels.bounds, &pixels.start, &pixels.end}) {
            auto& r = **box;
            r = platform::ax::Rect{r.x * ratio, r.y * ratio, r.width * ratio, r.height * ratio};
        }
        f.answer = pixels;
        f.drag(QPointF(105, 110) * ratio, QPointF(225, 110) * ratio);
        f.timers->advance(500ms);
        ASSERT_EQ(f.watcher->view().phase(), ViewPhase::shown) << ::testing::PrintToString(f.notes);
        EXPECT_EQ(f.watcher->button(), QPointF(254, 110)) << "beside the end, in points";
        ASSERT_NE(f.surface, nullptr);
        EXPECT_EQ(f.surface->origin, QPointF(254 - 400, 110 - 80));
        ASSERT_TRUE(f.watcher->selection());
        EXPECT_EQ(f.watcher->selection()->end, (platform::ax::Rect{220, 100, 10, 20}));

        // Pressed on text: the reader is asked about the press's place in pixels.
        f.drag(QPointF(105, 110) * ratio, QPointF(225, 110) * ratio, true);
        f.timers->advance(40ms);
        ASSERT_FALSE(f.reads.empty());
        ASSERT_TRUE(f.reads.back().under);
        EXPECT_DOUBLE_EQ(f.reads.back().under->x, 105 * ratio);
        EXPECT_DOUBLE_EQ(f.reads.back().under->y, 110 * ratio);
    }
}

TEST(InSituHandOffWatcher, TheExpandedPillHandsItsDraft) {
    for (const std::string draft : {"", "what is it?"}) {
        WatchFixture f;
        f.drag({105, 110}, {225, 110});
        f.timers->advance(500ms);
        f.pointer = QPointF(400, 400);
        f.timers->advance(50ms);
        f.pointer = QPointF(254, 110);
        f.timers->advance(50ms);
        ASSERT_EQ(f.watcher->view().phase(), ViewPhase::expanded) << draft;
        EXPECT_TRUE(f.surface->takes) << "its field may be clicked into";
        EXPECT_TRUE(f.noted("hand-off: expanded"));
        f.watcher->view().setDraft(draft);
        f.watcher->view().send(1);
        f.timers->advance(0ms);
        ASSERT_EQ(f.handed.size(), 1u);
        EXPECT_EQ(f.handed[0].second, std::optional<std::string>(draft));
        EXPECT_FALSE(f.surface->takes);
    }
}

TEST(InSituHandOffWatcher, GesturesThatGetNoButton) {
    struct Case {
        std::string name;
        std::function<void(WatchFixture&)> set;
        std::optional<std::string> why;
    };
    const std::vector<Case> cases = {
        {"a plain click", [](WatchFixture&) {}, std::nullopt},
        {"not enabled", [](WatchFixture& f) { f.enabled = false; },
         "off for now: Torvane is off, not set up, or in its walkthrough"},
        {"Torvane in front", [](WatchFixture& f) { f.front->pid = 1; }, "Torvane in front"},
        {"no front app", [](WatchFixture& f) { f.front.reset(); }, "Torvane in front"},
        {"an excluded app", [](WatchFixture& f) { f.front->identifier = "keepassxc"; },
         "an app that is never read"},
        {"a password field", [](WatchFixture& f) { f.answer = reader::Secure{}; },
         "a password field"},
        {"nothing selected", [](WatchFixture& f) { f.answer = reader::Nothing{}; },
         "the pointer wasn't the I-beam, and Accessibility saw nothing selected"},
    };
    for (const auto& c : cases) {
        WatchFixture f;
        c.set(f);
        if (c.name == "a plain click") {
            f.drag({105, 110}, {108, 112});
        } else {
            f.drag({105, 110}, {225, 110});
        }
        f.timers->advance(1s);
        EXPECT_EQ(f.watcher->phase(), WatchPhase::idle) << c.name;
        EXPECT_EQ(f.watcher->view().phase(), ViewPhase::hidden) << c.name;
        EXPECT_EQ(f.noted("hand-off: no button"), c.why.has_value()) << c.name;
        const bool read = !f.reads.empty();
        const bool mayRead = c.name == "a password field" || c.name == "nothing selected";
        EXPECT_EQ(read, mayRead) << c.name << ": nothing is read unless the gesture may select";
    }
}

TEST(InSituHandOffWatcher, ADoubleClickWaitsForAThirdAndATripleReadsAParagraph) {
    WatchFixture f;
    f.send(InputEventType::leftMouseDown, {150, 110}, 2);
    f.send(InputEventType::leftMouseUp, {150, 110}, 2);
    f.timers->advance(399ms);
    EXPECT_TRUE(f.reads.empty()) << "waits the double-click interval";
    f.send(InputEventType::leftMouseDown, {150, 110}, 3);
    f.send(InputEventType::leftMouseUp, {150, 110}, 3);
    f.timers->advance(40ms);
    ASSERT_EQ(f.reads.size(), 1u) << "the third click ended the first gesture";
    EXPECT_TRUE(f.reads[0].paragraph);
    // Released 81 points outside the bounds, a double click is refused.
    WatchFixture far;
    far.send(InputEventType::leftMouseDown, {311, 110}, 2);
    far.send(InputEventType::leftMouseUp, {311, 110}, 2);
    far.timers->advance(1s);
    EXPECT_TRUE(far.noted("hand-off: no button"));
    EXPECT_EQ(far.watcher->phase(), WatchPhase::idle);
}

TEST(InSituHandOffWatcher, WhatPutsAnOfferAway) {
    struct Case {
        std::string name;
        std::function<void(WatchFixture&)> act;
        bool keepsWithDraft;
    };
    const std::vector<Case> cases = {
        {"a click elsewhere",
         [](WatchFixture& f) {
             f.send(InputEventType::leftMouseDown, {600, 600});
         },
         false},
        {"a key",
         [](WatchFixture& f) {
             f.send(InputEventType::keyDown, {0, 0});
         },
         true},
        {"a scroll",
         [](WatchFixture& f) {
             f.send(InputEventType::scrollWheel, {0, 0});
         },
         true},
        {"withdrawn", [](WatchFixture& f) { f.watcher->withdraw(); }, false},
        {"turned off", [](WatchFixture& f) { f.watcher->uninstall(); }, false},
    };
    for (const auto& c : cases) {
        for (const bool drafted : {false, true}) {
            WatchFixture f;
            f.drag({105, 110}, {225, 110});
            f.timers->advance(500ms);
            if (drafted) {
                f.pointer = QPointF(400, 400);
                f.timers->advance(50ms);
                f.pointer = QPointF(254, 110);
                f.timers->advance(50ms);
                f.watcher->view().setDraft("a question");
            }
            c.act(f);
            const bool kept = drafted && c.keepsWithDraft;
            // A click elsewhere begins the next gesture at once.
            EXPECT_EQ(f.watcher->phase() == WatchPhase::waiting, kept)
                << c.name << (drafted ? " with a draft" : "");
            EXPECT_EQ(f.noted("hand-off: put away"), !kept) << c.name;
            const bool cancelled = std::ranges::any_of(f.analytics.events, [](auto& e) {
                return e.first == "selection_hand_off_cancelled";
            });
            EXPECT_EQ(cancelled, drafted && !kept) << c.name;
        }
    }
}

TEST(InSituHandOffWatcher, OffersFromTheShowMeStep) {
    struct Case {
        int level;
        int shown;
    };
    for (const auto& c : std::vector<Case>{{200, 201}, {3, 101}}) {
        WatchFixture f;
        f.watcher->offer(words(), {300, 300}, c.level);
        EXPECT_EQ(f.watcher->phase(), WatchPhase::waiting);
        f.timers->advance(500ms);
        ASSERT_NE(f.surface, nullptr);
        EXPECT_EQ(f.surface->level, c.shown);
        EXPECT_TRUE(f.watcher->awaitsPointer());
        f.watcher->withdraw();
        EXPECT_TRUE(f.noted("hand-off: put away"));
        EXPECT_FALSE(f.watcher->awaitsPointer());
    }
    // The same through the interface the show-me step holds: an end with no reason puts the
    // button away and records nothing; with one, it records it.
    for (const auto& because : std::vector<std::optional<QString>>{std::nullopt, "withdrawn"}) {
        WatchFixture f;
        InSituHandOff& handOff = *f.watcher;
        ASSERT_TRUE(handOff.offer(words(), {300, 300}, 3));
        f.timers->advance(500ms);
        ASSERT_TRUE(handOff.awaitsPointer());
        handOff.end(false, because);
        EXPECT_EQ(f.watcher->phase(), WatchPhase::idle);
        EXPECT_EQ(f.watcher->view().phase(), ViewPhase::hidden);
        EXPECT_EQ(f.noted("hand-off: put away"), because.has_value());
        EXPECT_FALSE(handOff.awaitsPointer());
    }
}

TEST(InSituHandOffWatcher, ACopyableSelectionIsReadWhenTheButtonNeedsIt) {
    std::vector<std::uint32_t> asked;
    // A watcher of its own, whose app's selection can only be copied.
    WatchFixture g;
    g.answer = reader::Copyable{};
    auto copyFixture = [&](const std::optional<std::string>& text) {
        InSituHandOffWatcher::Dependencies deps;
        deps.timers = g.timers;
        deps.frontApp = [&g] { return g.front; };
        deps.ownPID = 1;
        deps.screens = &g.screens;
        deps.read = [](std::int32_t, reader::Options,
                       const std::function<void(reader::Read)>& done) { done(reader::Copyable{}); };
        deps.copy = [&asked, text](std::int32_t, std::uint32_t press,
                                   const std::function<void(std::optional<std::string>)>& done) {
            asked.push_back(press);
            done(text);
        };
        auto w = std::make_unique<InSituHandOffWatcher>(std::move(deps));
        w->isEnabled = [] { return true; };
        return w;
    };
    for (const auto& [text, expected] :
         std::vector<std::pair<std::optional<std::string>, std::optional<std::string>>>{
             {"  copied words ", "copied words"},
             {std::nullopt, std::nullopt},
             {"x", std::nullopt}}) {
        asked.clear();
        auto w = copyFixture(text);
        std::vector<std::optional<InSituSelection>> got;
        w->onSelection = [&got](std::optional<InSituSelection> s,
                                const std::optional<std::string>&) { got.push_back(std::move(s)); };
        InputEvent down;
        down.type = InputEventType::leftMouseDown;
        down.x = 105;
        down.y = 110;
        down.serverTime = 4242;
        w->handle(down, true);
        InputEvent up = down;
        up.type = InputEventType::leftMouseUp;
        up.x = 225;
        w->handle(up, true);
        g.timers->advance(500ms);
        ASSERT_EQ(w->view().phase(), ViewPhase::shown);
        EXPECT_TRUE(asked.empty()) << "nothing is copied until the button needs it";
        w->view().send(0);
        g.timers->advance(0ms);
        ASSERT_EQ(asked, std::vector<std::uint32_t>{4242}) << "the copy is of that press";
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0] ? std::optional(got[0]->text) : std::nullopt, expected);
    }
}

} // namespace
} // namespace torvane::insitu

namespace torvane::insitu {
namespace {

using platform::input::SimulatedTextKeyGrab;
using platform::input::TypedKey;
namespace mods = platform::input::textKeyModifiers;
namespace flags = platform::input::modifierFlags;
using Receiver = SimulatedTextKeyGrab::Receiver;

constexpr std::uint32_t escapeSym = 0xff1b;
constexpr std::uint32_t returnSym = 0xff0d;
constexpr std::uint32_t leftSym = 0xff51;

// A shown button over the read-only "selected words" (or an editable selection).
void showOver(WatchFixture& f, bool readOnly) {
    auto s = words();
    s.readOnly = readOnly;
    f.answer = s;
    f.drag({105, 110}, {225, 110});
    f.timers->advance(500ms);
    ASSERT_EQ(f.watcher->view().phase(), ViewPhase::shown);
}

TEST(InSituHandOffWatcher, TypingOverReadOnlyTextGrowsThePillAndGivesTheKeysBack) {
    WatchFixture f;
    EXPECT_FALSE(f.keys.grabbed()) << "no key is taken between offers";
    showOver(f, true);
    EXPECT_TRUE(f.keys.grabbed()) << "the keys are taken as the button shows";
    EXPECT_TRUE(f.watcher->takesKeys());

    // "a" is swallowed into the draft, the pill grows by typing and asks for the keyboard.
    EXPECT_EQ(f.keys.press('a', TypedKey{'a', "a"}), Receiver::grab);
    EXPECT_EQ(f.watcher->view().draft(), "a");
    EXPECT_EQ(f.watcher->view().phase(), ViewPhase::expanded);
    EXPECT_NE(f.last("hand-off: expanded").find("\"by\":\"typing\""), std::string::npos)
        << f.last("hand-off: expanded");
    EXPECT_TRUE(f.surface->holdsKeys()) << "the panel asked for the keyboard";
    // A key typed before the window has the keyboard still goes into the draft; a shifted one
    // types its capital; the grab's own raw key does not put the button away.
    EXPECT_EQ(f.keys.press('b', TypedKey{'B', "B"}, mods::shift), Receiver::grab);
    f.key(true, flags::shift);
    EXPECT_EQ(f.watcher->view().draft(), "aB");
    EXPECT_EQ(f.watcher->phase(), WatchPhase::waiting);
    // Once it has, the grab lets go: the next keys are the field's.
    f.surface->getKeys(true);
    EXPECT_FALSE(f.keys.grabbed());
    EXPECT_FALSE(f.watcher->keysOn());
    EXPECT_EQ(f.keys.press('c', TypedKey{'c', "c"}), Receiver::app);
    EXPECT_EQ(f.watcher->view().draft(), "aB");
    f.watcher->view().send(1);
    f.timers->advance(0ms);
    ASSERT_EQ(f.handed.size(), 1u);
    EXPECT_EQ(f.handed[0].second, std::optional<std::string>("aB"));
    EXPECT_EQ(f.keys.grabs(), 1);
}

TEST(InSituHandOffWatcher, KeysOverReadOnlyTextThatEndOrKeepTheOffer) {
    struct Case {
        std::string name;
        std::function<Receiver(WatchFixture&)> act;
        // The offer's end: none when it stays up.
        std::optional<std::string> why;
        Receiver reaches;
        std::size_t handed = 0;
    };
    const std::vector<Case> cases = {
        {"Escape",
         [](WatchFixture& f) {
             return f.keys.press(escapeSym, {escapeSym, "\x1b"});
         },
         "Escape", Receiver::app},
        {"Return sends from the face",
         [](WatchFixture& f) {
             return f.keys.press(returnSym, {returnSym, "\r"});
         },
         std::nullopt, Receiver::grab, 1},
        // Control and Super are never taken; their raw keys leave the button up.
        {"Control-C",
         [](WatchFixture& f) {
             const auto r = f.keys.press('c', {'c', "c"}, mods::control);
             f.key(true, flags::control);
             return r;
         },
         std::nullopt, Receiver::app},
        // A key the grab does not take (an arrow, Alt with a letter) reaches the app and puts
        // the button away.
        {"an arrow",
         [](WatchFixture& f) {
             const auto r = f.keys.press(leftSym, {leftSym, ""});
             f.key(false);
             return r;
         },
         "a key", Receiver::app},
        {"Alt-x",
         [](WatchFixture& f) {
             const auto r = f.keys.press('x', {'x', "x"}, mods::alt);
             f.key(true, flags::option);
             return r;
         },
         "a key", Receiver::app},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WatchFixture f;
        showOver(f, true);
        EXPECT_EQ(c.act(f), c.reaches);
        f.timers->advance(0ms);
        EXPECT_EQ(f.handed.size(), c.handed);
        if (c.why) {
            EXPECT_EQ(f.watcher->phase(), WatchPhase::idle);
            EXPECT_NE(f.last("hand-off: put away").find("\"why\":\"" + *c.why + "\""),
                      std::string::npos)
                << f.last("hand-off: put away");
        } else if (c.handed == 0) {
            EXPECT_EQ(f.watcher->phase(), WatchPhase::waiting);
            EXPECT_TRUE(f.keys.grabbed());
        }
        if (f.watcher->phase() == WatchPhase::idle) {
            EXPECT_FALSE(f.keys.grabbed()) << "the keys are given back at the end of the offer";
        }
    }
}

TEST(InSituHandOffWatcher, NoKeyIsTakenOverEditableTextOrWhenTheGrabIsRefused) {
    {
        WatchFixture f;
        showOver(f, false);
        EXPECT_FALSE(f.keys.grabbed()) << "over editable text typing is the app's";
        EXPECT_EQ(f.keys.press('a', {'a', "a"}), Receiver::app);
        f.key(true);
        EXPECT_EQ(f.watcher->phase(), WatchPhase::idle) << "the raw key puts the button away";
        EXPECT_EQ(f.keys.grabs(), 0);
    }
    {
        WatchFixture f;
        f.keys.setRefused(true);
        showOver(f, true);
        EXPECT_FALSE(f.keys.grabbed());
        EXPECT_TRUE(f.noted("hand-off: keys not taken"));
        // The pill still grows under the pointer, and a key ends the offer as over editable text.
        f.pointer = QPointF(400, 400);
        f.timers->advance(50ms);
        f.pointer = QPointF(254, 110);
        f.timers->advance(50ms);
        EXPECT_EQ(f.watcher->view().phase(), ViewPhase::expanded);
        f.key(true);
        EXPECT_EQ(f.watcher->phase(), WatchPhase::idle);
    }
    {
        WatchFixture f;
        showOver(f, true);
        ASSERT_TRUE(f.keys.grabbed());
        f.watcher->uninstall();
        EXPECT_FALSE(f.keys.grabbed()) << "turning the hand-off off gives the keys back";
    }
}

} // namespace
} // namespace torvane::insitu

// The on-demand Ask over the simulated desktop with the real marker, overlay and follower and a
// host stand-in: its checks and the one failure note, the pass it starts and the glow around the
// window, Escape heard through the input tap, clearing, and the ambient-marks switch.

#include "Torvane/insitu/ambient/InSituAmbient.h"

#include "Torvane/capture/InputEventTap.h"
#include "platform/apps/SensitiveApps.h"
#include "platform/input/InputEventSource.h"
#include "tests/Torvane/insitu/mark/InSituMarkerHarness.h"

#include <QGuiApplication>
#include <QWindow>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace torvane;
using namespace torvane::insitu;
using namespace torvane::insitu::simulated;
using ::testing::ElementsAre;

namespace {

std::vector<json::object> ambientNotes() {
    std::vector<json::object> out;
    std::ifstream in(InSituDebug::directory() / "ambient.jsonl");
    std::string line;
    while (std::getline(in, line)) {
        out.push_back(json::parse(line).as_object());
    }
    return out;
}

struct AmbientTest : ::testing::Test, MarkerHarness {
    platform::input::SimulatedInputSource source;
    capture::InputEventTap tap{source};
    platform::windows::SimulatedGlowWindow layer;
    std::shared_ptr<runtime::ManualTimerSource> glowTimers =
        std::make_shared<runtime::ManualTimerSource>();
    bool ownKey = false;
    bool enabled = true;
    int escapes = 0;
    std::unique_ptr<InSituAmbient> ambient;

    AmbientTest() {
        layer.targets[windowNumber] = {QRect(100, 100, 800, 600), true, 0, 0};
        InSituAmbient::Dependencies d;
        d.desktop = sim.desktop();
        d.paused = [this] { return paused; };
        d.input = &tap;
        d.ownWindowIsKey = [this] { return ownKey; };
        d.glow.layer = &layer;
        d.glow.timers = glowTimers;
        ambient = std::make_unique<InSituAmbient>(justInTime, *overlay, *marker, marks, d);
        ambient->onEscape = [this] { ++escapes; };
        load({"Please send the quarterly report"});
        answers = {answer({suggestion("s1", 0, "quarterly report")})};
    }
    ~AmbientTest() override {
        ambient.reset();
        platform::apps::setUserExclusions({});
    }
    void enable() {
        ambient->isEnabled = [this] { return enabled; };
    }
    // An Ask as the session makes it: then the model's flag.
    void askAndWait(std::optional<std::uint32_t> over = std::nullopt) {
        ambient->ask(over);
        justInTime.setAsked(true);
        runLoopUntil([this] { return !ambient->isMarking(); });
    }
    void pressEscape() {
        platform::input::InputEvent e;
        e.type = platform::input::InputEventType::keyDown;
        e.keysym = InSituAmbient::escapeKeysym;
        ASSERT_TRUE(source.post(e));
    }
    json::object lastNote() {
        auto notes = ambientNotes();
        EXPECT_FALSE(notes.empty());
        return notes.empty() ? json::object{} : notes.back();
    }
};

} // namespace

TEST_F(AmbientTest, EveryFailedCheckWritesTheOneNoteAndChangesNothing) {
    // Before the session sets its test, an Ask fails and says that it was not enabled.
    ambient->ask();
    auto note = lastNote();
    EXPECT_EQ(note.at("what").as_string(), InSituAmbient::failed);
    EXPECT_EQ(note.at("enabled").as_bool(), false);
    EXPECT_EQ(note.at("front").as_string(), "Editor");
    EXPECT_EQ(note.at("asked").as_string(), "the front one");

    enable();
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::optional<std::uint32_t> over;
        std::string front;
        std::string asked;
    };
    const std::vector<Case> cases{
        {"this app in front", [this] { sim.apps.setFrontmost(SimulatedInSitu::ownPID); },
         std::nullopt, "Torvane", "the front one"},
        {"no app in front", [this] { sim.apps.setFrontmost(std::nullopt); }, std::nullopt,
         "nothing", "the front one"},
        {"another window number", [] {}, 9u, "Editor", "9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sim.apps.setFrontmost(SimulatedInSitu::appPID);
        c.arrange();
        ambient->ask(c.over);
        note = lastNote();
        EXPECT_EQ(note.at("what").as_string(), InSituAmbient::failed);
        EXPECT_EQ(note.at("enabled").as_bool(), true);
        EXPECT_EQ(note.at("front").as_string(), c.front);
        EXPECT_EQ(note.at("asked").as_string(), c.asked);
        EXPECT_FALSE(ambient->listens());
        EXPECT_FALSE(ambient->glow().isShowing());
        EXPECT_TRUE(asked.empty());
    }
}

TEST_F(AmbientTest, AnAskMarksTheWindowWithTheGlowAndEscapeElsewhereEndsIt) {
    enable();
    askAndWait(windowNumber);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].input.why, InSituAmbient::why);
    EXPECT_THAT(markedIDs(), ElementsAre("s1"));
    EXPECT_TRUE(ambient->listens());
    // The glow showed around the window and goes 1.5 s after it appeared, the pass being done.
    EXPECT_TRUE(ambient->glow().isShown());
    EXPECT_EQ(layer.watched, windowNumber);
    EXPECT_TRUE(ambient->glow().finishing());
    glowTimers->advance(std::chrono::milliseconds(1600));
    EXPECT_FALSE(ambient->glow().isShown());

    // Escape while this app's own window has the keys leaves the Ask open.
    ownKey = true;
    pressEscape();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_TRUE(justInTime.asked());
    EXPECT_EQ(escapes, 0);
    // In another app it ends the Ask, telling the session first.
    ownKey = false;
    pressEscape();
    runLoopUntil([this] { return !justInTime.asked(); });
    EXPECT_EQ(escapes, 1);
    EXPECT_FALSE(ambient->listens());
    EXPECT_EQ(tap.subscriberCount(), 0u);
    // Ambient marks on: the marks of the Ask stay.
    EXPECT_THAT(markedIDs(), ElementsAre("s1"));
}

// Without a judge of its own the Ask asks the window server where the keys are, and the
// toolkit's key window only when the server does not say: the toolkit may still hold one of
// this app's windows key while the user types in another app.
TEST_F(AmbientTest, EscapeIsJudgedByWhereTheWindowServerSaysTheKeysAre) {
    QWindow own;
    own.show();
    own.requestActivate();
    runLoopUntil([&] { return QGuiApplication::focusWindow() == &own; });
    ASSERT_EQ(QGuiApplication::focusWindow(), &own);
    InSituAmbient::Dependencies d;
    d.desktop = sim.desktop();
    d.paused = [this] { return paused; };
    d.input = &tap;
    d.glow.layer = &layer;
    d.glow.timers = glowTimers;
    ambient = std::make_unique<InSituAmbient>(justInTime, *overlay, *marker, marks, d);
    ambient->onEscape = [this] { ++escapes; };
    enable();
    struct Case {
        const char* where = "";
        std::optional<platform::ax::ProcessID> keys;
        bool ends = false;
    };
    const Case cases[] = {
        {"the server gives the keys to this app", sim.ownPID, false},
        {"the server says nothing, the toolkit has a key window", std::nullopt, false},
        {"the server gives the keys to another app", sim.ownPID + 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        escapes = 0;
        askAndWait(windowNumber);
        ASSERT_TRUE(justInTime.asked());
        sim.windows.setKeyboardFocusPID(c.keys);
        pressEscape();
        if (c.ends) {
            runLoopUntil([this] { return !justInTime.asked(); });
        } else {
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
        }
        EXPECT_EQ(justInTime.asked(), !c.ends);
        EXPECT_EQ(escapes, c.ends ? 1 : 0);
    }
}

TEST_F(AmbientTest, ClearingForgetsTheMarksOnlyWithAmbientMarksOff) {
    enable();
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on ? "ambient marks on" : "ambient marks off");
        marks.setIsOn(on);
        askAndWait();
        ASSERT_THAT(markedIDs(), ElementsAre("s1"));
        ambient->clear();
        EXPECT_FALSE(justInTime.asked());
        EXPECT_EQ(markedIDs().empty(), !on);
        // A second clear only hides the glow.
        ambient->clear();
        EXPECT_FALSE(ambient->glow().isShowing());
    }
}

TEST_F(AmbientTest, AnExcludedAppOrAPauseReadsSendsAndDrawsNothing) {
    enable();
    for (const bool pause : {true, false}) {
        SCOPED_TRACE(pause ? "paused" : "excluded");
        paused = pause;
        if (pause) {
            platform::apps::setUserExclusions({});
        } else {
            platform::apps::setUserExclusions({{"org.example.Editor"}, {}});
        }
        ambient->ask();
        EXPECT_TRUE(asked.empty());
        EXPECT_FALSE(ambient->glow().isShowing());
        EXPECT_EQ(layer.count("create"), 0);
        EXPECT_FALSE(ambient->listens());
    }
}

TEST_F(AmbientTest, WithoutTheGlowSettingAnAskDrawsNoGlow) {
    enable();
    justInTime.setGlowsOnAsk(false);
    askAndWait();
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_FALSE(ambient->glow().isShowing());
    EXPECT_TRUE(layer.calls.empty());
}

TEST_F(AmbientTest, SwitchingAmbientMarksOffWithNoAskForgetsThemAndStopsTheReveal) {
    InSituReveal::Dependencies r;
    r.timers = std::make_shared<runtime::ManualTimerSource>();
    r.pointer = [] { return QPointF(0, 0); };
    InSituReveal reveal(overlay->state(), marks, r);
    overlay->setReveal(&reveal);
    pass();
    ASSERT_THAT(markedIDs(), ElementsAre("s1"));
    EXPECT_TRUE(reveal.isRunning());
    marks.setIsOn(false);
    EXPECT_TRUE(markedIDs().empty());
    EXPECT_FALSE(reveal.isRunning());
    // On again without a marked window: no reveal.
    marks.setIsOn(true);
    EXPECT_FALSE(reveal.isRunning());
    overlay->setReveal(nullptr);
}

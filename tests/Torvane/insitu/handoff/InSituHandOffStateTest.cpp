// The hand-off button's state: the pill's rectangle, the keys it takes, the pointer's reports and
// the fold on a hand-driven clock.

#include "Torvane/insitu/handoff/InSituHandOffState.h"

#include "platform/input/InputEvent.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace torvane::insitu {
namespace {

using ButtonPhase = InSituHandOffState::Phase;
using Part = InSituHandOffState::Part;

struct StateFixture {
    std::shared_ptr<runtime::ManualTimerSource> timers =
        std::make_shared<runtime::ManualTimerSource>();
    InSituHandOffState state{timers};
    std::vector<Part> sent;
    std::vector<bool> expanded;
    int folds = 0;
    StateFixture() {
        state.onSend = [this](Part p) { sent.push_back(p); };
        state.onExpand = [this](bool typing) { expanded.push_back(typing); };
        state.onFold = [this] { ++folds; };
    }
};

TEST(InSituHandOffState, PillAroundTheFace) {
    struct Case {
        ButtonPhase phase;
        bool growsLeft;
        QRectF pill;
    };
    const std::vector<Case> cases = {
        {ButtonPhase::shown, false, {86, 86, 28, 28}},
        {ButtonPhase::shown, true, {86, 86, 28, 28}},
        {ButtonPhase::expanded, false, {82, 86, 328, 28}},
        {ButtonPhase::expanded, true, {-210, 86, 328, 28}},
    };
    for (const auto& c : cases) {
        StateFixture f;
        f.state.setPhase(c.phase);
        f.state.setGrowsLeft(c.growsLeft);
        EXPECT_EQ(f.state.pill({100, 100}), c.pill) << int(c.phase) << c.growsLeft;
    }
    EXPECT_EQ(InSituHandOffState::offset(Part::send, false), 292);
    EXPECT_EQ(InSituHandOffState::offset(Part::send, true), -292);
    EXPECT_EQ(InSituHandOffState::offset(Part::face, true), 0);
}

TEST(InSituHandOffState, KeysItTakes) {
    namespace keys = platform::input::keysyms;
    struct Case {
        std::string name;
        ButtonPhase phase;
        std::uint32_t keysym;
        std::optional<std::string> characters;
        bool taken;
        std::string draft;
        std::vector<Part> sent;
        std::vector<bool> expanded;
    };
    const std::vector<Case> cases = {
        {"Return shown", ButtonPhase::shown, keys::returnKey, "\r", true, "", {Part::face}, {}},
        {"Return expanded",
         ButtonPhase::expanded,
         keys::returnKey,
         "\r",
         true,
         "",
         {Part::send},
         {}},
        {"Enter expanded",
         ButtonPhase::expanded,
         keys::keypadEnter,
         "\r",
         true,
         "",
         {Part::send},
         {}},
        {"a letter", ButtonPhase::shown, 'a', "a", true, "a", {}, {true}},
        {"Tab", ButtonPhase::shown, 0xff09, "\t", false, "", {}, {}},
        {"Escape", ButtonPhase::shown, 0xff1b, "\x1b", false, "", {}, {}},
        {"an arrow", ButtonPhase::shown, 0xff51, std::nullopt, false, "", {}, {}},
        {"a function key range", ButtonPhase::shown, 0, "\uF702", false, "", {}, {}},
    };
    for (const auto& c : cases) {
        StateFixture f;
        f.state.setPhase(c.phase);
        EXPECT_EQ(f.state.take(c.keysym, c.characters), c.taken) << c.name;
        EXPECT_EQ(f.state.draft(), c.draft) << c.name;
        EXPECT_EQ(f.sent, c.sent) << c.name;
        EXPECT_EQ(f.expanded, c.expanded) << c.name;
    }
}

TEST(InSituHandOffState, ThePointerExpandsOnlyOnComingOn) {
    StateFixture f;
    f.state.setPhase(ButtonPhase::shown);
    f.state.pointer(true);
    EXPECT_TRUE(f.expanded.empty()) << "the first report after showing does not expand";
    f.state.pointer(false);
    f.state.pointer(true);
    EXPECT_EQ(f.expanded, std::vector<bool>{false});
    // Hiding forgets the last report: the next showing starts afresh.
    f.state.setPhase(ButtonPhase::hidden);
    f.state.setPhase(ButtonPhase::shown);
    f.state.pointer(true);
    EXPECT_EQ(f.expanded.size(), 1u);
}

TEST(InSituHandOffState, AnExpandedPillFoldsAfterThePointerLeft) {
    using namespace std::chrono_literals;
    StateFixture f;
    f.state.setPhase(ButtonPhase::expanded);
    f.state.pointer(false);
    f.state.pointer(false);
    EXPECT_EQ(f.timers->pendingCount(), 1u) << "one fold at a time";
    f.timers->advance(1400ms);
    f.state.pointer(true);
    f.timers->advance(1s);
    EXPECT_EQ(f.folds, 0) << "coming back keeps it open";
    f.state.pointer(false);
    f.timers->advance(1500ms);
    EXPECT_EQ(f.folds, 1);
    // A fold that comes after typing does nothing.
    f.state.pointer(false);
    f.state.setDraft("x");
    f.timers->advance(2s);
    EXPECT_EQ(f.folds, 1);
    // Hiding drops a pending fold, and a second hiding tells nobody.
    f.state.setDraft("");
    f.state.pointer(false);
    QSignalSpy phases(&f.state, &InSituHandOffState::phaseChanged);
    f.state.setPhase(ButtonPhase::hidden);
    f.state.setPhase(ButtonPhase::hidden);
    EXPECT_EQ(phases.count(), 1);
    EXPECT_FALSE(f.state.folds());
}

} // namespace
} // namespace torvane::insitu

// The pointer over the marks, the note cards' rules and what a choice does, over simulated
// desktop pieces on the hand-driven clock: hover zones and the window test, swipe-away, where a
// card opens, choosing, dismissing, the note host's opening and closing, the canvas's kept
// marks and draw-on, and tints sampled from the marked window.

#include "InSituHarness.h"
#include "Torvane/insitu/overlay/InSituCanvasLayers.h"
#include "Torvane/insitu/overlay/InSituNoteModel.h"

#include <QPainter>
#include <QTest>
#include <QThreadPool>
#include <gtest/gtest.h>

namespace torvane::insitu::testing {
namespace {

using std::chrono::milliseconds;
using suggestions::JustInTimeAction;

class InSituPointerTest : public ::testing::Test {
protected:
    InSituPointerTest() {
        h.windows.stacking = {10, markedNumber, 12};
        h.marks.setIsOn(true);
        h.marks.setSwipeAway(true);
        h.marks.setSwipeSpeed(1000);
        h.overlay->begin(h.target);
        h.markInModel({"a", "b"});
        h.overlay->place("a", {QRectF(200, 200, 100, 14)});
        h.overlay->place("b", {QRectF(200, 300, 100, 14)});
        h.state().setLevels({{"a", 1}, {"b", 1}});
    }
    // The window list with the marked window and, when given, another app's window over it.
    void listWindows(std::optional<platform::ax::Rect> over = std::nullopt) {
        std::vector<platform::windows::WindowInfo> list;
        if (over) {
            platform::windows::WindowInfo w;
            w.number = 90;
            w.ownerPID = 700;
            w.layer = 0;
            w.bounds = *over;
            list.push_back(w);
        }
        platform::windows::WindowInfo own;
        own.number = 91;
        own.ownerPID = 9; // this process: never the window under the pointer
        own.layer = 0;
        own.bounds = platform::ax::Rect{0, 0, 2000, 2000};
        list.insert(list.begin(), own);
        platform::windows::WindowInfo marked;
        marked.number = markedNumber;
        marked.ownerPID = 501;
        marked.layer = 0;
        marked.bounds = platform::ax::Rect{100, 100, 600, 400};
        list.push_back(marked);
        h.desktop.setWindows(list);
    }
    void at(QPointF p) {
        h.pointer = p;
        h.overlay->pointerStep();
    }
    void after(double seconds, QPointF p) {
        h.timers->advance(std::chrono::duration_cast<runtime::TimerSource::Duration>(
            std::chrono::duration<double>(seconds)));
        at(p);
    }
    InSituHarness h;
};

TEST_F(InSituPointerTest, HoverZonesReachFourPointsBeyondTheMarkBox) {
    listWindows();
    struct Case {
        QPointF p;
        std::optional<std::string> hovered;
    };
    const Case cases[] = {
        {{306, 207}, "a"},          // 6 pt right of the lines
        {{308, 207}, std::nullopt}, // 8 pt right
        {{250, 196}, "a"},          // 4 pt above the top line
        {{250, 194}, std::nullopt}, // 6 pt above
        {{250, 307}, "b"},
    };
    for (const auto& c : cases) {
        at(c.p);
        EXPECT_EQ(h.state().markHoverID(), c.hovered) << c.p.x() << "," << c.p.y();
    }
}

TEST_F(InSituPointerTest, AMarkIsHoveredWhereItNowIsAfterAMoveOrRemoval) {
    listWindows();
    at({250, 207});
    EXPECT_EQ(h.state().markHoverID(), "a");
    h.overlay->move({{"a", QPointF(0, 40)}});
    at({250, 207});
    EXPECT_EQ(h.state().markHoverID(), std::nullopt) << "where it was";
    at({250, 247});
    EXPECT_EQ(h.state().markHoverID(), "a") << "where it went";
    // Reshaped onto two lines, the second under the first.
    h.overlay->move({}, {{"a", {QRectF(200, 240, 100, 14), QRectF(200, 256, 40, 14)}}});
    at({220, 262});
    EXPECT_EQ(h.state().markHoverID(), "a");
    h.overlay->remove("a");
    at({5, 5});
    at({220, 262});
    EXPECT_EQ(h.state().markHoverID(), std::nullopt) << "removed";
    at({250, 307});
    EXPECT_EQ(h.state().markHoverID(), "b") << "the other mark keeps its zone";
}

TEST_F(InSituPointerTest, AFaintMarkIsNeitherHoveredNorSwept) {
    listWindows();
    for (const auto& [level, counts] :
         std::vector<std::pair<double, bool>>{{0.05, false}, {0.06, true}}) {
        h.state().setLevels({{"a", level}, {"b", 1}});
        at({5, 5});
        at({250, 207});
        EXPECT_EQ(h.state().markHoverID() == std::optional<std::string>("a"), counts) << level;
    }
}

TEST_F(InSituPointerTest, TheWindowListIsReadOnlyOnEnteringAMark) {
    listWindows();
    at({250, 207});
    at({260, 207});
    at({270, 207});
    EXPECT_EQ(h.overlay->windowReads(), 1);
    EXPECT_EQ(h.state().markHoverID(), "a");
    // A window of another app comes over the mark: the hovered mark stays while in its zone...
    listWindows(platform::ax::Rect{150, 150, 300, 200});
    at({280, 207});
    EXPECT_EQ(h.state().markHoverID(), "a");
    // ...but entering a mark under it hovers nothing.
    at({5, 5});
    EXPECT_EQ(h.state().markHoverID(), std::nullopt);
    at({250, 207});
    EXPECT_EQ(h.state().markHoverID(), std::nullopt);
    EXPECT_EQ(h.overlay->windowReads(), 2);
}

TEST(InSituPointerNoNumber, WithoutAWindowNumberTheListIsNeverRead) {
    InSituHarness h(false);
    h.marks.setIsOn(false);
    h.justInTime.setAsked(true);
    h.overlay->begin(h.target);
    h.markInModel({"a"});
    h.overlay->place("a", {QRectF(200, 200, 100, 14)});
    h.pointer = {250, 207};
    h.overlay->pointerStep();
    EXPECT_EQ(h.state().markHoverID(), "a");
    EXPECT_EQ(h.overlay->windowReads(), 0);
}

TEST_F(InSituPointerTest, AStrokeAtTheSwipeSpeedSweepsBothMarksInOneDismissal) {
    listWindows();
    // 1000 points a second, straight down across both marks.
    at({250, 150});
    after(0.02, {250, 170});
    after(0.02, {250, 190});
    after(0.02, {250, 210});
    after(0.02, {250, 230});
    EXPECT_EQ(h.state().dismissing(), (std::set<std::string>{"a"}));
    after(0.02, {250, 250});
    after(0.02, {250, 270});
    after(0.02, {250, 290});
    after(0.02, {250, 310});
    EXPECT_EQ(h.state().dismissing(), (std::set<std::string>{"a", "b"}));
    EXPECT_EQ(h.recorded("ui_action").size(), 2u);
}

TEST_F(InSituPointerTest, OneFastJumpAcrossTwoMarksIsOneDismissalWithBothIds) {
    listWindows();
    h.marks.setFadeOut(0.05);
    at({250, 150});
    after(0.02, {250, 170});
    // 160 points in 0.02 s, across both marks (crossed points every 3 to 4.5 pt).
    after(0.02, {250, 330});
    EXPECT_EQ(h.state().dismissing(), (std::set<std::string>{"a", "b"}));
    const auto events = h.recorded("ui_action");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].at("count").as_int64(), 2);
    // After the fade (at least 0.15 s) each is minimised through the act.
    h.timers->advance(milliseconds(160));
    ASSERT_EQ(h.acts.size(), 2u);
    EXPECT_EQ(h.acts[0].second, JustInTimeAction::minimize());
}

TEST_F(InSituPointerTest, ASlowStrokeOrSwipeAwayOffRemovesNothing) {
    listWindows();
    at({250, 150});
    for (int i = 1; i <= 20; ++i) {
        after(0.02, {250, 150 + 8.0 * i}); // 400 points a second
    }
    EXPECT_TRUE(h.state().dismissing().empty());
    h.marks.setIsOn(false);
    at({250, 150});
    after(0.02, {250, 330});
    EXPECT_TRUE(h.state().dismissing().empty());
    EXPECT_TRUE(h.overlay->swipeMeter().trail().empty()) << "off: the trail is emptied";
}

TEST_F(InSituPointerTest, DismissWaitsForTheFadeAndSkipsWhatLeft) {
    struct Case {
        double fadeOut;
        int waitMs;
    };
    for (const auto& c : {Case{0.05, 150}, Case{0.4, 400}}) {
        h.acts.clear();
        h.state().setDismissing({});
        h.marks.setFadeOut(c.fadeOut);
        h.overlay->dismiss({"a"});
        h.timers->advance(milliseconds(c.waitMs - 1));
        EXPECT_TRUE(h.acts.empty()) << c.fadeOut;
        h.timers->advance(milliseconds(1));
        EXPECT_EQ(h.acts.size(), 1u) << c.fadeOut;
    }
    // Already dismissing, or empty: nothing at all.
    const auto before = h.recorded("ui_action").size();
    h.overlay->dismiss({"a"});
    h.overlay->dismiss({});
    EXPECT_EQ(h.recorded("ui_action").size(), before);
    // An id that left `dismissing` before the delay is not minimised.
    h.acts.clear();
    h.overlay->dismiss({"b"});
    h.state().setDismissing({});
    h.timers->advance(milliseconds(500));
    EXPECT_TRUE(h.acts.empty());
}

TEST_F(InSituPointerTest, ChoosingRecordsTheActionAndIgnoresACardOnItsWay) {
    const auto s = suggestion("a");
    h.overlay->choose(s, JustInTimeAction::run(std::string("say \"hi\"\nthen")));
    h.overlay->choose(s, JustInTimeAction::run());
    h.overlay->choose(s, JustInTimeAction::close());
    const auto events = h.recorded("ui_action");
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].at("action").as_string(),
              "run(instructions: Optional(\"say \\\"hi\\\"\\nthen\"))");
    EXPECT_EQ(events[1].at("action").as_string(), "run(instructions: nil)");
    EXPECT_EQ(events[2].at("action").as_string(), "close");
    EXPECT_EQ(events[2].at("controlId").as_string(), "JustInTime.inSitu.choose");
    EXPECT_EQ(h.acts.size(), 3u);
}

TEST_F(InSituPointerTest, TheCardGrowsAwayFromTheScreenEdges) {
    // Display 1 is 1000 x 800, visible from y 30 to 800.
    struct Case {
        double zoom = 1;
        QRectF line;
        QPointF pointer;
        bool growsLeft = false;
        bool growsUp = false;
        QPointF corner;
    };
    const Case cases[] = {
        {1, QRectF(200, 200, 100, 14), {250, 207}, false, false, {234, 218}},
        // Near the right edge: the card stands to the left of the pointer.
        {1, QRectF(800, 200, 100, 14), {850, 207}, true, false, {866, 218}},
        // Near the bottom: the card stands on the line.
        {1, QRectF(200, 600, 100, 14), {250, 607}, false, true, {234, 596}},
        // Home zoom 1.5 (cards 1.25): 432.5 to the right, 420 below.
        {1.25, QRectF(560, 200, 100, 14), {584, 207}, true, false, {600, 218}},
        {1.25, QRectF(560, 200, 100, 14), {583, 207}, false, false, {567, 218}},
        // 420 below at 1.25: hang 380 + 420 = 800 still fits, 381 does not.
        {1.25, QRectF(200, 362, 100, 14), {250, 370}, false, false, {234, 380}},
        {1.25, QRectF(200, 363, 100, 14), {250, 370}, false, true, {234, 359}},
    };
    // A window as large as the display, so that every line lies inside it.
    auto wide = h.target;
    wide.frame = {0, 0, 1000, 800};
    h.overlay->setTarget(wide);
    for (const auto& c : cases) {
        h.cardZoom = c.zoom;
        h.overlay->place("a", {c.line});
        h.pointer = c.pointer;
        h.state().setMarkHoverID("a");
        const auto o = h.overlay->opening("a");
        ASSERT_TRUE(o);
        EXPECT_EQ(o->growsLeft, c.growsLeft) << c.pointer.x() << "," << c.pointer.y();
        EXPECT_EQ(o->growsUp, c.growsUp) << c.pointer.x() << "," << c.pointer.y();
        EXPECT_EQ(o->corner, c.corner) << c.pointer.x() << "," << c.pointer.y();
    }
    EXPECT_FALSE(h.overlay->opening("missing"));
}

class InSituNoteTest : public InSituPointerTest {
protected:
    InSituNoteTest()
        : a(*h.overlay, "a")
        , b(*h.overlay, "b") {
        a.shown();
        b.shown();
    }
    InSituNoteModel a;
    InSituNoteModel b;
};

TEST_F(InSituNoteTest, HoveringTheMarkOpensTheCardOnceAndLeavingClosesIt) {
    h.state().setMarkHoverID("a");
    EXPECT_TRUE(a.isOpen());
    EXPECT_EQ(h.recorded("just_in_time_opened").size(), 1u);
    a.setOpen(true);
    EXPECT_EQ(h.recorded("just_in_time_opened").size(), 1u) << "reopening captures nothing";
    // Leaving the mark while the pointer is on the card keeps it open.
    a.hovered(true);
    h.state().setMarkHoverID(std::nullopt);
    EXPECT_TRUE(a.isOpen());
    a.hovered(false);
    EXPECT_FALSE(a.isOpen());
    EXPECT_EQ(h.overlay->openOverlayID(), std::nullopt);
}

TEST_F(InSituNoteTest, ACardThePointerMovedOntoFromItsMarkWaitsForThePointersEnter) {
    // The pointer's motion reaches the overlay on its own connection, the card's enter on Qt's:
    // the hover of the mark can end while the pointer is already on the card, before its enter.
    const auto note = h.overlay->notes().find("a");
    ASSERT_NE(note, h.overlay->notes().end());
    struct Case {
        const char* what = "";
        std::optional<QPointF> pointer; // none: on the open card
        bool enters = false;
        bool openAtOnce = false;
        bool openAfterWait = false;
    };
    const Case cases[] = {
        {"onto the card, its enter comes", std::nullopt, true, true, true},
        {"onto the card under another window: no enter", std::nullopt, false, true, false},
        {"away from mark and card", QPointF(900, 700), false, false, false},
    };
    for (const auto& c : cases) {
        h.pointer = QPointF(250, 207);
        h.state().setMarkHoverID("a");
        ASSERT_TRUE(a.isOpen()) << c.what;
        ASSERT_TRUE(note->second->isVisible()) << c.what;
        h.pointer = c.pointer.value_or(note->second->frame().center());
        h.state().setMarkHoverID(std::nullopt);
        EXPECT_EQ(a.isOpen(), c.openAtOnce) << c.what;
        if (c.enters) {
            a.hovered(true);
        }
        h.timers->advance(InSituNoteModel::closeWait);
        EXPECT_EQ(a.isOpen(), c.openAfterWait) << c.what;
        if (c.enters) {
            a.hovered(false);
        }
        a.setOpen(false);
    }
}

TEST_F(InSituNoteTest, TypedInstructionsKeepTheCardOpen) {
    a.setOpen(true);
    a.draft()->setText("shorter");
    a.close();
    EXPECT_TRUE(a.isOpen());
    b.setOpen(true);
    EXPECT_TRUE(a.isOpen()) << "a card with instructions keeps the opening";
    EXPECT_FALSE(b.isOpen());
    // Only spaces and line breaks run without instructions.
    a.draft()->setText("  \n ");
    a.run(a.draft()->text());
    ASSERT_EQ(h.acts.size(), 1u);
    EXPECT_EQ(h.acts[0].second, JustInTimeAction::run());
    const auto card = h.recorded("ui_action");
    ASSERT_FALSE(card.empty());
    EXPECT_EQ(card.front().at("controlId").as_string(), "JustInTime.inSitu.card_action");
}

TEST_F(InSituNoteTest, ANoteWithoutLinesClosesOnlyIfThePointerStaysAway) {
    contracts::JustInTimeSuggestion s = suggestion("p", "Page");
    h.overlay->pageHover(s, QRectF(400, 400, 80, 26), InSituPagePointer::mark);
    InSituNoteModel p(*h.overlay, "p");
    p.shown();
    EXPECT_TRUE(p.isOpen());
    h.state().setPageHoverID(std::nullopt);
    EXPECT_TRUE(p.isOpen()) << "waits 0.15 s";
    p.hovered(true);
    h.timers->advance(milliseconds(150));
    EXPECT_TRUE(p.isOpen()) << "the pointer reached the card";
}

TEST_F(InSituNoteTest, TheCollapsedNoteIsNeverAnEmptyButton) {
    auto s = suggestion("e", "");
    s.title = "";
    h.justInTime.mark({{suggestion("a", "Note a"), "anchor-a", false},
                       {suggestion("b", "Note b"), "anchor-b", false},
                       {s, "anchor-e", false}},
                      markedNumber);
    h.overlay->place("e", {QRectF(200, 400, 100, 14)});
    InSituNoteModel e(*h.overlay, "e");
    EXPECT_FALSE(e.accessibleName().isEmpty());
    EXPECT_EQ(a.accessibleName(), "Note a");
    EXPECT_EQ(a.note(), "NOTE A");
}

// A note's view re-reads what it shows at every notice, and every move of the marks lays them
// out: a layout tells each note only of a change in what it shows (its label, title, message or
// item) or in its opacity, which comes through the next layout as before.
TEST_F(InSituNoteTest, ALayoutTellsANoteOnlyWhatItShowsDifferently) {
    std::map<std::string, int> told;
    for (auto* note : {&a, &b}) {
        QObject::connect(note, &InSituNoteModel::itemChanged,
                         [&told, note] { ++told[note->id() + " item"]; });
        QObject::connect(note, &InSituNoteModel::opacityChanged,
                         [&told, note] { ++told[note->id() + " opacity"]; });
    }
    const auto relabel = [this](const std::string& label) {
        h.justInTime.mark({{suggestion("a", label), "anchor-a", false},
                           {suggestion("b", "Note b"), "anchor-b", false}},
                          markedNumber);
        h.overlay->update();
    };
    struct Step {
        const char* what;
        std::function<void()> change;
        std::map<std::string, int> told;
    };
    const std::vector<Step> steps{
        {"both marks moved",
         [&] {
             h.overlay->move({{"a", {5, 3}}, {"b", {5, 3}}});
         },
         {}},
        {"laid out again unchanged", [&] { h.overlay->update(); }, {}},
        {"a relabelled", [&] { relabel("Other a"); }, {{"a item", 1}}},
        {"the note mode changed, then a move",
         [&] {
             h.marks.setNoteMode(InSituNoteMode::onHover);
             h.overlay->move({{"a", {1, 0}}});
         },
         {{"a opacity", 1}, {"b opacity", 1}}},
        {"a's mark removed", [&] { h.overlay->remove("a"); }, {{"a item", 1}}},
        {"a placed again",
         [&] { h.overlay->place("a", {QRectF(200, 200, 100, 14)}); },
         {{"a item", 1}}},
    };
    for (const auto& step : steps) {
        told.clear();
        step.change();
        std::erase_if(told, [](const auto& entry) { return entry.second == 0; });
        EXPECT_EQ(told, step.told) << step.what;
    }
    EXPECT_EQ(a.note(), "OTHER A");
    EXPECT_TRUE(a.hasItem());
    EXPECT_EQ(a.targetOpacity(), 0) << "a note shown on hover only";
}

TEST_F(InSituNoteTest, HiddenAndStartedNotesAreInvisibleAndTheOpenOneWhole) {
    h.state().setLevels({{"a", 0.3}, {"b", 1}});
    h.marks.setNoteMode(InSituNoteMode::withMark);
    const double resting = a.targetOpacity();
    a.setOpen(true);
    EXPECT_EQ(a.targetOpacity(), 1);
    EXPECT_GE(1, resting);
    h.state().setHidden(true);
    EXPECT_EQ(a.targetOpacity(), 0);
}

TEST_F(InSituPointerTest, TheCanvasWaitsForAHighlightersTintAndDrawsOnOnce) {
    h.marks.setStyle(InSituMarkStyle::highlighter);
    h.marks.setDrawOn(InSituDrawOn::arrival);
    h.marks.setDrawDuration(0.4);
    double now = 0;
    InSituCanvasLayers canvas;
    canvas.setClock([&] { return now; });
    canvas.setJustInTime(&h.justInTime);
    canvas.setState(&h.state());
    EXPECT_TRUE(canvas.keptIDs().empty()) << "no tint yet";
    h.overlay->setTints({{"a", InSituTint::fallback()}});
    EXPECT_EQ(canvas.keptIDs(), (std::vector<std::string>{"a"}));
    ASSERT_TRUE(canvas.mark("a"));
    EXPECT_EQ(canvas.mark("a")->progress.duration, 0.4);
    EXPECT_TRUE(canvas.animating());
    EXPECT_TRUE(h.state().drawn().count("a"));
    now = 0.5;
    canvas.step();
    EXPECT_FALSE(canvas.animating()) << "nothing runs at rest";
    // The run starts: the mark fades out over 0.2 s.
    h.justInTime.setAcceptingID("a");
    EXPECT_EQ(canvas.mark("a")->accepting.to, 0);
    EXPECT_EQ(canvas.mark("a")->accepting.duration, 0.2);
}

TEST_F(InSituPointerTest, AGlowShowsFromTheFrameAfterItsPictureIsMadeOncePerSize) {
    h.marks.setStyle(InSituMarkStyle::glow);
    h.marks.setDrawOn(InSituDrawOn::never);
    // A third mark of the first one's size: the two share one picture.
    h.markInModel({"a", "b", "c"});
    h.overlay->place("c", {QRectF(200, 400, 100, 14)});
    h.overlay->place("b", {QRectF(200, 300, 160, 14)});
    h.state().setLevels({{"a", 1}, {"b", 1}, {"c", 1}});
    InSituCanvasLayers canvas;
    canvas.setClock([] { return 10.0; });
    canvas.setState(&h.state());
    canvas.setSize(QSizeF(1000, 800));
    QImage image(1000, 800, QImage::Format_ARGB32_Premultiplied);
    const auto paint = [&] {
        image.fill(Qt::transparent);
        QPainter p(&image);
        canvas.paint(&p);
    };
    const auto shows = [&](const std::vector<QRectF>& lines) {
        return qAlpha(image.pixel(unionOf(lines).center().toPoint())) > 0;
    };
    paint();
    EXPECT_EQ(canvas.cachedGlows(), 2u) << "one picture a size, begun at once";
    QThreadPool::globalInstance()->waitForDone();
    paint();
    const std::vector<QRectF> a{QRectF(200, 200, 100, 14)};
    const std::vector<QRectF> b{QRectF(200, 300, 160, 14)};
    const std::vector<QRectF> c{QRectF(200, 400, 100, 14)};
    EXPECT_TRUE(shows(a) && shows(b) && shows(c));
    // Each is the picture of its size, as made on the GUI thread.
    const QRectF region = drawing::glowRegion(b, h.marks.glowX(), h.marks.glowY());
    const QImage picture = InSituCanvasLayers::glowPicture(h.marks, region, false);
    const QPointF corner = region.center() - QPointF(picture.width() / 2.0, picture.height() / 2.0);
    QImage expected(image.size(), QImage::Format_ARGB32_Premultiplied);
    expected.fill(Qt::transparent);
    {
        QPainter p(&expected);
        p.setRenderHint(QPainter::Antialiasing);
        p.setOpacity(
            drawing::look({InSituMarkStyle::glow, 1, false, false}, drawing::lookSettings(h.marks))
                .opacity);
        p.drawImage(corner, picture);
    }
    const QRect around = QRectF(corner, picture.size()).toAlignedRect();
    EXPECT_EQ(image.copy(around), expected.copy(around));
    // A change of the glow's look makes the pictures anew; a size that no mark has any more goes.
    h.marks.setGlowBlur(3);
    EXPECT_EQ(canvas.cachedGlows(), 0u);
    h.overlay->remove("b");
    paint();
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_EQ(canvas.cachedGlows(), 1u);
}

TEST_F(InSituPointerTest, DrawOnAtRevealWaitsForALevelAboveTheFaintest) {
    h.marks.setStyle(InSituMarkStyle::underline);
    h.marks.setDrawOn(InSituDrawOn::reveal);
    h.state().setLevels({{"a", 0.05}, {"b", 0.06}});
    double now = 0;
    InSituCanvasLayers canvas;
    canvas.setClock([&] { return now; });
    canvas.setState(&h.state());
    EXPECT_EQ(canvas.mark("a")->progress.to, 0);
    EXPECT_EQ(canvas.mark("b")->progress.to, 1);
    // Revealed from 0.05 to 1: draws on, and fades in over fadeIn; back down over fadeOut.
    h.marks.setFadeIn(0.3);
    h.marks.setFadeOut(0.6);
    h.state().setLevels({{"a", 1}, {"b", 0.06}});
    EXPECT_EQ(canvas.mark("a")->progress.to, 1);
    EXPECT_EQ(canvas.mark("a")->level.duration, 0.3);
    h.state().setLevels({{"a", 0.3}, {"b", 0.06}});
    EXPECT_EQ(canvas.mark("a")->level.duration, 0.6);
    // With reduced motion a new mark shows whole at once and counts as drawn.
    InSituCanvasLayers still;
    still.setReduceMotion(true);
    h.state().drawn().clear();
    still.setState(&h.state());
    EXPECT_EQ(still.mark("b")->progress.from, 1);
    EXPECT_TRUE(h.state().drawn().count("b"));
}

TEST_F(InSituPointerTest, TintsComeFromOnePictureAndAFailedReadIsRetried) {
    QCoreApplication::processEvents();
    ASSERT_TRUE(QTest::qWaitFor([&] { return h.state().tints().size() == 2; }, 5000));
    EXPECT_EQ(h.captures.load(), 1) << "one picture for the marks of one pass";
    EXPECT_EQ(h.state().tints().at("a"), InSituTint::fallback()) << "no picture: the neutral tint";
    QImage white(600, 400, QImage::Format_RGBA8888);
    white.fill(Qt::white);
    h.picture = white;
    h.overlay->place("b", {QRectF(200, 300, 100, 14)});
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !(h.state().tints().at("a") == InSituTint::fallback()); }, 5000));
    EXPECT_EQ(h.captures.load(), 2);
    EXPECT_NEAR(h.state().tints().at("a").alpha, 0.29804, 1e-5);
}

} // namespace
} // namespace torvane::insitu::testing

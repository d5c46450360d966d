// The overlay of one marked window, offscreen over simulated desktop pieces: where notes go
// beside their marks, how layout pushes overlapping notes down and leaves out what it cannot
// draw, the canvases per display and the note panels per item, the stacking of the panels just
// above the marked window and when they hide, the window watch on a hand-driven clock, the
// mouse-moved monitor, and what `end` clears and keeps.

#include "Torvane/insitu/overlay/InSituCanvasLayers.h"
#include "Torvane/insitu/overlay/InSituNoteSize.h"
#include "Torvane/overlays/dock/DockHop.h"
#include "tests/Torvane/insitu/InSituHarness.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <set>

using namespace torvane;
using namespace torvane::insitu;
using namespace torvane::insitu::testing;
using platform::windows::SimulatedOverlayWindows;

namespace {

// Rounded, so that a failing table reads plainly.
std::string text(const QRectF& r) {
    return QString("%1,%2 %3x%4")
        .arg(r.x())
        .arg(r.y())
        .arg(r.width())
        .arg(r.height())
        .toStdString();
}

// A screen 1000 wide and 800 high whose visible frame starts 30 below its top.
const std::vector<DisplayScreen> oneScreen{
    display(1, {0, 0, 1000, 800}, platform::ax::Rect{0, 30, 1000, 770})};

} // namespace

TEST(InSituGeometry, ANoteGoesRightOfItsMarkElseLeftElseBelow) {
    struct Case {
        const char* what;
        std::vector<DisplayScreen> screens;
        QSizeF size;
        QRectF mark;
        std::string frame;
    };
    const auto narrow = std::vector<DisplayScreen>{display(1, {0, 0, 300, 800})};
    const Case cases[] = {
        {"right of the mark", oneScreen, {100, 26}, {100, 200, 80, 20}, "194,197 100x26"},
        {"near the right edge it goes left",
         oneScreen,
         {100, 26},
         {850, 200, 80, 20},
         "736,197 100x26"},
        {"near both edges of a narrow screen, 8 below",
         narrow,
         {100, 26},
         {50, 200, 180, 20},
         "50,228 100x26"},
        {"a left candidate 3 past the edge is taken and clamped",
         oneScreen,
         {100, 26},
         {111, 300, 890, 20},
         "4,297 100x26"},
        {"too tall for any: the right one, clamped inside",
         oneScreen,
         {100, 790},
         {100, 300, 80, 20},
         "194,6 100x790"},
        {"no display: never clamped", {}, {100, 26}, {-500, -500, 80, 20}, "-406,-503 100x26"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto main = c.screens.empty() ? std::nullopt : std::optional(c.screens.front());
        EXPECT_EQ(text(InSituOverlay::noteFrame(c.size, c.mark, c.screens, main)), c.frame);
    }
    EXPECT_EQ(text(InSituOverlay::markBounds({10, 20, 30, 10})), "7,19 36x12");
}

TEST(InSituGeometry, TheDisplayOfARectangleIsTheOneHoldingItsCentreElseTheMainOne) {
    const std::vector<DisplayScreen> two{display(1, {0, 0, 1000, 800}),
                                         display(2, {1000, 0, 800, 600})};
    EXPECT_EQ(InSituOverlay::screen({990, 10, 20, 10}, two, two[0])->displayNumber, 2u);
    EXPECT_EQ(InSituOverlay::screen({980, 10, 20, 10}, two, two[0])->displayNumber, 1u);
    EXPECT_EQ(InSituOverlay::screen({5000, 10, 20, 10}, two, two[1])->displayNumber, 2u);
    EXPECT_FALSE(InSituOverlay::screen({5000, 10, 20, 10}, {}, std::nullopt));
    EXPECT_EQ(text(InSituOverlay::visibleFrame({0, 0, 1, 1}, {}, std::nullopt)),
              "-100000,-100000 200000x200000");
}

TEST(InSituGeometry, TheWindowServerAnswersForTheMarkedWindowAlone) {
    InSituHarness h;
    EXPECT_TRUE(h.overlay->isOnScreen(markedNumber));
    EXPECT_EQ(text(*h.overlay->frame(markedNumber)), "100,100 600x400");
    h.setWindow({100, 100, 600, 400}, false);
    EXPECT_FALSE(h.overlay->isOnScreen(markedNumber));
    // Shown, but on another desktop.
    h.setWindow({100, 100, 600, 400});
    h.windows.desktop = 0;
    h.windows.windowDesktops[markedNumber] = 1;
    EXPECT_FALSE(h.overlay->isOnScreen(markedNumber));
    EXPECT_FALSE(h.overlay->isOnScreen(5));
    EXPECT_FALSE(h.overlay->frame(5));
}

class InSituOverlayTest : public ::testing::Test {
protected:
    InSituOverlayTest() {
        h.windows.stacking = {10, markedNumber, 12};
        h.justInTime.onShowsChanged = [this] { h.overlay->showsChanged(); };
    }
    // Marks the window with an Ask open, so that every mark shows at once.
    void beginAsked() {
        h.justInTime.setAsked(true);
        h.overlay->begin(h.target);
    }
    InSituHarness h;
};

TEST_F(InSituOverlayTest, OverlappingNotesGoBelowTheOneAboveInTheOrderOfTheirMarks) {
    beginAsked();
    h.markInModel({"c", "a", "b", "d"});
    // Three marks on neighbouring lines, listed out of order, and one below them.
    h.overlay->place("c", {QRectF(200, 240, 100, 14)});
    h.overlay->place("a", {QRectF(200, 200, 100, 14)});
    h.overlay->place("b", {QRectF(200, 220, 100, 14)});
    h.overlay->place("d", {QRectF(200, 400, 100, 14)});
    EXPECT_EQ(h.itemIDs(), (std::vector<std::string>{"a", "b", "c", "d"}));
    // "Note a" is 6 characters: 76 wide, right of the mark 14 away.
    EXPECT_EQ(text(h.item("a")->noteFrame), "317,194 76x26");
    EXPECT_EQ(text(h.item("b")->noteFrame), "317,226 76x26");
    EXPECT_EQ(text(h.item("c")->noteFrame), "317,258 76x26");
    EXPECT_EQ(text(h.item("d")->noteFrame), "317,394 76x26");
    EXPECT_EQ(h.item("a")->note, "Note a");
}

TEST_F(InSituOverlayTest, MarksWithTheSameTopKeepTheModelsOrder) {
    beginAsked();
    h.markInModel({"y", "x"});
    h.overlay->place("x", {QRectF(200, 200, 100, 14)});
    h.overlay->place("y", {QRectF(200, 200, 100, 14)});
    EXPECT_EQ(h.itemIDs(), (std::vector<std::string>{"y", "x"}));
    EXPECT_LT(h.item("y")->noteFrame.top(), h.item("x")->noteFrame.top());
}

TEST_F(InSituOverlayTest, WhatCannotBeDrawnHasNoItemAndItsNoteIsRetired) {
    beginAsked();
    h.markInModel({"in", "out", "covered", "page", "empty"}, {"page"});
    h.overlay->place("in", {QRectF(200, 200, 100, 14)});
    h.overlay->place("covered", {QRectF(200, 300, 100, 14)});
    h.overlay->place("page", {QRectF(200, 350, 100, 14)});
    h.overlay->place("empty", {});
    EXPECT_EQ(h.itemIDs(), (std::vector<std::string>{"in", "covered"}));
    EXPECT_EQ(h.overlay->notes().size(), 2u);
    // Centred outside the marked window (100,100 600x400), or covered.
    h.overlay->place("out", {QRectF(650, 480, 100, 14)});
    h.overlay->setCovered({"covered"});
    EXPECT_EQ(h.itemIDs(), (std::vector<std::string>{"in"}));
    EXPECT_EQ(h.overlay->notes().size(), 1u);
    EXPECT_TRUE(h.overlay->notes().count("in"));
}

// Without a compositor the canvas shows only where it is cut open: each style draws elsewhere
// (under the words, beside them, in the margin), so that a change of style that kept the last cut
// would draw the new marks where nothing shows and leave the old cut showing the canvas's ground.
TEST_F(InSituOverlayTest, WithoutACompositorTheCanvasIsCutAgainForWhatANewStyleDraws) {
    h.windows.compositor = false;
    beginAsked();
    h.markInModel({"a"});
    const QRectF line(200, 200, 100, 14);
    h.overlay->place("a", {line});
    ASSERT_EQ(h.overlay->canvases().size(), 1u);
    auto& canvas = *h.overlay->canvases().begin()->second;
    ASSERT_TRUE(canvas.isVisible());
    for (const auto style : {InSituMarkStyle::dot, InSituMarkStyle::marginBar,
                             InSituMarkStyle::squiggle, InSituMarkStyle::underline}) {
        h.marks.setAskedStyle(style);
        QRegion want;
        for (const auto& area : InSituCanvasLayers::solidArea(style, {line}, h.marks.gap(), 1)) {
            want += area.translated(-canvas.frame().topLeft()).toAlignedRect();
        }
        EXPECT_EQ(canvas.mask(), want) << rawValue(style);
    }
    h.marks.setGap(4);
    QRegion want;
    for (const auto& area :
         InSituCanvasLayers::solidArea(InSituMarkStyle::underline, {line}, 4, 1)) {
        want += area.translated(-canvas.frame().topLeft()).toAlignedRect();
    }
    EXPECT_EQ(canvas.mask(), want) << "a wider gap";
}

TEST_F(InSituOverlayTest, ACanvasPerDisplayRetiredWithTheLastMarkOnIt) {
    beginAsked();
    h.target.frame = {0, 0, 1800, 800};
    h.overlay->begin(h.target);
    h.markInModel({"left", "right"});
    h.overlay->place("left", {QRectF(200, 200, 100, 14)});
    h.overlay->place("right", {QRectF(1200, 200, 100, 14)});
    ASSERT_EQ(h.overlay->canvases().size(), 2u);
    EXPECT_EQ(h.overlay->canvases().at(2)->frame(), QRectF(1000, 0, 800, 600));
    QPointer<InSituPanel> second = h.overlay->canvases().at(2).get();
    h.overlay->move({{"right", QPointF(-900, 0)}});
    EXPECT_EQ(h.overlay->canvases().size(), 1u);
    ASSERT_TRUE(second);
    EXPECT_FALSE(second->isVisible()) << "a retired canvas leaves the screen at once";
    InSituHarness::settle();
    EXPECT_FALSE(second) << "and is closed on a later turn";
}

// A pass over another window ends the marking and begins the next in one turn: the canvas the end
// retired is moved to the new marks (its content made again only on another display) rather
// than closed while a new one is made. An end alone keeps nothing, and a canvas taken over but
// not used goes with the next end.
TEST_F(InSituOverlayTest, ABeginRightAfterAnEndMovesItsCanvasAndAnEndAloneClosesIt) {
    std::vector<QPointF> origins;
    h.overlay->setViews(
        [&](InSituPanel&, QPointF origin) {
            origins.push_back(origin);
            return new QQuickItem;
        },
        nullptr);
    beginAsked();
    h.markInModel({"a"});
    h.overlay->place("a", {QRectF(200, 200, 100, 14)});
    ASSERT_EQ(h.overlay->canvases().size(), 1u);
    QPointer<InSituPanel> canvas = h.overlay->canvases().at(1).get();
    QPointer<QQuickItem> view = canvas->view();

    h.overlay->end();
    h.overlay->begin(h.target);
    InSituHarness::settle();
    ASSERT_TRUE(canvas) << "taken over by the new marking";
    EXPECT_FALSE(canvas->isVisible());
    EXPECT_EQ(h.overlay->spareCanvasCount(), 1u);
    EXPECT_TRUE(h.overlay->canvases().empty());
    h.markInModel({"b"});
    h.overlay->place("b", {QRectF(300, 260, 100, 14)});
    ASSERT_EQ(h.overlay->canvases().size(), 1u);
    EXPECT_EQ(h.overlay->canvases().at(1).get(), canvas.data());
    EXPECT_TRUE(canvas->isVisible());
    EXPECT_EQ(canvas->frame(), QRectF(0, 0, 1000, 800));
    EXPECT_EQ(canvas->view(), view.data()) << "the same display keeps its content";
    EXPECT_EQ(h.overlay->spareCanvasCount(), 0u);

    // On the other display the same window gets content made for that display's corner.
    h.overlay->end();
    h.target.frame = {1100, 100, 600, 400};
    h.overlay->begin(h.target);
    h.markInModel({"c"});
    h.overlay->place("c", {QRectF(1200, 200, 100, 14)});
    ASSERT_EQ(h.overlay->canvases().count(2), 1u);
    EXPECT_EQ(h.overlay->canvases().at(2).get(), canvas.data());
    EXPECT_EQ(canvas->frame(), QRectF(1000, 0, 800, 600));
    EXPECT_NE(canvas->view(), nullptr);
    EXPECT_NE(canvas->view(), view.data());
    EXPECT_EQ(origins, (std::vector<QPointF>{QPointF(0, 0), QPointF(1000, 0)}));
    InSituHarness::settle();
    EXPECT_FALSE(view) << "the content of the first display is let go";

    // Taken over but not used, it goes with the next end; after an end alone nothing stays.
    h.overlay->end();
    h.overlay->begin(h.target);
    EXPECT_EQ(h.overlay->spareCanvasCount(), 1u);
    h.overlay->end();
    EXPECT_EQ(h.overlay->spareCanvasCount(), 0u);
    InSituHarness::settle();
    EXPECT_FALSE(canvas) << "closed on a later turn";
}

TEST_F(InSituOverlayTest, AnOpenCardNearTheRightEdgeEndsFourInsideTheVisibleFrame) {
    beginAsked();
    h.markInModel({"a"});
    h.overlay->place("a", {QRectF(200, 200, 100, 14)});
    h.overlay->setOpening("a", InSituOverlay::Opening{QPointF(900, 300), false, false});
    h.overlay->placeNote(*h.item("a"), QSizeF(340, 200));
    EXPECT_EQ(text(h.overlay->notes().at("a")->frame()), "656,300 340x200");
    // Growing up from near the top, the top edge stays in view.
    h.overlay->setOpening("a", InSituOverlay::Opening{QPointF(100, 100), true, true});
    h.overlay->placeNote(*h.item("a"), QSizeF(340, 200));
    EXPECT_EQ(text(h.overlay->notes().at("a")->frame()), "4,34 340x200");
    // Without an opening the panel's top sits at the note's top, at the size it has.
    h.overlay->setOpening("a", std::nullopt);
    h.overlay->placeNote(*h.item("a"));
    EXPECT_EQ(text(h.overlay->notes().at("a")->frame()), "317,194 340x200");
}

TEST_F(InSituOverlayTest, PanelsStackDirectlyAboveTheMarkedWindowTheOpenNoteTopmost) {
    beginAsked();
    h.markInModel({"a", "b"});
    h.overlay->place("a", {QRectF(200, 200, 100, 14)});
    h.overlay->place("b", {QRectF(200, 300, 100, 14)});
    h.overlay->setOpenOverlayID(std::string("a"));
    h.windows.calls.clear();
    h.overlay->restack();
    const auto canvas = std::uint32_t(h.overlay->canvases().at(1)->winId());
    const auto a = std::uint32_t(h.overlay->notes().at("a")->winId());
    const auto b = std::uint32_t(h.overlay->notes().at("b")->winId());
    EXPECT_EQ(h.windows.calls,
              (std::vector<SimulatedOverlayWindows::Call>{{"orderAbove", canvas, markedNumber},
                                                          {"orderAbove", b, canvas},
                                                          {"orderAbove", a, b}}));
    EXPECT_EQ(h.windows.stacking, (std::vector<std::uint32_t>{10, markedNumber, canvas, b, a, 12}));
    EXPECT_EQ(h.shownPanels(), 3);
}

// Each window shown waits on the display server: a pass of many notes shows a few each turn of
// the loop, each in its place in the stack, and a hiding before the rest showed keeps them off.
TEST_F(InSituOverlayTest, ManyNotesShowAFewATurnEachInItsPlaceUnlessHiddenFirst) {
    // The marked window alone: the simulated panels' numbers run into the other windows'.
    h.windows.stacking = {markedNumber};
    std::vector<std::string> ids(20);
    for (std::size_t i = 0; i < ids.size(); ++i) {
        ids[i] = "n" + std::to_string(i);
    }
    const auto markAll = [&] {
        beginAsked();
        h.markInModel(ids);
        for (std::size_t i = 0; i < ids.size(); ++i) {
            h.overlay->place(ids[i], {QRectF(200, 110 + 15 * double(i), 100, 14)});
        }
    };
    markAll();
    const int all = 21; // the canvas and the notes
    ASSERT_EQ(int(h.overlay->stack().size()), all);
    EXPECT_EQ(h.shownPanels(), 8);
    for (int turns = 0; h.overlay->hasPanelsToShow() && turns < all; ++turns) {
        const int before = h.shownPanels();
        QCoreApplication::processEvents();
        EXPECT_LE(h.shownPanels() - before, 8);
    }
    EXPECT_EQ(h.shownPanels(), all);
    std::vector<std::uint32_t> stacked{markedNumber};
    for (const auto* panel : h.overlay->stack()) {
        stacked.push_back(std::uint32_t(panel->winId()));
    }
    EXPECT_EQ(h.windows.stacking, stacked);

    // Marked again: hidden (the window minimised) before its second turn, the rest stay off.
    h.overlay->end();
    QCoreApplication::processEvents();
    markAll();
    EXPECT_TRUE(h.overlay->hasPanelsToShow());
    h.setWindow({100, 100, 600, 400}, false);
    h.overlay->restack();
    EXPECT_FALSE(h.overlay->hasPanelsToShow());
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(h.shownPanels(), 0);
}

// A new canvas's first frame fills a display-sized picture for the first time: the panels left
// to show wait two more turns of the loop after the turn it shows in, so that making their
// windows shares no turn with that frame. A canvas the last marking left has its picture: after
// it the rest show on the next turn, as after notes alone.
TEST_F(InSituOverlayTest, ThePanelsLeftToShowWaitTwoTurnsAfterANewCanvasOnly) {
    std::vector<std::string> ids(20);
    for (std::size_t i = 0; i < ids.size(); ++i) {
        ids[i] = "n" + std::to_string(i);
    }
    struct Case {
        const char* canvas;
        bool leftByTheLastMarking;
        // Made ahead of the marks: never shown, its first frame is still to come.
        bool madeAhead;
        // The panels shown at once and after each turn: the canvas and 7 notes at once, then 8
        // notes a turn.
        std::vector<int> shown;
    };
    for (const auto& c : {Case{"new", false, false, {8, 8, 8, 16, 21, 21}},
                          Case{"made ahead", false, true, {8, 8, 8, 16, 21, 21}},
                          Case{"left by the last marking", true, false, {8, 16, 21, 21, 21, 21}}}) {
        SCOPED_TRACE(c.canvas);
        InSituHarness k;
        k.windows.stacking = {markedNumber};
        k.justInTime.setAsked(true);
        k.overlay->begin(k.target);
        const auto markAll = [&] {
            k.markInModel(ids);
            for (std::size_t i = 0; i < ids.size(); ++i) {
                k.overlay->place(ids[i], {QRectF(200, 110 + 15 * double(i), 100, 14)});
            }
        };
        const auto shownByTurn = [&](int turns) {
            std::vector<int> shown{k.shownPanels()};
            for (int i = 0; i < turns; ++i) {
                QCoreApplication::processEvents();
                shown.push_back(k.shownPanels());
            }
            return shown;
        };
        if (c.leftByTheLastMarking) {
            markAll();
            shownByTurn(6);
            ASSERT_EQ(k.shownPanels(), 21);
            // A marking begun right after an end takes over the canvas that end retired.
            k.overlay->end();
            k.overlay->begin(k.target);
            ASSERT_EQ(k.overlay->spareCanvasCount(), 1u);
        }
        if (c.madeAhead) {
            QCoreApplication::processEvents();
            ASSERT_EQ(k.overlay->spareCanvasCount(), 1u);
        }
        markAll();
        EXPECT_EQ(shownByTurn(5), c.shown);
    }
}

TEST_F(InSituOverlayTest, InTheTurnThatShowsTheFirstMarksOnlyThoseShownAreMovedAndNotesShowFirst) {
    // Showing the canvas first, its notes waited on the display server behind its first picture;
    // and a pass over the windows the last one kept moved all of them (each move answered in the
    // turn the panels show), not only the few that show in that turn.
    std::vector<std::string> ids(20);
    for (std::size_t i = 0; i < ids.size(); ++i) {
        ids[i] = "n" + std::to_string(i);
    }
    struct ShowOrder : QObject {
        std::vector<InSituPanel*> shown;
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() == QEvent::Show) {
                if (auto* panel = qobject_cast<InSituPanel*>(watched)) {
                    shown.push_back(panel);
                }
            }
            return false;
        }
    };
    for (const bool overKeptWindows : {false, true}) {
        SCOPED_TRACE(overKeptWindows ? "over the windows the last pass kept" : "the first pass");
        InSituHarness k;
        k.windows.stacking = {markedNumber};
        k.justInTime.setAsked(true);
        // In one call, as the pass places its marks.
        const auto markAll = [&](double down) {
            k.markInModel(ids);
            std::map<std::string, InSituOverlay::Lines> places;
            for (std::size_t i = 0; i < ids.size(); ++i) {
                places[ids[i]] = {QRectF(200, down + 15 * double(i), 100, 14)};
            }
            k.overlay->place(std::move(places));
        };
        if (overKeptWindows) {
            k.overlay->begin(k.target);
            markAll(110);
            for (int i = 0; i < 6; ++i) {
                InSituHarness::settle();
            }
            ASSERT_EQ(k.shownPanels(), 21);
            k.overlay->end();
            InSituHarness::settle();
            ASSERT_EQ(k.overlay->spareNoteCount(), ids.size());
        }
        k.overlay->begin(k.target);
        ShowOrder order;
        QCoreApplication::instance()->installEventFilter(&order);
        const auto calls0 = k.windows.calls.size();
        // Elsewhere than the last pass's: every kept window moves.
        markAll(130);
        QCoreApplication::instance()->removeEventFilter(&order);
        const auto panels = k.overlay->stack();
        ASSERT_EQ(k.shownPanels(), 8);
        ASSERT_EQ(order.shown.size(), 8u);
        EXPECT_EQ(panels.front()->kind(), InSituPanel::Kind::canvas) << "stacked lowest";
        EXPECT_EQ(order.shown.back(), panels.front()) << "the canvas shows after its notes";
        for (auto* panel : panels) {
            if (panel->isVisible()) {
                continue;
            }
            const auto moved =
                std::count_if(k.windows.calls.begin() + std::ptrdiff_t(calls0),
                              k.windows.calls.end(), [&](const auto& call) {
                                  return call.what == "frame" && call.window != 0 &&
                                         call.window == std::uint32_t(panel->winId());
                              });
            EXPECT_EQ(moved, 0) << "a note still waiting to show was moved";
        }
        // Each of the rest is where its note goes once it shows.
        for (int i = 0; i < 6; ++i) {
            InSituHarness::settle();
        }
        ASSERT_EQ(k.shownPanels(), 21);
        for (auto* panel : k.overlay->stack()) {
            EXPECT_EQ(panel->geometry(), panel->frame().toRect());
        }
        for (const auto& item : k.overlay->state().items()) {
            const QRectF frame = k.overlay->notes().at(item.suggestion.id)->frame();
            EXPECT_EQ(frame.topLeft(), item.noteFrame.topLeft())
                << item.suggestion.id << "'s note is not beside its mark";
        }
    }
}

TEST_F(InSituOverlayTest, TheFirstMarksWindowsAreMadeAheadHiddenAndDrawNothingUntilMarksCome) {
    const auto panels = [] {
        std::vector<QPointer<InSituPanel>> out;
        for (auto* w : QGuiApplication::topLevelWindows()) {
            if (auto* panel = qobject_cast<InSituPanel*>(w)) {
                out.emplace_back(panel);
            }
        }
        return out;
    };
    beginAsked();
    EXPECT_EQ(h.overlay->spareCanvasCount(), 0u) << "made on a turn of its own";
    // The canvas on one turn, the notes that show with it on the next.
    InSituHarness::settle();
    InSituHarness::settle();
    ASSERT_EQ(h.overlay->spareCanvasCount(), 1u);
    EXPECT_EQ(h.overlay->spareNoteCount(), 7u);
    const auto made = panels();
    ASSERT_EQ(made.size(), 8u);
    int frames = 0;
    for (const auto& panel : made) {
        EXPECT_TRUE(panel->handle()) << "its window is made";
        EXPECT_FALSE(panel->isVisible());
        QObject::connect(panel, &QQuickWindow::frameSwapped, [&frames] { ++frames; });
    }
    for (int i = 0; i < 5; ++i) {
        InSituHarness::settle();
    }
    EXPECT_EQ(frames, 0) << "nothing is drawn at rest";
    EXPECT_EQ(panels().size(), 8u) << "and nothing more is made";

    // The marks come: the canvas and the notes that show with it are those windows.
    std::vector<std::string> ids(12);
    for (std::size_t i = 0; i < ids.size(); ++i) {
        ids[i] = "n" + std::to_string(i);
    }
    h.markInModel(ids);
    std::map<std::string, InSituOverlay::Lines> placed;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        placed[ids[i]] = {QRectF(200, 110 + 15 * double(i), 100, 14)};
    }
    h.overlay->place(std::move(placed));
    std::set<InSituPanel*> shown;
    for (auto* panel : h.overlay->stack()) {
        if (panel->isVisible()) {
            shown.insert(panel);
        }
    }
    EXPECT_EQ(shown.size(), 8u);
    EXPECT_EQ(shown, std::set<InSituPanel*>(made.begin(), made.end()));
    EXPECT_EQ(h.overlay->spareCanvasCount(), 0u);
    ASSERT_TRUE(QTest::qWaitFor([&] { return frames > 0; }, 5000)) << "once shown, they draw";

    // Where nothing may show, or the marking is over before its turn, nothing is made.
    struct Case {
        const char* what;
        std::function<void(InSituHarness&)> begin;
    };
    const Case cases[] = {
        {"no Ask and marks off",
         [](InSituHarness& k) {
             k.marks.setIsOn(false);
             k.overlay->begin(k.target);
         }},
        {"the marked window is minimised",
         [](InSituHarness& k) {
             k.setWindow({100, 100, 600, 400}, false);
             k.justInTime.setAsked(true);
             k.overlay->begin(k.target);
         }},
        {"ended at once",
         [](InSituHarness& k) {
             k.justInTime.setAsked(true);
             k.overlay->begin(k.target);
             k.overlay->end();
         }},
    };
    h.overlay->end();
    InSituHarness::settle();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        InSituHarness k;
        k.windows.stacking = {markedNumber};
        const auto before = panels().size();
        c.begin(k);
        for (int i = 0; i < 3; ++i) {
            InSituHarness::settle();
        }
        EXPECT_EQ(k.overlay->spareCanvasCount(), 0u);
        EXPECT_EQ(k.overlay->spareNoteCount(), 0u);
        EXPECT_EQ(panels().size(), before);
    }
}

TEST_F(InSituOverlayTest, ATargetWithoutANumberIsNeverHiddenAsOffScreenAndGoesToTheTop) {
    InSituHarness noNumber(false);
    noNumber.justInTime.setAsked(true);
    noNumber.overlay->showsChanged();
    noNumber.overlay->begin(noNumber.target);
    noNumber.markInModel({"a"});
    noNumber.closeWindow();
    noNumber.overlay->place("a", {QRectF(200, 200, 100, 14)});
    noNumber.overlay->restack();
    EXPECT_EQ(noNumber.shownPanels(), 2);
    EXPECT_EQ(noNumber.windows.calls.front().other, std::nullopt);
    // The watch reads nothing for it.
    noNumber.timers->advance(std::chrono::seconds(2));
    EXPECT_EQ(noNumber.shownPanels(), 2);
}

TEST_F(InSituOverlayTest, HiddenWhileTheWindowDoesNotShowOrNothingAsksTheSameMarksBack) {
    beginAsked();
    h.markInModel({"a"});
    h.overlay->place("a", {QRectF(200, 200, 100, 14)});
    h.overlay->setTints({{"a", InSituTint::fallback()}});
    ASSERT_EQ(h.shownPanels(), 2);
    h.state().setHoveredID(std::string("a"));

    // Minimised: the next restack hides every panel and keeps the items.
    h.setWindow({100, 100, 600, 400}, false);
    h.overlay->restack();
    EXPECT_EQ(h.shownPanels(), 0);
    EXPECT_TRUE(h.overlay->state().isHidden());
    EXPECT_EQ(h.overlay->drawnCount(), 0);
    EXPECT_EQ(h.overlay->state().hoveredID(), std::nullopt);
    EXPECT_EQ(h.itemIDs(), (std::vector<std::string>{"a"}));
    // Restored: the same marks.
    h.setWindow({100, 100, 600, 400});
    h.overlay->restack();
    EXPECT_EQ(h.shownPanels(), 2);
    EXPECT_EQ(h.overlay->drawnCount(), 1);
    EXPECT_EQ(h.overlay->state().tints().count("a"), 1u);

    // No Ask, ambient marks off, no mock marks: hidden though items exist.
    h.justInTime.setAsked(false);
    EXPECT_FALSE(h.overlay->state().asked());
    EXPECT_EQ(h.shownPanels(), 0);
    EXPECT_EQ(h.itemIDs(), (std::vector<std::string>{"a"}));
    h.marks.setIsOn(true);
    h.overlay->ambientChanged();
    EXPECT_EQ(h.shownPanels(), 2);
}

TEST_F(InSituOverlayTest, TheWatchFollowsTheWindowsFrameAndWhetherItShows) {
    beginAsked();
    h.markInModel({"a"});
    h.overlay->place("a", {QRectF(200, 200, 100, 14)});
    const QRectF before = h.item("a")->noteFrame;
    // Nothing changed: the watch lays nothing out.
    QSignalSpy items(&h.state(), &InSituState::itemsChanged);
    h.timers->advance(InSituOverlay::watchInterval);
    EXPECT_EQ(items.count(), 0);
    // Moved: laid out again (the marks themselves are the follower's to move) at the next read.
    h.setWindow({150, 100, 600, 400});
    h.timers->advance(InSituOverlay::watchInterval - std::chrono::milliseconds(1));
    EXPECT_EQ(items.count(), 0);
    h.timers->advance(std::chrono::milliseconds(1));
    EXPECT_EQ(items.count(), 1);
    EXPECT_EQ(h.overlay->target()->frame, (platform::ax::Rect{150, 100, 600, 400}));
    EXPECT_EQ(h.item("a")->noteFrame, before);
    // Minimised and restored with the same frame: hidden, then shown, by the watch alone.
    h.setWindow({150, 100, 600, 400}, false);
    h.timers->advance(InSituOverlay::watchInterval);
    EXPECT_EQ(h.shownPanels(), 0);
    h.setWindow({150, 100, 600, 400});
    h.timers->advance(InSituOverlay::watchInterval);
    EXPECT_EQ(h.shownPanels(), 2);
    // The marked window raised over the panels (the user went back to it): stacked again.
    const auto canvas = std::uint32_t(h.overlay->canvases().at(1)->winId());
    std::erase(h.windows.stacking, markedNumber);
    h.windows.stacking.push_back(markedNumber);
    h.timers->advance(InSituOverlay::watchInterval);
    const auto at = std::find(h.windows.stacking.begin(), h.windows.stacking.end(), markedNumber);
    ASSERT_NE(at, h.windows.stacking.end());
    ASSERT_NE(at + 1, h.windows.stacking.end());
    EXPECT_EQ(*(at + 1), canvas);
    // Another window raised over both leaves them as they are.
    h.windows.calls.clear();
    std::erase(h.windows.stacking, 12u);
    h.windows.stacking.push_back(12);
    h.timers->advance(InSituOverlay::watchInterval);
    EXPECT_TRUE(h.windows.calls.empty());
    // Another desktop: at once, without waiting for the watch.
    h.windows.desktop = 0;
    h.windows.windowDesktops[markedNumber] = 0;
    h.windows.switchDesktop(1);
    EXPECT_EQ(h.shownPanels(), 0);
    h.windows.switchDesktop(0);
    EXPECT_EQ(h.shownPanels(), 2);
}

TEST_F(InSituOverlayTest, TheWatchReadsAtTheIntervalSetAWaitAlreadyBegunIncluded) {
    using std::chrono::milliseconds;
    const milliseconds every(120);
    for (const bool whileMarking : {false, true}) {
        SCOPED_TRACE(whileMarking ? "set while a wait runs" : "set before the marking");
        h.overlay->end();
        h.setWindow({100, 100, 600, 400});
        h.overlay->setWatchInterval(whileMarking ? InSituOverlay::watchInterval : every);
        beginAsked();
        h.markInModel({"a"});
        h.overlay->place("a", {QRectF(200, 200, 100, 14)});
        if (whileMarking) {
            h.timers->advance(milliseconds(30)); // a wait of the old interval has begun
            h.overlay->setWatchInterval(every);
        }
        QSignalSpy items(&h.state(), &InSituState::itemsChanged);
        h.setWindow({150, 100, 600, 400});
        h.timers->advance(every - milliseconds(1));
        EXPECT_EQ(items.count(), 0) << "read before the interval set";
        h.timers->advance(milliseconds(1));
        EXPECT_EQ(items.count(), 1) << "not read at the interval set";
        EXPECT_EQ(h.overlay->target()->frame, (platform::ax::Rect{150, 100, 600, 400}));
        // And on at that pace.
        h.setWindow({170, 100, 600, 400});
        h.timers->advance(every);
        EXPECT_EQ(items.count(), 2);
    }
    h.overlay->setWatchInterval(InSituOverlay::watchInterval);
}

TEST_F(InSituOverlayTest, AWindowThatVanishedRetiresItsPanelsAtTheNextWatch) {
    beginAsked();
    h.markInModel({"a"});
    h.overlay->place("a", {QRectF(200, 200, 100, 14)});
    QPointer<InSituPanel> note = h.overlay->notes().at("a").get();
    // Gone between two calls: the restack's request finds no window and hides.
    h.windows.gone = {markedNumber};
    h.overlay->restack();
    EXPECT_EQ(h.shownPanels(), 0);
    h.closeWindow();
    ::testing::internal::CaptureStderr();
    QLoggingCategory::setFilterRules("torvane.insitu.info=true");
    h.timers->advance(InSituOverlay::watchInterval);
    QLoggingCategory::setFilterRules({});
    const auto log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(h.overlay->target(), std::nullopt);
    EXPECT_TRUE(h.itemIDs().empty());
    EXPECT_TRUE(h.overlay->notes().empty());
    InSituHarness::settle();
    ASSERT_TRUE(note);
    EXPECT_FALSE(note->isVisible()) << "its window waits, hidden, for the next note";
    EXPECT_EQ(h.overlay->spareNoteCount(), 1u);
    EXPECT_NE(log.find("the marked window 0x4d is gone"), std::string::npos) << log;
    EXPECT_EQ(h.timers->pendingCount(), 0u) << "the watch ended";
}

TEST_F(InSituOverlayTest, AWindowListThatCannotBeReadKeepsTheLastFrame) {
    struct NoList final : platform::windows::WindowServer {
        std::optional<std::vector<platform::windows::WindowInfo>>
        windowList(std::uint32_t, std::uint32_t) const override {
            return std::nullopt;
        }
        std::optional<QImage> hardwareCaptureWindow(std::uint32_t) const override { return {}; }
        void captureWindowAsync(
            std::uint32_t, const platform::ax::Rect&,
            std::function<void(platform::windows::AsyncCaptureResult)>) const override {}
        double backingScaleFactor(const platform::ax::Rect&) const override { return 1; }
        bool keepVisible(std::uint32_t, const platform::ax::Rect&) const override { return false; }
        platform::ax::ProcessID currentPID() const override { return 1; }
    } none;
    InSituOverlay::Dependencies d;
    d.marks = &h.marks;
    d.windowServer = &none;
    d.windows = &h.windows;
    d.motion = &h.motion;
    d.timers = h.timers;
    InSituOverlay overlay(h.justInTime, nullptr, d);
    overlay.begin(h.target);
    h.timers->advance(std::chrono::seconds(2));
    EXPECT_EQ(overlay.target()->frame, h.target.frame);
    overlay.end();
}

TEST_F(InSituOverlayTest, BeginOverAnotherWindowEndsTheFirstCompletely) {
    beginAsked();
    h.markInModel({"a"});
    h.overlay->place("a", {QRectF(200, 200, 100, 14)});
    h.overlay->setTints({{"a", InSituTint::fallback()}});
    h.state().drawn().insert("a");
    ASSERT_EQ(h.motion.subscriberCount(), 1u);
    ASSERT_EQ(h.timers->pendingCount(), 1u);
    QPointer<InSituPanel> note = h.overlay->notes().at("a").get();
    auto other = h.target;
    other.id = 78;
    other.frame = {0, 0, 300, 300};
    h.overlay->begin(other);
    EXPECT_EQ(h.overlay->target()->id, std::optional<std::uint32_t>(78));
    EXPECT_EQ(h.motion.subscriberCount(), 1u) << "one monitor, the new marking's";
    EXPECT_EQ(h.timers->pendingCount(), 1u) << "one watch, the new marking's";
    EXPECT_TRUE(h.itemIDs().empty());
    EXPECT_TRUE(h.overlay->placedLines().empty());
    EXPECT_TRUE(h.state().tints().empty());
    EXPECT_TRUE(h.state().drawn().empty());
    EXPECT_TRUE(h.overlay->notes().empty());
    ASSERT_TRUE(note);
    EXPECT_FALSE(note->isVisible()) << "a retired note leaves the screen at once";
}

// A marking pass over a new window retires every note and makes as many new ones: each note that
// went leaves its window, hidden and emptied, to a note to come, so that a pass makes no window
// it had before. A window used again is as a new one: the new note's content only, the size the
// layout gives until the note measures itself, no cut and its first title; and no more than a
// bounded number of them wait.
TEST_F(InSituOverlayTest, TheWindowsOfNotesThatWentAreTheNextNotesWindowsEmptied) {
    std::map<std::string, QPointer<QQuickItem>> views;
    h.overlay->setViews(nullptr, [&](InSituPanel&, const std::string& id) {
        auto* view = new QQuickItem;
        view->setObjectName(QString::fromStdString(id));
        views[id] = view;
        return view;
    });
    beginAsked();
    h.markInModel({"a", "b", "c"});
    for (int i = 0; i < 3; ++i) {
        h.overlay->place(std::string(1, char('a' + i)), {QRectF(200, 150 + 100 * i, 100, 14)});
    }
    std::set<InSituPanel*> first;
    for (const auto& [id, note] : h.overlay->notes()) {
        first.insert(note.get());
    }
    std::vector<QPointer<InSituPanel>> kept(first.begin(), first.end());
    auto& a = *h.overlay->notes().at("a");
    // The card of "a" opened wide, cut to its shape and named by its note.
    h.overlay->noteSized("a", QSizeF(300, 120));
    a.shapeTo(QRectF(0, 0, 300, 120), 12);
    a.setTitle("Reply: Answer a");
    ASSERT_EQ(a.frame().size(), QSizeF(300, 120));

    h.overlay->end();
    InSituHarness::settle();
    EXPECT_EQ(h.overlay->spareNoteCount(), 3u);
    for (const auto& panel : kept) {
        ASSERT_TRUE(panel) << "a note's window closed for good";
        EXPECT_FALSE(panel->isVisible());
        EXPECT_EQ(panel->view(), nullptr);
    }
    EXPECT_FALSE(views["a"]) << "the content of a note that went is let go";

    beginAsked();
    h.markInModel({"d", "e", "f", "g"});
    for (int i = 0; i < 4; ++i) {
        h.overlay->place(std::string(1, char('d' + i)), {QRectF(200, 150 + 80 * i, 100, 14)});
    }
    EXPECT_EQ(h.overlay->spareNoteCount(), 0u);
    int reused = 0;
    for (const auto& [id, note] : h.overlay->notes()) {
        SCOPED_TRACE(id);
        reused += first.count(note.get()) ? 1 : 0;
        ASSERT_TRUE(note->view());
        EXPECT_EQ(note->view()->objectName().toStdString(), id);
        EXPECT_EQ(note->frame(), h.item(id)->noteFrame) << "sized by the layout, as a new note";
        EXPECT_TRUE(note->mask().isEmpty()) << "no cut of the note it was before";
        EXPECT_EQ(note->title(), "Torvane note");
        EXPECT_TRUE(note->isVisible());
    }
    EXPECT_EQ(reused, 3) << "the three windows that waited, and one made";

    // Forty notes that go leave only the bounded number of windows waiting.
    h.overlay->end();
    InSituHarness::settle();
    beginAsked();
    std::vector<std::string> many;
    many.reserve(40);
    for (int i = 0; i < 40; ++i) {
        many.push_back("m" + std::to_string(i));
    }
    h.markInModel(many);
    for (int i = 0; i < 40; ++i) {
        h.overlay->place(many[i], {QRectF(120 + (i % 2) * 250, 110 + 9 * i, 100, 8)});
    }
    ASSERT_EQ(h.overlay->notes().size(), 40u);
    std::vector<QPointer<InSituPanel>> forty;
    for (const auto& [id, note] : h.overlay->notes()) {
        forty.emplace_back(note.get());
    }
    h.overlay->end();
    InSituHarness::settle();
    EXPECT_EQ(h.overlay->spareNoteCount(), InSituOverlay::spareNoteLimit);
    EXPECT_EQ(std::count_if(forty.begin(), forty.end(), [](const auto& p) { return bool(p); }),
              std::ptrdiff_t(InSituOverlay::spareNoteLimit))
        << "the windows past the bound are closed";
}

TEST_F(InSituOverlayTest, MovingRemovingAndCoveringChangeOnlyWhatTheyName) {
    beginAsked();
    h.markInModel({"a", "b", "c"});
    h.overlay->place("a", {QRectF(200, 200, 100, 14)});
    QSignalSpy items(&h.state(), &InSituState::itemsChanged);
    // An id only in `reshaped` is added; an unplaced id only in the offsets is skipped.
    h.overlay->move({{"a", QPointF(5, 10)}, {"c", QPointF(1, 1)}},
                    {{"b", {QRectF(200, 300, 50, 14)}}});
    EXPECT_EQ(items.count(), 1);
    const auto placed = h.overlay->placedLines();
    EXPECT_EQ(placed.size(), 2u);
    EXPECT_EQ(placed.at("a").front(), QRectF(205, 210, 100, 14));
    EXPECT_EQ(placed.at("b").front(), QRectF(200, 300, 50, 14));
    EXPECT_FALSE(placed.count("c"));
    // Nothing to move, an equal cover, or an unplaced id removed: no layout, the tint kept.
    h.overlay->setTints({{"c", InSituTint::fallback()}});
    h.overlay->move({}, {});
    h.overlay->setCovered({});
    h.overlay->remove("c");
    EXPECT_EQ(items.count(), 1);
    EXPECT_EQ(h.state().tints().count("c"), 1u);
    // A placed id removed takes its tint along.
    h.overlay->setTints({{"a", InSituTint::fallback()}});
    h.overlay->remove("a");
    EXPECT_EQ(items.count(), 2);
    EXPECT_FALSE(h.state().tints().count("a"));
    // The model drops a suggestion: update drops its place and tint.
    h.overlay->setTints({{"b", InSituTint::fallback()}});
    h.markInModel({"c"});
    h.overlay->update();
    EXPECT_TRUE(h.overlay->placedLines().empty());
    EXPECT_FALSE(h.state().tints().count("b"));
    // Many removed at once: laid out once, the tints of those placed taken along, an unplaced
    // id skipped; none of them placed: no layout.
    h.markInModel({"a", "b", "c"});
    h.overlay->place({{"a", {QRectF(200, 200, 100, 14)}},
                      {"b", {QRectF(200, 300, 100, 14)}},
                      {"c", {QRectF(200, 400, 100, 14)}}});
    h.overlay->setTints({{"a", InSituTint::fallback()},
                         {"b", InSituTint::fallback()},
                         {"z", InSituTint::fallback()}});
    const auto before = items.count();
    h.overlay->remove(std::vector<std::string>{"a", "x", "c"});
    EXPECT_EQ(items.count(), before + 1);
    EXPECT_EQ(h.overlay->placedLines().size(), 1u);
    EXPECT_TRUE(h.overlay->placedLines().count("b"));
    EXPECT_EQ(h.itemIDs(), (std::vector<std::string>{"b"}));
    EXPECT_FALSE(h.state().tints().count("a"));
    EXPECT_TRUE(h.state().tints().count("b"));
    EXPECT_TRUE(h.state().tints().count("z"));
    h.overlay->remove(std::vector<std::string>{"a", "x"});
    EXPECT_EQ(items.count(), before + 1);
}

// Each layout fills the items of an earlier one again: what it gives depends only on the marks
// and suggestions of now, never on the items before (fewer, more, other texts or lines).
TEST_F(InSituOverlayTest, ALayoutGivesWhatAFreshOverlayGivesForTheSameMarks) {
    // `tell`: the overlay is told of the new marks, as the marker tells it.
    const auto marked = [](InSituHarness& at,
                           const std::vector<std::pair<std::string, std::string>>& labels,
                           bool tell = true) {
        std::vector<suggestions::JustInTimeModel::Marked> list;
        for (const auto& [id, label] : labels) {
            auto s = suggestion(id, label);
            s.title = "Title of " + label + " long enough to be kept on the heap";
            list.push_back({s, "anchor-" + id, false});
        }
        at.justInTime.mark(std::move(list), markedNumber);
        if (tell) {
            at.overlay->update();
        }
    };
    beginAsked();
    marked(h, {{"a", "Note a"}, {"b", "Note b"}, {"c", "Note c"}});
    h.overlay->place("a", {QRectF(200, 200, 100, 14), QRectF(200, 216, 60, 14)});
    h.overlay->place("b", {QRectF(200, 300, 100, 14)});
    h.overlay->place("c", {QRectF(200, 400, 100, 14)});
    struct Step {
        const char* what;
        std::function<void()> change;
    };
    const std::vector<Step> steps{
        {"all moved",
         [&] {
             h.overlay->move({{"a", {4, 4}}, {"b", {4, 4}}, {"c", {4, 4}}});
         }},
        {"one gone", [&] { h.overlay->remove("b"); }},
        {"one relabelled, a longer label",
         [&] {
             marked(h, {{"a", "A much longer note for a"}, {"c", "Note c"}});
         }},
        {"a mark reshaped to one line",
         [&] {
             h.overlay->move({}, {{"a", {QRectF(210, 220, 40, 14)}}});
         }},
        {"two more",
         [&] {
             marked(h, {{"a", "A"}, {"c", "Note c"}, {"d", "Note d"}, {"e", "Note e"}});
             h.overlay->place("d", {QRectF(220, 232, 90, 14), QRectF(220, 248, 90, 14)});
             h.overlay->place("e", {QRectF(200, 500, 10, 14)});
         }},
        // The items a move fills again were last filled two layouts before.
        {"relabelled, then moved there and back",
         [&] {
             marked(h, {{"a", "A"}, {"c", "C"}, {"d", "Note d"}, {"e", "E"}});
             h.overlay->move({{"a", {2, 0}}, {"c", {2, 0}}, {"d", {2, 0}}, {"e", {2, 0}}});
             h.overlay->move({{"a", {-2, 0}}, {"c", {-2, 0}}, {"d", {-2, 0}}, {"e", {-2, 0}}});
         }},
        // The marks' storage may be used again for the next marks.
        {"relabelled twice while the overlay was not told, then moved",
         [&] {
             marked(h, {{"a", "A once"}, {"c", "C once"}, {"d", "D once"}, {"e", "E once"}}, false);
             marked(h, {{"a", "A again"}, {"c", "C again"}, {"d", "D again"}, {"e", "E again"}},
                    false);
             h.overlay->move({{"a", {1, 1}}, {"c", {1, 1}}, {"d", {1, 1}}, {"e", {1, 1}}});
             h.overlay->move({{"a", {1, 1}}, {"c", {1, 1}}, {"d", {1, 1}}, {"e", {1, 1}}});
         }},
    };
    for (const auto& step : steps) {
        step.change();
        InSituHarness fresh;
        fresh.windows.stacking = {10, markedNumber, 12};
        fresh.justInTime.setAsked(true);
        fresh.overlay->begin(fresh.target);
        std::vector<std::pair<std::string, std::string>> labels;
        for (const auto& m : h.justInTime.marked()) {
            labels.emplace_back(m.suggestion.id, m.suggestion.shortLabel);
        }
        marked(fresh, labels);
        for (const auto& [id, lines] : h.overlay->placedLines()) {
            fresh.overlay->place(id, lines);
        }
        EXPECT_EQ(h.state().items(), fresh.state().items()) << step.what;
        EXPECT_EQ(h.itemIDs(), fresh.itemIDs()) << step.what;
    }
}

// Every move lays the notes out again; shaping a label's text each time cost a move far more
// than the rest of it. A label is measured once a marking.
TEST_F(InSituOverlayTest, ANoteIsMeasuredOnceAMarkingWhateverMovesIt) {
    beginAsked();
    h.markInModel({"a", "b"});
    h.overlay->place("a", {QRectF(200, 200, 100, 14)});
    h.overlay->place("b", {QRectF(200, 300, 100, 14)});
    EXPECT_EQ(h.noteMeasures, 2);
    for (int i = 0; i < 5; ++i) {
        h.overlay->move({{"a", {1, 1}}, {"b", {1, 1}}});
    }
    h.overlay->remove("b");
    h.overlay->place("b", {QRectF(200, 300, 100, 14)});
    EXPECT_EQ(h.noteMeasures, 2) << "moves and a mark placed again measure nothing";
    h.justInTime.mark({{suggestion("a", "Longer note a"), "anchor-a", false},
                       {suggestion("b", "Note b"), "anchor-b", false}},
                      markedNumber);
    h.overlay->update();
    EXPECT_EQ(h.noteMeasures, 3) << "a new label is measured";
    EXPECT_EQ(h.item("a")->noteFrame.width(), 7 * 13 + 34);
    h.overlay->end();
    h.overlay->begin(h.target);
    h.overlay->place("a", {QRectF(200, 200, 100, 14)});
    EXPECT_EQ(h.noteMeasures, 4) << "a new marking measures again";

    // Without a measure given, the notes are measured in the theme's face.
    InSituHarness own(true, true);
    own.justInTime.setAsked(true);
    own.overlay->begin(own.target);
    own.markInModel({"a"});
    own.overlay->place("a", {QRectF(200, 200, 100, 14)});
    ASSERT_TRUE(own.item("a"));
    EXPECT_EQ(own.item("a")->noteFrame.size(), noteSize(std::string("Note a")));
}

TEST_F(InSituOverlayTest, ANoteTakesTheMouseByItsVisibilityOrAnOpenCard) {
    h.marks.setIsOn(true);
    h.marks.setNoteMode(InSituNoteMode::withMark);
    h.overlay->begin(h.target);
    h.markInModel({"a"});
    h.overlay->place("a", {QRectF(200, 200, 100, 14)});
    auto& note = *h.overlay->notes().at("a");
    h.state().setLevels({{"a", 0.4}});
    h.overlay->updateNoteMouse();
    EXPECT_TRUE(note.ignoresMouse());
    h.state().setOpenID(std::string("a"));
    h.overlay->updateNoteMouse();
    EXPECT_FALSE(note.ignoresMouse());
    h.state().setOpenID(std::nullopt);
    h.overlay->setOpenOverlayID(std::string("a"));
    h.overlay->updateNoteMouse();
    EXPECT_FALSE(note.ignoresMouse());
    h.overlay->setOpenOverlayID(std::nullopt);
    h.state().setLevels({{"a", 0.5}});
    h.overlay->updateNoteMouse();
    EXPECT_FALSE(note.ignoresMouse());
    // Hidden: every note ignores the mouse.
    h.marks.setIsOn(false);
    h.overlay->restack();
    EXPECT_TRUE(note.ignoresMouse());
    // A canvas never takes it.
    EXPECT_TRUE(h.overlay->canvases().at(1)->ignoresMouse());
}

TEST_F(InSituOverlayTest, EndClearsTheMarkingButKeepsTheAskThePageHooksAndTheHop) {
    beginAsked();
    overlays::DockHop hop({nullptr, std::make_shared<runtime::ManualTimerSource>()});
    h.overlay->setDockHop(&hop);
    int pageNotes = 0;
    h.overlay->onPageNote = [&](const std::string&, bool) { ++pageNotes; };
    h.overlay->onPagePointerTaken = [&](const std::string&) {};
    h.markInModel({"a"});
    h.overlay->place("a", {QRectF(200, 200, 100, 14)});
    h.state().setOpenID(std::string("a"));
    h.state().setDismissing({"a"});
    h.state().noted().insert("a");
    h.overlay->end();
    EXPECT_TRUE(h.state().asked());
    EXPECT_TRUE(bool(h.overlay->onPageNote));
    EXPECT_TRUE(bool(h.overlay->onPagePointerTaken));
    EXPECT_EQ(h.overlay->dockHop(), &hop);
    EXPECT_EQ(h.state().openID(), std::nullopt);
    EXPECT_TRUE(h.state().dismissing().empty());
    EXPECT_TRUE(h.state().noted().empty());
    EXPECT_FALSE(h.state().isHidden());
    EXPECT_EQ(h.motion.subscriberCount(), 0u);
    EXPECT_EQ(h.timers->pendingCount(), 0u);
    EXPECT_TRUE(h.overlay->canvases().empty());
}

TEST_F(InSituOverlayTest, AFrameThatDidNotChangeCostsNoPanelOrWindowCall) {
    beginAsked();
    h.markInModel({"a", "b"});
    h.overlay->place("a", {QRectF(200, 200, 100, 14)});
    h.overlay->place("b", {QRectF(200, 300, 100, 14)});
    auto& note = *h.overlay->notes().at("a");
    QSignalSpy moved(&note, &QWindow::xChanged);
    QSignalSpy sized(&note, &QWindow::widthChanged);
    h.windows.calls.clear();
    // The same lines again, and an offset of nothing.
    h.overlay->place("a", {QRectF(200, 200, 100, 14)});
    h.overlay->move({{"b", QPointF(0, 0)}});
    EXPECT_TRUE(h.windows.calls.empty());
    // The windows take their frames on a later turn: nothing comes then either.
    InSituHarness::settle();
    EXPECT_EQ(moved.count(), 0);
    EXPECT_EQ(sized.count(), 0);
}

TEST_F(InSituOverlayTest, EveryPanelEndsAtTheFrameItAskedForWhateverTheWindowStillBelieves) {
    // The windows layer moves a window at once and tells the window a turn later, as the display
    // server does: a panel that went by what its window believes would skip a move back to where
    // the window still thinks it is, and stay where it went.
    beginAsked();
    h.markInModel({"a", "b", "c"});
    h.overlay->place("a", {QRectF(200, 200, 100, 14)});
    h.overlay->place("b", {QRectF(200, 220, 100, 14)});
    h.overlay->place("c", {QRectF(500, 400, 100, 14), QRectF(500, 416, 60, 14)});
    InSituHarness::settle();
    const auto all = [](QPointF by) {
        return std::map<std::string, QPointF>{{"a", by}, {"b", by}, {"c", by}};
    };
    struct Step {
        const char* what;
        std::function<void()> act;
        // The windows are told before the next step.
        bool settled;
        bool shown;
    };
    const Step steps[] = {
        {"a run of moves, the windows never told between them",
         [&] {
             for (int i = 0; i < 3; ++i) {
                 h.overlay->move(all({5, 3}));
             }
         },
         false, true},
        {"back to the first place before the windows heard of the moves",
         [&] {
             h.overlay->move(all({-15, -9}));
         },
         true, true},
        {"there and back within one turn",
         [&] {
             h.overlay->move(all({7, 0}));
             h.overlay->move(all({-7, 0}));
         },
         true, true},
        {"a note resized, then back to its size before its window heard",
         [&] {
             h.overlay->placeNote(*h.item("a"), QSizeF(300, 120));
             h.overlay->placeNote(*h.item("a"), QSizeF(76, 26));
         },
         false, true},
        {"resized again", [&] { h.overlay->placeNote(*h.item("a"), QSizeF(300, 120)); }, true,
         true},
        {"hidden, then moved",
         [&] {
             h.justInTime.setAsked(false);
             h.overlay->move(all({40, 20}));
         },
         false, false},
        {"shown where it went", [&] { h.justInTime.setAsked(true); }, true, true},
        {"hidden, moved back and shown in one turn",
         [&] {
             h.justInTime.setAsked(false);
             h.overlay->move(all({-40, -20}));
             h.justInTime.setAsked(true);
         },
         true, true},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        const auto calls0 = h.windows.calls.size();
        step.act();
        const auto panels = h.overlay->stack();
        ASSERT_EQ(panels.size(), 4u);
        for (auto* panel : panels) {
            ASSERT_TRUE(h.windows.frames.count(panel));
            // A hidden panel asks for its frame as it shows.
            if (!panel->isVisible()) {
                const auto asked = std::count_if(
                    h.windows.calls.begin() + std::ptrdiff_t(calls0), h.windows.calls.end(),
                    [&](const auto& call) {
                        return call.what == "frame" && call.window == std::uint32_t(panel->winId());
                    });
                EXPECT_EQ(asked, 0) << "a hidden panel's frame was sent before it showed";
                continue;
            }
            EXPECT_EQ(text(h.windows.frames.at(panel)), text(panel->frame()))
                << "the layer was last asked for another frame than the panel says";
        }
        for (const auto& item : h.overlay->state().items()) {
            const QRectF frame = h.overlay->notes().at(item.suggestion.id)->frame();
            EXPECT_EQ(text(frame), text(QRectF(item.noteFrame.topLeft(), frame.size())))
                << item.suggestion.id << "'s note is not beside its mark";
        }
        if (step.settled) {
            InSituHarness::settle();
            for (auto* panel : panels) {
                EXPECT_EQ(text(panel->geometry()), text(panel->frame()))
                    << "the window did not end at its frame";
                EXPECT_EQ(panel->isVisible(), step.shown);
            }
        }
    }
    EXPECT_EQ(h.overlay->notes().at("a")->frame().size(), QSizeF(300, 120));
}

TEST_F(InSituOverlayTest, TheMonitorFollowsOtherAppsMotionOnlyWhileMarking) {
    EXPECT_EQ(h.motion.subscriberCount(), 0u);
    beginAsked();
    EXPECT_EQ(h.motion.subscriberCount(), 1u);
    EXPECT_TRUE(h.motion.post({3, false}));
    QCoreApplication::processEvents();
    h.overlay->end();
    EXPECT_EQ(h.motion.subscriberCount(), 0u);
    EXPECT_FALSE(h.motion.listening());
}

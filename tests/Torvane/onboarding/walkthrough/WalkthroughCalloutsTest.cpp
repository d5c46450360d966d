// What each moment of the walkthrough points at and how its callout is measured and placed: the
// target sets and callouts by moment, the sides that follow the dock's corner and the screen
// halves, the last callout above or below the pointer's card, the pill's size from the body
// font's metrics, and the placements of a moment. On a walkthrough over the session's pointer and
// dock, with marks in offscreen windows on simulated screens.

#include "Torvane/onboarding/anchors/FirstSuggestionAnchor.h"
#include "Torvane/onboarding/walkthrough/FirstSuggestionCallout.h"
#include "Torvane/onboarding/walkthrough/FirstSuggestionCopy.h"
#include "Torvane/overlays/dock/AmbientDockModel.h"
#include "platform/windows/DisplayScreens.h"
#include "tests/Torvane/onboarding/walkthrough/WalkthroughHarness.h"

#include <QFontMetricsF>
#include <QQuickWindow>
#include <QTest>

using namespace torvane;
using namespace torvane::onboarding::anchors;
using namespace torvane::onboarding::walkthrough;
using namespace torvane::onboarding::walkthrough::testing;
using Side = FirstSuggestionPlacement::Side;
using Targets = std::vector<FirstSuggestionTarget>;

namespace {

const QRect screenFrame(0, 0, 1440, 900);
const QRect visibleFrame(0, 0, 1440, 870);

platform::windows::DisplayScreen screen() {
    platform::windows::DisplayScreen s;
    s.frame = {0, 0, 1440, 900};
    s.visibleFrame = {0, 0, 1440, 870};
    s.displayNumber = 7;
    return s;
}

// A walkthrough of its own over the session's pointer and dock, on one 1440 × 900 screen.
struct Callouts {
    Callouts()
        : screens({screen()}) {
        Model::Dependencies deps;
        deps.analytics = &w.session->analytics();
        deps.clock = &w.harness.clock;
        deps.timers = w.harness.continuous;
        deps.screens = &screens;
        model = std::make_unique<Model>(*w.session->cursor(), *w.session->dock(),
                                        w.harness.defaults, std::move(deps));
    }
    void at(std::optional<Moment> m) { FirstSuggestionOnboardingProbe(*model).setMoment(m); }
    void corner(overlays::AmbientDockCorner c) { w.session->dock()->setPlacement({7, c}); }

    WalkthroughHarness w;
    platform::windows::SimulatedDisplayScreens screens;
    std::unique_ptr<Model> model;
};

// A shown window marking `target` over its whole content at `geometry`.
struct Marked {
    Marked(FirstSuggestionTarget target, QRect geometry) {
        window.setGeometry(geometry);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        anchor = new FirstSuggestionAnchor(window.contentItem());
        anchor->setTarget(target);
    }
    QQuickWindow window;
    FirstSuggestionAnchor* anchor = nullptr;
};

std::vector<std::string> names(const Targets& targets) {
    std::vector<std::string> out;
    for (const auto& t : targets) {
        out.push_back(t.description());
    }
    return out;
}

} // namespace

TEST(WalkthroughCalloutsTest, EachMomentHasItsTargetsAndItsCallout) {
    Callouts c;
    c.corner(overlays::AmbientDockCorner::bottomRight);
    using V = std::vector<std::string>;
    struct Case {
        Moment moment;
        bool handedOff;
        V spotlight, highlight, click;
        // The callout: target, text, side, emphasized, Next, width; none: no callout.
        std::optional<FirstSuggestionCallout> callout;
    };
    const auto task = FirstSuggestionTarget::dockRow("task");
    const auto cursor = FirstSuggestionSurface::cursor;
    const std::vector<Case> cases = {
        {Moment::opening, false, {"tourNote"}, {"tourNote"}, {"tourNote"}, std::nullopt},
        {Moment::writing, false, {"tourNote"}, {"tourNote"}, {"tourNote"}, std::nullopt},
        {Moment::select,
         false,
         {"tourNote", "tourComment", "dock"},
         {"tourNote", "dock"},
         {"tourNote"},
         FirstSuggestionCallout{FirstSuggestionTarget::tourComment(), Copy::select, Side::above,
                                true, false, 306}},
        {Moment::landing, true, {"dock"}, {"dock"}, {}, std::nullopt},
        {Moment::hoverRow,
         false,
         {"dock", "dockCard"},
         {"dock", "dockCard"},
         {},
         FirstSuggestionCallout{FirstSuggestionTarget::dock(), Copy::dock, Side::leading, true,
                                false, 260}},
        {Moment::hoverRow,
         true,
         {"dock", "dockCard", "dockRow(task)"},
         {"dock", "dockCard"},
         {"dockRow(task)"},
         FirstSuggestionCallout{task, Copy::dock, Side::leading, true, false, 260}},
        {Moment::dockCard,
         true,
         {"dock", "dockCard", "dockRow(task)"},
         {"dock", "dockCard"},
         {},
         FirstSuggestionCallout{FirstSuggestionTarget::dockCard(), Copy::dockCard, Side::above,
                                false, true, 352}},
        {Moment::clickAsk,
         false,
         {"dock", "askRow"},
         {"dock"},
         {"askRow"},
         FirstSuggestionCallout{FirstSuggestionTarget::askRow(), Copy::pressAsk, Side::leading,
                                true, false, 340}},
        {Moment::bar,
         false,
         {"mainApp", "askBox", "askHome"},
         {"mainApp"},
         {"askHome"},
         FirstSuggestionCallout{FirstSuggestionTarget::askHome(), Copy::openHome, Side::above, true,
                                false, 286}},
        {Moment::clickThread,
         false,
         {"mainApp", "homeThread"},
         {"mainApp"},
         {"homeThread"},
         FirstSuggestionCallout{FirstSuggestionTarget::homeThread(), Copy::openThread, Side::below,
                                true, false, 238}},
        {Moment::thread,
         false,
         {"mainApp", "threadReply"},
         {"mainApp"},
         {},
         FirstSuggestionCallout{FirstSuggestionTarget::threadReply(), Copy::threadOpen, Side::below,
                                false, true, 362}},
        {Moment::pointer,
         false,
         {"cursorHint"},
         {"cursorHint"},
         {"cursorHint"},
         FirstSuggestionCallout{FirstSuggestionTarget::cursorHint(), Copy::looking, Side::below,
                                false, false, 302}},
        {Moment::suggestionOpen,
         false,
         {"detail(cursor)", "run(cursor)"},
         {"detail(cursor)"},
         {"detail(cursor)"},
         FirstSuggestionCallout{FirstSuggestionTarget::run(cursor), Copy::allSet, Side::below,
                                false, true, 296}},
        {Moment::allSet,
         false,
         {"mainApp"},
         {"mainApp"},
         {},
         FirstSuggestionCallout{FirstSuggestionTarget::mainApp(), Copy::allSetLater, Side::below,
                                false, true, 340}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(std::string(name(k.moment)) + (k.handedOff ? " handed off" : ""));
        c.model->setHandedChatID(k.handedOff ? std::optional<std::string>("task") : std::nullopt);
        c.at(k.moment);
        EXPECT_EQ(names(c.model->spotlightTargets()), k.spotlight);
        EXPECT_EQ(names(c.model->highlightTargets()), k.highlight);
        EXPECT_EQ(names(c.model->clickTargets()), k.click);
        const auto callouts = c.model->callouts();
        if (k.callout) {
            EXPECT_EQ(callouts, std::vector{*k.callout});
        } else {
            EXPECT_TRUE(callouts.empty());
        }
        EXPECT_EQ(c.model->liveTarget(), k.moment == Moment::bar
                                             ? std::optional(FirstSuggestionTarget::askHome())
                                             : std::nullopt);
    }
    c.at(std::nullopt);
    EXPECT_TRUE(c.model->spotlightTargets().empty());
    EXPECT_TRUE(c.model->callouts().empty());
    // With a suggestion found, the pointer's callout asks for the right click.
    c.at(Moment::pointer);
    FirstSuggestionOnboardingProbe(*c.model).setSuggestion(contracts::Suggestion{});
    EXPECT_EQ(c.model->callouts(),
              (std::vector{FirstSuggestionCallout{FirstSuggestionTarget::cursorHint(), Copy::hint,
                                                  Side::below, true, false, 258}}));
}

TEST(WalkthroughCalloutsTest, SidesFollowTheDocksCornerAndTheTargetsHalfOfItsScreen) {
    Callouts c;
    struct Corner {
        overlays::AmbientDockCorner corner;
        Side inward, vertically;
    };
    for (const auto& k : std::vector<Corner>{
             {overlays::AmbientDockCorner::topLeft, Side::trailing, Side::below},
             {overlays::AmbientDockCorner::topRight, Side::leading, Side::below},
             {overlays::AmbientDockCorner::bottomLeft, Side::trailing, Side::above},
             {overlays::AmbientDockCorner::bottomRight, Side::leading, Side::above},
         }) {
        c.corner(k.corner);
        EXPECT_EQ(c.model->dockInward(), k.inward);
        EXPECT_EQ(c.model->dockInwardVertically(), k.vertically);
    }
    c.corner(overlays::AmbientDockCorner::topLeft);
    c.at(Moment::dockCard);
    EXPECT_EQ(c.model->callouts().front().side, Side::below);
    c.at(Moment::clickAsk);
    EXPECT_EQ(c.model->callouts().front().side, Side::trailing);
    EXPECT_EQ(c.model->dockScreen()->displayNumber, 7u);

    // The thread's row: below it in the upper half of its screen, above it in the lower half;
    // no mark, or a mark on no screen, puts the callout below.
    c.at(Moment::clickThread);
    EXPECT_EQ(c.model->verticalSide(FirstSuggestionTarget::homeThread()), Side::below);
    {
        Marked row(FirstSuggestionTarget::homeThread(), {100, 600, 400, 40});
        EXPECT_EQ(c.model->callouts().front().side, Side::above);
        row.window.setY(200);
        EXPECT_EQ(c.model->callouts().front().side, Side::below);
        row.window.setX(5000);
        EXPECT_EQ(c.model->verticalSide(FirstSuggestionTarget::homeThread()), Side::below);
    }
}

TEST(WalkthroughCalloutsTest, TheLastCalloutGoesBelowTheCardsRunActionOnlyWithRoomForIt) {
    Callouts c;
    c.at(Moment::suggestionOpen);
    const auto run = FirstSuggestionTarget::run(FirstSuggestionSurface::cursor);
    const auto card = FirstSuggestionTarget::detail(FirstSuggestionSurface::cursor);
    EXPECT_EQ(c.model->allSetCallout().target, run) << "without the card's frame";
    struct Case {
        int room; // from the card's bottom to the visible bottom
        FirstSuggestionTarget target;
        Side side;
    };
    for (const auto& k : std::vector<Case>{{129, card, Side::above}, {130, run, Side::below}}) {
        SCOPED_TRACE(k.room);
        Marked shown(card, {600, visibleFrame.bottom() + 1 - k.room - 300, 340, 300});
        const auto callout = c.model->allSetCallout();
        EXPECT_EQ(callout.target, k.target);
        EXPECT_EQ(callout.side, k.side);
        EXPECT_EQ(callout.text, Copy::allSet);
        EXPECT_TRUE(callout.hasNext);
        EXPECT_EQ(callout.width, 296);
    }
}

TEST(WalkthroughCalloutsTest, ACalloutIsMeasuredFromItsTextInTheBodyFont) {
    const QFont font = FirstSuggestionCallout::font();
    const QFontMetricsF metrics(font);
    // One word with Next: the Next block, the word and the insets.
    FirstSuggestionCallout one{
        FirstSuggestionTarget::dock(), "Hello", Side::below, false, true, 336};
    const auto size = one.size(1000);
    EXPECT_EQ(size.width(), 44 + std::ceil(metrics.horizontalAdvance("Hello")) + 24);
    EXPECT_EQ(size.height(),
              std::ceil(FirstSuggestionCallout::textSize("Hello", 268).height()) + 20);
    EXPECT_NEAR(FirstSuggestionCallout::textSize("Hello", 268).height(), metrics.height(), 1.0);
    // A long text wraps at the callout's width less the Next block and the insets.
    FirstSuggestionCallout wraps{
        FirstSuggestionTarget::dock(), Copy::threadOpen, Side::below, false, true, 362};
    const auto wrapped = [&](double room) {
        return 44 +
               std::ceil(FirstSuggestionCallout::textSize(Copy::threadOpen, room - 68).width()) +
               24;
    };
    EXPECT_EQ(wraps.size(1000).width(), wrapped(362));
    EXPECT_LE(wraps.size(1000).width(), 362);
    EXPECT_EQ(wraps.size(300).width(), wrapped(300)) << "the content area is narrower";
    EXPECT_LE(wraps.size(300).width(), 300);
    EXPECT_GT(wraps.size(1000).height(), 2 * metrics.height());
    // Bold is wider than plain; a symbol takes a square of the text's size; a name the icon
    // table lacks takes nothing.
    EXPECT_GT(FirstSuggestionCallout::textSize("**Hover over it**", 1000).width(),
              FirstSuggestionCallout::textSize("Hover over it", 1000).width());
    EXPECT_GT(FirstSuggestionCallout::textSize("a [checkmark] b", 1000).width(),
              FirstSuggestionCallout::textSize("a  b", 1000).width());
    EXPECT_EQ(FirstSuggestionCallout::textSize("a [no.such.symbol] b", 1000).width(),
              FirstSuggestionCallout::textSize("a  b", 1000).width());
}

// The lines a callout's text is drawn in are those of the layout that measured it: every part
// cut where a line breaks, in order, the lines stacked to the measured height, and each line
// within the measured width as the same font sets it. (Breaking the lines again word by word, as
// the views did, counted each line's last space and wrapped a third line under a pill measured
// for two.)
TEST(WalkthroughCalloutsTest, ACalloutsLinesAreTheLinesItsMeasureBroke) {
    const auto font = FirstSuggestionCallout::font();
    for (const auto& [text, width] : std::vector<std::pair<std::string, double>>{
             {Copy::openThread, 214},
             {Copy::dock, 236},
             {Copy::hint, 234},
             {Copy::allSet, 228},
             {Copy::threadOpen, 294},
             {"Hello", 268},
         }) {
        SCOPED_TRACE(text);
        const auto laid = FirstSuggestionCallout::layOut(text, width, font);
        ASSERT_FALSE(laid.lines.empty());
        EXPECT_EQ(laid.size, FirstSuggestionCallout::textSize(text, width, font));
        std::string joined;
        double bottom = 0;
        for (const auto& line : laid.lines) {
            EXPECT_NEAR(line.y, bottom, 1.5) << "lines follow one another";
            bottom = line.y + line.height;
            double drawn = 0;
            if (!joined.empty()) {
                joined += " ";
            }
            for (const auto& part : line.parts) {
                if (part.isSymbol) {
                    joined += "[" + part.text + "]";
                    continue;
                }
                joined += part.text;
                QFont face = font;
                face.setWeight(part.isBold ? QFont::Black : font.weight());
                drawn += QFontMetricsF(face).horizontalAdvance(QString::fromStdString(part.text));
            }
            EXPECT_LE(drawn, width + 0.5) << "a line drawn wider than the text's room";
        }
        EXPECT_NEAR(bottom, laid.size.height(), 0.5);
        EXPECT_NE(joined.back(), ' ') << "a line ends in the space it broke after";
        // The parts put back together are the text without its bold marks (a line's break
        // for the space it broke after).
        std::string plain;
        for (const auto& part : FirstSuggestionCallout::parts(text)) {
            plain += part.isSymbol ? "[" + part.text + "]" : part.text;
        }
        EXPECT_EQ(joined, plain);
    }
    // A bold run broken across two lines stays bold on both.
    const auto laid = FirstSuggestionCallout::layOut("aaaa **bold words here** zz", 60, font);
    ASSERT_GE(laid.lines.size(), 2U);
    int bold = 0;
    for (const auto& line : laid.lines) {
        for (const auto& part : line.parts) {
            bold += part.isBold && part.text.find_first_not_of(' ') != std::string::npos;
        }
    }
    EXPECT_GE(bold, 2);
}

TEST(WalkthroughCalloutsTest, TheMarkupSplitsIntoPlainBoldAndSymbolParts) {
    using P = FirstSuggestionCallout::Part;
    using Parts = std::vector<P>;
    struct Case {
        const char* text;
        Parts parts;
    };
    for (const auto& k : std::vector<Case>{
             {"plain", {{"plain", false, false}}},
             {"**word**", {{"", false, false}, {"word", false, true}, {"", false, false}}},
             {"a **b [xmark] c** d",
              {{"a ", false, false},
               {"b ", false, true},
               {"xmark", true, false},
               {" c", false, true},
               {" d", false, false}}},
             {"an **unmatched", {{"an ", false, false}, {"unmatched", false, true}}},
             {"a [lone", {{"a ", false, false}, {"lone", true, false}}},
         }) {
        SCOPED_TRACE(k.text);
        EXPECT_EQ(FirstSuggestionCallout::parts(k.text), k.parts);
    }
}

TEST(WalkthroughCalloutsTest, PlacementsPutEachCalloutBesideItsTargetAndMeasureItOnce) {
    Callouts c;
    c.corner(overlays::AmbientDockCorner::bottomRight);
    const QRectF bounds(0, 0, 1440, 870);
    FirstSuggestionSpotlightLayout::Frames frames;
    // `clickAsk` at a dock in the right edge: the callout goes to the leading side of the Ask
    // row, outside the rail that holds it.
    c.at(Moment::clickAsk);
    frames.insert(FirstSuggestionTarget::dock(), QRectF(1380, 600, 52, 240));
    frames.insert(FirstSuggestionTarget::askRow(), QRectF(1384, 800, 22, 38));
    const auto before = FirstSuggestionSpotlightLayout::measures();
    auto placed = FirstSuggestionSpotlightLayout::placements(*c.model, frames, bounds);
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_EQ(FirstSuggestionSpotlightLayout::measures(), before + 1);
    const auto size = c.model->callouts().front().size(1440);
    EXPECT_EQ(placed.front().index, 0);
    EXPECT_EQ(placed.front().target, QRectF(1384, 800, 22, 38));
    EXPECT_EQ(placed.front().frame.right(), 1380 - 18);
    EXPECT_EQ(placed.front().frame.size(), size);
    // A target without a rectangle is not placed.
    c.at(Moment::thread);
    EXPECT_TRUE(FirstSuggestionSpotlightLayout::placements(*c.model, frames, bounds).empty());
    // At the pointer nothing is clamped: a callout may sit beyond the bounds.
    c.at(Moment::pointer);
    frames.insert(FirstSuggestionTarget::cursorHint(), QRectF(1420, 10, 60, 24));
    placed = FirstSuggestionSpotlightLayout::placements(*c.model, frames, bounds);
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_GT(placed.front().frame.right(), bounds.right());
    // Over the Home the callout stays within the content, under the bar's band.
    c.at(Moment::allSet);
    frames.insert(FirstSuggestionTarget::mainApp(), QRectF(100, 0, 1200, 860));
    placed = FirstSuggestionSpotlightLayout::placements(*c.model, frames, bounds);
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_LE(placed.front().frame.bottom(), bounds.bottom());
    EXPECT_GE(placed.front().frame.top(), 50);
}

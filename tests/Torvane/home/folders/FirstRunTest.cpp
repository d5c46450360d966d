// The folder first run: its decisions as tables (the stage and the close by the modal, the
// confirmation's texts and buttons, the progress stage's buttons, the creep of the bar and its
// percentage, the reveal of the proposed folders), the demo scene's layout, bars, colours and
// caret, the two demos' passes on hand-moved timers, and the card's state over the folder model
// on the stand-in host (Escape and Return, the automatic choice's report, Undo and Try Again).

#include "Torvane/home/folders/HomeFolderFirstRun.h"
#include "Torvane/home/folders/HomeFolderFirstRunDemos.h"
#include "Torvane/onboarding/demos/DemoStageRunner.h"
#include "tests/Torvane/home/folders/FolderHarness.h"
#include "tests/Torvane/onboarding/demos/DemoRig.h"

#include <QGuiApplication>
#include <QSignalSpy>
#include <cmath>
#include <gtest/gtest.h>

using namespace torvane;
using namespace torvane::home;
using namespace torvane::home::organization;
using namespace torvane::home::testing;
using onboarding::demos::DemoStageRunner;
using onboarding::demos::testing::DemoRig;
namespace Rules = torvane::home::HomeFolderFirstRunRules;
namespace copy = torvane::home::HomeFolderCopy;

namespace {

double r3(double v) {
    return std::round(v * 1000) / 1000;
}

} // namespace

// ---- the card's decisions -------------------------------------------------------------------

TEST(FirstRunRules, StageAndCloseByModal) {
    struct Case {
        std::optional<FolderModal> modal;
        Rules::Stage stage;
        Rules::Close close;
        bool shows;
    };
    const std::vector<Case> cases{
        {std::nullopt, Rules::Stage::choice, Rules::Close::putOff, false},
        {ChoosingModal{}, Rules::Stage::choice, Rules::Close::putOff, true},
        {ConfirmingModal{SortKind::unfiled}, Rules::Stage::confirm, Rules::Close::hide, true},
        {ConfirmingModal{SortKind::resortAll}, Rules::Stage::confirm, Rules::Close::hide, true},
        {SortingModal{}, Rules::Stage::progress, Rules::Close::hide, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Rules::stageOf(c.modal), c.stage);
        EXPECT_EQ(Rules::closeAction(c.modal), c.close);
        EXPECT_EQ(Rules::shows(true, c.modal), c.shows);
        EXPECT_FALSE(Rules::shows(false, c.modal)) << "folders off show no card";
    }
}

TEST(FirstRunRules, ConfirmationTextsAndButtons) {
    const std::string resort =
        "Torvane proposes a new set of folders and files every chat into them, replacing all of "
        "the folders you have now. You can undo this action during or after the run.";
    const auto unfiledBody = [](const std::string& count) {
        return "Torvane will try to file the " + count +
               " in Other into your current set of folders. Chats that fit none stay in Other, "
               "and nothing already filed moves. You can undo this action during or after the "
               "run.";
    };
    struct Case {
        SortKind kind;
        std::optional<std::string> blocker;
        std::int64_t unfiled;
        bool canEdit;
        Rules::Confirmation shows;
        Rules::Press onReturn;
    };
    const std::string noChats(copy::SortUnfiled::noChats);
    const std::string tooFew(copy::SortUnfiled::tooFewFiled);
    const std::vector<Case> cases{
        {SortKind::unfiled,
         std::nullopt,
         1,
         true,
         {"Sort chats in Other?", unfiledBody("1 chat"), false, "Sort chats in Other", true},
         Rules::Press::startSort},
        {SortKind::unfiled,
         std::nullopt,
         12,
         true,
         {"Sort chats in Other?", unfiledBody("12 chats"), false, "Sort chats in Other", true},
         Rules::Press::startSort},
        {SortKind::unfiled,
         noChats,
         0,
         true,
         {"Can't sort chats in Other yet", noChats, true, "", false},
         Rules::Press::closeCard},
        {SortKind::unfiled,
         tooFew,
         4,
         true,
         {"Can't sort chats in Other yet", tooFew, true, "", false},
         Rules::Press::closeCard},
        {SortKind::resortAll,
         std::nullopt,
         0,
         true,
         {"Re-sort all chats?", resort, false, "Re-sort all chats", true},
         Rules::Press::startSort},
        {SortKind::firstRun,
         std::nullopt,
         0,
         true,
         {"Re-sort all chats?", resort, false, "Re-sort all chats", true},
         Rules::Press::startSort},
        // Not ready: the start is disabled and Return does nothing.
        {SortKind::resortAll,
         std::nullopt,
         0,
         false,
         {"Re-sort all chats?", resort, false, "Re-sort all chats", false},
         Rules::Press::none},
        // A blocker reaches only a sort of Other.
        {SortKind::resortAll,
         noChats,
         0,
         true,
         {"Re-sort all chats?", resort, false, "Re-sort all chats", true},
         Rules::Press::startSort},
    };
    for (const auto& c : cases) {
        const auto shows = Rules::confirmation(c.kind, c.blocker, c.unfiled, c.canEdit);
        EXPECT_EQ(shows, c.shows) << shows.title << " / " << shows.body;
        EXPECT_EQ(Rules::confirmDefault(shows), c.onReturn);
    }
}

TEST(FirstRunRules, ProgressStageByPhase) {
    using B = Rules::ProgressButtons;
    struct Case {
        std::optional<SortRun> run;
        std::optional<Rules::ProgressShows> shows;
        std::optional<B> buttons;
    };
    const auto run = [](SortKind kind, SortRun::Phase phase) {
        return std::optional<SortRun>(SortRun{"s1", kind, std::move(phase)});
    };
    const std::string background(copy::Sorting::background);
    const std::vector<Case> cases{
        {std::nullopt, std::nullopt, std::nullopt},
        {run(SortKind::firstRun, SortRun::Running{}),
         Rules::ProgressShows{"running", "Organizing your chats\u2026", "", true},
         B{"Undo", Rules::Press::undoSort, background, Rules::Press::closeCard}},
        {run(SortKind::unfiled, SortRun::Running{}),
         Rules::ProgressShows{"running", "Sorting chats in Other\u2026", "", false},
         B{"Undo", Rules::Press::undoSort, background, Rules::Press::closeCard}},
        {run(SortKind::resortAll, SortRun::Done{{12, 3, 2}}),
         Rules::ProgressShows{"done", "All chats re-sorted",
                              "Sorted 12 chats into 3 folders. 2 stay in Other.", true},
         B{"Undo", Rules::Press::undoSort, "Done", Rules::Press::closeCard}},
        {run(SortKind::firstRun, SortRun::Failed{"There are no chats to sort yet."}),
         Rules::ProgressShows{"failed", "Couldn\u2019t sort your chats",
                              "There are no chats to sort yet.", false},
         B{"Organize Manually", Rules::Press::abandonSort, "Try Again", Rules::Press::retrySort}},
        {run(SortKind::resortAll, SortRun::Failed{"x"}),
         Rules::ProgressShows{"failed", "Couldn\u2019t sort your chats", "x", false},
         B{"Keep Current Folders", Rules::Press::abandonSort, "Try Again",
           Rules::Press::retrySort}},
        {run(SortKind::unfiled, SortRun::Failed{"x"}),
         Rules::ProgressShows{"failed", "Couldn\u2019t sort your chats", "x", false},
         B{"Close", Rules::Press::abandonSort, "Try Again", Rules::Press::retrySort}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Rules::progressShows(c.run), c.shows);
        EXPECT_EQ(Rules::progressButtons(c.run), c.buttons);
    }
}

TEST(FirstRunRules, TheBandAndTheCreep) {
    struct Band {
        bool unfiled;
        double progress;
        bool inBand;
    };
    for (const auto& c : std::vector<Band>{{false, 0.11, false},
                                           {false, 0.12, true},
                                           {false, 0.59, true},
                                           {false, 0.6, false},
                                           {true, 0.3, false}}) {
        EXPECT_EQ(Rules::proposingSince(std::nullopt, c.unfiled, c.progress, 7).has_value(),
                  c.inBand)
            << c.progress;
    }
    // The band's start is kept while the progress stays inside it.
    EXPECT_EQ(Rules::proposingSince(3.0, false, 0.4, 9), 3.0);
    EXPECT_EQ(Rules::proposingSince(3.0, false, 0.7, 9), std::nullopt);

    struct Creep {
        double progress;
        double seconds;
        double shown;
        std::string percent;
    };
    const std::vector<Creep> creeps{
        {0.3, 0, 0.3, "30%"},     {0.3, 25, 0.458, "46%"}, {0.3, 75, 0.538, "54%"},
        {0.58, 25, 0.561, "56%"}, {0.5, 0, 0.5, "50%"},    {0.125, 0, 0.125, "13%"},
        {0.03, 0, 0.03, "3%"},
    };
    for (const auto& c : creeps) {
        const double s = Rules::shown(c.progress, 100.0, 100.0 + c.seconds);
        EXPECT_EQ(r3(s), c.shown) << c.progress << " after " << c.seconds;
        EXPECT_EQ(Rules::percent(s), c.percent);
    }
    EXPECT_LT(Rules::shown(0.58, 0.0, 10), 0.58) << "above 55 % it moves down toward it";
    EXPECT_GT(Rules::shown(0.58, 0.0, 100), 0.55) << "it never reaches 55 %";
    EXPECT_EQ(Rules::shown(0.3, std::nullopt, 1000), 0.3) << "outside the band it stands";
    // Out of range for the bar and the row.
    EXPECT_EQ(Rules::clamped(-0.5), 0.0);
    EXPECT_EQ(Rules::clamped(1.7), 1.0);
    EXPECT_EQ(Rules::clamped(std::nan("")), 0.0);
    EXPECT_EQ(Rules::percent(Rules::clamped(1.7)), "100%");
}

TEST(FirstRunRules, TheRevealComesInOneByOne) {
    auto timers = std::make_shared<runtime::ManualTimerSource>();
    std::vector<std::pair<double, int>> shown;
    std::unique_ptr<FirstRunReveal> reveal;
    reveal = std::make_unique<FirstRunReveal>(timers, [&] {
        shown.emplace_back(std::chrono::duration<double>(timers->now()).count(),
                           reveal->revealed());
    });
    const auto advance = [&](double s) {
        timers->advance(std::chrono::duration_cast<runtime::TimerSource::Duration>(
            std::chrono::duration<double>(s)));
    };
    reveal->setCount(5);
    advance(2);
    ASSERT_EQ(shown.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_NEAR(shown[static_cast<std::size_t>(i)].first, 0.22 * i, 1e-6);
        EXPECT_EQ(shown[static_cast<std::size_t>(i)].second, i + 1);
    }
    EXPECT_FALSE(reveal->waiting()) << "nothing waits once all are in";

    // A sixth after two shown brings the third at once, then one every 0.22 s.
    shown.clear();
    reveal->stop();
    reveal->setCount(5);
    advance(0.3);
    ASSERT_EQ(reveal->revealed(), 2);
    reveal->setCount(6);
    EXPECT_EQ(reveal->revealed(), 3);
    advance(0.22 * 3 + 0.01);
    EXPECT_EQ(reveal->revealed(), 6);

    // A list that shrinks keeps the count; an emptied one starts over.
    reveal->setCount(2);
    EXPECT_EQ(reveal->revealed(), 6);
    reveal->setCount(0);
    EXPECT_EQ(reveal->revealed(), 0);
}

// ---- the scene kit --------------------------------------------------------------------------

static_assert(FirstRunLayout{{286, 214}}.window() == QRectF(16, 14, 254, 184));
static_assert(FirstRunLayout{{286, 214}}.rowCount() == 5);
static_assert(FirstRunLayout{{500, 180}}.window() == QRectF(40, 14, 420, 150));

TEST(FirstRunKit, LayoutOnBothStages) {
    const FirstRunLayout card{{286, 214}};
    EXPECT_EQ(card.window(), QRectF(16, 14, 254, 184));
    EXPECT_EQ(card.header(), QRectF(22, 44, 100, 18));
    EXPECT_EQ(card.folder(0), QRectF(22, 65, 100, 18));
    EXPECT_EQ(card.folder(1).y(), 86);
    EXPECT_EQ(card.folder(2).y(), 107);
    ASSERT_EQ(card.rowCount(), 5);
    const std::vector<double> ys{44, 70, 96, 122, 148};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(card.row(i), QRectF(136, ys[static_cast<std::size_t>(i)], 126, 24));
    }
    EXPECT_EQ(card.plus(), QPointF(110.5, 54));

    const FirstRunLayout confirm{{500, 180}};
    EXPECT_EQ(confirm.window(), QRectF(40, 14, 420, 150));
    EXPECT_EQ(confirm.header(), QRectF(46, 44, 100, 18));
    EXPECT_EQ(confirm.rowCount(), 4);
    EXPECT_EQ(confirm.row(0).x(), 160);
    EXPECT_EQ(confirm.row(0).width(), 292);

    for (const double h : {147.0, 120.0, 60.0}) {
        EXPECT_EQ((FirstRunLayout{{286, h}}.rowCount()), 3) << h;
    }
}

TEST(FirstRunKit, BarsColoursAndCaret) {
    const std::vector<FirstRunRowBars> bars{
        {0.55, 0.70}, {0.92, 0.93}, {0.89, 0.91}, {0.86, 0.89}, {0.83, 0.87}};
    for (int i = 0; i < 5; ++i) {
        const auto b = firstRunRowBars(i);
        EXPECT_DOUBLE_EQ(b.title, bars[static_cast<std::size_t>(i)].title) << i;
        EXPECT_DOUBLE_EQ(b.subtitle, bars[static_cast<std::size_t>(i)].subtitle) << i;
    }
    EXPECT_EQ(firstRunTextColumn(126), 101);

    const QColor secondary(0x80, 0x80, 0x80);
    EXPECT_EQ(firstRunFolderColor({}, 3, secondary), secondary)
        << "an empty palette draws the secondary colour, not a division by zero";
    const std::vector<QColor> five{Qt::red, Qt::green, Qt::blue, Qt::cyan, Qt::magenta};
    EXPECT_EQ(firstRunFolderColor(five, 6, secondary), QColor(Qt::green));
    EXPECT_EQ(firstRunFolderColor(five, -1, secondary), QColor(Qt::magenta));
    EXPECT_EQ(FirstRunKit::folderColor("nord", 3, false, Qt::blue, secondary),
              colors(FolderPalette::nord, {false, Qt::blue})[3]);

    struct Blink {
        double at;
        bool shown;
        double untilTurn;
    };
    for (const auto& c : std::vector<Blink>{{0, true, 0.4},
                                            {0.39, true, 0.01},
                                            {0.4, false, 0.4},
                                            {0.79, false, 0.01},
                                            {0.8, true, 0.4}}) {
        EXPECT_EQ(firstRunCaretShown(c.at), c.shown) << c.at;
        EXPECT_NEAR(firstRunCaretUntilTurn(c.at), c.untilTurn, 1e-9) << c.at;
    }
    // Two carets on one clock turn together.
    DemoRig rig;
    double wall = 1000.1;
    FirstRunCaret one;
    FirstRunCaret two;
    for (auto* caret : {&one, &two}) {
        caret->setClock([&] { return wall + rig.now(); }, rig.source);
        caret->setActive(true);
    }
    EXPECT_TRUE(one.shown());
    rig.advanceTo(0.31);
    EXPECT_FALSE(one.shown());
    EXPECT_EQ(one.shown(), two.shown());
    one.setActive(false);
    two.setActive(false);
    EXPECT_EQ(rig.source->pendingCount(), 0u) << "a caret off screen steps no more";
}

// ---- the demos ------------------------------------------------------------------------------

TEST(FirstRunDemos, SortDemoEndsWithTheCountsOfItsRows) {
    struct Case {
        double height;
        std::array<int, 3> counts;
    };
    // 5, 4, 3, 7 and 8 rows.
    for (const auto& c : std::vector<Case>{{214, {2, 1, 2}},
                                           {180, {2, 1, 1}},
                                           {120, {1, 1, 1}},
                                           {70 + 26 * 7, {3, 2, 2}},
                                           {70 + 26 * 8, {4, 2, 2}}}) {
        DemoRig rig;
        rig.setReduceMotion(true);
        HomeFolderSortDemoState sort;
        sort.setSize({286, c.height});
        DemoStageRunner runner;
        runner.setTimers(rig.timers.get());
        runner.setTimingPreset(DemoStageRunner::Timing::FirstRun);
        runner.setScript(&sort);
        runner.setActive(true);
        EXPECT_EQ(sort.shown(), 3);
        EXPECT_EQ(sort.counts(), c.counts) << c.height;
        EXPECT_EQ(static_cast<int>(sort.gone().size()), sort.rowCount());
        EXPECT_FALSE(sort.hit());
        EXPECT_FALSE(sort.cursor()->isVisible());
        EXPECT_EQ(rig.source->pendingCount(), 0u);
    }
}

TEST(FirstRunDemos, SortDemoPassAndLoopLast) {
    struct Case {
        QSizeF size;
        double pass;
        double loop;
    };
    for (const auto& c : std::vector<Case>{{{286, 214}, 6.88, 9.56}, {{500, 180}, 5.82, 8.50}}) {
        DemoRig rig;
        HomeFolderSortDemoState sort;
        sort.setSize(c.size);
        EXPECT_NEAR(HomeFolderSortDemoState::passSeconds(sort.rowCount()), c.pass, 1e-9);
        DemoStageRunner runner;
        runner.setTimers(rig.timers.get());
        runner.setTimingPreset(DemoStageRunner::Timing::FirstRun);
        runner.setScript(&sort);
        std::vector<std::pair<double, bool>> playing;
        QObject::connect(&runner, &DemoStageRunner::playingChanged,
                         [&] { playing.emplace_back(rig.now(), runner.playing()); });
        std::vector<int> hits;
        QObject::connect(&sort, &HomeFolderSortDemoState::hitChanged,
                         [&] { hits.push_back(sort.hitIndex()); });
        runner.setActive(true);
        // Folders pop in at 0.5, 0.76 and 1.02 after the pass starts, each reading 0.
        rig.advanceTo(0.03 + 0.5);
        EXPECT_EQ(sort.shown(), 1);
        EXPECT_EQ(sort.counts()[0], 0);
        rig.advanceTo(0.03 + 1.02);
        EXPECT_EQ(sort.shown(), 3);
        rig.advanceTo(0.03 + c.loop + 0.5);
        ASSERT_GE(playing.size(), 3u);
        EXPECT_NEAR(playing[0].first, 0.03, 1e-6);
        EXPECT_NEAR(playing[1].first - playing[0].first, c.pass, 1e-6);
        EXPECT_NEAR(playing[2].first - playing[0].first, c.loop, 1e-6);
        // Every hit is cleared by its own side task before the next row lands.
        ASSERT_GE(hits.size(), 2u);
        EXPECT_EQ(hits[0], 0) << "row 0 goes to Work";
        EXPECT_EQ(hits[1], -1);
        runner.setActive(false);
        EXPECT_LE(sort.sideTasks(), 1u) << "at most one highlight's release is left";
    }
}

TEST(FirstRunDemos, DragDemoPointerAndRows) {
    DemoRig rig;
    HomeFolderDragDemoState drag;
    EXPECT_EQ(drag.cursor()->point(), QPointF(200.2, 196));
    EXPECT_EQ(drag.liftShift(), QPointF(-127, -8));
    DemoStageRunner runner;
    runner.setTimers(rig.timers.get());
    runner.setTimingPreset(DemoStageRunner::Timing::FirstRun);
    runner.setScript(&drag);
    std::vector<QPointF> targets;
    QObject::connect(drag.cursor(), &onboarding::demos::DemoCursor::yChanged, [&] {
        if (targets.empty() || targets.back() != drag.cursor()->point()) {
            targets.push_back(drag.cursor()->point());
        }
    });
    std::vector<double> ends;
    QObject::connect(&runner, &DemoStageRunner::playingChanged, [&] {
        if (!runner.playing()) {
            ends.push_back(rig.now());
        }
    });
    std::vector<QString> names;
    QObject::connect(&drag, &HomeFolderDragDemoState::folderNameChanged,
                     [&] { names.push_back(drag.folderNameText()); });
    runner.setActive(true);
    rig.advanceTo(0.03 + 1.21);
    EXPECT_TRUE(drag.plusPressed());
    rig.advanceTo(0.03 + 1.42);
    EXPECT_FALSE(drag.plusPressed()) << "released by its side task";
    rig.advanceTo(0.03 + 3.97);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_NEAR(ends[0], 0.03 + 3.96, 1e-6);
    EXPECT_EQ(targets, (std::vector<QPointF>{{110.5, 54}, {179, 82}, {66, 74}}));
    EXPECT_EQ(names, (std::vector<QString>{"", "W", "Wo", "Wor", "Work"}));
    EXPECT_EQ(drag.countText(), "1");
    for (int i = 0; i < drag.rowCount(); ++i) {
        EXPECT_EQ(drag.restShift(i), i >= 2 ? -26 : 0) << i;
    }
    runner.setActive(false);

    DemoRig still;
    still.setReduceMotion(true);
    HomeFolderDragDemoState end;
    DemoStageRunner endRunner;
    endRunner.setTimers(still.timers.get());
    endRunner.setTimingPreset(DemoStageRunner::Timing::FirstRun);
    endRunner.setScript(&end);
    endRunner.setActive(true);
    EXPECT_EQ(end.folderName(), QString("Work"));
    EXPECT_EQ(end.countText(), "1");
    EXPECT_TRUE(end.dropped());
    EXPECT_FALSE(end.dragged());
    EXPECT_FALSE(end.plusPressed());
    EXPECT_FALSE(end.cursor()->isVisible());
    end.reset();
    EXPECT_FALSE(end.hasFolder());
    EXPECT_EQ(end.countText(), "");
}

TEST(FirstRunDemos, SideTasksGoWithTheirState) {
    auto rig = std::make_unique<DemoRig>();
    auto drag = std::make_unique<HomeFolderDragDemoState>();
    DemoStageRunner runner;
    runner.setTimers(rig->timers.get());
    runner.setTimingPreset(DemoStageRunner::Timing::FirstRun);
    runner.setScript(drag.get());
    runner.setActive(true);
    rig->advanceTo(0.03 + 1.3);
    runner.setActive(false);
    EXPECT_EQ(drag->sideTasks(), 1u) << "the plus button's release outlives the pass";
    rig->advanceTo(2);
    EXPECT_FALSE(drag->plusPressed());
    EXPECT_EQ(drag->sideTasks(), 0u);
    runner.setActive(true);
    rig->advanceTo(2 + 0.03 + 1.3);
    runner.setScript(nullptr);
    const auto pending = rig->source->pendingCount();
    drag.reset();
    EXPECT_LT(rig->source->pendingCount(), pending) << "a state that goes cancels its releases";
    rig->advanceTo(5);
}

// ---- the card over the folder model on the stand-in host -------------------------------------

namespace {

struct Card {
    explicit Card(const std::string& scenario = R"({"chat": {"agent": false}})")
        : h(scenario) {
        state.setTimers(timers.get());
        state.setOrganization(h.model.get());
    }
    void advance(double s) {
        source->advance(std::chrono::duration_cast<runtime::TimerSource::Duration>(
            std::chrono::duration<double>(s)));
    }
    FolderHarness h;
    std::shared_ptr<runtime::ManualTimerSource> source =
        std::make_shared<runtime::ManualTimerSource>();
    std::unique_ptr<messages::OverlayTimers> timers =
        std::make_unique<messages::OverlayTimers>(source);
    HomeFolderFirstRunState state;
};

contracts::HomeFolderSort hostSort(contracts::HomeFolderSortKind kind, double progress, int found) {
    contracts::HomeFolderSort s;
    s.id = "sort-1";
    s.kind = kind;
    s.phase = contracts::HomeFolderSortPhase::running;
    s.step = contracts::HomeFolderSortStep::proposing;
    s.progress = progress;
    s.total = 12;
    for (int i = 0; i < found; ++i) {
        s.found.push_back(hostFolder("f" + std::to_string(i), "Folder " + std::to_string(i)));
    }
    return s;
}

} // namespace

TEST(FirstRunCard, EscapeAndReturnByStage) {
    Card c;
    auto& m = *c.h.model;
    c.h.push(hostState(1));
    c.h.link(true);
    ASSERT_TRUE(m.canEdit());
    EXPECT_FALSE(c.state.shown());

    m.showFirstRun();
    EXPECT_TRUE(c.state.shown());
    EXPECT_EQ(c.state.stage(), "choice");
    EXPECT_FALSE(c.state.pressDefault()) << "the choice has no default button";
    c.state.close();
    EXPECT_EQ(m.modal(), std::nullopt);
    EXPECT_EQ(c.h.seen, std::vector<std::string>{"folders"});
    EXPECT_EQ(c.h.recorded("whats_new").back().at("action"), "dismissed");

    // Confirming: Escape starts nothing; Return starts the sort of Other unless it is blocked.
    m.confirmSort(SortKind::resortAll);
    EXPECT_EQ(c.state.stage(), "confirm");
    EXPECT_EQ(c.state.confirmTitle(), "Re-sort all chats?");
    c.state.close();
    EXPECT_EQ(m.modal(), std::nullopt);
    m.confirmSort(SortKind::unfiled);
    EXPECT_TRUE(c.state.confirmBlocked());
    EXPECT_EQ(c.state.confirmBody(), QString::fromUtf8(copy::SortUnfiled::noFolders.data()));
    EXPECT_TRUE(c.state.pressDefault()) << "Return is OK";
    EXPECT_EQ(m.modal(), std::nullopt);
    EXPECT_FALSE(m.isSorting());
    EXPECT_TRUE(c.h.requests("homeFolders.act").empty()) << "nothing was started";

    m.confirmSort(SortKind::resortAll);
    EXPECT_TRUE(c.state.pressDefault());
    EXPECT_EQ(m.modal(), FolderModal(SortingModal{}));
    EXPECT_TRUE(m.isSorting());
    EXPECT_EQ(c.state.stage(), "progress");
    EXPECT_EQ(c.state.phase(), "running");
    EXPECT_EQ(c.state.stepText(), "Starting\u2026");
    EXPECT_EQ(c.state.percentText(), "3%");
    // Sorting: Escape hides the card and the run goes on.
    c.state.close();
    EXPECT_EQ(m.modal(), std::nullopt);
    EXPECT_TRUE(m.isSorting());
    EXPECT_FALSE(c.state.shown());
}

TEST(FirstRunCard, TheAutomaticChoiceIsReportedOnlyWhenItStartsARun) {
    Card c;
    auto& m = *c.h.model;
    c.h.load();
    m.showFirstRun();
    c.state.chooseAutomatic();
    EXPECT_EQ(m.modal(), FolderModal(SortingModal{}));
    ASSERT_EQ(c.h.recorded("whats_new").size(), 1u);
    EXPECT_EQ(c.h.recorded("whats_new")[0].at("action"), "auto");
    // A press while a run already goes (started elsewhere) only turns the card to that run.
    c.state.close();
    ASSERT_TRUE(c.h.settle());
    m.undoSort();
    ASSERT_TRUE(c.h.settle());
    m.showFirstRun();
    m.runAuto();
    ASSERT_TRUE(m.isSorting());
    EXPECT_EQ(m.modal(), FolderModal(ChoosingModal{}));
    c.state.chooseAutomatic();
    EXPECT_EQ(m.modal(), FolderModal(SortingModal{}));
    EXPECT_EQ(c.h.recorded("whats_new").size(), 1u) << "nothing was chosen";
    EXPECT_EQ(c.h.recorded("home_organization_sort").size(), 2u) << "the start and the undo";
}

TEST(FirstRunCard, NotReadyTheCardsDoNothing) {
    Card c;
    auto& m = *c.h.model;
    m.showFirstRun();
    EXPECT_FALSE(c.state.ready());
    c.state.chooseAutomatic();
    c.state.chooseManual();
    EXPECT_EQ(m.modal(), FolderModal(ChoosingModal{}));
    EXPECT_TRUE(c.h.recorded("whats_new").empty());
    c.state.close();
    EXPECT_EQ(m.modal(), std::nullopt) << "the close button works in every state";
}

TEST(FirstRunCard, ChipsComeInAndTheBarCreepsOnScreenOnly) {
    Card c;
    auto& m = *c.h.model;
    auto state = hostState(1);
    state.sort = hostSort(contracts::HomeFolderSortKind::firstRun, 0.3, 5);
    c.h.push(state);
    c.h.link(true);
    m.showSortModal();
    ASSERT_EQ(c.state.stage(), "progress");
    EXPECT_EQ(c.state.chips()->rowCount(), 1) << "the first chip at once";
    EXPECT_EQ(c.state.percentText(), "30%");
    c.advance(0.22 * 4 + 0.01);
    EXPECT_EQ(c.state.chips()->rowCount(), 5);
    c.advance(25 - 0.89);
    EXPECT_EQ(c.state.percentText(), "46%");
    c.advance(50);
    EXPECT_EQ(c.state.percentText(), "54%");

    // Off screen nothing ticks; back on screen the creep and the chips start afresh.
    m.hideSortModal();
    EXPECT_EQ(c.source->pendingCount(), 0u);
    m.showSortModal();
    EXPECT_EQ(c.state.percentText(), "30%");
    EXPECT_EQ(c.state.chips()->rowCount(), 1);

    // A progress outside 0 to 1 is clamped; an unfiled run shows no chips and never creeps.
    auto later = hostState(2);
    later.sort = hostSort(contracts::HomeFolderSortKind::unfiled, 1.8, 2);
    c.h.push(later);
    EXPECT_FALSE(c.state.showsChips());
    EXPECT_EQ(c.state.percentText(), "100%");
    EXPECT_DOUBLE_EQ(c.state.bar(), 1.0);
    auto unfiled = hostState(3);
    unfiled.sort = hostSort(contracts::HomeFolderSortKind::unfiled, 0.3, 0);
    c.h.push(unfiled);
    c.advance(30);
    EXPECT_EQ(c.state.percentText(), "30%");
}

TEST(FirstRunCard, UndoTryAgainAndTheRunsEnd) {
    Card c(R"({"chat":{"agent":false},"homeFolders":{"stepMs":20,"chats":["c1","c2","c3"],
        "failSort":{"failure":"noFolders","runs":[2]}}})");
    auto& m = *c.h.model;
    c.h.load();
    m.showFirstRun();
    c.state.chooseAutomatic();
    ASSERT_TRUE(spinUntil([&] { return c.state.phase() == "done"; }));
    EXPECT_EQ(c.state.progressTitle(), "Your chats are in folders");
    EXPECT_EQ(c.state.progressDetail(), "Sorted 3 chats into 2 folders.");
    EXPECT_EQ(c.state.secondaryText(), "Undo");
    // Undo of a first run goes back to the choice.
    c.state.pressSecondary();
    EXPECT_EQ(c.state.stage(), "choice");
    ASSERT_TRUE(c.h.settle());
    // The second run fails; Try Again starts a third at once, shown as starting at 3 %.
    c.state.chooseAutomatic();
    ASSERT_TRUE(spinUntil([&] { return c.state.phase() == "failed"; }));
    EXPECT_EQ(c.state.progressDetail(), "Torvane didn't propose any folders. Try again.");
    EXPECT_EQ(c.state.primaryText(), "Try Again");
    EXPECT_EQ(c.state.secondaryText(), "Organize Manually");
    EXPECT_TRUE(c.state.pressDefault());
    EXPECT_EQ(c.state.phase(), "running");
    EXPECT_EQ(c.state.stepText(), "Starting\u2026");
    EXPECT_EQ(c.state.percentText(), "3%");
    ASSERT_TRUE(spinUntil([&] { return c.state.phase() == "done"; }));
    EXPECT_EQ(c.state.primaryText(), "Done");
    EXPECT_TRUE(c.state.pressDefault());
    EXPECT_EQ(m.modal(), std::nullopt);
}

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

// The show-me step's controller on hand-moved time, with a recording hand-off watcher, a panel
// that records where it is put, and scripted screens: the opening and its end, stopping it, a
// second run, the selection stage from either side, the panel's size and place, and the offer of
// a selected comment and its withdrawal.

#include "Torvane/onboarding/showme/ShowMeDemo.h"

#include "platform/windows/DisplayScreens.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace torvane;
using namespace torvane::onboarding::showme;
using platform::windows::DisplayScreen;
using platform::windows::SimulatedDisplayScreens;

namespace {

struct RecordingHandOff final : insitu::InSituHandOff {
    struct Offer {
        insitu::InSituSelection selection;
        QPointF at;
        int over;
    };
    std::vector<Offer> offers;
    std::vector<std::optional<QString>> ends;
    bool refuses = false;
    bool awaits = true;
    bool offer(const insitu::InSituSelection& selection, QPointF at, int over) override {
        offers.push_back({selection, at, over});
        return !refuses;
    }
    void end(bool keepsButton, std::optional<QString> because) override {
        EXPECT_FALSE(keepsButton);
        ends.push_back(std::move(because));
    }
    bool awaitsPointer() const override { return awaits; }
    std::size_t calls() const { return offers.size() + ends.size(); }
};

struct RecordingPanel final : ShowMePanel {
    QRect placed;
    bool shadow = true;
    bool* alive = nullptr;
    ~RecordingPanel() override {
        if (alive) {
            *alive = false;
        }
    }
    void place(QRect frame) override { placed = frame; }
    QRect frame() const override { return placed; }
    void setShadow(bool s) override { shadow = s; }
    int level() const override { return 3; }
};

DisplayScreen screen(std::uint32_t number, platform::ax::Rect frame, platform::ax::Rect visible) {
    DisplayScreen s;
    s.frame = frame;
    s.visibleFrame = visible;
    s.displayNumber = number;
    return s;
}

struct Rig {
    std::shared_ptr<runtime::ManualTimerSource> timers =
        std::make_shared<runtime::ManualTimerSource>();
    SimulatedDisplayScreens screens{{screen(1, {0, 0, 1440, 900}, {0, 25, 1440, 875}),
                                     screen(2, {1440, 0, 2560, 1440}, {1440, 0, 2560, 1440})}};
    QPointF pointer{100, 100};
    RecordingHandOff handOff;
    int panelsMade = 0;
    RecordingPanel* last = nullptr;
    bool lastAlive = false;
    std::unique_ptr<ShowMeDemo> demo;

    Rig() {
        ShowMeDemo::Dependencies deps;
        deps.timers = timers;
        deps.random = [] { return 0.5; };
        deps.screens = &screens;
        deps.pointer = [this] { return pointer; };
        deps.pid = [] { return 4242; };
        deps.makePanel = [this](TourNote&) {
            auto panel = std::make_unique<RecordingPanel>();
            ++panelsMade;
            last = panel.get();
            lastAlive = true;
            panel->alive = &lastAlive;
            return panel;
        };
        demo = std::make_unique<ShowMeDemo>(std::move(deps));
        demo->handOff = &handOff;
    }
    TourNote& note() { return demo->note(); }
    void drain() {
        while (const auto next = timers->untilNext()) {
            timers->advance(*next);
        }
    }
    void advance(double seconds) {
        timers->advance(std::chrono::round<runtime::TimerSource::Duration>(
            std::chrono::duration<double>(seconds)));
    }
    static void turn() { QCoreApplication::sendPostedEvents(); }
};

struct Outcome {
    int docUps = 0;
    std::vector<bool> dones;
    void run(ShowMeDemo& demo) {
        demo.run([this] { ++docUps; }, [this](bool finished) { dones.push_back(finished); });
    }
};

// Brings the note to a selectable comment the quick way.
void toSelectable(Rig& rig, int* readies = nullptr) {
    rig.demo->allowSelection(false, [readies] {
        if (readies) {
            ++*readies;
        }
    });
    rig.drain();
}

} // namespace

TEST(ShowMeDemo, OpeningTypesToHalfwayAndAwaitsContinue) {
    Rig rig;
    Outcome out;
    bool continued = false;
    rig.demo->onContinue = [&] { continued = true; };
    out.run(*rig.demo);
    EXPECT_EQ(out.docUps, 1) << "at once, with the panel up";
    ASSERT_NE(rig.demo->panel(), nullptr);
    EXPECT_FALSE(rig.last->shadow) << "no shadow while it scales in";
    EXPECT_TRUE(rig.note().faceShown());
    EXPECT_FALSE(rig.note().opened());

    rig.advance(0.8);
    EXPECT_TRUE(rig.note().facePressed());
    rig.advance(0.15);
    EXPECT_FALSE(rig.note().facePressed());
    EXPECT_TRUE(rig.note().opened());
    EXPECT_DOUBLE_EQ(rig.note().faceLean(), -0.4);
    rig.advance(0.3);
    EXPECT_DOUBLE_EQ(rig.note().faceLean(), 0);
    EXPECT_EQ(rig.note().typed(), 0);
    rig.advance(0.4);
    EXPECT_TRUE(rig.last->shadow);
    EXPECT_EQ(rig.note().typed(), 1);
    rig.drain();
    EXPECT_EQ(rig.note().typed(), TourNote::halfway());
    EXPECT_TRUE(rig.note().awaitsContinue());
    EXPECT_EQ(out.dones, std::vector<bool>{true});
    EXPECT_FALSE(rig.demo->scriptRuns());

    rig.note().pressContinue();
    EXPECT_TRUE(continued);
}

TEST(ShowMeDemo, CloseWithNothingOpenCallsNoWatcher) {
    Rig rig;
    rig.note().setAwaitsContinue(true);
    rig.note().onSelected = [](const QString&, int) {};
    rig.demo->close();
    EXPECT_EQ(rig.handOff.calls(), 0u);
    EXPECT_FALSE(rig.note().awaitsContinue());
    EXPECT_FALSE(rig.note().onSelected);
    EXPECT_EQ(rig.panelsMade, 0);
}

TEST(ShowMeDemo, CloseDuringTheOpeningRemovesThePanelThenReportsStopped) {
    for (const double after : {0.0, 0.5, 2.0}) {
        Rig rig;
        Outcome out;
        out.run(*rig.demo);
        rig.advance(after);
        rig.demo->close();
        EXPECT_FALSE(rig.lastAlive) << after << ": the panel goes at once";
        EXPECT_EQ(rig.demo->panel(), nullptr);
        EXPECT_TRUE(out.dones.empty()) << after << ": reported afterwards";
        Rig::turn();
        EXPECT_EQ(out.dones, std::vector<bool>{false}) << after;
        EXPECT_EQ(rig.timers->pendingCount(), 0u) << after;
    }
}

TEST(ShowMeDemo, ASecondRunStopsTheFirstAndStartsFresh) {
    Rig rig;
    Outcome first, second;
    first.run(*rig.demo);
    rig.advance(3);
    ASSERT_GT(rig.note().typed(), 0);
    second.run(*rig.demo);
    EXPECT_EQ(rig.panelsMade, 2) << "a new panel is placed";
    EXPECT_TRUE(rig.lastAlive);
    EXPECT_EQ(rig.note().typed(), 0);
    EXPECT_FALSE(rig.note().opened());
    Rig::turn();
    EXPECT_EQ(first.dones, std::vector<bool>{false});
    rig.drain();
    EXPECT_EQ(second.dones, std::vector<bool>{true});
    EXPECT_EQ(first.dones.size(), 1u);
}

TEST(ShowMeDemo, SelectionStageAfterTheOpening) {
    Rig rig;
    Outcome out;
    out.run(*rig.demo);
    rig.drain();
    ASSERT_EQ(out.dones, std::vector<bool>{true});
    int readies = 0;
    double readyAt = -1;
    rig.demo->allowSelection(false, [&] {
        ++readies;
        readyAt = rig.note().clockNow();
    });
    // The whole text at once; the face goes and the column opens without typing.
    EXPECT_EQ(rig.note().typed(), TourNote::length());
    EXPECT_FALSE(rig.note().faceShown());
    EXPECT_TRUE(rig.note().commentsOpen());
    EXPECT_FALSE(rig.note().awaitsContinue());
    const double start = rig.note().clockNow();
    rig.drain();
    EXPECT_EQ(readies, 1);
    EXPECT_NEAR(readyAt - start, 0.5, 1e-6);
    EXPECT_TRUE(rig.note().commentIn());
    EXPECT_TRUE(rig.note().selectable());
    EXPECT_NEAR(*rig.note().selectableSince() - readyAt, ShowMeDemo::headsUp + 0.4, 1e-6);
    EXPECT_EQ(rig.panelsMade, 1) << "the open panel stays";
}

TEST(ShowMeDemo, SelectionStageTypesTheRestWhenAsked) {
    Rig rig;
    Outcome out;
    out.run(*rig.demo);
    rig.drain();
    int readies = 0;
    rig.demo->allowSelection(true, [&] { ++readies; });
    EXPECT_EQ(rig.note().typed(), TourNote::halfway() + 1);
    EXPECT_TRUE(rig.note().faceShown());
    rig.drain();
    EXPECT_EQ(rig.note().typed(), TourNote::length());
    EXPECT_EQ(readies, 1);
    EXPECT_TRUE(rig.note().selectable());
}

TEST(ShowMeDemo, SelectionStageWithNoPanelPlacesAnOpenOne) {
    Rig rig;
    int readies = 0;
    rig.demo->allowSelection(false, [&] { ++readies; });
    EXPECT_EQ(rig.panelsMade, 1);
    EXPECT_TRUE(rig.note().opened());
    EXPECT_FALSE(rig.note().faceShown());
    EXPECT_TRUE(rig.last->shadow);
    EXPECT_EQ(rig.note().typed(), TourNote::length());
    rig.drain();
    EXPECT_EQ(readies, 1);
}

TEST(ShowMeDemo, ClosingTheSelectionStageSkipsItsCue) {
    Rig rig;
    int readies = 0;
    rig.demo->allowSelection(false, [&] { ++readies; });
    rig.advance(0.2);
    rig.demo->close();
    rig.drain();
    Rig::turn();
    EXPECT_EQ(readies, 0);
    EXPECT_FALSE(rig.note().selectable());
    EXPECT_EQ(rig.timers->pendingCount(), 0u);
}

TEST(ShowMeDemo, PanelSizes) {
    struct Case {
        QSizeF frame;
        QSize panel;
    };
    for (const auto& c : std::vector<Case>{{{1440, 900}, {920, 630}},
                                           {{2560, 1440}, {1280, 900}},
                                           {{800, 600}, {800, 596}},
                                           {{900, 640}, {900, 596}},
                                           {{1500.5, 851.5}, {930, 596}},
                                           {{500, 400}, {500, 400}}}) {
        EXPECT_EQ(ShowMeDemo::panelSize(c.frame), c.panel)
            << c.frame.width() << " x " << c.frame.height();
    }
}

TEST(ShowMeDemo, PlacesThePanelOnThePointersScreen) {
    struct Case {
        const char* name;
        QPointF pointer;
        std::vector<DisplayScreen> screens;
        QRect placed;
    };
    const auto first = screen(1, {0, 0, 1440, 900}, {0, 25, 1440, 875});
    const auto second = screen(2, {1440, 0, 2560, 1440}, {1440, 0, 2560, 1440});
    const std::vector<Case> cases{
        {"first screen, within its work area",
         {100, 100},
         {first, second},
         QRect(260, 156, 920, 613)},
        {"second screen", {2000, 700}, {first, second}, QRect(2080, 270, 1280, 900)},
        {"off every screen: the main one",
         {-500, -500},
         {first, second},
         QRect(260, 156, 920, 613)},
        {"no screen: a fresh note's size at the origin", {10, 10}, {}, QRect(0, 22, 900, 596)},
    };
    for (const auto& c : cases) {
        Rig rig;
        rig.screens.setScreens(c.screens);
        rig.pointer = c.pointer;
        Outcome out;
        out.run(*rig.demo);
        ASSERT_NE(rig.last, nullptr) << c.name;
        EXPECT_EQ(rig.last->placed, c.placed) << c.name;
        EXPECT_EQ(rig.note().size(), QSizeF(c.placed.size())) << c.name;
        rig.demo->close();
    }
}

TEST(ShowMeDemo, AScreenThatWentAwayIsLeftAtTheNextPlacement) {
    Rig rig;
    rig.pointer = {2000, 700};
    Outcome out;
    out.run(*rig.demo);
    EXPECT_EQ(rig.last->placed.left(), 2080);
    rig.screens.setScreens({screen(1, {0, 0, 1440, 900}, {0, 25, 1440, 875})});
    rig.pointer = {300, 300};
    rig.demo->close();
    rig.demo->allowSelection(false, {});
    EXPECT_EQ(rig.last->placed, QRect(260, 156, 920, 613));
}

TEST(ShowMeDemo, ASelectedCommentIsOfferedAndEveryDragWithdrawsIt) {
    Rig rig;
    toSelectable(rig);
    ASSERT_TRUE(rig.note().selectable());
    rig.note().setTargetTop(250);
    const auto stops = rig.note().stops();
    const auto inside = [&](int c) {
        return (stops[std::size_t(c)] + stops[std::size_t(c) + 1]) / 2;
    };

    rig.note().drag(inside(1), inside(29));
    EXPECT_EQ(rig.handOff.calls(), 0u) << "nothing to withdraw yet";
    rig.note().letGo();
    ASSERT_EQ(rig.handOff.offers.size(), 1u);
    const auto& offer = rig.handOff.offers[0];
    EXPECT_EQ(offer.selection.pid, 4242);
    EXPECT_EQ(offer.selection.text, "What did you get done this week?");
    EXPECT_TRUE(offer.selection.readOnly);
    EXPECT_FALSE(offer.selection.bounds || offer.selection.start || offer.selection.end);
    const QRect frame = rig.last->placed;
    EXPECT_EQ(offer.at, QPointF(frame.x() + stops[32], frame.y() + 250 + 9.5));
    EXPECT_EQ(offer.over, 3);
    EXPECT_TRUE(rig.demo->offered());

    // Selecting again: every update takes the offer back, once.
    rig.note().drag(inside(2), inside(2));
    rig.note().drag(inside(2), inside(10));
    EXPECT_EQ(rig.handOff.ends, (std::vector<std::optional<QString>>{QStringLiteral("withdrawn")}));
    EXPECT_FALSE(rig.demo->offered());
    rig.note().letGo();
    EXPECT_EQ(rig.handOff.offers.size(), 1u) << "a short selection offers nothing";

    // A new offer, then the step closes: withdrawn once more.
    rig.note().drag(inside(0), inside(31));
    rig.note().letGo();
    EXPECT_EQ(rig.handOff.offers.size(), 2u);
    rig.demo->close();
    EXPECT_EQ(rig.handOff.ends.size(), 2u);
    EXPECT_FALSE(rig.note().selectable());
}

TEST(ShowMeDemo, ARefusedHandOffKeepsTheSelectionAndSaysSo) {
    Rig rig;
    rig.handOff.refuses = true;
    toSelectable(rig);
    const auto stops = rig.note().stops();
    rig.note().drag(stops[1] + 1, stops[30] + 1);
    rig.note().letGo();
    EXPECT_EQ(rig.handOff.offers.size(), 1u);
    EXPECT_FALSE(rig.demo->offered());
    EXPECT_EQ(rig.note().selection(), std::make_optional(std::make_pair(0, 32)));
    EXPECT_EQ(rig.demo->diagnostic(), QStringLiteral("show-me: the hand-off could not start"));
    // Nothing was out, so the next drag withdraws nothing.
    rig.note().drag(stops[1] + 1, stops[2] + 1);
    EXPECT_TRUE(rig.handOff.ends.empty());
}

TEST(ShowMeDemo, NoWatcherOrPanelOffersNothing) {
    Rig rig;
    rig.demo->handOff = nullptr;
    toSelectable(rig);
    const auto stops = rig.note().stops();
    rig.note().drag(stops[1] + 1, stops[30] + 1);
    rig.note().letGo();
    EXPECT_FALSE(rig.demo->offered());
    EXPECT_FALSE(rig.note().handOffAwaitsPointer());
    rig.demo->handOff = &rig.handOff;
    rig.demo->allowSelection(false, {});
    EXPECT_TRUE(rig.note().handOffAwaitsPointer()) << "the view asks the watcher it was given";
}

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

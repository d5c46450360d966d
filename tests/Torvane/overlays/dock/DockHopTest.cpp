// The hand-off into the dock on a hand-driven clock and a simulated desktop: the arc, the steps
// of a hop and their queue, the wait for the row, the flight and its landing, the fade, and the
// hop that never learns its chat.

#include "Torvane/overlays/dock/DockHop.h"

#include "Torvane/overlays/cards/InteractionOverlayPanel.h"
#include "Torvane/overlays/dock/CardCollapse.h"
#include "Torvane/runtime/TimerSource.h"
#include "platform/cursor/SimulatedCursorDesktop.h"

#include <QSignalSpy>
#include <gtest/gtest.h>
#include <map>
#include <memory>

using namespace torvane;
using namespace torvane::overlays;
using namespace std::chrono_literals;
using platform::cursor::SimulatedCursorDesktop;

namespace {

using Arrival = std::pair<std::optional<std::string>, bool>;

class DockHopTest : public ::testing::Test {
protected:
    DockHopTest() {
        hop.dockLanding = [this](const std::string& chat) -> std::optional<DockHop::Landing> {
            if (!dockShown) {
                return std::nullopt;
            }
            const auto found = rows.find(chat);
            return found == rows.end() ? std::nullopt : std::optional(found->second);
        };
        hop.isDockShown = [this] { return dockShown; };
        hop.onArrival = [this](std::optional<std::string> chat, bool fills) {
            arrivals.emplace_back(std::move(chat), fills);
            busyAtArrival.push_back(hop.isBusy());
            arrivalTimes.push_back(now());
        };
    }

    void advance(double seconds) {
        timers->advance(std::chrono::duration_cast<runtime::TimerSource::Duration>(
            std::chrono::duration<double>(seconds)));
    }
    double now() const { return std::chrono::duration<double>(timers->now()).count(); }
    platform::cursor::SimulatedCursorPanel* panel() const { return desktop.panel(); }

    std::shared_ptr<runtime::ManualTimerSource> timers =
        std::make_shared<runtime::ManualTimerSource>();
    SimulatedCursorDesktop desktop;
    DockHop hop{{&desktop, timers}};
    bool dockShown = true;
    std::map<std::string, DockHop::Landing> rows;
    std::vector<Arrival> arrivals;
    std::vector<bool> busyAtArrival;
    std::vector<double> arrivalTimes;
};

void expectNear(QPointF actual, QPointF expected, double tolerance, const std::string& what) {
    EXPECT_NEAR(actual.x(), expected.x(), tolerance) << what;
    EXPECT_NEAR(actual.y(), expected.y(), tolerance) << what;
}

} // namespace

TEST(DockHopPath, ArcsThroughAControlPointAboveTheHigherEnd) {
    struct Case {
        const char* name;
        QPointF from, to;
        double t;
        QPointF expected;
    };
    // With t = 0.5 the ease gives 0.5: the point is a quarter of each end and half the control
    // point ((x0 + x2) / 2, min(y0, y2) − 60).
    const Case cases[] = {
        {"level ends pass 30 pt above at mid-flight", {100, 500}, {900, 500}, 0.5, {500, 470}},
        {"the higher end sets the arc", {100, 800}, {900, 200}, 0.5, {500, 320}},
        {"the start", {100, 800}, {900, 200}, 0, {100, 800}},
        {"the end", {100, 800}, {900, 200}, 1, {900, 200}},
        // e = 4 t³ = 0.5 · 0.125 at t = 0.25, i.e. 1/16 of the way along the curve's parameter.
        {"eased in", {0, 0}, {160, 0}, 0.25, {10, -60 * 2 * (1 / 16.0) * (15 / 16.0)}},
    };
    for (const auto& c : cases) {
        expectNear(DockHop::point(c.from, c.to, c.t), c.expected, 1e-9, c.name);
    }

    const auto samples = DockHop::path({100, 500}, {900, 500});
    ASSERT_EQ(samples.size(), 121u);
    expectNear(samples.front(), {100, 500}, 1e-9, "first sample");
    expectNear(samples[60], {500, 470}, 1e-9, "middle sample");
    expectNear(samples.back(), {900, 500}, 1e-9, "last sample");
}

TEST_F(DockHopTest, ABusyHopRefusesABeginAndIgnoresOtherKeys) {
    QSignalSpy busy(&hop, &DockHop::isBusyChanged);
    ASSERT_TRUE(hop.begin("peek", std::nullopt, false));
    EXPECT_TRUE(hop.isBusy());
    EXPECT_EQ(busy.count(), 1);

    EXPECT_FALSE(hop.begin("peek", std::string("chat"), true));
    EXPECT_FALSE(hop.begin("other", std::nullopt, true));
    EXPECT_FALSE(hop.fills());
    EXPECT_TRUE(hop.waitsForRow());

    // Another key changes nothing.
    hop.show("other", {100, 100});
    hop.hop("other", "chat");
    hop.fade("other");
    hop.depart("other");
    EXPECT_FALSE(hop.isShown());
    EXPECT_EQ(panel(), nullptr);
    advance(1);
    EXPECT_EQ(*hop.key(), "peek");
    EXPECT_TRUE(arrivals.empty());
}

// The queued step and the show: what each sequence of calls leaves drawn and told.
TEST_F(DockHopTest, TheLaterQueuedStepWinsAndAFadeBeforeTheShowDrawsNothing) {
    enum Op { fade, hopInto, show, showHeld, depart };
    struct Case {
        const char* name;
        std::vector<Op> ops;
        bool busy, hopping, drawn;
    };
    const Case cases[] = {
        {"fade then show", {fade, show}, false, false, false},
        {"hop then fade then show", {hopInto, fade, show}, false, false, false},
        {"fade then hop then show", {fade, hopInto, show}, true, true, true},
        {"held: a hop waits for the depart", {showHeld, hopInto}, true, false, true},
        {"held, hop, depart", {showHeld, hopInto, depart}, true, true, true},
        {"depart without a queued hop", {showHeld, depart}, true, false, true},
        {"hop once shown", {show, hopInto}, true, true, true},
    };
    for (const auto& c : cases) {
        arrivals.clear();
        ASSERT_TRUE(hop.begin("k", std::nullopt, false)) << c.name;
        for (const Op op : c.ops) {
            switch (op) {
            case fade:
                hop.fade("k");
                break;
            case hopInto:
                hop.hop("k", "chat");
                break;
            case show:
                hop.show("k", {200, 300});
                break;
            case showHeld:
                hop.show("k", {200, 300}, false);
                break;
            case depart:
                hop.depart("k");
                break;
            }
        }
        EXPECT_EQ(hop.isBusy(), c.busy) << c.name;
        EXPECT_EQ(hop.isHopping(), c.hopping) << c.name;
        EXPECT_EQ(panel() != nullptr && hop.isDotVisible(), c.drawn) << c.name;
        if (!c.busy) {
            EXPECT_EQ(arrivals, (std::vector<Arrival>{{std::nullopt, false}})) << c.name;
        }
        // Clear the ground for the next case.
        hop.fade("k");
        advance(5);
        ASSERT_FALSE(hop.isBusy()) << c.name;
    }
    // A hop that was never drawn made no window.
    EXPECT_EQ(desktop.panelsMade(), 1);
}

TEST_F(DockHopTest, AHopWithItsChatFliesAlongTheArcAndLandsFilled) {
    rows["chat"] = {{1380, 400}, 0.65};
    ASSERT_TRUE(hop.begin("chat", std::string("chat"), true));
    EXPECT_EQ(arrivals, (std::vector<Arrival>{{"chat", true}}));
    hop.hop("chat", "chat");
    EXPECT_FALSE(hop.isHopping()) << "queued until shown";

    hop.show("chat", {400, 600}, false);
    ASSERT_NE(panel(), nullptr);
    EXPECT_TRUE(panel()->isVisible());
    EXPECT_EQ(panel()->level(), DockHop::defaultDotLevel);
    EXPECT_EQ(panel()->origin().x, 400 - 12);
    EXPECT_EQ(panel()->origin().y, 600 - 12);
    advance(0.034);
    hop.depart("chat");
    ASSERT_TRUE(hop.isHopping());
    EXPECT_EQ(arrivals.size(), 2u) << "told again just before the flight";
    const double began = now();

    // Half-way in time is half-way along the path: the ease and the Bézier are symmetric here,
    // so the dot is at the curve's point for e = 0.5.
    advance(0.325);
    expectNear(*hop.dotCenter(), DockHop::point({400, 600}, {1380, 400}, 0.5), 2, "mid-flight");
    EXPECT_DOUBLE_EQ(hop.dotOpacity(), 1) << "full until the last 35 %";
    advance(0.325 - 0.02);
    EXPECT_LT(hop.dotOpacity(), 0.7);
    EXPECT_GT(hop.dotOpacity(), 0.65);
    expectNear(*hop.dotCenter(), {1380, 400}, 2, "about to land");
    EXPECT_TRUE(hop.isBusy());

    advance(0.03);
    EXPECT_FALSE(hop.isBusy());
    EXPECT_GE(arrivalTimes.back() - began, 0.65);
    EXPECT_LE(arrivalTimes.back() - began, 0.65 + 0.009);
    EXPECT_EQ(arrivals.back(), (Arrival{std::nullopt, true}));
    EXPECT_FALSE(busyAtArrival.back()) << "free again when the dock hears of the end";
    EXPECT_FALSE(panel()->isVisible());
    EXPECT_EQ(hop.aimCount(), 1) << "the path is computed once per aim";
    EXPECT_EQ(timers->pendingCount(), 0u);
}

TEST_F(DockHopTest, WithTheDockHiddenTheDotFadesInPlaceWithoutWaiting) {
    dockShown = false;
    ASSERT_TRUE(hop.begin("hand-off", std::nullopt, true));
    hop.show("hand-off", {700, 500});
    hop.hop("hand-off", "chat");
    ASSERT_EQ(arrivals.size(), 1u) << "no wait for the row";
    advance(0.65 * 0.8 - 0.01);
    expectNear(*hop.dotCenter(), {700, 500}, 1e-9, "stays where shown");
    EXPECT_DOUBLE_EQ(hop.dotOpacity(), 1);
    advance(0.1);
    EXPECT_LT(hop.dotOpacity(), 0.5);
    advance(0.1);
    EXPECT_FALSE(hop.isBusy());
    EXPECT_EQ(arrivals.back(), (Arrival{std::nullopt, false}));
}

TEST_F(DockHopTest, AHopWithoutAChatWaitsForItsRow) {
    struct Case {
        const char* name;
        std::optional<double> rowAfter; // after the hop call
        double flightStartsBy;          // after the hop call
    };
    const Case cases[] = {
        {"the row appears after a second", 1.0, 1.1},
        {"the row never appears", std::nullopt, 3.0},
    };
    for (const auto& c : cases) {
        rows.clear();
        arrivals.clear();
        ASSERT_TRUE(hop.begin("hand-off", std::nullopt, false)) << c.name;
        EXPECT_FALSE(hop.landing()) << c.name << ": the last hop's landing";
        hop.show("hand-off", {300, 300});
        advance(2);
        EXPECT_TRUE(hop.isShown()) << c.name;
        hop.hop("hand-off", "chat");
        EXPECT_TRUE(hop.isHopping()) << c.name;
        const double called = now();
        double started = -1;
        while (now() - called < 4 && started < 0) {
            if (c.rowAfter && now() - called >= *c.rowAfter) {
                rows["chat"] = {{1400, 100}, 1};
            }
            advance(0.01);
            if (!arrivals.empty()) {
                started = now() - called;
            }
        }
        EXPECT_LE(started, c.flightStartsBy + 1e-6) << c.name;
        EXPECT_GE(started, c.flightStartsBy - 0.1 - 1e-6) << c.name;
        advance(1);
        EXPECT_EQ(arrivals.back(), (Arrival{std::nullopt, false})) << c.name;
        // Where the ended hop aimed stays to be read.
        const auto aimed = c.rowAfter ? std::optional(DockHop::Landing{{1400, 100}, 1})
                                      : std::optional<DockHop::Landing>();
        EXPECT_EQ(hop.landing(), aimed) << c.name;
    }
}

TEST_F(DockHopTest, ALandingThatMovesRedirectsTheFlightFromItsPhase) {
    rows["chat"] = {{1000, 300}, 1};
    ASSERT_TRUE(hop.begin("chat", std::string("chat"), false));
    hop.hop("chat", "chat");
    hop.show("chat", {200, 700});
    advance(0.3);
    const QPointF before = *hop.dotCenter();
    rows["chat"] = {{1000, 500}, 1};
    advance(0.02);
    EXPECT_EQ(hop.aimCount(), 2);
    // The flight goes on from its phase on the new path; it does not start over.
    EXPECT_GT(hop.dotCenter()->x(), before.x());
    expectNear(*hop.dotCenter(), DockHop::point({200, 700}, {1000, 500}, 0.32 / 0.65), 40,
               "on the new path");
    advance(0.33 - 0.01);
    expectNear(*hop.dotCenter(), {1000, 500}, 2, "lands on the new row");
    advance(0.05);
    EXPECT_EQ(arrivals.back(), (Arrival{std::nullopt, false})) << "landed, but not a filling hop";
}

TEST_F(DockHopTest, AHeldDotFadesOutWithoutWaitingForItsDepart) {
    ASSERT_TRUE(hop.begin("peek", std::string("chat"), false));
    hop.show("peek", {500, 500}, false);
    hop.fade("peek");
    advance(0.1);
    EXPECT_NEAR(hop.dotOpacity(), 0.5, 0.05);
    hop.hop("peek", "chat");
    hop.depart("peek");
    EXPECT_FALSE(hop.isHopping()) << "a fading hop goes nowhere";
    advance(0.11);
    EXPECT_FALSE(hop.isBusy());
    EXPECT_EQ(arrivals.back(), (Arrival{std::nullopt, false}));
    EXPECT_TRUE(hop.begin("next", std::nullopt, false));
}

TEST_F(DockHopTest, AHopWhoseChatIsNeverNamedFreesItselfAfterAMinute) {
    struct Case {
        const char* name;
        bool shown;
        bool named;
        bool busyAfter;
    };
    const Case cases[] = {
        {"shown, no chat: fades", true, false, false},
        {"never shown, no chat: ends", false, false, false},
        {"shown and held with its chat queued: waits for its depart", true, true, true},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(hop.begin("hand-off", std::nullopt, false)) << c.name;
        if (c.shown) {
            hop.show("hand-off", {500, 500}, false);
        }
        if (c.named) {
            hop.hop("hand-off", "chat");
        }
        advance(59.9);
        EXPECT_TRUE(hop.isBusy()) << c.name;
        advance(0.35);
        EXPECT_EQ(hop.isBusy(), c.busyAfter) << c.name;
        EXPECT_EQ(hop.begin("peek", std::nullopt, false), !c.busyAfter) << c.name;
        hop.fade(*hop.key());
        advance(61);
        ASSERT_FALSE(hop.isBusy()) << c.name;
    }
}

TEST_F(DockHopTest, TheDotWindowIsMadeOnceAndKeepsItsLevel) {
    hop.setDotLevel(7);
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(hop.begin("k", std::nullopt, true));
        hop.show("k", {100, 100});
        EXPECT_EQ(panel()->level(), 7);
        hop.setDotLevel(std::nullopt);
        EXPECT_EQ(panel()->level(), DockHop::defaultDotLevel) << "restacked at once";
        hop.setDotLevel(7);
        // The panels' restack raises the shown dot after them.
        const auto before = panel()->orderings().size();
        InteractionOverlayPanel::restack();
        ASSERT_GT(panel()->orderings().size(), before);
        EXPECT_EQ(panel()->orderings().back(), "front");
        hop.fade("k");
        advance(0.25);
    }
    EXPECT_EQ(desktop.panelsMade(), 1);
    EXPECT_FALSE(panel()->isVisible());
}

TEST_F(DockHopTest, ADotShownOffEveryScreenComesUpWhereItsPathCrossesOne) {
    desktop.setScreens({{{0, 0, 1000, 800}, {0, 0, 1000, 800}}}, std::nullopt);
    rows["chat"] = {{900, 300}, 1};
    ASSERT_TRUE(hop.begin("k", std::string("chat"), false));
    hop.hop("k", "chat");
    hop.show("k", {-400, 300});
    EXPECT_TRUE(hop.isShown());
    // The path from off screen into the row crosses the screen, so the dot comes up.
    EXPECT_TRUE(hop.isDotVisible());
    advance(0.7);
    EXPECT_FALSE(hop.isBusy());

    // A fade in place off every screen draws nothing, and the hop still ends.
    ASSERT_TRUE(hop.begin("k", std::nullopt, false));
    hop.show("k", {-400, 300});
    EXPECT_FALSE(hop.isDotVisible());
    hop.fade("k");
    advance(0.25);
    EXPECT_FALSE(hop.isBusy());
}

TEST_F(DockHopTest, ASendCollapsesTheCardShowsTheDotClosesTheCardAndFlies) {
    struct Case {
        const char* name;
        std::optional<QRectF> onto;
        QPointF dotAt;
    };
    const QRectF card(300, 200, 360, 240);
    const Case cases[] = {
        {"into a dot at the card's centre", std::nullopt, {480, 320}},
        {"onto the run button", QRectF(600, 400, 28, 28), {614, 414}},
    };
    rows["chat"] = {{1380, 400}, 1};
    for (const auto& c : cases) {
        arrivals.clear();
        CardCollapse collapse(timers);
        int closed = 0;
        std::optional<double> closedAt;
        const double sent = now();
        ASSERT_TRUE(hop.send("chat", collapse, card, c.onto, std::string("chat"), true, [&] {
            ++closed;
            closedAt = now();
            EXPECT_EQ(collapse.stage(), CardCollapse::Stage::dot) << "closed while collapsed";
        })) << c.name;
        EXPECT_EQ(collapse.id(), std::optional<QString>("chat")) << c.name;

        // Busy: another send is refused, never collapses and never closes its card.
        CardCollapse other(timers);
        bool otherClosed = false;
        EXPECT_FALSE(hop.send("peek", other, card, std::nullopt, std::nullopt, false, [&] {
            otherClosed = true;
        })) << c.name;
        EXPECT_FALSE(other.id()) << c.name;

        advance(0.48 - 0.001);
        EXPECT_FALSE(hop.isShown()) << c.name;
        advance(0.001);
        ASSERT_TRUE(hop.isShown()) << c.name;
        expectNear(*hop.dotCenter(), c.dotAt, 1e-9, c.name);
        EXPECT_TRUE(hop.isHolding()) << c.name;

        advance(0.034);
        EXPECT_EQ(closed, 1) << c.name;
        EXPECT_NEAR(*closedAt - sent, 0.514, 1e-6) << c.name;
        EXPECT_EQ(collapse.stage(), CardCollapse::Stage::card) << "whole again for a later show";
        EXPECT_FALSE(collapse.id()) << c.name;
        EXPECT_TRUE(hop.isHopping()) << "departs at once";

        advance(0.66);
        ASSERT_FALSE(hop.isBusy()) << c.name;
        EXPECT_GE(arrivalTimes.back() - *closedAt, 0.65) << c.name;
        EXPECT_LE(arrivalTimes.back() - *closedAt, 0.65 + 0.009) << c.name;
        EXPECT_EQ(arrivals.back(), (Arrival{std::nullopt, true})) << c.name;
        EXPECT_FALSE(otherClosed) << c.name;
    }
}

TEST_F(DockHopTest, ASendWhoseHopEndedMeanwhileStillClosesItsCard) {
    // A hand-off whose chat never came: the minute runs out while the card collapses.
    CardCollapse collapse(timers);
    ASSERT_TRUE(hop.begin("hand-off", std::nullopt, false));
    advance(59.9);
    hop.fade("hand-off");
    advance(0.2);
    EXPECT_FALSE(hop.isBusy()) << "a fade before the show ends at the show or at the minute";
    bool closed = false;
    ASSERT_TRUE(hop.send("peek", collapse, {0, 0, 200, 100}, std::nullopt, std::nullopt, false,
                         [&] { closed = true; }));
    // The peek's own hop runs; a late call from the ended one changes nothing.
    hop.show("hand-off", {10, 10});
    advance(0.6);
    EXPECT_TRUE(closed);
    EXPECT_EQ(*hop.key(), "peek");
    EXPECT_TRUE(hop.isShown());
}

TEST(DockHopEnd, AHopThatGoesWhileItsSendWaitsLeavesNothingOnTheTimers) {
    auto timers = std::make_shared<runtime::ManualTimerSource>();
    SimulatedCursorDesktop desktop;
    CardCollapse collapse(timers);
    auto hop = std::make_unique<DockHop>(DockHop::Dependencies{&desktop, timers});
    hop->dockLanding = [](const std::string&) { return std::optional<DockHop::Landing>(); };
    hop->isDockShown = [] { return true; };
    hop->onArrival = [](const std::optional<std::string>&, bool) {};
    ASSERT_TRUE(
        hop->send("peek", collapse, {0, 0, 200, 100}, std::nullopt, std::nullopt, false, [] {}));
    // Collapsed and shown: the send waits out the close delay.
    timers->advance(std::chrono::milliseconds(490));
    ASSERT_TRUE(hop->isShown());
    ASSERT_GT(timers->pendingCount(), 0u);
    hop.reset();
    EXPECT_EQ(timers->pendingCount(), 0u) << "the send's wait ends with the hop";
}

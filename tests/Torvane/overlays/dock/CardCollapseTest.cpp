// A card's collapse: where its target lies inside the card, whether it goes there in one
// movement, each stage's time on a hand-driven clock, the whole card again after a reset, and a
// collapse whose owner goes away while it waits.

#include "Torvane/overlays/dock/CardCollapse.h"

#include "Torvane/runtime/TimerSource.h"

#include <QSignalSpy>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using namespace torvane;
using namespace torvane::overlays;
using namespace std::chrono_literals;
using Stage = CardCollapse::Stage;

namespace {

// Starts a collapse and keeps what it returns once it ends.
QCoro::Task<> runInto(CardCollapse& collapse, QString id, QRectF card, std::optional<QRectF> onto,
                      std::optional<QPointF>& returned) {
    returned = co_await collapse.run(std::move(id), card, onto);
}

struct StageStep {
    runtime::TimerSource::Duration at;
    Stage stage;
    double easeOut;
    bool operator==(const StageStep&) const = default;
};

} // namespace

TEST(CardCollapse, StagesComeAtTheirTimes) {
    // A card of 300 × 200 at (100, 100); a 28 pt button inside it, one exactly 0.6 of the card's
    // width (not straight) and one a hair wider (straight).
    const QRectF card(100, 100, 300, 200);
    struct Case {
        const char* name;
        std::optional<QRectF> onto;
        std::vector<StageStep> steps;
    };
    const std::vector<Case> cases{
        {"plain", std::nullopt, {{0ns, Stage::collapsing, 0}, {264ms, Stage::dot, 0.192}}},
        {"onto a button",
         QRectF(350, 250, 28, 28),
         {{0ns, Stage::collapsing, 0}, {297600us, Stage::dot, 0}}},
        {"onto 0.6 of the width",
         QRectF(100, 250, 180, 28),
         {{0ns, Stage::collapsing, 0}, {297600us, Stage::dot, 0}}},
        {"onto a hair wider", QRectF(100, 250, 180.01, 28), {{0ns, Stage::dot, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto timers = std::make_shared<runtime::ManualTimerSource>();
        CardCollapse collapse(timers);
        std::vector<StageStep> steps;
        QObject::connect(&collapse, &CardCollapse::stageChanged, [&] {
            steps.push_back({timers->now(), collapse.stage(), collapse.stageEaseOut()});
        });
        std::optional<QPointF> returned;
        auto running = runInto(collapse, "card-1", card, c.onto, returned);
        // Everything but the stages is set before anything moves.
        EXPECT_EQ(collapse.id(), QString("card-1"));
        EXPECT_EQ(collapse.button(),
                  c.onto ? std::optional<double>(c.onto->width()) : std::nullopt);
        EXPECT_EQ(collapse.straight(), c.steps.size() == 1);

        timers->advance(480ms - 1ns);
        EXPECT_FALSE(returned) << "the collapse takes 0.48 s in all";
        timers->advance(1ns);
        ASSERT_TRUE(returned);
        EXPECT_EQ(*returned, c.onto ? c.onto->center() : card.center());
        EXPECT_EQ(steps, c.steps);
        EXPECT_EQ(timers->pendingCount(), 0u);
        // Collapsed until reset.
        EXPECT_EQ(collapse.stage(), Stage::dot);
        EXPECT_EQ(collapse.id(), QString("card-1"));
    }
}

TEST(CardCollapse, DerivedTimesAreExact) {
    EXPECT_EQ(CardCollapse::whole, 480ms);
    EXPECT_EQ(CardCollapse::ontoFirst, 297600us);
    EXPECT_EQ(CardCollapse::ontoRest, 182400us);
    EXPECT_EQ(CardCollapse::plainWait, 264ms);
    EXPECT_EQ(CardCollapse::plainEaseOut, 192ms);
    EXPECT_EQ(CardCollapse::plainLastWait, 216ms);
}

TEST(CardCollapse, AnchorIsTheTargetsShareOfTheCardClamped) {
    const QRectF card(100, 100, 200, 100);
    struct Case {
        QRectF card;
        QPointF target;
        QPointF anchor;
    };
    for (const Case& c : {
             Case{card, {150, 175}, {0.25, 0.75}},         // y grows downward, from the top edge
             Case{card, {300, 100}, {1, 0}},               // on the far corner
             Case{card, {40, 260}, {0, 1}},                // left of and below the card
             Case{card, {900, -50}, {1, 0}},               // right of and above it
             Case{QRectF(10, 10, 0, 0), {10, 10}, {0, 0}}, // no extent: 0, not a NaN
         }) {
        EXPECT_EQ(CardCollapse::anchorOf(c.card, c.target), c.anchor)
            << c.target.x() << "," << c.target.y();
    }
    // A run anchors at its target.
    auto timers = std::make_shared<runtime::ManualTimerSource>();
    CardCollapse collapse(timers);
    std::optional<QPointF> returned;
    auto running = runInto(collapse, "a", card, QRectF(136, 161, 28, 28), returned);
    EXPECT_EQ(collapse.anchor(), QPointF(0.25, 0.75));
    timers->advance(480ms);
    EXPECT_TRUE(returned);
}

TEST(CardCollapse, ResetShowsTheWholeCardAndKeepsTheAnchor) {
    auto timers = std::make_shared<runtime::ManualTimerSource>();
    CardCollapse collapse(timers);
    EXPECT_EQ(collapse.stage(), Stage::card);
    EXPECT_EQ(collapse.anchor(), QPointF(0.5, 0.5));
    EXPECT_FALSE(collapse.id());

    std::optional<QPointF> returned;
    auto running = runInto(collapse, "x", QRectF(0, 0, 100, 100), QRectF(70, 70, 20, 20), returned);
    timers->advance(480ms);
    ASSERT_TRUE(returned);

    QSignalSpy stages(&collapse, &CardCollapse::stageChanged);
    QSignalSpy ids(&collapse, &CardCollapse::idChanged);
    QSignalSpy anchors(&collapse, &CardCollapse::anchorChanged);
    collapse.reset();
    EXPECT_EQ(collapse.stage(), Stage::card);
    EXPECT_EQ(collapse.stageEaseOut(), 0);
    EXPECT_FALSE(collapse.id());
    EXPECT_FALSE(collapse.button());
    EXPECT_FALSE(collapse.straight());
    EXPECT_EQ(collapse.anchor(), QPointF(0.8, 0.8));
    EXPECT_EQ(stages.count(), 1);
    EXPECT_EQ(ids.count(), 1);
    EXPECT_EQ(anchors.count(), 0);
    // Resetting a whole card tells nobody.
    collapse.reset();
    EXPECT_EQ(stages.count(), 1);
    EXPECT_EQ(ids.count(), 1);
}

TEST(CardCollapse, AnOwnerGoneDuringTheWaitStillEndsTheRun) {
    auto timers = std::make_shared<runtime::ManualTimerSource>();
    auto collapse = std::make_unique<CardCollapse>(timers);
    std::optional<QPointF> returned;
    auto running = runInto(*collapse, "x", QRectF(0, 0, 100, 50), std::nullopt, returned);
    timers->advance(100ms);
    collapse = nullptr;
    // At once, with its target, and nothing of it stays on the timers.
    ASSERT_TRUE(returned);
    EXPECT_EQ(*returned, QPointF(50, 25));
    EXPECT_EQ(timers->pendingCount(), 0u);
}

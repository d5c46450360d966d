// What a card wearing the collapse shows at each moment, on a hand-driven clock: the plain
// collapse into the dot, the collapse onto a button and the straight one; a card with another
// key, a card without a key, an inactive card, a missing symbol and a reset.

#include "Torvane/overlays/dock/CardCollapseLook.h"

#include "Torvane/kit/OverlayTimers.h"
#include "Torvane/runtime/TimerSource.h"

#include <QSignalSpy>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>

using namespace torvane;
using namespace torvane::overlays;
using namespace std::chrono_literals;

namespace {

QCoro::Task<> collapseCard(CardCollapse& collapse, QString id, QRectF card,
                           std::optional<QRectF> onto, bool& ended) {
    co_await collapse.run(std::move(id), card, onto);
    ended = true;
}

// A 300 × 200 card at (100, 100) wearing the collapse, and the collapse on the same clock.
struct Card {
    std::shared_ptr<runtime::ManualTimerSource> clock =
        std::make_shared<runtime::ManualTimerSource>();
    messages::OverlayTimers timers{clock};
    CardCollapse collapse{clock};
    CardCollapseLook look;
    bool ended = false;

    explicit Card(QVariant id = {}) {
        look.setTimers(&timers);
        look.setWidth(300);
        look.setHeight(200);
        look.setCardID(id);
        look.setCollapse(&collapse);
    }
    QCoro::Task<> run(std::optional<QRectF> onto, QString id = "card") {
        return collapseCard(collapse, std::move(id), QRectF(100, 100, 300, 200), onto, ended);
    }
    // Moves the clock to `t` after the run began.
    void at(std::chrono::nanoseconds t) { clock->advance(t - clock->now()); }
};

constexpr double tight = 1e-6;

} // namespace

TEST(CardCollapseLook, EaseCurvesAndTheSpringEndWhereTheyShould) {
    EXPECT_NEAR(CollapseCurve::easeIn(1).progress(0.5), 0.3153, 1e-3);
    EXPECT_NEAR(CollapseCurve::easeOut(1).progress(0.5), 0.6847, 1e-3);
    EXPECT_DOUBLE_EQ(CollapseCurve::easeIn(0.2).progress(0.2), 1);
    EXPECT_DOUBLE_EQ(CollapseCurve::easeOut(0.2).progress(0), 0);
    const auto spring = CollapseCurve::spring(0.48, 0.82);
    // Underdamped: past its end a little before it settles, and at rest within the second.
    double most = 0;
    for (double t = 0; t < 1; t += 0.001) {
        most = std::max(most, spring.progress(t));
    }
    EXPECT_GT(most, 1.0);
    EXPECT_LT(most, 1.02);
    EXPECT_TRUE(spring.isOver(1));
    EXPECT_FALSE(spring.isOver(0.3));
}

TEST(CardCollapseLook, PlainCollapseShrinksToTheDotThatFadesIn) {
    Card card;
    // The target is the card's centre; the card is 300 × 200 in its own space.
    auto running = card.run(std::nullopt);
    EXPECT_EQ(card.look.stage(), CardCollapse::Stage::collapsing);
    EXPECT_TRUE(card.look.running());
    EXPECT_TRUE(card.look.drawsShape());
    EXPECT_TRUE(card.look.drawsDot());
    EXPECT_FALSE(card.look.tinted());
    EXPECT_FALSE(card.look.drawsSymbol());
    // At once the shape shows at the card's outline and starts to spring.
    EXPECT_DOUBLE_EQ(card.look.shapeOpacity(), 1);
    EXPECT_EQ(card.look.shape(), QRectF(0, 0, 300, 200));
    EXPECT_DOUBLE_EQ(card.look.shapeRadius(), 13);

    card.at(144ms); // half of the content's 0.288 s ease-in
    EXPECT_NEAR(card.look.contentScale(), 1 - 0.18 * 0.3153, 1e-3);
    EXPECT_GT(card.look.contentOpacity(), 0);
    card.at(216ms);
    EXPECT_NEAR(card.look.contentOpacity(), 0, tight);
    card.at(264ms - 1ms);
    EXPECT_DOUBLE_EQ(card.look.dotOpacity(), 0);
    EXPECT_LT(card.look.shape().width(), 40); // most of the way sprung in
    card.at(288ms);
    EXPECT_NEAR(card.look.contentScale(), 0.82, tight);
    // The dot stage came at 0.264 s with its 0.192 s ease-out: the shape fades as the dot shows.
    EXPECT_EQ(card.look.stage(), CardCollapse::Stage::dot);
    EXPECT_GT(card.look.dotOpacity(), 0);
    EXPECT_LT(card.look.dotOpacity(), 1);
    EXPECT_NEAR(card.look.shapeOpacity() + card.look.dotOpacity(), 1, tight);
    card.at(456ms);
    EXPECT_NEAR(card.look.dotOpacity(), 1, tight);
    EXPECT_NEAR(card.look.shapeOpacity(), 0, tight);
    card.at(1200ms);
    EXPECT_TRUE(card.ended);
    EXPECT_FALSE(card.look.running());
    const QRectF dot = card.look.shape();
    EXPECT_NEAR(dot.width(), 14, 1e-3);
    EXPECT_NEAR(dot.center().x(), 150, 1e-3);
    EXPECT_NEAR(dot.center().y(), 100, 1e-3);
    EXPECT_NEAR(card.look.shapeRadius(), 7, 1e-3);
}

TEST(CardCollapseLook, CollapseOntoAButtonBecomesTheTintedButtonThenTheDot) {
    struct Case {
        const char* name;
        QRectF onto;
        bool straight;
    };
    for (const Case& c : {Case{"a round button", QRectF(336, 236, 28, 28), false},
                          Case{"a wide target", QRectF(150, 230, 200, 28), true}}) {
        SCOPED_TRACE(c.name);
        Card card;
        auto running = card.run(c.onto);
        EXPECT_TRUE(card.look.tinted());
        EXPECT_FALSE(card.look.drawsDot());
        EXPECT_EQ(card.look.drawsSymbol(), true);
        EXPECT_EQ(card.look.symbolName(), "checkmark");
        if (!c.straight) {
            EXPECT_NEAR(card.look.symbolSize(), 13, tight);
            EXPECT_DOUBLE_EQ(card.look.symbolOpacity(), 1);
            EXPECT_DOUBLE_EQ(card.look.ringOpacity(), 0); // springs in from nothing
            card.at(297600us - 1ms);
            // Sprung to the button's side, tinted at 0.2, around the button's centre.
            EXPECT_NEAR(card.look.shape().width(), 28, 1);
            EXPECT_NEAR(card.look.tintOpacity(), 0.2, 0.01);
            EXPECT_NEAR(card.look.shape().center().x(), 250, 0.5);
            EXPECT_NEAR(card.look.shape().center().y(), 150, 0.5);
            EXPECT_NEAR(card.look.contentScale(), 0.82, tight); // 0.6 × 0.2976 s ease-in
            card.at(297600us + 63840us);                        // half the symbol's ease-in
            EXPECT_EQ(card.look.stage(), CardCollapse::Stage::dot);
            EXPECT_GT(card.look.symbolScale(), 0.4);
            EXPECT_LT(card.look.symbolScale(), 1);
            card.at(297600us + 127680us);
            EXPECT_NEAR(card.look.symbolOpacity(), 0, tight);
            EXPECT_NEAR(card.look.symbolScale(), 0.4, tight);
        } else {
            // The whole way in one ease-in of 0.48 s: halfway in time is less than halfway.
            card.at(240ms);
            EXPECT_GT(card.look.shape().width(), 150);
            EXPECT_LT(card.look.shape().width(), 300);
            card.at(288ms);
            EXPECT_NEAR(card.look.contentScale(), 0.82, tight); // 0.6 × 0.48 s
        }
        card.at(480ms);
        EXPECT_TRUE(card.ended);
        EXPECT_NEAR(card.look.shape().width(), 14, tight);
        EXPECT_NEAR(card.look.tintOpacity(), 1, tight);
        EXPECT_NEAR(card.look.ringOpacity(), 1, tight);
        EXPECT_NEAR(card.look.shadowOpacity(), 0.35, tight);
        EXPECT_DOUBLE_EQ(card.look.shapeOpacity(), 1);
        EXPECT_FALSE(card.look.running());
    }
}

TEST(CardCollapseLook, FollowsOnlyItsOwnKeyOrAnyWithoutOne) {
    struct Case {
        const char* name;
        QVariant cardID;
        bool follows;
    };
    for (const Case& c :
         {Case{"its own key", QString("card"), true}, Case{"another key", QString("other"), false},
          Case{"the empty key", QString(""), false}, Case{"no key", QVariant(), true}}) {
        SCOPED_TRACE(c.name);
        Card card(c.cardID);
        auto running = card.run(std::nullopt);
        card.at(480ms);
        EXPECT_EQ(card.look.stage(),
                  c.follows ? CardCollapse::Stage::dot : CardCollapse::Stage::card);
        EXPECT_DOUBLE_EQ(card.look.contentScale(), c.follows ? 0.82 : 1);
        EXPECT_DOUBLE_EQ(card.look.contentOpacity(), c.follows ? 0 : 1);
    }
}

TEST(CardCollapseLook, InactiveCardOnlyScalesAndFades) {
    Card card;
    card.look.setIsActive(false);
    auto running = card.run(QRectF(336, 236, 28, 28));
    card.at(480ms);
    EXPECT_FALSE(card.look.drawsShape());
    EXPECT_FALSE(card.look.drawsDot());
    EXPECT_FALSE(card.look.drawsSymbol());
    EXPECT_DOUBLE_EQ(card.look.contentScale(), 0.82);
    EXPECT_DOUBLE_EQ(card.look.contentOpacity(), 0);
}

TEST(CardCollapseLook, NoSymbolShowsNoneAndAGivenRadiusIsKept) {
    Card card;
    card.look.setSymbol(QVariant());
    card.look.setCornerRadius(26);
    EXPECT_DOUBLE_EQ(card.look.shapeRadius(), 26);
    card.look.setCornerRadius(QVariant());
    card.look.setZoom(2);
    EXPECT_DOUBLE_EQ(card.look.shapeRadius(), 26); // 13 × the zoom
    auto running = card.run(QRectF(336, 236, 28, 28));
    EXPECT_FALSE(card.look.drawsSymbol());
    card.at(480ms);
}

TEST(CardCollapseLook, ResetShowsTheWholeCardAtOnce) {
    Card card;
    auto running = card.run(QRectF(336, 236, 28, 28));
    card.at(480ms);
    QSignalSpy changed(&card.look, &CardCollapseLook::changed);
    card.collapse.reset();
    EXPECT_GE(changed.count(), 1);
    EXPECT_EQ(card.look.stage(), CardCollapse::Stage::card);
    EXPECT_DOUBLE_EQ(card.look.contentScale(), 1);
    EXPECT_DOUBLE_EQ(card.look.contentOpacity(), 1);
    EXPECT_DOUBLE_EQ(card.look.shapeOpacity(), 0);
    EXPECT_EQ(card.look.shape(), QRectF(0, 0, 300, 200));
    EXPECT_FALSE(card.look.running());
    EXPECT_EQ(card.clock->pendingCount(), 0u);
}

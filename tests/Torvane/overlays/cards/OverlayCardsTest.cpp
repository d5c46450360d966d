// The floating cards' measures and rules as tables: the text block's estimate from the plain
// strings, the text area's height and the text column in both modes, the height report's half
// point, what the action rows show in each state, the text button's look, and a card's controls
// reporting their presses in the card's context.

#include "Torvane/overlays/cards/OverlayCards.h"

#include "Torvane/overlays/cards/CardActionRows.h"
#include "Torvane/overlays/cards/InteractionOverlayContent.h"
#include "Torvane/overlays/cards/OverlayEnvironment.h"
#include "tests/Torvane/identity/KeptAnalytics.h"

#include <QSignalSpy>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

using namespace torvane;
using namespace torvane::overlays;
using home::HomeCardSizes;
using State = suggestions::SuggestionActionState;
using Layout = InteractionDetailOverlayLayout;

TEST(InteractionOverlayContent, EstimatesTheBlockFromThePlainStrings) {
    for (double zoom : {1.0, 1.5}) {
        SCOPED_TRACE(zoom);
        const HomeCardSizes card(zoom);
        const QString title = "Reply to Dana";
        const QString text = "She asked **when** the draft is due; the calendar says Friday.";
        const QString access = "Grant Full Disk Access";
        const double x = card.text();
        const double titleH =
            InteractionOverlayContent::height(title, InteractionOverlayContent::titleFont(zoom), x);
        const double textH =
            InteractionOverlayContent::height(text, InteractionOverlayContent::textFont(zoom), x);
        const double accessH = InteractionOverlayContent::height(
            access, InteractionOverlayContent::accessFont(zoom), x);
        ASSERT_GT(textH, 0);

        struct Case {
            const char* name;
            std::optional<QString> title;
            QString text;
            std::optional<QString> access;
            double height;
        };
        const double ends = 2 * card.textEnds();
        const std::vector<Case> cases = {
            {"text alone", std::nullopt, text, std::nullopt, ends + textH},
            {"title over text", title, text, std::nullopt, ends + card.textGap() + titleH + textH},
            {"text and access", std::nullopt, text, access,
             ends + textH + accessH + card.textGap()},
            // An empty text is measured as one empty line; the access row follows it with no gap.
            {"access alone", std::nullopt, "", access,
             ends +
                 InteractionOverlayContent::height("", InteractionOverlayContent::textFont(zoom),
                                                   x) +
                 accessH},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            const auto size = InteractionOverlayContent::size(c.title, c.text, c.access, card);
            EXPECT_DOUBLE_EQ(size.width(), x + 2 * card.textSides());
            EXPECT_DOUBLE_EQ(size.height(), c.height);
        }

        // The card's own estimate: the top inset added, a narrower column, a wider title.
        const auto inset = InteractionOverlayContent::size(title, text, std::nullopt, card,
                                                           card.contentTop(), 200, 15);
        const double narrowTitle = InteractionOverlayContent::height(
            title, InteractionOverlayContent::titleFont(zoom), 215);
        const double narrowText =
            InteractionOverlayContent::height(text, InteractionOverlayContent::textFont(zoom), 200);
        EXPECT_DOUBLE_EQ(inset.width(), 200 + 2 * card.textSides());
        EXPECT_DOUBLE_EQ(inset.height(),
                         ends + card.textGap() + narrowTitle + narrowText + card.contentTop());
    }
}

TEST(InteractionOverlayContent, HeightsAreWholeAndGrowWithTheZoom) {
    const QString text(400, QLatin1Char('w'));
    const double one =
        InteractionOverlayContent::height(text, InteractionOverlayContent::textFont(1), 100);
    const double two =
        InteractionOverlayContent::height(text, InteractionOverlayContent::textFont(2), 100);
    EXPECT_EQ(one, std::ceil(one));
    EXPECT_GT(two, 1.5 * one);
    // A width below one point is taken as one: every character on a line of its own.
    EXPECT_EQ(InteractionOverlayContent::height("abc", InteractionOverlayContent::textFont(1), 0),
              InteractionOverlayContent::height("abc", InteractionOverlayContent::textFont(1), 1));
    EXPECT_EQ(InteractionOverlayContent::textFont(2).pixelSize(),
              2 * InteractionOverlayContent::textFont(1).pixelSize());
    EXPECT_EQ(InteractionOverlayContent::titleFont(1).weight(), QFont::DemiBold);
    EXPECT_EQ(InteractionOverlayContent::accessFont(1).weight(), QFont::DemiBold);
}

TEST(InteractionDetailOverlayLayout, CapsTheTextAreaOnlyWhenItDoesNotGrow) {
    struct Case {
        const char* name;
        double zoom;
        bool grows;
        std::optional<double> maximum;
        double natural;
        double footer;
        double expected;
    };
    const std::vector<Case> cases = {
        // A short text keeps its height: no floor of 80.
        {"short", 1, false, std::nullopt, 40, 50.25, 40},
        // A long one stops at 336 − 9 − the footer.
        {"long", 1, false, std::nullopt, 900, 50.25, 336 - 9 - 50.25},
        {"long, zoom 1.5", 1.5, false, std::nullopt, 900, 75.375, 1.5 * 327 - 75.375},
        {"caller's cap below", 1, false, 120.0, 900, 50.25, 120},
        {"caller's cap above", 1, false, 400.0, 900, 50.25, 336 - 9 - 50.25},
        {"caller's cap over a short text", 1, false, 120.0, 60, 50.25, 60},
        // A very tall footer leaves the cap at 80.
        {"tall footer", 1, false, std::nullopt, 900, 300, 80},
        {"tall footer, zoom 2", 2, false, std::nullopt, 900, 600, 160},
        // Growing: always the whole text.
        {"growing", 1, true, 120.0, 900, 300, 900},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(
            Layout::contentHeight(HomeCardSizes(c.zoom), c.grows, c.maximum, c.natural, c.footer),
            c.expected);
    }
}

TEST(InteractionDetailOverlayLayout, TheTextColumnLeavesTheGutterOnlyWhenItScrolls) {
    for (double zoom : {1.0, 1.5, 2.0}) {
        const HomeCardSizes card(zoom);
        EXPECT_DOUBLE_EQ(Layout::textWidth(card, card.width(), true), card.width() - 17 * zoom);
        EXPECT_DOUBLE_EQ(Layout::textWidth(card, card.width(), false),
                         card.width() - 17 * zoom - Layout::scrollerWidth);
        EXPECT_DOUBLE_EQ(card.width(), 340 * zoom);
    }
    EXPECT_EQ(Layout::scrollGutter(true), 0);
    EXPECT_EQ(Layout::scrollGutter(false), Layout::scrollerWidth);
}

TEST(InteractionDetailOverlayLayout, ReportsTheFirstHeightAndChangesOverHalfAPoint) {
    struct Case {
        std::optional<double> reported;
        double height;
        bool reports;
    };
    const std::vector<Case> cases = {
        {std::nullopt, 0, true}, {std::nullopt, 212.3, true}, {200, 200.4, false},
        {200, 199.6, false},     {200, 200.5, false},         {200, 200.6, true},
        {200, 199.4, true},      {200, 200, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.height);
        EXPECT_EQ(Layout::reportsHeight(c.reported, c.height), c.reports);
    }
}

TEST(CardActionRows, TheSuggestionRowInEachState) {
    struct Case {
        State state;
        bool openChat;
        bool dismissal;
        SuggestionRow row;
    };
    // {dismissOnly, showsOpenChat, showsRun, runEnabled, runSpins, showsDismiss}
    const std::vector<Case> cases = {
        {State::checkAccess, true, true, {true, false, false, false, false, true}},
        {State::checkingAccess, true, true, {true, false, false, false, false, true}},
        {State::grantAccess, true, false, {true, false, false, false, false, false}},
        {State::execute, false, false, {false, false, true, true, false, false}},
        {State::execute, true, true, {false, true, true, true, false, true}},
        {State::executing, true, true, {false, true, true, false, true, true}},
        {State::executing, false, false, {false, false, true, false, true, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(suggestions::name(c.state)) + (c.openChat ? " chat" : "") +
                     (c.dismissal ? " dismissal" : ""));
        const auto row = suggestionRow(c.state, c.openChat, c.dismissal);
        EXPECT_EQ(row.dismissOnly, c.row.dismissOnly);
        EXPECT_EQ(row.showsOpenChat, c.row.showsOpenChat);
        EXPECT_EQ(row.showsRun, c.row.showsRun);
        EXPECT_EQ(row.runEnabled, c.row.runEnabled);
        EXPECT_EQ(row.runSpins, c.row.runSpins);
        EXPECT_EQ(row.showsDismiss, c.row.showsDismiss);
    }
    EXPECT_EQ(suggestionActionState("executing"), State::executing);
    EXPECT_EQ(suggestionActionState("Execute"), std::nullopt);
}

TEST(CardActionRows, TheResultRowShowsWhatTheCardOffers) {
    struct Case {
        bool thread, result, dismissal;
        ResultRow row;
    };
    // {showsOpenThread, showsGroup, showsOpenResult, showsDismiss}
    const std::vector<Case> cases = {
        {false, false, false, {false, false, false, false}},
        {true, false, false, {true, false, false, false}},
        {false, true, false, {false, true, true, false}},
        {false, false, true, {false, true, false, true}},
        {true, true, true, {true, true, true, true}},
    };
    for (const auto& c : cases) {
        const auto row = resultRow(c.thread, c.result, c.dismissal);
        EXPECT_EQ(row.showsOpenThread, c.row.showsOpenThread);
        EXPECT_EQ(row.showsGroup, c.row.showsGroup);
        EXPECT_EQ(row.showsOpenResult, c.row.showsOpenResult);
        EXPECT_EQ(row.showsDismiss, c.row.showsDismiss);
    }
}

TEST(CardActionRows, TheTextButtonLooksAndTheRowHeight) {
    struct Case {
        bool enabled, hovered, pressed;
        TextButtonLook look;
    };
    const std::vector<Case> cases = {
        {true, false, false, {0.08, 1}},
        {true, true, false, {0.18, 1}},
        {true, true, true, {0.18, 0.65}},
        {true, false, true, {0.08, 0.65}},
        // Disabled: 8 % however it is hovered, and half opacity.
        {false, true, false, {0.08, 0.5}},
        {false, false, false, {0.08, 0.5}},
        {false, true, true, {0.08, 0.5}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(textButtonLook(c.enabled, c.hovered, c.pressed), c.look)
            << c.enabled << c.hovered << c.pressed;
    }
    EXPECT_DOUBLE_EQ(actionRowHeight(HomeCardSizes(1)), 50.25);
    EXPECT_DOUBLE_EQ(actionRowHeight(HomeCardSizes(1.5)), 75.375);
    EXPECT_DOUBLE_EQ(actionRowHeight(HomeCardSizes(1)), HomeCardSizes(1).footerHeight());
}

TEST(OverlayEnvironment, PressesAreUserActionsInTheCardsContext) {
    identity::test::KeptAnalytics kept;
    OverlayEnvironment environment;
    environment.setAnalytics(&kept.analytics);
    std::vector<OverlayOutcome> marks;
    int undone = 0;
    OverlayContext context;
    context.chatID = "chat-7";
    context.presentedIn = PresentedIn::cursor;
    context.acted = [&](OverlayOutcome outcome) {
        marks.push_back(outcome);
        return std::function<void()>([&] { ++undone; });
    };
    environment.setContext(context);

    int ran = 0;
    environment.act("InteractionDetailOverlay.onaccept", [&] { ++ran; });
    EXPECT_EQ(ran, 1);
    const auto actions = kept.recorded("ui_action");
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(actions[0].at("controlId").as_string(), "InteractionDetailOverlay.onaccept");
    EXPECT_EQ(actions[0].at("surface").as_string(), "overlay");
    EXPECT_EQ(actions[0].at("chatId").as_string(), "chat-7");
    EXPECT_EQ(actions[0].at("presentedIn").as_string(), "cursor");
    EXPECT_EQ(environment.properties().value("presentedIn").toString(), "cursor");

    // The mark and its undo, which runs once.
    auto* undo = environment.acted("open_thread");
    ASSERT_EQ(marks, std::vector<OverlayOutcome>{OverlayOutcome::openThread});
    undo->run();
    undo->run();
    EXPECT_EQ(undone, 1);
    delete undo;
    // An outcome of no known name marks nothing.
    delete environment.acted("ran");
    EXPECT_EQ(marks.size(), 1u);

    // The right-now card's surface.
    environment.setSurface("right_now");
    environment.act("RightNowPreview.send", [] {});
    EXPECT_EQ(kept.recorded("ui_action").back().at("surface").as_string(), "right_now");
}

TEST(OverlayEnvironment, TheDismissalRunsOnlyWhileItIsEnabled) {
    OverlayEnvironment environment;
    QSignalSpy changes(&environment, &OverlayEnvironment::dismissalChanged);
    int dismissed = 0;
    environment.setDismissal(OverlayDismissal{"Dismiss suggestion", true, [&] { ++dismissed; }});
    EXPECT_TRUE(environment.hasDismissal());
    EXPECT_TRUE(environment.dismissalDisabled());
    environment.dismiss();
    EXPECT_EQ(dismissed, 0);
    environment.setDismissalDisabled(false);
    environment.dismiss();
    EXPECT_EQ(dismissed, 1);
    EXPECT_EQ(changes.count(), 2);
    environment.setDismissalDisabled(false);
    EXPECT_EQ(changes.count(), 2) << "no change, no signal";

    // A dismissal given by its label alone tells QML.
    OverlayEnvironment fromQml;
    QSignalSpy pressed(&fromQml, &OverlayEnvironment::dismissed);
    EXPECT_FALSE(fromQml.hasDismissal());
    fromQml.setDismissalLabel("Close");
    fromQml.dismiss();
    EXPECT_EQ(pressed.count(), 1);
    fromQml.setDismissalLabel("");
    EXPECT_FALSE(fromQml.hasDismissal());
    fromQml.dismiss();
    EXPECT_EQ(pressed.count(), 1);

    // The place by its raw value; an unknown one is none.
    fromQml.setPresentedIn("pill");
    EXPECT_EQ(fromQml.presentedIn(), "pill");
    fromQml.setPresentedIn("dock");
    EXPECT_EQ(fromQml.presentedIn(), "");
    EXPECT_TRUE(fromQml.properties().isEmpty());
}

TEST(OverlayCards, APulseWaitsForTheNextTurnOfTheSharedCycle) {
    struct Case {
        qint64 now;
        int wait;
    };
    const std::vector<Case> cases = {
        {0, 0}, {1, 1999}, {1999, 1}, {2000, 0}, {1'766'170'000'500, 1500}, {1'766'170'001'999, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(OverlayCards::pulseWait(c.now), c.wait) << c.now;
    }
}

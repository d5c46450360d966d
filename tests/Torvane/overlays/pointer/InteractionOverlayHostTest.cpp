// The overlay host: the values it derives for the pointer card from the pointer model (the
// showing's id, the dismiss control, the footer, the reminder's gesture, the errors), the
// shortcut monitor's arming, what its controls end the card with, and "Hide activity" through
// the Home log's dismissal map, which forgets items that no longer exist.

#include "tests/Torvane/overlays/pointer/OverlayHostHarness.h"

#include <gtest/gtest.h>

using namespace torvane;
using namespace torvane::overlays;
using namespace torvane::overlays::testing;
using suggestions::SuggestionActionState;

namespace {

CursorItem suggestionItem(std::string id) {
    return {CursorItem::Suggestion{offer(std::move(id))}};
}

CursorItem executionItem(bool canOpen) {
    auto e = run("run-1", "c1", ExecutionStatus::succeeded);
    e.canOpen = canOpen;
    return {CursorItem::Execution{e}};
}

} // namespace

TEST(InteractionOverlayHost, TheShowingsIDFollowsItsItem) {
    contracts::ExecutionInputRequest request;
    request.id = "req-1";
    const struct {
        const char* name;
        std::optional<CursorItem> item;
        std::optional<std::string> id;
    } cases[] = {
        {"no item", std::nullopt, std::nullopt},
        {"turn on", CursorItem{CursorItem::TurnOn{}}, std::nullopt},
        {"a suggestion", suggestionItem("s1"), "s1"},
        {"a note", CursorItem{CursorItem::Note{offer("n1")}}, "n1"},
        {"a run that opens", executionItem(true), "run-1"},
        {"a run that does not open", executionItem(false), "c1"},
        {"a question", CursorItem{CursorItem::Input{"c2", request}}, "req-1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(activeActionID(c.item), c.id) << c.name;
    }
}

TEST(InteractionOverlayHost, TheRightClickIsArmedOnlyForTheIconAndItsReminderFollowsTheDevice) {
    EXPECT_TRUE(armsRightClick(true, false, false));
    EXPECT_FALSE(armsRightClick(false, false, false));
    EXPECT_FALSE(armsRightClick(true, true, false));
    EXPECT_FALSE(armsRightClick(true, false, true));

    const auto corner = RightClickGesture::cornerClick(true);
    EXPECT_EQ(rightClickReminder(false, true, corner), std::nullopt);
    EXPECT_EQ(rightClickReminder(true, true, corner), corner);
    EXPECT_EQ(rightClickReminder(true, false, corner), RightClickGesture::rightClick());
}

TEST(InteractionOverlayHost, TheDismissControlRejectsTheFeedsOfferElseHidesTheItemsActivity) {
    using Kind = CursorDismissalChoice::Kind;
    using Dismissal = PillState::Dismissal;
    const auto rejects = offer("s1");
    const auto records = offer("s1", "2026-03-01T10:00:00Z", SuggestionClose::record);
    const struct {
        const char* name;
        std::optional<CursorItem> item;
        const contracts::Suggestion* current;
        SuggestionActionState action;
        std::optional<Dismissal> itemDismissal;
        std::optional<CursorDismissalChoice> choice;
    } cases[] = {
        {"an offer that rejects", suggestionItem("s1"), &rejects, SuggestionActionState::execute,
         std::nullopt, CursorDismissalChoice{Kind::rejectSuggestion, false}},
        {"greyed while access is checked", suggestionItem("s1"), &rejects,
         SuggestionActionState::checkingAccess, std::nullopt,
         CursorDismissalChoice{Kind::rejectSuggestion, true}},
        {"greyed while it runs", suggestionItem("s1"), &rejects, SuggestionActionState::executing,
         Dismissal::hideActivity, CursorDismissalChoice{Kind::rejectSuggestion, true}},
        {"an offer that records falls to the item", suggestionItem("s1"), &records,
         SuggestionActionState::execute, Dismissal::hideActivity,
         CursorDismissalChoice{Kind::hideActivity, false}},
        {"an offer that records, nothing to hide", suggestionItem("s1"), &records,
         SuggestionActionState::execute, std::nullopt, std::nullopt},
        {"an offer the feed no longer holds", suggestionItem("s1"), nullptr,
         SuggestionActionState::execute, Dismissal::hideActivity,
         CursorDismissalChoice{Kind::hideActivity, false}},
        {"the item's own reject is not the card's", executionItem(true), nullptr,
         SuggestionActionState::execute, Dismissal::rejectSuggestion, std::nullopt},
        {"a run with activity to hide", executionItem(true), nullptr,
         SuggestionActionState::execute, Dismissal::hideActivity,
         CursorDismissalChoice{Kind::hideActivity, false}},
        {"turn on", CursorItem{CursorItem::TurnOn{}}, nullptr, SuggestionActionState::execute,
         Dismissal::hideActivity, std::nullopt},
        {"no item", std::nullopt, nullptr, SuggestionActionState::execute, Dismissal::hideActivity,
         std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cursorDismissalOf(c.item, c.current, c.action, c.itemDismissal), c.choice)
            << c.name;
    }
}

TEST(InteractionOverlayHost, ALiveSuggestionReachesTheCardWithItsRejectGreyedWhileAccessIsChecked) {
    OverlayHostHarness h;
    h.holdChats({"s1"});
    h.feedOf({offer("s1")});
    h.know(contracts::OperationPoint::googleCalendar);
    h.cursor->showLiveSuggestion(offer("s1"));

    auto p = h.host->parameters();
    EXPECT_TRUE(p.isVisible);
    EXPECT_FALSE(p.isDetailPresented);
    EXPECT_EQ(p.actionID, "s1");
    EXPECT_EQ(p.chatID, "s1");
    EXPECT_FALSE(p.isExecutionNotice);
    ASSERT_TRUE(p.dismissal);
    EXPECT_EQ(p.dismissal->label, "Reject suggestion");
    EXPECT_FALSE(p.dismissal->isDisabled);
    // The icon is up at the pointer, following it, and the monitor catches the right click.
    ASSERT_FALSE(h.panel->shown.empty());
    EXPECT_EQ(h.panel->shown.back().content, CursorOverlayPanel::Content::icon);
    EXPECT_TRUE(h.host->armsRightClick());
    EXPECT_TRUE(h.host->monitorEnabled());
    EXPECT_EQ(h.dockLabelSize, h.cursor->systemLabelFontSize());

    h.checking(contracts::OperationPoint::googleCalendar);
    h.cursor->announceActionChange();
    p = h.host->parameters();
    EXPECT_EQ(p.suggestionAction, SuggestionActionState::checkingAccess);
    ASSERT_TRUE(p.dismissal);
    EXPECT_TRUE(p.dismissal->isDisabled);

    // Opened: the card is up, the right click is left alone, and the footer runs the offer.
    h.cursor->presentDetail();
    EXPECT_FALSE(h.host->armsRightClick());
    EXPECT_EQ(h.panel->shown.back().content, CursorOverlayPanel::Content::card);
    p = h.host->parameters();
    ASSERT_TRUE(p.inlineActions);
    EXPECT_EQ(p.inlineActions->kind(), "run");
    EXPECT_TRUE(p.onOpenChat);
    EXPECT_FALSE(p.onOpenResult);
}

TEST(InteractionOverlayHost, HidingActivityRemembersItsVersionAndForgetsItemsThatAreGone) {
    OverlayHostHarness h;
    h.holdChats({"c1", "gone"});
    h.dismissalMap.dismiss("gone", "old|v", {"gone"});
    h.holdChats({"c1"});
    auto e = run("run-1", "c1", ExecutionStatus::succeeded);
    e.canOpen = true;
    h.runsOf({e});
    h.cursor->showExecution(e);
    ASSERT_TRUE(h.cursor->isInvoked());

    auto p = h.host->parameters();
    EXPECT_TRUE(p.isExecutionNotice);
    EXPECT_EQ(p.actionID, "run-1");
    ASSERT_TRUE(p.dismissal);
    EXPECT_EQ(p.dismissal->label, "Hide activity");
    EXPECT_FALSE(p.dismissal->isDisabled);
    const auto item = h.host->activeHomeItem();
    ASSERT_TRUE(item);
    const auto version = PillState::of(*item, *h.model).dismissalVersion();
    ASSERT_TRUE(version);

    h.host->card().dismiss();
    EXPECT_FALSE(h.cursor->isInvoked());
    EXPECT_EQ(h.lastOutcome(), "close");
    EXPECT_EQ(h.dismissalMap.versions(), (std::map<std::string, std::string>{{"c1", *version}}));
    EXPECT_EQ(home::HomeLogDismissals(h.chat.defaults).versions(), h.dismissalMap.versions());
    EXPECT_EQ(h.refreshes, 1);
}

TEST(InteractionOverlayHost, HidingTheActivityOfAVanishedItemClosesTheCardAndWritesNothing) {
    OverlayHostHarness h;
    h.holdChats({"c1"});
    auto e = run("run-1", "c1", ExecutionStatus::succeeded);
    h.runsOf({e});
    h.cursor->showExecution(e);
    const auto p = h.host->parameters();
    ASSERT_TRUE(p.dismissal);
    ASSERT_EQ(p.dismissal->label, "Hide activity");
    const auto hide = p.dismissal->action;

    h.holdChats({"c2"});
    hide();
    EXPECT_FALSE(h.cursor->isInvoked());
    EXPECT_FALSE(h.storedMap());
    EXPECT_TRUE(h.dismissalMap.versions().empty());
    EXPECT_EQ(h.refreshes, 0);
}

TEST(InteractionOverlayHost, ARunThatCannotOpenAndAQuestionWithoutItsItemOfferLess) {
    OverlayHostHarness h;
    h.holdChats({"c1"});
    auto e = run("run-1", "c1", ExecutionStatus::succeeded);
    e.canOpen = false;
    h.runsOf({e});
    h.cursor->showExecution(e);
    auto p = h.host->parameters();
    EXPECT_EQ(p.actionID, "c1");
    EXPECT_FALSE(p.onOpenResult);
    EXPECT_TRUE(p.onOpenChat);
    h.cursor->presentDetail();
    p = h.host->parameters();
    ASSERT_TRUE(p.inlineActions);
    EXPECT_EQ(p.inlineActions->kind(), "reply");
    EXPECT_FALSE(std::get<CursorInputActions::Reply>(p.inlineActions->value).onOpenResult);

    // Opening the chat ends the card, then shows the item in the Home.
    h.host->card().openChat();
    EXPECT_FALSE(h.cursor->isInvoked());
    EXPECT_EQ(h.lastOutcome(), "open_thread");
    EXPECT_EQ(h.opened, std::vector<std::string>{"c1"});

    // A question of a chat the Home does not hold yet: the card keeps its own footer.
    contracts::ExecutionInputRequest request;
    request.id = "req-9";
    request.question = "Which day?";
    h.cursor->showInput("unknown", request);
    if (h.cursor->isInvoked()) {
        p = h.host->parameters();
        EXPECT_EQ(p.actionID, "req-9");
        EXPECT_FALSE(p.inlineActions);
        EXPECT_FALSE(p.onOpenChat);
    }
}

TEST(InteractionOverlayHost, ALateSubmissionLeavesTheNextCardAloneAndTheEndResolvesTheWalkthrough) {
    OverlayHostHarness h;
    h.holdChats({"s1", "s2"});
    h.feedOf({offer("s1"), offer("s2")});
    h.know(contracts::OperationPoint::googleCalendar);
    h.cursor->showLiveSuggestion(offer("s1"));
    h.cursor->presentDetail();
    const auto first = h.host->parameters().inlineActions;
    ASSERT_TRUE(first);
    const auto submitted = first->onSubmitted;

    h.cursor->dismiss(OverlayOutcome::other);
    EXPECT_EQ(h.resolved, 1);
    h.cursor->showLiveSuggestion(offer("s2"));
    ASSERT_EQ(h.cursor->activeChatID(), "s2");
    submitted();
    EXPECT_TRUE(h.cursor->isInvoked());
    EXPECT_EQ(h.cursor->activeChatID(), "s2");

    // The current card's own submission ends it with the run.
    h.cursor->presentDetail();
    h.host->card().submitted();
    EXPECT_FALSE(h.cursor->isInvoked());
    EXPECT_EQ(h.lastOutcome(), "run");
    EXPECT_EQ(h.resolved, 2);
}

TEST(InteractionOverlayHost, TheTurnOnReminderEndsWithOtherThenTurnsOn) {
    OverlayHostHarness h;
    int turnedOn = 0;
    h.cursor->onTurnOn = [&turnedOn] { ++turnedOn; };
    ASSERT_TRUE(h.cursor->showTurnOn());
    auto p = h.host->parameters();
    EXPECT_FALSE(p.actionID);
    EXPECT_FALSE(p.dismissal);
    ASSERT_TRUE(p.inlineActions);
    EXPECT_EQ(p.inlineActions->kind(), "turnOn");
    h.host->card().runTurnOn();
    EXPECT_EQ(turnedOn, 1);
    EXPECT_FALSE(h.cursor->isInvoked());
    EXPECT_EQ(h.lastOutcome(), "other");
}

// The action bar and the input fields of the overlay cards: the bar's buttons, widths, field and
// submit guard as tables, its expansion, submissions and ratings on a source of the test's own,
// the rating rule of the reply row, and the three input rows on the real Home and runs models
// linked to the stand-in host.

#include "Torvane/overlays/cards/ExecutionOverlayInput.h"
#include "Torvane/overlays/cards/ExpandableOverlayActions.h"
#include "Torvane/overlays/cards/OverlayEnvironment.h"
#include "Torvane/overlays/cards/OverlaysError.h"
#include "Torvane/overlays/cards/ReplyOverlayInput.h"
#include "Torvane/overlays/cards/SuggestionOverlayInput.h"
#include "tests/Torvane/identity/KeptAnalytics.h"
#include "tests/Torvane/overlays/OverlaysHarness.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace torvane;
using namespace torvane::overlays;
using namespace torvane::overlays::testing;
using suggestions::SuggestionActionState;

namespace {

// A bar's owner whose submission and rating the test scripts.
class ScriptedSource : public OverlayActionSource {
public:
    identity::AppTask<void> submit(std::string text) override {
        submitted.push_back(text);
        if (failure) {
            throw OverlaysError(*failure);
        }
        co_return;
    }
    std::optional<OverlayRating> rating() const override { return given; }
    identity::NativeAnalytics* analytics() const override { return kept; }

    identity::NativeAnalytics* kept = nullptr;
    std::optional<std::string> failure;
    std::vector<std::string> submitted;
    std::optional<OverlayRating> given;
};

// A stand-in host holding these suggestions in its feed and these runs.
std::string holdingFeed(const std::vector<Suggestion>& feed,
                        const std::vector<Execution>& runs = {}) {
    std::string suggestions;
    for (const auto& s : feed) {
        suggestions += (suggestions.empty() ? "" : ",") + runtime::JSONValue::encode(s).text();
    }
    std::string executions;
    for (const auto& r : runs) {
        executions += (executions.empty() ? "" : ",") + runtime::JSONValue::encode(r).text();
    }
    return R"({"chat": {"agent": false}, "suggestions": {"suggestions": [)" + suggestions +
           R"(]}, "runs": {"executions": [)" + executions + "]}}";
}

// The card around a bar: its environment on analytics of the test's own, and the error line as
// the card shows it (the last message reported).
struct Card {
    Card() {
        environment.setAnalytics(&kept.analytics);
        QObject::connect(&environment, &OverlayEnvironment::inputErrorReported,
                         [this](const QString& message) { inputError = message; });
    }
    void setActed(OverlayActed acted, std::optional<std::string> chatID = std::nullopt,
                  std::optional<PresentedIn> place = std::nullopt) {
        OverlayContext c;
        c.chatID = std::move(chatID);
        c.presentedIn = place;
        c.acted = std::move(acted);
        environment.setContext(std::move(c));
    }
    identity::test::KeptAnalytics kept;
    OverlayEnvironment environment;
    QString inputError;
};

std::string text(const identity::Properties& p, const std::string& key) {
    const auto it = p.find(key);
    return it == p.end() || !it->value().is_string() ? std::string()
                                                     : std::string(it->value().as_string());
}

} // namespace

TEST(OverlayActionBar, ButtonsWidthsAndTheFieldFollowTheBarsParameters) {
    struct Case {
        const char* what;
        OverlayBarFacts facts;
        int trailing;
        bool showsEditor;
        double width;
    };
    OverlayBarFacts dismissAndResult;
    dismissAndResult.hasDismissal = true;
    dismissAndResult.hasOpenResult = true;
    auto withRatings = dismissAndResult;
    withRatings.hasRating = true;
    auto stopAndDismiss = dismissAndResult;
    stopAndDismiss.hasStop = true;
    stopAndDismiss.allowsEmpty = true;
    OverlayBarFacts bare;
    auto bareRated = bare;
    bareRated.hasRating = true;
    auto typed = dismissAndResult;
    typed.hasText = true;
    auto focused = dismissAndResult;
    focused.focused = true;
    auto always = dismissAndResult;
    always.automaticallyExpanded = true;
    auto opened = dismissAndResult;
    opened.expanded = true;
    const Case cases[] = {
        {"dismiss and open result, collapsed", dismissAndResult, 2, false, 66},
        {"with two ratings", withRatings, 2, false, 126},
        // The stop button takes the dismiss button's place: one button for both.
        {"stop, dismiss, result, proceed", stopAndDismiss, 3, false, 96},
        // No trailing button: the field always shows, ratings or not.
        {"no buttons", bare, 0, true, 328},
        {"no buttons but ratings", bareRated, 0, true, 328},
        {"typed text", typed, 2, true, 328},
        {"focused", focused, 2, true, 328},
        {"automatically expanded", always, 2, true, 328},
        {"opened", opened, 2, true, 328},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(trailingButtons(c.facts), c.trailing) << c.what;
        EXPECT_EQ(showsEditor(c.facts), c.showsEditor) << c.what;
        EXPECT_DOUBLE_EQ(barWidth(c.facts, 1), c.width) << c.what;
        EXPECT_DOUBLE_EQ(barWidth(c.facts, 2), 2 * c.width) << c.what;
    }
    EXPECT_DOUBLE_EQ(barMinimumHeight(1.5), 54);
    EXPECT_DOUBLE_EQ(overlayFieldInset(2), 10);
}

TEST(OverlayActionBar, TheSubmitGuardAndARatingPress) {
    struct Case {
        bool enabled, busy, submitting, allowsEmpty;
        const char* text;
        SubmitStep step;
    };
    const Case cases[] = {
        {true, false, false, false, "Hi", SubmitStep::submit},
        {false, false, false, true, "Hi", SubmitStep::ignore},
        {true, true, false, true, "Hi", SubmitStep::ignore},
        {true, false, true, true, "Hi", SubmitStep::ignore},
        // Blanks without allowsEmpty open and focus the field instead.
        {true, false, false, false, " \n\t", SubmitStep::openEditor},
        {true, false, false, false, "", SubmitStep::openEditor},
        {true, false, false, true, "", SubmitStep::submit},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(submitStep(c.enabled, c.busy, c.submitting, c.allowsEmpty, c.text), c.step)
            << c.enabled << c.busy << c.submitting << c.allowsEmpty << " '" << c.text << "'";
    }
    // A second press of the selected button clears the rating.
    EXPECT_EQ(ratingToSend(true, true), std::nullopt);
    EXPECT_EQ(ratingToSend(false, false), std::nullopt);
    EXPECT_EQ(ratingToSend(std::nullopt, true), true);
    EXPECT_EQ(ratingToSend(true, false), false);
    // Steering counts as a reply.
    EXPECT_EQ(outcome(OverlaySubmitAction::steer), OverlayOutcome::reply);
    EXPECT_EQ(outcome(OverlaySubmitAction::run), OverlayOutcome::run);
    EXPECT_EQ(outcome(OverlaySubmitAction::answer), OverlayOutcome::answer);
    EXPECT_EQ(submitActionNamed("steer"), OverlaySubmitAction::steer);
    EXPECT_EQ(submitActionNamed("Steer"), std::nullopt);
}

TEST(OverlayActionBar, HoverFocusAndEscapeOpenAndCloseTheField) {
    Card card;
    card.environment.setDismissalLabel("Dismiss");
    ScriptedSource source;
    ExpandableOverlayActionsState bar;
    bar.setEnvironment(&card.environment);
    bar.setSource(&source);
    bar.setHasOpenResult(true);
    EXPECT_FALSE(bar.showsEditor());
    EXPECT_DOUBLE_EQ(bar.barWidth(), 66);

    bar.setBarHovered(true);
    EXPECT_TRUE(bar.showsEditor());
    EXPECT_DOUBLE_EQ(bar.barWidth(), 328);
    // Moving from the bar to the thread button keeps it open; leaving both closes it.
    bar.setThreadHovered(true);
    bar.setBarHovered(false);
    EXPECT_TRUE(bar.expanded());
    bar.setThreadHovered(false);
    EXPECT_FALSE(bar.showsEditor());

    // With text typed the field stays when the pointer leaves.
    bar.setBarHovered(true);
    bar.setText("Hello");
    bar.setBarHovered(false);
    EXPECT_TRUE(bar.showsEditor());
    // Emptied later, it stays opened until the pointer passes and leaves again.
    bar.setText("");
    EXPECT_TRUE(bar.showsEditor());
    bar.setBarHovered(true);
    bar.setBarHovered(false);
    EXPECT_FALSE(bar.showsEditor());

    // Focus opens it; losing the focus with the pointer away closes it.
    bar.setFocus(OverlayFocusTarget::editor);
    EXPECT_TRUE(bar.showsEditor());
    bar.setFocus(std::nullopt);
    EXPECT_FALSE(bar.showsEditor());

    // Escape closes it even under the pointer, unless something else keeps it.
    bar.setBarHovered(true);
    bar.setFocus(OverlayFocusTarget::editor);
    bar.escape();
    EXPECT_FALSE(bar.focus());
    EXPECT_FALSE(bar.showsEditor());
    bar.setAutomaticallyExpanded(true);
    bar.escape();
    EXPECT_TRUE(bar.showsEditor());
}

TEST(OverlayActionBar, ASteeringSubmissionMarksAReplyAndClosesTheField) {
    Card card;
    auto& kept = card.kept;
    card.environment.setDismissalLabel("Dismiss");
    std::vector<OverlayOutcome> marked;
    card.setActed(
        [&](OverlayOutcome o) {
            marked.push_back(o);
            return std::function<void()>([] {});
        },
        "c1", PresentedIn::pill);
    card.inputError = "an earlier failure";
    ScriptedSource source;
    ExpandableOverlayActionsState bar;
    bar.setEnvironment(&card.environment);
    bar.setSource(&source);
    bar.setSubmitActionText("steer");
    bar.setText("  Go left ");
    bar.setFocus(OverlayFocusTarget::editor);

    bar.submit("return");
    // The text goes as typed; the bar leaves it to its owner.
    ASSERT_EQ(source.submitted, std::vector<std::string>{"  Go left "});
    EXPECT_EQ(marked, std::vector<OverlayOutcome>{OverlayOutcome::reply});
    EXPECT_EQ(card.inputError, "");
    EXPECT_EQ(bar.text(), "  Go left ");
    EXPECT_FALSE(bar.focus());
    EXPECT_FALSE(bar.expanded());
    EXPECT_FALSE(bar.isSubmitting());
    const auto actions = kept.recorded("ui_action");
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(text(actions[0], "controlId"), "ExpandableOverlayActions.submit");
    EXPECT_EQ(text(actions[0], "action"), "steer");
    EXPECT_EQ(text(actions[0], "trigger"), "return");
    EXPECT_EQ(text(actions[0], "chatId"), "c1");
    EXPECT_EQ(text(actions[0], "presentedIn"), "pill");

    // A blank reply is not sent: the field opens and takes the focus, and nothing is reported.
    bar.setSubmitActionText("reply");
    bar.setText(" ");
    QSignalSpy focusAsked(&bar, &ExpandableOverlayActionsState::editorFocusRequested);
    bar.submit("return");
    EXPECT_EQ(source.submitted.size(), 1u);
    EXPECT_EQ(focusAsked.count(), 1);
    EXPECT_EQ(bar.focus(), OverlayFocusTarget::editor);
    EXPECT_EQ(kept.recorded("ui_action").size(), 1u);

    // With allowsEmpty the proceed button sends the empty text.
    bar.setAllowsEmpty(true);
    bar.setText("");
    bar.submit("button");
    EXPECT_EQ(source.submitted.back(), "");
    EXPECT_EQ(text(kept.recorded("ui_action").back(), "trigger"), "button");

    // Disabled: nothing at all.
    bar.setIsEnabled(false);
    bar.submit("button");
    EXPECT_EQ(source.submitted.size(), 2u);
}

TEST(OverlayActionBar, AFailedSubmissionKeepsTheTextAndUndoesTheMark) {
    Card card;
    int undone = 0;
    card.setActed([&](OverlayOutcome) { return std::function<void()>([&] { ++undone; }); });
    ScriptedSource source;
    source.failure = "Execution could not be started.";
    ExpandableOverlayActionsState bar;
    bar.setEnvironment(&card.environment);
    bar.setSource(&source);
    bar.setSubmitAction(OverlaySubmitAction::run);
    bar.setAllowsEmpty(true);
    bar.setText("Use the window seat");
    bar.setFocus(OverlayFocusTarget::editor);

    bar.submit("button");
    EXPECT_EQ(undone, 1);
    EXPECT_EQ(card.inputError, "Execution could not be started.");
    EXPECT_EQ(bar.text(), "Use the window seat");
    EXPECT_EQ(bar.focus(), OverlayFocusTarget::editor);
    EXPECT_TRUE(bar.showsEditor());
    EXPECT_FALSE(bar.isSubmitting());
    // The next try clears the message first.
    source.failure.reset();
    bar.submit("button");
    EXPECT_EQ(card.inputError, "");
    // Leaving the screen clears a message too.
    card.inputError = "left over";
    bar.left();
    EXPECT_EQ(card.inputError, "");
}

TEST(OverlayActionBar, RatingsSendTheirValueClearOnASecondPressAndReportFailures) {
    Card card;
    auto& kept = card.kept;
    ScriptedSource source;
    std::vector<std::optional<bool>> sent;
    bool fails = false;
    source.given = OverlayRating{true, [&](std::optional<bool> v) -> identity::AppTask<void> {
                                     sent.push_back(v);
                                     if (fails) {
                                         throw OverlaysError("offline");
                                     }
                                     co_return;
                                 }};
    ExpandableOverlayActionsState bar;
    bar.setEnvironment(&card.environment);
    bar.setSource(&source);
    EXPECT_EQ(bar.ratingButtons(), 2);
    EXPECT_EQ(bar.usefulValue(), QVariant(true));
    // Ratings are not trailing buttons: alone they leave the field open.
    EXPECT_TRUE(bar.showsEditor());

    bar.rate(true);
    bar.rate(false);
    fails = true;
    bar.rate(false);
    EXPECT_EQ(sent, (std::vector<std::optional<bool>>{std::nullopt, false, false}));
    EXPECT_EQ(card.inputError, ExpandableOverlayActionsState::ratingFailedText);
    EXPECT_FALSE(bar.isRating());
    const auto actions = kept.recorded("ui_action");
    ASSERT_EQ(actions.size(), 3u);
    EXPECT_EQ(text(actions[0], "controlId"), "ExpandableOverlayActions.rate_useful");
    EXPECT_EQ(text(actions[1], "controlId"), "ExpandableOverlayActions.rate_not_useful");
}

TEST(OverlayActionBar, StopTakesTheDismissButtonsPlace) {
    Card card;
    card.environment.setDismissalLabel("Dismiss");
    ScriptedSource source;
    ExpandableOverlayActionsState bar;
    bar.setEnvironment(&card.environment);
    bar.setSource(&source);
    EXPECT_TRUE(bar.showsDismiss());
    bar.setHasStop(true);
    EXPECT_FALSE(bar.showsDismiss());
    QSignalSpy stops(&bar, &ExpandableOverlayActionsState::stopRequested);
    bar.stop();
    bar.setIsStopping(true);
    bar.stop();
    EXPECT_EQ(stops.count(), 1);
    // Busy without allowsEmpty: the progress shows as the proceed button, and the collapsed
    // width stays what it was without it.
    EXPECT_FALSE(bar.showsProceed());
    const double width = bar.barWidth();
    bar.setIsBusy(true);
    EXPECT_TRUE(bar.showsProceed());
    EXPECT_DOUBLE_EQ(bar.barWidth(), width);
}

TEST(OverlayRating, TheNewestRunByItsInstantDecides) {
    auto at = [](std::string id, std::string createdAt, ExecutionStatus status) {
        auto r = run(std::move(id), "c1", status);
        r.createdAt = std::move(createdAt);
        r.completedAt = r.createdAt;
        return r;
    };
    const auto ok = ExecutionStatus::succeeded;
    const auto running = ExecutionStatus::running;
    struct Case {
        const char* what;
        std::vector<Execution> runs;
        std::optional<std::string> lastMessageAt;
        std::optional<std::string> rated;
    };
    const Case cases[] = {
        {"one finished run", {at("a", "2026-03-01T10:00:00Z", ok)}, std::nullopt, "a"},
        // As text "10:00:00Z" sorts after "10:00:00.500Z"; as instants it is earlier.
        {"fractional seconds",
         {at("a", "2026-03-01T10:00:00Z", running), at("b", "2026-03-01T10:00:00.500Z", ok)},
         std::nullopt,
         "b"},
        // As text "11:00:00+02:00" sorts after "10:00:00Z"; it is 09:00 UTC.
        {"an offset",
         {at("a", "2026-03-01T11:00:00+02:00", running), at("b", "2026-03-01T10:00:00Z", ok)},
         std::nullopt,
         "b"},
        {"the newer run still running",
         {at("a", "2026-03-01T10:00:00Z", ok), at("b", "2026-03-01T10:05:00Z", running)},
         std::nullopt,
         std::nullopt},
        // Equal instants keep the earlier run in the list.
        {"equal instants",
         {at("a", "2026-03-01T10:00:00Z", ok), at("b", "2026-03-01T10:00:00.000Z", running)},
         std::nullopt,
         "a"},
        {"a message after the result",
         {at("a", "2026-03-01T10:00:00Z", ok)},
         "2026-03-01T10:00:01Z",
         std::nullopt},
        {"a message before the result",
         {at("a", "2026-03-01T10:00:00Z", ok)},
         "2026-03-01T09:59:00Z",
         "a"},
        {"another chat's run only",
         {[&] {
             auto r = at("a", "2026-03-01T10:00:00Z", ok);
             r.chatId = "c2";
             return r;
         }()},
         std::nullopt,
         std::nullopt},
    };
    for (const auto& c : cases) {
        contracts::ExecutionsSnapshot snapshot{c.runs};
        contracts::ChatSummary summary;
        summary.id = "c1";
        if (c.lastMessageAt) {
            contracts::ChatMessage m;
            m.createdAt = *c.lastMessageAt;
            summary.lastMessage = m;
        }
        const auto rated = ratedRun(snapshot, std::string("c1"), &summary);
        EXPECT_EQ(rated ? std::optional(rated->id) : std::nullopt, c.rated) << c.what;
    }
    // No chat, or no snapshot, rates nothing.
    contracts::ExecutionsSnapshot one{{at("a", "2026-03-01T10:00:00Z", ok)}};
    EXPECT_FALSE(ratedRun(one, std::nullopt, nullptr));
    EXPECT_FALSE(ratedRun(std::nullopt, std::string("c1"), nullptr));
}

TEST(OverlayInputs, TheSuggestionRowAndTheAnswerBoxForEachState) {
    using S = SuggestionActionState;
    struct Row {
        S action;
        bool walkthrough;
        SuggestionRowState row;
    };
    const Row rows[] = {
        {S::checkAccess, false, {false, false, false}},
        {S::checkingAccess, false, {false, false, false}},
        {S::grantAccess, false, {false, false, false}},
        {S::execute, false, {true, true, false}},
        {S::executing, false, {true, false, true}},
        // The walkthrough's suggestion checking its access: enabled and not busy.
        {S::checkingAccess, true, {true, true, false}},
        {S::grantAccess, true, {true, true, false}},
        {S::executing, true, {true, false, true}},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(suggestionRowState(r.action, r.walkthrough), r.row)
            << suggestions::name(r.action) << " " << r.walkthrough;
    }

    auto request = [](std::optional<std::vector<std::string>> options,
                      std::optional<contracts::OperationPoint> access = std::nullopt) {
        contracts::ExecutionInputRequest q;
        q.id = "q1";
        q.question = "Which one?";
        q.askedAt = "2026-03-01T10:00:00Z";
        q.options = std::move(options);
        q.access = access;
        return q;
    };
    EXPECT_EQ(answerBox(request(std::vector<std::string>{"A", "B"})), std::nullopt);
    EXPECT_EQ(answerBox(request(std::vector<std::string>{"Tuesday"})),
              (AnswerBox{"Your answer", "Continue", "Tuesday", true}));
    EXPECT_EQ(answerBox(request(std::nullopt)),
              (AnswerBox{"Your answer (optional)", "Continue", std::nullopt, true}));
    EXPECT_EQ(answerBox(request(std::nullopt, contracts::OperationPoint::browserUse)),
              (AnswerBox{"Or reply instead", "Continue without access", std::nullopt, false}));
}

TEST(SuggestionOverlayInput, RunsWithTheInstructionsAndKeepsADraftEditedMeanwhile) {
    OverlaysHarness h(holdingFeed({offer("s1")}));
    h.feedOf({offer("s1")});
    h.know(contracts::OperationPoint::googleCalendar);
    SuggestionOverlayInputState input;
    input.setHome(h.model.get());
    input.setSuggestion(offer("s1"));
    ASSERT_TRUE(input.showsField());
    EXPECT_TRUE(input.isEnabled());
    QSignalSpy submitted(&input, &SuggestionOverlayInputState::submitted);

    input.setText("Use the big room");
    EXPECT_EQ(h.model->drafts().at("s1"), "Use the big room");
    auto running = input.submit("Use the big room");
    // The user edits the draft while the run starts: the edit stays.
    input.setText("Use the small room");
    auto outcome = await(std::move(running));
    ASSERT_FALSE(outcome.error);
    EXPECT_EQ(submitted.count(), 1);
    EXPECT_EQ(h.model->drafts().at("s1"), "Use the small room");
    const auto sent = h.chat.parameters("executions.execute");
    ASSERT_FALSE(sent.empty());
    EXPECT_NE(boost::json::serialize(sent.back()).find("Use the big room"), std::string::npos);
}

TEST(SuggestionOverlayInput, AFinishedRunRemovesItsDraftAndAnUnrunnableOneFails) {
    OverlaysHarness h(holdingFeed({offer("s1"), offer("s2")}));
    h.feedOf({offer("s1"), offer("s2")});
    h.know(contracts::OperationPoint::googleCalendar);
    SuggestionOverlayInputState input;
    input.setHome(h.model.get());
    input.setSuggestion(offer("s1"));
    input.setText("Thursday");
    auto outcome = await(input.submit("Thursday"));
    ASSERT_FALSE(outcome.error);
    EXPECT_FALSE(h.model->drafts().contains("s1"));

    // One still waiting for its access shows only the result actions, and cannot be run.
    h.know(contracts::OperationPoint::googleCalendar, false, true);
    SuggestionOverlayInputState waiting;
    waiting.setHome(h.model.get());
    waiting.setSuggestion(offer("s2"));
    EXPECT_FALSE(waiting.showsField());
    auto refused = await(waiting.submit(""));
    ASSERT_TRUE(refused.error);
    try {
        std::rethrow_exception(refused.error);
    } catch (const SuggestionExecutionError& e) {
        EXPECT_STREQ(e.what(), "Execution could not be started.");
    }
}

TEST(ExecutionOverlayInput, AProposedValueEnablesContinueAtOnceAndBlanksDisableIt) {
    OverlaysHarness h;
    ExecutionOverlayInputState input;
    input.setExecutions(h.executions.get());
    input.setChatId("c1");
    contracts::ExecutionInputRequest q;
    q.id = "q1";
    q.question = "Which day?";
    q.askedAt = "2026-03-01T10:00:00Z";
    q.options = std::vector<std::string>{"Tuesday"};
    input.setRequest(q);
    EXPECT_EQ(input.form(), "value");
    EXPECT_EQ(input.text(), "Tuesday");
    EXPECT_TRUE(input.isEnabled());
    EXPECT_TRUE(input.automaticallyExpanded());
    input.setText(" \n ");
    EXPECT_FALSE(input.isEnabled());
    // The draft lives in the runs model, so a card opened again shows it.
    EXPECT_EQ(h.executions->inputDrafts().at("q1"), " \n ");
    // No browser task: no tab to open.
    EXPECT_FALSE(input.hasTab());

    // A free answer may be empty.
    q.id = "q2";
    q.options.reset();
    input.setRequest(q);
    EXPECT_EQ(input.form(), "open");
    EXPECT_EQ(input.placeholder(), "Your answer (optional)");
    EXPECT_EQ(input.text(), "");
    EXPECT_TRUE(input.isEnabled());
}

TEST(ReplyOverlayInput, RatesTheChatsFinishedRunThroughTheHost) {
    OverlaysHarness h(holdingFeed({}, {run("e1", "c1", ExecutionStatus::succeeded)}));
    ASSERT_FALSE(await(h.executions->load()).error);
    ASSERT_TRUE(h.executions->hasSnapshot());
    ReplyOverlayInputState input;
    input.setHome(h.model.get());
    home::HomeItem item;
    item.id = "c1";
    item.chatID = "c1";
    input.setItem(item);
    const auto rating = input.rating();
    ASSERT_TRUE(rating);
    EXPECT_EQ(rating->useful, std::nullopt);
    auto rated = await(rating->rate(true));
    ASSERT_FALSE(rated.error);
    const auto feedback = h.chat.parameters("executions.feedback");
    ASSERT_EQ(feedback.size(), 1u);
    EXPECT_EQ(feedback[0].at("executionId"), "e1");
    EXPECT_EQ(feedback[0].at("useful"), true);
}

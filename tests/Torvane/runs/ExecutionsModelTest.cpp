// The executions model against the stand-in host's runs, through the real link: snapshots and
// the attention of runs that have just finished, answers, access requests, result openings and
// ratings, their time-outs and failures, and reset.

#include "Torvane/runs/ExecutionsModel.h"

#include "tests/Torvane/runs/RunsHarness.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace torvane::runs;
using namespace torvane::runs::testing;
using torvane::contracts::Execution;
using torvane::contracts::ExecutionInputRequest;
using torvane::contracts::OperationPoint;

namespace {

constexpr const char* timedOut = "The local runtime did not respond in time.";

ExecutionInputRequest question(const std::string& id,
                               std::optional<OperationPoint> access = std::nullopt) {
    ExecutionInputRequest r;
    r.id = id;
    r.question = "Which table?";
    r.askedAt = "2026-12-01T10:00:00Z";
    r.access = access;
    return r;
}

// A host with a run in chat "c1" that waits for the answer to question "q1".
constexpr const char* waitingRun = R"({"runs": {
  "executions": [{"canOpen":false,"chatId":"c1","createdAt":"2026-12-01T10:00:00Z","id":"e1",
    "operationPoint":"browser_use","revision":1,"shortLabel":"Run","status":"running",
    "suggestionTitle":"Book","updatedAt":"2026-12-01T10:00:00Z"}],
  "questions": [{"id": "q1", "chatId": "c1"}], "stepMs": 0}})";

struct Calls {
    int snapshotChanged = 0;
    std::vector<std::string> attention;
    std::vector<std::string> answered;
};

Calls& watchCallbacks(ExecutionsModel& model, Calls& calls) {
    model.onSnapshotChanged = [&] { ++calls.snapshotChanged; };
    model.onAttention = [&](const Execution& e) {
        calls.attention.push_back(e.id + ":" +
                                  std::string(torvane::contracts::jsonString(e.status)));
    };
    model.showAnswered = [&](const std::string& request, const std::string& chat, bool on) {
        calls.answered.push_back(request + "@" + chat + (on ? " answered" : " unanswered"));
    };
    return calls;
}

TEST(ExecutionsModelTest, RunsRaiseAttentionOnceWhenASnapshotFirstShowsThemFinished) {
    Calls calls; // outlives the harness, whose stop may still deliver events
    RunsHarness h;
    auto& model = *h.executions;
    watchCallbacks(model, calls);
    QSignalSpy snapshots(&model, &ExecutionsModel::snapshotChanged);

    // The first snapshot raises none, whatever its runs' states.
    h.push(executionsEvent({execution("c1", "a", "pending"), execution("c2", "b", "succeeded"),
                            execution("c3", "c", "running"), execution("c4", "d", "running"),
                            execution("c5", "e", "pending")}));
    EXPECT_TRUE(calls.attention.empty());
    EXPECT_EQ(calls.snapshotChanged, 1);

    h.push(executionsEvent({execution("c1", "a", "succeeded"), execution("c2", "b", "succeeded"),
                            execution("c3", "c", "failed"), execution("c4", "d", "cancelled"),
                            execution("c5", "e", "running"), execution("c6", "f", "succeeded")}));
    EXPECT_EQ(calls.attention, (std::vector<std::string>{"a:succeeded", "c:failed"}));

    // The same snapshot again: nothing at all.
    h.push(executionsEvent({execution("c1", "a", "succeeded"), execution("c2", "b", "succeeded"),
                            execution("c3", "c", "failed"), execution("c4", "d", "cancelled"),
                            execution("c5", "e", "running"), execution("c6", "f", "succeeded")}));
    EXPECT_EQ(calls.snapshotChanged, 2);
    EXPECT_EQ(snapshots.count(), 2);
    EXPECT_EQ(calls.attention.size(), 2u);

    // A load that brings the snapshot held already: the index is rebuilt and the session told,
    // without attention and without a notice of a changed snapshot.
    QSignalSpy index(&model, &ExecutionsModel::indexChanged);
    h.push(R"({"type":"executions.updated","snapshot":{"executions":[]}})");
    await(model.load()); // the stand-in's own (empty) list, equal to the pushed one
    EXPECT_EQ(calls.snapshotChanged, 4);
    EXPECT_EQ(snapshots.count(), 3);
    EXPECT_EQ(index.count(), 2);
    EXPECT_FALSE(model.isLoading());
}

TEST(ExecutionsModelTest, AChatsRunIsItsFirstExecutionInTheSnapshotsOrder) {
    RunsHarness h;
    auto& model = *h.executions;
    EXPECT_EQ(model.firstExecution("c1"), std::nullopt);
    // Whoever hears of the change reads the new run, not the one before it.
    std::vector<std::string> heard;
    QObject::connect(&model, &ExecutionsModel::snapshotChanged, [&] {
        const auto run = model.firstExecution("c1");
        heard.push_back(
            run ? run->id + " " + std::string(run->useful == true ? "useful" : "unrated") : "none");
    });
    h.push(executionsEvent({execution("c1", "later", "running"), execution("c2", "x", "pending"),
                            execution("c1", "earlier", "succeeded")}));
    ASSERT_TRUE(model.firstExecution("c1"));
    EXPECT_EQ(heard, std::vector<std::string>{"later unrated"});
    EXPECT_EQ(model.firstExecution("c1")->id, "later");
    EXPECT_EQ(model.firstExecution(std::nullopt), std::nullopt);
    EXPECT_EQ(model.firstExecution("none"), std::nullopt);
}

TEST(ExecutionsModelTest, AnAcceptedAnswerGoesWithItsParametersAndClearsOnlyTheSameDraft) {
    for (const bool edited : {false, true}) {
        SCOPED_TRACE(edited ? "the draft changed meanwhile" : "the draft was sent");
        Calls calls; // outlives the harness, whose stop may still deliver events
        RunsHarness h(waitingRun);
        auto& model = *h.executions;
        watchCallbacks(model, calls);
        model.setDraft("q1", edited ? "The window tabl" : "The window table");
        await(model.answer(question("q1"), "c1", "The window table"));
        const auto sent = h.requests("executions.answerInput");
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(
            sent[0].at("params"),
            boost::json::parse(R"({"answer":"The window table","chatId":"c1","requestId":"q1"})"));
        EXPECT_EQ(model.hasDraft("q1"), edited);
        EXPECT_TRUE(model.answerErrors().empty());
        EXPECT_EQ(calls.answered, std::vector<std::string>{"q1@c1 answered"});
        EXPECT_FALSE(model.isAnswering("q1"));
    }
}

TEST(ExecutionsModelTest, ARefusedAnswerShowsTheReasonOrItsOwnTextAndTakesTheMarkBack) {
    struct Case {
        const char* scenario;
        const char* error;
    };
    for (const auto& c :
         {Case{R"({"runs": {"refuseAnswer": "The run has ended."}})", "The run has ended."},
          Case{R"({"runs": {"refuseAnswer": ""}})", "The answer was not sent."},
          Case{R"({"methods": {"executions.answerInput": [{"respond":
                                   {"ok": false, "error": "No such run."}}]}})",
               "No such run."}}) {
        SCOPED_TRACE(c.error);
        Calls calls; // outlives the harness, whose stop may still deliver events
        RunsHarness h(c.scenario);
        auto& model = *h.executions;
        watchCallbacks(model, calls);
        model.setDraft("q1", "Yes");
        await(model.answer(question("q1"), "c1", "Yes"));
        EXPECT_EQ(model.answerError("q1").toStdString(), c.error);
        EXPECT_EQ(calls.answered, (std::vector<std::string>{"q1@c1 answered", "q1@c1 unanswered"}));
        EXPECT_EQ(model.draft("q1"), "Yes") << "the draft stays";
    }
}

TEST(ExecutionsModelTest, ASecondAnswerWhileTheFirstIsOnItsWaySendsNothing) {
    RunsHarness h(R"({"methods": {"executions.answerInput": [{"hold": true}]}})");
    auto& model = *h.executions;
    model.setDraft("q1", "draft");
    auto first = watch(model.answer(question("q1"), "c1", "one"));
    ASSERT_TRUE(h.waitFor("executions.answerInput", 1));
    QSignalSpy errors(&model, &ExecutionsModel::answerErrorsChanged);
    QSignalSpy drafts(&model, &ExecutionsModel::inputDraftsChanged);
    await(model.answer(question("q1"), "c1", "two"));
    h.drain();
    EXPECT_EQ(h.received("executions.answerInput"), 1u);
    EXPECT_EQ(errors.count(), 0);
    EXPECT_EQ(drafts.count(), 0);
    h.release(R"({"result": {"accepted": true}})");
    ASSERT_TRUE(spinUntil([&] { return first->done; }));
}

TEST(ExecutionsModelTest, AnAnswerTheHostNeverAnswersEndsWithAnErrorAndCanBeSentAgain) {
    RunsHarness h(R"({"methods": {"executions.answerInput": [{"hold": true}]}})");
    auto& model = *h.executions;
    auto first = watch(model.answer(question("q1"), "c1", "one"));
    ASSERT_TRUE(h.waitFor("executions.answerInput", 1));
    h.advanceLink(29);
    EXPECT_FALSE(first->done);
    h.advanceLink(1);
    ASSERT_TRUE(spinUntil([&] { return first->done; }));
    EXPECT_EQ(model.answerError("q1").toStdString(), timedOut);

    auto again = watch(model.answer(question("q1"), "c1", "one"));
    EXPECT_TRUE(h.waitFor("executions.answerInput", 2)) << "the id was freed by the time-out";
    EXPECT_EQ(model.answerError("q1"), "");
    h.release(R"({"result": {"accepted": true}})");
    ASSERT_TRUE(spinUntil([&] { return again->done; }));
    EXPECT_EQ(model.answerError("q1"), "");
}

TEST(ExecutionsModelTest, AnAcceptedAnswerToABrowserQuestionRecordsThatAccessWasNotGranted) {
    struct Case {
        std::optional<OperationPoint> access;
        std::optional<std::string> chromeState;
        bool setState;
        std::optional<std::string> recorded;
    };
    const std::vector<Case> cases = {
        {OperationPoint::browserUse, std::nullopt, false, "unknown"},
        {OperationPoint::browserUse, std::nullopt, true, "unknown"},
        {OperationPoint::browserUse, "needs_extension", true, "needs_extension"},
        {OperationPoint::gmail, "ready", true, std::nullopt},
        {std::nullopt, "ready", true, std::nullopt},
    };
    for (const auto& c : cases) {
        RunsHarness h(waitingRun);
        auto& model = *h.executions;
        if (c.setState) {
            model.chromeState = [c] { return c.chromeState; };
        }
        await(model.answer(question("q1", c.access), "c1", ""));
        const auto events = h.captured("chrome_access_not_granted");
        if (!c.recorded) {
            EXPECT_TRUE(events.empty());
            continue;
        }
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].at("chatId"), "c1");
        EXPECT_EQ(events[0].at("state"), c.recorded->c_str());
    }
}

TEST(ExecutionsModelTest, AccessIsAskedOnceAtATimeAndAFailureOrTimeOutReachesTheCaller) {
    {
        RunsHarness h(R"({"methods": {"operationPointAccess.request": [{"hold": true}]}})");
        auto& model = *h.executions;
        await(model.requestAccess(question("q0")));
        EXPECT_EQ(h.received("operationPointAccess.request"), 0u) << "no access, no call";

        auto first = watch(model.requestAccess(question("q1", OperationPoint::gmail)));
        ASSERT_TRUE(h.waitFor("operationPointAccess.request", 1));
        EXPECT_TRUE(model.isRequestingAccess("q1"));
        EXPECT_EQ(h.requests("operationPointAccess.request")[0].at("params"),
                  boost::json::parse(R"({"operationPoint":"gmail"})"));
        auto second = await(model.requestAccess(question("q1", OperationPoint::gmail)));
        EXPECT_FALSE(second.error) << "a second request returns at once without a failure";
        EXPECT_EQ(h.received("operationPointAccess.request"), 1u);

        // The host never answers: the request ends with the time-out's text.
        h.advanceLink(120);
        ASSERT_TRUE(spinUntil([&] { return first->done; }));
        ASSERT_TRUE(first->error);
        EXPECT_EQ(first->errorText(), timedOut);
        EXPECT_FALSE(model.isRequestingAccess("q1"));
    }
    RunsHarness h(R"({"runs": {"failAccess": "Gmail is not connected."}})");
    auto failed = await(h.executions->requestAccess(question("q1", OperationPoint::gmail)));
    ASSERT_TRUE(failed.error);
    EXPECT_EQ(failed.errorText(), "Gmail is not connected.");
    EXPECT_FALSE(h.executions->isRequestingAccess("q1"));
}

TEST(ExecutionsModelTest, AnOpeningLastsWhileTheResultOpensElsewhereAndAFailureShows) {
    const std::string run = execution("c1", "e1", "succeeded", true);
    struct Case {
        const char* name;
        bool canOpen;
        bool active;
        double endsAfter; // seconds after the reply
    };
    for (const auto& c :
         {Case{"cannot open", false, true, 0}, Case{"stays in front", true, true, 10},
          Case{"in the background", true, false, 1}}) {
        SCOPED_TRACE(c.name);
        RunsHarness h(R"({"runs": {"executions": [)" +
                      execution("c1", "e1", "succeeded", c.canOpen) + "]}}");
        h.appActive = c.active;
        auto& model = *h.executions;
        await(model.load());
        auto opening = watch(model.openResult(*model.firstExecution("c1")));
        ASSERT_TRUE(h.waitFor("executions.openResult", 1));
        // The reply has arrived once the opening waits for its first pause, or has ended.
        ASSERT_TRUE(spinUntil([&] { return opening->done || h.modelTimers->pendingCount() > 0; }));
        if (c.endsAfter > 0) {
            h.advanceModels(c.endsAfter - 0.1);
            EXPECT_TRUE(model.isOpening("c1"));
            h.advanceModels(0.1);
            ASSERT_TRUE(spinUntil([&] { return opening->done; }));
        }
        EXPECT_FALSE(model.isOpening("c1"));
        EXPECT_EQ(model.openResultError("c1"), "");
    }

    RunsHarness h(R"({"runs": {"failOpen": "The file is gone.", "executions": [)" + run + "]}}");
    await(h.executions->load());
    await(h.executions->openResult(*h.executions->firstExecution("c1")));
    EXPECT_EQ(h.executions->openResultError("c1"), "The file is gone.");
    EXPECT_FALSE(h.executions->isOpening("c1"));
}

TEST(ExecutionsModelTest, AModelThatGoesWhileAnOpeningPausesEndsItAndLeavesNothingOnTheTimers) {
    RunsHarness h(R"({"runs": {"executions": [)" + execution("c1", "e1", "succeeded", true) +
                  "]}}");
    // A model of its own, on its own timers: the harness's model takes the host's events.
    auto timers = std::make_shared<torvane::runtime::ManualTimerSource>();
    auto model = std::make_unique<ExecutionsModel>(
        *h.client, h.analytics,
        ExecutionsModel::Dependencies{timers, [] { return 0.0; }, [] { return true; }});
    await(model->load());
    auto opening = watch(model->openResult(*model->firstExecution("c1")));
    ASSERT_TRUE(h.waitFor("executions.openResult", 1));
    ASSERT_TRUE(spinUntil([&] { return timers->pendingCount() > 0; })) << "the opening pauses";
    model.reset();
    EXPECT_TRUE(spinUntil([&] { return opening->done; })) << "the pause ends with the model";
    EXPECT_EQ(timers->pendingCount(), 0u);
}

TEST(ExecutionsModelTest, AnOpeningTheHostNeverAnswersEndsWithAnErrorAndCanBeTriedAgain) {
    const std::string run = execution("c1", "e1", "succeeded");
    RunsHarness h(R"({"methods": {"executions.openResult": [{"hold": true}]},
                      "runs": {"executions": [)" +
                  run + "]}}");
    auto& model = *h.executions;
    await(model.load());
    auto first = watch(model.openResult(*model.firstExecution("c1")));
    ASSERT_TRUE(h.waitFor("executions.openResult", 1));
    await(model.openResult(*model.firstExecution("c1")));
    EXPECT_EQ(h.received("executions.openResult"), 1u) << "one opening a chat at a time";
    h.advanceLink(30);
    ASSERT_TRUE(spinUntil([&] { return first->done; }));
    EXPECT_EQ(model.openResultError("c1").toStdString(), timedOut);
    EXPECT_FALSE(model.isOpening("c1"));

    auto again = watch(model.openResult(*model.firstExecution("c1")));
    EXPECT_TRUE(h.waitFor("executions.openResult", 2));
    EXPECT_EQ(model.openResultError("c1"), "") << "a new opening clears the last failure";
    h.release("{}");
    ASSERT_TRUE(spinUntil([&] { return again->done; }));
    EXPECT_FALSE(model.isOpening("c1"));
}

TEST(ExecutionsModelTest, ARatingLeavesOutAnAbsentVerdictAndAFailureReachesTheCaller) {
    RunsHarness h(R"({"runs": {"executions": [)" + execution("c1", "e1", "succeeded") + "]}}");
    auto& model = *h.executions;
    await(model.rate("c1", "e1", true));
    await(model.rate("c1", "e1", std::nullopt));
    const auto sent = h.requests("executions.feedback");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].at("params"),
              boost::json::parse(R"({"chatId":"c1","executionId":"e1","useful":true})"));
    EXPECT_EQ(sent[1].at("params"), boost::json::parse(R"({"chatId":"c1","executionId":"e1"})"));
    auto failed = await(model.rate("c1", "nope", false));
    ASSERT_TRUE(failed.error);
    EXPECT_EQ(failed.errorText(), "No run with this id.");
}

TEST(ExecutionsModelTest, ResetForgetsTheUsersStateButLetsOpeningsEndByThemselves) {
    RunsHarness h(R"({"methods": {"executions.openResult": [{"hold": true}]},
                      "runs": {"refuseAnswer": "No."}})");
    auto& model = *h.executions;
    Calls calls;
    watchCallbacks(model, calls);
    h.push(executionsEvent({execution("c1", "e1", "running")}));
    model.setDraft("q1", "text");
    await(model.answer(question("q1"), "c1", "text"));
    auto opening = watch(model.openResult(*model.firstExecution("c1")));
    ASSERT_TRUE(h.waitFor("executions.openResult", 1));
    const int before = calls.snapshotChanged;

    model.reset();
    EXPECT_FALSE(model.hasSnapshot());
    EXPECT_EQ(model.firstExecution("c1"), std::nullopt);
    EXPECT_TRUE(model.inputDrafts().empty());
    EXPECT_TRUE(model.answerErrors().empty());
    EXPECT_EQ(calls.snapshotChanged, before + 1);
    EXPECT_TRUE(model.isOpening("c1")) << "the opening under way ends by itself";

    // The first snapshot after a reset raises no attention.
    h.push(executionsEvent({execution("c1", "e1", "succeeded")}));
    EXPECT_TRUE(calls.attention.empty());
    h.release("{}");
    ASSERT_TRUE(spinUntil([&] { return opening->done; }));
    EXPECT_FALSE(model.isOpening("c1"));
}

} // namespace

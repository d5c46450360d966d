// A suggestion's main button against the stand-in host: its state and access prompt, checking
// and requesting access, starting the run and retiring it once the chat shows it, refused and
// failed runs, and the access that browser connections, the Full Disk Access permission and
// Google Workspace grants change.

#include "tests/Torvane/suggestions/SuggestionsHarness.h"

#include <gtest/gtest.h>

using namespace torvane;
using namespace torvane::suggestions;
using namespace torvane::suggestions::testing;
using contracts::OperationPoint;
using State = SuggestionActionState;

namespace {

std::string text(const boost::json::value& v) {
    return v.is_string() ? std::string(v.as_string()) : boost::json::serialize(v);
}

// The access table every test's host answers from.
constexpr const char* accessTable = R"("access": {
    "local_filesystem": {"granted": false, "kind": "fullDiskAccess", "required": true},
    "google_calendar": {"granted": false, "kind": "google", "required": true},
    "google_docs": {"granted": false, "kind": "google", "required": true},
    "google_sheets": {"granted": false, "kind": "google", "required": true},
    "gmail": {"granted": false, "kind": "google", "required": true}})";

std::string browserEvent(bool enabled, const std::string& state) {
    return R"({"type":"browser.updated","snapshot":{"connection":{"enabled":)" +
           std::string(enabled ? "true" : "false") + R"(,"profiles":[],"state":")" + state +
           R"("},"tasks":[]}})";
}

// A chat update whose summary of `chat` lists the run `execution`.
std::string chatShowing(const std::string& chat, const std::string& execution) {
    return R"({"type":"chat.updated","update":{"chats":[],"snapshot":{"chats":[{)"
           R"("createdAt":"2026-03-01T09:00:00Z","engagements":[],"entries":[{)"
           R"("createdAt":"2026-03-01T09:00:00Z","executionId":")" +
           execution + R"(","kind":"execution","revision":2,"shortLabel":"Run"}],"id":")" + chat +
           R"(","isUnread":false,"messageCount":0,"textedAt":[],"title":"T",)"
           R"("updatedAt":"2026-03-01T09:00:00Z"}],)"
           R"("status":{"activity":{},"failures":{},"progress":{}},"threads":{}}}})";
}

TEST(SuggestionsAccessTest, TheButtonsStateAndPromptFollowTheAccessOfItsOperationPoint) {
    SuggestionsHarness h(std::string(R"({"suggestions": {)") + accessTable +
                         R"(}, "methods": {"operationPointAccess.snapshot": [{"hold": true}]}})");
    auto& feed = *h.feed;
    h.push(updated(feedOf({
        suggestion("files", "2026-03-01T10:00:00Z", "reject", "local_filesystem"),
        suggestion("cal", "2026-03-01T10:00:00Z", "reject", "google_calendar"),
        suggestion("web", "2026-03-01T10:00:00Z", "reject", "browser_use"),
        suggestion("note", "2026-03-01T10:00:00Z", "record", "note", "shown", false, "note"),
    })));
    const auto prompt = [&](const std::string& id) {
        return feed.accessMessage(h.shown(id)).value_or("(none)");
    };
    EXPECT_EQ(feed.action(h.shown("cal")), State::checkAccess);
    EXPECT_EQ(prompt("cal"), "Check access");
    EXPECT_EQ(prompt("note"), "(none)") << "a suggestion that cannot run has no prompt";

    // While the check is out, a second check of the point sends nothing and answers at once.
    auto checking = watch(feed.prepareAccess(OperationPoint::googleCalendar));
    EXPECT_EQ(feed.action(h.shown("cal")), State::checkingAccess);
    EXPECT_EQ(prompt("cal"), "Checking access\u2026");
    EXPECT_TRUE(*await(feed.prepareAccess(OperationPoint::googleCalendar)).value);
    ASSERT_TRUE(h.waitFor("operationPointAccess.snapshot", 1));
    h.release(R"({"result": {"granted": false, "kind": "google", "operationPoint":
        "google_calendar", "required": true}})");
    ASSERT_TRUE(spinUntil([&] { return checking->done; }));
    EXPECT_EQ(feed.action(h.shown("cal")), State::grantAccess);
    EXPECT_EQ(prompt("cal"), "Grant Google Calendar access");
    EXPECT_EQ(h.sent("operationPointAccess.snapshot")[0],
              R"({"operationPoint":"google_calendar"})");

    auto files = watch(feed.prepareAccess(OperationPoint::localFilesystem));
    ASSERT_TRUE(h.waitFor("operationPointAccess.snapshot", 2));
    h.release(R"({"result": {"granted": false, "kind": "fullDiskAccess", "operationPoint":
        "local_filesystem", "required": true}})");
    ASSERT_TRUE(spinUntil([&] { return files->done; }));
    EXPECT_EQ(prompt("files"), "Grant Full Disk Access");
    feed.applyFullDiskAccess(true);
    EXPECT_EQ(feed.action(h.shown("files")), State::execute);
    EXPECT_EQ(prompt("files"), "(none)");

    // The browser's entry comes from its connection.
    struct Browser {
        bool enabled;
        const char* state;
        State action;
        const char* prompt;
    };
    for (const auto& b :
         {Browser{true, "needs_extension", State::grantAccess, "Install Chrome extension"},
          Browser{true, "disconnected", State::execute, "(none)"},
          Browser{true, "ready", State::execute, "(none)"},
          Browser{false, "disabled", State::grantAccess, "Install Chrome extension"}}) {
        SCOPED_TRACE(b.state);
        h.push(browserEvent(b.enabled, b.state));
        EXPECT_EQ(feed.action(h.shown("web")), b.action);
        EXPECT_EQ(prompt("web"), b.prompt);
    }

    // The walkthrough's suggestion always offers a run and no prompt; its press still checks.
    const int before = h.actionCalls;
    feed.setWalkthroughSuggestionID("cal");
    EXPECT_EQ(h.actionCalls, before + 1);
    feed.setWalkthroughSuggestionID("cal");
    EXPECT_EQ(h.actionCalls, before + 2) << "every write tells the hook";
    EXPECT_EQ(feed.action(h.shown("cal")), State::execute);
    EXPECT_EQ(prompt("cal"), "(none)");
    auto pressed = watch(feed.perform(h.shown("cal")));
    EXPECT_TRUE(h.waitFor("operationPointAccess.request", 1)) << "it asks for the access it lacks";
    ASSERT_TRUE(spinUntil([&] { return pressed->done; }));
}

TEST(SuggestionsAccessTest, APressChecksThenGrantsThenRunsUntilTheChatShowsTheRun) {
    SuggestionsHarness h(std::string(R"({"suggestions": {)") + accessTable + R"(,
        "suggestions": [{"id": "s", "title": "Book the room", "message": "Book it?",
                         "operationPoint": "google_calendar"}]},
        "methods": {"executions.execute": [{"hold": true}]}})");
    auto& feed = *h.feed;
    await(feed.load());
    const auto s = h.shown("s");

    // The first press only checks.
    EXPECT_TRUE(*await(feed.perform(s)).value);
    EXPECT_EQ(h.received("executions.execute"), 0u);
    EXPECT_EQ(feed.action(s), State::grantAccess);

    // The next asks for the access and, once it is granted, runs with its instructions trimmed,
    // as one user action that names the attempt.
    std::shared_ptr<Outcome<bool>> ran;
    h.analytics.action("Test.run", "home", {}, [&] {
        ran = watch(h.analytics.task([&] { return feed.perform(s, "  Book the big one\n"); }));
    });
    ASSERT_TRUE(h.waitFor("executions.execute", 1));
    h.release(R"({"result": {"accepted": true}})");
    ASSERT_TRUE(spinUntil([&] { return ran->done; }));
    EXPECT_TRUE(*ran->value);
    ASSERT_EQ(feed.executionRequests().size(), 1u);
    const auto request = feed.executionRequests().at("s");
    EXPECT_TRUE(request.isPending());
    EXPECT_EQ(feed.action(s), State::executing);
    EXPECT_EQ(h.sent("executions.execute")[0],
              R"({"chatId":"s","instructions":"Book the big one","requestId":")" + request.id +
                  "\"}");
    EXPECT_EQ(request.createdAt, identity::isoMilliseconds(h.clock.now()));
    const auto completed = h.recorded("ui_action_completed");
    ASSERT_EQ(completed.size(), 1u);
    EXPECT_EQ(text(completed[0].at("attemptId")), "execution_" + request.id);
    EXPECT_EQ(text(completed[0].at("chatId")), "s");
    EXPECT_EQ(text(completed[0].at("status")), "completed");

    // A second run while one is pending starts nothing.
    EXPECT_FALSE(*await(feed.perform(s)).value);
    EXPECT_EQ(h.received("executions.execute"), 1u);

    // Another chat listing the run retires nothing; its own chat does.
    h.push(chatShowing("other", request.executionID()));
    EXPECT_EQ(feed.executionRequests().size(), 1u);
    h.push(chatShowing("s", request.executionID()));
    EXPECT_TRUE(feed.executionRequests().empty());
}

TEST(SuggestionsAccessTest, AGrantThatLeavesAccessMissingRunsNothing) {
    SuggestionsHarness h(std::string(R"({"suggestions": {)") + accessTable + R"(},
        "methods": {"operationPointAccess.request": [{"respond": {"result": {"granted": false,
            "kind": "google", "operationPoint": "gmail", "required": true}}}]}})");
    auto& feed = *h.feed;
    h.push(updated(feedOf({suggestion("m", "2026-03-01T10:00:00Z", "reject", "gmail")})));
    await(feed.prepareAccess(OperationPoint::gmail));
    EXPECT_TRUE(*await(feed.perform(h.shown("m"))).value);
    EXPECT_EQ(feed.action(h.shown("m")), State::grantAccess);
    EXPECT_EQ(h.received("executions.execute"), 0u);
}

TEST(SuggestionsAccessTest, ARefusedOrFailedRunKeepsItsErrorUntilTheNextRun) {
    struct Case {
        const char* what;
        const char* scenario;
        const char* error;
        const char* status;
    };
    for (const auto& c : {
             Case{"refused without a reason", R"("refuseExecute": "")",
                  "Execution could not be started.", "failed"},
             Case{"refused with a reason", R"("refuseExecute": "Your plan has no runs left.")",
                  "Your plan has no runs left.", "failed"},
         }) {
        SCOPED_TRACE(c.what);
        SuggestionsHarness h(std::string(R"({"suggestions": {)") + c.scenario + "}}");
        auto& feed = *h.feed;
        h.push(updated(feedOf({suggestion("s", "2026-03-01T10:00:00Z", "reject", "note")})));
        await(feed.prepareAccess(OperationPoint::note));
        std::shared_ptr<Outcome<bool>> ran;
        h.analytics.action("Test.run", "home", {}, [&] {
            ran = watch(h.analytics.task([&] { return feed.perform(h.shown("s")); }));
        });
        ASSERT_TRUE(spinUntil([&] { return ran->done; }));
        EXPECT_FALSE(*ran->value);
        EXPECT_EQ(feed.errorMessage(), c.error);
        const auto first = feed.executionRequests().at("s");
        EXPECT_EQ(first.error, c.error);
        EXPECT_EQ(feed.action(h.shown("s")), State::execute) << "a failed request is not pending";
        EXPECT_EQ(text(h.recorded("ui_action_completed").back().at("status")), c.status);
        // The next run replaces the request.
        await(feed.perform(h.shown("s")));
        EXPECT_NE(feed.executionRequests().at("s").id, first.id);
    }

    // A call that fails marks its request too.
    SuggestionsHarness h(R"({"methods": {"executions.execute": [{"respond": {"ok": false,
        "error": "The host is busy."}}]}})");
    auto& feed = *h.feed;
    h.push(updated(feedOf({suggestion("s", "2026-03-01T10:00:00Z", "reject", "note")})));
    await(feed.prepareAccess(OperationPoint::note));
    std::shared_ptr<Outcome<bool>> ran;
    h.analytics.action("Test.run", "home", {}, [&] {
        ran = watch(h.analytics.task([&] { return feed.perform(h.shown("s")); }));
    });
    ASSERT_TRUE(spinUntil([&] { return ran->done; }));
    EXPECT_EQ(feed.executionRequests().at("s").error, "The host is busy.");
    EXPECT_EQ(feed.errorMessage(), "The host is busy.");

    // A chat that already runs as an execution is not started again.
    feed.ownsExecution = [](const std::string& chat) { return chat == "s"; };
    EXPECT_TRUE(*await(feed.perform(h.shown("s"))).value);
    EXPECT_EQ(h.received("executions.execute"), 1u);
}

TEST(SuggestionsAccessTest, WorkspaceGrantsChangeOnlyTheGoogleEntriesTheyCover) {
    SuggestionsHarness h(std::string(R"({"suggestions": {)") + accessTable + "}}");
    auto& feed = *h.feed;
    for (const auto point :
         {OperationPoint::googleDocs, OperationPoint::googleSheets, OperationPoint::gmail,
          OperationPoint::localFilesystem, OperationPoint::note}) {
        await(feed.prepareAccess(point));
    }
    const auto granted = [&](const char* key) {
        return feed.operationPointAccess().at(key).granted;
    };
    const int before = h.actionCalls;
    h.push(R"({"type":"workspace.updated","snapshot":{"email":"a@example.com","observers":{},
        "readGrants":[],"state":"connected","writeGrants":["drive_suite"]}})");
    EXPECT_TRUE(granted("google_docs"));
    EXPECT_TRUE(granted("google_sheets"));
    EXPECT_FALSE(granted("gmail"));
    EXPECT_FALSE(granted("local_filesystem")) << "another kind is left alone";
    EXPECT_TRUE(granted("note"));
    EXPECT_EQ(h.actionCalls, before + 1);
    h.push(R"({"type":"workspace.updated","snapshot":{"email":"a@example.com","observers":{},
        "readGrants":[],"state":"connected","writeGrants":["gmail"]}})");
    EXPECT_FALSE(granted("google_docs"));
    EXPECT_TRUE(granted("gmail"));
}

} // namespace

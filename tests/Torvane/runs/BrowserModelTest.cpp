// The browser model against the stand-in host's browser, through the real link: refresh and
// connect, what counts as installed and which error shows, a chat's task and hiding it after
// a new message, replies after a reset, and what the focus guard hears.

#include "Torvane/runs/BrowserModel.h"

#include "tests/Torvane/runs/RunsHarness.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace torvane::runs;
using namespace torvane::runs::testing;
using torvane::contracts::BrowserSnapshot;

namespace {

std::string connection(const std::string& state, bool enabled, int profiles = 1,
                       const std::string& error = "") {
    std::string list;
    for (int i = 0; i < profiles; ++i) {
        list += (i ? "," : "") + std::string(R"({"id":"P)") + std::to_string(i) +
                R"(","name":"Person"})";
    }
    return R"({"enabled":)" + std::string(enabled ? "true" : "false") +
           (error.empty() ? "" : R"(,"error":")" + error + "\"") + R"(,"profiles":[)" + list +
           R"(],"state":")" + state + "\"}";
}

std::string task(const std::string& id, const std::string& chat, const std::string& status,
                 const std::string& createdAt, bool tab) {
    return R"({"createdAt":")" + createdAt + R"(","id":")" + id +
           R"(","owner":"chat","ownerId":")" + chat + R"(","progress":"","status":")" + status +
           "\"" + (tab ? R"(,"tab":{"id":7,"title":"Tables","url":"https://example.com"})" : "") +
           R"(,"title":"Book"})";
}

std::string snapshot(const std::string& conn, const std::vector<std::string>& tasks = {}) {
    std::string list;
    for (const auto& t : tasks) {
        list += (list.empty() ? "" : ",") + t;
    }
    return R"({"connection":)" + conn + R"(,"tasks":[)" + list + "]}";
}

std::string updated(const std::string& snap) {
    return R"({"type":"browser.updated","snapshot":)" + snap + "}";
}

TEST(BrowserModelTest, TheExtensionCountsOnceTheHostReportsItAfterConnecting) {
    RunsHarness h;
    auto& model = *h.browser;
    EXPECT_FALSE(model.isInstalled());
    await(model.load());
    EXPECT_TRUE(model.hasSnapshot());
    EXPECT_FALSE(model.isInstalled()) << "the stand-in's extension is not installed at first";

    QSignalSpy installed(&model, &BrowserModel::installedChanged);
    await(model.connect());
    // Connecting enables the link; the extension counts only once the user has added it in
    // the browser, which the host then reports.
    EXPECT_FALSE(model.isInstalled()) << "connecting alone installs nothing";
    EXPECT_EQ(installed.count(), 0);
    await(h.client->call("test.browser.installExtension", torvane::runtime::JSONValue::object({})));
    ASSERT_TRUE(spinUntil([&] { return model.isInstalled(); }));
    EXPECT_EQ(installed.count(), 1);
    EXPECT_FALSE(model.isLoading());
    EXPECT_EQ(model.connectionError(), std::nullopt);
}

TEST(BrowserModelTest, OnlyAnEnabledReadyOrDisconnectedLinkCountsAsInstalled) {
    struct Case {
        const char* state;
        bool enabled;
        bool installed;
    };
    RunsHarness h;
    for (const auto& c : {Case{"ready", true, true}, Case{"ready", false, false},
                          Case{"disconnected", true, true}, Case{"disabled", true, false},
                          Case{"error", true, false}, Case{"needs_extension", true, false}}) {
        SCOPED_TRACE(std::string(c.state) + (c.enabled ? " enabled" : " not enabled"));
        h.push(updated(snapshot(connection(c.state, c.enabled))));
        EXPECT_EQ(h.browser->isInstalled(), c.installed);
    }
}

TEST(BrowserModelTest, TheErrorShownIsTheRefreshsElseTheLinksWhileNotInstalled) {
    RunsHarness h(R"({"methods": {"browser.snapshot": [{"hold": true}]}})");
    auto& model = *h.browser;
    h.push(updated(snapshot(connection("needs_extension", true, 0, "Chrome is missing"))));
    EXPECT_EQ(model.connectionError(), "Chrome is missing");
    h.push(updated(snapshot(connection("ready", true, 1, "stale"))));
    EXPECT_EQ(model.connectionError(), std::nullopt) << "installed: the link's error is not shown";

    auto failing = watch(model.load());
    ASSERT_TRUE(h.waitFor("browser.snapshot", 1));
    h.release(R"({"error": "The extension did not answer."})");
    ASSERT_TRUE(spinUntil([&] { return failing->done; }));
    EXPECT_EQ(model.connectionError(), "The extension did not answer.");
    EXPECT_TRUE(model.isInstalled()) << "a failed refresh keeps the snapshot";
    auto next = watch(model.load());
    EXPECT_EQ(model.connectionError(), std::nullopt) << "the next refresh clears it at its start";
    ASSERT_TRUE(h.waitFor("browser.snapshot", 2));
    h.release(R"({"result": )" + snapshot(connection("ready", true)) + "}");
    ASSERT_TRUE(spinUntil([&] { return next->done; }));
}

TEST(BrowserModelTest, AChatsFinishedTaskHidesAfterTheUserWritesAgainUntilANewTaskComes) {
    RunsHarness h;
    auto& model = *h.browser;
    const auto conn = connection("ready", true);
    h.push(updated(snapshot(conn, {task("t1", "c1", "running", "10:00", true),
                                   task("t2", "c2", "completed", "09:00", true),
                                   task("t3", "c2", "failed", "08:00", false)})));
    EXPECT_EQ(model.chatTask(std::nullopt), std::nullopt);
    EXPECT_EQ(model.chatTask("c2")->id, "t2");

    // A running task never hides this way, and shows on after it completes until the next send.
    model.chatWillSend("c1");
    EXPECT_EQ(model.chatTask("c1")->id, "t1");
    h.push(updated(snapshot(conn, {task("t1", "c1", "completed", "10:00", true),
                                   task("t2", "c2", "completed", "09:00", true),
                                   task("t3", "c2", "failed", "08:00", false)})));
    EXPECT_EQ(model.chatTask("c1")->id, "t1");
    model.chatWillSend("c1");
    EXPECT_EQ(model.chatTask("c1"), std::nullopt);
    EXPECT_EQ(model.taskWithOpenTab("c1"), std::nullopt);
    EXPECT_EQ(model.task("t1")->id, "t1") << "lookups by id see hidden tasks";

    // The first task hidden, the later one of the chat shows, but its missing tab is no tab.
    model.chatWillSend("c2");
    EXPECT_EQ(model.chatTask("c2")->id, "t3");
    EXPECT_EQ(model.taskWithOpenTab("c2"), std::nullopt);
    // Sending again hides the same first task again: the later one stays visible.
    model.chatWillSend("c2");
    EXPECT_EQ(model.chatTask("c2")->id, "t3");

    // A new task of the chat shows at once; the old one stays hidden.
    h.push(updated(snapshot(conn, {task("t4", "c1", "running", "11:00", true),
                                   task("t1", "c1", "completed", "10:00", true)})));
    EXPECT_EQ(model.chatTask("c1")->id, "t4");
    EXPECT_EQ(model.taskWithOpenTab("c1")->id, "t4");
}

TEST(BrowserModelTest, ARefreshAskedForWhileOneRunsIsDroppedAndAReplyAfterAResetChangesNothing) {
    RunsHarness h(R"({"methods": {"browser.connect": [{"hold": true}]}})");
    auto& model = *h.browser;
    auto connecting = watch(model.connect());
    ASSERT_TRUE(h.waitFor("browser.connect", 1));
    EXPECT_TRUE(model.isLoading());
    await(model.load());
    EXPECT_EQ(h.received("browser.snapshot"), 0u) << "dropped while the connect runs";

    model.reset();
    EXPECT_FALSE(model.isLoading());
    auto after = watch(model.load());
    ASSERT_TRUE(h.waitFor("browser.snapshot", 1));
    h.release(R"({"result": )" + snapshot(connection("ready", true)) + "}");
    ASSERT_TRUE(spinUntil([&] { return connecting->done && after->done; }));
    h.drain();
    EXPECT_FALSE(model.isInstalled()) << "the late reply of the previous user changed nothing";
    EXPECT_FALSE(model.isLoading());
    EXPECT_TRUE(model.hasSnapshot()) << "the refresh made after the reset took its reply";
}

TEST(BrowserModelTest, BecomingActiveRefreshesOnlyAnEnabledConnection) {
    RunsHarness h;
    auto& model = *h.browser;
    model.applicationDidBecomeActive();
    h.push(updated(snapshot(connection("disabled", false))));
    model.applicationDidBecomeActive();
    h.drain();
    EXPECT_EQ(h.received("browser.snapshot"), 0u);
    h.push(updated(snapshot(connection("disconnected", true))));
    model.applicationDidBecomeActive();
    EXPECT_TRUE(h.waitFor("browser.snapshot", 1));
}

TEST(BrowserModelTest, TheGuardHearsEveryWriteOfTheSnapshotTheAgentActingAndAWindowAboutToOpen) {
    int changed = 0; // outlives the harness, whose stop may still deliver events
    RunsHarness h;
    auto& model = *h.browser;
    model.onSnapshotChanged = [&] { ++changed; };
    const auto running =
        updated(snapshot(connection("ready", true), {task("t1", "c1", "running", "10:00", false)}));
    h.push(running);
    h.push(running); // equal: still told
    h.push(R"({"type":"agent.acting","acting":true})");
    model.chromeWindowOpening();
    model.reset();
    EXPECT_EQ(changed, 3);
    EXPECT_EQ(h.guard, (std::vector<std::string>{"task running", "task running", "acting",
                                                 "window opening", "no task"}));
}

TEST(BrowserModelTest, TheGuardIsMadeOnceWhenStartedOrSomethingRunsNotWithTheModel) {
    const auto withTask = [](const char* status) {
        return updated(
            snapshot(connection("ready", true), {task("t1", "c1", status, "10:00", false)}));
    };
    struct Case {
        const char* what;
        std::function<void(RunsHarness&, BrowserModel&)> first;
        bool makes;
        std::vector<std::string> heard;
    };
    for (const auto& c : std::vector<Case>{
             {"started", [](RunsHarness&, BrowserModel&m) { m.startGuard(); }, true, {}},
             {"a window about to open",
              [](RunsHarness&, BrowserModel&m) { m.chromeWindowOpening(); },
              true,
              {"window opening"}},
             {"a task running",
              [&](RunsHarness&h, BrowserModel&) { h.push(withTask("running")); },
              true,
              {"task running"}},
             {"the agent acting",
              [](RunsHarness&h, BrowserModel&) {
                  h.push(R"({"type":"agent.acting","acting":true})");
              },
              true,
              {"acting"}},
             // What a guard not yet made would hear changes nothing for it.
             {"no task running",
              [&](RunsHarness&h, BrowserModel&) { h.push(withTask("completed")); },
              false,
              {}},
             {"the agent not acting",
              [](RunsHarness&h, BrowserModel&) {
                  h.push(R"({"type":"agent.acting","acting":false})");
              },
              false,
              {}},
             {"a reset", [](RunsHarness&, BrowserModel&m) { m.reset(); }, false, {}},
         }) {
        SCOPED_TRACE(c.what);
        RunsHarness h;
        int made = 0;
        std::vector<std::string> heard;
        BrowserModel model(*h.client, h.analytics, [&](const FocusGuardLogic::Reporter&) {
            ++made;
            return std::make_unique<GuardSignals>(&heard);
        });
        h.onEvent = [&model](const torvane::runtime::RuntimeEvent& e) { model.apply(e); };
        EXPECT_EQ(made, 0);
        c.first(h, model);
        EXPECT_EQ(made, c.makes ? 1 : 0);
        EXPECT_EQ(model.hasGuard(), c.makes);
        model.startGuard();
        model.chromeWindowOpening();
        model.reset();
        EXPECT_EQ(made, 1) << "one guard for the model's life";
        auto expected = c.heard;
        expected.insert(expected.end(), {"window opening", "no task"});
        EXPECT_EQ(heard, expected);
        h.onEvent = nullptr;
    }
}

TEST(BrowserModelTest, ShowingATaskSendsItsIdAndPassesAFailureOn) {
    const auto held = snapshot(connection("ready", true), {task("t1", "c1", "running", "1", true)});
    RunsHarness h(R"({"runs": {"browser": )" + held + "}}");
    await(h.browser->load());
    auto shown = await(h.browser->show(*h.browser->task("t1")));
    EXPECT_FALSE(shown.error) << shown.errorText();
    EXPECT_EQ(h.requests("browser.showTask")[0].at("params"),
              boost::json::parse(R"({"taskId":"t1"})"));
    auto missing = h.browser->task("t1");
    missing->id = "gone";
    auto failed = await(h.browser->show(*missing));
    EXPECT_EQ(failed.errorText(), "No browser task with this id.");
    EXPECT_FALSE(h.browser->isLoading());
}

} // namespace

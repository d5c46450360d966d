// The versions pane's model against the stand-in host's versions, through the real link and the
// suggestion feed: the first load and its failures, switching with and without work to stop, the
// restart wait on hand-moved time, requests refused while busy, the draft check, saving a new
// version and a snapshot, and the problems list's commands.

#include "Torvane/settings/versions/VersionsPaneModel.h"

#include "tests/Torvane/settings/versions/VersionsHarness.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace torvane::settings::versions;
using namespace torvane::settings::versions::testing;

namespace {

// The host's versions: "plain" runs on the main data with two works under way; "own" starts
// from data of its own; "also-main" and "default" use the main data. `extra` adds or replaces
// members of the section.
std::string versionsScenario(const std::string& extra = "", const std::string& outside = "") {
    return std::string(R"({"versions": {
        "version": "plain", "source": "default", "assigned": {},
        "versions": [
          {"name": "plain", "description": "", "roruz": {"w": {}}, "suggestions": {},
           "meetings": {}, "mine": false, "problems": []},
          {"name": "default", "description": "", "roruz": {}, "suggestions": {}, "meetings": {},
           "mine": false, "problems": []},
          {"name": "own", "description": "", "roruz": {}, "suggestions": {}, "meetings": {},
           "state": "fresh", "mine": false, "problems": []},
          {"name": "also-main", "description": "", "roruz": {}, "suggestions": {},
           "meetings": {}, "mine": false, "problems": []}],
        "modules": {"roruz": {"summary": "", "workers": [{"name": "w", "description": "",
                      "settings": [{"name": "mode", "description": "", "values": ["a", "b"]}]},
                      {"name": "w2", "description": "", "settings": []}]},
                    "suggestions": {"summary": "", "workers": []},
                    "meetings": {"summary": "", "workers": []}},
        "state": {"active": "main", "saved": [], "holds": [], "owned": []},
        "work": [{"chatId": "c1", "token": "t1", "label": "Sorting your folders"},
                 {"chatId": "c2", "token": "t2", "label": "Writing a reply"}],
        "removable": [], "problems": [])") +
           (extra.empty() ? "" : "," + extra) + "}" + (outside.empty() ? "" : "," + outside) + "}";
}

constexpr const char* stopTitle = "Stop this work and switch?\n\nSorting your folders\nWriting a "
                                  "reply\n\nUnfinished work will be stopped.";

// The running version's own record with the worker "w" set to "b".
Editing edit(const VersionsPaneModel& pane) {
    auto draft = Editing::from(*pane.running(), *pane.status());
    draft.roruz["w"]["mode"] = "b";
    return draft;
}

} // namespace

TEST(VersionsPaneModelTest, TheFirstLoadShowsTheStatusAndHandsItToAnalytics) {
    VersionsHarness h(versionsScenario(R"("arm": "b")"));
    auto& pane = *h.pane;
    EXPECT_EQ(pane.content(), VersionsPaneModel::Content::Loading);
    QSignalSpy content(&pane, &VersionsPaneModel::contentChanged);
    h.load();
    EXPECT_EQ(pane.content(), VersionsPaneModel::Content::Loaded);
    EXPECT_EQ(content.count(), 1);
    EXPECT_EQ(pane.runningName(), "plain");
    EXPECT_FALSE(pane.noneRunning());
    EXPECT_TRUE(pane.showsHint());
    EXPECT_EQ(pane.error(), std::nullopt);
    EXPECT_EQ(h.analytics.version(), "plain");
    EXPECT_EQ(h.analytics.versionArm(), "b");
    EXPECT_EQ(h.sent("versions.status"), std::vector<std::string>{"null"});
    // The tabs only switch what shows.
    pane.setTab(VersionsPaneModel::Tab::All);
    EXPECT_FALSE(pane.showsHint());
    EXPECT_EQ(h.received("versions.status"), 1u);
}

TEST(VersionsPaneModelTest, AFailureBeforeAnyStatusShowsTheUnavailableStateWithItsText) {
    struct Case {
        const char* name;
        std::string answer;
        std::string error;
    };
    const Case cases[] = {
        {"refused", R"([{"respond": {"ok": false, "error": "The versions file is locked."}}])",
         "The versions file is locked."},
        {"a status without removable",
         R"([{"respond": {"result": {"version": "x", "source": "default", "assigned": {},
            "versions": [], "modules": {"roruz": {"summary": "", "workers": []},
            "suggestions": {"summary": "", "workers": []},
            "meetings": {"summary": "", "workers": []}}, "problems": []}}}])",
         "key not found at the root: No value associated with key \"removable\"."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VersionsHarness h(R"({"methods": {"versions.status": )" + c.answer + "}}");
        h.load();
        EXPECT_EQ(h.pane->content(), VersionsPaneModel::Content::Unavailable);
        EXPECT_FALSE(h.pane->status());
        EXPECT_EQ(h.pane->errorText().toStdString(), c.error);
        // The one reload after the failure failed too, and showed nothing more.
        EXPECT_EQ(h.received("versions.status"), 2u);
        EXPECT_EQ(h.analytics.version(), std::nullopt);
    }
}

TEST(VersionsPaneModelTest, ALaterFailureKeepsTheStatusAndShowsItsTextUntilTheNextSuccess) {
    VersionsHarness h(versionsScenario());
    auto& pane = *h.pane;
    h.load();
    auto removal = pane.request([&] { return h.feed->deleteVersion("nope"); });
    EXPECT_FALSE(await(std::move(removal)).value.value_or(true));
    EXPECT_EQ(pane.content(), VersionsPaneModel::Content::Loaded);
    EXPECT_EQ(pane.errorText(), "\u201cnope\u201d is not a saved version.");
    EXPECT_EQ(h.received("versions.status"), 2u) << "the status is read again";
    const auto rows = pane.problems()->rows();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].value("kind"), "error");
    pane.checkAgain();
    h.settle();
    EXPECT_EQ(pane.error(), std::nullopt);
    EXPECT_EQ(pane.problems()->count(), 0);
}

TEST(VersionsPaneModelTest, AnUnknownRunningVersionOffersToCheckAgainAndToRunTheDefault) {
    VersionsHarness h(versionsScenario(R"("version": "gone")"));
    auto& pane = *h.pane;
    h.load();
    EXPECT_TRUE(pane.noneRunning());
    EXPECT_EQ(pane.runningName(), "");
    pane.checkAgain();
    h.settle();
    EXPECT_EQ(h.received("versions.resync"), 1u);
    EXPECT_TRUE(pane.status()->assigned.syncedAt) << "the host stamped its answer";
    EXPECT_TRUE(h.actions().empty()) << "no user action of its own";
    pane.runDefault();
    EXPECT_FALSE(pane.confirming());
    h.settle();
    EXPECT_EQ(h.sent("versions.choose"), std::vector<std::string>{R"({"version":"default"})"});
    EXPECT_EQ(h.actions(), std::vector<std::string>{"VersionsView.run_default"});
}

TEST(VersionsPaneModelTest, RunningTheDefaultWithAnUnreadableFileAsksFirst) {
    VersionsHarness h(versionsScenario(R"("version": "gone", "file": "The file is damaged.")"));
    auto& pane = *h.pane;
    h.load();
    pane.runDefault();
    ASSERT_TRUE(pane.confirming());
    EXPECT_EQ(pane.confirmTitle(), "This may replace unreadable saved versions. Continue?");
    EXPECT_EQ(pane.confirmButton(), "Continue");
    EXPECT_EQ(h.received("versions.status"), 1u) << "nothing asked yet";
    pane.confirm();
    EXPECT_FALSE(pane.confirming());
    h.settle();
    EXPECT_EQ(h.sent("versions.choose"), std::vector<std::string>{R"({"version":"default"})"});
    EXPECT_EQ(h.actions(), std::vector<std::string>{"VersionsView.run_default"});
}

TEST(VersionsPaneModelTest, ASwitchAsksOnlyWhenItMovesToOtherDataWhileWorkRuns) {
    struct Case {
        const char* name;
        std::string extra;
        std::optional<std::string> version;
        bool asks;
        std::string sent;
    };
    const Case cases[] = {
        {"same data", "", "also-main", false, R"({"version":"also-main"})"},
        {"a version's own data", "", "own", true, R"({"version":"own","stopWork":["t1","t2"]})"},
        {"no work", R"("work": [])", "own", false, R"({"version":"own"})"},
        {"the assigned version's own data", R"("assigned": {"version": "own"})", std::nullopt, true,
         R"({"stopWork":["t1","t2"]})"},
        {"nothing assigned: the default on main data", "", std::nullopt, false, "{}"},
        {"a version not listed uses main data (and the host refuses it)", "", "elsewhere", false,
         R"({"version":"elsewhere"})"},
        {"own data in use, main data next", R"("version": "own",
            "state": {"active": "version/own", "saved": [], "holds": [], "owned": ["own"]})",
         "also-main", true, R"({"version":"also-main","stopWork":["t1","t2"]})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VersionsHarness h(versionsScenario(c.extra));
        auto& pane = *h.pane;
        h.load();
        pane.run(c.version, "run");
        h.settle();
        EXPECT_EQ(h.sent("versions.status")[1], "null") << "a fresh status first";
        EXPECT_EQ(pane.confirming(), c.asks);
        if (c.asks) {
            EXPECT_EQ(pane.confirmTitle().toStdString(), stopTitle);
            EXPECT_EQ(pane.confirmButton(), "Stop and switch");
            EXPECT_EQ(h.received("versions.choose"), 0u);
            pane.confirm();
            h.settle();
        }
        EXPECT_EQ(h.sent("versions.choose"), std::vector<std::string>{c.sent});
        EXPECT_EQ(h.actions(), std::vector<std::string>{"VersionsView.run"});
        if (!c.version || *c.version != "elsewhere") {
            EXPECT_EQ(pane.error(), std::nullopt);
        } else {
            EXPECT_EQ(pane.errorText(), "No version is named \u201c"
                                        "elsewhere\u201d.");
        }
    }
}

TEST(VersionsPaneModelTest, DismissingTheQuestionSwitchesNothing) {
    VersionsHarness h(versionsScenario());
    h.load();
    h.pane->run("own", "run");
    h.settle();
    ASSERT_TRUE(h.pane->confirming());
    h.pane->dismissConfirmation();
    EXPECT_FALSE(h.pane->confirming());
    EXPECT_EQ(h.received("versions.choose"), 0u);
}

TEST(VersionsPaneModelTest, TheRestartWaitPollsEachSecondUntilThePlainAnswerAndKeepsTheTimer) {
    // The host restarts for two reads after the switch, and the first of them fails.
    VersionsHarness h(versionsScenario());
    auto& pane = *h.pane;
    h.load();
    pane.run("own", "run");
    h.settle();
    pane.confirm();
    h.settle();
    ASSERT_TRUE(pane.restarting());
    EXPECT_TRUE(pane.busy());
    EXPECT_FALSE(pane.showsHint());
    EXPECT_TRUE(pane.restartLine().startsWith("Changing data \u00b7 0:00."));
    EXPECT_EQ(pane.runningName(), "plain") << "the version that ran answers until it is back";

    const auto reads = h.received("versions.status");
    h.wait(1); // fails
    EXPECT_TRUE(pane.restarting());
    EXPECT_EQ(pane.error(), std::nullopt) << "the poll reports no failure";
    EXPECT_TRUE(pane.restartLine().startsWith("Changing data \u00b7 0:01."));
    h.wait(1); // still restarting
    EXPECT_TRUE(pane.restarting());
    EXPECT_TRUE(pane.restartLine().startsWith("Changing data \u00b7 0:02."));
    QSignalSpy focused(&pane, &VersionsPaneModel::focusedChanged);
    h.wait(1); // back
    EXPECT_FALSE(pane.restarting());
    EXPECT_TRUE(pane.focused());
    EXPECT_EQ(pane.runningName(), "own");
    EXPECT_EQ(pane.status()->states().active, "version/own");
    EXPECT_EQ(h.received("versions.status"), reads + 3);
    // Nothing polls or ticks any more.
    EXPECT_EQ(h.paneTimers->pendingCount(), 0u);
    h.wait(3);
    EXPECT_EQ(h.received("versions.status"), reads + 3);
}

TEST(VersionsPaneModelTest, APaneThatGoesDuringTheRestartWaitLeavesNothingOnTheTimers) {
    // A restart that outlasts the pane: the poll waits on the continuous timers when it goes.
    VersionsHarness h(versionsScenario(R"("restartReads": 1000, "failingRead": 0)"));
    h.load();
    h.pane->run("own", "run");
    h.settle();
    h.pane->confirm();
    h.settle();
    ASSERT_TRUE(h.pane->restarting());
    h.wait(2);
    ASSERT_EQ(h.paneTimers->pendingCount(), 2u) << "the poll's wait and the tick";
    const auto reads = h.received("versions.status");
    h.pane.reset();
    EXPECT_EQ(h.paneTimers->pendingCount(), 0u) << "the poll's wait ends with the pane";
    for (int i = 0; i < 3; ++i) {
        h.clock.advance(1);
        h.paneTimers->advance(std::chrono::seconds(1));
    }
    EXPECT_EQ(h.received("versions.status"), reads) << "and nothing polls after it";
}

TEST(VersionsPaneModelTest, TheTimerCountsWallClockSecondsAndShowsNothingBelowZero) {
    // The section's own restart rule: a long restart with no failing read.
    VersionsHarness slow(versionsScenario(R"("restartReads": 1000, "failingRead": 0)"));
    slow.load();
    slow.pane->run("own", "run");
    slow.settle();
    slow.pane->confirm();
    slow.settle();
    ASSERT_TRUE(slow.pane->restarting());
    QSignalSpy line(slow.pane.get(), &VersionsPaneModel::restartLineChanged);
    slow.wait(75);
    EXPECT_TRUE(slow.pane->restartLine().startsWith("Changing data \u00b7 1:15."));
    EXPECT_EQ(line.count(), 75) << "one redraw a second";
    slow.clock.advance(-600);
    slow.wait(1);
    EXPECT_TRUE(slow.pane->restartLine().startsWith("Changing data \u00b7 0:00."));
}

TEST(VersionsPaneModelTest, ARequestWhileBusyAnswersFalseAndChangesNothing) {
    VersionsHarness h(versionsScenario("", R"("methods": {"versions.resync": [{"hold": true}]})"));
    auto& pane = *h.pane;
    h.load();
    pane.checkAgain();
    ASSERT_TRUE(spinUntil([&] { return h.received("versions.resync") == 1; }));
    EXPECT_TRUE(pane.working());
    const auto shown = *pane.status();
    auto refused = pane.request([&] { return h.feed->versions(); });
    EXPECT_FALSE(await(std::move(refused)).value.value_or(true));
    EXPECT_EQ(*pane.status(), shown);
    EXPECT_EQ(pane.error(), std::nullopt);
    EXPECT_EQ(h.received("versions.status"), 1u);
    // A second press of a button performs nothing either.
    pane.run("also-main", "run");
    EXPECT_EQ(h.received("versions.status"), 1u);
    h.release(R"({"error": "Held too long."})");
    h.settle();
    EXPECT_EQ(pane.errorText(), "Held too long.");

    // And while the runtime restarts.
    VersionsHarness r(versionsScenario(R"("restartReads": 1000, "failingRead": 0)"));
    r.load();
    r.pane->run("own", "run");
    r.settle();
    r.pane->confirm();
    r.settle();
    ASSERT_TRUE(r.pane->restarting());
    const auto before = r.received("versions.status");
    auto during = r.pane->request([&] { return r.feed->versions(); });
    EXPECT_FALSE(await(std::move(during)).value.value_or(true));
    EXPECT_EQ(r.received("versions.status"), before);
}

TEST(VersionsPaneModelTest, EditsOfTheVersionThatRanBeforeASwitchGoWhenTheRuntimeIsBack) {
    VersionsHarness h(versionsScenario());
    auto& pane = *h.pane;
    h.load();
    pane.setDraft(edit(pane));
    EXPECT_TRUE(pane.edited());
    // A request whose status names the draft's version keeps it.
    pane.checkAgain();
    h.settle();
    EXPECT_TRUE(pane.draft());

    pane.run("own", "run");
    h.settle();
    pane.confirm();
    h.settle();
    ASSERT_TRUE(pane.restarting());
    EXPECT_TRUE(pane.draft()) << "the answer during the restart still names the old version";
    h.wait(3);
    ASSERT_FALSE(pane.restarting());
    EXPECT_EQ(pane.runningName(), "own");
    EXPECT_FALSE(pane.draft()) << "a draft of the old version would be saved under the new name";
    EXPECT_FALSE(pane.edited());
}

TEST(VersionsPaneModelTest, ASuccessfulRequestNamingAnotherVersionDropsTheDraft) {
    VersionsHarness h(versionsScenario(R"("work": [])"));
    auto& pane = *h.pane;
    h.load();
    pane.setDraft(edit(pane));
    pane.run("also-main", "run");
    h.settle();
    EXPECT_EQ(pane.runningName(), "also-main");
    EXPECT_FALSE(pane.draft());
}

TEST(VersionsPaneModelTest, TheDraftCheckFollowsTheNewestDraft) {
    VersionsHarness h(versionsScenario(
        R"("checks": [{"module": "roruz", "worker": "w2", "problem": "w2 is not ready."}])",
        R"("sequence": {"versions.check": [[{"hold": true}]]})"));
    auto& pane = *h.pane;
    h.load();
    auto first = edit(pane);
    first.roruz["w2"] = {};
    pane.setDraft(first); // held
    ASSERT_TRUE(spinUntil([&] { return h.received("versions.check") == 1; }));
    auto second = edit(pane);
    pane.setDraft(second);
    ASSERT_TRUE(spinUntil([&] { return h.received("versions.check") == 2; }));
    h.drain();
    EXPECT_TRUE(pane.refusedList().empty());
    // The older check's answer comes last and is dropped.
    h.release(R"({"result": {"problems": ["stale"]}})");
    h.drain();
    EXPECT_TRUE(pane.refusedList().empty());
    EXPECT_EQ(h.sent("versions.check")[1],
              R"({"name":"plain","version":{"description":"","roruz":{"w":{"mode":"b"}},)"
              R"("suggestions":{},"meetings":{},"flags":{}}})");

    pane.setDraft(first);
    ASSERT_TRUE(spinUntil([&] { return pane.refusedList().size() == 1; }));
    EXPECT_EQ(pane.refused(), QStringList{"w2 is not ready."});
    // An equal draft is no new draft: no check.
    pane.setDraft(first);
    h.drain();
    EXPECT_EQ(h.received("versions.check"), 3u);
    pane.setDraft(std::nullopt);
    EXPECT_TRUE(pane.refusedList().empty());
}

TEST(VersionsPaneModelTest, AFailedCheckKeepsTheProblemsShownBefore) {
    VersionsHarness h(versionsScenario(
        R"("checks": [{"module": "roruz", "worker": "w2", "problem": "w2 is not ready."}])",
        R"("sequence": {"versions.check": [[{"respond": {"result": {"problems": ["Too slow."]}}}],
                                           [{"respond": {"ok": false, "error": "Busy."}}]]})"));
    auto& pane = *h.pane;
    h.load();
    pane.setDraft(edit(pane));
    ASSERT_TRUE(spinUntil([&] { return !pane.refusedList().empty(); }));
    auto next = edit(pane);
    next.flags["shows"] = "window";
    pane.setDraft(next);
    ASSERT_TRUE(h.waitFor("versions.check", 2));
    h.drain();
    EXPECT_EQ(pane.refused(), QStringList{"Too slow."});
    EXPECT_EQ(pane.error(), std::nullopt) << "a check is no request of the pane";
}

TEST(VersionsPaneModelTest, SavingANewVersionSwitchesToItAndARefusalKeepsTheDraft) {
    VersionsHarness h(versionsScenario(R"("work": [])"));
    auto& pane = *h.pane;
    h.load();
    pane.setDraft(edit(pane));
    pane.setNaming(true);
    pane.saveNew("default", "Mine");
    EXPECT_FALSE(pane.naming());
    h.settle();
    EXPECT_EQ(pane.errorText(), "\u201c"
                                "default\u201d is built in; save under another name.");
    EXPECT_TRUE(pane.draft());
    EXPECT_EQ(h.received("versions.choose"), 0u);
    // The sheet comes back with what was typed and the runtime's text.
    EXPECT_TRUE(pane.naming());
    EXPECT_EQ(pane.sheetName(), "default");
    EXPECT_EQ(pane.sheetDescription(), "Mine");
    EXPECT_EQ(pane.sheetError(), pane.errorText());

    pane.saveNew("mine-2", "Mine");
    h.settle();
    EXPECT_EQ(h.sent("versions.save")[1],
              R"({"name":"mine-2","version":{"description":"Mine","roruz":{"w":{"mode":"b"}},)"
              R"("suggestions":{},"meetings":{},"flags":{}}})");
    EXPECT_FALSE(pane.draft());
    EXPECT_EQ(h.sent("versions.choose"), std::vector<std::string>{R"({"version":"mine-2"})"});
    EXPECT_EQ(pane.runningName(), "mine-2");
    // The switch runs inside the save's own action.
    EXPECT_EQ(h.actions(),
              (std::vector<std::string>{"VersionsView.save_new", "VersionsView.save_new"}));
}

TEST(VersionsPaneModelTest, TheSnapshotPromptSavesATrimmedNameAndGivesTheFocusBack) {
    VersionsHarness h(versionsScenario());
    auto& pane = *h.pane;
    h.load();
    pane.setStateName("left over");
    pane.promptSnapshot();
    EXPECT_TRUE(pane.savingState());
    EXPECT_EQ(pane.stateName(), "");
    EXPECT_FALSE(pane.stateNameAccepted());
    pane.saveSnapshot();
    EXPECT_TRUE(pane.savingState()) << "an empty name saves nothing";
    pane.setStateName(" snap-1 ");
    EXPECT_TRUE(pane.stateNameAccepted());
    pane.setFocused(false);
    pane.saveSnapshot();
    EXPECT_FALSE(pane.savingState());
    EXPECT_TRUE(pane.focused());
    h.settle();
    EXPECT_EQ(h.sent("versions.saveState"), std::vector<std::string>{R"({"name":"snap-1"})"});
    EXPECT_EQ(pane.status()->states().saved, std::vector<std::string>{"snap-1"});
    EXPECT_EQ(pane.stateName(), " snap-1 ") << "the typed name stays";
    EXPECT_EQ(h.actions(), std::vector<std::string>{"VersionsView.save_state"});

    pane.setFocused(false);
    pane.promptSnapshot();
    pane.cancelSnapshot();
    EXPECT_TRUE(pane.focused());
    pane.setFocused(false);
    pane.setNaming(true);
    pane.setNaming(false);
    EXPECT_TRUE(pane.focused());
}

TEST(VersionsPaneModelTest, TheProblemsListsCommandsRunAtOnce) {
    VersionsHarness h(versionsScenario(
        R"("file": "Unreadable.", "pick": {"name": "gone-pick", "problem": "Its worker is gone."},
           "removable": [{"name": "old-try", "problem": "Saved by an older build."}])"));
    auto& pane = *h.pane;
    h.load();
    ASSERT_EQ(pane.problems()->count(), 3);

    pane.remove("old-try");
    h.settle();
    EXPECT_EQ(h.sent("versions.delete"), std::vector<std::string>{R"({"name":"old-try"})"});
    EXPECT_EQ(pane.problems()->count(), 2) << "the entry went with the host's answer";

    pane.retryFile();
    h.settle();
    EXPECT_EQ(h.received("versions.resync"), 1u);

    pane.setDraft(edit(pane));
    ASSERT_TRUE(pane.edited());
    const auto pick = pane.problems()->get(1);
    EXPECT_EQ(pick.value("kind"), "pick");
    EXPECT_EQ(pick.value("command"), "Forget \u201cgone-pick\u201d");
    EXPECT_FALSE(pick.value("available").toBool());
    EXPECT_EQ(pick.value("help"), "Save or discard your changes first.");
    const auto reads = h.received("versions.status");
    pane.forgetPick();
    EXPECT_FALSE(pane.working());
    EXPECT_EQ(h.received("versions.status"), reads) << "nothing while there are edits";

    pane.setDraft(std::nullopt);
    EXPECT_TRUE(pane.problems()->get(1).value("available").toBool());
    pane.forgetPick();
    h.settle();
    EXPECT_EQ(h.sent("versions.choose"), std::vector<std::string>{"{}"});
    EXPECT_EQ(h.actions(), (std::vector<std::string>{"VersionsView.remove", "VersionsView.resync",
                                                     "VersionsView.follow_posthog"}));
}

TEST(VersionsPaneModelTest, TasksThatButtonsStartOutliveThePane) {
    VersionsHarness h(versionsScenario("", R"("methods": {"versions.resync": [{"hold": true}]})"));
    h.load();
    h.pane->retryFile();
    ASSERT_TRUE(h.waitFor("versions.resync", 1));
    h.pane.reset();
    h.release(R"({"error": "Too late."})");
    h.drain();
    // The task ended on its own; the reload it would have made after the failure is not made.
    EXPECT_EQ(h.received("versions.status"), 1u);
}

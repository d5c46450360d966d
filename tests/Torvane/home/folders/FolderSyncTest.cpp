// The folder model in step with the stand-in host through the real link: the edit gate, the
// actions sent, snapshots held and shown by revision, the read-back after a failed or empty
// answer, an edit taken back when neither comes, an edit that never answers timed out, reset,
// and a sort run with its progress.

#include "tests/Torvane/home/folders/FolderHarness.h"

#include <gtest/gtest.h>

namespace torvane::home::testing {
namespace {

namespace copy = HomeFolderCopy;

std::string withFolders(const contracts::HomeFoldersSnapshot& state, const std::string& rest = "") {
    return R"({"chat":{"agent":false},"homeFolders":{"snapshot":)" +
           runtime::JSONValue::encode(state).text() + rest + "}}";
}

TEST(FolderSync, EditsWaitForTheFirstUpdateAndAnUpLink) {
    FolderHarness h;
    EXPECT_FALSE(h.model->canEdit());
    EXPECT_EQ(h.model->createFolder("Work"), std::nullopt);
    h.model->move("c1", std::string("x"));
    h.model->startSort(SortKind::resortAll);
    // A state shown before the link is reported up loads the model but allows no edit.
    h.push(hostState(3, {hostFolder("a", "Work")}));
    EXPECT_TRUE(h.model->loaded());
    EXPECT_FALSE(h.model->canEdit());
    EXPECT_EQ(h.model->createFolder("Home"), std::nullopt);
    EXPECT_EQ(h.received("homeFolders.act"), 0u);
    EXPECT_TRUE(h.recorded("home_organization_move").empty());
    h.link(true);
    EXPECT_TRUE(h.model->canEdit());
    // A link that goes down refuses edits again, but keeps the state.
    h.link(false);
    EXPECT_FALSE(h.model->canEdit());
    EXPECT_EQ(h.folderNames(), std::vector<std::string>{"Work"});
}

TEST(FolderSync, AnEditShowsAtOnceAndGoesOutAsItsAction) {
    FolderHarness h;
    h.load();
    const auto made = h.model->createFolder("Work", std::string("c1"));
    ASSERT_TRUE(made);
    // On screen before the host has answered.
    EXPECT_EQ(h.folderNames(), std::vector<std::string>{"Work"});
    EXPECT_EQ(h.model->folderOf().at("c1"), made->id);
    EXPECT_EQ(made->color, 5);
    EXPECT_EQ(QUuid::fromString(QString::fromStdString(made->id)).isNull(), false);
    EXPECT_EQ(QString::fromStdString(made->id), QString::fromStdString(made->id).toUpper());
    ASSERT_TRUE(h.waitFor("homeFolders.act", 1));
    const auto sent = h.requests("homeFolders.act").front();
    const auto want = boost::json::parse(R"({"actions":[{"type":"createFolder","folder":
        {"color":5,"id":")" + made->id + R"(","name":"Work"},"chatId":"c1"}]})");
    EXPECT_EQ(sent, want);
    ASSERT_TRUE(h.settle());
    EXPECT_TRUE(spinUntil([&] { return h.model->revision() == 1; }));
    EXPECT_EQ(h.folderNames(), std::vector<std::string>{"Work"});
    EXPECT_TRUE(h.model->error().empty());
}

// While a request is open every snapshot waits; once none is, the newest is shown, and only
// when it is newer than the one on screen.
TEST(FolderSync, SnapshotsWaitForOpenRequestsAndShowByRevision) {
    FolderHarness h(R"({"chat":{"agent":false},"methods":{"homeFolders.act":[{"hold":true}]}})");
    h.load();
    std::vector<std::string> shown;
    QObject::connect(h.model.get(), &HomeOrganization::booksChanged, [&] {
        shown.push_back(h.model->folders().empty() ? "" : h.model->folders().front().name);
    });
    h.model->createFolder("Mine");
    ASSERT_TRUE(h.waitFor("homeFolders.act", 1));
    shown.clear();
    h.push(hostState(5, {hostFolder("f5", "Five")}));
    h.push(hostState(6, {hostFolder("f6", "Six")}));
    EXPECT_TRUE(shown.empty()) << "held while the edit is open";
    EXPECT_EQ(h.folderNames(), std::vector<std::string>{"Mine"});
    // The edit's own answer is older than what waits: the newest is shown, once.
    h.release(R"({"result":)" + runtime::JSONValue::encode(hostState(4)).text() + "}");
    ASSERT_TRUE(h.settle());
    ASSERT_TRUE(spinUntil([&] { return h.model->revision() == 6; }));
    EXPECT_EQ(shown, std::vector<std::string>{"Six"});
    // An equal revision is dropped; after the link was down, any revision shows.
    h.push(hostState(6, {hostFolder("x", "Same revision")}));
    EXPECT_EQ(h.folderNames(), std::vector<std::string>{"Six"});
    h.link(false);
    h.push(hostState(0, {hostFolder("z", "After the link")}));
    EXPECT_EQ(h.folderNames(), std::vector<std::string>{"After the link"});
}

TEST(FolderSync, AnEmptyAnswerReadsTheHostsStateOnce) {
    FolderHarness h(
        R"({"chat":{"agent":false},"methods":{"homeFolders.act":[{"respond":{"result":null}}]}})");
    h.load();
    h.model->createFolder("Work");
    EXPECT_EQ(h.folderNames(), std::vector<std::string>{"Work"});
    ASSERT_TRUE(h.waitFor("homeFolders.snapshot", 1));
    // The host never took the edit: its state, of the revision already shown, replaces it.
    ASSERT_TRUE(spinUntil([&] { return h.model->folders().empty(); }));
    EXPECT_EQ(h.received("homeFolders.snapshot"), 1u);
    EXPECT_TRUE(h.model->error().empty());
}

TEST(FolderSync, ARefusedEditIsRolledBackByTheHostsState) {
    FolderHarness h(withFolders(hostState(0, {hostFolder("a", "Work")}),
                                R"(,"refuseAct":"Folders are read-only here.")"));
    h.load();
    h.model->rename("a", "Job");
    EXPECT_EQ(h.folderNames(), std::vector<std::string>{"Job"});
    ASSERT_TRUE(spinUntil([&] { return h.folderNames() == std::vector<std::string>{"Work"}; }));
    EXPECT_EQ(h.received("homeFolders.snapshot"), 1u);
    EXPECT_TRUE(h.model->error().empty()) << "the host's state said it all";
}

// A refused edit whose read-back fails too is taken back to the host's last state, with a
// message, rather than left on screen as if saved.
TEST(FolderSync, ARefusedEditWithNoReadBackIsUndoneWithAMessage) {
    FolderHarness h(withFolders(hostState(0, {hostFolder("a", "Work")}),
                                R"(,"refuseAct":"Folders are read-only here.",)"
                                R"("failSnapshot":"The folders cannot be read.")"));
    h.load();
    h.model->rename("a", "Job");
    h.model->move("c1", std::string("a"));
    EXPECT_EQ(h.folderNames(), std::vector<std::string>{"Job"});
    ASSERT_TRUE(spinUntil([&] { return !h.model->error().empty(); }));
    EXPECT_EQ(h.model->error(), copy::Sync::notSaved);
    ASSERT_TRUE(h.settle());
    ASSERT_TRUE(spinUntil([&] { return h.received("homeFolders.snapshot") == 2u; }));
    EXPECT_EQ(h.folderNames(), std::vector<std::string>{"Work"});
    EXPECT_FALSE(h.model->folderOf().contains("c1"));
    // The next edit clears the message.
    h.model->recolor("a", 2);
    EXPECT_TRUE(h.model->error().empty());
}

// An edit the host never answers fails after the time-out, so the snapshots held behind it
// are shown; no real time passes.
TEST(FolderSync, AnEditThatNeverAnswersIsTimedOut) {
    FolderHarness h(R"({"chat":{"agent":false},"homeFolders":{"holdAct":true}})");
    h.load();
    h.model->createFolder("Work");
    ASSERT_TRUE(h.waitFor("homeFolders.act", 1));
    h.push(hostState(7, {hostFolder("e", "Elsewhere")}));
    EXPECT_EQ(h.folderNames(), std::vector<std::string>{"Work"}) << "held behind the open edit";
    h.timers->advance(HomeOrganization::actTimeout - std::chrono::seconds(1));
    QCoreApplication::processEvents();
    EXPECT_EQ(h.model->unanswered(), 1);
    h.timers->advance(std::chrono::seconds(1));
    ASSERT_TRUE(h.settle());
    ASSERT_TRUE(spinUntil([&] { return h.model->revision() == 7; }));
    EXPECT_EQ(h.folderNames(), std::vector<std::string>{"Elsewhere"});
    EXPECT_TRUE(h.waitFor("homeFolders.snapshot", 1));
    EXPECT_TRUE(h.model->error().empty());
}

TEST(FolderSync, AResetDropsAnswersOfTheEarlierGeneration) {
    FolderHarness h(R"({"chat":{"agent":false},"methods":{"homeFolders.act":[{"hold":true}]}})");
    h.load();
    h.model->createFolder("Work");
    ASSERT_TRUE(h.waitFor("homeFolders.act", 1));
    h.model->reset();
    EXPECT_EQ(h.model->unanswered(), 0);
    EXPECT_FALSE(h.model->loaded());
    EXPECT_TRUE(h.model->folders().empty());
    h.release(R"({"result":)" +
              runtime::JSONValue::encode(hostState(9, {hostFolder("o", "Old user")})).text() + "}");
    h.drain();
    QCoreApplication::processEvents();
    EXPECT_EQ(h.model->unanswered(), 0);
    EXPECT_TRUE(h.model->folders().empty());
    EXPECT_FALSE(h.model->loaded());
    EXPECT_EQ(h.received("homeFolders.snapshot"), 0u);
}

// The first run's automatic choice through a whole run on the host: the placeholder at once,
// then the host's steps as they come, then the finished run with its folders.
TEST(FolderSync, ASortRunShowsItsProgress) {
    FolderHarness h(R"({"chat":{"agent":false},"homeFolders":{"stepMs":20,
        "chats":["c1","c2","c3"]}})");
    h.model->setSidebarShown(false);
    h.load();
    std::vector<std::string> steps;
    std::vector<double> progress;
    QObject::connect(h.model.get(), &HomeOrganization::sortChanged, [&] {
        if (steps.empty() || steps.back() != h.model->sortStep()) {
            steps.push_back(h.model->sortStep());
        }
        progress.push_back(h.model->sortProgress());
    });
    h.model->chooseAutomatic();
    EXPECT_TRUE(h.model->isSorting());
    EXPECT_EQ(h.model->modal(), FolderModal(SortingModal{}));
    EXPECT_EQ(h.model->sortStep(), "Starting\u2026");
    EXPECT_TRUE(h.model->sidebarShown());
    EXPECT_EQ(h.seen, std::vector<std::string>{"folders"});
    ASSERT_TRUE(spinUntil([&] {
        const auto run = h.model->sortRun();
        return run && std::holds_alternative<SortRun::Done>(run->phase);
    }));
    EXPECT_EQ(steps,
              (std::vector<std::string>{"Starting\u2026", "Proposing folders for 3 chats\u2026",
                                        "Sorting 1 of 3 chats\u2026", "Sorting 2 of 3 chats\u2026",
                                        "Sorting 3 of 3 chats\u2026"}));
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_EQ(h.model->sortProgress(), 1.0);
    const auto run = *h.model->sortRun();
    EXPECT_EQ(run.kind, SortKind::firstRun);
    EXPECT_EQ(copy::Status::summary(run.kind, std::get<SortRun::Done>(run.phase).summary),
              "Sorted 3 chats into 2 folders.");
    EXPECT_EQ(h.model->folderMode(), FolderMode::auto_);
    EXPECT_EQ(h.folderNames(), (std::vector<std::string>{"Work", "Personal"}));
    EXPECT_EQ(h.model->folderOf().size(), 3u);
    ASSERT_TRUE(h.model->autoBook());
    EXPECT_TRUE(h.model->autoBook()->ranAt) << "the host's whole-second run time reads";
    EXPECT_EQ(h.model->autoFound().size(), 2u);
    const auto whatsNew = h.recorded("whats_new");
    ASSERT_EQ(whatsNew.size(), 1u);
    EXPECT_EQ(whatsNew[0].at("action"), "auto");
    const auto started = h.recorded("home_organization_sort");
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].at("kind"), "firstRun");

    // Undoing the first run goes back to the choice, and the host puts the books back.
    h.model->undoSort();
    EXPECT_EQ(h.model->sortRun(), std::nullopt);
    EXPECT_EQ(h.model->modal(), FolderModal(ChoosingModal{}));
    ASSERT_TRUE(h.settle());
    ASSERT_TRUE(spinUntil([&] { return h.model->folderMode() == FolderMode::manual; }));
    EXPECT_TRUE(h.model->folders().empty());
}

TEST(FolderSync, AFailedRunIsWordedAndRetriedInOneRequest) {
    FolderHarness h(R"({"chat":{"agent":false},"homeFolders":{"stepMs":5,
        "failSort":{"failure":"noChats"}}})");
    h.load();
    h.model->runAuto();
    ASSERT_TRUE(spinUntil([&] {
        const auto run = h.model->sortRun();
        return run && std::holds_alternative<SortRun::Failed>(run->phase);
    }));
    EXPECT_EQ(h.model->autoStatus(), AutoStatus(AutoFailed{"There are no chats to sort yet."}));
    h.model->retrySort();
    EXPECT_TRUE(h.model->isSorting());
    ASSERT_TRUE(h.waitFor("homeFolders.act", 2));
    EXPECT_EQ(h.requests("homeFolders.act").back(),
              boost::json::parse(R"({"actions":[{"type":"dismissSort"},
                  {"type":"startSort","kind":"resortAll"}]})"));
    ASSERT_TRUE(spinUntil([&] {
        const auto run = h.model->sortRun();
        return run && std::holds_alternative<SortRun::Failed>(run->phase);
    }));
    // Dismissing a failed run records nothing.
    h.model->dismissSort();
    EXPECT_EQ(h.model->sortRun(), std::nullopt);
    EXPECT_TRUE(h.recorded("home_organization_sort").empty());
}

} // namespace
} // namespace torvane::home::testing

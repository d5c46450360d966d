// The just-in-time watcher's hooks as the session installs them, without a host: where
// suggestions show, acting on the suggestion the Home previews, the marks an open Ask keeps, a
// mark for a process that has exited, and the made-up marks' hook.

#include "Torvane/capture/RecordingModel.h"
#include "Torvane/home/data/HomeModel.h"
#include "Torvane/insitu/handoff/InSituHandOffWatcher.h"
#include "Torvane/insitu/overlay/InSituOverlay.h"
#include "Torvane/insitu/reading/InSituDebug.h"
#include "Torvane/insitu/settings/AmbientMarks.h"
#include "tests/Torvane/session/SessionTest.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <filesystem>

using namespace torvane;
using namespace torvane::session;
using namespace torvane::session::testing;

namespace {

struct InSituWiringTest : ::testing::Test {
    SessionHarness harness{sourceDir()};
    insitu::AmbientMarks marks{harness.defaults};
    contracts::JustInTimeShows where = contracts::JustInTimeShows::window;
    std::unique_ptr<AppSession> session;

    InSituWiringTest() {
        runtime::testing::app();
        auto d = harness.dependencies();
        d.ambientMarks = &marks;
        d.justInTimeShows = [this] { return where; };
        session = std::make_unique<AppSession>(std::move(d));
    }
    suggestions::JustInTimeWatcher& watcher() { return session->home()->justInTimeWatcher(); }
    // Ready, set up and recording: suggestions may show.
    void enable() {
        AppSessionProbe probe(*session);
        probe.setPhase(AppPhase::ready);
        probe.setHasCompletedOnboarding(true);
        contracts::CodingPath path;
        session->recording()->apply(runtime::RuntimeEvent::decode(
            boost::json::parse(R"({"type":"recorder.updated","snapshot":{"state":"recording"}})"),
            path));
    }
    static contracts::JustInTimeSuggestion suggestion(const std::string& id) {
        contracts::JustInTimeSuggestion s;
        s.id = id;
        s.shortLabel = "Reply";
        return s;
    }
};

} // namespace

TEST_F(InSituWiringTest, SuggestionsShowAsTheFlagAndTheSettingsSay) {
    using Shows = suggestions::JustInTimeWatcher::Shows;
    ASSERT_TRUE(watcher().marking);
    // Not ready: nothing shows.
    EXPECT_EQ(watcher().shows(), std::nullopt);
    enable();
    struct Case {
        contracts::JustInTimeShows where = contracts::JustInTimeShows::list;
        bool ambient = false;
        std::optional<Shows> shows;
    };
    for (const auto& c : {Case{contracts::JustInTimeShows::list, false, Shows::list},
                          Case{contracts::JustInTimeShows::window, false, std::nullopt},
                          Case{contracts::JustInTimeShows::window, true, Shows::marks}}) {
        where = c.where;
        marks.setIsOn(c.ambient);
        EXPECT_EQ(watcher().shows(), c.shows);
    }
    // Made-up marks on screen: nothing either.
    session->inSitu()->showMock({suggestion("mock_0")}, {});
    EXPECT_EQ(watcher().shows(), std::nullopt);
    session->inSitu()->end();
    EXPECT_EQ(watcher().shows(), Shows::marks);
}

TEST_F(InSituWiringTest, EachChangeOfWhereSuggestionsShowReachesTheWatcherWithoutAPoll) {
    using Shows = suggestions::JustInTimeWatcher::Shows;
    // The watcher only looks when told; each step's change must tell it.
    struct Step {
        const char* what;
        std::function<void()> change;
        std::optional<Shows> mode;
    };
    for (const auto& step : std::vector<Step>{
             {"not ready", [] {}, std::nullopt},
             {"the ambient marks on, not ready yet", [&] { marks.setIsOn(true); }, std::nullopt},
             {"ready, set up and recording", [&] { enable(); }, Shows::marks},
             {"made-up marks on screen",
              [&] { session->inSitu()->showMock({suggestion("mock_0")}, {}); }, std::nullopt},
             {"made-up marks gone", [&] { session->inSitu()->end(); }, Shows::marks},
             {"the ambient marks off", [&] { marks.setIsOn(false); }, std::nullopt},
             {"the recording paused",
              [&] {
                  marks.setIsOn(true);
                  contracts::CodingPath path;
                  session->recording()->apply(runtime::RuntimeEvent::decode(
                      boost::json::parse(
                          R"({"type":"recorder.updated","snapshot":{"state":"paused"}})"),
                      path));
              },
              std::nullopt},
         }) {
        SCOPED_TRACE(step.what);
        step.change();
        QCoreApplication::processEvents();
        EXPECT_EQ(watcher().mode(), step.mode);
    }
}

TEST_F(InSituWiringTest, ActingOnThePreviewedSuggestionClosesTheThreadPaneFirst) {
    auto* home = session->home();
    home->preview(suggestion("other"));
    watcher().act(suggestion("s1"), suggestions::JustInTimeAction::minimize());
    EXPECT_EQ(watcher().previewing(), "other");
    watcher().act(suggestion("other"), suggestions::JustInTimeAction::minimize());
    EXPECT_EQ(watcher().previewing(), std::nullopt);
    EXPECT_FALSE(home->showsThread());
    // Opening the thread previews it in the Home and brings the Home forward.
    const auto before = session->homeRequests();
    watcher().act(suggestion("s2"), suggestions::JustInTimeAction::openThread());
    EXPECT_EQ(watcher().previewing(), "s2");
    EXPECT_EQ(session->homeRequests(), before + 1);
}

TEST_F(InSituWiringTest, TheWatchersClearKeepsTheMarksOfAnOpenAsk) {
    auto* model = session->justInTime();
    model->mark({{suggestion("s1"), "anchor", false}}, 7);
    model->setAsked(true);
    watcher().marking->clear();
    EXPECT_EQ(watcher().marking->current().size(), 1u);
    model->setAsked(false);
    watcher().marking->clear();
    EXPECT_TRUE(watcher().marking->current().empty());
}

TEST_F(InSituWiringTest, AMarkForAProcessThatHasExitedDoesNothingAndWritesNoNote) {
    QTemporaryDir dir;
    insitu::InSituDebug::setDirectory(dir.path().toStdString());
    insitu::InSituDebug::setDeveloperMode(true);
    enable();
    marks.setIsOn(true);
    await(watcher().marking->mark(2'000'000'000, "7 Doc"));
    insitu::InSituDebug::setDeveloperMode(false);
    EXPECT_FALSE(std::filesystem::exists(insitu::InSituDebug::directory() / "ambient.jsonl"));
    EXPECT_FALSE(std::filesystem::exists(insitu::InSituDebug::directory() / "asks"));
}

TEST_F(InSituWiringTest, TheModelsTryHookTogglesTheMadeUpMarks) {
    ASSERT_TRUE(session->justInTime()->tryInSitu);
    session->inSitu()->showMock({suggestion("mock_0")}, {});
    session->justInTime()->tryInSitu();
    EXPECT_FALSE(session->inSitu()->isShowingMock());
}

TEST_F(InSituWiringTest, TheHandOffSettingInstallsAndUninstallsTheWatcher) {
    // What the experiments page's "Hand off the selection" switch writes.
    auto& setting = *session->justInTime();
    auto& handOff = *session->handOff();
    enable();
    setting.setHandsOffSelection(false);
    EXPECT_FALSE(handOff.installed());
    setting.setHandsOffSelection(true);
    EXPECT_TRUE(handOff.installed()) << "the switch turned on listens again";
    setting.setHandsOffSelection(false);
    EXPECT_FALSE(handOff.installed());
}

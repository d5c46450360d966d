// The recording model and the paused reminder against the stand-in host's recorder methods
// and events, through the real link.

#include "Torvane/capture/RecordingModel.h"

#include "Torvane/capture/ScreenPausedReminder.h"
#include "tests/Torvane/capture/views/CaptureModelsHarness.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>
#include <string>

using namespace torvane::capture;
using namespace torvane::capture::testing;
using torvane::runtime::RecorderState;

namespace {

// Three captures: one enriched completely, one whose enrichment failed, one without any.
constexpr const char* capturesScenario = R"({"recorder": {"state": "paused", "captures": [
  {"id": "c1", "startedAt": "2026-12-17T10:00:00Z", "completedAt": "not a time",
   "enrichment": {"status": "complete", "provider": "p", "model": "m", "generatedAt": "x",
     "actions": [{"start": 9, "end": 12, "caption": "Opened <b>mail</b>"},
                 {"start": 1, "end": 2, "caption": "Typed"}],
     "semanticTreeUpdate": {"kind": "small_update", "reason": "Focus moved", "contextKey": "k",
       "tree": [{"uiElement": "window", "content": "", "isUserFocused": false,
                 "children": [{"uiElement": "field", "content": "To", "isUserFocused": true}]}]}}},
  {"id": "c2", "startedAt": "a", "completedAt": "b",
   "enrichment": {"status": "failed", "provider": "p", "model": "m", "generatedAt": "x"}},
  {"id": "c3", "startedAt": "a", "completedAt": "b"}]}})";

std::optional<RecorderState> state(const RecordingModel& model) {
    return model.snapshot() ? std::optional(model.snapshot()->state) : std::nullopt;
}

} // namespace

// Whether Torvane records is the user's choice, not the host process's: a host started again
// (a restart, a sign-out and in) finds the state the last one left in its state folder.
TEST(RecordingModelTest, TheRecordersStateOutlivesTheHost) {
    QTemporaryDir folder;
    const std::map<std::string, std::string> environment{
        {"TORVANE_RUNTIME_STATE_DIR", folder.filePath("runtime").toStdString()}};
    const auto afterRestart = [&] {
        ModelsHarness h("{}", environment);
        await(h.recording->load());
        return state(*h.recording);
    };
    {
        ModelsHarness h("{}", environment);
        await(h.recording->load());
        EXPECT_EQ(state(*h.recording), RecorderState::stopped) << "nothing kept yet";
        await(h.recording->start());
    }
    EXPECT_EQ(afterRestart(), RecorderState::recording);
    EXPECT_EQ(QFile(folder.filePath("runtime/recorder.json")).permissions() &
                  (QFileDevice::ReadGroup | QFileDevice::ReadOther),
              QFileDevice::Permissions{});
    {
        ModelsHarness h("{}", environment);
        await(h.recording->load());
        await(h.recording->pause());
    }
    EXPECT_EQ(afterRestart(), RecorderState::paused);
    // A file that holds no state is no state: the recorder starts stopped.
    {
        QFile file(folder.filePath("runtime/recorder.json"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(R"({"state": "rm -rf"})");
    }
    EXPECT_EQ(afterRestart(), RecorderState::stopped);
    // The scenario's state at start wins over what was kept.
    ModelsHarness scripted(R"({"recorder": {"state": "recording"}})", environment);
    await(scripted.recording->load());
    EXPECT_EQ(state(*scripted.recording), RecorderState::recording);
}

TEST(RecordingModelTest, FollowsTheRecorderThroughLoadStartPauseAndStop) {
    ModelsHarness h;
    auto& model = *h.recording;
    EXPECT_FALSE(model.isPaused()) << "unknown is not paused";
    EXPECT_EQ(model.stateText(), "");

    await(model.load());
    EXPECT_EQ(state(model), RecorderState::stopped);
    EXPECT_TRUE(model.isPaused()) << "a stopped recorder counts as paused";

    await(model.start());
    EXPECT_EQ(state(model), RecorderState::recording);
    EXPECT_FALSE(model.isPaused());
    await(model.pause());
    EXPECT_EQ(state(model), RecorderState::paused);
    EXPECT_TRUE(model.isPaused());
    EXPECT_EQ(model.stateText(), "paused");
    await(model.stop());
    EXPECT_EQ(state(model), RecorderState::stopped);
    EXPECT_FALSE(model.isLoading());
    EXPECT_EQ(h.received("recorder.start"), 1u);
    EXPECT_EQ(h.received("recorder.pause"), 1u);
    EXPECT_EQ(h.received("recorder.stop"), 1u);
}

TEST(RecordingModelTest, AnEventThatComesWhileLoadWaitsWinsOverTheReply) {
    ModelsHarness h(R"({"methods": {"recorder.snapshot": [{"hold": true}]}})");
    auto& model = *h.recording;
    auto loading = watch(model.load());
    ASSERT_TRUE(h.waitFor("recorder.snapshot", 1));
    EXPECT_TRUE(model.isLoading());
    h.push(R"({"type": "recorder.updated", "snapshot": {"state": "recording"}})");
    h.release(R"({"result": {"state": "paused"}})");
    ASSERT_TRUE(spinUntil([&] { return loading->done; }));
    EXPECT_EQ(state(model), RecorderState::recording);
    EXPECT_FALSE(model.isLoading());
}

TEST(RecordingModelTest, ARefusedChangeKeepsTheStateAndShowsTheHostsText) {
    ModelsHarness h(R"({"methods": {"recorder.start":
        [{"respond": {"ok": false, "error": "The recorder cannot start now."}}]}})");
    auto& model = *h.recording;
    await(model.load());
    QSignalSpy errors(&model, &RecordingModel::errorMessageChanged);
    await(model.start());
    EXPECT_EQ(model.errorMessage(), "The recorder cannot start now.");
    EXPECT_EQ(state(model), RecorderState::stopped);
    EXPECT_FALSE(model.isLoading());
    // The next change clears the text when it starts, and the same failure sets it again.
    await(model.start());
    EXPECT_EQ(errors.count(), 3);
}

TEST(RecordingModelTest, RepliesThatArriveAfterResetBringNothingBack) {
    ModelsHarness h(R"({"recorder": {"state": "recording"},
        "methods": {"recorder.snapshot": [{"hold": true}], "recorder.pause": [{"hold": true}],
                    "recorder.listCaptures": [{"hold": true}]}})");
    auto& model = *h.recording;
    auto loading = watch(model.load());
    auto pausing = watch(model.pause());
    model.showCaptures(true);
    ASSERT_TRUE(h.waitFor("recorder.snapshot", 1));
    ASSERT_TRUE(h.waitFor("recorder.pause", 1));
    ASSERT_TRUE(h.waitFor("recorder.listCaptures", 1));

    model.reset(); // sign-out
    EXPECT_FALSE(model.snapshot());
    EXPECT_FALSE(model.isLoading());

    // The previous user's answers: a state, a failure and a capture list.
    h.release(R"({"result": {"state": "paused"}})");
    ASSERT_TRUE(spinUntil([&] { return loading->done && pausing->done; }));
    EXPECT_FALSE(model.snapshot());
    EXPECT_FALSE(model.isLoading());
    EXPECT_FALSE(model.errorMessage());
    EXPECT_TRUE(model.captures().empty());
    EXPECT_FALSE(model.capturesLoaded());

    // The same with failures.
    auto again = watch(model.load());
    ASSERT_TRUE(h.waitFor("recorder.snapshot", 2));
    model.reset();
    h.release(R"({"error": "Signed out."})");
    ASSERT_TRUE(spinUntil([&] { return again->done; }));
    EXPECT_FALSE(model.errorMessage());
    EXPECT_FALSE(model.isLoading());
}

TEST(RecordingModelTest, CapturesAreFetchedOnlyWhileShownAndRequestsFoldIntoOneMoreFetch) {
    std::string scenario = capturesScenario;
    scenario.insert(1, R"("methods": {"recorder.listCaptures": [{"hold": true}]},)");
    ModelsHarness h(scenario);
    auto& model = *h.recording;

    // Nobody shows the list: events fetch nothing.
    h.push(R"({"type": "recorder.updated", "snapshot": {"state": "recording"}})");
    EXPECT_EQ(h.received("recorder.listCaptures"), 0u);

    model.showCaptures(true);
    ASSERT_TRUE(h.waitFor("recorder.listCaptures", 1));
    h.push(R"({"type": "recorder.updated", "snapshot": {"state": "paused"}})");
    h.push(R"({"type": "recorder.updated", "snapshot": {"state": "paused"}})");
    h.release(R"({"result": []})");
    ASSERT_TRUE(h.waitFor("recorder.listCaptures", 2));
    EXPECT_TRUE(model.capturesLoaded());
    h.release(R"({"result": [{"id": "x", "startedAt": "a", "completedAt": "b"}]})");
    ASSERT_TRUE(spinUntil([&] { return model.captures().size() == 1; }));
    EXPECT_EQ(h.received("recorder.listCaptures"), 2u) << "two requests, one more fetch";

    // A view that stops showing the list ends the refreshing.
    model.showCaptures(false);
    h.push(R"({"type": "recorder.updated", "snapshot": {"state": "recording"}})");
    EXPECT_EQ(h.received("recorder.listCaptures"), 2u);
}

TEST(RecordingModelTest, AFailedFetchStillEndsTheLoadingStateOfTheList) {
    ModelsHarness h(R"({"methods": {"recorder.listCaptures":
        [{"respond": {"ok": false, "error": "No captures today."}}]}})");
    auto& model = *h.recording;
    model.showCaptures(true);
    ASSERT_TRUE(spinUntil([&] { return model.capturesLoaded(); }));
    EXPECT_EQ(model.errorMessage(), "No captures today.");
}

TEST(RecordingModelTest, TheInspectorShowsOnlyCompleteEnrichmentsAsReceived) {
    ModelsHarness h(capturesScenario);
    auto& model = *h.recording;
    model.showCaptures(true);
    ASSERT_TRUE(spinUntil([&] { return model.capturesLoaded(); }));
    ASSERT_EQ(model.captures().size(), 3u);
    const auto& rows = *model.enrichedCaptures();
    ASSERT_EQ(rows.rowCount(), 1);
    const auto row = rows.row(0);
    EXPECT_EQ(row["id"], "c1");
    EXPECT_EQ(row["title"], "Screen capture") << "no dense caption";
    EXPECT_EQ(row["time"], "not a time") << "an unreadable time is shown as received";
    EXPECT_EQ(row["actions"].toStringList(), (QStringList{"1. Opened <b>mail</b>", "2. Typed"}));
    EXPECT_EQ(row["treeHeading"], "Semantic tree \u00b7 small update");
    EXPECT_EQ(row["treeReason"], "Focus moved");
    const auto window = row["tree"].toList()[0].toMap();
    EXPECT_EQ(window["uiElement"], "window");
    EXPECT_FALSE(window["focused"].toBool());
    const auto field = window["children"].toList()[0].toMap();
    EXPECT_TRUE(field["focused"].toBool());
    EXPECT_FALSE(field["hasChildren"].toBool());
}

TEST(RecordingModelTest, ResumeStartsOnlyWithBothPermissions) {
    ModelsHarness h;
    auto& model = *h.recording;
    await(model.load());
    NativeCapturePermissionSnapshot grants{true, false};
    int reads = 0;
    const auto read = [&] {
        ++reads;
        return grants;
    };
    EXPECT_FALSE(model.resume(read));
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(h.received("recorder.start"), 0u);
    grants.screenRecording = true;
    EXPECT_TRUE(model.resume(read));
    ASSERT_TRUE(spinUntil([&] { return state(model) == RecorderState::recording; }));
}

// ---- the paused reminder --------------------------------------------------------------

namespace {

struct ReminderRig {
    ReminderRig()
        : timers(std::make_shared<torvane::runtime::ManualTimerSource>())
        , client(timers)
        , recording(client, h.analytics)
        , reminder(recording, timers, h.clock, [this] { return idle; }) {
        reminder.isEnabled = [this] { return enabled; };
        reminder.remind = [this] {
            ++reminders;
            return shows;
        };
    }
    void set(RecorderState state) {
        const std::string text =
            std::string(R"({"type":"recorder.updated","snapshot":{"state":")") +
            std::string(torvane::contracts::jsonString(state)) + "\"}}";
        torvane::contracts::CodingPath path;
        recording.apply(torvane::runtime::RuntimeEvent::decode(boost::json::parse(text), path));
    }
    // One beat of the loop: the wall clock and the check clock move together.
    void beat() {
        h.clock.advance(30);
        timers->advance(std::chrono::seconds(30));
    }

    struct Analytics {
        Analytics()
            : defaults(dir.filePath("d.ini"))
            , analytics(client, defaults, clock, scheduler, {}) {}
        QTemporaryDir dir;
        torvane::identity::test::ManualClock clock;
        torvane::identity::test::ManualScheduler scheduler;
        torvane::identity::test::FakeAnalyticsClient client;
        torvane::identity::UserDefaults defaults;
        torvane::identity::NativeAnalytics analytics;
    } h;
    std::shared_ptr<torvane::runtime::ManualTimerSource> timers;
    torvane::runtime::RuntimeClient client;
    RecordingModel recording;
    ScreenPausedReminder reminder;
    bool enabled = true;
    bool shows = true;
    std::optional<double> idle = 5;
    int reminders = 0;
};

} // namespace

TEST(ScreenPausedReminderTest, RemindsAnHourAfterThePauseWasSeenAndOnlyWhileTheUserIsActive) {
    app();
    ReminderRig r;
    r.set(RecorderState::paused);
    r.beat(); // the pause is first seen: the hour starts
    ASSERT_TRUE(r.reminder.dueAt());
    for (int i = 0; i < 119; ++i) {
        r.beat();
    }
    EXPECT_EQ(r.reminders, 0) << "not before the hour";
    r.idle = 600; // away from the computer
    r.beat();
    EXPECT_EQ(r.reminders, 0);
    r.idle = 3;
    r.shows = false; // the walkthrough shows something: tried again at the next beat
    r.beat();
    EXPECT_EQ(r.reminders, 1);
    r.shows = true;
    r.beat();
    EXPECT_EQ(r.reminders, 2);
    const auto shownAt = r.h.clock.now();
    EXPECT_EQ(*r.reminder.dueAt(), shownAt + std::chrono::hours(1));
}

TEST(ScreenPausedReminderTest, AResumeSeenByACheckCancelsTheHourAndDisabledRemindsNever) {
    app();
    ReminderRig r;
    r.set(RecorderState::stopped); // stopped counts as paused
    r.beat();
    const auto firstHour = *r.reminder.dueAt();
    // Resumed and paused again between two checks: the running hour stays.
    r.set(RecorderState::recording);
    r.set(RecorderState::paused);
    r.beat();
    EXPECT_EQ(*r.reminder.dueAt(), firstHour);
    // Resumed for one check: the hour is dropped, and a new pause starts a new one.
    r.set(RecorderState::recording);
    r.beat();
    EXPECT_FALSE(r.reminder.dueAt());
    r.set(RecorderState::paused);
    r.beat();
    EXPECT_EQ(*r.reminder.dueAt(), r.h.clock.now() + std::chrono::hours(1));

    r.enabled = false; // before onboarding is complete
    for (int i = 0; i < 200; ++i) {
        r.beat();
    }
    EXPECT_FALSE(r.reminder.dueAt());
    EXPECT_EQ(r.reminders, 0);
}

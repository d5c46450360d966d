// What the app costs while nothing happens, beside a bare Qt Quick window of one Text at rest in
// the same run: the share of one core and the wake-ups a second of all the app's threads, over
// half a minute (TORVANE_REST_SECONDS) once each state has settled. The states at rest: the
// Home of 200 chats, the Home closed with only the dock and the tray left, and the Home closed
// with a live suggestion's icon waiting beside the still pointer (over the 5 s the icon is up
// once it has settled: it fades 10 s after it shows); goal: each within
// twice the bare window's wake-ups and under 0.1 % of a core. The signed-out screen, whose tour
// plays for as long as it shows, is measured beside them, and once more with its frames counted
// (the app's frame trace). Its tour never ends, so the screen is never at rest: its wake-ups
// for each frame it shows are held, as the states at rest are, within twice a bare window's,
// the bare window showing an animation of its own (a square gliding across it), which is what
// Qt itself costs for each frame of an animation. The goal first set, at most two wake-ups for
// each frame whatever Qt costs, lies under that floor; it is printed beside. Those wake-ups are
// counted as the times the threads put themselves to sleep; their runs, which also count each
// time another task took a thread's CPU, are printed beside. Mousepad idle, where the desktop
// has it, is measured in the same run as a second floor: an everyday app at rest.
// The app is the real program started by the run command on the test desktop, with the stand-in
// host and identity provider and fresh folders.

#include "Torvane/identity/PostHogClient.h"
#include "bench/ProcessUse.h"
#include "tests/desktop/DisplayLooker.h"
#include "tests/desktop/PeerApp.h"
#include "tests/desktop/RunCommandApp.h"
#include "tests/desktop/TrayMenuReader.h"

#include <QCoreApplication>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <optional>
#include <thread>
#include <utility>

namespace {

using namespace std::chrono_literals;
using torvane::bench::ProcessUse;
using torvane::bench::RestFigures;
using torvane::testing::PeerApp;
using torvane::testing::RunCommandApp;

constexpr double wakeupGoal = 2.0; // times the bare window's
constexpr double coreGoal = 0.001; // of one core
constexpr double firstWakeupsPerFrameGoal = 2.0;

std::chrono::seconds window() {
    const int seconds = qEnvironmentVariableIntValue("TORVANE_REST_SECONDS");
    return std::chrono::seconds(seconds > 0 ? seconds : 30);
}

// The process's readings a window apart; it runs on meanwhile (the bench only reads /proc).
// The threads that ran most are named on the error output.
std::pair<ProcessUse, ProcessUse>
readOverWindow(pid_t pid, const char* what, std::chrono::seconds span = std::chrono::seconds(0)) {
    auto from = torvane::bench::processUse(pid);
    std::this_thread::sleep_for(span.count() > 0 ? span : window());
    auto to = torvane::bench::processUse(pid);
    std::fprintf(stderr, "rest bench: %s: the threads that ran most: %s\n", what,
                 torvane::bench::busiestThreads(from, to).c_str());
    return {std::move(from), std::move(to)};
}

// The process's figures over the window.
RestFigures measure(pid_t pid, const char* what = "",
                    std::chrono::seconds span = std::chrono::seconds(0)) {
    const auto [from, to] = readOverWindow(pid, what, span);
    return torvane::bench::between(from, to);
}

// A state's settling time: what it started (a fade, a first layout) ends well within it.
void settle() {
    std::this_thread::sleep_for(3s);
}

// This build, or another one to compare with (TORVANE_REST_BUILD, a build folder, with
// TORVANE_REST_SOURCE, its checkout).
RunCommandApp::Paths paths() {
    const QString build = qEnvironmentVariable("TORVANE_REST_BUILD");
    if (!build.isEmpty()) {
        return {build + QStringLiteral("/bin/Torvane"), build,
                qEnvironmentVariable("TORVANE_REST_SOURCE", build + QStringLiteral("/.."))};
    }
    return {TORVANE_APP, TORVANE_BINARY_DIR, TORVANE_SOURCE_DIR};
}

// Whether `pid` shows any window on screen.
bool showsAnyWindow(pid_t pid) {
    using namespace torvane::platform;
    for (const auto& w : desktopBackends()
                             .windows->windowList(windows::onScreenOnly, 0)
                             .value_or(std::vector<windows::WindowInfo>{})) {
        if (w.ownerPID == pid) {
            return true;
        }
    }
    return false;
}

// Whether `pid` shows a window named `name` that bypasses the window manager, as the pointer's
// icon does: the window list, of the managed windows, leaves it out.
bool showsUnmanagedWindow(pid_t pid, const std::string& name) {
    const torvane::testing::DisplayLooker x;
    auto* tree = xcb_query_tree_reply(x.conn, xcb_query_tree(x.conn, x.root), nullptr);
    if (!tree) {
        return false;
    }
    const auto* children = xcb_query_tree_children(tree);
    const bool shown =
        std::any_of(children, children + xcb_query_tree_children_length(tree), [&](xcb_window_t w) {
            return x.overrideRedirect(w) && x.mapped(w) && x.pidOf(w) == std::uint32_t(pid) &&
                   x.nameOf(w) == name;
        });
    std::free(tree);
    return shown;
}

std::size_t countOf(const std::string& text, const std::string& what) {
    std::size_t count = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++count;
    }
    return count;
}

void report(benchmark::State& state, const char* name, const RestFigures& figures,
            const RestFigures& floor) {
    state.counters[std::string(name) + "_core_pct"] = figures.coreShare * 100;
    state.counters[std::string(name) + "_wakeups"] = figures.wakeupsPerSecond;
    // A bare window at rest may not wake at all in half a minute: its figure counts as at least
    // one wake-up every two seconds, so that the ratio stays a number.
    state.counters[std::string(name) + "_wakeup_ratio"] =
        figures.wakeupsPerSecond / std::max(floor.wakeupsPerSecond, 0.5);
}

// The wake-ups for each frame shown: the times the threads put themselves to sleep, each ended
// by one wake-up. The threads' runs for each frame (what this figure was before) are printed
// beside it: they also count each time another task took a thread's CPU while it was drawing,
// which on a shared machine grows with the others' load and wakes nothing.
double reportPerFrame(benchmark::State& state, const std::string& name, const RestFigures& figures,
                      double frames) {
    const double wakeups = figures.sleepsPerSecond / std::max(frames, 1.0);
    state.counters[name + "_wakeups_per_frame"] = wakeups;
    state.counters[name + "_runs_per_frame"] = figures.wakeupsPerSecond / std::max(frames, 1.0);
    state.counters[name + "_frame_core_pct"] = figures.coreShare * 100;
    return wakeups;
}

// The floor: a bare Qt Quick window of one Text at rest, as the counters "bare_…"; none when it
// never drew (the benchmark is then skipped).
std::optional<RestFigures> bareWindowAtRest(benchmark::State& state) {
    auto bare = PeerApp::start(TORVANE_BARE_WINDOW);
    if (!bare.waitForLine("first frame")) {
        state.SkipWithError("the bare window never drew");
        return std::nullopt;
    }
    settle();
    const auto floor = measure(bare.pid(), "bare window");
    state.counters["bare_core_pct"] = floor.coreShare * 100;
    state.counters["bare_wakeups"] = floor.wakeupsPerSecond;
    return floor;
}

// Closes the Home's window as the user does and waits until it has gone; false when it stays.
bool closesHome(pid_t app) {
    return torvane::testing::closeWindowOf(app, "Torvane") && torvane::testing::waitUntil([&] {
               return !torvane::testing::showsWindow(app, "Torvane");
           });
}

// A Home of `chats` chats written into `dir`; none when it could not be (the benchmark is then
// skipped).
std::optional<QString> homeScenario(benchmark::State& state, const QTemporaryDir& dir, int chats) {
    const QString scenario = dir.filePath("home.json");
    if (!torvane::testing::writeHomeScenario(scenario, chats)) {
        state.SkipWithError("the Home's scenario could not be written");
        return std::nullopt;
    }
    return scenario;
}

void BM_AtRestBesideABareWindow(benchmark::State& state) {
    QTemporaryDir dir;
    const auto written = homeScenario(state, dir, 200);
    if (!written) {
        return;
    }
    const QString& scenario = *written;
    for (auto _ : state) {
        const auto bare = bareWindowAtRest(state);
        if (!bare) {
            return;
        }
        const RestFigures floor = *bare;
        double bareWakeupsPerFrame = 0;
        {
            auto moving = PeerApp::start(TORVANE_BARE_WINDOW, {"--moving"});
            if (!moving.waitForLine("first frame")) {
                state.SkipWithError("the moving bare window never drew");
                return;
            }
            settle();
            const auto framesSoFar = [&moving]() -> std::optional<long> {
                moving.send("frames");
                const auto line = moving.waitForLine("frames ");
                return line ? std::optional<long>(std::stol(line->substr(7))) : std::nullopt;
            };
            const auto before = framesSoFar();
            const auto figures = measure(moving.pid(), "bare window, moving");
            const auto after = framesSoFar();
            if (!before || !after) {
                state.SkipWithError("the moving bare window did not say its frames");
                return;
            }
            const double frames = static_cast<double>(*after - *before) /
                                  std::chrono::duration<double>(window()).count();
            state.counters["bare_moving_frames"] = frames;
            bareWakeupsPerFrame = reportPerFrame(state, "bare_moving", figures, frames);
        }
        if (const auto editor = QStandardPaths::findExecutable(QStringLiteral("mousepad"));
            !editor.isEmpty()) {
            auto mousepad = PeerApp::start(editor.toStdString());
            if (torvane::testing::waitUntil([&] { return showsAnyWindow(mousepad.pid()); })) {
                settle();
                const auto idle = measure(mousepad.pid(), "Mousepad");
                state.counters["mousepad_core_pct"] = idle.coreShare * 100;
                state.counters["mousepad_wakeups"] = idle.wakeupsPerSecond;
            } else {
                std::fprintf(stderr, "rest bench: Mousepad showed no window; not measured\n");
            }
        }

        {
            RunCommandApp run(paths(), {false, {}, {}});
            if (!run.app() || !run.logged("[shell] first frame of the main window", 60s) ||
                !run.logged("[shell] phase signedOut", 60s)) {
                std::fprintf(stderr, "%s\n%s\n", run.error().c_str(), run.log().c_str());
                state.SkipWithError("the app never showed its sign-in screen");
                return;
            }
            settle();
            // Not at rest: the tour plays over the screen for as long as it shows.
            report(state, "signed_out_tour", measure(*run.app(), "signed out"), floor);
        }
        {
            // The same, each frame the app swaps logged: the wake-ups beside the frames shown.
            RunCommandApp run(paths(), {false, {}, {{"TORVANE_FRAME_TRACE", "1"}}});
            if (!run.app() || !run.logged("[shell] phase signedOut", 60s)) {
                std::fprintf(stderr, "%s\n%s\n", run.error().c_str(), run.log().c_str());
                state.SkipWithError("the app never showed its sign-in screen");
                return;
            }
            settle();
            const auto framesSoFar = [&run] { return countOf(run.log(), "[frames] window"); };
            const auto before = framesSoFar();
            const auto figures = measure(*run.app(), "signed out, frames counted");
            const double frames = static_cast<double>(framesSoFar() - before) /
                                  std::chrono::duration<double>(window()).count();
            state.counters["signed_out_tour_frames"] = frames;
            const double wakeups = reportPerFrame(state, "signed_out_tour", figures, frames);
            state.counters["signed_out_tour_wakeups_per_frame_ratio"] =
                wakeups / std::max(bareWakeupsPerFrame, 1e-9);
        }
        {
            RunCommandApp run(paths(), {true, scenario, {}});
            if (!run.app() || !run.signIn() || !run.logged("[shell] phase ready", 60s) ||
                !run.logged("[home] finished loading", 60s)) {
                std::fprintf(stderr, "%s\n%s\n", run.error().c_str(), run.log().c_str());
                state.SkipWithError("the app never showed the Home");
                return;
            }
            // A new Home of many chats offers folders once, its two demos playing while the
            // offer shows; sorted into folders, as a user would, the Home rests.
            if (!run.press("Automatically organize", 60s) || !run.press("Done", 120s)) {
                std::fprintf(stderr, "%s\n%s\n", run.error().c_str(), run.log().c_str());
                state.SkipWithError("the Home's offer of folders could not be taken");
                return;
            }
            settle();
            report(state, "home", measure(*run.app(), "Home"), floor);
            if (!closesHome(*run.app())) {
                state.SkipWithError("the Home did not close");
                return;
            }
            settle();
            report(state, "home_closed", measure(*run.app(), "Home closed"), floor);
        }
        {
            // The Home closed and a live suggestion waiting beside the pointer, which nothing
            // moves. The stand-in host offers it some seconds after sign-in, once the Home has
            // had time to close; the user has seen the icon's reminder its three times, so the
            // icon shows only its caption (the reminder takes turns with it, an animation). The
            // icon fades 10 s after it shows: its figures cover the seconds after it settled.
            const QString offer = dir.filePath("pointer.json");
            QFile file(offer);
            const QByteArray liveOffer =
                R"({"suggestions":{"firstSuggestion":"live","firstSuggestionMs":15000}})";
            if (!file.open(QIODevice::WriteOnly) || file.write(liveOffer) != liveOffer.size()) {
                state.SkipWithError("the pointer's scenario could not be written");
                return;
            }
            file.close();
            RunCommandApp run(paths(), {true, offer, {}, "cursor.hintOpens=3\n"});
            if (!run.app() || !run.signIn() || !run.logged("[shell] phase ready", 60s) ||
                !run.logged("[home] finished loading", 60s) || !closesHome(*run.app())) {
                std::fprintf(stderr, "%s\n%s\n", run.error().c_str(), run.log().c_str());
                state.SkipWithError("the Home did not show and close");
                return;
            }
            // The caption of the stand-in host's first suggestion names the icon's window.
            const std::string caption = "WEEKLY UPDATE";
            if (!torvane::testing::waitUntil(
                    [&] { return showsUnmanagedWindow(*run.app(), caption); }, 60s)) {
                std::fprintf(stderr, "%s\n", run.log().c_str());
                state.SkipWithError("no icon came up beside the pointer");
                return;
            }
            settle();
            const auto figures =
                measure(*run.app(), "pointer icon", std::min(window(), std::chrono::seconds(5)));
            if (!showsUnmanagedWindow(*run.app(), caption)) {
                state.SkipWithError("the pointer's icon faded while it was measured");
                return;
            }
            report(state, "pointer_icon", figures, floor);
        }
    }
    state.counters["wakeup_goal_ratio"] = wakeupGoal;
    state.counters["wakeups_per_frame_goal_ratio"] = wakeupGoal;
    state.counters["wakeups_per_frame_first_goal"] = firstWakeupsPerFrameGoal;
    state.counters["core_goal_pct"] = coreGoal * 100;
}
BENCHMARK(BM_AtRestBesideABareWindow)->Iterations(1)->Unit(benchmark::kSecond);

// A meeting recorded in person, started from the tray's "Record Meeting" as a user starts one, on
// the test desktop's own sound server (its microphone silent): the recorder's threads, the sound
// server's and the capture's control queue, beside the rest of the app, with the Home open after
// sign-in and then closed. Goal: the recorder's threads under 3 % of a core, the rest at its
// rest figures (within twice the bare window's wake-ups and under 0.1 % of a core). The tray
// is the test desktop's only on request: run with TORVANE_TEST_DESKTOP_TRAY=1.
// The events of the start (the press, the recording started, and whatever sign-in left queued)
// go up in one upload at most the analytics client's flush interval later, the largest burst of
// the rest's wake-ups, and so do those of the Home's close: the window after each takes its
// upload in ("recording_start_…", "recording_home_closing_…"), and the recording at rest is
// measured after it.
constexpr double recorderCoreGoal = 0.03; // of one core

// The recorder's threads go by names cut to the kernel's 15 characters.
bool recorderThread(const std::string& name) {
    return name.rfind("torvane.meeting", 0) == 0;
}

// The recorder's threads and the rest of `pid` over the window, as `name`'s counters; false when
// no recorder's thread ran, so the split measured nothing of the recording.
bool reportRecording(benchmark::State& state, const std::string& name, pid_t pid,
                     const RestFigures& floor,
                     std::chrono::seconds span = std::chrono::seconds(0)) {
    const auto [from, to] = readOverWindow(pid, name.c_str(), span);
    const auto recorder = torvane::bench::between(from, to, recorderThread);
    const auto rest = torvane::bench::between(
        from, to, [](const std::string& thread) { return !recorderThread(thread); });
    state.counters[name + "_recorder_core_pct"] = recorder.coreShare * 100;
    state.counters[name + "_recorder_wakeups"] = recorder.wakeupsPerSecond;
    report(state, (name + "_rest").c_str(), rest, floor);
    return recorder.wakeupsPerSecond > 0;
}

// Past the upload of what a step queued for analytics, which the step's own first event may
// have armed: a few seconds over the interval for the upload itself.
std::chrono::seconds pastTheUpload() {
    return std::max(window(), torvane::identity::PostHogClient::flushInterval + 3s);
}

void BM_RecordingBesideRest(benchmark::State& state) {
    if (qEnvironmentVariable("TORVANE_TEST_DESKTOP_TRAY") != QLatin1String("1")) {
        state.SkipWithError("the desktop has no system tray: run with TORVANE_TEST_DESKTOP_TRAY=1");
        return;
    }
    for (auto _ : state) {
        const auto bare = bareWindowAtRest(state);
        if (!bare) {
            return;
        }
        const RestFigures floor = *bare;
        // A Home of a few chats, too few for the offer of folders; a scenario of its own also
        // keeps the stand-in host from announcing a first suggestion at the pointer.
        QTemporaryDir dir;
        const auto written = homeScenario(state, dir, 3);
        if (!written) {
            return;
        }
        const QString& scenario = *written;
        RunCommandApp run(paths(),
                          {true, scenario, {{"QT_LOGGING_RULES", "torvane.meetings.info=true"}}});
        if (!run.app() || !run.signIn() || !run.logged("[meeting] watching for calls", 60s)) {
            std::fprintf(stderr, "%s\n%s\n", run.error().c_str(), run.log().c_str());
            state.SkipWithError("the app's session never became ready");
            return;
        }
        torvane::testing::PopupWatcher popups;
        if (!torvane::testing::pressTrayItem(popups, *run.app(), "Record Meeting") ||
            !run.logged("[meeting] recording in person", 30s)) {
            std::fprintf(stderr, "%s\n", run.log().c_str());
            state.SkipWithError("the tray's \"Record Meeting\" started no recording");
            return;
        }
        settle();
        if (!reportRecording(state, "recording_start", *run.app(), floor, pastTheUpload())) {
            state.SkipWithError("no thread of the recorder ran while it started");
            return;
        }
        if (!reportRecording(state, "recording", *run.app(), floor)) {
            state.SkipWithError("no thread of the recorder ran while it recorded");
            return;
        }
        if (!closesHome(*run.app())) {
            state.SkipWithError("the Home did not close");
            return;
        }
        settle();
        reportRecording(state, "recording_home_closing", *run.app(), floor, pastTheUpload());
        reportRecording(state, "recording_home_closed", *run.app(), floor);
        // The app's quit, as the run command ends it, stops the recording and sends its last
        // chunk.
        run.stop();
        if (!run.logged("[meeting] recording stopped", 10s)) {
            state.SkipWithError("the recording did not stop with the app");
            return;
        }
    }
    state.counters["recorder_core_goal_pct"] = recorderCoreGoal * 100;
    state.counters["wakeup_goal_ratio"] = wakeupGoal;
    state.counters["core_goal_pct"] = coreGoal * 100;
}
BENCHMARK(BM_RecordingBesideRest)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

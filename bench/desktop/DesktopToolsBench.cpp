// The computer-use tools on a real app's window (run through scripts/bench.sh, which starts a
// test desktop for it), end to end through the dispatcher, each beside its floor measured in
// the same run:
//   - tools/get_app_state: one get_app_state of the test app's 1,200-element window (the
//     snapshot, its outline, and the diff against the previous one);
//   - limit/snapshot_build: the snapshot alone (window choice, capture, tree read, outline),
//     the floor of get_app_state;
//   - tools/click_by_index: one click of a button by its index, with the read-back that
//     answers it (a 0.15 s settle pause, then a snapshot and its diff);
//   - tools/click_by_index_no_read_back: the same click answered "ok";
//   - limit/bare_press: the one accessibility call that presses the button, the floor of the
//     click itself;
//   - gtk/...: the same for a GTK app no one here wrote (Mousepad's editor window): its
//     get_app_state beside its bare snapshot, and a click by index (its Edit menu's Select
//     All) with its read-back, and the same click answered "ok" (its checks and the press).
//   - limit/snapshot_after_settle (and gtk/...): the bare snapshot again, each taken after
//     the same 0.15 s idle pause the click's read-back waits (the pause itself untimed).
// Limits, read from the same run: get_app_state within 1.3 times the bare snapshot of the same
// window; a click within the snapshot after the settle pause plus the pause itself, beside
// which the click's own checks and press (click_by_index_no_read_back) show what a click adds
// before the pause. The snapshot after a pause is its own floor because a process that sat idle
// for 0.1 s answers its next few thousand bus round trips about a quarter slower than one
// kept busy, app and all, with no click at all; with every process pinned to one processor
// the difference vanishes, so it is the processors waking, not the click's doing.
// Counters: elements of the outline. The app's own load moves single runs, so each
// benchmark repeats three times and reports the median.

#include "KinestoKit/service/ComputerUseToolDispatcher.h"
#include "KinestoKit/service/PlatformServices.h"
#include "KinestoKit/support/ComputerUseError.h"
#include "platform/clock/Clock.h"
#include "platform/desktop/DesktopBackends.h"
#include "tests/desktop/PeerApp.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <memory>
#include <regex>

using namespace kinesto;
using torvane::testing::PeerApp;
using torvane::testing::waitUntil;

namespace {

// The test app with 1,200 elements in its window, as the snapshot benchmark reads it.
constexpr const char* extraCheckBoxes = "173";
constexpr const char* appName = "torvane-test-app";

constexpr const char* gtkAppName = "mousepad";

class TestAppDirectory final : public AppDirectory {
public:
    explicit TestAppDirectory(pid_t pid)
        : pid_(pid) {}
    RunningAppDescriptor resolve(const std::string& query) const override {
        if (query == gtkAppName && gtkPID > 0) {
            return {gtkAppName, std::nullopt, gtkPID, {}};
        }
        if (query != appName) {
            throw ComputerUseError::appNotFound(query);
        }
        return {appName, std::nullopt, pid_, {}};
    }
    pid_t gtkPID = -1;
    std::vector<std::string> catalogLines() const override { return {}; }
    bool wantsAttention(ax::ProcessID) const override { return false; }
    void cancelAttention(ax::ProcessID) const override {}

private:
    pid_t pid_;
};

struct Bench {
    std::unique_ptr<PeerApp> app;
    std::unique_ptr<PeerApp> gtk;
    std::string selectAll;
    std::unique_ptr<TestAppDirectory> directory;
    std::unique_ptr<ComputerUseService> service;
    std::unique_ptr<ComputerUseToolDispatcher> dispatcher;
    std::string increment;
};
Bench* bench = nullptr;

ToolCallResult call(const std::string& tool, boost::json::object arguments,
                    const char* app = appName) {
    arguments["app"] = app;
    return bench->dispatcher->callTool(tool, arguments);
}

void gtkGetAppState(benchmark::State& state) {
    call("get_app_state", {}, gtkAppName);
    for (auto _ : state) {
        auto result = call("get_app_state", {}, gtkAppName);
        benchmark::DoNotOptimize(result.content.data());
    }
    state.counters["elements"] =
        double(bench->service->snapshotsByApp().at(gtkAppName).elements.size());
}

void gtkSnapshotBuild(benchmark::State& state) {
    auto services = platformSnapshotServices();
    RunningAppDescriptor app{gtkAppName, std::nullopt, bench->gtk->pid(), {}};
    std::size_t count = 0;
    for (auto _ : state) {
        auto s = SnapshotBuilder::build(app, services, SnapshotTextLimit::defaults(),
                                        AccessibilityTreeLimits::defaults(),
                                        SnapshotRecoveryPolicy::readOnly);
        count = s.elements.size();
        benchmark::DoNotOptimize(s.screenshotPNGData);
    }
    state.counters["elements"] = double(count);
}

void gtkClickByIndex(benchmark::State& state, bool readBack) {
    if (readBack) {
        ::unsetenv("KINESTO_ACTION_READ_BACK");
    } else {
        ::setenv("KINESTO_ACTION_READ_BACK", "0", 1);
    }
    for (auto _ : state) {
        auto result = call("click", {{"element_index", bench->selectAll}}, gtkAppName);
        benchmark::DoNotOptimize(result.content.data());
    }
    ::unsetenv("KINESTO_ACTION_READ_BACK");
}

std::size_t elements() {
    return bench->service->snapshotsByApp().at(appName).elements.size();
}

void getAppState(benchmark::State& state) {
    call("get_app_state", {});
    for (auto _ : state) {
        auto result = call("get_app_state", {});
        benchmark::DoNotOptimize(result.content.data());
    }
    state.counters["elements"] = double(elements());
}

void snapshotBuild(benchmark::State& state) {
    auto services = platformSnapshotServices();
    RunningAppDescriptor app{appName, std::nullopt, bench->app->pid(), {}};
    std::size_t count = 0;
    for (auto _ : state) {
        auto s = SnapshotBuilder::build(app, services, SnapshotTextLimit::defaults(),
                                        AccessibilityTreeLimits::defaults(),
                                        SnapshotRecoveryPolicy::readOnly);
        count = s.elements.size();
        benchmark::DoNotOptimize(s.screenshotPNGData);
    }
    state.counters["elements"] = double(count);
}

// The bare snapshot as the read-back meets it: after the settle pause.
void snapshotAfterSettle(benchmark::State& state, bool gtk) {
    auto services = platformSnapshotServices();
    RunningAppDescriptor app{
        gtk ? gtkAppName : appName, std::nullopt, gtk ? bench->gtk->pid() : bench->app->pid(), {}};
    for (auto _ : state) {
        state.PauseTiming();
        torvane::platform::SystemClock::shared().sleep(0.15);
        state.ResumeTiming();
        auto s = SnapshotBuilder::build(app, services, SnapshotTextLimit::defaults(),
                                        AccessibilityTreeLimits::defaults(),
                                        SnapshotRecoveryPolicy::readOnly);
        benchmark::DoNotOptimize(s.screenshotPNGData);
    }
}

void clickByIndex(benchmark::State& state, bool readBack) {
    if (readBack) {
        ::unsetenv("KINESTO_ACTION_READ_BACK");
    } else {
        ::setenv("KINESTO_ACTION_READ_BACK", "0", 1);
    }
    for (auto _ : state) {
        auto result = call("click", {{"element_index", bench->increment}});
        benchmark::DoNotOptimize(result.content.data());
    }
    ::unsetenv("KINESTO_ACTION_READ_BACK");
    state.counters["elements"] = double(elements());
}

void barePress(benchmark::State& state) {
    const auto& snapshot = bench->service->snapshotsByApp().at(appName);
    auto element = *snapshot.elements.at(std::stoi(bench->increment))->element;
    for (auto _ : state) {
        benchmark::DoNotOptimize(element.backend()->performAction(element, "AXPress"));
    }
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication qt(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (!torvane::testing::onTestDesktop() || !torvane::platform::desktopBackends().atspi) {
        std::fprintf(stderr, "run this benchmark on the test desktop (scripts/bench.sh)\n");
        return 1;
    }
    Bench b;
    bench = &b;
    b.app = std::make_unique<PeerApp>(PeerApp::startTestApp({"--extra", extraCheckBoxes}));
    b.directory = std::make_unique<TestAppDirectory>(b.app->pid());
    auto services = ComputerUseServices::platform(*b.directory);
    // The agent cursor is drawn on the GUI thread of a program that has one; none here.
    services.cursor = {};
    b.service = std::make_unique<ComputerUseService>(std::move(services));
    b.dispatcher = std::make_unique<ComputerUseToolDispatcher>(*b.service);
    std::string text;
    if (!waitUntil([&] {
            auto result = b.dispatcher->callToolAsResult("get_app_state", {{"app", appName}});
            text = result.primaryText().value_or("");
            return !result.isError && text.find("Release notes") != std::string::npos;
        })) {
        std::fprintf(stderr, "the test app did not show its window\n");
        return 1;
    }
    std::smatch m;
    if (!std::regex_search(text, m, std::regex("(^|\n)\t*(\\d+) button Increment"))) {
        std::fprintf(stderr, "the test app shows no Increment button\n");
        return 1;
    }
    b.increment = m[2].str();

    b.gtk = std::make_unique<PeerApp>(PeerApp::start(gtkAppName));
    b.directory->gtkPID = b.gtk->pid();
    if (!waitUntil([&] {
            auto result = b.dispatcher->callToolAsResult(
                "get_app_state", {{"app", gtkAppName}, {"disableDiff", true}});
            text = result.primaryText().value_or("");
            return !result.isError && text.find("menu item Select All") != std::string::npos;
        })) {
        std::fprintf(stderr, "Mousepad did not show its window: %s\n", text.c_str());
        return 1;
    }
    if (!std::regex_search(text, m, std::regex("(^|\n)\t*(\\d+) menu item Select All"))) {
        std::fprintf(stderr, "Mousepad shows no Select All\n");
        return 1;
    }
    b.selectAll = m[2].str();

    auto median = [](benchmark::internal::Benchmark* x) {
        x->Repetitions(3)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
    };
    median(benchmark::RegisterBenchmark("tools/get_app_state", getAppState)->Iterations(5));
    median(benchmark::RegisterBenchmark("limit/snapshot_build", snapshotBuild)->Iterations(5));
    median(benchmark::RegisterBenchmark("tools/click_by_index", [](benchmark::State& s) {
               clickByIndex(s, true);
           })->Iterations(5));
    median(benchmark::RegisterBenchmark("limit/snapshot_after_settle", [](benchmark::State& s) {
               snapshotAfterSettle(s, false);
           })->Iterations(5));
    median(
        benchmark::RegisterBenchmark("tools/click_by_index_no_read_back", [](benchmark::State& s) {
            clickByIndex(s, false);
        })->Iterations(10));
    median(benchmark::RegisterBenchmark("limit/bare_press", barePress)->Iterations(10));
    median(benchmark::RegisterBenchmark("gtk/tools/get_app_state", gtkGetAppState)->Iterations(5));
    median(
        benchmark::RegisterBenchmark("gtk/limit/snapshot_build", gtkSnapshotBuild)->Iterations(5));
    median(benchmark::RegisterBenchmark("gtk/tools/click_by_index", [](benchmark::State& s) {
               gtkClickByIndex(s, true);
           })->Iterations(5));
    median(benchmark::RegisterBenchmark("gtk/limit/snapshot_after_settle", [](benchmark::State& s) {
               snapshotAfterSettle(s, true);
           })->Iterations(5));
    median(benchmark::RegisterBenchmark("gtk/tools/click_by_index_no_read_back",
                                        [](benchmark::State& s) { gtkClickByIndex(s, false); })
               ->Iterations(10));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

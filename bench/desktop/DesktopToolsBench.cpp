// The computer-use tools on a real app's window (run through scripts/bench.sh, which starts a
// test desktop for it), end to end through the dispatcher. Each tool call is timed beside its
// floor, measured in the same iterations right after it, so that both meet the same machine:
// on a virtual machine the same snapshot takes from one to two times as long from one run to
// the next, as the processors the app, the bus and this process land on answer each other
// faster or slower, while within a run the pairs move together.
//   - tools/get_app_state: one get_app_state of the test app's 1,200-element window (the
//     snapshot, its outline, and the diff against the previous one); its floor (snapshot_ms)
//     is the bare snapshot of the same window (window choice, capture, tree read, outline).
//     Limit: ratio (get_app_state over snapshot) within 1.3.
//   - tools/click_by_index: one click of a button by its index, with the read-back that
//     answers it (a 0.15 s settle pause, then a snapshot and its diff); its floor (floor_ms)
//     is the bare snapshot taken after the same 0.15 s idle pause (the pause untimed).
//     Limit: the click within the floor plus the pause itself (over_ms at most 0). The
//     snapshot after a pause is its own floor because a process that sat idle for 0.1 s
//     answers its next few thousand bus round trips about a quarter slower than one kept
//     busy, app and all, with no click at all.
//   - tools/click_by_index_no_read_back: the same click answered "ok": what a click adds
//     before the pause (its checks and the press);
//   - limit/bare_press: the one accessibility call that presses the button, the floor of the
//     click itself;
//   - gtk/...: the same for a GTK app no one here wrote (Mousepad's editor window): its
//     get_app_state, and a click by index (its Edit menu's Select All) with its read-back, and
//     the same click answered "ok".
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
#include <chrono>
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

// The click's settle pause before its read-back.
constexpr double settlePause = 0.15;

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

using Clock = std::chrono::steady_clock;

double since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

const char* appOf(bool gtk) {
    return gtk ? gtkAppName : appName;
}

// The bare snapshot of the app's window, in seconds: the floor of the tools.
double bareSnapshot(bool gtk) {
    static auto services = platformSnapshotServices();
    RunningAppDescriptor app{
        appOf(gtk), std::nullopt, gtk ? bench->gtk->pid() : bench->app->pid(), {}};
    auto start = Clock::now();
    auto s = SnapshotBuilder::build(app, services, SnapshotTextLimit::defaults(),
                                    AccessibilityTreeLimits::defaults(),
                                    SnapshotRecoveryPolicy::readOnly);
    benchmark::DoNotOptimize(s.screenshotPNGData);
    return since(start);
}

std::size_t elements(bool gtk) {
    return bench->service->snapshotsByApp().at(appOf(gtk)).elements.size();
}

void getAppState(benchmark::State& state, bool gtk) {
    call("get_app_state", {}, appOf(gtk));
    double tool = 0;
    double floor = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        auto result = call("get_app_state", {}, appOf(gtk));
        benchmark::DoNotOptimize(result.content.data());
        double seconds = since(start);
        state.SetIterationTime(seconds);
        tool += seconds;
        floor += bareSnapshot(gtk);
    }
    state.counters["snapshot_ms"] =
        benchmark::Counter(floor * 1000, benchmark::Counter::kAvgIterations);
    state.counters["ratio"] = floor > 0 ? tool / floor : 0;
    state.counters["elements"] = double(elements(gtk));
}

const std::string& clickTarget(bool gtk) {
    return gtk ? bench->selectAll : bench->increment;
}

void clickByIndex(benchmark::State& state, bool gtk, bool readBack) {
    if (readBack) {
        ::unsetenv("KINESTO_ACTION_READ_BACK");
    } else {
        ::setenv("KINESTO_ACTION_READ_BACK", "0", 1);
    }
    double tool = 0;
    double floor = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        auto result = call("click", {{"element_index", clickTarget(gtk)}}, appOf(gtk));
        benchmark::DoNotOptimize(result.content.data());
        double seconds = since(start);
        state.SetIterationTime(seconds);
        tool += seconds;
        if (readBack) {
            torvane::platform::SystemClock::shared().sleep(settlePause);
            floor += bareSnapshot(gtk);
        }
    }
    ::unsetenv("KINESTO_ACTION_READ_BACK");
    if (readBack) {
        double n = double(state.iterations());
        state.counters["floor_ms"] = floor / n * 1000;
        state.counters["over_ms"] = (tool - floor) / n * 1000 - settlePause * 1000;
    }
    state.counters["elements"] = double(elements(gtk));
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
    for (bool gtk : {false, true}) {
        std::string prefix = gtk ? "gtk/" : "";
        median(benchmark::RegisterBenchmark((prefix + "tools/get_app_state").c_str(),
                                            [gtk](benchmark::State& s) { getAppState(s, gtk); })
                   ->UseManualTime()
                   ->Iterations(5));
        median(
            benchmark::RegisterBenchmark((prefix + "tools/click_by_index").c_str(),
                                         [gtk](benchmark::State& s) { clickByIndex(s, gtk, true); })
                ->UseManualTime()
                ->Iterations(5));
        median(benchmark::RegisterBenchmark(
                   (prefix + "tools/click_by_index_no_read_back").c_str(),
                   [gtk](benchmark::State& s) { clickByIndex(s, gtk, false); })
                   ->UseManualTime()
                   ->Iterations(10));
        if (!gtk) {
            median(benchmark::RegisterBenchmark("limit/bare_press", barePress)->Iterations(10));
        }
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

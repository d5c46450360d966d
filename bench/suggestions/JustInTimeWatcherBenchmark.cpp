// The just-in-time watcher's check of a window showing 2,000 pieces of text while it remembers
// 40 windows: each check reads the window (answered at once), works its lines out, compares them
// with what it remembers of the window and asks again, as its content alternates between two
// readings a third apart. Timed beside a bare lower-casing copy of the same texts (goal: within
// 5 times the copy).

#include "Torvane/suggestions/JustInTimeWatcher.h"
#include "bench/BenchApplication.h"
#include "platform/windows/FrontWindows.h"

#include <QCoreApplication>
#include <QString>
#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

using namespace torvane;
using suggestions::JustInTimeWatcher;

namespace {

constexpr int elements = 2000;
constexpr std::uint32_t windows = 40;
constexpr double goal = 5.0;

QCoreApplication& application() {
    return bench::coreApplication("just-in-time-bench");
}

// A word of letters for `n`, so that texts stay apart once their digits are gone.
std::string word(int n) {
    std::string w;
    do {
        w += char('a' + n % 26);
        n /= 26;
    } while (n);
    return w;
}

// A mail window's texts: senders, subjects with counts and dates, previews; a third of them
// differ between the two variants.
contracts::JustInTimeParameters reading(int variant) {
    contracts::JustInTimeParameters p;
    for (int i = 0; i < elements; ++i) {
        contracts::JustInTimeElement e;
        const auto w = word(i % 3 == 0 ? i + variant * 100000 : i);
        switch (i % 4) {
        case 0:
            e.text = "Ana Lima " + w + " <ana.lima" + std::to_string(i) + "@example.com>";
            break;
        case 1:
            e.text = "Re: Quarterly budget review " + w + ", part " + std::to_string(i);
            break;
        case 2:
            e.text = "12 March 2026, 09:" + std::to_string(10 + i % 50) + " \u2014 Unread " + w;
            break;
        default:
            e.text = "Could you look at the figures for the Thursday meeting before we send "
                     "them on? Item " +
                     w + "\u2026";
        }
        p.input.elements.push_back(std::move(e));
    }
    return p;
}

struct Checking {
    Checking() {
        application();
        JustInTimeWatcher::Dependencies d;
        d.timers = timers;
        d.now = [this] { return clock; };
        d.windows = &front;
        d.identify = [](JustInTimeWatcher::ProcessID) { return std::optional<std::string>(); };
        d.ownPID = 1;
        watcher = std::make_unique<JustInTimeWatcher>(std::move(d));
        watcher->shows = [] { return std::optional(JustInTimeWatcher::Shows::list); };
        watcher->read = [this](JustInTimeWatcher::ProcessID)
            -> identity::AppTask<std::optional<contracts::JustInTimeParameters>> {
            co_return readings[shown];
        };
        watcher->ask =
            [](contracts::JustInTimeParameters) -> identity::AppTask<contracts::JustInTimeResult> {
            co_return contracts::JustInTimeResult{};
        };
        readings = {reading(0), reading(1)};
        // Forty windows remembered, the one in front the newest.
        for (std::uint32_t id = 1; id <= windows; ++id) {
            front.set(7, platform::windows::FrontWindow{id, "Inbox"});
            clock += 1;
            watcher->askNow();
        }
    }

    double clock = 0;
    std::shared_ptr<runtime::ManualTimerSource> timers =
        std::make_shared<runtime::ManualTimerSource>();
    platform::windows::SimulatedFrontWindows front;
    std::vector<contracts::JustInTimeParameters> readings;
    std::size_t shown = 0;
    std::unique_ptr<JustInTimeWatcher> watcher;
};

using Clock = std::chrono::steady_clock;
using Seconds = std::chrono::duration<double>;

void BM_CheckBesideALowerCasingCopy(benchmark::State& state) {
    static auto* c = new Checking();
    Seconds work{}, bare{};
    std::int64_t n = 0;
    for (auto _ : state) {
        c->shown = 1 - c->shown;
        c->clock += 1;
        const auto t0 = Clock::now();
        c->watcher->askNow();
        const auto t1 = Clock::now();
        std::vector<QString> copy;
        copy.reserve(elements);
        for (const auto& e : c->readings[c->shown].input.elements) {
            copy.push_back(QString::fromStdString(e.text).toLower());
        }
        benchmark::DoNotOptimize(copy.data());
        const auto t2 = Clock::now();
        work += t1 - t0;
        bare += t2 - t1;
        ++n;
    }
    if (c->watcher->seen().size() != windows || c->watcher->reading()) {
        state.SkipWithError("the watcher did not check as it should");
    }
    state.counters["work_us"] = work.count() * 1e6 / double(n);
    state.counters["bare_us"] = bare.count() * 1e6 / double(n);
    state.counters["ratio"] = work.count() / bare.count();
    state.counters["goal"] = goal;
}
BENCHMARK(BM_CheckBesideALowerCasingCopy)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();

// A feed of 2,000 suggestions, 50 of them dismissed here, takes 100 "suggestions.updated": 10
// change the list (one suggestion's version), 90 bring an equal list with other counts. The work
// per snapshot is timed beside a bare copy of the same list (goal: within 3 times the copy), and
// the Home built on the feed must work its lists out again for the 10 changes only.

#include "Torvane/home/data/HomeModel.h"
#include "Torvane/runtime/JSONValue.h"
#include "Torvane/runtime/RuntimeClient.h"
#include "Torvane/runtime/RuntimeProtocol.h"
#include "Torvane/runtime/TimerSource.h"
#include "bench/BenchApplication.h"
#include "bench/QuietAnalytics.h"
#include "tests/Torvane/suggestions/SuggestionsProbe.h"

#include <QCoreApplication>
#include <QDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

using namespace torvane;

namespace {

using bench::NoClient;
using bench::NoScheduler;
using bench::SteadyClock;

constexpr int suggestionCount = 2000;
constexpr int dismissals = 50;
constexpr int snapshots = 100;
constexpr int changing = 10;
constexpr double goal = 3.0;

QCoreApplication& application() {
    return bench::coreApplication("suggestions-bench");
}

std::string at(int minute) {
    char text[40];
    std::snprintf(text, sizeof text, "2026-03-%02dT%02d:%02d:00.000Z", 1 + minute / 1440,
                  minute / 60 % 24, minute % 60);
    return text;
}

contracts::Suggestion suggestionOf(int i, int version) {
    contracts::Suggestion s;
    s.id = "chat_suggestion_" + std::to_string(i);
    s.createdAt = at(i);
    s.updatedAt = at(i + version);
    s.title = "Book the meeting room number " + std::to_string(i);
    s.shortLabel = "Room " + std::to_string(i);
    s.message = "The review on Thursday has no room yet; book room " + std::to_string(i) + "?";
    s.grounding = "Your calendar";
    s.operationPoint = contracts::OperationPoint::googleCalendar;
    s.state.canRun = true;
    s.state.close = contracts::SuggestionClose::reject;
    s.state.kind = contracts::SuggestionKind::offer;
    s.state.phase = contracts::SuggestionPhase::shown;
    return s;
}

struct Feed {
    Feed()
        : analytics(client, defaults, clock, scheduler, {})
        , link(std::make_shared<runtime::ManualTimerSource>())
        , chats(link, analytics,
                chat::ChatModel::Dependencies{&identity::Clock::system(),
                                              std::make_shared<runtime::ManualTimerSource>()})
        , runs(link, analytics)
        , feed(link, analytics)
        , home(chats, feed, runs, analytics,
               home::HomeModel::Dependencies{std::make_shared<runtime::ManualTimerSource>(), &clock,
                                             [](std::function<void()>) {}}) {
        application();
        // The snapshots, decoded once: 1 in 10 moves one suggestion on to a newer version.
        runtime::MessageDecoder decoder;
        std::vector<contracts::Suggestion> list;
        for (int i = 0; i < suggestionCount; ++i) {
            list.push_back(suggestionOf(i, 0));
        }
        base = list;
        for (int n = 0; n < snapshots; ++n) {
            contracts::SuggestionsSnapshot s;
            s.eventThreshold = 20;
            s.pendingEventCount = n % 20;
            if (n % (snapshots / changing) == 0) {
                // Never one of the dismissed ones, which stay dismissed throughout.
                const int moved = dismissals + n;
                list[moved] = suggestionOf(moved, n + 1);
            }
            s.suggestions = list;
            events.push_back(
                *decoder
                     .decode(
                         R"({"kind":"event","event":{"type":"suggestions.updated","snapshot":)" +
                         runtime::JSONValue::encode(s).text() + "}}")
                     .event);
        }
        contracts::SuggestionsSnapshot first;
        first.suggestions = base;
        suggestions::SuggestionsProbe::takeSnapshot(feed, first);
        std::map<std::string, std::string> dismissed;
        for (int i = 0; i < dismissals; ++i) {
            dismissed[base[i].id] = base[i].updatedAt;
        }
        suggestions::SuggestionsProbe::setDismissedVersions(feed, dismissed);
    }

    NoClient client;
    identity::UserDefaults defaults{QDir::tempPath() +
                                    QStringLiteral("/torvane-suggestions-bench.ini")};
    SteadyClock clock;
    NoScheduler scheduler;
    identity::NativeAnalytics analytics;
    runtime::RuntimeClient link;
    chat::ChatModel chats;
    runs::ExecutionsModel runs;
    suggestions::SuggestionsModel feed;
    home::HomeModel home;
    std::vector<contracts::Suggestion> base;
    std::vector<runtime::RuntimeEvent> events;
};

using Clock = std::chrono::steady_clock;
using Seconds = std::chrono::duration<double>;

void BM_SnapshotsBesideABareCopy(benchmark::State& state) {
    static auto* f = new Feed();
    Seconds work{}, bare{};
    std::int64_t n = 0;
    std::int64_t listsBuilt = 0;
    std::int64_t listChanges = 0;
    std::size_t shownRejected = 0;
    for (auto _ : state) {
        // Start each round from the first snapshot, with the dismissals still standing.
        contracts::SuggestionsSnapshot first;
        first.suggestions = f->base;
        suggestions::SuggestionsProbe::takeSnapshot(f->feed, first);
        f->home.items();
        f->home.passingFilters(f->home.items());
        const auto builds = f->home.listBuilds();
        int changed = 0;
        const auto counting = QObject::connect(
            &f->feed, &suggestions::SuggestionsModel::listChanged, [&] { ++changed; });
        for (const auto& event : f->events) {
            const auto& list = std::get<runtime::RuntimeEvent::SuggestionsUpdated>(event.payload())
                                   .snapshot.suggestions;
            const auto t0 = Clock::now();
            f->feed.apply(event);
            // The Home reads its lists as its views would.
            benchmark::DoNotOptimize(f->home.passingFilters(f->home.items()).size());
            const auto t1 = Clock::now();
            std::vector<contracts::Suggestion> copy = list;
            benchmark::DoNotOptimize(copy.data());
            const auto t2 = Clock::now();
            work += t1 - t0;
            bare += t2 - t1;
            ++n;
        }
        QObject::disconnect(counting);
        listsBuilt = f->home.listBuilds() - builds;
        listChanges = changed;
        shownRejected = 0;
        for (const auto& s : *f->feed.list()) {
            shownRejected += s.state.phase == contracts::SuggestionPhase::rejected;
        }
    }
    state.counters["work_us"] = work.count() * 1e6 / double(n);
    state.counters["bare_us"] = bare.count() * 1e6 / double(n);
    state.counters["ratio"] = work.count() / bare.count();
    state.counters["goal"] = goal;
    state.counters["list_changes"] = double(listChanges);
    state.counters["home_list_builds"] = double(listsBuilt);
    state.counters["home_goal"] = changing;
    state.counters["dismissed_shown"] = double(shownRejected);
}
BENCHMARK(BM_SnapshotsBesideABareCopy)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();

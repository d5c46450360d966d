// The versions pane on a runtime of 200 versions with 60 workers each, beside its limits in one
// run: decoding the status takes at most 2 times a bare Boost.JSON parse of the same text (a plain
// parse on the default resource, its tree freed; the same parse into an arena is shown too); a
// second of the restart wait announces only the status line's text; and the page open on that
// status takes at most 3 MB more than the window without it.

#include "Torvane/contracts/VersionsRecords.h"
#include "bench/QuickBench.h"
#include "tests/Torvane/settings/versions/views/VersionsViewsProbe.h"

#include <QGuiApplication>
#include <QMetaMethod>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <benchmark/benchmark.h>
#include <boost/json.hpp>
#include <boost/json/monotonic_resource.hpp>
#include <chrono>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

Q_IMPORT_QML_PLUGIN(Torvane_KitPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_Settings_SectionsPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_Settings_VersionsPlugin)

using namespace torvane::settings::versions;
using torvane::settings::versions::testing::VersionsHarness;

namespace {

constexpr int versionCount = 200;
constexpr int workersPerModule = 20; // 60 a version over the three modules
constexpr double decodeGoal = 2.0;
constexpr double memoryGoalMB = 3.0;

// The "versions" section of a host: `versionCount` versions, each running every worker of the
// three modules with one setting changed; "v0" runs on the main data, "v1" has data of its own.
boost::json::object bigSection() {
    const char* modules[] = {"roruz", "suggestions", "meetings"};
    boost::json::object described;
    for (const auto* module : modules) {
        boost::json::array workers;
        for (int w = 0; w < workersPerModule; ++w) {
            workers.push_back(boost::json::object{
                {"name", "worker-" + std::to_string(w)},
                {"description", "Does one part of the module's work, step by step."},
                {"settings",
                 boost::json::array{
                     boost::json::object{{"name", "pace"},
                                         {"description", "How often it runs."},
                                         {"values", boost::json::array{"normal", "eager", "calm"}}},
                     boost::json::object{{"name", "wiki"},
                                         {"description", "How it uses the wiki."},
                                         {"values", boost::json::array{"read", "write"}}}}}});
        }
        described[module] =
            boost::json::object{{"summary", "What the module does."}, {"workers", workers}};
    }
    boost::json::array versions;
    for (int v = 0; v < versionCount; ++v) {
        boost::json::object version{{"name", "v" + std::to_string(v)},
                                    {"description", "A version tried on a Tuesday afternoon."},
                                    {"mine", v % 2 == 1},
                                    {"problems", boost::json::array{}}};
        for (const auto* module : modules) {
            boost::json::object running;
            for (int w = 0; w < workersPerModule; ++w) {
                running["worker-" + std::to_string(w)] =
                    boost::json::object{{"pace", (v + w) % 3 ? "eager" : "calm"}};
            }
            version[module] = running;
        }
        if (v == 1) {
            version["state"] = "fresh";
        }
        versions.push_back(version);
    }
    return {{"version", "v0"},
            {"source", "developer"},
            {"assigned", boost::json::object{}},
            {"versions", versions},
            {"modules", described},
            {"state", boost::json::object{{"active", "main"},
                                          {"saved", boost::json::array{}},
                                          {"holds", boost::json::array{}},
                                          {"owned", boost::json::array{}}}},
            {"work", boost::json::array{}},
            {"removable", boost::json::array{}},
            {"problems", boost::json::array{}}};
}

// The status as the host sends it.
const std::string& statusText() {
    static const std::string text = [] {
        auto status = bigSection();
        status["revision"] = 1;
        status["flags"] = boost::json::object{{"justInTimeShows", "list"}};
        return boost::json::serialize(status);
    }();
    return text;
}

// A host serving that status, whose restart after a switch to other data never ends.
std::string restartingScenario() {
    auto section = bigSection();
    section["restartReads"] = 1000000;
    section["failingRead"] = 0;
    return boost::json::serialize(boost::json::object{{"versions", section}});
}

template <class F>
double seconds(int n, F&& f) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < n; ++i) {
        f();
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// `f` timed once after an untimed run of itself: the heap is then as `f` leaves it, so no
// measurement pays for tidying up what the one before it freed.
template <class F>
double warmSeconds(F&& f) {
    f();
    return seconds(1, f);
}

void BM_Status200x60_DecodeBesideBareParse(benchmark::State& state) {
    const auto& text = statusText();
    double decode = 0, bare = 0, arena = 0;
    int n = 0;
    for (auto _ : state) {
        // The limit's baseline: a plain parse, its tree made and freed on the default resource.
        bare += warmSeconds([&] {
            benchmark::DoNotOptimize(
                boost::json::parse(text, {}, torvane::contracts::parseOptions()));
        });
        // The same parse into a scratch arena, as the decode parses, shown beside it.
        arena += warmSeconds([&] {
            boost::json::monotonic_resource scratch;
            benchmark::DoNotOptimize(
                boost::json::parse(text, &scratch, torvane::contracts::parseOptions()));
        });
        // Parsing, building the record and freeing both.
        decode += warmSeconds([&] {
            benchmark::DoNotOptimize(torvane::contracts::decodeText<VersionsStatus>(text));
        });
        ++n;
    }
    state.counters["bytes"] = double(text.size());
    state.counters["decode_ms"] = decode * 1e3 / n;
    state.counters["bare_parse_ms"] = bare * 1e3 / n;
    state.counters["arena_parse_ms"] = arena * 1e3 / n;
    state.counters["ratio"] = decode / bare;
    state.counters["ratio_to_arena_parse"] = decode / arena;
    state.counters["goal"] = decodeGoal;
}

// Counts every notification of `object` between construction and `total()`.
class Announcements {
public:
    explicit Announcements(QObject* object) {
        const auto* meta = object->metaObject();
        for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
            const auto m = meta->method(i);
            if (m.methodType() == QMetaMethod::Signal) {
                spies_.push_back(std::make_unique<QSignalSpy>(object, m));
                names_.push_back(m.name().toStdString());
            }
        }
    }
    int total() const {
        int n = 0;
        for (const auto& s : spies_) {
            n += int(s->count());
        }
        return n;
    }
    int of(const std::string& name) const {
        for (std::size_t i = 0; i < names_.size(); ++i) {
            if (names_[i] == name) {
                return int(spies_[i]->count());
            }
        }
        return 0;
    }

private:
    std::vector<std::unique_ptr<QSignalSpy>> spies_;
    std::vector<std::string> names_;
};

void BM_RestartSecond_Announcements(benchmark::State& state) {
    VersionsHarness h(restartingScenario());
    h.load();
    h.pane->runVersion(QStringLiteral("v1"), QStringLiteral("run"));
    torvane::runtime::testing::spinUntil([&] { return h.pane->restarting(); });
    Announcements heard(h.pane.get());
    int seconds = 0;
    for (auto _ : state) {
        h.wait(1);
        ++seconds;
    }
    if (!h.pane->restarting()) {
        state.SkipWithError(("no restart: " + h.pane->errorText().toStdString()).c_str());
        return;
    }
    state.counters["restarting"] = 1;
    state.counters["announced_per_second"] = double(heard.total()) / seconds;
    state.counters["status_line_per_second"] = double(heard.of("restartLineChanged")) / seconds;
    state.counters["goal"] = 1;
}

void BM_PageOpen_MemoryBesideTheWindow(benchmark::State& state) {
    versions_views_test::Probe probe;
    probe.start(QString::fromStdString(
        boost::json::serialize(boost::json::object{{"versions", bigSection()}})));
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral(":/qt/qml"));
    QQmlComponent page(
        &engine, QUrl(QStringLiteral("qrc:/qt/qml/Torvane/Settings/Versions/VersionsPage.qml")));
    if (page.isError()) {
        state.SkipWithError(page.errorString().toStdString().c_str());
        return;
    }
    QQuickWindow window;
    window.resize(720, 640);
    window.show();
    const auto open = [&] {
        auto* item = qobject_cast<QQuickItem*>(
            page.createWithInitialProperties({{"session", QVariant::fromValue<QObject*>(&probe)},
                                              {"hub", QVariant::fromValue<QObject*>(&probe)},
                                              {"width", 720},
                                              {"height", 640}}));
        item->setParentItem(window.contentItem());
        auto* model = item->property("model").value<VersionsPaneModel*>();
        torvane::runtime::testing::spinUntil(
            [&] { return model->content() == VersionsPaneModel::Content::Loaded; });
        return item;
    };
    // Opened once before, as the window does when a developer comes back to the page.
    delete open();
    double without = 0, with = 0;
    for (auto _ : state) {
        const double before = torvane::bench::drawnResidentMB(window);
        auto* item = open();
        const double after = torvane::bench::drawnResidentMB(window);
        delete item;
        without = before;
        with = after;
    }
    state.counters["window_mb"] = without;
    state.counters["with_page_mb"] = with;
    state.counters["page_mb"] = with - without;
    state.counters["goal_mb"] = memoryGoalMB;
    probe.stop();
}

BENCHMARK(BM_Status200x60_DecodeBesideBareParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RestartSecond_Announcements)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageOpen_MemoryBesideTheWindow)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return torvane::bench::runQuickBenchmarks(argc, argv);
}

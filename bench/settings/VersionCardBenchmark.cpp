// The version card of a version running 60 workers with 5 settings each, beside its limits in
// one run: building the card's rows takes at most 2 times a bare pass that copies the same
// workers' and settings' names and values; a Down press redraws only the two lines whose
// selection changed, and switching a worker off and on removes and inserts only its own rows
// (counted on the card's list model); the page showing that card takes at most 3 MB more than
// the same page on a status whose running version is unknown (no card).

#include "Torvane/contracts/RecordCoding.h"
#include "Torvane/settings/versions/VersionCard.h"
#include "bench/QuickBench.h"
#include "tests/Torvane/settings/versions/views/VersionsViewsProbe.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <benchmark/benchmark.h>
#include <boost/json.hpp>
#include <chrono>
#include <string>
#include <unistd.h>
#include <vector>

Q_IMPORT_QML_PLUGIN(Torvane_KitPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_Settings_SectionsPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_Settings_VersionsPlugin)

using namespace torvane::settings::versions;
using torvane::settings::versions::testing::VersionsHarness;

namespace {

constexpr int workersPerModule = 20; // 60 over the three modules
constexpr int settingsPerWorker = 5;
constexpr double rowsGoal = 2.0;
constexpr double memoryGoalMB = 3.0;

// The "versions" section: "big" runs every worker with one setting changed; `running` names
// the version that runs ("nobody" shows no card).
boost::json::object section(const std::string& running = "big") {
    const char* modules[] = {"roruz", "suggestions", "meetings"};
    boost::json::object described;
    boost::json::object version{{"name", "big"},
                                {"description", "Every worker on."},
                                {"mine", true},
                                {"problems", boost::json::array{}}};
    for (const auto* module : modules) {
        boost::json::array workers;
        boost::json::object on;
        for (int w = 0; w < workersPerModule; ++w) {
            boost::json::array settings;
            for (int s = 0; s < settingsPerWorker; ++s) {
                settings.push_back(boost::json::object{
                    {"name", "setting-" + std::to_string(s)},
                    {"description", "Chooses one thing of the worker. Then more."},
                    {"values", boost::json::array{"normal", "eager", "calm"}}});
            }
            const auto name = std::string(module) + "-worker-" + std::to_string(w);
            workers.push_back(boost::json::object{
                {"name", name},
                {"description", "Does one part of the module's work, step by step."},
                {"settings", settings}});
            on[name] = boost::json::object{{"setting-0", "eager"}};
        }
        described[module] =
            boost::json::object{{"summary", "What the module does."}, {"workers", workers}};
        version[module] = on;
    }
    return {{"version", running},
            {"source", "developer"},
            {"assigned", boost::json::object{}},
            {"versions", boost::json::array{version}},
            {"modules", described},
            {"state", boost::json::object{{"active", "main"},
                                          {"saved", boost::json::array{"monday"}},
                                          {"holds", boost::json::array{}},
                                          {"owned", boost::json::array{}}}},
            {"flagInfo", boost::json::array{boost::json::object{
                             {"name", "justInTimeShows"},
                             {"description", "Where it shows."},
                             {"values", boost::json::array{"list", "window"}}}}},
            {"work", boost::json::array{}},
            {"removable", boost::json::array{}},
            {"problems", boost::json::array{}}};
}

std::string scenario(const std::string& running = "big") {
    return boost::json::serialize(boost::json::object{{"versions", section(running)}});
}

template <class F>
double seconds(int n, F&& f) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < n; ++i) {
        f();
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// What a row of the bare pass holds: the same names and values the card's rows copy.
struct Bare {
    std::string worker;
    std::string setting;
    std::vector<std::string> values;
};

void BM_Card60x5_RowsBesideBarePass(benchmark::State& state) {
    auto status = torvane::contracts::decodeText<VersionsStatus>(boost::json::serialize(section()));
    const auto copy = Editing::from(*status.running(), status);
    constexpr int rounds = 50;
    double built = 0, bare = 0;
    std::size_t count = 0;
    for (auto _ : state) {
        bare += seconds(rounds, [&] {
            std::vector<Bare> out;
            for (const auto* module :
                 {&status.modules.roruz, &status.modules.suggestions, &status.modules.meetings}) {
                for (const auto& worker : module->workers) {
                    out.push_back({worker.name, {}, {}});
                    for (const auto& setting : worker.settings) {
                        out.push_back({worker.name, setting.name, setting.values});
                    }
                }
            }
            benchmark::DoNotOptimize(out);
        });
        built += seconds(rounds, [&] {
            auto out = rows(status, copy);
            count = out.size();
            benchmark::DoNotOptimize(out);
        });
    }
    state.counters["rows"] = double(count);
    state.counters["rows_us"] = built * 1e6 / double(state.iterations() * rounds);
    state.counters["bare_pass_us"] = bare * 1e6 / double(state.iterations() * rounds);
    state.counters["ratio"] = built / bare;
    state.counters["goal"] = rowsGoal;
}

// Every step the card's list model announces.
struct Steps {
    explicit Steps(QAbstractItemModel* model)
        : changed(model, &QAbstractItemModel::dataChanged)
        , inserted(model, &QAbstractItemModel::rowsInserted)
        , removed(model, &QAbstractItemModel::rowsRemoved)
        , moved(model, &QAbstractItemModel::rowsMoved)
        , reset(model, &QAbstractItemModel::modelReset) {}
    // Rows inserted or removed, counted from the announced ranges.
    static int rowsOf(const QSignalSpy& spy) {
        int n = 0;
        for (const auto& args : spy) {
            n += args.at(2).toInt() - args.at(1).toInt() + 1;
        }
        return n;
    }
    QSignalSpy changed, inserted, removed, moved, reset;
};

void BM_Card60x5_DownAndToggleRedrawOnlyTheirLines(benchmark::State& state) {
    VersionsHarness h(scenario());
    h.load();
    auto& pane = *h.pane;
    pane.key(CardKey::down); // the state line
    pane.key(CardKey::down); // the first worker
    double downChanged = 0, toggleRemoved = 0, toggleInserted = 0, others = 0;
    int n = 0;
    for (auto _ : state) {
        {
            Steps steps(pane.lines());
            pane.key(CardKey::down);
            pane.key(CardKey::up);
            downChanged += double(steps.changed.count()) / 2;
            others += double(steps.inserted.count() + steps.removed.count() + steps.moved.count() +
                             steps.reset.count());
        }
        {
            Steps steps(pane.lines());
            pane.key(CardKey::space); // off: its five setting lines go
            toggleRemoved += Steps::rowsOf(steps.removed);
            pane.key(CardKey::space); // on again: they come back
            toggleInserted += Steps::rowsOf(steps.inserted);
            others += double(steps.moved.count() + steps.reset.count());
        }
        ++n;
    }
    h.settle();
    state.counters["lines"] = double(pane.lines()->count());
    state.counters["down_changed_lines"] = downChanged / n;
    state.counters["down_goal"] = 2;
    state.counters["toggle_removed_rows"] = toggleRemoved / n;
    state.counters["toggle_inserted_rows"] = toggleInserted / n;
    state.counters["toggle_goal"] = settingsPerWorker;
    state.counters["other_steps"] = others / n;
}

// A page opened beside the ones already open costs what it adds to the resident size; nothing
// is freed between the measures, so no page is counted in memory another one gave back.
void BM_Card60x5_MemoryBesideThePaneWithoutACard(benchmark::State& state) {
    versions_views_test::Probe withCard;
    versions_views_test::Probe withoutCard;
    withCard.start(QString::fromStdString(scenario("big")));
    withoutCard.start(QString::fromStdString(scenario("nobody")));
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
    const auto open = [&](versions_views_test::Probe& probe) {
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
    // Both opened once before, so that the engine has made every type and glyph.
    delete open(withCard);
    delete open(withoutCard);
    double paneWithCard = 0, paneWithoutCard = 0;
    for (auto _ : state) {
        const double start = torvane::bench::drawnResidentMB(window);
        auto* first = open(withCard);
        const double one = torvane::bench::drawnResidentMB(window);
        auto* second = open(withoutCard);
        const double two = torvane::bench::drawnResidentMB(window);
        paneWithCard = one - start;
        paneWithoutCard = two - one;
        delete second;
        delete first;
    }
    state.counters["pane_with_card_mb"] = paneWithCard;
    state.counters["pane_without_card_mb"] = paneWithoutCard;
    state.counters["card_mb"] = paneWithCard - paneWithoutCard;
    state.counters["goal_mb"] = memoryGoalMB;
    withCard.stop();
    withoutCard.stop();
}

BENCHMARK(BM_Card60x5_RowsBesideBarePass)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Card60x5_DownAndToggleRedrawOnlyTheirLines)
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Card60x5_MemoryBesideThePaneWithoutACard)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return torvane::bench::runQuickBenchmarks(argc, argv);
}

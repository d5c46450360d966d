// The experiments page beside its limits in one run: a drag of 500 slider steps writes each step
// within 2 times a bare QSettings::setValue and syncs the preferences file not once during the
// drag (once, at the release); a hover sample of the swipe pad takes within 2 times a bare move
// of the swipe meter over the same trail; and opening and closing the page 20 times leaves the
// process within 1 MB of its size after the first opening.

#include "Torvane/insitu/overlay/InSituSwipeMeter.h"
#include "Torvane/insitu/settings/AmbientMarks.h"
#include "Torvane/kit/AppStyle.h"
#include "Torvane/settings/experiments/SwipeTestPad.h"
#include "bench/ResidentMemory.h"
#include "tests/Torvane/settings/experiments/views/ExperimentsViewsProbe.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QLocale>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSettings>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <malloc.h>
#include <unistd.h>
#include <vector>

Q_IMPORT_QML_PLUGIN(Torvane_KitPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_InSituPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_Settings_ExperimentsPlugin)

using namespace torvane;

namespace {

constexpr int dragSteps = 500;
constexpr double writeGoal = 2.0;
constexpr double sampleGoal = 2.0;
constexpr double memoryGoalMB = 1.0;

double since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

QByteArray digest(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1);
}

void BM_SliderDrag500_WritesBesideBareSetValue(benchmark::State& state) {
    QTemporaryDir dir;
    const auto path = dir.filePath(QStringLiteral("defaults.ini"));
    const auto barePath = dir.filePath(QStringLiteral("bare.ini"));
    identity::UserDefaults defaults(path);
    insitu::AmbientMarks marks(defaults);
    QSettings bare(barePath, QSettings::IniFormat);
    double written = 0, plain = 0;
    int syncs = 0;
    int released = 0;
    int n = 0;
    for (auto _ : state) {
        // The drag: the swipe speed from 800 in steps of 10, as the slider's moves write it,
        // between the press and the release that hold and release the file's writes.
        QByteArray last = digest(path);
        defaults.holdSync();
        for (int i = 0; i < dragSteps; ++i) {
            const double v = 800 + 10.0 * ((i + n) % 520);
            auto start = std::chrono::steady_clock::now();
            bare.setValue(QStringLiteral("ambientMarks.v2.swipeSpeed"), QString::number(v));
            plain += since(start);
            start = std::chrono::steady_clock::now();
            marks.setSwipeSpeed(v);
            written += since(start);
            const auto now = digest(path);
            syncs += now != last ? 1 : 0;
            last = now;
        }
        const int before = defaults.syncs();
        defaults.releaseSync();
        released += defaults.syncs() - before;
        QFile file(path);
        const auto text = QString::number(marks.swipeSpeed(), 'g', QLocale::FloatingPointShortest);
        if (!file.open(QIODevice::ReadOnly) ||
            !file.readAll().contains(("swipeSpeed=" + text).toUtf8())) {
            state.SkipWithError("the drag's value did not reach the file at the release");
            return;
        }
        ++n;
    }
    state.counters["write_us"] = written * 1e6 / (n * dragSteps);
    state.counters["bare_set_value_us"] = plain * 1e6 / (n * dragSteps);
    state.counters["ratio"] = written / plain;
    state.counters["goal"] = writeGoal;
    state.counters["syncs_during_drag"] = syncs;
    state.counters["syncs_goal"] = 0;
    state.counters["syncs_at_release"] = double(released) / n;
}

void BM_PadSample_BesideABareMeterMove(benchmark::State& state) {
    // A trail of fast strokes across a 400 x 120 pad, a sample every 8 ms.
    std::vector<QPointF> trail;
    for (int i = 0; i < 2000; ++i) {
        const double t = i % 50;
        trail.emplace_back(20 + t * 7.5, 40 + (i / 50 % 4) * 10);
    }
    auto timers = std::make_shared<runtime::ManualTimerSource>();
    settings::experiments::SwipeTestPad pad;
    pad.setTimers(timers);
    pad.lay(400, 120, 130, 16, QSizeF(60, 26));
    insitu::InSituSwipeMeter meter;
    double padTime = 0, bareTime = 0;
    double at = 0;
    std::int64_t samples = 0;
    for (auto _ : state) {
        for (const auto& p : trail) {
            at += 0.008;
            auto start = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(meter.move(p, at));
            bareTime += since(start);
            timers->advance(std::chrono::milliseconds(8));
            start = std::chrono::steady_clock::now();
            pad.moved(p.x(), p.y());
            padTime += since(start);
            ++samples;
        }
    }
    state.counters["sample_us"] = padTime * 1e6 / double(samples);
    state.counters["bare_move_us"] = bareTime * 1e6 / double(samples);
    state.counters["ratio"] = padTime / bareTime;
    state.counters["goal"] = sampleGoal;
}

double settledMB(QQuickWindow& window, QQmlEngine* engine = nullptr) {
    for (int i = 0; i < 5; ++i) {
        window.grabWindow();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    if (engine) {
        engine->collectGarbage();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // What the process still holds, not what the allocator keeps at hand for it.
    malloc_trim(0);
    return bench::residentMB(getpid());
}

// What the allocator has handed out and not had back.
double heapMB() {
    const auto info = mallinfo2();
    return double(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

void BM_PageOpenedAndClosed20Times_Memory(benchmark::State& state) {
    experiments_views_test::Probe probe;
    probe.start(QStringLiteral("{}"));
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral(":/qt/qml"));
    QQmlComponent page(&engine, QUrl(QStringLiteral("qrc:/qt/qml/Torvane/Settings/Experiments/"
                                                    "InteractionPlaygroundView.qml")));
    if (page.isError()) {
        state.SkipWithError(page.errorString().toStdString().c_str());
        return;
    }
    QQuickWindow window;
    window.resize(760, 900);
    window.show();
    // Opened with every section and "More settings" open, then closed.
    const auto openAndClose = [&] {
        auto* item = qobject_cast<QQuickItem*>(page.createWithInitialProperties(
            {{"session", QVariant::fromValue<QObject*>(probe.session())},
             {"hub", QVariant::fromValue<QObject*>(&probe)},
             {"width", 760},
             {"height", 900}}));
        item->setParentItem(window.contentItem());
        for (const char* name : {"justInTimeDisclosure", "alwaysOnDisclosure", "homeDisclosure",
                                 "testingDisclosure"}) {
            if (auto* row = item->findChild<QObject*>(QString::fromLatin1(name))) {
                row->setProperty("expanded", true);
            }
        }
        QCoreApplication::processEvents();
        if (auto* more = item->findChild<QObject*>(QStringLiteral("moreSettings"))) {
            more->setProperty("expanded", true);
        }
        settledMB(window);
        delete item;
        QCoreApplication::processEvents();
    };
    // 20 openings, or as many as EXPERIMENTS_OPENS says (to tell growth from a one-off).
    const int opens = qEnvironmentVariableIntValue("EXPERIMENTS_OPENS") > 1
                          ? qEnvironmentVariableIntValue("EXPERIMENTS_OPENS")
                          : 20;
    double first = 0, last = 0;
    double heapFirst = 0, heapLast = 0;
    for (auto _ : state) {
        openAndClose();
        first = settledMB(window, &engine);
        heapFirst = heapMB();
        for (int i = 1; i < opens; ++i) {
            openAndClose();
            if (qEnvironmentVariableIsSet("EXPERIMENTS_TRACE")) {
                const double rss = settledMB(window, &engine);
                fprintf(stderr, "open %d rss %.3f heap %.3f\n", i + 1, rss, heapMB());
            }
        }
        last = settledMB(window, &engine);
        heapLast = heapMB();
    }
    state.counters["after_first_mb"] = first;
    state.counters["after_20_mb"] = last;
    state.counters["growth_mb"] = last - first;
    state.counters["heap_growth_mb"] = heapLast - heapFirst;
    state.counters["goal_mb"] = memoryGoalMB;
    probe.stop();
}

BENCHMARK(BM_SliderDrag500_WritesBesideBareSetValue)->Iterations(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PadSample_BesideABareMeterMove)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageOpenedAndClosed20Times_Memory)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    torvane::messages::useAppStyle();
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// Artifact pages in windows of their own, on the test desktop: the time from asking for a
// window to the first frame painted after its page has loaded, for the process's first window
// (which starts the web engine) apart from later ones, and the resident memory of the app with
// its web helper processes before, with three windows open and after they closed, beside the
// goal that it comes back to within 10% of before.
//
// The windows are file windows, which hold the same page view as the artifact windows without
// the runtime link behind their model. Run as root, the web engine needs its sandbox off, which
// is the caller's to say: QTWEBENGINE_DISABLE_SANDBOX=1.

#include "Torvane/runs/ArtifactFileWindow.h"
#include "Torvane/runs/ArtifactPages.h"
#include "bench/ResidentMemory.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <unistd.h>

Q_IMPORT_QML_PLUGIN(Torvane_RunsPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_KitPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_MessagesPlugin)

using torvane::runs::ArtifactFileWindow;

namespace {

constexpr double memoryGoalRatio = 1.10;

bool spinUntil(const std::function<bool()>& done, int deadlineMs = 60000) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > deadlineMs) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// This process and every process below it (the web engine's helpers).
std::set<pid_t> family() {
    std::map<pid_t, pid_t> parents;
    if (DIR* proc = opendir("/proc")) {
        while (dirent* entry = readdir(proc)) {
            const pid_t pid = std::atoi(entry->d_name);
            if (pid <= 0) {
                continue;
            }
            std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
            std::string line;
            std::getline(stat, line);
            const auto close = line.rfind(')');
            if (close == std::string::npos) {
                continue;
            }
            std::istringstream rest(line.substr(close + 2));
            char state = 0;
            pid_t parent = 0;
            rest >> state >> parent;
            parents[pid] = parent;
        }
        closedir(proc);
    }
    std::set<pid_t> out{getpid()};
    for (bool grew = true; grew;) {
        grew = false;
        for (const auto& [pid, parent] : parents) {
            if (out.contains(parent) && out.insert(pid).second) {
                grew = true;
            }
        }
    }
    return out;
}

double familyMB() {
    double total = 0;
    for (pid_t pid : family()) {
        total += torvane::bench::residentMB(pid);
    }
    return total;
}

struct Pages {
    QTemporaryDir dir;
    QQmlEngine engine;
    int made = 0;

    Pages() {
        engine.addImportPath(QStringLiteral(":/qt/qml"));
        torvane::runs::ArtifactPages::prepare(engine);
    }

    // A new page in a folder of its own: a heading, paragraphs, a table and a style sheet.
    QUrl next() {
        const QString folder = dir.filePath(QString::number(++made));
        QDir().mkpath(folder);
        QFile css(folder + "/style.css");
        css.open(QIODevice::WriteOnly);
        css.write("body { font-family: sans-serif; margin: 2em; } td { padding: 4px; }");
        QByteArray html = "<!doctype html><html><head><title>Artifact</title>"
                          "<link rel=stylesheet href=style.css></head><body><h1>Plan</h1>";
        for (int i = 0; i < 40; ++i) {
            html += "<p>Step " + QByteArray::number(i) +
                    ": compare the options, note the costs and pick the best one.</p>";
        }
        html += "<table>";
        for (int i = 0; i < 30; ++i) {
            html += "<tr><td>Row " + QByteArray::number(i) + "</td><td>12.50</td></tr>";
        }
        html += "</table></body></html>";
        QFile page(folder + "/index.html");
        page.open(QIODevice::WriteOnly);
        page.write(html);
        return QUrl::fromLocalFile(folder + "/index.html");
    }

    // Opens a window on a new page; milliseconds until a frame was painted after the page had
    // loaded, or a negative number when it never was.
    double open(QQuickWindow** shown = nullptr) {
        const QUrl url = next();
        QElapsedTimer clock;
        clock.start();
        if (ArtifactFileWindow::open(engine, url) != ArtifactFileWindow::Outcome::opened) {
            return -1;
        }
        QQuickWindow* window = ArtifactFileWindow::window(url);
        auto* web = window->findChild<QQuickItem*>(QStringLiteral("artifactWebView"));
        bool painted = false;
        const auto connection = QObject::connect(window, &QQuickWindow::frameSwapped, [&] {
            painted =
                web->property("loadProgress").toInt() == 100 && !web->property("loading").toBool();
        });
        // The page keeps asking for frames while it lays out; one after its load is the mark.
        const bool done = spinUntil([&] {
            window->update();
            return painted;
        });
        QObject::disconnect(connection);
        if (shown) {
            *shown = window;
        }
        return done ? double(clock.nsecsElapsed()) / 1e6 : -1;
    }

    void closeAll() {
        ArtifactFileWindow::closeAll();
        spinUntil([] { return ArtifactFileWindow::count() == 0; });
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

Pages* pages = nullptr;
double firstStartMs = -1;
double beforeEngineMB = 0;

void BM_ArtifactWindowFirstStart(benchmark::State& state) {
    for (auto _ : state) {
        state.SetIterationTime(firstStartMs / 1000.0);
    }
    state.counters["first_window_painted_ms"] = firstStartMs;
    state.counters["rss_before_engine_mb"] = beforeEngineMB;
}
BENCHMARK(BM_ArtifactWindowFirstStart)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

void BM_ArtifactWindowLater(benchmark::State& state) {
    double total = 0;
    int n = 0;
    for (auto _ : state) {
        const double ms = pages->open();
        if (ms < 0) {
            state.SkipWithError("the page was never painted");
            break;
        }
        state.SetIterationTime(ms / 1000.0);
        total += ms;
        ++n;
        state.PauseTiming();
        pages->closeAll();
        state.ResumeTiming();
    }
    state.counters["window_painted_ms"] = n ? total / n : 0;
}
BENCHMARK(BM_ArtifactWindowLater)->UseManualTime()->Iterations(8)->Unit(benchmark::kMillisecond);

void BM_ResidentMemoryThreeWindows(benchmark::State& state) {
    for (auto _ : state) {
        pages->closeAll();
        spinUntil([] { return false; }, 2000); // helpers of closed pages end
        const double before = familyMB();
        for (int i = 0; i < 3; ++i) {
            if (pages->open() < 0) {
                state.SkipWithError("a page was never painted");
                return;
            }
        }
        const double open = familyMB();
        pages->closeAll();
        // The pages' helper processes end on their own after their pages went.
        const auto helpers = family().size();
        spinUntil([&] { return family().size() < helpers; }, 10000);
        spinUntil([] { return false; }, 2000);
        const double after = familyMB();
        state.counters["rss_before_mb"] = before;
        state.counters["rss_three_open_mb"] = open;
        state.counters["rss_after_close_mb"] = after;
        state.counters["after_to_before"] = after / before;
        state.counters["after_to_before_goal"] = memoryGoalRatio;
    }
}
BENCHMARK(BM_ResidentMemoryThreeWindows)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // As the app: Qt Quick's software renderer, and the web engine started by the first page.
    torvane::runs::ArtifactPages::chooseRenderer();
    QGuiApplication app(argc, argv);
    Pages shared;
    pages = &shared;
    beforeEngineMB = familyMB();
    // The process's first window starts the web engine: measured once, apart from the others.
    firstStartMs = shared.open();
    shared.closeAll();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    shared.closeAll();
    return 0;
}

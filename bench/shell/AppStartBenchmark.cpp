// The app from process start: the time to the main window's first frame and to the phase
// signedOut with the stand-in host, and the app's resident memory then, each beside its goal.
// Every run is a fresh process of the real program on a private display, a private session bus
// with a keyring, and fresh user folders (a first run, so the main window opens at launch).

#include "bench/ResidentMemory.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>
#include <csignal>
#include <fstream>
#include <optional>
#include <string>

namespace {

constexpr double firstFrameGoalMs = 500;
constexpr double memoryGoalMB = 150;

// A helper program that runs for the whole benchmark; stopped by its own id.
struct Helper {
    QProcess process;
    ~Helper() {
        if (process.state() != QProcess::NotRunning) {
            process.terminate();
            process.waitForFinished(5000);
        }
    }
};

// The private display, bus and keyring the runs share.
struct Desktop {
    QTemporaryDir dir;
    Helper display;
    Helper bus;
    Helper keyring;
    QString displayName;
    QString busAddress;

    bool start() {
        display.process.start(
            "Xvfb", {"-displayfd", "1", "-screen", "0", "1440x900x24", "-nolisten", "tcp"});
        if (!display.process.waitForReadyRead(10000)) {
            fprintf(stderr, "shell_bench: Xvfb did not start\n");
            return false;
        }
        displayName = ":" + QString::fromLatin1(display.process.readLine()).trimmed();
        bus.process.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
        if (!bus.process.waitForReadyRead(10000)) {
            fprintf(stderr, "shell_bench: the session bus did not start\n");
            return false;
        }
        busAddress = QString::fromLatin1(bus.process.readLine()).trimmed();
        auto environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DBUS_SESSION_BUS_ADDRESS", busAddress);
        environment.insert("XDG_DATA_HOME", dir.filePath("keyring"));
        keyring.process.setProcessEnvironment(environment);
        keyring.process.setProcessChannelMode(QProcess::MergedChannels);
        keyring.process.start("gnome-keyring-daemon",
                              {"--foreground", "--unlock", "--components=secrets"});
        if (!keyring.process.waitForStarted(10000)) {
            fprintf(stderr, "shell_bench: the keyring could not be started\n");
            return false;
        }
        keyring.process.write("throw-away\n");
        keyring.process.waitForBytesWritten(5000);
        keyring.process.closeWriteChannel();
        // The keyring answers once it owns its name on the bus.
        for (int i = 0; i < 200; ++i) {
            QProcess ask;
            ask.setProcessEnvironment(environment);
            ask.start("dbus-send",
                      {"--session", "--print-reply", "--dest=org.freedesktop.DBus", "/",
                       "org.freedesktop.DBus.NameHasOwner", "string:org.freedesktop.secrets"});
            ask.waitForFinished(5000);
            if (ask.readAll().contains("true")) {
                return true;
            }
            QThread::msleep(25);
        }
        fprintf(stderr, "shell_bench: the keyring did not start: %s\n",
                keyring.process.readAll().constData());
        return false;
    }
};

struct Run {
    std::optional<double> firstFrameMs;
    std::optional<double> signedOutMs;
    double rssMB = 0;
};

Run launchOnce(const Desktop& desktop) {
    QTemporaryDir home;
    QDir(home.path()).mkpath("runtime");
    QFile::setPermissions(home.filePath("runtime"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", desktop.displayName);
    environment.insert("QT_QPA_PLATFORM", "xcb");
    environment.insert("DBUS_SESSION_BUS_ADDRESS", desktop.busAddress);
    environment.insert("XDG_CONFIG_HOME", home.filePath("config"));
    environment.insert("XDG_DATA_HOME", home.filePath("data"));
    environment.insert("XDG_CACHE_HOME", home.filePath("cache"));
    environment.insert("XDG_RUNTIME_DIR", home.filePath("runtime"));
    environment.insert("QT_LOGGING_RULES", "torvane.shell.info=true");
    QProcess app;
    app.setProcessEnvironment(environment);
    app.setProcessChannelMode(QProcess::MergedChannels);
    Run run;
    QElapsedTimer clock;
    clock.start();
    app.start(TORVANE_APP, {});
    while (!run.signedOutMs || !run.firstFrameMs) {
        if (!app.waitForReadyRead(30000)) {
            break;
        }
        while (app.canReadLine()) {
            const QByteArray line = app.readLine();
            const double at = clock.nsecsElapsed() / 1e6;
            if (line.contains("[shell] first frame") && !run.firstFrameMs) {
                run.firstFrameMs = at;
            }
            if (line.contains("[shell] phase signedOut") && !run.signedOutMs) {
                run.signedOutMs = at;
                run.rssMB = torvane::bench::residentMB(app.processId());
            }
        }
    }
    app.terminate();
    if (!app.waitForFinished(30000)) {
        app.kill();
        app.waitForFinished();
    }
    return run;
}

void BM_AppStartToFirstFrameAndSignedOut(benchmark::State& state) {
    static Desktop desktop;
    static const bool ready = desktop.start();
    if (!ready) {
        state.SkipWithError("the private display, bus or keyring did not start");
        return;
    }
    double frame = 0;
    double signedOut = 0;
    double rss = 0;
    int n = 0;
    for (auto _ : state) {
        const Run run = launchOnce(desktop);
        if (!run.firstFrameMs || !run.signedOutMs) {
            state.SkipWithError("the app did not reach its first frame and the phase signedOut");
            return;
        }
        state.SetIterationTime(*run.firstFrameMs / 1000.0);
        frame += *run.firstFrameMs;
        signedOut += *run.signedOutMs;
        rss = std::max(rss, run.rssMB);
        ++n;
    }
    state.counters["first_frame_ms"] = frame / n;
    state.counters["first_frame_goal_ms"] = firstFrameGoalMs;
    state.counters["signed_out_ms"] = signedOut / n;
    state.counters["rss_mb"] = rss;
    state.counters["rss_goal_mb"] = memoryGoalMB;
}
BENCHMARK(BM_AppStartToFirstFrameAndSignedOut)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

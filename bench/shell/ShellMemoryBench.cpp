// The app's resident memory beside a bare Qt Quick window of one Text (the floor, drawn with
// the same software renderer), in the same run: at a new user's sign-in screen (goal: within 1.5
// times the floor) and with a Home of 1,000 chats open (goal: within 2.5 times). The app is the
// real program started by the run command on the test desktop, with the stand-in host and the
// stand-in identity provider, fresh user folders and a keyring of its own; the Home's user has
// finished setup and signs in through the accessibility bus, as a screen reader presses the
// button. Each figure is read once the process's memory has settled (unchanged for a second),
// and the median of the runs is reported.

#include "bench/ResidentMemory.h"
#include "platform/accessibility/AtspiAccessibility.h"
#include "platform/desktop/DesktopBackends.h"
#include "tests/desktop/ElementSearch.h"
#include "tests/desktop/PeerApp.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace torvane::platform;
using torvane::testing::PeerApp;
using torvane::testing::waitUntil;
using namespace std::chrono_literals;

constexpr int chatCount = 1000;
constexpr double signInGoal = 1.5;
constexpr double homeGoal = 2.5;

std::string readText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

// The app that the run command started (its setup run is not it).
std::optional<pid_t> appOf(pid_t run) {
    const QString app = QFileInfo(QStringLiteral(TORVANE_APP)).canonicalFilePath();
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(run));
    for (const auto& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        std::istringstream ids(readText(tasks.filePath(task + "/children")));
        for (pid_t child; ids >> child;) {
            if (QFileInfo(QStringLiteral("/proc/%1/exe").arg(child)).canonicalFilePath() != app) {
                continue;
            }
            const auto arguments = readText(QStringLiteral("/proc/%1/cmdline").arg(child));
            if (!arguments.empty() && arguments.find("--setup") == std::string::npos) {
                return child;
            }
        }
    }
    return std::nullopt;
}

// The resident memory once it has stayed within a quarter of a MiB for a second; none when it
// never settles within half a minute (or the process ended).
std::optional<double> settledMB(pid_t pid) {
    using namespace std::chrono;
    const auto end = steady_clock::now() + seconds(30);
    double last = torvane::bench::residentMB(pid);
    auto steadySince = steady_clock::now();
    while (steady_clock::now() < end) {
        std::this_thread::sleep_for(milliseconds(100));
        const double now = torvane::bench::residentMB(pid);
        if (now <= 0) {
            return std::nullopt;
        }
        if (std::abs(now - last) > 0.25) {
            last = now;
            steadySince = steady_clock::now();
        } else if (steady_clock::now() - steadySince >= seconds(1)) {
            return now;
        }
    }
    return std::nullopt;
}

// With TORVANE_BENCH_MAPS_DIR set, keeps the process's mappings at that point (its smaps, as
// `<what>.<n>.smaps`), so that what is resident can be read by mapping.
void keepMappings(pid_t pid, const char* what) {
    const QString dir = qEnvironmentVariable("TORVANE_BENCH_MAPS_DIR");
    if (dir.isEmpty()) {
        return;
    }
    static int n = 0;
    QFile out(QDir(dir).filePath(QStringLiteral("%1.%2.smaps").arg(what).arg(++n)));
    if (out.open(QIODevice::WriteOnly)) {
        out.write(QByteArray::fromStdString(readText(QStringLiteral("/proc/%1/smaps").arg(pid))));
    }
}

// A chat of the Home: a question and its answer. Three a day, the newest at the start of the
// run's year, so that the log holds about a year of days as a user's would.
std::string chatJSON(int i) {
    const auto when = QDateTime(QDate(2026, 1, 1), QTime(21, 0), Qt::UTC).addSecs(-8 * 3600 * i);
    const std::string at = when.toString(Qt::ISODate).toStdString();
    const std::string id = "chat-" + std::to_string(i);
    const std::string n = std::to_string(i);
    return R"({"id":")" + id + R"(","title":"A chat about topic )" + n + R"(","createdAt":")" + at +
           R"(","updatedAt":")" + at +
           R"(","engagements":[],"entries":[],"isUnread":false,"messages":[)" + R"({"id":")" + id +
           R"(-q","role":"user","capturedLocalTime":"","text":"Please look into item )" + n +
           R"( for me.","createdAt":")" + at + R"("},)" + R"({"id":")" + id +
           R"(-a","role":"assistant","capturedLocalTime":"","text":"Here is what I found about item )" +
           n + R"(.","createdAt":")" + at + R"("}]})";
}

class Desktop {
public:
    bool start() {
        if (!desktopBackends().atspi) {
            std::fprintf(stderr, "shell memory bench: %s\n", desktopBackends().reason.c_str());
            return false;
        }
        std::string chats;
        for (int i = 0; i < chatCount; ++i) {
            chats += (i ? "," : "") + chatJSON(i);
        }
        QFile file(scenario());
        if (!file.open(QIODevice::WriteOnly)) {
            return false;
        }
        file.write(
            QByteArray::fromStdString(R"({"chat":{"agent":false,"chats":[)" + chats + "]}}"));
        return true;
    }
    QString scenario() const { return dir_.filePath("home.json"); }

private:
    QTemporaryDir dir_;
};

// The bare window's memory once it has drawn.
std::optional<double> floorMB() {
    auto bare = PeerApp::start(TORVANE_BARE_WINDOW);
    if (!bare.waitForLine("first frame")) {
        return std::nullopt;
    }
    const auto settled = settledMB(bare.pid());
    keepMappings(bare.pid(), "floor");
    return settled;
}

// One run of the app through the run command, as a user with fresh folders.
class AppRun {
public:
    explicit AppRun(bool setUp, const QString& scenario = {}) {
        for (const char* name :
             {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
            const QString folder = home_.filePath(QString::fromLatin1(name));
            QDir().mkpath(folder);
            ::setenv(name, folder.toLocal8Bit().constData(), 1);
        }
        if (setUp) {
            QDir().mkpath(home_.filePath("XDG_CONFIG_HOME/Torvane"));
            QFile settings(home_.filePath("XDG_CONFIG_HOME/Torvane/Torvane.conf"));
            if (settings.open(QIODevice::WriteOnly)) {
                settings.write("[General]\nhasCompletedOnboarding=true\n");
            }
        }
        if (scenario.isEmpty()) {
            ::unsetenv("TORVANE_RUNTIME_SCENARIO");
        } else {
            ::setenv("TORVANE_RUNTIME_SCENARIO", scenario.toLocal8Bit().constData(), 1);
        }
        // A keyring of the run's own, in its folders: nothing signed in before.
        keyring_ = std::make_unique<PeerApp>(PeerApp::start(
            "sh", {"-c", "exec gnome-keyring-daemon --foreground --unlock --components=secrets "
                         "<<end\nthrow-away\nend\n"}));
        if (!waitUntil([] { return secretsServed(); })) {
            std::fprintf(stderr, "shell memory bench: the keyring did not start\n");
            return;
        }
        ::setenv("TORVANE_BUILD_DIR", TORVANE_BINARY_DIR, 1);
        ::setenv("TORVANE_RUN_SKIP_BUILD", "1", 1);
        const std::string log = home_.filePath("app.log").toStdString();
        run_ = std::make_unique<PeerApp>(
            PeerApp::start("sh", {"-c", "exec bash \"$0\" 2>>'" + log + "'",
                                  TORVANE_SOURCE_DIR "/scripts/run.sh"}));
        waitUntil([&] { return (app_ = appOf(run_->pid())).has_value(); });
    }
    ~AppRun() {
        if (run_) {
            run_->stop();
        }
        keyring_.reset();
        // The next run's keyring takes the name only once this one has let it go.
        waitUntil([] { return !secretsServed(); });
    }

    std::optional<pid_t> app() const { return run_ ? app_ : std::nullopt; }
    // The app's log, for a run that went wrong.
    std::string log() const { return readText(home_.filePath("app.log")); }
    bool logged(const std::string& line, std::chrono::seconds deadline) const {
        return waitUntil(
            [&] { return readText(home_.filePath("app.log")).find(line) != std::string::npos; },
            deadline);
    }
    // Presses "Sign in with Google" through the accessibility bus.
    bool signIn() const {
        const auto& bus = *desktopBackends().atspi;
        const auto window = torvane::testing::waitForWindow(bus, *app_, "Torvane");
        if (!window) {
            return false;
        }
        std::optional<ax::Element> button;
        const bool enabled = waitUntil([&] {
            button = torvane::testing::findElement(bus, *window, "AXButton", "Sign in with Google");
            if (!button) {
                return false;
            }
            const auto read = bus.copyAttributeValue(*button, "AXEnabled");
            const auto* on = read.value ? std::get_if<bool>(&*read.value) : nullptr;
            return on && *on;
        });
        return enabled && bus.performAction(*button, "AXPress") == ax::AXError::success;
    }

private:
    static bool secretsServed() {
        return QDBusConnection::sessionBus().interface()->isServiceRegistered(
            QStringLiteral("org.freedesktop.secrets"));
    }

    QTemporaryDir home_;
    std::unique_ptr<PeerApp> keyring_;
    std::unique_ptr<PeerApp> run_;
    std::optional<pid_t> app_;
};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void BM_ResidentMemoryBesideABareWindow(benchmark::State& state) {
    static Desktop desktop;
    static const bool ready = desktop.start();
    if (!ready) {
        state.SkipWithError("the accessibility bus is missing");
        return;
    }
    std::vector<double> floors, signIns, homes;
    for (auto _ : state) {
        const auto floor = floorMB();
        if (!floor) {
            state.SkipWithError("the bare window never drew");
            return;
        }
        floors.push_back(*floor);

        std::optional<double> signIn;
        {
            AppRun run(false);
            if (run.app() && run.logged("[shell] first frame of the main window", 60s) &&
                run.logged("[shell] phase signedOut", 60s)) {
                signIn = settledMB(*run.app());
                keepMappings(*run.app(), "sign-in");
            }
            if (!signIn) {
                std::fprintf(stderr, "%s\n", run.log().c_str());
            }
        }
        if (!signIn) {
            state.SkipWithError("the app never showed its sign-in screen");
            return;
        }
        signIns.push_back(*signIn);

        std::optional<double> home;
        {
            AppRun run(true, desktop.scenario());
            if (run.app() && run.signIn() && run.logged("[shell] phase ready", 60s) &&
                run.logged("[home] finished loading", 60s)) {
                home = settledMB(*run.app());
                keepMappings(*run.app(), "home");
            }
            if (!home) {
                std::fprintf(stderr, "%s\n", run.log().c_str());
            }
        }
        if (!home) {
            state.SkipWithError("the app never showed the Home of its chats");
            return;
        }
        homes.push_back(*home);
    }
    const double floor = median(floors);
    state.counters["floor_mb"] = floor;
    state.counters["sign_in_mb"] = median(signIns);
    state.counters["sign_in_ratio"] = median(signIns) / floor;
    state.counters["sign_in_goal"] = signInGoal;
    state.counters["home_mb"] = median(homes);
    state.counters["home_ratio"] = median(homes) / floor;
    state.counters["home_goal"] = homeGoal;
    state.counters["chats"] = chatCount;
}
BENCHMARK(BM_ResidentMemoryBesideABareWindow)->Iterations(3)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

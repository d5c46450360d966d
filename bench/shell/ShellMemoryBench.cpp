// The app's resident memory beside two floors measured in the same run: a bare Qt Quick window
// of one Text (drawn with the same software renderer), and the same window with the parts every
// session of the app must have (Qt Widgets' application, the status icon with its menu, a Qt
// Quick menu bar). At a new user's sign-in screen (goal: within 1.25 times the floor with those
// parts) and with a Home of 1,000 chats open on the log of all of them, its offer of folders
// showing (goal: within 2 times the bare window); each ratio is reported against both floors.
// The app is the real program started by the run command on the test desktop, with the stand-in
// host and the stand-in identity provider, fresh user folders and a keyring of its own; the
// Home's user has finished setup, signs in and opens the log through the accessibility bus, as a
// screen reader presses the buttons. Each figure is read once the process's memory has settled
// (unchanged for a second), and the median of the runs is reported. The sign-in screen is read
// twice: as it first settles, which is before the tour over it has opened its first card, and
// again once the tour has played a whole pass, when all of it has been made. The same run then
// signs in and opens the terms from the setup's first step, the web engine starting with that
// page: the app is read with the page shown and again once "Done" has closed it, each beside
// the web engine's helper processes (the app's descendants, their resident memory summed).
// Each of these readings also gives the share of anonymous pages (of the app, of the helpers
// summed), which the kernel cannot drop as it does the pages of the web engine's library.
// TORVANE_HOME_CHATS sets another number of chats for the Home (at least 1), for profiling: what
// a heap profiler finds live at the Home's reading with fewer chats, taken from what it finds
// with 1,000, is what the further chats keep. TORVANE_HOME_KILL_AT_READING kills the app at the
// Home's reading, before it can free anything, and ends the benchmark there, so that the blocks
// the profiler finds never freed are those the Home held then.

#include "bench/ResidentMemory.h"
#include "platform/accessibility/AtspiAccessibility.h"
#include "platform/desktop/DesktopBackends.h"
#include "tests/desktop/ElementSearch.h"
#include "tests/desktop/PeerApp.h"
#include "tests/desktop/RunCommandApp.h"
#include "tests/desktop/WebEngineHelpers.h"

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
#include <csignal>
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

int chatCountFromEnvironment() {
    const int asked = qEnvironmentVariableIntValue("TORVANE_HOME_CHATS");
    return asked >= 1 ? asked : 1000;
}
const int chatCount = chatCountFromEnvironment();
constexpr double signInGoal = 1.25; // times the floor with the app's parts
constexpr double homeGoal = 2.0;    // times the bare window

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
// `<what>.<n>.smaps`), so that what is resident can be read by mapping, and its threads' names
// (`<what>.<n>.threads`, one a line), each thread holding a stack and often an allocator arena.
void keepMappings(pid_t pid, const char* what) {
    const QString dir = qEnvironmentVariable("TORVANE_BENCH_MAPS_DIR");
    if (dir.isEmpty()) {
        return;
    }
    static int n = 0;
    const QString name = QDir(dir).filePath(QStringLiteral("%1.%2").arg(what).arg(++n));
    QFile out(name + QStringLiteral(".smaps"));
    if (out.open(QIODevice::WriteOnly)) {
        out.write(QByteArray::fromStdString(
            torvane::testing::readText(QStringLiteral("/proc/%1/smaps").arg(pid))));
    }
    QFile threads(name + QStringLiteral(".threads"));
    if (threads.open(QIODevice::WriteOnly)) {
        const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
        for (const auto& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            threads.write(QByteArray::fromStdString(
                torvane::testing::readText(tasks.filePath(task + QStringLiteral("/comm")))));
        }
    }
}

// The web engine's helper processes under `app`: their resident memory, and their anonymous
// share, summed; how many there are, and how many render a page.
struct Helpers {
    double mb = 0;
    double anonymousMB = 0;
    int count = 0;
    int renderers = 0;
};
Helpers webHelpers(pid_t app) {
    Helpers helpers;
    for (const auto& helper : torvane::testing::webEngineHelpers(app)) {
        helpers.mb += torvane::bench::residentMB(helper.pid);
        helpers.anonymousMB += torvane::bench::anonymousShareMB(helper.pid);
        ++helpers.count;
        helpers.renderers += helper.renderer ? 1 : 0;
    }
    return helpers;
}

class Desktop {
public:
    bool start() {
        if (!desktopBackends().atspi) {
            std::fprintf(stderr, "shell memory bench: %s\n", desktopBackends().reason.c_str());
            return false;
        }
        return torvane::testing::writeHomeScenario(scenario(), chatCount);
    }
    QString scenario() const { return dir_.filePath("home.json"); }

private:
    QTemporaryDir dir_;
};

// A floor window's memory once it has drawn.
std::optional<double> floorMB(const char* program, const char* what) {
    auto bare = PeerApp::start(program);
    if (!bare.waitForLine("first frame")) {
        return std::nullopt;
    }
    const auto settled = settledMB(bare.pid());
    keepMappings(bare.pid(), what);
    return settled;
}

// One run of the app through the run command, as a user with fresh folders.
class AppRun : public torvane::testing::RunCommandApp {
public:
    explicit AppRun(bool setUp, const QString& scenario = {})
        : RunCommandApp({TORVANE_APP, TORVANE_BINARY_DIR, TORVANE_SOURCE_DIR},
                        {setUp, scenario, {}}) {}
    bool logged(const std::string& line, std::chrono::seconds deadline) const {
        return RunCommandApp::logged(line, deadline);
    }
    // Whether the app window shows a button of that name on the accessibility bus (within
    // `deadline`).
    bool showsButton(const std::string& name, std::chrono::seconds deadline) const {
        const auto& bus = *desktopBackends().atspi;
        const auto window = torvane::testing::waitForWindow(bus, *app(), "Torvane");
        return window &&
               waitUntil(
                   [&] {
                       return torvane::testing::findElement(bus, *window, "AXButton", name)
                           .has_value();
                   },
                   deadline);
    }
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
    std::vector<double> floors, partsFloors, signIns, loopedSignIns, homes;
    std::vector<double> termsOpen, termsOpenHelpers, termsClosed, termsClosedHelpers;
    std::vector<double> closedHelperCounts, closedRenderers;
    std::vector<double> loopedSignInAnon, homeAnon, termsClosedAnon, termsClosedHelpersAnon;
    for (auto _ : state) {
        const auto floor = floorMB(TORVANE_BARE_WINDOW, "floor");
        const auto partsFloor = floorMB(TORVANE_BARE_WINDOW_WITH_PARTS, "floor-with-parts");
        if (!floor || !partsFloor) {
            state.SkipWithError("a floor window never drew");
            return;
        }
        floors.push_back(*floor);
        partsFloors.push_back(*partsFloor);

        std::optional<double> signIn, loopedSignIn;
        {
            AppRun run(false);
            if (run.app() && run.logged("[shell] first frame of the main window", 60s) &&
                run.logged("[shell] phase signedOut", 60s)) {
                signIn = settledMB(*run.app());
                keepMappings(*run.app(), "sign-in");
            }
            // A pass takes about 18 s.
            if (signIn &&
                run.logged("[onboarding] the sign-in tour finished its first pass", 60s)) {
                loopedSignIn = settledMB(*run.app());
                keepMappings(*run.app(), "sign-in-looped");
                loopedSignInAnon.push_back(torvane::bench::anonymousShareMB(*run.app()));
            }
            if (!loopedSignIn) {
                std::fprintf(stderr, "%s\n", run.log().c_str());
            }
            // The terms from the setup's first step: shown once a page renders them, closed
            // once its renderer has gone (or, if the web engine keeps one, after 20 s).
            const pid_t app = run.app().value_or(0);
            if (loopedSignIn && run.signIn() && run.press("Terms of Service", 60s) &&
                run.showsButton("Done", 30s) &&
                waitUntil([&] { return webHelpers(app).renderers > 0; }, 60s)) {
                if (const auto open = settledMB(app)) {
                    keepMappings(app, "terms-open");
                    termsOpen.push_back(*open);
                    termsOpenHelpers.push_back(webHelpers(app).mb);
                }
            }
            if (termsOpen.size() == signIns.size() + 1 && run.press("Done")) {
                waitUntil([&] { return webHelpers(app).renderers == 0; }, 20s);
                if (const auto closed = settledMB(app)) {
                    keepMappings(app, "terms-closed");
                    const auto helpers = webHelpers(app);
                    termsClosed.push_back(*closed);
                    termsClosedHelpers.push_back(helpers.mb);
                    closedHelperCounts.push_back(helpers.count);
                    closedRenderers.push_back(helpers.renderers);
                    termsClosedAnon.push_back(torvane::bench::anonymousShareMB(app));
                    termsClosedHelpersAnon.push_back(helpers.anonymousMB);
                }
            }
            if (loopedSignIn && termsClosed.size() != signIns.size() + 1) {
                std::fprintf(stderr, "%s\n", run.log().c_str());
            }
        }
        if (!signIn) {
            state.SkipWithError("the app never showed its sign-in screen");
            return;
        }
        if (!loopedSignIn) {
            state.SkipWithError("the sign-in tour never finished a pass");
            return;
        }
        if (termsClosed.size() != signIns.size() + 1) {
            state.SkipWithError("the terms never showed in the setup, or never closed");
            return;
        }
        signIns.push_back(*signIn);
        loopedSignIns.push_back(*loopedSignIn);

        std::optional<double> home;
        {
            AppRun run(true, desktop.scenario());
            // The Home opens on the dock's page, which lists none of the chats; the log of all
            // of them is a press away in the sidebar, and its newest card shows once it is made.
            if (run.app() && run.signIn() && run.logged("[shell] phase ready", 60s) &&
                run.logged("[home] finished loading", 60s) && run.press("All chats") &&
                run.showsButton("A chat about topic 0", 60s)) {
                home = settledMB(*run.app());
                homeAnon.push_back(torvane::bench::anonymousShareMB(*run.app()));
                keepMappings(*run.app(), "home");
                if (qEnvironmentVariableIsSet("TORVANE_HOME_KILL_AT_READING")) {
                    ::kill(*run.app(), SIGKILL);
                    state.SkipWithError("the app was killed at the Home's reading");
                    return;
                }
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
    const double partsFloor = median(partsFloors);
    state.counters["floor_mb"] = floor;
    state.counters["floor_with_parts_mb"] = partsFloor;
    state.counters["sign_in_mb"] = median(signIns);
    state.counters["sign_in_ratio"] = median(signIns) / floor;
    state.counters["sign_in_parts_ratio"] = median(signIns) / partsFloor;
    state.counters["sign_in_looped_MB"] = median(loopedSignIns);
    state.counters["sign_in_looped_parts_ratio"] = median(loopedSignIns) / partsFloor;
    state.counters["sign_in_parts_goal"] = signInGoal;
    state.counters["home_mb"] = median(homes);
    state.counters["home_ratio"] = median(homes) / floor;
    state.counters["home_parts_ratio"] = median(homes) / partsFloor;
    state.counters["home_goal"] = homeGoal;
    state.counters["chats"] = chatCount;
    state.counters["terms_open_mb"] = median(termsOpen);
    state.counters["terms_open_helpers_mb"] = median(termsOpenHelpers);
    state.counters["terms_closed_mb"] = median(termsClosed);
    state.counters["terms_closed_helpers_mb"] = median(termsClosedHelpers);
    state.counters["terms_closed_helpers"] = median(closedHelperCounts);
    state.counters["terms_closed_renderers"] = median(closedRenderers);
    state.counters["terms_closed_home_ratio"] = median(termsClosed) / median(homes);
    state.counters["sign_in_looped_anon_mb"] = median(loopedSignInAnon);
    state.counters["home_anon_mb"] = median(homeAnon);
    state.counters["terms_closed_anon_mb"] = median(termsClosedAnon);
    state.counters["terms_closed_helpers_anon_mb"] = median(termsClosedHelpersAnon);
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

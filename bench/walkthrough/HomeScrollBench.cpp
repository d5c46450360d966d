// The Home scrolled under the walkthrough's spotlight, in the whole app on the test desktop (run
// through scripts/bench.sh, which starts one), against the stand-in host with a Home of 240 chats
// of today. In the same run, the Home's log is scrolled up and down as a user scrolls it, 60 steps
// a second for 4 s:
//   - alone, as the floor;
//   - at the walkthrough's "open the thread" moment, the Home lifted above the dimming, the
//     callout pointing at the handed chat's card, which moves with every step, so that the
//     spotlight follows it;
// without a compositing manager and under one (xcompmgr, which the benchmark starts), where the
// backdrops dim every screen and the spotlight window covers the whole screen.
// Figures: every frame any window of the app drew, each timed from its update request (or its
// exposure) to the swap of its picture, on the GUI thread as the software renderer draws (goal:
// none over 16 ms under the spotlight), the Home's mean frame beside the floor's, the longest wait
// between two scroll steps (the GUI thread held up between frames), how often the spotlight's view
// made its callout again (goal: never while only its place changes), and the process's memory over
// its size before the walkthrough while it shows and after it ended (beside one screen's picture,
// which a hidden window would keep; the first walkthrough also loads its views' types once).

#include "Torvane/core/Clock.h"
#include "Torvane/home/data/HomeModel.h"
#include "Torvane/onboarding/walkthrough/FirstSuggestionOnboardingModel.h"
#include "bench/AppBenchmarks.h"
#include "bench/FrameLog.h"
#include "bench/ResidentMemory.h"
#include "platform/desktop/DesktopBackends.h"
#include "platform/windows/DisplayScreens.h"
#include "tests/Torvane/onboarding/walkthrough/FirstSuggestionOnboardingProbe.h"
#include "tests/Torvane/shell/AppHarness.h"
#include "tests/desktop/DisplayLooker.h"
#include "tests/desktop/PeerApp.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QQuickItem>
#include <QScreen>
#include <QSignalSpy>
#include <QTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

using namespace torvane;
using namespace torvane::shell;
using namespace torvane::shell::testing;
using onboarding::walkthrough::FirstSuggestionOnboardingProbe;
using onboarding::walkthrough::Moment;
using torvane::bench::FrameLog;
using torvane::testing::PeerApp;
using torvane::testing::waitUntil;

namespace {

constexpr int chatCount = 240;
constexpr double longFrameMs = 16.0;
constexpr double scrollSeconds = 4.0;
// How far the log moves each way from where it starts, and in each step.
constexpr double scrollReach = 300;
constexpr double scrollStep = 12;
// The chat the walkthrough hands off and points at: in the middle of the log.
const std::string handed = "chat-120";

AppHarness* app = nullptr;

// 240 chats of the stand-in host, one a minute from 08:00 today on the harness's clock.
std::string scenario(const identity::Clock& clock) {
    const auto today = QDateTime::fromSecsSinceEpoch(identity::unixSeconds(clock.now())).date();
    std::string chats;
    for (int i = 0; i < chatCount; ++i) {
        const auto at = QDateTime(today, QTime(8, 0).addSecs(i * 60))
                            .toUTC()
                            .toString(Qt::ISODate)
                            .toStdString();
        const auto id = "chat-" + std::to_string(i);
        chats += (i ? "," : "") + std::string(R"({"id": ")") + id + R"(", "title": "Task )" +
                 std::to_string(i) + R"(", "createdAt": ")" + at + R"(", "updatedAt": ")" + at +
                 R"(", "engagements": [], "entries": [], "isUnread": false, "textedAt": [],)" +
                 R"( "messages": [{"id": ")" + id + R"(-m1", "role": "user", "text": "Look )" +
                 R"(into the numbers for the quarter.", "createdAt": ")" + at +
                 R"(", "capturedLocalTime": "09:00"}]})";
    }
    return R"({"chat": {"agent": false, "chats": [)" + chats + "]}}";
}

// The events handled for a while.
void settle(double seconds) {
    torvane::bench::runFor(seconds);
}

// The frames of every shown window of the app, each window's from when it was first seen.
int framesOver(const std::vector<FrameLog::Frame>& frames, double ms) {
    return int(
        std::count_if(frames.begin(), frames.end(), [ms](const auto& f) { return f.ms > ms; }));
}
double longest(const std::vector<FrameLog::Frame>& frames) {
    double most = 0;
    for (const auto& f : frames) {
        most = std::max(most, f.ms);
    }
    return most;
}

struct AppFrames {
    std::vector<std::pair<QPointer<QQuickWindow>, std::unique_ptr<FrameLog>>> logs;

    void watchShown() {
        for (auto* w : QGuiApplication::topLevelWindows()) {
            auto* quick = qobject_cast<QQuickWindow*>(w);
            if (!quick || !quick->isVisible()) {
                continue;
            }
            if (std::none_of(logs.begin(), logs.end(),
                             [&](const auto& l) { return l.first == quick; })) {
                logs.emplace_back(quick, std::make_unique<FrameLog>(quick));
            }
        }
    }
    std::vector<FrameLog::Frame> framesOf(const QQuickWindow* window) const {
        for (const auto& l : logs) {
            if (l.first == window) {
                return l.second->frames;
            }
        }
        return {};
    }
    std::vector<FrameLog::Frame> all() const {
        std::vector<FrameLog::Frame> out;
        for (const auto& l : logs) {
            out.insert(out.end(), l.second->frames.begin(), l.second->frames.end());
        }
        return out;
    }
    double longestOfTitled(const QString& title) const {
        double most = 0;
        for (const auto& l : logs) {
            if (l.first && l.first->title() == title) {
                for (const auto& f : l.second->frames) {
                    most = std::max(most, f.ms);
                }
            }
        }
        return most;
    }
    int framesOfTitled(const QString& title) const {
        int n = 0;
        for (const auto& l : logs) {
            if (l.first && l.first->title() == title) {
                n += int(l.second->frames.size());
            }
        }
        return n;
    }
};

// The first callout the spotlight shows, as its view made it.
QQuickItem* calloutUnder(QQuickItem* item) {
    if (QString::fromLatin1(item->metaObject()->className())
            .startsWith(QLatin1String("FirstSuggestionCalloutPill"))) {
        return item;
    }
    for (auto* child : item->childItems()) {
        if (auto* found = calloutUnder(child)) {
            return found;
        }
    }
    return nullptr;
}
QQuickItem* shownCallout() {
    for (auto* w : QGuiApplication::topLevelWindows()) {
        auto* quick = qobject_cast<QQuickWindow*>(w);
        if (quick && quick->isVisible() && quick->title() == "Walkthrough spotlight") {
            if (auto* found = calloutUnder(quick->contentItem())) {
                return found;
            }
        }
    }
    return nullptr;
}

struct Scrolled {
    std::vector<FrameLog::Frame> home;
    std::vector<FrameLog::Frame> all;
    int spotlightFrames = 0;
    int backdropFrames = 0;
    int steps = 0;
    double longestStepGapMs = 0;
    // The callouts the spotlight's view made again while the Home scrolled.
    int calloutsMade = 0;
    // The longest frame of the Home and of the spotlight windows.
    double longestHomeMs = 0;
    double longestSpotlightMs = 0;
};

// The Home's log scrolled up and down from where it is, as a user's scroll, one step every 16 ms,
// with the frames of every window the app shows meanwhile.
Scrolled scrollTheHome(QQuickWindow& home, QQuickItem& list) {
    AppFrames frames;
    frames.watchShown();
    const double from = list.property("contentY").toDouble();
    const double height = list.property("contentHeight").toDouble();
    const double lowest = std::max(0.0, from - scrollReach);
    const double highest = std::max(lowest, std::min(height - list.height(), from + scrollReach));
    Scrolled out;
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    double y = from;
    double by = scrollStep;
    QPointer<QQuickItem> callout = shownCallout();
    QTimer step;
    step.setTimerType(Qt::PreciseTimer);
    step.setInterval(16);
    QObject::connect(&step, &QTimer::timeout, &list, [&] {
        const qint64 now = clock.nsecsElapsed();
        if (out.steps > 0) {
            out.longestStepGapMs = std::max(out.longestStepGapMs, (now - last) / 1e6);
        }
        last = now;
        ++out.steps;
        if (!callout && (callout = shownCallout())) {
            ++out.calloutsMade;
        }
        if (y + by > highest || y + by < lowest) {
            by = -by;
        }
        y += by;
        QMetaObject::invokeMethod(&list, "userScroll", Q_ARG(qreal, y));
    });
    step.start();
    settle(scrollSeconds);
    step.stop();
    // What it drew of the last steps.
    settle(0.2);
    QMetaObject::invokeMethod(&list, "userScroll", Q_ARG(qreal, from));
    out.home = frames.framesOf(&home);
    out.all = frames.all();
    out.spotlightFrames = frames.framesOfTitled(QStringLiteral("Walkthrough spotlight"));
    out.longestHomeMs = longest(out.home);
    out.longestSpotlightMs = frames.longestOfTitled(QStringLiteral("Walkthrough spotlight"));
    out.backdropFrames = frames.framesOfTitled(QStringLiteral("Walkthrough backdrop"));
    return out;
}

void BM_HomeScrolledUnderTheSpotlight(benchmark::State& state) {
    const bool composited = state.range(0) != 0;
    torvane::testing::DisplayLooker x;
    std::optional<PeerApp> compositor;
    if (composited && !x.compositorRuns()) {
        compositor.emplace(PeerApp::start("xcompmgr"));
        if (!waitUntil(
                [&] {
                    QCoreApplication::processEvents();
                    return x.compositorRuns();
                },
                std::chrono::seconds(20))) {
            state.SkipWithError("xcompmgr did not start");
            return;
        }
        // The app's windows hear of the compositing manager.
        settle(0.5);
    }
    auto* home = app->app->window(QStringLiteral("main"));
    auto* list = home ? app->item(QStringLiteral("main"), QStringLiteral("homeLogList")) : nullptr;
    if (!list) {
        state.SkipWithError("the Home's log is not shown");
        return;
    }
    auto& tour = *app->session().firstSuggestionOnboarding();
    Scrolled alone;
    Scrolled under;
    bool pointedAt = false;
    double shownMB = 0;
    double endedMB = 0;
    for (auto _ : state) {
        alone = scrollTheHome(*home, *list);
        settle(0.5);
        const double before = bench::ownResidentMB();
        // The walkthrough at the Home: the chat handed off, the Home open at its card.
        tour.setHandedChatID(handed);
        FirstSuggestionOnboardingProbe(tour).setMoment(Moment::bar);
        tour.openedHome();
        settle(1.0);
        pointedAt = tour.moment() == Moment::clickThread &&
                    app->session().home()->walkthroughThreadID() == handed;
        under = scrollTheHome(*home, *list);
        shownMB = bench::ownResidentMB() - before;
        tour.exit("bench");
        settle(1.0);
        endedMB = bench::ownResidentMB() - before;
    }
    const double aloneMs = bench::meanFrameMs(alone.home);
    const double underMs = bench::meanFrameMs(under.home);
    const QSize display = QGuiApplication::primaryScreen()->geometry().size();
    state.counters["composited"] = composited;
    state.counters["display_width"] = display.width();
    state.counters["display_height"] = display.height();
    state.counters["pointed_at"] = pointedAt;
    state.counters["steps"] = under.steps;
    state.counters["alone_home_frames"] = double(alone.home.size());
    state.counters["alone_home_frame_ms"] = aloneMs;
    state.counters["alone_frames_over_16ms"] = framesOver(alone.all, longFrameMs);
    state.counters["alone_longest_frame_ms"] = longest(alone.all);
    state.counters["alone_longest_step_gap_ms"] = alone.longestStepGapMs;
    state.counters["under_home_frames"] = double(under.home.size());
    state.counters["under_home_frame_ms"] = underMs;
    state.counters["under_spotlight_frames"] = under.spotlightFrames;
    state.counters["under_callouts_made"] = under.calloutsMade;
    state.counters["under_longest_home_frame_ms"] = under.longestHomeMs;
    state.counters["under_longest_spotlight_frame_ms"] = under.longestSpotlightMs;
    state.counters["alone_longest_home_frame_ms"] = alone.longestHomeMs;
    state.counters["under_backdrop_frames"] = under.backdropFrames;
    state.counters["under_frames_over_16ms"] = framesOver(under.all, longFrameMs);
    state.counters["under_frames_over_16ms_goal"] = 0;
    state.counters["under_longest_frame_ms"] = longest(under.all);
    state.counters["under_longest_step_gap_ms"] = under.longestStepGapMs;
    state.counters["home_ratio"] = aloneMs > 0 ? underMs / aloneMs : 0;
    // The process's memory over its size before the walkthrough, while it showed and after it
    // ended: a hidden spotlight window or backdrop would keep the screen-sized picture it drew.
    state.counters["shown_over_MB"] = shownMB;
    state.counters["ended_over_MB"] = endedMB;
    state.counters["screen_picture_MB"] = display.width() * display.height() * 4 / 1048576.0;
}
BENCHMARK(BM_HomeScrolledUnderTheSpotlight)
    ->ArgName("composited")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return torvane::bench::runAppBenchmarks(
        argc, argv,
        [](AppHarness& harness) { harness.harness.writeScenario(scenario(harness.harness.clock)); },
        [](AppHarness& harness) {
            app = &harness;
            harness.app->show(QStringLiteral("main"));
            auto* home = harness.app->window(QStringLiteral("main"));
            if (!home || !spinUntil([&] {
                    return home->isExposed() &&
                           harness.session().home()->chat().summaryList().size() >=
                               std::size_t(chatCount);
                })) {
                std::fprintf(stderr, "the Home of the chats did not show\n");
                return 1;
            }
            home->resize(1300, 820);
            settle(1.0);
            benchmark::RunSpecifiedBenchmarks();
            // The app quits as a user quits it, its windows gone before the harness.
            harness.app->quit();
            spinUntil([&] { return harness.exits == 1; });
            return 0;
        });
}

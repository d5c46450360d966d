// The show-me step's pretend document as the app shows it, in Qt Quick's software renderer:
//   - one opening and typing to the document's end in real time: the lines' redraws (at most
//     one every 0.05 s, and none once the typing rests) and the changes of `typed` (one per
//     character, 633) counted; no GUI-thread frame over 16 ms, and the mean frame within 2
//     times the same panel at rest made to draw whole frames 60 times a second;
//   - the resident memory with the document open within 6 MB of the process before it opened,
//     and back within 1 MB of it after the step closed.
// A frame is timed from the window's update request to the swap of its picture. Run it on the
// test desktop for the X11 figures (scripts/test-desktop.sh build/bench/show_me_bench).

#include "Torvane/onboarding/showme/ShowMeDemo.h"
#include "bench/FrameLog.h"
#include "bench/ResidentMemory.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <memory>
#include <unistd.h>

Q_IMPORT_QML_PLUGIN(Torvane_InSituPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_OnboardingPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_Onboarding_DemosPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_Onboarding_AnchorsPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_OverlaysPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_KitPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_MessagesPlugin)

using torvane::bench::FrameLog;
using torvane::bench::meanFrameMs;
using torvane::bench::runFor;

namespace {

using namespace torvane;
using onboarding::showme::ShowMeDemo;
using onboarding::showme::ShowMePanel;
using onboarding::showme::TourNote;

constexpr double frameGoal = 2.0;
constexpr double longFrameMs = 16.0;
constexpr double openMemoryGoalMB = 6.0;
constexpr double closedMemoryGoalMB = 1.0;
constexpr double redrawInterval = 0.05;

QGuiApplication& application() {
    return torvane::bench::guiApplication("show-me-bench");
}

// The document's view in a plain window, as the panel holds it.
class WindowPanel final : public ShowMePanel {
public:
    WindowPanel(QQmlEngine& engine, TourNote& note) {
        QQmlComponent component(
            &engine,
            QUrl(QStringLiteral("qrc:/qt/qml/Torvane/Onboarding/showme/TourNoteView.qml")));
        std::unique_ptr<QObject> made(component.createWithInitialProperties(
            {{QStringLiteral("note"), QVariant::fromValue(&note)}}));
        view = qobject_cast<QQuickItem*>(made.get());
        if (!view) {
            qFatal("the document's view could not be made: %s",
                   qPrintable(component.errorString()));
        }
        static_cast<void>(made.release());
        window = std::make_unique<QQuickWindow>();
        window->setColor(Qt::transparent);
        view->setParentItem(window->contentItem());
        view->setParent(window.get());
    }
    void place(QRect frame) override {
        window->setGeometry(frame);
        window->show();
    }
    QRect frame() const override { return window->geometry(); }
    void setShadow(bool) override {}
    int level() const override { return 3; }

    std::unique_ptr<QQuickWindow> window;
    QQuickItem* view = nullptr;
};

struct Step {
    QQmlEngine engine;
    std::shared_ptr<runtime::SystemTimerSource> timers =
        std::make_shared<runtime::SystemTimerSource>();
    WindowPanel* panel = nullptr;
    std::unique_ptr<ShowMeDemo> demo;

    Step() {
        engine.addImportPath(QStringLiteral(":/qt/qml"));
        ShowMeDemo::Dependencies deps;
        deps.timers = timers;
        deps.makePanel = [this](TourNote& note) {
            auto made = std::make_unique<WindowPanel>(engine, note);
            panel = made.get();
            return made;
        };
        demo = std::make_unique<ShowMeDemo>(std::move(deps));
    }
};

void BM_OpeningAndTypingBesideThePanelAtRest(benchmark::State& state) {
    application();
    for (auto _ : state) {
        Step step;
        bool finished = false;
        step.demo->run({}, [&](bool done) { finished = done; });
        FrameLog frames(step.panel->window.get());
        int typed = 0;
        QObject::connect(&step.demo->note(), &TourNote::typedChanged, [&] { ++typed; });
        // The lines' redraws: each step of the view's typing clock.
        QSignalSpy redraws(step.panel->view, SIGNAL(typingClockChanged()));
        const double began = frames.now();
        // The opening, then typing to the end.
        while (!finished) {
            runFor(0.05);
        }
        step.demo->allowSelection(true, {});
        // To the end, and through the pause after the last character, which still types.
        while (step.demo->note().typed() < TourNote::length() || step.demo->note().isTyping()) {
            runFor(0.05);
        }
        const auto typingFrames = frames.frames;
        const double typingSeconds = frames.now() - began;
        const auto redrawsTyping = redraws.count();
        // Resting: no redraws of the lines.
        runFor(2.5);
        const auto redrawsAtRest = redraws.count() - redrawsTyping;

        // The same panel at rest, made to draw whole frames.
        frames.restart();
        QTimer tick;
        tick.setInterval(16);
        QObject::connect(&tick, &QTimer::timeout, [&] { step.panel->window->update(); });
        tick.start();
        runFor(3);
        tick.stop();
        const auto rest = frames.frames;

        double longest = 0;
        int longFrames = 0;
        for (std::size_t i = 1; i < typingFrames.size(); ++i) {
            longest = std::max(longest, typingFrames[i].ms);
            longFrames += typingFrames[i].ms > longFrameMs ? 1 : 0;
        }
        const double typingMean = meanFrameMs(typingFrames);
        const double restMean = meanFrameMs(rest);
        state.counters["typed_changes"] = typed;
        state.counters["typed_changes_goal"] = TourNote::length();
        state.counters["line_redraws"] = double(redrawsTyping);
        state.counters["line_redraws_goal_at_most"] = typingSeconds / redrawInterval + 1;
        state.counters["line_redraws_at_rest"] = double(redrawsAtRest);
        state.counters["line_redraws_at_rest_goal"] = 0;
        state.counters["typing_frame_ms"] = typingMean;
        state.counters["rest_frame_ms"] = restMean;
        state.counters["ratio"] = restMean > 0 ? typingMean / restMean : 0;
        state.counters["goal"] = frameGoal;
        state.counters["frames_over_16ms"] = longFrames;
        state.counters["frames_over_16ms_goal"] = 0;
        state.counters["longest_frame_ms"] = longest;
        state.counters["x11"] = QGuiApplication::platformName() == QLatin1String("xcb");
        step.demo->close();
    }
}
BENCHMARK(BM_OpeningAndTypingBesideThePanelAtRest)->Unit(benchmark::kSecond)->Iterations(1);

void BM_MemoryOpenAndClosed(benchmark::State& state) {
    application();
    for (auto _ : state) {
        Step step;
        // The view's types and fonts loaded once, as in the app after its first showing.
        step.demo->allowSelection(false, {});
        runFor(0.5);
        step.demo->close();
        runFor(0.5);
        const double before = torvane::bench::residentMB(getpid());
        step.demo->allowSelection(false, {});
        runFor(3.5);
        const double open = torvane::bench::residentMB(getpid());
        step.demo->close();
        runFor(1);
        const double after = torvane::bench::residentMB(getpid());
        state.counters["before_mb"] = before;
        state.counters["open_mb"] = open;
        state.counters["open_over_mb"] = open - before;
        state.counters["open_goal_mb"] = openMemoryGoalMB;
        state.counters["closed_over_mb"] = after - before;
        state.counters["closed_goal_mb"] = closedMemoryGoalMB;
    }
}
BENCHMARK(BM_MemoryOpenAndClosed)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();

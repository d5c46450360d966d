// The show-me step's pretend document as the app shows it, in Qt Quick's software renderer:
//   - one opening and typing to the document's end in real time: the lines' redraws (at most
//     one every 0.05 s, and none once the typing rests) and the changes of `typed` (one per
//     character, 633) counted; no GUI-thread frame over 16 ms; and the typing frames' median
//     within 2 times that of the same panel at rest. The typing frames are those from the first
//     character to the last (the opening's scaling and fading of the whole document are not
//     typing). The panel at rest draws as many frames at the same times after one another,
//     each redrawing the line the typing redrew last, at two rests taken between the typing
//     (at the halfway point, the continue button shown, and at the end, the guide stilled by a
//     press held on the question), so both sets of frames meet the same caches and the same
//     load. Beside it: the mean frames' ratio, the ratio to frames in which nothing changed,
//     and the GUI thread's whole work per frame (the typing step's changes to the lines too);
//   - the resident memory with the document open within 6 MB of the process before it opened,
//     and back within 1 MB of it after the step closed.
// A frame is timed from the window's update request to the swap of its picture. Run it on the
// test desktop for the X11 figures (scripts/test-desktop.sh build/bench/show_me_bench).

#include "Torvane/onboarding/showme/ShowMeDemo.h"
#include "bench/FrameLog.h"
#include "bench/ProcessUse.h"
#include "bench/ResidentMemory.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cmath>
#include <memory>
#include <unistd.h>
#include <vector>

Q_IMPORT_QML_PLUGIN(Torvane_InSituPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_OnboardingPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_Onboarding_DemosPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_Onboarding_AnchorsPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_OverlaysPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_KitPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_MessagesPlugin)

using torvane::bench::FrameLog;
using torvane::bench::meanFrameMs;
using torvane::bench::medianFrameMs;
using torvane::bench::runFor;
using torvane::bench::threadCpuMs;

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

using Frames = std::vector<FrameLog::Frame>;

// The frames whose update request came within [from, to] (seconds on the log's clock).
Frames framesWithin(const Frames& frames, double from, double to) {
    Frames out;
    for (const auto& f : frames) {
        if (f.at >= from && f.at <= to) {
            out.push_back(f);
        }
    }
    return out;
}

// The typed lines' rows, in order: the children of the column that holds `count` rows.
std::vector<QQuickItem*> lineRows(QQuickItem* view, int count) {
    for (auto* item : view->findChildren<QQuickItem*>()) {
        if (!item->inherits("QQuickColumn")) {
            continue;
        }
        std::vector<QQuickItem*> rows;
        for (auto* row : item->childItems()) {
            if (!row->inherits("QQuickRepeater")) {
                rows.push_back(row);
            }
        }
        if (int(rows.size()) == count) {
            return rows;
        }
    }
    return {};
}

// The panel at rest made to draw as many frames as `like`, each at the same time after the one
// before as there, so that the caches are as warm and the machine as busy as they were; each
// frame redraws `row` (its opacity flips between 1 and 0.999, which looks the same), as a typing
// frame redraws the line being typed, or, without a row, redraws nothing that changed.
Frames restLike(const Frames& like, FrameLog& frames, QQuickWindow& window, QQuickItem* row) {
    const std::size_t first = frames.frames.size();
    const double began = frames.now();
    bool flip = false;
    std::size_t i = 0;
    QEventLoop loop;
    QTimer next;
    next.setSingleShot(true);
    next.setTimerType(Qt::PreciseTimer);
    QObject::connect(&next, &QTimer::timeout, [&] {
        if (row) {
            flip = !flip;
            row->setOpacity(flip ? 0.999 : 1);
        } else {
            window.update();
        }
        if (++i >= like.size()) {
            QTimer::singleShot(100, &loop, &QEventLoop::quit);
            return;
        }
        const double due = like[i].at - like.front().at;
        next.start(std::max(0, int(std::lround((due - (frames.now() - began)) * 1000))));
    });
    if (like.empty()) {
        return {};
    }
    next.start(0);
    loop.exec();
    if (row) {
        row->setOpacity(1);
        runFor(0.1);
    }
    return Frames(frames.frames.begin() + std::ptrdiff_t(first), frames.frames.end());
}

// How many frames the window draws in `seconds` of its own accord.
std::size_t framesIn(FrameLog& frames, double seconds) {
    const std::size_t before = frames.frames.size();
    runFor(seconds);
    return frames.frames.size() - before;
}

void append(Frames& to, const Frames& from) {
    to.insert(to.end(), from.begin(), from.end());
}

void BM_OpeningAndTypingBesideThePanelAtRest(benchmark::State& state) {
    application();
    for (auto _ : state) {
        Step step;
        bool finished = false;
        step.demo->run({}, [&](bool done) { finished = done; });
        FrameLog frames(step.panel->window.get());
        int typed = 0;
        double firstKey = -1;
        QObject::connect(&step.demo->note(), &TourNote::typedChanged, [&] {
            ++typed;
            if (firstKey < 0) {
                firstKey = frames.now();
            }
        });
        // The lines' redraws: each step of the view's typing clock.
        QSignalSpy redraws(step.panel->view, SIGNAL(typingClockChanged()));
        const auto rows = lineRows(step.panel->view, step.demo->note().lineCount());
        if (rows.empty()) {
            state.SkipWithError("the document's lines were not found");
            return;
        }
        const auto currentRow = [&] {
            const int line = step.demo->note().currentLine();
            return line >= 0 && line < int(rows.size()) ? rows[std::size_t(line)] : nullptr;
        };
        const double began = frames.now();
        // The GUI thread's own work while typing and at rest: everything it does for a frame,
        // the typing step's changes to the lines as well as the drawing.
        double typingCpu = 0;
        double restCpu = 0;
        double cpuFrom = 0;
        QObject::connect(&step.demo->note(), &TourNote::typedChanged, [&] {
            if (typed == 1) {
                cpuFrom = threadCpuMs();
            }
        });
        // The opening, then typing to halfway, where the note waits for its continue button.
        while (!finished) {
            runFor(0.05);
        }
        // The opening scales and fades the whole document in: its frames are not typing ones.
        const double halfway = frames.now();
        typingCpu += threadCpuMs() - cpuFrom;
        const Frames typingToHalfway = framesWithin(frames.frames, firstKey, halfway);
        // Every frame so far but the first, which draws the window whole as it is exposed.
        Frames shown(frames.frames.begin() + std::min<std::ptrdiff_t>(1, frames.frames.size()),
                     frames.frames.end());
        const auto openingFrames = shown.size() - typingToHalfway.size();
        // The same panel at rest there, the button shown, between the two typing stretches.
        runFor(0.6);
        std::size_t unasked = framesIn(frames, 0.5);
        cpuFrom = threadCpuMs();
        Frames rest = restLike(typingToHalfway, frames, *step.panel->window, currentRow());
        restCpu += threadCpuMs() - cpuFrom;
        // Typing the rest, to the end, and through the pause after the last character, which
        // still types.
        const double resumed = frames.now();
        cpuFrom = threadCpuMs();
        step.demo->allowSelection(true, {});
        while (step.demo->note().typed() < TourNote::length() || step.demo->note().isTyping()) {
            runFor(0.05);
        }
        typingCpu += threadCpuMs() - cpuFrom;
        const Frames typingToEnd = framesWithin(frames.frames, resumed, frames.now());
        Frames typing = typingToHalfway;
        append(typing, typingToEnd);
        append(shown, typingToEnd);
        // The step's own time, without the rest between the two stretches.
        const double typingSeconds = (halfway - began) + (frames.now() - resumed);
        const auto redrawsTyping = redraws.count();
        // Resting: no redraws of the lines, and the comment column opened and settled.
        runFor(2.5);
        const auto redrawsAtRest = redraws.count() - redrawsTyping;
        // The guide loops over the question until it is pressed: a press held on it (which
        // selects nothing) stills the panel.
        while (!step.demo->note().selectable()) {
            runFor(0.05);
        }
        const double onQuestion = step.demo->note().stops().front() + 1;
        step.demo->note().drag(onQuestion, onQuestion);
        runFor(0.5);
        unasked += framesIn(frames, 0.5);
        cpuFrom = threadCpuMs();
        append(rest, restLike(typingToEnd, frames, *step.panel->window, rows.back()));
        restCpu += threadCpuMs() - cpuFrom;
        // For comparison: the panel at rest drawing frames in which nothing changed.
        Frames empty = restLike(typing, frames, *step.panel->window, nullptr);

        double longest = 0;
        int longFrames = 0;
        for (const auto& f : shown) {
            longest = std::max(longest, f.ms);
            longFrames += f.ms > longFrameMs ? 1 : 0;
        }
        const double typingMedian = medianFrameMs(typing);
        const double restMedian = medianFrameMs(rest);
        state.counters["typed_changes"] = typed;
        state.counters["typed_changes_goal"] = TourNote::length();
        state.counters["line_redraws"] = double(redrawsTyping);
        state.counters["line_redraws_goal_at_most"] = typingSeconds / redrawInterval + 1;
        state.counters["line_redraws_at_rest"] = double(redrawsAtRest);
        state.counters["line_redraws_at_rest_goal"] = 0;
        state.counters["typing_frames"] = double(typing.size());
        state.counters["rest_frames"] = double(rest.size());
        state.counters["opening_frames"] = double(openingFrames);
        state.counters["typing_frame_ms"] = typingMedian;
        state.counters["rest_frame_ms"] = restMedian;
        state.counters["ratio"] = restMedian > 0 ? typingMedian / restMedian : 0;
        state.counters["goal"] = frameGoal;
        state.counters["typing_mean_ms"] = meanFrameMs(typing);
        state.counters["rest_mean_ms"] = meanFrameMs(rest);
        state.counters["mean_ratio"] =
            meanFrameMs(rest) > 0 ? meanFrameMs(typing) / meanFrameMs(rest) : 0;
        const double typingCpuPerFrame =
            typingCpu / double(std::max<std::size_t>(typing.size(), 1));
        const double restCpuPerFrame = restCpu / double(std::max<std::size_t>(rest.size(), 1));
        state.counters["typing_gui_cpu_per_frame_ms"] = typingCpuPerFrame;
        state.counters["rest_gui_cpu_per_frame_ms"] = restCpuPerFrame;
        state.counters["gui_cpu_ratio"] =
            restCpuPerFrame > 0 ? typingCpuPerFrame / restCpuPerFrame : 0;
        state.counters["empty_frame_ms"] = medianFrameMs(empty);
        state.counters["ratio_to_empty"] =
            medianFrameMs(empty) > 0 ? typingMedian / medianFrameMs(empty) : 0;
        state.counters["frames_at_rest_undriven"] = double(unasked);
        state.counters["frames_at_rest_undriven_goal"] = 0;
        state.counters["frames_over_16ms"] = longFrames;
        state.counters["frames_over_16ms_goal"] = 0;
        state.counters["longest_frame_ms"] = longest;
        double longestTyping = 0;
        for (const auto& f : typing) {
            longestTyping = std::max(longestTyping, f.ms);
        }
        state.counters["longest_typing_frame_ms"] = longestTyping;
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

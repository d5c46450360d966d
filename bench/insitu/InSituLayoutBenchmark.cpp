// The in-situ overlay with 30 marks placed over a window, an Ask open so that every panel shows,
// beside its limits in one run: each move of all 30 marks (a layout and a render) must take at
// most 3 times a bare pass computing the same note frames (the marks' bounds, the notes' sizes,
// their places beside the marks and the push below an earlier note), timed side by side over
// 100 moves; a move that changes no frame must ask nothing of the panels or the windows layer
// (their geometry changes, shows and hides, and the simulated windows' calls, counted). Beside
// the move, the note panels it moved, all of them shown: each such change of a shown window's
// frame is one the user sees, so none of them can be left out. Beside that, the same moves
// made bare: as many plain windows as there are note panels, each set to its panel's new frame,
// so that the share the windows' own moves take of a move can be read beside the bare pass.
// Then the same moves with a note model on each note, as the app's note views have: what the
// notes are told of moves that change nothing they show (nothing, as the goal), and the move
// with them beside the bare pass. Last, the same moves with the notes measured as the app
// measures them (in the theme's face) rather than by the bare pass's formula, beside the bare
// pass.
// The off-screen platform cannot shape a window: every move's new canvas shape makes it write a
// warning to the error stream, a write the display server's platform does not make (there the
// shape is one buffered request). The moves are timed without that write, and the first figure
// once more with it, as it was measured before, beside.

#include "Torvane/insitu/overlay/InSituNoteModel.h"
#include "Torvane/insitu/overlay/InSituPanel.h"
#include "tests/Torvane/insitu/InSituHarness.h"

#include <QGuiApplication>
#include <QMessageLogContext>
#include <QQuickWindow>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <map>
#include <memory>

using namespace torvane;
using namespace torvane::insitu;
using namespace torvane::insitu::testing;

namespace {

constexpr int markCount = 30;
constexpr int moves = 100;
constexpr double moveGoal = 3.0;

using Clock = std::chrono::steady_clock;
using Seconds = std::chrono::duration<double>;

// Whether the off-screen platform's warning about shapes reaches the error stream.
bool writeShapeWarnings = false;
std::int64_t shapeWarnings = 0;
QtMessageHandler passOn = nullptr;

void dropShapeWarnings(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtWarningMsg &&
        text == QLatin1String("This plugin does not support setting window masks")) {
        ++shapeWarnings;
        if (!writeShapeWarnings) {
            return;
        }
    }
    passOn(type, context, text);
}

std::string idOf(int i) {
    return "s" + std::to_string(i);
}

// 30 marks in two columns of the marked window, a few of them two lines long, notes measured as
// the harness measures them.
struct Marked {
    // `ownNoteMeasure`: the notes measured as the app measures them, in the theme's face.
    explicit Marked(bool ownNoteMeasure = false)
        : h(true, ownNoteMeasure) {
        h.setWindow({100, 100, 800, 650});
        h.windows.stacking = {10, markedNumber, 12};
        h.target.frame = {100, 100, 800, 650};
        std::vector<std::string> ids;
        for (int i = 0; i < markCount; ++i) {
            ids.push_back(idOf(i));
        }
        h.markInModel(ids);
        h.justInTime.setAsked(true);
        h.overlay->begin(h.target);
        for (int i = 0; i < markCount; ++i) {
            const double x = 130 + (i % 2) * 330;
            const double y = 130 + (i / 2) * 38;
            InSituOverlay::Lines lines{QRectF(x, y, 120 + (i % 5) * 20, 16)};
            if (i % 4 == 0) {
                lines.push_back(QRectF(x, y + 18, 90, 16));
            }
            h.overlay->place(idOf(i), std::move(lines));
        }
        QCoreApplication::processEvents();
        for (auto* panel : h.overlay->stack()) {
            watch(*panel);
        }
    }
    // Counts every change of a panel's geometry and every show or hide.
    void watch(QWindow& w) {
        for (auto signal : {&QWindow::xChanged, &QWindow::yChanged, &QWindow::widthChanged,
                            &QWindow::heightChanged}) {
            QObject::connect(&w, signal, [this] { ++panelCalls; });
        }
        QObject::connect(&w, &QWindow::visibleChanged, [this] { ++panelCalls; });
    }
    std::map<std::string, QPointF> allBy(QPointF by) const {
        std::map<std::string, QPointF> out;
        for (int i = 0; i < markCount; ++i) {
            out[idOf(i)] = by;
        }
        return out;
    }

    InSituHarness h;
    int panelCalls = 0;
};

// The same note frames computed bare from the placed lines: each mark's bounds, its note's size
// and place, and the push below an earlier note, in the order of the marks' tops.
double bareFrames(const std::map<std::string, InSituOverlay::Lines>& placed,
                  const std::vector<platform::windows::DisplayScreen>& screens,
                  const std::optional<platform::windows::DisplayScreen>& main,
                  const std::map<std::string, std::string>& labels) {
    struct Mark {
        QRectF bounds;
        const std::string* label;
    };
    std::vector<Mark> marks;
    marks.reserve(placed.size());
    for (const auto& [id, lines] : placed) {
        marks.push_back({InSituOverlay::markBounds(unionOf(lines)), &labels.at(id)});
    }
    std::stable_sort(marks.begin(), marks.end(),
                     [](const Mark& a, const Mark& b) { return a.bounds.top() < b.bounds.top(); });
    std::vector<QRectF> done;
    double sum = 0;
    for (const auto& m : marks) {
        const QSizeF size(7.0 * double(m.label->size()) + 34, 26);
        QRectF f = InSituOverlay::noteFrame(size, m.bounds, screens, main);
        for (std::size_t j = 0; j < done.size();) {
            const QRectF around =
                done[j].adjusted(-InSituOverlay::noteClearance, -InSituOverlay::noteClearance,
                                 InSituOverlay::noteClearance, InSituOverlay::noteClearance);
            if (around.intersects(f)) {
                f.moveTop(done[j].bottom() + InSituOverlay::pushDownGap);
                j = 0;
                continue;
            }
            ++j;
        }
        done.push_back(f);
        sum += f.x() + f.y();
    }
    return sum;
}

// The bare pass beside each move, over the marks as the move left them, with the notes' labels.
struct BarePass {
    explicit BarePass(const Marked& m)
        : screens(m.h.screens.screens())
        , main(m.h.screens.mainScreen()) {
        for (int i = 0; i < markCount; ++i) {
            labels[idOf(i)] = "Note " + idOf(i);
        }
    }
    Seconds time(const Marked& m) const {
        const auto placed = m.h.overlay->placedLines();
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(bareFrames(placed, screens, main, labels));
        return Clock::now() - t0;
    }

    std::vector<platform::windows::DisplayScreen> screens;
    std::optional<platform::windows::DisplayScreen> main;
    std::map<std::string, std::string> labels;
};

// Move i of a hundred: there and back by a few points.
QPointF step(int i) {
    return i % 2 == 0 ? QPointF(3, 2) : QPointF(-3, -2);
}

void reportMoves(benchmark::State& state, Seconds work, Seconds bare, std::int64_t n) {
    state.counters["move_us"] = work.count() * 1e6 / double(n);
    state.counters["bare_us"] = bare.count() * 1e6 / double(n);
    state.counters["ratio"] = work.count() / bare.count();
    state.counters["goal"] = moveGoal;
}

void BM_ThirtyMarksMovedAHundredTimes(benchmark::State& state) {
    writeShapeWarnings = state.range(0) != 0;
    Marked m;
    const auto warningsBefore = shapeWarnings;
    const BarePass barePass(m);
    Seconds work{}, bare{};
    std::int64_t n = 0;
    std::int64_t shownMoved = 0;
    std::int64_t hiddenMoved = 0;
    std::map<InSituPanel*, QRectF> before;
    // The bare moves' windows, one per note panel, shown where the panels show.
    std::vector<std::unique_ptr<QQuickWindow>> plain;
    for (const auto& [id, note] : m.h.overlay->notes()) {
        auto& w = plain.emplace_back(std::make_unique<QQuickWindow>());
        w->setFlags(Qt::FramelessWindowHint | Qt::BypassWindowManagerHint);
        w->setGeometry(note->frame().toRect());
        w->show();
    }
    std::vector<QRect> frames;
    Seconds windowMoves{};
    for (auto _ : state) {
        for (int i = 0; i < moves; ++i) {
            const auto offsets = m.allBy(step(i));
            before.clear();
            for (const auto& [id, note] : m.h.overlay->notes()) {
                before[note.get()] = note->frame();
            }
            const auto t0 = Clock::now();
            m.h.overlay->move(offsets);
            const auto t1 = Clock::now();
            frames.clear();
            for (const auto& [panel, frame] : before) {
                if (panel->frame() != frame) {
                    ++(panel->isVisible() ? shownMoved : hiddenMoved);
                }
                frames.push_back(panel->frame().toRect());
            }
            const auto t4 = Clock::now();
            for (std::size_t k = 0; k < frames.size() && k < plain.size(); ++k) {
                plain[k]->setGeometry(frames[k]);
            }
            windowMoves += Clock::now() - t4;
            bare += barePass.time(m);
            work += t1 - t0;
            ++n;
        }
        QCoreApplication::processEvents();
    }
    if (m.h.overlay->state().items().size() != std::size_t(markCount) ||
        m.h.shownPanels() != markCount + 1) {
        state.SkipWithError(
            ("the marks did not all show: " + std::to_string(m.h.overlay->state().items().size()) +
             " items, " + std::to_string(m.h.shownPanels()) + " panels")
                .c_str());
        return;
    }
    state.counters["marks"] = markCount;
    reportMoves(state, work, bare, n);
    state.counters["bare_window_moves_us"] = windowMoves.count() * 1e6 / double(n);
    state.counters["ratio_to_bare_and_window_moves"] =
        work.count() / (bare.count() + windowMoves.count());
    state.counters["shown_notes_moved_per_move"] = double(shownMoved) / double(n);
    state.counters["hidden_notes_moved_per_move"] = double(hiddenMoved) / double(n);
    state.counters["shape_warnings_per_move"] = double(shapeWarnings - warningsBefore) / double(n);
    writeShapeWarnings = false;
}
BENCHMARK(BM_ThirtyMarksMovedAHundredTimes)
    ->ArgName("shape_warnings_written")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

void BM_AMoveThatChangesNoFrame(benchmark::State& state) {
    Marked m;
    const auto offsets = m.allBy(QPointF(0, 0));
    m.h.overlay->move(offsets);
    QCoreApplication::processEvents();
    const int panels = m.panelCalls;
    const auto windows = m.h.windows.calls.size();
    std::int64_t n = 0;
    for (auto _ : state) {
        m.h.overlay->move(offsets);
        ++n;
    }
    QCoreApplication::processEvents();
    state.counters["moves"] = double(n);
    state.counters["panel_calls"] = m.panelCalls - panels;
    state.counters["window_calls"] = double(m.h.windows.calls.size() - windows);
    state.counters["calls_goal"] = 0;
}
BENCHMARK(BM_AMoveThatChangesNoFrame)->MinTime(0.5);

// A hundred moves of the marks, each timed beside the bare pass and reported; the moves made.
std::int64_t timeMoves(benchmark::State& state, Marked& m) {
    writeShapeWarnings = state.range(0) != 0;
    const auto warningsBefore = shapeWarnings;
    const BarePass barePass(m);
    Seconds work{}, bare{};
    std::int64_t n = 0;
    for (auto _ : state) {
        for (int i = 0; i < moves; ++i) {
            const auto offsets = m.allBy(step(i));
            const auto t0 = Clock::now();
            m.h.overlay->move(offsets);
            work += Clock::now() - t0;
            bare += barePass.time(m);
            ++n;
        }
        QCoreApplication::processEvents();
    }
    reportMoves(state, work, bare, n);
    state.counters["shape_warnings_per_move"] = double(shapeWarnings - warningsBefore) / double(n);
    writeShapeWarnings = false;
    return n;
}

void BM_ThirtyNotesToldOfAHundredMoves(benchmark::State& state) {
    Marked m;
    std::vector<std::unique_ptr<InSituNoteModel>> notes;
    std::int64_t told = 0;
    for (int i = 0; i < markCount; ++i) {
        auto& note = notes.emplace_back(std::make_unique<InSituNoteModel>(*m.h.overlay, idOf(i)));
        for (auto signal : {&InSituNoteModel::itemChanged, &InSituNoteModel::opacityChanged}) {
            QObject::connect(note.get(), signal, [&told] { ++told; });
        }
    }
    const auto n = timeMoves(state, m);
    state.counters["notes"] = double(notes.size());
    state.counters["notices_per_move"] = double(told) / double(n);
    state.counters["notices_goal"] = 0;
}
BENCHMARK(BM_ThirtyNotesToldOfAHundredMoves)
    ->ArgName("shape_warnings_written")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

void BM_ThirtyMarksMeasuredAsTheAppDoesMovedAHundredTimes(benchmark::State& state) {
    Marked m(true);
    timeMoves(state, m);
}
BENCHMARK(BM_ThirtyMarksMeasuredAsTheAppDoesMovedAHundredTimes)
    ->ArgName("shape_warnings_written")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("TORVANE_DESKTOP", "simulated");
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    passOn = qInstallMessageHandler(dropShapeWarnings);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// A marking pass over a window of 300 pieces of text with 30 suggestions from a host stand-in,
// on the simulated desktop, each figure beside its baseline in one run: the stalls of the GUI
// thread over 16 ms during the pass (counted, goal 0; those of the passes after the process's
// first, which makes every window for the first time, apart, with the longest gap of each); the
// GUI thread's own work during the pass (converting, placing, reporting, and the loop's turns
// between the awaits: the GUI thread's CPU time) beside a bare conversion of the same pieces to
// elements on the same clock (goal 3×; the conversion's wall time and the ratio to it, as this
// figure was first taken, beside); and the process's resident memory after 20 passes beside its
// level after the first (goal within 2 MB).
//
// Each is taken over two windows. `shown` is the pass as the app runs it: the marked window is
// listed in the desktop's stacking, so the panels are stacked above it and show, on a display of
// a real size (1920×1080 at a scale of 1) with the window's pieces in six columns on it, so that
// every marked piece is on screen. `panels_hidden` is the window this benchmark first used, its
// figures kept beside for comparison: its window was not in the stacking, so the first stacking
// of a panel above it failed and every panel was hidden (nothing of placing on screen and
// reporting was measured as the app does it), and its display grew with its one column of pieces
// to 1440×6040, so that the canvas was a surface of 35 MB no display has.
//
// What the GUI thread did during the pass includes the first frames of the windows it showed: the
// views drawing them as the toolkit answers each window's exposure (on X11 when the display server
// sends it; here the simulated platform's, delivered by the event loop while the pass awaits).
// That drawing is no converting, placing or reporting of the pass's, so the pass's own work is
// also printed without it (`own_without_first_frames_ms`, `ratio_without_first_frames`: the
// figure the goal is of), beside the whole (`own_ms`, `ratio`) and the drawing itself
// (`first_frames_ms`, of which the canvases' `canvas_first_frames_ms`). The focus changes the
// simulated platform makes by activating every window it shows (the app's panels never take the
// focus on their own) are printed too, and left in.
//
// Those figures are of a pass after a `forget`, timed whole. Each iteration times two passes more,
// split by where the GUI thread's time went: one after a `forget` again, and the watcher's next
// check over the same front window with that pass's marks still up (`up_`…), which keeps the
// canvas and the note windows. Their split: the overlay's work (`overlay_work_ms`: its layouts,
// renders, restacks and closings of retired panels, as the overlay tells them, with the frames
// the simulated platform tells the panels a turn after the render sent them, which the X11
// backend sends within it), the windows' first frames and focus changes as above, and the other
// events the platform sends the windows (`window_events_ms`: moves, resizes, shows and hides,
// state changes, the update timer), and the platform's making each window it shows the active one
// (`activation_ms`, `activations_per_pass`: the toolkit's rewiring of its focus window between the
// focus events, which the app's panels, never taking the focus, do not cause on X11; the ratio with
// it left in, as this figure was first taken, is printed beside as
// `ratio_own_steps_with_activation`), and on a display server (the test desktop's, with the
// xcb platform) the toolkit's handling of the server's events for the windows the overlay makes
// and maps (`display_server_ms`, `display_server_events_per_pass`: configure, property, map and
// expose notifies read and turned into the platform's own records, most of which reach no window
// as an event of the toolkit's; from the first such event of a turn of the loop to the next
// event delivered or the loop's blocking; none on the simulated platform; the ratio with it left
// in is printed beside as `ratio_own_steps_with_display_server`), and the toolkit's delivering of
// the window-system events the platform queued (`platform_delivery_ms`: on xcb the exposures,
// moves, resizes and state changes read from those notices reach the windows a turn or more
// later, each made into an event and sent, with the windows' geometry signals and the paint
// event's region around it; the simulated platform queues some too; that work between the events
// is no step of the pass's. It is timed from the end of one event the platform delivered to the
// start of the next it delivers; what runs before an event of another kind, the loop's blocking
// or the overlay's work stays in the own steps, as it may be the app's. The ratio with it left
// in, as this figure was taken before, is printed beside as
// `ratio_own_steps_with_platform_delivery`). What is left is the pass's own
// steps (`own_steps_ms`, `ratio_own_steps`: the goal's figure, the words "converting, placing,
// reporting"): reading and converting the pieces, asking, decoding the answer, attaching its marks
// to words, the marker's calls into the overlay up to its layout, reporting, and the loop's turns
// between the awaits, timed from the marker's call (the app the pass is over is found before it,
// as the watcher finds the front app before it asks for a pass). Timing an event takes two reads of
// the thread's clock (about 1 µs each), half of which fall outside what they time: they are taken
// out of the own steps (`clock_reads_per_pass`, `clock_read_us`; the ratio with them left in is
// printed beside). The split passes' wholes are printed too, not beside the old figures: their
// timing costs them hundreds of clock reads.
//
// Beside the ratio, the same run times what 30 note windows made and closed bare would cost (each
// shown note is a window of its own, and those alone weigh about as much as the conversion
// several times over), and counts the note windows each pass did make: the windows of the notes
// an earlier pass took away wait, hidden and empty, for the next notes, so after the first pass
// a pass over a fresh window makes none.
//
// The app starts the toolkit's accessibility bridge with its first window, long before any pass.
// Here nothing else would ask for it, so the first pass's canvas would start it as it took its
// size (a session-bus thread and calls in that turn, the bridge joining the accessibility bus in
// the next): on a display server it is started before the passes and let settle, and the time
// that took is printed (`accessibility_start_ms`), outside every pass.

#include "Torvane/insitu/overlay/InSituPanel.h"
#include "Torvane/insitu/reading/InSituSuggestionInput.h"
#include "bench/ResidentMemory.h"
#include "tests/Torvane/insitu/mark/InSituMarkerHarness.h"

#include <QAbstractEventDispatcher>
#include <QAbstractNativeEventFilter>
#include <QAccessible>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <chrono>
#include <ctime>
#include <unistd.h>

using namespace torvane;
using namespace torvane::insitu;
using namespace torvane::insitu::simulated;

namespace {

// How long the accessibility bridge took to start and join its bus, before the passes.
double accessibilityStartMs = 0;

// The bridge started as the app's first window starts it, where the platform has one (off
// screen there is none); waited for until it is active, or 5 s.
void startAccessibility() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        return;
    }
    QElapsedTimer since;
    since.start();
    while (!QAccessible::isActive() && since.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    accessibilityStartMs = double(since.nsecsElapsed()) / 1e6;
}

using Clock = std::chrono::steady_clock;
using Seconds = std::chrono::duration<double>;
constexpr int pieces = 300;
constexpr int suggestionCount = 30;

enum class Fixture { shown, panelsHidden };

// The window's pieces: where each is, and the frame of the window they are converted in.
MarkerHarness::Layout layoutOf(Fixture fixture) {
    MarkerHarness::Layout layout;
    if (fixture == Fixture::shown) {
        layout.columns = 6;
        layout.columnWidth = 310;
        layout.display = QSizeF(1920, 1080);
    } else {
        layout.top = 0;
    }
    return layout;
}

std::string pieceText(int i) {
    return "Piece number " + std::to_string(i) + " of the window's text";
}

struct Window {
    explicit Window(Fixture fixture) {
        std::vector<std::string> texts;
        for (int i = 0; i < pieces; ++i) {
            texts.push_back(pieceText(i));
        }
        h.load(texts, layoutOf(fixture));
        if (fixture == Fixture::shown) {
            // The desktop lists the marked window, as a window manager does.
            h.windows.stacking = {MarkerHarness::windowNumber};
        }
        std::vector<contracts::JustInTimeSuggestion> list;
        for (int i = 0; i < suggestionCount; ++i) {
            list.push_back(suggestion("s" + std::to_string(i), i * 10,
                                      "number " + std::to_string(i * 10) + " of"));
        }
        h.answers = {answer(list)};
        InSituDebug::setDeveloperMode(false);
        // The simulated backend's own log of reads is no memory of the app's.
        h.sim.accessibility.setReadLogging(false);
    }
    MarkerHarness h;
};

Seconds threadCPU() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return Seconds(double(t.tv_sec) + double(t.tv_nsec) * 1e-9);
}

// The application, timing on the GUI thread's clock what its windows' events cost: the
// exposures and update requests, in which the views draw their frames, and the focus changes
// (an event delivered while one of those is timed is part of that one); and, apart, the other
// events the platform sends the windows (moves, resizes, state changes, the update timer: the
// toolkit's answer to the platform, less any drawing or focus change timed inside them), and the
// simulated platform's telling the windows their frames a turn after the overlay sent them.
class TimedApplication final : public QGuiApplication {
public:
    using QGuiApplication::QGuiApplication;
    static TimedApplication& instance() {
        return *static_cast<TimedApplication*>(QCoreApplication::instance());
    }
    Seconds drawing{};
    // Of which the canvases'.
    Seconds canvasDrawing{};
    Seconds focus{};
    Seconds windowEvents{};
    Seconds framing{};
    // Where the simulated platform tells the windows their frames.
    const QObject* teller = nullptr;
    // Clock reads made timing events, each of which costs the pass some of its time.
    long long reads = 0;
    // The other events and the framing are timed only while splitting: each timed event costs
    // the pass two reads of the clock, so the passes whose whole is printed are not split.
    bool splitting = false;
    // The platform's making a window the active one, while splitting: from its first focus event
    // to the application's telling of the new focus window, less the events timed meanwhile.
    Seconds activation{};
    int activations = 0;
    // Set by the overlay's timing: its work so far, and whether it is in it.
    const Seconds* overlaySpent = nullptr;
    const int* overlayDepth = nullptr;
    // The display server's events the platform handled while splitting, outside the events and
    // the overlay's work timed: from the first of a run of them to the next event delivered or
    // the loop's blocking, whichever comes first.
    Seconds displayServer{};
    int displayServerEvents = 0;
    // The toolkit's delivering of the window-system events the platform queued, while splitting,
    // outside the events timed: from the end of an event the platform delivered (a spontaneous
    // one) to the start of the next such event, when no other event, blocking of the loop or
    // overlay work came between.
    Seconds delivery{};
    // An event of a window's is being timed.
    bool timing() const { return firm_ || soft_; }
    // While splitting, outside every event and overlay work timed: where a span of the
    // platform's own work may begin.
    bool untimed() const { return splitting && !timing() && !(overlayDepth && *overlayDepth > 0); }
    // The platform is about to handle an event the display server sent.
    void displayServerEventBegins() {
        deliveryDropped();
        if (displaying_) {
            ++displayServerEvents;
            return;
        }
        if (!untimed()) {
            return;
        }
        displaying_ = true;
        ++displayServerEvents;
        reads += 2;
        display0_ = threadCPU();
    }
    void displayServerEventsEnd() {
        if (!displaying_) {
            return;
        }
        displaying_ = false;
        displayServer += threadCPU() - display0_;
    }
    // The platform's own work ends: the loop blocks or wakes, the overlay's work begins, or the
    // pass has ended.
    void platformWorkEnds() {
        displayServerEventsEnd();
        deliveryDropped();
    }
    void activationEnds() {
        if (!activating_) {
            return;
        }
        activating_ = false;
        ++activations;
        activation += (threadCPU() - activation0_) - (timedSoFar() - timed0_);
    }
    bool notify(QObject* receiver, QEvent* event) override {
        // Read before the event is handled: a receiver may accept or change it.
        const bool spontaneous = event->spontaneous();
        displayServerEventsEnd();
        // The toolkit's work since the last event the platform delivered was its delivering of
        // the next only when this one is the platform's too.
        if (spontaneous) {
            deliveryEnds();
        } else {
            deliveryDropped();
        }
        const bool done = timedNotify(receiver, event);
        if (spontaneous) {
            deliveryBegins();
        }
        return done;
    }

private:
    // While the platform makes a window the active one, its work is the activation's.
    void deliveryBegins() {
        if (delivering_ || activating_ || !untimed()) {
            return;
        }
        delivering_ = true;
        reads += 2;
        delivery0_ = threadCPU();
    }
    void deliveryEnds() {
        if (!delivering_) {
            return;
        }
        delivering_ = false;
        delivery += threadCPU() - delivery0_;
    }
    // What ran since is not surely the platform's (the loop's own turn, or the app's work after
    // an event the platform delivered at once): it stays in the pass's own steps.
    void deliveryDropped() { delivering_ = false; }
    bool timedNotify(QObject* receiver, QEvent* event) {
        if (!activating_ && untimed() && receiver->isWindowType() &&
            (event->type() == QEvent::FocusAboutToChange || event->type() == QEvent::FocusOut ||
             event->type() == QEvent::FocusIn)) {
            activating_ = true;
            timed0_ = timedSoFar();
            reads += 2;
            activation0_ = threadCPU();
        }
        if (firm_) {
            return QGuiApplication::notify(receiver, event);
        }
        Seconds* into = nullptr;
        bool firm = true;
        if (!receiver->isWindowType()) {
            if (splitting && receiver == teller && event->type() == QEvent::MetaCall) {
                into = &framing;
                firm = false;
            }
        } else {
            switch (event->type()) {
            case QEvent::Expose:
            case QEvent::UpdateRequest:
                into = &drawing;
                break;
            case QEvent::FocusIn:
            case QEvent::FocusOut:
            case QEvent::WindowActivate:
            case QEvent::WindowDeactivate:
            case QEvent::ActivationChange:
                into = &focus;
                break;
            // What the platform tells a window it did or will do.
            case QEvent::Move:
            case QEvent::Resize:
            case QEvent::Show:
            case QEvent::Hide:
            case QEvent::WindowStateChange:
            case QEvent::PlatformSurface:
            case QEvent::FocusAboutToChange:
            case QEvent::Paint:
            case QEvent::Timer:
                if (splitting) {
                    into = &windowEvents;
                    firm = false;
                }
                break;
            default:
                break;
            }
        }
        if (!into || (soft_ && !firm)) {
            return QGuiApplication::notify(receiver, event);
        }
        (firm ? firm_ : soft_) = true;
        reads += 2;
        const auto firm0 = firmSpent_;
        const auto t0 = threadCPU();
        const bool done = QGuiApplication::notify(receiver, event);
        const auto spent = threadCPU() - t0;
        if (firm) {
            *into += spent;
            firmSpent_ += spent;
            if (const auto* panel = qobject_cast<const InSituPanel*>(receiver);
                into == &drawing && panel && panel->kind() == InSituPanel::Kind::canvas) {
                canvasDrawing += spent;
            }
            firm_ = false;
        } else {
            *into += spent - (firmSpent_ - firm0);
            soft_ = false;
        }
        return done;
    }
    Seconds timedSoFar() const {
        return drawing + focus + windowEvents + framing + displayServer + delivery +
               (overlaySpent ? *overlaySpent : Seconds{});
    }
    bool activating_ = false;
    Seconds activation0_{}, timed0_{};
    bool displaying_ = false;
    Seconds display0_{};
    bool delivering_ = false;
    Seconds delivery0_{};
    bool firm_ = false;
    bool soft_ = false;
    // All the firm events timed, to take out of a soft one those timed inside it.
    Seconds firmSpent_{};
};

// Tells the application of each event the display server sent, as the platform begins to handle
// it (the platform passes every one to the filters first).
class DisplayServerEvents final : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray&, void*, qintptr*) override {
        TimedApplication::instance().displayServerEventBegins();
        return false;
    }
};

// What the GUI thread spent on one pass, by where it ran: the whole, the windows' events timed by
// the application, and the overlay's layouts, renders and restacks (outermost only, without any
// window's event timed inside them), on the thread's CPU clock.
struct Spent {
    Seconds own{}, drawing{}, canvasDrawing{}, focus{}, windowEvents{}, framing{}, overlay{};
    Seconds activation{};
    int activations = 0;
    Seconds displayServer{};
    int displayServerEvents = 0;
    Seconds delivery{};
    long long reads = 0;
    Spent& operator+=(const Spent& o) {
        own += o.own;
        drawing += o.drawing;
        canvasDrawing += o.canvasDrawing;
        focus += o.focus;
        windowEvents += o.windowEvents;
        framing += o.framing;
        overlay += o.overlay;
        activation += o.activation;
        activations += o.activations;
        displayServer += o.displayServer;
        displayServerEvents += o.displayServerEvents;
        delivery += o.delivery;
        reads += o.reads;
        return *this;
    }
    // The overlay's layouts, renders, restacks and closings of retired panels, with the frames
    // the simulated platform tells its panels a turn later.
    Seconds overlayWork() const { return overlay + framing; }
    // The pass's own steps: reading and converting the pieces, asking, attaching the answer's
    // marks to words, placing them (the marker's calls into the overlay up to its layout) and
    // reporting, and the loop's turns between the awaits; less the half of each clock read of
    // the timing that falls outside what it timed (`read`: what one read costs).
    Seconds ownSteps(Seconds read) const { return ownStepsWithClockReads() - clockReads(read); }
    Seconds ownStepsWithClockReads() const {
        return own - drawing - focus - windowEvents - overlayWork() - activation - displayServer -
               delivery;
    }
    Seconds clockReads(Seconds read) const { return read * (double(reads) / 2); }
};

// Times the overlay's layouts, renders and restacks while it lives.
class OverlayWork {
public:
    explicit OverlayWork(InSituOverlay& overlay)
        : overlay_(overlay) {
        overlay_.onWork = [this](bool begins) { told(begins); };
        auto& app = TimedApplication::instance();
        app.overlaySpent = &spent;
        app.overlayDepth = &depth_;
    }
    ~OverlayWork() {
        overlay_.onWork = nullptr;
        auto& app = TimedApplication::instance();
        app.overlaySpent = nullptr;
        app.overlayDepth = nullptr;
    }
    OverlayWork(const OverlayWork&) = delete;
    OverlayWork& operator=(const OverlayWork&) = delete;
    Seconds spent{};
    int outermost = 0;

private:
    void told(bool begins) {
        auto& app = TimedApplication::instance();
        // Work inside a window's event is that event's.
        if (!app.splitting || app.timing()) {
            return;
        }
        if (begins) {
            if (depth_++ == 0) {
                // The platform's work before it is none of the overlay's.
                app.platformWorkEnds();
                ++outermost;
                app.reads += 2;
                events0_ = events(app);
                cpu0_ = threadCPU();
            }
            return;
        }
        if (--depth_ == 0) {
            spent += (threadCPU() - cpu0_) - (events(app) - events0_);
        }
    }
    static Seconds events(const TimedApplication& app) {
        return app.drawing + app.focus + app.windowEvents + app.framing;
    }
    InSituOverlay& overlay_;
    int depth_ = 0;
    Seconds cpu0_{}, events0_{};
};

Spent timedPass(MarkerHarness& h, const OverlayWork& work, bool split) {
    // The app is found by the pass's caller, the watcher, before it asks for a pass.
    auto over = h.app();
    auto& app = TimedApplication::instance();
    app.splitting = split;
    const Spent before{Seconds{},
                       app.drawing,
                       app.canvasDrawing,
                       app.focus,
                       app.windowEvents,
                       app.framing,
                       work.spent,
                       app.activation,
                       app.activations,
                       app.displayServer,
                       app.displayServerEvents,
                       app.delivery,
                       app.reads};
    const auto cpu0 = threadCPU();
    h.pass(std::move(over));
    app.platformWorkEnds();
    app.activationEnds();
    Spent out;
    out.own = threadCPU() - cpu0;
    out.drawing = app.drawing - before.drawing;
    out.canvasDrawing = app.canvasDrawing - before.canvasDrawing;
    out.focus = app.focus - before.focus;
    out.windowEvents = app.windowEvents - before.windowEvents;
    out.framing = app.framing - before.framing;
    out.overlay = work.spent - before.overlay;
    out.activation = app.activation - before.activation;
    out.activations = app.activations - before.activations;
    out.displayServer = app.displayServer - before.displayServer;
    out.displayServerEvents = app.displayServerEvents - before.displayServerEvents;
    out.delivery = app.delivery - before.delivery;
    out.reads = app.reads - before.reads;
    app.splitting = false;
    return out;
}

// The gaps between the turns of the event loop while `work` runs: the loop's busy time (gaps
// above 1 ms), the gaps above 16 ms and the longest gap.
struct Busy {
    Seconds busy{};
    int stalls = 0;
    Seconds longest{};
};
Busy watchLoop(const std::function<void()>& work) {
    Busy out;
    QTimer tick;
    tick.setInterval(0);
    auto last = Clock::now();
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const auto now = Clock::now();
        const Seconds gap = now - last;
        if (gap.count() > 0.001) {
            out.busy += gap;
        }
        if (gap.count() > 0.016) {
            ++out.stalls;
        }
        out.longest = std::max(out.longest, gap);
        last = now;
    });
    tick.start();
    work();
    tick.stop();
    return out;
}

void BM_PassOverThreeHundredPiecesBesideABareConversion(benchmark::State& state, Fixture fixture) {
    Window w(fixture);
    // The pieces as the pass reads them, converted in the window's frame (the first fixture's
    // as it was first taken).
    std::vector<InSituElement> read;
    const auto layout = layoutOf(fixture);
    for (int i = 0; i < pieces; ++i) {
        InSituElement e;
        e.text = pieceText(i);
        if (fixture == Fixture::shown) {
            const QRectF f = MarkerHarness::textFrame(std::size_t(i), pieces, e.text, layout);
            e.rect = {f.x(), f.y(), f.width(), f.height()};
        } else {
            e.rect = {20, double(20 * i), 300, 16};
        }
        read.push_back(std::move(e));
    }
    const auto frame =
        fixture == Fixture::shown ? MarkerHarness::windowBounds(pieces, layout) : windowFrame;
    Seconds bare{}, bareWall{}, notes{};
    // The passes whose whole is printed, and those split by where their time went (after a
    // `forget`, and with the marks of the pass before up).
    Spent whole, fresh, up;
    OverlayWork work(*w.h.overlay);
    TimedApplication::instance().teller = w.h.windows.teller();
    int layoutsFresh = 0, layoutsUp = 0;
    int stalls = 0;
    // The first pass of the process makes every window for the first time (the canvas, its
    // display-sized picture and the note windows): its stalls and longest gap are also printed
    // apart from those of the later passes, which each make a canvas again after a `forget`.
    int laterStalls = 0;
    Seconds longestFirst{}, longestLater{};
    bool first = true;
    int made = 0;
    double marks = 0;
    double shownNotes = 0;
    // The bare conversion on the same clock as the pass: the thread's CPU time (its wall time,
    // which a loaded machine stretches while the pass's CPU time is not, is printed beside).
    const auto convert = [&](Seconds& cpu, Seconds& wall) {
        const auto t0 = Clock::now();
        const auto cpu0 = threadCPU();
        std::vector<contracts::JustInTimeElement> elements;
        for (const auto& e : read) {
            elements.push_back(InSituSuggestionInput::element(e, frame));
        }
        benchmark::DoNotOptimize(elements);
        cpu += threadCPU() - cpu0;
        wall += Clock::now() - t0;
    };
    // It is timed before the passes, once warmed: timed after a pass it reads the caches and heap
    // that pass left and moves with them, whatever the pass itself costs (a fifth slower
    // off-screen, a half on a display server, where before the passes it takes the same time).
    // That figure is printed beside.
    Seconds unused{}, unusedWall{}, bareAfterPass{}, bareAfterPassWall{};
    convert(unused, unusedWall);
    for (std::int64_t i = 0; i < state.max_iterations; ++i) {
        convert(bare, bareWall);
    }
    for (auto _ : state) {
        // The stalls with the loop watched; the GUI thread's own work (its CPU time) on a pass
        // of its own, unwatched, so that the watching costs it nothing.
        const auto b = watchLoop([&] { w.h.pass(); });
        stalls += b.stalls;
        if (first) {
            longestFirst = b.longest;
        } else {
            laterStalls += b.stalls;
            longestLater = std::max(longestLater, b.longest);
        }
        first = false;
        for (const auto& [id, note] : w.h.overlay->notes()) {
            note->setProperty("shownByAPass", true);
        }
        w.h.marker->forget();
        whole += timedPass(w.h, work, false);
        // Each window a pass shows is tagged: one without the tag is new (a window made where
        // one freed was would share its address, never its tag).
        for (const auto& [id, note] : w.h.overlay->notes()) {
            made += note->property("shownByAPass").toBool() ? 0 : 1;
            note->setProperty("shownByAPass", true);
        }
        convert(bareAfterPass, bareAfterPassWall);
        marks = double(w.h.justInTime.marked().size());
        shownNotes = 0;
        for (const auto& [id, note] : w.h.overlay->notes()) {
            shownNotes += note->isVisible() ? 1 : 0;
        }
        w.h.marker->forget();
        const int outermost0 = work.outermost;
        fresh += timedPass(w.h, work, true);
        layoutsFresh += work.outermost - outermost0;
        // The watcher's next check over the same front window, its marks still up: the pass
        // keeps the canvas and the note windows.
        const int outermost1 = work.outermost;
        up += timedPass(w.h, work, true);
        layoutsUp += work.outermost - outermost1;
        w.h.marker->forget();
        // The pass's note windows, made and closed bare.
        const auto made0 = threadCPU();
        {
            std::vector<std::unique_ptr<InSituPanel>> panels;
            for (int i = 0; i < suggestionCount; ++i) {
                panels.push_back(
                    std::make_unique<InSituPanel>(InSituPanel::Kind::note, &w.h.windows));
            }
        }
        notes += threadCPU() - made0;
    }
    const double n = double(state.iterations());
    state.counters["marks"] = marks;
    state.counters["notes_shown"] = shownNotes;
    state.counters["stalls_over_16ms"] = stalls;
    state.counters["stalls_goal"] = 0;
    state.counters["accessibility_start_ms"] = accessibilityStartMs;
    state.counters["stalls_after_first_pass"] = laterStalls;
    state.counters["longest_gap_first_pass_ms"] = longestFirst.count() * 1000;
    state.counters["longest_gap_later_passes_ms"] = longestLater.count() * 1000;
    // What one read of the thread's clock costs: about one of each timed event's two lands in
    // the pass's own steps (`clock_reads_per_pass` × `clock_read_us` / 2 at most).
    const auto clockRead = [] {
        constexpr int reads = 1000;
        const auto t0 = threadCPU();
        for (int i = 0; i < reads; ++i) {
            benchmark::DoNotOptimize(threadCPU());
        }
        return (threadCPU() - t0) / reads;
    }();
    const double conversion = std::max(bare.count(), 1e-9);
    const auto ms = [n](Seconds s) { return s.count() * 1000 / n; };
    state.counters["ratio_goal"] = 3;
    state.counters["bare_conversion_ms"] = ms(bare);
    // A split pass: its own steps (the goal's figure), the overlay's work, the windows' events,
    // and its whole with its clock reads.
    const auto split = [&](const std::string& prefix, const Spent& s, int scopes) {
        state.counters[prefix + "own_steps_ms"] = ms(s.ownSteps(clockRead));
        state.counters[prefix + "ratio_own_steps"] = s.ownSteps(clockRead).count() / conversion;
        state.counters[prefix + "ratio_own_steps_with_clock_reads"] =
            s.ownStepsWithClockReads().count() / conversion;
        state.counters[prefix + "ratio_own_steps_with_activation"] =
            (s.ownSteps(clockRead) + s.activation).count() / conversion;
        state.counters[prefix + "activation_ms"] = ms(s.activation);
        state.counters[prefix + "activations_per_pass"] = double(s.activations) / n;
        state.counters[prefix + "ratio_own_steps_with_display_server"] =
            (s.ownSteps(clockRead) + s.displayServer).count() / conversion;
        state.counters[prefix + "display_server_ms"] = ms(s.displayServer);
        state.counters[prefix + "ratio_own_steps_with_platform_delivery"] =
            (s.ownSteps(clockRead) + s.delivery).count() / conversion;
        state.counters[prefix + "platform_delivery_ms"] = ms(s.delivery);
        state.counters[prefix + "display_server_events_per_pass"] =
            double(s.displayServerEvents) / n;
        state.counters[prefix + "overlay_work_ms"] = ms(s.overlayWork());
        state.counters[prefix + "overlay_work_scopes_per_pass"] = double(scopes) / n;
        state.counters[prefix + "platform_framing_ms"] = ms(s.framing);
        state.counters[prefix + "window_events_ms"] = ms(s.windowEvents);
        state.counters[prefix + "split_first_frames_ms"] = ms(s.drawing);
        state.counters[prefix + "split_focus_changes_ms"] = ms(s.focus);
        state.counters[prefix + "split_own_ms"] = ms(s.own);
        state.counters[prefix + "split_ratio"] = s.own.count() / conversion;
        state.counters[prefix + "clock_reads_per_pass"] = double(s.reads) / n;
    };
    // After a `forget`, and with the marks of the pass before up.
    split("", fresh, layoutsFresh);
    split("up_", up, layoutsUp);
    state.counters["bare_conversion_after_pass_ms"] = ms(bareAfterPass);
    state.counters["ratio_own_steps_beside_conversion_after_pass"] =
        fresh.ownSteps(clockRead).count() / std::max(bareAfterPass.count(), 1e-9);
    state.counters["clock_read_us"] = clockRead.count() * 1e6;
    // The unsplit pass after a `forget`, as this benchmark has printed it.
    state.counters["own_ms"] = ms(whole.own);
    state.counters["ratio"] = whole.own.count() / conversion;
    state.counters["first_frames_ms"] = ms(whole.drawing);
    state.counters["canvas_first_frames_ms"] = ms(whole.canvasDrawing);
    state.counters["focus_changes_ms"] = ms(whole.focus);
    state.counters["own_without_first_frames_ms"] = ms(whole.own - whole.drawing);
    state.counters["ratio_without_first_frames"] = (whole.own - whole.drawing).count() / conversion;
    state.counters["bare_conversion_wall_ms"] = ms(bareWall);
    state.counters["ratio_beside_wall_clock_conversion"] =
        whole.own.count() / std::max(bareWall.count(), 1e-9);
    state.counters["note_windows_ms"] = ms(notes);
    state.counters["note_windows_made_per_pass"] = double(made) / n;
    state.counters["ratio_beside_conversion_and_note_windows"] =
        whole.own.count() / std::max(bare.count() + notes.count(), 1e-9);
}
BENCHMARK_CAPTURE(BM_PassOverThreeHundredPiecesBesideABareConversion, shown, Fixture::shown)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PassOverThreeHundredPiecesBesideABareConversion, panels_hidden,
                  Fixture::panelsHidden)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

void BM_MemoryAfterTwentyPasses(benchmark::State& state, Fixture fixture) {
    for (auto _ : state) {
        Window w(fixture);
        // The host stand-in keeps every ask it was sent (the window's 300 pieces, ~40 kB a
        // pass): its record is no memory of the app's, so it is let go after each pass.
        w.h.pass();
        w.h.asked.clear();
        const double first = bench::residentMB(getpid());
        for (int i = 1; i < 20; ++i) {
            w.h.pass();
            w.h.asked.clear();
        }
        const double after = bench::residentMB(getpid());
        state.counters["after_1_MB"] = first;
        state.counters["after_20_MB"] = after;
        state.counters["growth_MB"] = after - first;
        state.counters["growth_goal_MB"] = 2;
    }
}
BENCHMARK_CAPTURE(BM_MemoryAfterTwentyPasses, shown, Fixture::shown)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MemoryAfterTwentyPasses, panels_hidden, Fixture::panelsHidden)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("TORVANE_DESKTOP", "simulated");
    // The app's views draw in software.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    TimedApplication app(argc, argv);
    startAccessibility();
    QObject::connect(&app, &QGuiApplication::focusWindowChanged, &app,
                     [&app] { app.activationEnds(); });
    DisplayServerEvents displayServerEvents;
    app.installNativeEventFilter(&displayServerEvents);
    auto* dispatcher = QAbstractEventDispatcher::instance();
    QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, &app,
                     [&app] { app.platformWorkEnds(); });
    QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, &app,
                     [&app] { app.platformWorkEnds(); });
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

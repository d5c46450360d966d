#pragma once
// The marker over the simulated desktop: the real overlay and follower (frames stepped by hand,
// never by themselves), a just-in-time model without a host behind it, and a host stand-in that
// answers asks from a list and can hold an answer back until the test lets it go.

#include "Torvane/insitu/follow/InSituFollower.h"
#include "Torvane/insitu/mark/InSituAskLog.h"
#include "Torvane/insitu/mark/InSituMarker.h"
#include "Torvane/insitu/overlay/InSituOverlay.h"
#include "Torvane/insitu/reading/InSituDebug.h"
#include "Torvane/insitu/settings/AmbientMarks.h"
#include "Torvane/runtime/RuntimeClient.h"
#include "platform/input/PointerMotionSource.h"
#include "platform/windows/OverlayWindows.h"
#include "tests/Torvane/identity/KeptAnalytics.h"
#include "tests/Torvane/insitu/follow/InSituFollowerHarness.h"

#include <QTemporaryDir>
#include <coroutine>
#include <deque>
#include <fstream>

namespace torvane::insitu::simulated {

// An answer held back until released.
struct Gate {
    bool open = false;
    std::coroutine_handle<> waiting;
    bool await_ready() const { return open; }
    void await_suspend(std::coroutine_handle<> h) { waiting = h; }
    void await_resume() const {}
    void release() {
        open = true;
        if (auto h = std::exchange(waiting, nullptr)) {
            h.resume();
        }
    }
};

// Runs the event loop until the pass has finished.
inline void finish(identity::AppTask<void> task) {
    awaitDone(std::move(task), "the pass");
}
inline void runLoopUntil(const std::function<bool()>& condition) {
    QElapsedTimer clock;
    clock.start();
    while (!condition() && clock.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
    EXPECT_TRUE(condition()) << "the condition never held";
}

inline contracts::JustInTimeSuggestion suggestion(const std::string& id, std::int64_t element,
                                                  const std::string& quote) {
    contracts::JustInTimeSuggestion s;
    s.id = id;
    s.annotation = {element, quote};
    s.title = "Answer " + id;
    s.message = "Answer it.";
    s.shortLabel = "Label " + id;
    return s;
}
inline contracts::JustInTimeResult answer(std::vector<contracts::JustInTimeSuggestion> list) {
    contracts::JustInTimeResult r;
    r.suggestions = std::move(list);
    return r;
}

struct MarkerHarness : identity::test::KeptAnalytics {
    static constexpr std::uint32_t windowNumber = 7;

    SimulatedInSitu sim;
    AmbientMarks marks{defaults};
    platform::windows::SimulatedOverlayWindows windows;
    platform::input::SimulatedPointerMotionSource motion;
    std::shared_ptr<HandTimers> timers = std::make_shared<HandTimers>();
    std::shared_ptr<runtime::ManualTimerSource> linkTimers =
        std::make_shared<runtime::ManualTimerSource>();
    runtime::RuntimeClient runtime{linkTimers};
    suggestions::JustInTimeModel justInTime;
    std::unique_ptr<InSituOverlay> overlay;
    std::unique_ptr<InSituFollower::Marks> overlayMarks;
    // The follower reads no words here: nothing is published to it.
    InSituReader::Shared noReadings;
    std::unique_ptr<InSituFollower> follower;
    std::unique_ptr<InSituMarker> marker;

    // The host: what was asked, the answers in turn (the last again), an error to throw, a
    // gate that holds the next answer back.
    std::vector<contracts::JustInTimeParameters> asked;
    std::deque<contracts::JustInTimeResult> answers;
    std::optional<std::string> fails;
    Gate* holding = nullptr;
    bool paused = false;
    double seconds = 1000;
    // The ask logs' moments: a millisecond apart, so that their files sort as they were written.
    QDateTime moment = QDateTime(QDate(2025, 1, 31), QTime(9, 0));
    QTemporaryDir debugDir;

    // The waits of a Chrome page's reads and notes, moved on by hand.
    std::shared_ptr<runtime::ManualTimerSource> pageTimers =
        std::make_shared<runtime::ManualTimerSource>();

    // With `pageLink`, the marker reads and marks Chrome's pages through it.
    explicit MarkerHarness(runtime::RuntimeClient* pageLink = nullptr)
        : justInTime(runtime, analytics, [this] {
            suggestions::JustInTimeModel::Dependencies d;
            d.defaults = &defaults;
            d.ambientMarksOn = [this] { return marks.isOn(); };
            return d;
        }()) {
        marks.setIsOn(true);
        platform::windows::WindowInfo w;
        w.number = windowNumber;
        w.ownerPID = SimulatedInSitu::appPID;
        w.layer = 0;
        w.bounds = windowFrame;
        sim.windows.setWindows({w});
        InSituOverlay::Dependencies o;
        o.marks = &marks;
        o.screens = &sim.screens;
        o.windowServer = &sim.windows;
        o.windows = &windows;
        o.motion = &motion;
        o.timers = timers;
        o.pointer = [] { return QPointF(5, 5); };
        o.noteSize = [](const std::string& text) {
            return QSizeF(7.0 * double(text.size()) + 34, 26);
        };
        o.capture = [](std::uint32_t) -> std::optional<QImage> { return std::nullopt; };
        o.ownPID = SimulatedInSitu::ownPID;
        overlay = std::make_unique<InSituOverlay>(justInTime, nullptr, std::move(o));
        overlayMarks = InSituFollower::marksOf(*overlay);
        InSituFollower::Dependencies f;
        f.desktop = sim.desktop();
        f.timers = timers;
        f.readerConnection = [] { return std::shared_ptr<const platform::ax::Accessibility>(); };
        f.refreshRate = [](const InSituWindow&) { return 60.0; };
        f.isChromium = [](platform::ax::ProcessID) { return false; };
        follower = std::make_unique<InSituFollower>(*overlayMarks, std::move(f));
        follower->setReadings(&noReadings);
        InSituMarker::Dependencies m;
        m.desktop = sim.desktop();
        m.paused = [this] { return paused; };
        m.ambientOn = [this] { return marks.isOn(); };
        m.ask = [this](contracts::JustInTimeParameters p, bool) { return ask(std::move(p)); };
        m.screenshot =
            [](InSituWindow) -> QCoro::Task<std::optional<contracts::SuggestionInputScreenshot>> {
            co_return contracts::SuggestionInputScreenshot{2, "AAAA", 3};
        };
        m.now = [this] { return seconds; };
        m.clock = [this] { return moment = moment.addMSecs(1); };
        m.runtime = pageLink;
        m.pageTimers = pageTimers;
        marker = std::make_unique<InSituMarker>(justInTime, *overlay, *follower, std::move(m));
        InSituDebug::setDirectory(debugDir.path().toStdString());
        InSituDebug::setDeveloperMode(true);
    }
    ~MarkerHarness() {
        InSituDebug::setDeveloperMode(false);
        marker.reset();
        follower.reset();
        overlay.reset();
        QCoreApplication::processEvents();
    }

    identity::AppTask<contracts::JustInTimeResult> ask(contracts::JustInTimeParameters p) {
        asked.push_back(std::move(p));
        if (auto* gate = std::exchange(holding, nullptr)) {
            co_await *gate;
        }
        if (fails) {
            throw std::runtime_error(*fails);
        }
        if (answers.empty()) {
            co_return contracts::JustInTimeResult{};
        }
        auto a = answers.front();
        if (answers.size() > 1) {
            answers.pop_front();
        }
        co_return a;
    }

    // Where `load` puts its texts: a row of 20 pt each, from `top`, in `columns` columns side by
    // side (each `columnWidth` wide, filled one after another), on one display of `display`
    // (none: as wide as 1440 and as tall as the window, at least 900).
    struct Layout {
        double top = 20;
        int columns = 1;
        double columnWidth = 0;
        std::optional<QSizeF> display;
    };
    // The frame `load` gives text `i` of `count`, each 8 pt a character wide.
    static QRectF textFrame(std::size_t i, std::size_t count, const std::string& text,
                            const Layout& layout) {
        const std::size_t columns = std::size_t(std::max(layout.columns, 1));
        const std::size_t rows = (count + columns - 1) / columns;
        const double column = double(rows ? i / rows : 0);
        const double row = double(rows ? i % rows : i);
        return {20 + column * layout.columnWidth, layout.top + 20 * row, 8 * double(text.size()),
                16};
    }
    // The frame of the window `load` makes for `count` texts: as tall as the texts need, at
    // least 800 × 600.
    static platform::ax::Rect windowBounds(std::size_t count, const Layout& layout) {
        const std::size_t columns = std::size_t(std::max(layout.columns, 1));
        const std::size_t rows = (count + columns - 1) / columns;
        return {0, 0, std::max(800.0, 40 + double(columns) * layout.columnWidth),
                std::max(600.0, layout.top + 20 * double(rows) + 20)};
    }
    // A window of static texts, one a row of 20 pt, each 8 pt a character wide; the window is
    // as tall as the texts need.
    void load(const std::vector<std::string>& texts, double top = 20) {
        Layout layout;
        layout.top = top;
        load(texts, layout);
    }
    void load(const std::vector<std::string>& texts, const Layout& layout) {
        const auto bounds = windowBounds(texts.size(), layout);
        const double width = bounds.width;
        const double height = bounds.height;
        std::vector<json::object> children;
        for (std::size_t i = 0; i < texts.size(); ++i) {
            const QRectF f = textFrame(i, texts.size(), texts[i], layout);
            children.push_back(node("AXStaticText", {f.x(), f.y(), f.width(), f.height()},
                                    {{"id", "t" + std::to_string(i)}, {"value", texts[i]}}));
        }
        sim.accessibility.load(json::object{
            {"apps",
             json::array{json::object{
                 {"pid", SimulatedInSitu::appPID},
                 {"name", "Editor"},
                 {"windows", json::array{withChildren(node("AXWindow", {0, 0, width, height},
                                                           {{"id", "window"}, {"title", "Doc"}}),
                                                      std::move(children))}}}}}});
        platform::windows::WindowInfo w;
        w.number = windowNumber;
        w.ownerPID = SimulatedInSitu::appPID;
        w.layer = 0;
        w.bounds = bounds;
        sim.windows.setWindows({w});
        const QSizeF display = layout.display.value_or(QSizeF(1440, std::max(900.0, height)));
        const platform::ax::Rect whole{0, 0, display.width(), display.height()};
        sim.screens.setScreens({platform::windows::DisplayScreen{whole, whole, 1, "one", "one"}});
    }
    // The text of the fixture's text `i` becomes `text`, as an app changes it.
    void setText(std::size_t i, const std::string& text) {
        sim.accessibility.applyChange(json::object{{"op", "set"},
                                                   {"element", "t" + std::to_string(i)},
                                                   {"attribute", "AXValue"},
                                                   {"value", text}});
    }
    capture::RunningApp app(platform::ax::ProcessID pid = SimulatedInSitu::appPID) {
        auto found = capture::runningApplication(pid, sim.desktop().capture);
        EXPECT_TRUE(found);
        return found.value_or(capture::RunningApp{});
    }
    void pass(const std::string& screen = "7 Doc") { pass(app(), screen); }
    // A pass over an app found beforehand, as the watcher finds the front app before it asks
    // for one.
    void pass(capture::RunningApp over, const std::string& screen = "7 Doc") {
        finish(marker->mark(std::move(over), screen, "ambient: the window changed", false));
        // The pass's panels show a few a turn: the pass is seen once they all have.
        runLoopUntil([this] { return !overlay->hasPanelsToShow(); });
    }
    std::vector<std::string> markedIDs() const {
        std::vector<std::string> out;
        for (const auto& m : justInTime.marked()) {
            out.push_back(m.suggestion.id);
        }
        return out;
    }
    // The ask logs written, oldest first.
    std::vector<json::object> logs() const {
        std::vector<std::string> names;
        std::error_code error;
        for (const auto& e :
             std::filesystem::directory_iterator(InSituAskLog::directory(), error)) {
            names.push_back(e.path().string());
        }
        std::sort(names.begin(), names.end());
        std::vector<json::object> out;
        for (const auto& n : names) {
            std::ifstream in(n);
            std::string text((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
            out.push_back(json::parse(text).as_object());
        }
        return out;
    }
    std::vector<std::string> outcomes() const {
        std::vector<std::string> out;
        for (const auto& l : logs()) {
            out.emplace_back(l.at("outcome").as_string());
        }
        return out;
    }
    std::vector<std::string> placements(const json::object& log) const {
        std::vector<std::string> out;
        for (const auto& p : log.at("placements").as_array()) {
            out.emplace_back(p.as_object().at("outcome").as_string());
        }
        return out;
    }
};

} // namespace torvane::insitu::simulated

#pragma once
// The follower over the simulated desktop: marks that count the calls made on them, frames on a
// hand-driven timer source, readings set by the test.

#include "Torvane/insitu/follow/InSituFollower.h"
#include "Torvane/insitu/follow/InSituFollowerGeometry.h"
#include "tests/Torvane/insitu/reading/InSituTestSupport.h"

#include <QTimer>
#include <chrono>

namespace torvane::insitu::simulated {

template <class Task>
Task noteDone(Task task, bool* done) {
    co_await task;
    *done = true;
}
// Runs the event loop until the task (a QCoro or an app task) has finished, a few seconds at most.
template <class Task>
void awaitDone(Task task, const char* what = "the check") {
    bool done = false;
    auto kept = noteDone(std::move(task), &done);
    // Each turn sleeps until an event comes, the deadline's included. With a time limit,
    // processEvents ignores WaitForMoreEvents and returns at once when nothing is pending, so
    // the wait spun the GUI thread, and the thread's time read as the task's own work.
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.start(10000);
    while (!done && deadline.isActive()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    EXPECT_TRUE(done) << what << " did not finish";
}

// The overlay's marks as the follower sees them, counting every call.
class CountingMarks final : public InSituFollower::Marks {
public:
    std::optional<InSituWindow> window;
    std::map<InSituFollower::ID, InSituFollower::Lines> lines;
    std::set<InSituFollower::ID> hidden;
    int calls = 0;
    int moves = 0;
    int restacks = 0;
    // Calls that removed marks (one for each release, one for many released at once).
    int removeCalls = 0;
    // Every batch of moves, while keepMoves (benchmarks of the frame keep none, as the overlay).
    bool keepMoves = true;
    std::vector<std::map<InSituFollower::ID, QPointF>> moved;

    const std::optional<InSituWindow>& target() const override {
        ++const_cast<CountingMarks*>(this)->calls;
        return window;
    }
    const std::map<InSituFollower::ID, InSituFollower::Lines>& placedLines() const override {
        ++const_cast<CountingMarks*>(this)->calls;
        return lines;
    }
    const std::vector<const InSituFollower::Lines*>&
    lend(const std::vector<InSituFollower::ID>& order, std::uint64_t revision) override {
        ++calls;
        // Tests change `lines` between frames, adding or erasing marks, or replacing a mark's
        // lines (which keeps their place): the lend is made anew when their count changed.
        if (revision != lentRevision_ || lines.size() != lentCount_ || removals_ != lentRemovals_) {
            lentRevision_ = revision;
            lentCount_ = lines.size();
            lentRemovals_ = removals_;
            order_ = order;
            lent_.assign(order.size(), nullptr);
            auto at = lines.cbegin();
            for (std::size_t k = 0; k < order.size(); ++k) {
                lent_[k] = follow::take(lines, at, order[k]);
            }
        }
        return lent_;
    }
    void hand(std::span<const InSituFollower::Handed> handed) override {
        ++calls;
        ++moves;
        std::map<InSituFollower::ID, QPointF> offsets;
        for (const auto& h : handed) {
            auto& mine = const_cast<InSituFollower::Lines&>(*lent_[h.index]);
            if (h.reshaped) {
                mine = h.lines;
            } else {
                InSituFollower::moved(mine, h.by);
                if (keepMoves) {
                    offsets.emplace_hint(offsets.end(), order_[h.index], h.by);
                }
            }
        }
        if (keepMoves) {
            moved.push_back(std::move(offsets));
        }
    }
    void removeAll(const std::vector<InSituFollower::ID>& ids) override {
        ++calls;
        ++removeCalls;
        for (const auto& id : ids) {
            removals_ += lines.erase(id);
        }
    }
    const std::set<InSituFollower::ID>& covered() const override {
        ++const_cast<CountingMarks*>(this)->calls;
        return hidden;
    }
    void setCovered(std::set<InSituFollower::ID> ids) override {
        ++calls;
        hidden = std::move(ids);
    }
    int drawnCount() const override {
        ++const_cast<CountingMarks*>(this)->calls;
        return int(lines.size());
    }
    void restack() override {
        ++calls;
        ++restacks;
    }

private:
    std::vector<InSituFollower::ID> order_;
    std::vector<const InSituFollower::Lines*> lent_;
    std::uint64_t lentRevision_ = ~std::uint64_t(0);
    std::size_t lentCount_ = 0;
    std::size_t removals_ = 0;
    std::size_t lentRemovals_ = 0;
};

// Frames stepped by hand: timers are kept, never fired by themselves; the clock moves when the
// test says.
class HandTimers final : public runtime::TimerSource {
public:
    double seconds = 100;
    std::map<TimerId, std::function<void()>> pending;
    TimerId start(Duration, std::function<void()> fire) override {
        pending.emplace(++next_, std::move(fire));
        return next_;
    }
    void cancel(TimerId id) override { pending.erase(id); }
    Duration clock() const override {
        return std::chrono::duration_cast<Duration>(std::chrono::duration<double>(seconds));
    }

private:
    TimerId next_ = 0;
};

struct FollowerHarness {
    static constexpr std::uint32_t windowNumber = 7;
    SimulatedInSitu sim;
    CountingMarks marks;
    std::shared_ptr<HandTimers> timers = std::make_shared<HandTimers>();
    // The readings the test sets, and where each step publishes them, as the reader's thread.
    InSituReader::Readings readings;
    InSituReader::Shared published;
    double rate = 60;
    bool chromium = false;
    std::unique_ptr<InSituFollower> follower;
    std::vector<std::string> events;
    std::vector<std::string> lost;
    std::vector<std::pair<std::string, std::optional<QRectF>>> movedAway;

    // A window with a scroll area holding one laid-out text ("text") and whatever `more` adds
    // above it.
    explicit FollowerHarness(std::vector<json::object> more = {}) {
        std::vector<json::object> children{
            withChildren(node("AXScrollArea", {0, 0, 800, 600}, {{"id", "scroll"}}),
                         {node("AXTextArea", {100, 100, 400, 160},
                               {{"id", "text"},
                                {"value", "some marked words and other marked words"},
                                {"layout", json::object{{"lineHeight", 16}, {"charWidth", 8}}}})})};
        for (auto& m : more) {
            children.push_back(std::move(m));
        }
        sim.loadWindow(window(std::move(children)));
        platform::windows::WindowInfo target;
        target.number = windowNumber;
        target.ownerPID = SimulatedInSitu::appPID;
        target.layer = 0;
        target.bounds = windowFrame;
        sim.windows.setWindows({target});
        InSituFollower::Dependencies deps;
        deps.desktop = sim.desktop();
        deps.timers = timers;
        // The reader's thread reads nothing here: the test sets the readings.
        deps.readerConnection = [] { return std::shared_ptr<const platform::ax::Accessibility>(); };
        deps.refreshRate = [this](const InSituWindow&) { return rate; };
        deps.isChromium = [this](platform::ax::ProcessID) { return chromium; };
        follower = std::make_unique<InSituFollower>(marks, std::move(deps));
        follower->setReadings(&published);
        follower->onEvent = [this](const std::string& e) { events.push_back(e); };
        follower->onLost = [this](const std::string& id) { lost.push_back(id); };
        follower->onMoved = [this](const std::string& id, std::optional<QRectF> at) {
            movedAway.emplace_back(id, at);
        };
    }

    InSituWindow targetWindow() const {
        return InSituWindow{SimulatedInSitu::appPID, sim.element("window"), windowFrame,
                            windowNumber};
    }
    void begin() {
        marks.window = targetWindow();
        follower->begin(targetWindow());
    }
    // A mark on "marked" (x 140, y 100, 48 × 16) followed with a range and the scroll area.
    InSituAnchor anchor(std::optional<platform::ax::Range> range = platform::ax::Range{5, 6}) {
        const auto e = sim.element("text");
        return InSituAnchor(e, range, {}, {48, 16}, sim.element("scroll"),
                            platform::ax::Rect{0, 0, 800, 600}, {e, sim.element("scroll")},
                            QStringLiteral("marked"));
    }
    void place(const std::string& id, QRectF at = {140, 100, 48, 16},
               std::optional<platform::ax::Range> range = platform::ax::Range{5, 6}) {
        marks.lines[id] = {at};
        readings[id] = {InSituAnchor::At{{at.x(), at.y(), at.width(), at.height()}},
                        platform::ax::Rect{100, 100, 400, 160}, platform::ax::Rect{0, 0, 800, 600}};
        follower->follow(id, anchor(range), at, {at}, {at});
    }
    void wordsAt(const std::string& id, double x, double y) {
        readings[id].place = InSituAnchor::At{{x, y, 48, 16}};
    }
    // Hands the readings over as the reader's thread does after a pass.
    void publish() {
        std::lock_guard guard(published.lock);
        published.readings = readings;
        published.fresh = true;
    }
    // Moves the clock on by one frame interval (or `seconds`), publishes the readings and runs
    // one frame.
    void step(double seconds = 0) {
        timers->seconds += seconds > 0 ? seconds : 1.0 / rate;
        publish();
        follower->frame();
    }
    // Moves the clock without a frame.
    void wait(double seconds) { timers->seconds += seconds; }
    QRectF drawn(const std::string& id) const { return marks.lines.at(id).front(); }
    double now() const { return follower->now(); }
};

} // namespace torvane::insitu::simulated

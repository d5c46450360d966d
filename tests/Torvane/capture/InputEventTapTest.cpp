// The shared input tap over a simulated listener, and the modifier double-tap detector.

#include "Torvane/capture/InputEventTap.h"

#include <atomic>
#include <future>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>
#include <vector>

using namespace torvane::capture;
using torvane::platform::input::InputEvent;
using torvane::platform::input::InputEventType;
using torvane::platform::input::SimulatedInputSource;

namespace {

InputEvent event(InputEventType type) {
    InputEvent e;
    e.type = type;
    return e;
}

struct SeenEvents {
    std::mutex mutex;
    std::vector<CapturedInputEvent> events;
    std::vector<std::thread::id> threads;
    void add(const CapturedInputEvent& e) {
        std::lock_guard lock(mutex);
        events.push_back(e);
        threads.push_back(std::this_thread::get_id());
    }
};

} // namespace

TEST(InputEventTap, RunsTheListenerWhileAnyoneSubscribesAndSharesEachEvent) {
    SimulatedInputSource source;
    InputEventTap tap(source);
    SeenEvents first;
    SeenEvents second;
    auto a = tap.subscribe([&](const CapturedInputEvent& e) { first.add(e); });
    auto b = tap.subscribe([&](const CapturedInputEvent& e) { second.add(e); });
    ASSERT_TRUE(a && b);
    EXPECT_NE(*a, *b);
    EXPECT_EQ(source.starts(), 1); // the second subscriber finds it running
    const auto listener = source.listenerThread();

    // Every kind the capture knows reaches both subscribers, modifier changes included.
    for (auto type :
         {InputEventType::keyDown, InputEventType::flagsChanged, InputEventType::scrollWheel}) {
        ASSERT_TRUE(source.post(event(type)));
    }
    ASSERT_EQ(first.events.size(), 3u);
    ASSERT_EQ(second.events.size(), 3u);
    EXPECT_EQ(first.events[1]->type, InputEventType::flagsChanged);
    // One copy of each event, shared, handed over on the listener's thread.
    EXPECT_EQ(first.events[0].get(), second.events[0].get());
    EXPECT_EQ(first.threads[0], listener);
    EXPECT_NE(first.threads[0], std::this_thread::get_id());

    tap.unsubscribe(*a);
    tap.unsubscribe(12345); // unknown: ignored
    EXPECT_TRUE(tap.installed());
    ASSERT_TRUE(source.post(event(InputEventType::keyUp)));
    EXPECT_EQ(first.events.size(), 3u);
    EXPECT_EQ(second.events.size(), 4u);

    tap.unsubscribe(*b);
    EXPECT_FALSE(tap.installed());
    EXPECT_FALSE(source.running()); // the listener's thread has ended
    EXPECT_FALSE(source.post(event(InputEventType::keyDown)));
}

TEST(InputEventTap, ASubscriptionFailsWithoutTraceUntilTheListenerCanBeInstalled) {
    SimulatedInputSource source;
    source.setAvailable(false);
    InputEventTap tap(source);
    std::atomic<int> calls{0};
    EXPECT_FALSE(tap.subscribe([&](const CapturedInputEvent&) { ++calls; }));
    EXPECT_EQ(tap.subscriberCount(), 0u);
    EXPECT_FALSE(tap.installed());

    source.setAvailable(true); // the permission was granted meanwhile
    auto id = tap.subscribe([&](const CapturedInputEvent&) { ++calls; });
    ASSERT_TRUE(id);
    ASSERT_TRUE(source.post(event(InputEventType::leftMouseDown)));
    EXPECT_EQ(calls, 1);
    tap.unsubscribe(*id);
}

namespace {

// A listener that cannot be installed; the first try takes as long as the test says.
class SlowFailingSource final : public torvane::platform::input::InputEventSource {
public:
    bool start(Sink) override {
        if (starts++ == 0) {
            entered.set_value();
            release.get_future().wait();
        }
        return false;
    }
    void stop() override {}
    std::optional<double> secondsSinceLastInput() const override { return std::nullopt; }

    std::atomic<int> starts{0};
    std::promise<void> entered;
    std::promise<void> release;
};

} // namespace

TEST(InputEventTap, ASubscriberArrivingWhileTheListenerStartsSharesItsOutcome) {
    SlowFailingSource source;
    InputEventTap tap(source);
    auto first = std::async(std::launch::async, [&] { return tap.subscribe([](auto&) {}); });
    source.entered.get_future().wait();
    // The listener is still starting: a second subscriber must not be told it runs.
    auto second = std::async(std::launch::async, [&] { return tap.subscribe([](auto&) {}); });
    source.release.set_value();
    EXPECT_FALSE(first.get());
    EXPECT_FALSE(second.get());
    EXPECT_EQ(tap.subscriberCount(), 0u);
    EXPECT_FALSE(tap.installed());
}

TEST(InputEventTap, AHandlerMaySubscribeAnotherWhileTheListenerRuns) {
    SimulatedInputSource source;
    InputEventTap tap(source);
    std::atomic<int> late{0};
    std::optional<InputEventTap::SubscriptionID> added;
    auto id = tap.subscribe([&](const CapturedInputEvent&) {
        if (!added) {
            added = tap.subscribe([&](const CapturedInputEvent&) { ++late; });
        }
    });
    ASSERT_TRUE(id);
    ASSERT_TRUE(source.post(event(InputEventType::keyDown)));
    ASSERT_TRUE(added);
    ASSERT_TRUE(source.post(event(InputEventType::keyDown)));
    EXPECT_EQ(late, 1);
    tap.unsubscribe(*added);
    tap.unsubscribe(*id);
}

namespace {

constexpr std::uint64_t commandKey = 0x100000;
constexpr std::uint64_t shiftKey = 0x20000;

// Flags words at times: the detector's answer for each.
struct Step {
    double at;
    std::uint64_t flags;
    bool completes;
};

void play(ModifierDoubleTapDetector& d, double& now, const std::vector<Step>& steps,
          const char* name) {
    for (std::size_t i = 0; i < steps.size(); ++i) {
        now = steps[i].at;
        EXPECT_EQ(d.handleFlagsChanged(steps[i].flags), steps[i].completes)
            << name << ", step " << i << " at " << steps[i].at;
    }
}

} // namespace

TEST(ModifierDoubleTapDetector, PressModeCountsTwoPressesWithinTheWindow) {
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"two presses 0.3 s apart",
         {{100.0, commandKey, false}, {100.1, 0, false}, {100.3, commandKey, true}}},
        {"0.5 s apart: the second press is a new first tap",
         {{100.0, commandKey, false},
          {100.1, 0, false},
          {100.5, commandKey, false},
          {100.6, 0, false},
          {100.7, commandKey, true}}},
        {"with shift held, no tap",
         {{100.0, commandKey | shiftKey, false}, {100.1, shiftKey, false}, {100.2, commandKey | shiftKey, false}}},
        {"a third press starts a new pair",
         {{100.0, commandKey, false},
          {100.1, 0, false},
          {100.2, commandKey, true},
          {100.25, 0, false},
          {100.3, commandKey, false}}},
    };
    for (const auto& c : cases) {
        double now = 0;
        ModifierDoubleTapDetector d(commandKey, 0.45, false, [&] { return now; });
        play(d, now, c.steps, c.name);
    }
}

TEST(ModifierDoubleTapDetector, ReleaseModeCountsShortPressesByWhenTheyBegan) {
    double now = 0;
    ModifierDoubleTapDetector d(commandKey, 0.45, true, [&] { return now; });
    play(d, now,
         {{100.0, commandKey, false},
          {100.2, 0, false}, // a tap pressed at 100.0
          {100.3, commandKey, false},
          {100.5, 0, true}}, // pressed at 100.3: within the window of 100.0
         "two short presses");
    play(d, now,
         {{200.0, commandKey, false},
          {200.1, 0, false},
          {200.2, commandKey, false},
          {200.55, 0, false}}, // held 0.35 s: no tap, and the first is forgotten
         "a long press");
    play(d, now, {{200.6, commandKey, false}, {200.7, 0, false}}, "a new first tap");

    // A key typed between the taps breaks the pair.
    d.cancel();
    play(d, now, {{200.8, commandKey, false}, {200.9, 0, false}}, "after cancel: a first tap");
    d.reset();
    play(d, now,
         {{201.0, commandKey, false}, {201.1, 0, false}, {201.2, commandKey, false}, {201.3, 0, true}},
         "after reset");
}

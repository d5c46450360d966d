// The cost of each input event in a capture session, which sees every key and click of the
// user (simulated desktop, no display needed):
//   - tap/fan_out: the shared tap's share of one event: one copy, handed to three subscribers;
//   - limit/bare_copy_and_call: its floor: the same copy and three calls, with no tap;
//   - event/key_to_json: what a session does with a key press: its class, the key-text rule,
//     its payload and record, the timestamp, and the JSON line the host receives;
//   - limit/bare_json_line: its floor: writing the same JSON object, already built, as text;
//   - engine/tap_thread_share: a started recorder's share of the tap's thread for one event
//     (the tap's copy and hand-over, the focus read, the gate, the queueing), which must stay
//     mere queueing: the tap serves every feature that watches input;
//   - limit/tap_and_queue: its floor: the same tap with a subscriber that only queues the
//     event on a serial queue.

#include "Torvane/capture/InputEventClassification.h"
#include "Torvane/capture/InputEventTap.h"
#include "Torvane/capture/RecorderEngine.h"
#include "platform/accessibility/FocusMonitor.h"

#include <QObject>
#include <atomic>
#include <benchmark/benchmark.h>
#include <boost/json.hpp>

using namespace torvane::capture;
using torvane::platform::input::InputEvent;
using torvane::platform::input::InputEventSource;
using torvane::platform::input::InputEventType;

namespace {

// A listener the benchmark drives on its own thread.
class DirectSource final : public InputEventSource {
public:
    bool start(Sink sink) override {
        sink_ = std::move(sink);
        return true;
    }
    void stop() override { sink_ = nullptr; }
    std::optional<double> secondsSinceLastInput() const override { return 0.0; }
    void post(InputEvent e) { sink_(std::move(e)); }

private:
    Sink sink_;
};

InputEvent keyPress() {
    InputEvent e;
    e.type = InputEventType::keyDown;
    e.keyCode = 38;
    e.keysym = 'a';
    e.text = "a";
    e.x = 640;
    e.y = 360;
    e.flags = torvane::platform::input::modifierFlags::shift;
    return e;
}

void tapFanOut(benchmark::State& state) {
    DirectSource source;
    InputEventTap tap(source);
    std::uint64_t seen = 0;
    std::vector<InputEventTap::SubscriptionID> ids;
    for (int i = 0; i < 3; ++i) {
        ids.push_back(*tap.subscribe([&](const CapturedInputEvent& e) { seen += e->keyCode; }));
    }
    const auto event = keyPress();
    for (auto _ : state) {
        source.post(event);
    }
    benchmark::DoNotOptimize(seen);
    for (auto id : ids) {
        tap.unsubscribe(id);
    }
}

void bareCopyAndCall(benchmark::State& state) {
    std::uint64_t seen = 0;
    std::vector<std::function<void(const CapturedInputEvent&)>> handlers(
        3, [&](const CapturedInputEvent& e) { seen += e->keyCode; });
    const auto event = keyPress();
    for (auto _ : state) {
        InputEvent copy = event;
        CapturedInputEvent shared = std::make_shared<const InputEvent>(std::move(copy));
        for (auto& h : handlers) {
            h(shared);
        }
    }
    benchmark::DoNotOptimize(seen);
}

void keyToJson(benchmark::State& state) {
    const auto event = std::make_shared<const InputEvent>(keyPress());
    NativeTargetInfo target;
    target.pid = 700;
    target.appName = "Editor";
    target.bundleId = "org.example.Editor";
    target.windowId = 31;
    target.windowTitle = "Draft";
    target.bounds = NativeRect{100, 100, 600, 400};
    const torvane::platform::ax::FocusState focus{{}, 700, false};
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto type = captureEventType(*event);
        NativeBridgeEvent e{std::string(*type),
                            eventTimestamp(std::chrono::system_clock::now()),
                            target,
                            NativePoint{event->x, event->y},
                            modifierNames(event->flags),
                            inputPayload(*event, keyTextRule({target}, focus))};
        bytes = torvane::contracts::encodeText(e).size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["bytes"] = double(bytes);
}

void bareJsonLine(benchmark::State& state) {
    std::size_t bytes = 0;
    const boost::json::object o{
        {"type", "keyboard.text_input"},
        {"timestamp", "2026-03-01T09:15:27.481Z"},
        {"target",
         {{"appName", "Editor"},
          {"bundleId", "org.example.Editor"},
          {"pid", 700},
          {"windowId", 31},
          {"windowTitle", "Draft"},
          {"bounds", {{"x", 100.0}, {"y", 100.0}, {"width", 600.0}, {"height", 400.0}}}}},
        {"point", {{"x", 640.0}, {"y", 360.0}}},
        {"modifiers", {"shift"}},
        {"input",
         {{"kind", "keyboard"},
          {"keyCode", 38},
          {"characters", "a"},
          {"modifierFlags", 131072},
          {"isRepeat", false},
          {"eventType", "10"}}}};
    for (auto _ : state) {
        bytes = boost::json::serialize(o).size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["bytes"] = double(bytes);
}

// Posts key presses through a tap until the run ends, then lets the queues drain.
void postThrough(benchmark::State& state, DirectSource& source) {
    const auto event = keyPress();
    for (auto _ : state) {
        source.post(event);
    }
}

void engineTapThreadShare(benchmark::State& state) {
    DirectSource source;
    InputEventTap tap(source);
    torvane::platform::ax::SimulatedFocusMonitor focus;
    focus.set(torvane::platform::ax::FocusState{{}, 700, false});
    CapturePlatform platform;
    platform.focus = &focus;
    platform.wait.clock = &torvane::platform::SystemClock::shared();
    QObject context;
    std::atomic<std::uint64_t> delivered{0};
    {
        RecorderEngine engine([&](NativeBridgeEvent) { delivered.fetch_add(1); }, platform, tap,
                              std::make_shared<torvane::runtime::MainThreadHandoff>(&context));
        engine.start();
        postThrough(state, source);
        engine.dispose();
    }
    state.counters["delivered"] = double(delivered.load());
}

void tapAndQueue(benchmark::State& state) {
    DirectSource source;
    InputEventTap tap(source);
    std::atomic<std::uint64_t> seen{0};
    {
        torvane::runtime::SerialQueue queue("bench.queue");
        auto id = tap.subscribe([&](const CapturedInputEvent& e) {
            queue.submit([&seen, e] { seen.fetch_add(std::uint64_t(e->keyCode)); });
        });
        postThrough(state, source);
        tap.unsubscribe(*id);
    }
    benchmark::DoNotOptimize(seen.load());
}

} // namespace

BENCHMARK(tapFanOut)->Name("tap/fan_out");
BENCHMARK(bareCopyAndCall)->Name("limit/bare_copy_and_call");
BENCHMARK(keyToJson)->Name("event/key_to_json");
BENCHMARK(bareJsonLine)->Name("limit/bare_json_line");
BENCHMARK(engineTapThreadShare)->Name("engine/tap_thread_share");
BENCHMARK(tapAndQueue)->Name("limit/tap_and_queue");

BENCHMARK_MAIN();

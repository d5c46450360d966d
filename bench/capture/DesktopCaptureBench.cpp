// Capture on the test desktop (run through scripts/bench.sh, which starts one):
//   - tap/latency: from an XTEST key press to the subscriber of the shared tap that sees it
//     (the server handles the press, sends the raw event, and the listener asks where the
//     pointer is);
//   - limit/raw_event: its floor: the same press seen as a raw event by a bare client that does
//     nothing else (no thread hand-off, no pointer, no keymap);
//   - limit/x_round_trip: one request and its reply, the least any client waits for the server
//     (the listener makes one per event, for the pointer);
//   - snapshot/privacy_1200: a session's snapshot of the test app's 1,200-element window: the
//     target, the privacy walk of every element and the outline, one tree read underneath;
//   - limit/tree_read: its floor: the same tree read of the same attributes, nothing else.
// The snapshot benchmarks repeat three times and report the median, since the app's own load
// moves single runs a lot.

#include "Torvane/capture/InputEventTap.h"
#include "Torvane/capture/PrivacyCapture.h"
#include "Torvane/capture/RecorderEngine.h"
#include "platform/accessibility/AtspiAccessibility.h"
#include "platform/desktop/DesktopBackends.h"
#include "tests/desktop/PeerApp.h"

#include <QCoreApplication>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <xcb/xcb.h>
#include <xcb/xinput.h>
#include <xcb/xtest.h>

using namespace torvane::capture;
using namespace torvane::platform;
using torvane::testing::PeerApp;
using torvane::testing::waitUntil;

namespace {

// The test app with 1,200 elements in its window.
constexpr const char* extraCheckBoxes = "173";
PeerApp* app = nullptr;
ax::Element window;

// The display drops a client that hangs up without reading what it still had queued: the last
// key release would be lost and leave Shift held on the desktop. A round trip first has it read.
void settleAndClose(xcb_connection_t* c) {
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    xcb_disconnect(c);
}

void tapLatency(benchmark::State& state) {
    auto& tap = InputEventTap::shared();
    std::atomic<std::uint32_t> seen{0};
    auto id = tap.subscribe([&](const CapturedInputEvent& e) {
        // The modifier's press: the change that sets the shift flag.
        if (e->type == input::InputEventType::flagsChanged &&
            (e->flags & input::modifierFlags::shift)) {
            seen.fetch_add(1, std::memory_order_release);
        }
    });
    if (!id) {
        state.SkipWithError("the input listener did not start");
        return;
    }
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    constexpr std::uint8_t shiftKey = 50; // a modifier: nothing types into the app
    std::uint32_t expected = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        xcb_test_fake_input(c, XCB_KEY_PRESS, shiftKey, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(c);
        ++expected;
        while (seen.load(std::memory_order_acquire) < expected) {
        }
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        xcb_test_fake_input(c, XCB_KEY_RELEASE, shiftKey, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(c);
    }
    settleAndClose(c);
    tap.unsubscribe(*id);
}

void rawEvent(benchmark::State& state) {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    const auto root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const auto opcode = xcb_get_extension_data(c, &xcb_input_id)->major_opcode;
    free(xcb_input_xi_query_version_reply(c, xcb_input_xi_query_version(c, 2, 2), nullptr));
    struct {
        xcb_input_event_mask_t head;
        std::uint32_t bits;
    } mask{{XCB_INPUT_DEVICE_ALL_MASTER, 1}, XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS};
    free(xcb_request_check(c, xcb_input_xi_select_events_checked(c, root, 1, &mask.head)));
    xcb_connection_t* sender = xcb_connect(nullptr, nullptr);
    constexpr std::uint8_t shiftKey = 50;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        xcb_test_fake_input(sender, XCB_KEY_PRESS, shiftKey, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(sender);
        for (;;) {
            auto* e = xcb_wait_for_event(c);
            const bool press = e && (e->response_type & 0x7f) == XCB_GE_GENERIC &&
                               reinterpret_cast<xcb_ge_generic_event_t*>(e)->extension == opcode;
            free(e);
            if (press || !e) {
                break;
            }
        }
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        xcb_test_fake_input(sender, XCB_KEY_RELEASE, shiftKey, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(sender);
    }
    settleAndClose(sender);
    xcb_disconnect(c);
}

void xRoundTrip(benchmark::State& state) {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    for (auto _ : state) {
        free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    }
    xcb_disconnect(c);
}

void privacySnapshot(benchmark::State& state) {
    const auto platform = CapturePlatform::desktop();
    std::size_t texts = 0;
    std::size_t lines = 0;
    for (auto _ : state) {
        auto result = snapshotSync(
            3000, NativeSnapshotTarget{std::nullopt, app->pid(), std::nullopt}, platform);
        if (!result.privacy) {
            state.SkipWithError("no privacy record");
            return;
        }
        texts = result.privacy->text.size();
        lines = result.renderedTree->lines.size();
    }
    state.counters["texts"] = double(texts);
    state.counters["outline_lines"] = double(lines);
}

void treeRead(benchmark::State& state) {
    auto names = kinesto::renderedAttributes();
    for (const auto& n : privacyWalkAttributes()) {
        if (std::find(names.begin(), names.end(), n) == names.end()) {
            names.push_back(n);
        }
    }
    for (auto _ : state) {
        kinesto::AXReadCache cache(names);
        cache.prefetchTree(window, 4096 + 1024, kinesto::AccessibilityTreeLimits::defaultMaxDepth);
        benchmark::DoNotOptimize(&cache);
    }
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication qt(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (!torvane::testing::onTestDesktop() || !desktopBackends().atspi) {
        std::fprintf(stderr, "run this benchmark on the test desktop (scripts/bench.sh)\n");
        return 1;
    }
    PeerApp peer = PeerApp::startTestApp({"--extra", extraCheckBoxes});
    app = &peer;
    const auto& bus = *desktopBackends().atspi;
    if (!waitUntil([&] {
            auto windows = bus.copyAttributeValue(bus.applicationElement(peer.pid()), "AXWindows");
            auto* list = windows.value ? std::get_if<ax::ElementList>(&*windows.value) : nullptr;
            if (!list || list->empty()) {
                return false;
            }
            window = list->front();
            return true;
        })) {
        std::fprintf(stderr, "the test app did not show its window\n");
        return 1;
    }
    benchmark::RegisterBenchmark("tap/latency", tapLatency)
        ->UseManualTime()
        ->Iterations(500)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("limit/raw_event", rawEvent)
        ->UseManualTime()
        ->Iterations(500)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("limit/x_round_trip", xRoundTrip)
        ->Iterations(500)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("snapshot/privacy_1200", privacySnapshot)
        ->Iterations(5)
        ->Repetitions(3)
        ->ReportAggregatesOnly(true)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("limit/tree_read", treeRead)
        ->Iterations(5)
        ->Repetitions(3)
        ->ReportAggregatesOnly(true)
        ->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

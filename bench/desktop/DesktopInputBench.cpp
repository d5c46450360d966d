// Synthetic input into our Qt test app on the test desktop (run through scripts/bench.sh,
// which starts one), while another app's window is in front:
//   - type/ascii_1000 and type/accented_1000: 1,000 characters typed into the app's text field
//     through its process, timed until the app's tree reads them all back. Counters: characters
//     a second, and the floor the pacing alone sets (the pauses between chunks), as characters a
//     second; the accented text is typed through keys lent to its characters.
//   - click/window and click/process: a click on the app's button behind the other window,
//     timed until the app runs the button's handler. Counter: the pauses the click's own
//     recipe takes, in milliseconds, which is its floor.

#include "KinestoKit/input/InputSimulation.h"
#include "platform/desktop/DesktopBackends.h"
#include "platform/input/X11InputDesktop.h"
#include "tests/desktop/ElementSearch.h"
#include "tests/desktop/PeerApp.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>

using namespace kinesto;
using namespace torvane::platform;
using torvane::testing::PeerApp;
using torvane::testing::waitUntil;

namespace {

struct Desktop {
    std::unique_ptr<PeerApp> app;
    std::unique_ptr<PeerApp> cover;
    ax::Element window;
    std::uint32_t windowNumber = 0;
    ax::Element name;
    ax::Rect windowFrame;
    ax::Point increment;
};
Desktop* desktop = nullptr;

const ax::Accessibility& bus() {
    return *desktopBackends().accessibility;
}

std::optional<ax::Element> find(const ax::Element& root, const std::string& role,
                                const std::string& title) {
    return torvane::testing::findElement(bus(), root, role, title);
}

ax::Rect frame(const ax::Element& e) {
    return torvane::testing::elementFrame(bus(), e);
}

std::string value(const ax::Element& e) {
    return torvane::testing::textValue(bus(), e);
}

void type(benchmark::State& state, const std::string& text) {
    auto services = platformInputServices();
    const auto chunks = InputSimulation::keyboardUnicodeChunks(
        text, InputSimulation::maxKeyboardUnicodeChunkLength);
    const double characters = 1000;
    double total = 0;
    for (auto _ : state) {
        desktop->app->send("name ");
        desktop->app->waitForLine("ok name");
        desktop->app->send("focus-name");
        desktop->app->waitForLine("ok focus-name");
        auto start = std::chrono::steady_clock::now();
        InputSimulation::typeText(text, desktop->app->pid(), services);
        if (!waitUntil([&] { return value(desktop->name) == text; })) {
            state.SkipWithError("the app never showed the typed text");
            return;
        }
        double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        total += seconds;
        state.SetIterationTime(seconds);
    }
    state.counters["chars_per_second"] = characters * double(state.iterations()) / total;
    state.counters["pacing_floor_chars_per_second"] =
        characters / (double(chunks.size()) * services.pacing.typeChunkDelay);
}

void typeAscii(benchmark::State& state) {
    std::string text;
    while (text.size() < 1000) {
        text += "The quick brown fox jumps over the lazy dog 0123456789. ";
    }
    text.resize(1000);
    type(state, text);
}

void typeAccented(benchmark::State& state) {
    // 1,000 characters, a quarter of them beyond the keyboard map.
    std::string text;
    for (int i = 0; i < 250; ++i) {
        text += "ab\xC3\xA9"
                "c";
    }
    type(state, text);
}

void click(benchmark::State& state, bool throughWindow) {
    auto services = platformInputServices();
    const auto& f = desktop->windowFrame;
    const auto p = desktop->increment;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        if (throughWindow) {
            InputSimulation::clickWithSkyLight(p, {p.x - f.x, p.y - f.y}, f, desktop->windowNumber,
                                               1, desktop->app->pid(), services);
        } else {
            InputSimulation::clickTargeted(p, MouseButtonKind::left, 1, desktop->app->pid(),
                                           services);
        }
        if (!desktop->app->waitForLine("pressed Increment")) {
            state.SkipWithError("the app never ran the button's handler");
            return;
        }
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    const auto& pacing = services.pacing;
    double pauses = throughWindow
                        ? (0.015 + 0.001 + 0.1 + 0.001 + 0.1) * pacing.skyClickDelayScale +
                              2 * pacing.focusRecordSettle
                        : 3 * InputSimulation::mouseEventPause;
    state.counters["recipe_pauses_ms"] = pauses * 1000;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication qt(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (!torvane::testing::onTestDesktop() || !desktopBackends().accessibility ||
        !desktopBackends().x11Input) {
        std::fprintf(stderr, "run this benchmark on the test desktop (scripts/bench.sh)\n");
        return 1;
    }
    Desktop d;
    desktop = &d;
    d.app = std::make_unique<PeerApp>(
        PeerApp::startTestApp({"--pos", "40,40", "--rows", "20", "--size", "700x560"}));
    std::optional<ax::Element> window;
    waitUntil([&] {
        auto windows =
            bus().copyAttributeValue(bus().applicationElement(d.app->pid()), "AXWindows");
        auto* list = ax::asElementList(windows.value);
        if (list && !list->empty() && bus().windowNumber(list->front())) {
            window = list->front();
        }
        return window.has_value();
    });
    auto name = window ? find(*window, "AXTextField", "Name") : std::nullopt;
    auto increment = window ? find(*window, "AXButton", "Increment") : std::nullopt;
    if (!window || !name || !increment) {
        std::fprintf(stderr, "the test app did not show its window\n");
        return 1;
    }
    d.window = *window;
    d.windowNumber = *bus().windowNumber(*window);
    d.windowFrame = frame(*window);
    d.name = *name;
    auto b = frame(*increment);
    d.increment = {std::floor(b.x + b.width / 2), std::floor(b.y + b.height / 2)};
    // Another app's window in front, over the button.
    d.cover = std::make_unique<PeerApp>(PeerApp::startTestApp(
        {"--fill", "#cc3333", "--title", "Cover", "--size", "420x160", "--pos", "20,20"}));
    waitUntil([&] {
        auto active = desktopBackends().x11Input->activeWindow();
        return active && desktopBackends().x11Input->windowOwner(*active) == d.cover->pid();
    });

    benchmark::RegisterBenchmark("type/ascii_1000", typeAscii)
        ->UseManualTime()
        ->Iterations(5)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("type/accented_1000", typeAccented)
        ->UseManualTime()
        ->Iterations(5)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("click/window", [](benchmark::State& s) { click(s, true); })
        ->UseManualTime()
        ->Iterations(20)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("click/process", [](benchmark::State& s) { click(s, false); })
        ->UseManualTime()
        ->Iterations(20)
        ->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// The window read on the test desktop (run through scripts/bench.sh, which starts one), each
// beside its bare baseline in the same run:
//   - read/window_2000: InSituText's read of the test app's window of about 2,000 elements, on
//     the text queue's own connection: the walk, its line and value reads, the refinement;
//   - limit/bare_elements: its floor: readElements of the same attributes for the same nodes
//     (breadth first, in the same batches, the same nodes skipped), nothing else;
//   - memory/read_20: the app's resident memory after 20 reads beside its memory after the first.
// Calls to the app are counted for both read passes ("calls"), so that the read makes no call
// the bare pass does not besides its lines, values and addresses. Limit: the read within 1.5 x
// the bare pass; memory within 2 MB.

#include "Torvane/insitu/reading/InSituQueue.h"
#include "Torvane/insitu/reading/InSituText.h"
#include "bench/ResidentMemory.h"
#include "platform/accessibility/AtspiAccessibility.h"
#include "platform/desktop/DesktopBackends.h"
#include "tests/desktop/PeerApp.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>
#include <deque>
#include <unistd.h>

using namespace torvane;
using namespace torvane::insitu;
namespace ax = platform::ax;
using torvane::testing::PeerApp;
using torvane::testing::waitUntil;

namespace {

// The test app with about 2,000 elements in its window.
constexpr const char* extraCheckBoxes = "373";
PeerApp* app = nullptr;
std::string busName;
std::string windowPath;
ax::Rect frame;

std::shared_ptr<InSituQueue> queue() {
    static auto q = InSituQueue::text();
    return q;
}

const std::vector<std::string> attributes = {"AXPosition", "AXSize",        "AXRole",
                                             "AXSubrole",  "AXChildren",    "AXRoleDescription",
                                             "AXTitle",    "AXDescription", "AXValue"};

// The walk's nodes without its pieces: breadth first, the same batches, the same skips.
std::size_t bareRead(const ax::Accessibility& a, const ax::Element& window) {
    const std::size_t batch = std::size_t(std::max(1, a.callWindow() / int(attributes.size())));
    std::vector<ax::Element> nodes{window};
    std::size_t next = 0;
    while (next < nodes.size() && nodes.size() < 8000) {
        const std::size_t end = std::min(nodes.size(), next + batch);
        std::vector<ax::ElementReadRequest> requests;
        for (std::size_t i = next; i < end; ++i) {
            requests.push_back({nodes[i], attributes, false});
        }
        auto entries = a.readElements(requests).value_or(std::vector<ax::TreeReadEntry>{});
        for (const auto& e : entries) {
            if (e.error != ax::AXError::success || e.attributes.size() != attributes.size()) {
                continue;
            }
            auto* p =
                e.attributes[0].value ? std::get_if<ax::Point>(&*e.attributes[0].value) : nullptr;
            auto* s =
                e.attributes[1].value ? std::get_if<ax::Size>(&*e.attributes[1].value) : nullptr;
            if (!p || !s) {
                continue;
            }
            const ax::Rect r{p->x, p->y, s->width, s->height};
            const bool empty = !(r.width > 0) || !(r.height > 0);
            const bool meets = r.x < frame.maxX() && frame.x < r.maxX() && r.y < frame.maxY() &&
                               frame.y < r.maxY();
            if (!empty && !meets) {
                continue;
            }
            if (const auto* children = ax::asElementList(e.attributes[4].value)) {
                nodes.insert(nodes.end(), children->begin(), children->end());
            }
        }
        next = end;
    }
    return nodes.size();
}

void readWindow(benchmark::State& state) {
    std::uint64_t calls = 0;
    std::size_t pieces = 0;
    for (auto _ : state) {
        queue()->runAndWait([&](const ax::Accessibility* c) {
            const auto* bus = dynamic_cast<const ax::AtspiAccessibility*>(c);
            const auto before = bus->callCount();
            const auto reading = InSituText::readSync(bus->elementAt(busName, windowPath), frame);
            calls = bus->callCount() - before;
            pieces = reading.elements.size();
        });
    }
    state.counters["calls"] = double(calls);
    state.counters["pieces"] = double(pieces);
}

void bareElements(benchmark::State& state) {
    std::uint64_t calls = 0;
    std::size_t nodes = 0;
    for (auto _ : state) {
        queue()->runAndWait([&](const ax::Accessibility* c) {
            const auto* bus = dynamic_cast<const ax::AtspiAccessibility*>(c);
            const auto before = bus->callCount();
            nodes = bareRead(*bus, bus->elementAt(busName, windowPath));
            calls = bus->callCount() - before;
        });
    }
    state.counters["calls"] = double(calls);
    state.counters["nodes"] = double(nodes);
}

void memoryAfterReads(benchmark::State& state) {
    double first = 0;
    double after = 0;
    for (auto _ : state) {
        for (int i = 0; i < 20; ++i) {
            queue()->runAndWait([&](const ax::Accessibility* c) {
                const auto* bus = dynamic_cast<const ax::AtspiAccessibility*>(c);
                InSituText::readSync(bus->elementAt(busName, windowPath), frame);
            });
            if (i == 0) {
                first = bench::residentMB(::getpid());
            }
        }
        after = bench::residentMB(::getpid());
    }
    state.counters["first_MB"] = first;
    state.counters["after20_MB"] = after;
    state.counters["grown_MB"] = after - first;
    state.counters["limit_MB"] = 2;
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication qt(argc, argv);
    benchmark::Initialize(&argc, argv);
    const auto* bus = platform::desktopBackends().atspi;
    if (!bus) {
        std::fprintf(stderr, "no accessibility bus: run this on the test desktop\n");
        return 1;
    }
    PeerApp peer = PeerApp::startTestApp({"--extra", extraCheckBoxes, "--rows", "200"});
    app = &peer;
    std::optional<ax::Element> window;
    waitUntil([&] {
        auto w = bus->copyAttributeValue(bus->applicationElement(peer.pid()), "AXFocusedWindow");
        if (auto* e = w.isOk() ? std::get_if<ax::Element>(&*w.value) : nullptr) {
            window = *e;
        }
        return window.has_value();
    });
    if (!window) {
        std::fprintf(stderr, "the test app's window did not show\n");
        return 1;
    }
    const auto address = bus->address(*window);
    busName = address->first;
    windowPath = address->second;
    const auto f = InSituText::readFrame(*window).frame;
    frame = f.value_or(ax::Rect{0, 0, 900, 700});
    benchmark::RegisterBenchmark("read/window_2000", readWindow)
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(3)
        ->ReportAggregatesOnly(true);
    benchmark::RegisterBenchmark("limit/bare_elements", bareElements)
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(3)
        ->ReportAggregatesOnly(true);
    benchmark::RegisterBenchmark("memory/read_20", memoryAfterReads)->Iterations(1);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    peer.stop();
    return 0;
}

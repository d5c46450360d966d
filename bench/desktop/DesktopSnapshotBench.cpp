// A real app's window on the test desktop (run through scripts/bench.sh, which starts one):
//   - walk/pipelined: the snapshot's accessibility read and outline of the test app's
//     1,200-element window, the way snapshots take it (a tree read with many calls in flight,
//     then the outline from memory);
//   - walk/element_by_element: the same outline read one element at a time (each element's
//     calls in flight together, the elements one after another), the baseline;
//   - limit/bare_pipelined: the limit: the same D-Bus calls for the same elements, pipelined
//     the same way, with no layer, cache or outline;
//   - snapshot/full: the whole snapshot (window choice, capture and PNG included);
//   - capture/window and limit/bare_shm_read: capturing a 1,600 x 1,200 window, and the bare
//     shared-memory read of as many pixels.
// Counters: elements, D-Bus calls per element. The read benchmarks repeat three times and
// report the median, since the app's own load moves single runs a lot.

#include "KinestoKit/service/PlatformServices.h"
#include "KinestoKit/snapshot/TreeRenderer.h"
#include "platform/accessibility/AtspiAccessibility.h"
#include "platform/accessibility/AtspiVocabulary.h"
#include "platform/desktop/DesktopBackends.h"
#include "platform/windows/X11Desktop.h"
#include "tests/desktop/PeerApp.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <benchmark/benchmark.h>
#include <deque>
#include <memory>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

using namespace kinesto;
using namespace torvane::platform;
using torvane::testing::PeerApp;
using torvane::testing::waitUntil;

namespace {

// The test app with 1,200 elements in its window: its controls, a 1,000-row list and a grid
// of check boxes.
constexpr const char* extraCheckBoxes = "173";

struct Desktop {
    std::unique_ptr<PeerApp> app;
    std::unique_ptr<PeerApp> big;
    ax::Element window;
    std::uint32_t bigWindow = 0;
    QString bus;
    QString windowPath;
};
Desktop* desktop = nullptr;

const ax::AtspiAccessibility& atspi() {
    return *desktopBackends().atspi;
}

std::optional<ax::Element> firstWindow(pid_t pid) {
    auto& a = atspi();
    auto windows = a.copyAttributeValue(a.applicationElement(pid), "AXWindows");
    auto* list = windows.value ? std::get_if<ax::ElementList>(&*windows.value) : nullptr;
    if (!list || list->empty()) {
        return std::nullopt;
    }
    return list->front();
}

RenderContext context() {
    auto& a = atspi();
    auto p = std::get<ax::Point>(*a.copyAttributeValue(desktop->window, "AXPosition").value);
    auto s = std::get<ax::Size>(*a.copyAttributeValue(desktop->window, "AXSize").value);
    return {ax::Rect{p.x, p.y, s.width, s.height}, std::nullopt, SnapshotTextLimit::defaults(),
            AccessibilityTreeLimits::defaults()};
}

void report(benchmark::State& state, std::size_t elements, std::uint64_t calls) {
    state.counters["elements"] = double(elements);
    state.counters["calls_per_element"] =
        elements ? double(calls) / double(elements) / double(state.iterations()) : 0;
}

void walkPipelined(benchmark::State& state) {
    auto ctx = context();
    std::size_t elements = 0;
    auto before = atspi().callCount();
    for (auto _ : state) {
        AXReadCache cache(renderedAttributes());
        TreeRenderer renderer(ctx, cache);
        cache.prefetchTree(desktop->window, 1500, 0);
        renderer.render(desktop->window);
        elements = renderer.nodes.size();
        benchmark::DoNotOptimize(renderer.lines.data());
    }
    report(state, elements, atspi().callCount() - before);
}

void walkElementByElement(benchmark::State& state) {
    auto ctx = context();
    std::size_t elements = 0;
    auto before = atspi().callCount();
    for (auto _ : state) {
        auto reader = AXReadCache::Reader::live();
        reader.tree = nullptr;
        AXReadCache cache(renderedAttributes(), reader);
        TreeRenderer renderer(ctx, cache);
        renderer.render(desktop->window);
        elements = renderer.nodes.size();
        benchmark::DoNotOptimize(renderer.lines.data());
    }
    report(state, elements, atspi().callCount() - before);
}

// The same calls the backend makes for each element, sent straight over the bus: the first
// seven at once, then those the element's role and interfaces call for.
void barePipelined(benchmark::State& state) {
    auto session = QDBusConnection::sessionBus();
    auto get = QDBusMessage::createMethodCall("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus",
                                              "GetAddress");
    auto address = session.call(get).arguments().value(0).toString();
    auto bus = QDBusConnection::connectToBus(address, "torvane-bench-bare");
    const QString accessible = "org.a11y.atspi.Accessible";
    const QString properties = "org.freedesktop.DBus.Properties";
    std::size_t elements = 0;
    std::uint64_t calls = 0;
    for (auto _ : state) {
        struct Call {
            QDBusPendingCall pending;
            std::function<void(const QDBusMessage&)> done;
        };
        std::deque<Call> inFlight;
        std::deque<QString> frontier{desktop->windowPath};
        std::size_t started = 0;
        auto send = [&](const QString& path, const QString& interface, const QString& method,
                        const QList<QVariant>& args,
                        std::function<void(const QDBusMessage&)> done) {
            auto m = QDBusMessage::createMethodCall(desktop->bus, path, interface, method);
            m.setArguments(args);
            ++calls;
            inFlight.push_back({bus.asyncCall(m, 6000), std::move(done)});
        };
        auto launch = [&] {
            while (inFlight.size() < 160 && !frontier.empty() && started < 1500) {
                auto path = frontier.front();
                frontier.pop_front();
                ++started;
                struct Element {
                    std::uint32_t role = 0;
                    QStringList interfaces;
                    int pending = 7;
                };
                auto e = std::make_shared<Element>();
                auto second = [&, e, path] {
                    if (--e->pending > 0) {
                        return;
                    }
                    if (e->interfaces.contains("org.a11y.atspi.Action")) {
                        send(path, "org.a11y.atspi.Action", "GetActions", {}, [](auto&) {});
                    }
                    if (e->interfaces.contains("org.a11y.atspi.Text") &&
                        ax::atspi::hasTextValue(e->role)) {
                        send(path, "org.a11y.atspi.Text", "GetText", {0, -1}, [](auto&) {});
                    }
                    if (e->interfaces.contains("org.a11y.atspi.Value")) {
                        send(path, properties, "Get", {"org.a11y.atspi.Value", "CurrentValue"},
                             [](auto&) {});
                    }
                };
                send(path, accessible, "GetRole", {}, [e, second](const QDBusMessage& m) {
                    e->role = m.arguments().value(0).toUInt();
                    second();
                });
                send(path, accessible, "GetState", {}, [second](auto&) { second(); });
                send(path, accessible, "GetInterfaces", {}, [e, second](const QDBusMessage& m) {
                    e->interfaces = m.arguments().value(0).toStringList();
                    second();
                });
                send(path, properties, "Get", {accessible, "Name"}, [second](auto&) { second(); });
                send(path, properties, "Get", {accessible, "Description"},
                     [second](auto&) { second(); });
                send(path, "org.a11y.atspi.Component", "GetExtents", {QVariant::fromValue(0u)},
                     [second](auto&) { second(); });
                send(path, accessible, "GetChildren", {}, [&, second](const QDBusMessage& m) {
                    const auto arg = m.arguments().value(0).value<QDBusArgument>();
                    arg.beginArray();
                    while (!arg.atEnd()) {
                        QString name;
                        QDBusObjectPath child;
                        arg.beginStructure();
                        arg >> name >> child;
                        arg.endStructure();
                        frontier.push_back(child.path());
                    }
                    arg.endArray();
                    second();
                });
            }
        };
        launch();
        while (!inFlight.empty()) {
            auto call = std::move(inFlight.front());
            inFlight.pop_front();
            call.pending.waitForFinished();
            call.done(call.pending.reply());
            launch();
        }
        elements = started;
    }
    QDBusConnection::disconnectFromBus("torvane-bench-bare");
    report(state, elements, calls);
}

void fullSnapshot(benchmark::State& state) {
    auto services = platformSnapshotServices();
    RunningAppDescriptor app{"torvane-test-app", std::nullopt, desktop->app->pid(), {}};
    std::size_t elements = 0;
    auto before = atspi().callCount();
    for (auto _ : state) {
        auto s = SnapshotBuilder::build(app, services, SnapshotTextLimit::defaults(),
                                        AccessibilityTreeLimits::defaults(),
                                        SnapshotRecoveryPolicy::readOnly);
        elements = s.treeLines.size();
        benchmark::DoNotOptimize(s.screenshotPNGData);
    }
    report(state, elements, atspi().callCount() - before);
}

void captureWindow(benchmark::State& state) {
    const auto& x11 = *desktopBackends().x11;
    QSize size;
    for (auto _ : state) {
        auto image = x11.hardwareCaptureWindow(desktop->bigWindow);
        if (!image) {
            state.SkipWithError("the window was not captured");
            return;
        }
        size = image->size();
        benchmark::DoNotOptimize(image->constBits());
    }
    state.counters["megapixels"] = double(size.width()) * size.height() / 1e6;
}

// The floor of any capture: moving as many pixels through shared memory, nothing else.
void bareShmRead(benchmark::State& state) {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    auto* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const int w = 1600;
    const int h = 1200;
    int id = shmget(IPC_PRIVATE, std::size_t(w) * h * 4, IPC_CREAT | 0600);
    void* address = shmat(id, nullptr, 0);
    auto segment = xcb_generate_id(c);
    xcb_shm_attach(c, segment, std::uint32_t(id), 0);
    shmctl(id, IPC_RMID, nullptr);
    for (auto _ : state) {
        auto* reply =
            xcb_shm_get_image_reply(c,
                                    xcb_shm_get_image(c, screen->root, 0, 0, w, h, ~0u,
                                                      XCB_IMAGE_FORMAT_Z_PIXMAP, segment, 0),
                                    nullptr);
        benchmark::DoNotOptimize(reply);
        free(reply);
    }
    xcb_shm_detach(c, segment);
    shmdt(address);
    xcb_disconnect(c);
    state.counters["megapixels"] = double(w) * h / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication qt(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (!torvane::testing::onTestDesktop() || !desktopBackends().atspi) {
        std::fprintf(stderr, "run this benchmark on the test desktop (scripts/bench.sh)\n");
        return 1;
    }
    Desktop d;
    desktop = &d;
    d.app = std::make_unique<PeerApp>(PeerApp::startTestApp({"--extra", extraCheckBoxes}));
    d.big = std::make_unique<PeerApp>(PeerApp::startTestApp(
        {"--fill", "#3366cc", "--title", "Big", "--size", "1600x1200", "--pos", "0,0"}));
    std::optional<ax::Element> window;
    if (!waitUntil([&] { return (window = firstWindow(d.app->pid())).has_value(); }) ||
        !waitUntil([&] {
            for (auto& w : desktopBackends().x11->windowList(0, 0).value_or(
                     std::vector<windows::WindowInfo>{})) {
                if (w.ownerPID == d.big->pid() && w.onScreen) {
                    d.bigWindow = *w.number;
                }
            }
            return d.bigWindow != 0;
        })) {
        std::fprintf(stderr, "the test apps did not show their windows\n");
        return 1;
    }
    d.window = *window;
    auto address = atspi().address(d.window);
    d.bus = QString::fromStdString(address->first);
    d.windowPath = QString::fromStdString(address->second);

    benchmark::RegisterBenchmark("walk/pipelined", walkPipelined)
        ->Iterations(5)
        ->Repetitions(3)
        ->ReportAggregatesOnly(true)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("walk/element_by_element", walkElementByElement)
        ->Iterations(3)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("limit/bare_pipelined", barePipelined)
        ->Iterations(5)
        ->Repetitions(3)
        ->ReportAggregatesOnly(true)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("snapshot/full", fullSnapshot)
        ->Iterations(5)
        ->Repetitions(3)
        ->ReportAggregatesOnly(true)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("capture/window", captureWindow)
        ->Iterations(20)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("limit/bare_shm_read", bareShmRead)
        ->Iterations(20)
        ->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

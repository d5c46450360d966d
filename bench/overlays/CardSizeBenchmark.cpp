// A floating card's size measured before it is laid out, beside its floor in the same run:
// `size(...)` of a card holding 4,000 characters of Markdown (with a title), at the card's text
// width, beside a bare QFontMetricsF bounding rectangle of the same string in the same font at
// the same width (goal: within 2 times the bare rectangle).

#include "Torvane/overlays/cards/InteractionOverlayContent.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <benchmark/benchmark.h>
#include <chrono>
#include <limits>

using namespace torvane;
using namespace torvane::overlays;

namespace {

constexpr int textLength = 4000;
constexpr double sizeGoal = 2.0;

QGuiApplication& application() {
    // Fonts need a GUI application; no window is shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    static int argc = 1;
    static char name[] = "overlay-cards-bench";
    static char* argv[] = {name, nullptr};
    static auto* app = new QGuiApplication(argc, argv);
    return *app;
}

// 4,000 characters of what an agent writes: paragraphs with emphasis, links and a list.
QString markdown() {
    const QString paragraph = QStringLiteral(
        "The agent read the **invoice** from [Northwind](https://example.com/invoice/42) and "
        "filled the *expense form* with it.\n\n- taxi from the airport: `34.20`\n- hotel, two "
        "nights\n\n");
    QString text;
    while (text.size() < textLength) {
        text += paragraph;
    }
    text.truncate(textLength);
    return text;
}

using Clock = std::chrono::steady_clock;
using Seconds = std::chrono::duration<double>;

void BM_SizeOfFourThousandCharacters(benchmark::State& state) {
    application();
    const home::HomeCardSizes card(1);
    const QString text = markdown();
    const QString title = QStringLiteral("Filled the expense report");
    const double width = InteractionDetailOverlayLayout::textWidth(card, card.width(), false);
    const double gutter = InteractionDetailOverlayLayout::scrollGutter(false);
    const QFont font = InteractionOverlayContent::textFont(1);
    const QFontMetricsF metrics(font);
    const QRectF bounds(0, 0, width, std::numeric_limits<int>::max() / 4.0);

    Seconds work{}, bare{};
    int passes = 0;
    double height = 0, bareHeight = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        height = InteractionOverlayContent::size(title, text, std::nullopt, card, card.contentTop(),
                                                 width, gutter)
                     .height();
        const auto t1 = Clock::now();
        bareHeight = metrics.boundingRect(bounds, Qt::TextWordWrap, text).height();
        const auto t2 = Clock::now();
        work += t1 - t0;
        bare += t2 - t1;
        ++passes;
        benchmark::DoNotOptimize(height + bareHeight);
    }
    state.counters["characters"] = double(text.size());
    state.counters["size_us"] = work.count() * 1e6 / double(passes);
    state.counters["bare_us"] = bare.count() * 1e6 / double(passes);
    state.counters["ratio"] = work.count() / bare.count();
    state.counters["goal"] = sizeGoal;
    state.counters["height"] = height;
}
BENCHMARK(BM_SizeOfFourThousandCharacters)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();

// The pointer card while its item streams: 500 updates of the host with the card open, each with
// new callbacks and a new footer but the same shown values, as a reply being written or a run's
// progress brings them. The card must be built 0 times over the 500 (counted), and each update
// must take at most 3 times building the card's presentation key from the same values (timed
// side by side in the same run).

#include "Torvane/overlays/pointer/CursorAugmentationOverlay.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>
#include <chrono>
#include <vector>

using namespace torvane;
using namespace torvane::overlays;

namespace {

constexpr int updates = 500;
constexpr double goal = 3.0;

// A panel that only counts what it is asked to show.
class CountingPanel final : public CursorOverlayPanel {
public:
    void show(QSizeF, QPointF, QPointF, bool, bool, bool, Content content) override {
        cards += content == Content::card;
        visible = true;
    }
    void hide() override {
        visible = false;
        presentedKey.reset();
        impressionID.reset();
    }
    void resizePreservingTopLeft(QSizeF) override {}
    void sampleBackground(std::optional<QRectF>) override {}
    bool isVisible() const override { return visible; }
    int cards = 0;
    bool visible = false;
};

CursorOverlayParameters streamed(int i) {
    CursorOverlayParameters p;
    p.icon = {"circle", "Weekly update", false};
    p.isVisible = true;
    p.isDetailPresented = true;
    p.title = "Draft the weekly update";
    p.label = "You took notes in three meetings this week. Draft the team update from them? "
              "The notes name the launch date, the hiring plan and the budget review.";
    p.actionID = "s1";
    p.chatID = "s1";
    p.dismissal =
        OverlayDismissal{"Reject suggestion", false, [i] { benchmark::DoNotOptimize(i); }};
    p.onOpenChat = [i] { benchmark::DoNotOptimize(i); };
    p.onSuggestionAccepted = [i] { benchmark::DoNotOptimize(i); };
    p.inlineActions = CursorInputActions{
        CursorInputActions::Reply{std::make_shared<const home::HomeItem>(), {}}, [] {}, [] {}};
    return p;
}

using Clock = std::chrono::steady_clock;
using Seconds = std::chrono::duration<double>;

void BM_StreamedUpdatesWhileACardIsOpen(benchmark::State& state) {
    auto panel = std::make_unique<CountingPanel>();
    auto* counted = panel.get();
    CursorAugmentationOverlay card(std::move(panel), {});
    card.update(streamed(-1));
    const int opened = counted->cards;

    std::vector<CursorOverlayParameters> forUpdate, forKey;
    Seconds work{}, bare{};
    std::int64_t measured = 0;
    for (auto _ : state) {
        state.PauseTiming();
        forUpdate.clear();
        forKey.clear();
        for (int i = 0; i < updates; ++i) {
            forUpdate.push_back(streamed(i));
            forKey.push_back(streamed(i));
        }
        state.ResumeTiming();
        for (int i = 0; i < updates; ++i) {
            const auto t0 = Clock::now();
            card.update(std::move(forUpdate[i]));
            const auto t1 = Clock::now();
            auto key = CursorPresentationKey::of(forKey[i], 1);
            benchmark::DoNotOptimize(key);
            const auto t2 = Clock::now();
            work += t1 - t0;
            bare += t2 - t1;
        }
        measured += updates;
    }
    state.counters["updates"] = updates;
    state.counters["rebuilds"] = double(counted->cards - opened);
    state.counters["rebuilds_goal"] = 0;
    state.counters["update_ns"] = work.count() * 1e9 / double(measured);
    state.counters["key_ns"] = bare.count() * 1e9 / double(measured);
    state.counters["ratio"] = work.count() / bare.count();
    state.counters["goal"] = goal;
}
BENCHMARK(BM_StreamedUpdatesWhileACardIsOpen)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

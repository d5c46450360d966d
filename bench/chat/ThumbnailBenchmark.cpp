// Twenty 12-megapixel photos attached at once: every tile's thumbnail through the cache (decoded
// on worker threads while the GUI thread keeps turning), beside the bare downscaled decode of the
// same files one after another. Goal: the thumbnails take no longer than the bare decode, and
// the GUI thread never works more than 16 ms at a stretch meanwhile. That is counted in the GUI
// thread's own CPU time for each turn of its event loop, so that a busy machine preempting it
// is not taken for work of ours; the wall-clock gaps between heartbeats are shown beside it.

#include "Torvane/chat/ThumbnailCache.h"
#include "bench/BenchApplication.h"
#include "bench/ProcessUse.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QImageWriter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <ctime>
#include <memory>
#include <vector>

using namespace torvane::chat;
using torvane::bench::threadCpuMs;

namespace {

constexpr int photoCount = 20;
constexpr int photoWidth = 4000; // 4000 × 3000: 12 megapixels
constexpr int photoHeight = 3000;
constexpr double tilePoints = 56;

QCoreApplication& application() {
    return torvane::bench::coreApplication("thumbnail-bench");
}

// Photos with detail (noise over a gradient), so that they compress and decode like photos.
const QStringList& photos() {
    static QTemporaryDir dir;
    static const QStringList paths = [] {
        QStringList out;
        auto* random = QRandomGenerator::global();
        for (int i = 0; i < photoCount; ++i) {
            QImage image(photoWidth, photoHeight, QImage::Format_RGB32);
            for (int y = 0; y < photoHeight; ++y) {
                auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
                for (int x = 0; x < photoWidth; ++x) {
                    const int noise = static_cast<int>(random->bounded(48));
                    line[x] = qRgb((x * 255 / photoWidth + noise + i * 9) & 255,
                                   (y * 255 / photoHeight + noise) & 255, (noise * 5 + i) & 255);
                }
            }
            const auto path = QDir(dir.path()).filePath(QStringLiteral("photo%1.jpg").arg(i));
            QImageWriter writer(path, "jpeg");
            writer.setQuality(90);
            writer.write(image);
            out << path;
        }
        return out;
    }();
    return paths;
}

} // namespace

static void BM_TwentyPhotoThumbnailsBesideBareDecode(benchmark::State& state) {
    auto& app = application();
    const auto& paths = photos();
    double thumbnailsMs = 0;
    double bareMs = 0;
    double cachedUs = 0;
    qint64 longestGapMs = 0;
    double longestTurnMs = 0;
    int blocked = 0;
    std::int64_t n = 0;

    for (auto _ : state) {
        // Every tile asks at once, as a strip of twenty new tiles does, from a cold cache.
        ThumbnailCache cache;
        int done = 0;
        int shown = 0;
        QElapsedTimer clock;
        clock.start();
        // The GUI thread's heartbeat: a gap between two beats is time it could not run.
        qint64 lastBeat = 0;
        QTimer beat;
        beat.setInterval(2);
        QObject::connect(&beat, &QTimer::timeout, [&] {
            const auto now = clock.elapsed();
            longestGapMs = std::max(longestGapMs, now - lastBeat);
            lastBeat = now;
        });
        beat.start();
        // The GUI thread's work in one turn: the requests themselves, then each turn of the loop.
        auto turn = [&](double startedCpu) {
            const auto worked = threadCpuMs() - startedCpu;
            longestTurnMs = std::max(longestTurnMs, worked);
            if (worked > 16) {
                ++blocked;
            }
        };
        const auto requested = threadCpuMs();
        for (const auto& path : paths) {
            [](ThumbnailCache& c, QString p, int& finished, int& images) -> QCoro::Task<void> {
                auto image = co_await c.thumbnail(p, tilePoints);
                images += image.has_value() ? 1 : 0;
                ++finished;
            }(cache, path, done, shown);
        }
        turn(requested);
        lastBeat = clock.elapsed();
        while (done < photoCount) {
            const auto started = threadCpuMs();
            app.processEvents(QEventLoop::WaitForMoreEvents);
            turn(started);
        }
        thumbnailsMs += static_cast<double>(clock.nsecsElapsed()) / 1e6;
        beat.stop();
        if (shown != photoCount) {
            state.SkipWithError("a thumbnail was not made");
            return;
        }

        // A tile made again takes its thumbnail from the cache.
        QElapsedTimer warm;
        warm.start();
        for (const auto& path : paths) {
            benchmark::DoNotOptimize(cache.cached(path, tilePoints));
        }
        cachedUs += static_cast<double>(warm.nsecsElapsed()) / 1e3 / photoCount;

        // The bare downscaled decode of the same files.
        QElapsedTimer bare;
        bare.start();
        for (const auto& path : paths) {
            benchmark::DoNotOptimize(ThumbnailCache::decode(path, tilePoints));
        }
        bareMs += static_cast<double>(bare.nsecsElapsed()) / 1e6;
        ++n;
    }
    state.counters["thumbnails_ms"] = thumbnailsMs / n;
    state.counters["bare_decode_ms"] = bareMs / n;
    state.counters["ratio"] = thumbnailsMs / bareMs;
    state.counters["ratio_goal"] = 1.0;
    state.counters["cached_us_per_tile"] = cachedUs / n;
    state.counters["gui_blocked_over_16ms"] = blocked;
    state.counters["gui_blocked_goal"] = 0;
    state.counters["longest_gui_turn_ms"] = longestTurnMs;
    state.counters["longest_heartbeat_gap_ms"] = static_cast<double>(longestGapMs);
}
BENCHMARK(BM_TwentyPhotoThumbnailsBesideBareDecode)->Unit(benchmark::kMillisecond)->Iterations(5);

BENCHMARK_MAIN();

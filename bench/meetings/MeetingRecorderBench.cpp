// The meeting recorder's costs on the GUI thread, each beside its limit in the same run:
//   - send/chunk_pair_30s: one chunk pair's request as the recorder sends it: both 30-second
//     files read whole, into Base64, and the request encoded into the line that goes out;
//   - limit/bare_read_base64: its floor: the same two files read and put into Base64 alone.
//     The send stays within 2 times it.
//   - change/pause_with_500_meetings: a recorder change (a recording paused, then resumed)
//     while the runtime lists 500 recorded meetings: the meetings' `shown` and the Home's
//     rebuild of its items from them (work_us); and, for information, the Home's whole answer
//     to the change, its lists and its log's and history's rows too (with_rows_us);
//   - limit/bare_copy_500_meetings: its floor: one copy of the 500 meetings. The rebuild stays
//     within 3 times it.

#include "Torvane/home/data/HomeModel.h"
#include "Torvane/meetings/MeetingRecorder.h"
#include "Torvane/meetings/MeetingsModel.h"
#include "Torvane/runtime/JSONValue.h"
#include "Torvane/runtime/RuntimeClient.h"
#include "Torvane/runtime/RuntimeProtocol.h"
#include "Torvane/runtime/TimerSource.h"
#include "Torvane/suggestions/SuggestionsModel.h"
#include "bench/BenchApplication.h"
#include "bench/QuietAnalytics.h"
#include "platform/audio/SimulatedSoundServer.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <filesystem>

using namespace torvane;
using namespace torvane::meetings;
namespace fs = std::filesystem;

namespace {

using bench::NoClient;
using bench::NoScheduler;
using bench::SteadyClock;

using Clock = std::chrono::steady_clock;
using Seconds = std::chrono::duration<double>;

QCoreApplication& application() {
    return bench::coreApplication("meeting-recorder-bench");
}

void report(benchmark::State& state, Seconds work, Seconds bare, std::int64_t n, double limit) {
    state.counters["work_us"] = work.count() * 1e6 / double(n);
    state.counters["bare_us"] = bare.count() * 1e6 / double(n);
    state.counters["ratio"] = work.count() / bare.count();
    state.counters["limit"] = limit;
}

// A 30-second chunk of a voice-like signal, written as the capture writes it.
MeetingAudioChunk chunkOf(PathChunkFolder& folder, const char* source, double pitch) {
    MeetingChunkWriter writer(source, folder, {[] { return 0.0; }, [] { return Instant{}; }});
    std::vector<float> buffer(480);
    for (std::size_t at = 0; at < 30 * 48000; at += buffer.size()) {
        for (std::size_t i = 0; i < buffer.size(); ++i) {
            const double t = double(at + i) / 48000;
            buffer[i] = 0.3f * float(std::sin(2 * M_PI * pitch * t) +
                                     0.5 * std::sin(2 * M_PI * 1330.0 * t));
        }
        writer.append(buffer.data(), buffer.size(), 1, 48000, double(at) / 48000, false);
    }
    return *writer.finish();
}

void BM_SendChunkPairBesideBareReadAndBase64(benchmark::State& state) {
    QTemporaryDir dir;
    PathChunkFolder folder(fs::path(dir.path().toStdString()));
    MeetingAudioCapture::Slices slices{chunkOf(folder, "mic", 220), chunkOf(folder, "system", 330)};
    Seconds work{}, bare{};
    std::int64_t n = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        auto audio = MeetingRecorder::audioOf(slices);
        contracts::MeetingTranscribeParameters p;
        p.recordingId = "70337203-4522-4695-8CC2-7B50E3A93C7F";
        p.chunkId = "7D9D175D-8143-4798-8393-92F588D525D0";
        p.sequence = n;
        auto line = runtime::RequestMessage{"native-" + std::to_string(n + 1), "meeting.transcribe",
                                            MeetingRecorder::encoded(p, std::move(audio))}
                        .text();
        benchmark::DoNotOptimize(line.data());
        const auto t1 = Clock::now();
        for (const auto& chunk : {*slices.mic, *slices.system}) {
            QFile file(QString::fromStdString(chunk.url.string()));
            file.open(QIODevice::ReadOnly);
            auto text = file.readAll().toBase64();
            benchmark::DoNotOptimize(text.data());
        }
        const auto t2 = Clock::now();
        work += t1 - t0;
        bare += t2 - t1;
        ++n;
    }
    state.counters["bytes"] =
        double(fs::file_size(slices.mic->url) + fs::file_size(slices.system->url));
    report(state, work, bare, n, 2.0);
}
BENCHMARK(BM_SendChunkPairBesideBareReadAndBase64)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// A signed-in app's meetings and Home: the runtime's link (never started: nothing is sent),
// a recorder on the simulated sound server, the meetings model with 500 recorded meetings, and
// the Home listing them beside no chats.
struct App {
    App()
        : analytics(client, defaults, clock, scheduler, {})
        , link(std::make_shared<runtime::ManualTimerSource>())
        , chats(link, analytics,
                chat::ChatModel::Dependencies{&identity::Clock::system(),
                                              std::make_shared<runtime::ManualTimerSource>()})
        , runs(link, analytics) {
        application();
        server.setState(platform::audio::SimulatedSoundServer::basic());
        MeetingRecorder::Dependencies d;
        d.analytics = &analytics;
        d.defaults = &defaults;
        d.clock = &clock;
        d.continuousTimers = std::make_shared<runtime::ManualTimerSource>();
        d.suspendingTimers = std::make_shared<runtime::ManualTimerSource>();
        d.server = &server;
        d.chunks = &chunks;
        d.excluded = [](const std::string&) { return false; };
        recorder = std::make_unique<MeetingRecorder>(link, d);
        meetings = std::make_unique<MeetingsModel>(*recorder, link);
        contracts::MeetingsSnapshot snapshot;
        const std::int64_t day = 86'400'000;
        for (int i = 0; i < 500; ++i) {
            contracts::RecordedMeeting m;
            m.recordingId = "meeting-" + std::to_string(i);
            m.startedAtMs = 1'780'000'000'000 + i * day;
            m.endedAtMs = m.startedAtMs + 45 * 60'000;
            m.notes = contracts::MeetingNotes::done;
            m.topic = "Weekly planning " + std::to_string(i);
            m.summary = "The team went over the plan for week " + std::to_string(i) + ".";
            m.actionItems = std::vector<std::string>{"Send the notes", "Book the room"};
            snapshot.meetings.push_back(m);
        }
        runtime::MessageDecoder decoder;
        meetings->apply(
            *decoder
                 .decode(R"({"kind":"event","event":{"type":"meetings.updated","snapshot":)" +
                         runtime::JSONValue::encode(snapshot).text() + "}}")
                 .event);
        // Timed from the first of a change's signals to the Home's last work on each.
        QObject::connect(meetings.get(), &MeetingsModel::shownChanged,
                         [this] { began = Clock::now(); });
        const auto homeOf = [&] {
            return std::make_unique<home::HomeModel>(
                chats, feed, runs, analytics,
                home::HomeModel::Dependencies{std::make_shared<runtime::ManualTimerSource>(),
                                              &clock, [](std::function<void()>) {},
                                              meetings.get()});
        };
        home = homeOf();
        QObject::connect(meetings.get(), &MeetingsModel::shownChanged,
                         [this] { withRows += Clock::now() - began; });
        // A second Home that rebuilds its items only when asked, in the timed part.
        itemsOnly = homeOf();
        QObject::disconnect(meetings.get(), nullptr, itemsOnly.get(), nullptr);
        itemsOnly->items();
    }

    // Turns the events until the recorder's state is `wanted`.
    void settle(MeetingRecorder::State wanted) {
        for (int i = 0; i < 100000 && recorder->state() != wanted; ++i) {
            server.drain();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        }
    }

    QTemporaryDir audio;
    PathChunkFolder chunks{fs::path(audio.path().toStdString())};
    NoClient client;
    identity::UserDefaults defaults{QDir::tempPath() +
                                    QStringLiteral("/torvane-meeting-recorder-bench.ini")};
    SteadyClock clock;
    NoScheduler scheduler;
    identity::NativeAnalytics analytics;
    runtime::RuntimeClient link;
    chat::ChatModel chats;
    runs::ExecutionsModel runs;
    suggestions::SuggestionsModel feed{link, analytics};
    platform::audio::SimulatedSoundServer server;
    std::unique_ptr<MeetingRecorder> recorder;
    std::unique_ptr<MeetingsModel> meetings;
    std::unique_ptr<home::HomeModel> home;
    std::unique_ptr<home::HomeModel> itemsOnly;
    Clock::time_point began;
    Seconds withRows{};
};

void BM_RecorderChangeWith500MeetingsBesideBareCopy(benchmark::State& state) {
    App app;
    auto started = app.recorder->start(true);
    app.settle(MeetingRecorder::State::recording);
    if (app.recorder->state() != MeetingRecorder::State::recording) {
        state.SkipWithError("the recording did not start");
        return;
    }
    Seconds work{}, bare{};
    std::int64_t n = 0;
    app.withRows = {};
    for (auto _ : state) {
        app.recorder->togglePause();
        app.settle(n % 2 ? MeetingRecorder::State::recording : MeetingRecorder::State::paused);
        const auto t0 = Clock::now();
        const auto shown = app.meetings->shownList();
        const auto& items = app.itemsOnly->items();
        benchmark::DoNotOptimize(&items.back());
        const auto t1 = Clock::now();
        auto copy = app.meetings->recorded();
        benchmark::DoNotOptimize(copy.data());
        const auto t2 = Clock::now();
        work += t1 - t0;
        bare += t2 - t1;
        ++n;
    }
    state.counters["listed"] = double(app.itemsOnly->items().size());
    state.counters["with_rows_us"] = app.withRows.count() * 1e6 / double(n);
    report(state, work, bare, n, 3.0);
    app.recorder->stop("user");
    app.settle(MeetingRecorder::State::idle);
    app.recorder->reset();
}
BENCHMARK(BM_RecorderChangeWith500MeetingsBesideBareCopy)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();

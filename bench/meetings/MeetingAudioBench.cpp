// Meeting audio's costs, each beside its limit in the same run:
//   - writer/30s_in_10ms_buffers: one 30-second chunk written as the capture writes it (3,000
//     buffers of 10 ms, converted, encoded as AAC and muxed into its .m4a file);
//   - limit/bare_aac_encode: its floor: the same samples through libavcodec's AAC encoder
//     alone (no conversion, no file). The writer stays within 1.5 times it.
//   - encoder/30s_in_10ms_buffers: the encoding alone, through the codec module's encoder as
//     the writer holds it (its FIFO of whole encoder frames and its file), fed the same samples
//     in the writer's 10 ms pieces with no capture or conversion. It stays within 1.2 times
//     the bare encode.
//   - encoder/paired_with_bare: the same two, one after the other in each iteration, so that a
//     busy machine slows both alike; the counter "ratio" is the encoder's CPU time over the
//     bare encode's, whose limit is 1.2.
//   - detector/poll_100_streams: one poll of the call detector over a server of 50 apps with
//     100 streams (the process list, the callers, the playing check);
//   - limit/bare_copy_100_streams: its floor: one copy of the server's picture. The poll stays
//     within 3 times it.
//   - gui/thread_waits: a recording's life as the GUI thread drives it (start, ten rotations
//     with audio flowing, stop, polls of the detector): the counter "gui_waits" is how many
//     times the GUI thread waited for the sound server's or the audio thread, whose limit is 0.

#include "Torvane/meetings/CallDetector.h"
#include "Torvane/meetings/MeetingAudioCapture.h"
#include "Torvane/meetings/MeetingAudioChunk.h"
#include "Torvane/meetings/MeetingAudioCodec.h"
#include "bench/BenchApplication.h"
#include "bench/ProcessUse.h"
#include "platform/audio/SimulatedSoundServer.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cmath>
#include <fcntl.h>
#include <filesystem>
#include <thread>
#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
}

using namespace torvane::meetings;
using namespace torvane::platform::audio;
namespace fs = std::filesystem;

namespace {

std::vector<float> voice(std::size_t frames) {
    std::vector<float> out(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        out[i] = 0.3f * float(std::sin(2 * M_PI * 220.0 * double(i) / 48000) +
                              0.5 * std::sin(2 * M_PI * 1330.0 * double(i) / 48000));
    }
    return out;
}

const std::vector<float>& thirtySeconds() {
    static const auto samples = voice(30 * 48000);
    return samples;
}

void writer(benchmark::State& state) {
    QTemporaryDir dir;
    PathChunkFolder folder(fs::path(dir.path().toStdString()));
    MeetingChunkWriter w("mic", folder, {[] { return 0.0; }, [] { return Instant{}; }});
    const auto& samples = thirtySeconds();
    for (auto _ : state) {
        for (std::size_t at = 0; at < samples.size(); at += 480) {
            w.append(samples.data() + at, 480, 1, 48000, double(at) / 48000, false);
        }
        auto chunk = w.finish();
        benchmark::DoNotOptimize(chunk);
        if (chunk) {
            state.counters["bytes"] = double(fs::file_size(chunk->url));
            fs::remove(chunk->url);
        }
    }
}

// The samples through libavcodec's AAC encoder alone, in whole encoder frames, at the writer's
// rate and bit rate; the bytes of AAC it made.
std::size_t bareEncodeOnce(const std::vector<float>& samples) {
    const AVCodec* aac = avcodec_find_encoder_by_name("aac");
    AVCodecContext* c = avcodec_alloc_context3(aac);
    c->sample_fmt = AV_SAMPLE_FMT_FLTP;
    c->sample_rate = MeetingChunkWriter::rate;
    av_channel_layout_default(&c->ch_layout, 1);
    c->bit_rate = MeetingChunkWriter::bitRate;
    c->time_base = AVRational{1, MeetingChunkWriter::rate};
    avcodec_open2(c, aac, nullptr);
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    std::size_t bytes = 0;
    auto drain = [&] {
        while (avcodec_receive_packet(c, packet) >= 0) {
            bytes += std::size_t(packet->size);
            av_packet_unref(packet);
        }
    };
    for (std::size_t at = 0; at + std::size_t(c->frame_size) <= samples.size();
         at += std::size_t(c->frame_size)) {
        frame->nb_samples = c->frame_size;
        frame->format = AV_SAMPLE_FMT_FLTP;
        frame->sample_rate = MeetingChunkWriter::rate;
        av_channel_layout_copy(&frame->ch_layout, &c->ch_layout);
        av_frame_get_buffer(frame, 0);
        std::copy_n(samples.data() + at, c->frame_size, reinterpret_cast<float*>(frame->data[0]));
        frame->pts = std::int64_t(at);
        avcodec_send_frame(c, frame);
        av_frame_unref(frame);
        drain();
    }
    avcodec_send_frame(c, nullptr);
    drain();
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&c);
    return bytes;
}

void bareEncode(benchmark::State& state) {
    const auto& samples = thirtySeconds();
    for (auto _ : state) {
        benchmark::DoNotOptimize(bareEncodeOnce(samples));
    }
}

// The samples through the codec module's encoder in 10 ms pieces, into a new file under `dir`;
// the file's size, 0 when the encoder failed.
std::size_t encoderOnce(const QTemporaryDir& dir, const std::vector<float>& samples) {
    const auto* module = torvane::meetings::codec::functions();
    if (!module) {
        return 0;
    }
    const auto path = fs::path(dir.path().toStdString()) / "encoded.m4a";
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (descriptor < 0) {
        return 0;
    }
    std::unique_ptr<torvane::meetings::codec::Encoder> encoder(module->openEncoder(
        descriptor, path.c_str(), MeetingChunkWriter::rate, MeetingChunkWriter::bitRate));
    bool written = encoder != nullptr;
    for (std::size_t at = 0; written && at < samples.size(); at += 480) {
        written = encoder->write(samples.data() + at, 480);
    }
    written = written && encoder->close();
    encoder.reset();
    ::close(descriptor);
    const auto bytes = written ? std::size_t(fs::file_size(path)) : 0;
    fs::remove(path);
    return bytes;
}

void encoder(benchmark::State& state) {
    QTemporaryDir dir;
    const auto& samples = thirtySeconds();
    for (auto _ : state) {
        const auto bytes = encoderOnce(dir, samples);
        if (bytes == 0) {
            state.SkipWithError("the codec module's encoder failed");
            return;
        }
        state.counters["bytes"] = double(bytes);
    }
}

void pairedWithBare(benchmark::State& state) {
    QTemporaryDir dir;
    const auto& samples = thirtySeconds();
    double bareMs = 0;
    double encoderMs = 0;
    for (auto _ : state) {
        const double start = torvane::bench::threadCpuMs();
        benchmark::DoNotOptimize(bareEncodeOnce(samples));
        const double between = torvane::bench::threadCpuMs();
        if (encoderOnce(dir, samples) == 0) {
            state.SkipWithError("the codec module's encoder failed");
            return;
        }
        encoderMs += torvane::bench::threadCpuMs() - between;
        bareMs += between - start;
    }
    state.counters["bare_ms"] = bareMs / double(state.iterations());
    state.counters["encoder_ms"] = encoderMs / double(state.iterations());
    state.counters["ratio"] = encoderMs / bareMs;
    state.counters["limit"] = 1.2;
}

ServerState hundredStreams() {
    auto s = SimulatedSoundServer::basic();
    for (std::uint32_t i = 0; i < 50; ++i) {
        Client c;
        c.index = i + 10;
        c.facts.pid = std::int32_t(5000 + i);
        c.identifier = "org.example.app" + std::to_string(i);
        s.clients.push_back(c);
        s.streams.push_back({Stream::Kind::capture, 100 + 2 * i, c.index, i % 5 == 0, 1});
        s.streams.push_back({Stream::Kind::playback, 101 + 2 * i, c.index, i % 2 == 0, 0});
    }
    return s;
}

QCoreApplication& application() {
    return torvane::bench::coreApplication("meeting-audio-bench");
}

void detectorPoll(benchmark::State& state) {
    application();
    SimulatedSoundServer server;
    server.setState(hundredStreams());
    auto timers = std::make_shared<torvane::runtime::ManualTimerSource>();
    CallDetector::Dependencies d;
    d.server = &server;
    d.timers = timers;
    d.name = [](const std::vector<std::string>&) { return std::nullopt; };
    CallDetector detector(d);
    for (auto _ : state) {
        detector.pollNow();
    }
    state.counters["callers"] = double(detector.callers().size());
}

void bareCopy(benchmark::State& state) {
    SimulatedSoundServer server;
    server.setState(hundredStreams());
    for (auto _ : state) {
        auto copy = server.state();
        benchmark::DoNotOptimize(copy);
    }
}

template <class T>
T awaitHere(QCoro::Task<T> task) {
    std::optional<T> out;
    bool done = false;
    [](QCoro::Task<T> t, std::optional<T>& o, bool& d) -> QCoro::Task<void> {
        o.emplace(co_await t);
        d = true;
    }(std::move(task), out, done);
    while (!done) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return std::move(*out);
}

void guiWaits(benchmark::State& state) {
    auto& app = application();
    QTemporaryDir dir;
    PathChunkFolder folder(fs::path(dir.path().toStdString()));
    SimulatedSoundServer server;
    auto call = hundredStreams();
    call.clients[0].identifier = "us.zoom.xos";
    call.streams[0].running = true;
    call.streams[1].running = true;
    server.setState(call);
    auto timers = std::make_shared<torvane::runtime::ManualTimerSource>();
    CallDetector::Dependencies d;
    d.server = &server;
    d.timers = timers;
    d.name = [](const std::vector<std::string>&) { return std::optional<std::string>("Zoom"); };
    CallDetector detector(d);
    detector.start();
    MeetingAudioCapture::Dependencies cd;
    cd.server = &server;
    cd.folder = &folder;
    cd.wall = [] { return Instant{}; };
    cd.home = std::make_shared<torvane::runtime::MainThreadHandoff>(&app);
    cd.excluded = [](const std::string&) { return false; };
    const auto gui = std::this_thread::get_id();
    const auto tenMs = voice(480);
    // The benchmark set the server up from this thread: only what follows counts.
    const auto before = server.waitsBy(gui);
    for (auto _ : state) {
        auto capture = MeetingAudioCapture::make({"us.zoom.xos"}, false, {}, cd);
        awaitHere([](std::shared_ptr<MeetingAudioCapture> c) -> QCoro::Task<bool> {
            co_await c->start();
            co_return true;
        }(capture));
        capture->setMicOpen(true);
        for (int round = 0; round < 10; ++round) {
            // The server delivers from threads of its own, never the GUI thread.
            std::thread feeder([&] {
                for (const auto& o : server.opened()) {
                    if (!o.closed) {
                        for (int i = 0; i < 50; ++i) {
                            server.deliver(o.id, tenMs, 1, 48000, round + 0.01 * i);
                        }
                    }
                }
            });
            feeder.join();
            detector.pollNow();
            benchmark::DoNotOptimize(capture->callHeard());
            benchmark::DoNotOptimize(capture->lastAudibleAt());
            auto period = awaitHere(capture->rotate());
            for (const auto& chunk : {period.slices.mic, period.slices.system}) {
                if (chunk) {
                    fs::remove(chunk->url);
                }
            }
        }
        auto last = awaitHere(capture->stop());
        for (const auto& chunk : {last.slices.mic, last.slices.system}) {
            if (chunk) {
                fs::remove(chunk->url);
            }
        }
        capture.reset();
    }
    state.counters["gui_waits"] = double(server.waitsBy(gui) - before);
}

} // namespace

BENCHMARK(writer)->Name("writer/30s_in_10ms_buffers")->Unit(benchmark::kMillisecond);
BENCHMARK(bareEncode)->Name("limit/bare_aac_encode")->Unit(benchmark::kMillisecond);
BENCHMARK(encoder)->Name("encoder/30s_in_10ms_buffers")->Unit(benchmark::kMillisecond);
BENCHMARK(pairedWithBare)
    ->Name("encoder/paired_with_bare")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(6);
BENCHMARK(detectorPoll)->Name("detector/poll_100_streams");
BENCHMARK(bareCopy)->Name("limit/bare_copy_100_streams");
BENCHMARK(guiWaits)->Name("gui/thread_waits")->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();

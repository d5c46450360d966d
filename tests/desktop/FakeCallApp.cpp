// torvane-fake-call: a call app for the tests on the test desktop's sound server. It records
// from the default source (as a call app takes the user's microphone) and plays a tone to the
// default sink (the other side of the call), each as a stream of its own that the test corks and
// uncorks through standard input:
//
//   play on|off    record on|off    tone <peak>    quit
//
// It prints "ready" once both streams run, and "ok" after every command once the server has
// taken it. A desktop entry whose Exec names this program makes it the app of that entry.

#include <atomic>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <pulse/pulseaudio.h>
#include <string>

namespace {

pa_threaded_mainloop* loop = nullptr;
pa_context* context = nullptr;
pa_stream* player = nullptr;
pa_stream* recorder = nullptr;
std::atomic<double> peak{0.3};
double phase = 0;

void signalLoop(void*) {
    pa_threaded_mainloop_signal(loop, 0);
}

void onContext(pa_context*, void*) {
    signalLoop(nullptr);
}

void onStream(pa_stream*, void*) {
    signalLoop(nullptr);
}

void onWrite(pa_stream* s, std::size_t bytes, void*) {
    const std::size_t frames = bytes / sizeof(float);
    void* data = nullptr;
    std::size_t size = frames * sizeof(float);
    if (pa_stream_begin_write(s, &data, &size) < 0 || !data) {
        return;
    }
    auto* out = static_cast<float*>(data);
    const double p = peak.load();
    for (std::size_t i = 0; i < size / sizeof(float); ++i) {
        out[i] = float(p * std::sin(phase));
        phase += 2 * M_PI * 440.0 / 48000.0;
    }
    pa_stream_write(s, data, size, nullptr, 0, PA_SEEK_RELATIVE);
}

void onRead(pa_stream* s, std::size_t, void*) {
    const void* data = nullptr;
    std::size_t bytes = 0;
    while (pa_stream_readable_size(s) > 0 && pa_stream_peek(s, &data, &bytes) == 0 && bytes > 0) {
        pa_stream_drop(s);
    }
}

bool waitReady(pa_stream* s) {
    for (;;) {
        const auto state = pa_stream_get_state(s);
        if (state == PA_STREAM_READY) {
            return true;
        }
        if (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED) {
            return false;
        }
        pa_threaded_mainloop_wait(loop);
    }
}

void onDone(pa_stream*, int, void*) {
    signalLoop(nullptr);
}

void cork(pa_stream* s, bool corked) {
    pa_operation* op = pa_stream_cork(s, corked ? 1 : 0, onDone, nullptr);
    while (op && pa_operation_get_state(op) == PA_OPERATION_RUNNING) {
        pa_threaded_mainloop_wait(loop);
    }
    if (op) {
        pa_operation_unref(op);
    }
}

} // namespace

int main() {
    loop = pa_threaded_mainloop_new();
    pa_threaded_mainloop_lock(loop);
    pa_threaded_mainloop_start(loop);
    context = pa_context_new(pa_threaded_mainloop_get_api(loop), "Fake Call");
    pa_context_set_state_callback(context, onContext, nullptr);
    pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr);
    for (;;) {
        const auto state = pa_context_get_state(context);
        if (state == PA_CONTEXT_READY) {
            break;
        }
        if (!PA_CONTEXT_IS_GOOD(state)) {
            std::fprintf(stderr, "torvane-fake-call: no sound server\n");
            return 1;
        }
        pa_threaded_mainloop_wait(loop);
    }
    pa_sample_spec format{PA_SAMPLE_FLOAT32LE, 48000, 1};
    player = pa_stream_new(context, "Call", &format, nullptr);
    recorder = pa_stream_new(context, "Microphone", &format, nullptr);
    pa_stream_set_state_callback(player, onStream, nullptr);
    pa_stream_set_state_callback(recorder, onStream, nullptr);
    pa_stream_set_write_callback(player, onWrite, nullptr);
    pa_stream_set_read_callback(recorder, onRead, nullptr);
    pa_buffer_attr attr{};
    attr.maxlength = std::uint32_t(-1);
    attr.tlength = std::uint32_t(pa_usec_to_bytes(50000, &format));
    attr.prebuf = std::uint32_t(-1);
    attr.minreq = std::uint32_t(-1);
    attr.fragsize = std::uint32_t(pa_usec_to_bytes(20000, &format));
    pa_stream_connect_playback(player, nullptr, &attr, PA_STREAM_ADJUST_LATENCY, nullptr, nullptr);
    pa_stream_connect_record(recorder, nullptr, &attr, PA_STREAM_ADJUST_LATENCY);
    if (!waitReady(player) || !waitReady(recorder)) {
        std::fprintf(stderr, "torvane-fake-call: the streams did not start\n");
        return 1;
    }
    pa_threaded_mainloop_unlock(loop);
    std::cout << "ready" << std::endl;

    std::string line;
    while (std::getline(std::cin, line)) {
        pa_threaded_mainloop_lock(loop);
        if (line == "play on" || line == "play off") {
            cork(player, line == "play off");
        } else if (line == "record on" || line == "record off") {
            cork(recorder, line == "record off");
        } else if (line.rfind("tone ", 0) == 0) {
            peak = std::stod(line.substr(5));
        } else if (line == "quit") {
            pa_threaded_mainloop_unlock(loop);
            break;
        }
        pa_threaded_mainloop_unlock(loop);
        std::cout << "ok" << std::endl;
    }
    pa_threaded_mainloop_lock(loop);
    pa_stream_disconnect(player);
    pa_stream_disconnect(recorder);
    pa_context_disconnect(context);
    pa_threaded_mainloop_unlock(loop);
    pa_threaded_mainloop_stop(loop);
    return 0;
}

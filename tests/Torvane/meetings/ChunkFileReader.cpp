#include "tests/Torvane/meetings/ChunkFileReader.h"

#include <algorithm>
#include <cmath>
#include <fstream>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace torvane::meetings::testing {

std::optional<ReadChunk> readChunk(const std::filesystem::path& path) {
    ReadChunk out;
    {
        std::ifstream in(path, std::ios::binary);
        char head[12] = {};
        if (!in.read(head, sizeof head) || std::string(head + 4, 4) != "ftyp") {
            return std::nullopt;
        }
        out.brand.assign(head + 8, 4);
    }
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) {
        return std::nullopt;
    }
    std::optional<ReadChunk> result;
    AVCodecContext* codec = nullptr;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    if (avformat_find_stream_info(format, nullptr) >= 0 && format->nb_streams == 1) {
        const auto* par = format->streams[0]->codecpar;
        const AVCodec* decoder = avcodec_find_decoder(par->codec_id);
        out.codec = avcodec_get_name(par->codec_id);
        out.sampleRate = par->sample_rate;
        out.channels = par->ch_layout.nb_channels;
        codec = decoder ? avcodec_alloc_context3(decoder) : nullptr;
        if (codec && avcodec_parameters_to_context(codec, par) >= 0 &&
            avcodec_open2(codec, decoder, nullptr) >= 0) {
            auto take = [&] {
                while (avcodec_receive_frame(codec, frame) >= 0) {
                    const auto* data = reinterpret_cast<const float*>(frame->extended_data[0]);
                    if (frame->format == AV_SAMPLE_FMT_FLTP || frame->format == AV_SAMPLE_FMT_FLT) {
                        out.samples.insert(out.samples.end(), data, data + frame->nb_samples);
                    }
                }
            };
            while (av_read_frame(format, packet) >= 0) {
                avcodec_send_packet(codec, packet);
                av_packet_unref(packet);
                take();
            }
            avcodec_send_packet(codec, nullptr);
            take();
            result = std::move(out);
        }
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
    return result;
}

float peakBetween(const ReadChunk& chunk, double from, double to) {
    const auto rate = double(chunk.sampleRate > 0 ? chunk.sampleRate : 48000);
    const auto begin = std::size_t(std::max(0.0, from * rate));
    const auto end = std::min(chunk.samples.size(), std::size_t(std::max(0.0, to * rate)));
    float p = 0;
    for (auto i = begin; i < end; ++i) {
        p = std::max(p, std::fabs(chunk.samples[i]));
    }
    return p;
}

void writeTone(const std::filesystem::path& path, double seconds, float peak) {
    const auto frames = std::uint32_t(seconds * 48000);
    std::ofstream out(path, std::ios::binary);
    auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    u32(36 + frames * 4);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(3); // IEEE float
    u16(1);
    u32(48000);
    u32(48000 * 4);
    u16(4);
    u16(32);
    out.write("data", 4);
    u32(frames * 4);
    for (std::uint32_t i = 0; i < frames; ++i) {
        const float v = peak * float(std::sin(2 * M_PI * 440.0 * i / 48000.0));
        out.write(reinterpret_cast<const char*>(&v), 4);
    }
}

} // namespace torvane::meetings::testing

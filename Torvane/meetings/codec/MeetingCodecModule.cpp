// The meeting codec module: FFmpeg's AAC encoder and MPEG-4 audio muxer, and its resampler,
// behind the small interface the meeting chunk writer loads.

#include "Torvane/meetings/MeetingAudioCodec.h"

#include <cerrno>
#include <mutex>
#include <unistd.h>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace torvane::meetings::codec {

namespace {

// The library's own notes (encoder statistics) are no part of the app's log.
void quiet() {
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_ERROR); });
}

// The AAC encoder fed through a FIFO of whole encoder frames, and the muxer writing to the
// descriptor through our own I/O.
class FileEncoder final : public Encoder {
public:
    ~FileEncoder() override {
        av_packet_free(&packet_);
        av_frame_free(&frame_);
        if (fifo_) {
            av_audio_fifo_free(fifo_);
        }
        avcodec_free_context(&codec_);
        if (format_) {
            avformat_free_context(format_);
        }
        if (io_) {
            av_freep(&io_->buffer);
            avio_context_free(&io_);
        }
    }

    // Sets everything up; false when any part cannot be made.
    bool start(int descriptor, const char* path, int rate, int bitRate) {
        descriptor_ = descriptor;
        const AVCodec* aac = avcodec_find_encoder_by_name("aac");
        if (!aac || avformat_alloc_output_context2(&format_, nullptr, "ipod", nullptr) < 0 ||
            !format_) {
            return false;
        }
        codec_ = avcodec_alloc_context3(aac);
        if (!codec_) {
            return false;
        }
        codec_->sample_fmt = AV_SAMPLE_FMT_FLTP;
        codec_->sample_rate = rate;
        av_channel_layout_default(&codec_->ch_layout, 1);
        codec_->bit_rate = bitRate;
        codec_->time_base = AVRational{1, rate};
        if (format_->oformat->flags & AVFMT_GLOBALHEADER) {
            codec_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        }
        if (avcodec_open2(codec_, aac, nullptr) < 0) {
            return false;
        }
        stream_ = avformat_new_stream(format_, nullptr);
        if (!stream_ || avcodec_parameters_from_context(stream_->codecpar, codec_) < 0) {
            return false;
        }
        stream_->time_base = AVRational{1, rate};
        constexpr int bufferSize = 64 * 1024;
        auto* buffer = static_cast<std::uint8_t*>(av_malloc(bufferSize));
        if (!buffer) {
            return false;
        }
        io_ = avio_alloc_context(buffer, bufferSize, 1, this, nullptr, &FileEncoder::writeOut,
                                 &FileEncoder::seekTo);
        if (!io_) {
            av_free(buffer);
            return false;
        }
        format_->pb = io_;
        format_->flags |= AVFMT_FLAG_CUSTOM_IO;
        format_->url = av_strdup(path);
        fifo_ = av_audio_fifo_alloc(AV_SAMPLE_FMT_FLTP, 1, codec_->frame_size * 8);
        frame_ = av_frame_alloc();
        packet_ = av_packet_alloc();
        if (!fifo_ || !frame_ || !packet_) {
            return false;
        }
        return avformat_write_header(format_, nullptr) >= 0;
    }

    bool write(const float* samples, int count) override {
        void* planes[1] = {const_cast<float*>(samples)};
        if (av_audio_fifo_write(fifo_, planes, count) < count) {
            return false;
        }
        while (av_audio_fifo_size(fifo_) >= codec_->frame_size) {
            if (!encodeFrame(codec_->frame_size)) {
                return false;
            }
        }
        return true;
    }

    bool close() override {
        if (const int left = av_audio_fifo_size(fifo_); left > 0 && !encodeFrame(left)) {
            return false;
        }
        if (avcodec_send_frame(codec_, nullptr) < 0 || !drainPackets()) {
            return false;
        }
        if (av_write_trailer(format_) < 0) {
            return false;
        }
        avio_flush(io_);
        return true;
    }

private:
    static int writeOut(void* opaque, std::uint8_t* data, int size) {
        auto* self = static_cast<FileEncoder*>(opaque);
        int left = size;
        while (left > 0) {
            const auto n = ::write(self->descriptor_, data + (size - left), std::size_t(left));
            if (n < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return AVERROR(errno);
            }
            left -= int(n);
        }
        return size;
    }

    static std::int64_t seekTo(void* opaque, std::int64_t offset, int whence) {
        auto* self = static_cast<FileEncoder*>(opaque);
        if (whence == AVSEEK_SIZE) {
            return -1;
        }
        const auto at = ::lseek(self->descriptor_, off_t(offset), whence & ~AVSEEK_FORCE);
        return at < 0 ? AVERROR(errno) : at;
    }

    bool drainPackets() {
        for (;;) {
            const int got = avcodec_receive_packet(codec_, packet_);
            if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) {
                return true;
            }
            if (got < 0) {
                return false;
            }
            av_packet_rescale_ts(packet_, codec_->time_base, stream_->time_base);
            packet_->stream_index = stream_->index;
            if (av_interleaved_write_frame(format_, packet_) < 0) {
                return false;
            }
        }
    }

    bool encodeFrame(int count) {
        av_frame_unref(frame_);
        frame_->nb_samples = count;
        frame_->format = AV_SAMPLE_FMT_FLTP;
        frame_->sample_rate = codec_->sample_rate;
        if (av_channel_layout_copy(&frame_->ch_layout, &codec_->ch_layout) < 0 ||
            av_frame_get_buffer(frame_, 0) < 0) {
            return false;
        }
        if (av_audio_fifo_read(fifo_, reinterpret_cast<void**>(frame_->data), count) < count) {
            return false;
        }
        frame_->pts = encoded_;
        encoded_ += count;
        return avcodec_send_frame(codec_, frame_) >= 0 && drainPackets();
    }

    int descriptor_ = -1;
    AVFormatContext* format_ = nullptr;
    AVIOContext* io_ = nullptr;
    AVCodecContext* codec_ = nullptr;
    AVStream* stream_ = nullptr;
    AVAudioFifo* fifo_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVPacket* packet_ = nullptr;
    std::int64_t encoded_ = 0; // frames handed to the encoder, its next time stamp
};

class SwrResampler final : public Resampler {
public:
    ~SwrResampler() override { swr_free(&swr_); }

    bool start(int channels, int inputRate, int rate) {
        AVChannelLayout in{};
        AVChannelLayout out{};
        av_channel_layout_default(&in, channels);
        av_channel_layout_default(&out, 1);
        const int made = swr_alloc_set_opts2(&swr_, &out, AV_SAMPLE_FMT_FLTP, rate, &in,
                                             AV_SAMPLE_FMT_FLT, inputRate, 0, nullptr);
        std::vector<double> matrix(std::size_t(channels), 0.0);
        matrix[0] = 1.0;
        const bool ready = made >= 0 && swr_ &&
                           swr_set_matrix(swr_, matrix.data(), channels) >= 0 &&
                           swr_init(swr_) >= 0;
        av_channel_layout_uninit(&in);
        av_channel_layout_uninit(&out);
        return ready;
    }

    int convert(float* out, int capacity, const float* in, int frames) override {
        std::uint8_t* outPlanes[1] = {reinterpret_cast<std::uint8_t*>(out)};
        const auto* inPlanes = reinterpret_cast<const std::uint8_t*>(in);
        return swr_convert(swr_, outPlanes, capacity, &inPlanes, frames);
    }

private:
    SwrContext* swr_ = nullptr;
};

Encoder* openEncoder(int descriptor, const char* path, int rate, int bitRate) {
    quiet();
    auto encoder = std::make_unique<FileEncoder>();
    return encoder->start(descriptor, path, rate, bitRate) ? encoder.release() : nullptr;
}

Resampler* makeResampler(int channels, int inputRate, int rate) {
    quiet();
    auto resampler = std::make_unique<SwrResampler>();
    return resampler->start(channels, inputRate, rate) ? resampler.release() : nullptr;
}

} // namespace

} // namespace torvane::meetings::codec

extern "C" __attribute__((visibility("default"))) const torvane::meetings::codec::Functions*
torvane_meeting_codec() {
    using namespace torvane::meetings::codec;
    static const Functions functions{Functions::current, &openEncoder, &makeResampler};
    return &functions;
}

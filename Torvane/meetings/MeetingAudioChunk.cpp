#include "Torvane/meetings/MeetingAudioChunk.h"

#include <QUuid>
#include <algorithm>
#include <cmath>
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

namespace torvane::meetings {

namespace fs = std::filesystem;

// From the input's format to 48 kHz, one channel, planar float; the one output channel is the
// input's first.
struct MeetingChunkWriter::Converter {
    SwrContext* swr = nullptr;
    ~Converter() { swr_free(&swr); }
};

// One open .m4a file: the AAC encoder fed through a FIFO of whole encoder frames, and the
// MPEG-4 audio ("ipod") muxer writing to the exclusively made file through our own I/O.
struct MeetingChunkWriter::Encoder {
    ChunkFile file;
    AVFormatContext* format = nullptr;
    AVIOContext* io = nullptr;
    AVCodecContext* codec = nullptr;
    AVStream* stream = nullptr;
    AVAudioFifo* fifo = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    std::int64_t frames = 0;  // frames taken in, the file's length
    std::int64_t encoded = 0; // frames handed to the encoder, its next time stamp
    bool failed = false;

    ~Encoder() {
        av_packet_free(&packet);
        av_frame_free(&frame);
        if (fifo) {
            av_audio_fifo_free(fifo);
        }
        avcodec_free_context(&codec);
        if (format) {
            avformat_free_context(format);
        }
        if (io) {
            av_freep(&io->buffer);
            avio_context_free(&io);
        }
        if (file.descriptor >= 0) {
            ::close(file.descriptor);
        }
    }

    static int writeOut(void* opaque, std::uint8_t* data, int size) {
        auto* self = static_cast<Encoder*>(opaque);
        int left = size;
        while (left > 0) {
            const auto n = ::write(self->file.descriptor, data + (size - left), std::size_t(left));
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
        auto* self = static_cast<Encoder*>(opaque);
        if (whence == AVSEEK_SIZE) {
            return -1;
        }
        const auto at = ::lseek(self->file.descriptor, off_t(offset), whence & ~AVSEEK_FORCE);
        return at < 0 ? AVERROR(errno) : at;
    }

    // Sets everything up; false when any part cannot be made.
    bool start() {
        const AVCodec* aac = avcodec_find_encoder_by_name("aac");
        if (!aac || avformat_alloc_output_context2(&format, nullptr, "ipod", nullptr) < 0 ||
            !format) {
            return false;
        }
        codec = avcodec_alloc_context3(aac);
        if (!codec) {
            return false;
        }
        codec->sample_fmt = AV_SAMPLE_FMT_FLTP;
        codec->sample_rate = rate;
        av_channel_layout_default(&codec->ch_layout, 1);
        codec->bit_rate = bitRate;
        codec->time_base = AVRational{1, rate};
        if (format->oformat->flags & AVFMT_GLOBALHEADER) {
            codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        }
        if (avcodec_open2(codec, aac, nullptr) < 0) {
            return false;
        }
        stream = avformat_new_stream(format, nullptr);
        if (!stream || avcodec_parameters_from_context(stream->codecpar, codec) < 0) {
            return false;
        }
        stream->time_base = AVRational{1, rate};
        constexpr int bufferSize = 64 * 1024;
        auto* buffer = static_cast<std::uint8_t*>(av_malloc(bufferSize));
        if (!buffer) {
            return false;
        }
        io = avio_alloc_context(buffer, bufferSize, 1, this, nullptr, &Encoder::writeOut,
                                &Encoder::seekTo);
        if (!io) {
            av_free(buffer);
            return false;
        }
        format->pb = io;
        format->flags |= AVFMT_FLAG_CUSTOM_IO;
        format->url = av_strdup(file.path.c_str());
        fifo = av_audio_fifo_alloc(AV_SAMPLE_FMT_FLTP, 1, codec->frame_size * 8);
        frame = av_frame_alloc();
        packet = av_packet_alloc();
        if (!fifo || !frame || !packet) {
            return false;
        }
        return avformat_write_header(format, nullptr) >= 0;
    }

    bool drainPackets() {
        for (;;) {
            const int got = avcodec_receive_packet(codec, packet);
            if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) {
                return true;
            }
            if (got < 0) {
                return false;
            }
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            if (av_interleaved_write_frame(format, packet) < 0) {
                return false;
            }
        }
    }

    bool encodeFrame(int count) {
        av_frame_unref(frame);
        frame->nb_samples = count;
        frame->format = AV_SAMPLE_FMT_FLTP;
        frame->sample_rate = rate;
        if (av_channel_layout_copy(&frame->ch_layout, &codec->ch_layout) < 0 ||
            av_frame_get_buffer(frame, 0) < 0) {
            return false;
        }
        if (av_audio_fifo_read(fifo, reinterpret_cast<void**>(frame->data), count) < count) {
            return false;
        }
        frame->pts = encoded;
        encoded += count;
        return avcodec_send_frame(codec, frame) >= 0 && drainPackets();
    }

    // Takes mono float frames in and encodes every whole encoder frame.
    bool write(const float* samples, int count) {
        void* planes[1] = {const_cast<float*>(samples)};
        if (av_audio_fifo_write(fifo, planes, count) < count) {
            return false;
        }
        frames += count;
        while (av_audio_fifo_size(fifo) >= codec->frame_size) {
            if (!encodeFrame(codec->frame_size)) {
                return false;
            }
        }
        return true;
    }

    // Encodes what is left, flushes the encoder and writes the file's index.
    bool close() {
        if (const int left = av_audio_fifo_size(fifo); left > 0 && !encodeFrame(left)) {
            return false;
        }
        if (avcodec_send_frame(codec, nullptr) < 0 || !drainPackets()) {
            return false;
        }
        if (av_write_trailer(format) < 0) {
            return false;
        }
        avio_flush(io);
        return true;
    }
};

MeetingChunkWriter::MeetingChunkWriter(std::string source, ChunkFolder& folder, WriterClocks clocks)
    : source_(std::move(source))
    , folder_(folder)
    , clocks_(std::move(clocks)) {}

MeetingChunkWriter::~MeetingChunkWriter() {
    // A writer dropped with an open file (its capture went without stopping) leaves nothing.
    if (encoder_) {
        const auto path = encoder_->file.path;
        encoder_.reset();
        std::error_code ec;
        fs::remove(path, ec);
    }
}

bool MeetingChunkWriter::isOpen() const {
    return encoder_ != nullptr;
}

std::string MeetingChunkWriter::fileName(const std::string& source) {
    return std::string(chunkFilePrefix) + source + "-" +
           QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString() + ".m4a";
}

float MeetingChunkWriter::peak(const float* samples, std::size_t count) {
    float p = 0;
    for (std::size_t i = 0; i < count; ++i) {
        p = std::max(p, std::fabs(samples[i]));
    }
    return p;
}

void MeetingChunkWriter::open(double hostTime) {
    // The library's own notes (encoder statistics) are no part of the app's log.
    static std::once_flag quiet;
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_ERROR); });
    auto file = folder_.create(fileName(source_));
    auto encoder = std::make_unique<Encoder>();
    encoder->file = std::move(file);
    if (!encoder->start()) {
        const auto path = encoder->file.path;
        encoder.reset();
        std::error_code ec;
        fs::remove(path, ec);
        throw MeetingAudioCaptureError::audioEncoding();
    }
    encoder_ = std::move(encoder);
    const auto offset = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::duration<double>(hostTime - clocks_.host()));
    startedAt_ = clocks_.wall() + offset;
    nextHostTime_ = hostTime;
}

bool MeetingChunkWriter::append(const float* samples, std::size_t frames, int channels,
                                int sampleRate, double hostTime, bool silenced) {
    if (frames == 0 || !std::isfinite(hostTime) || sampleRate <= 0 || channels <= 0 || !samples) {
        return false;
    }
    if (!converter_ || inputChannels_ != channels || inputRate_ != sampleRate) {
        auto next = std::make_unique<Converter>();
        AVChannelLayout in{};
        AVChannelLayout out{};
        av_channel_layout_default(&in, channels);
        av_channel_layout_default(&out, 1);
        const int made = swr_alloc_set_opts2(&next->swr, &out, AV_SAMPLE_FMT_FLTP, rate, &in,
                                             AV_SAMPLE_FMT_FLT, sampleRate, 0, nullptr);
        std::vector<double> matrix(std::size_t(channels), 0.0);
        matrix[0] = 1.0;
        const bool ready = made >= 0 && next->swr &&
                           swr_set_matrix(next->swr, matrix.data(), channels) >= 0 &&
                           swr_init(next->swr) >= 0;
        av_channel_layout_uninit(&in);
        av_channel_layout_uninit(&out);
        if (!ready) {
            throw MeetingAudioCaptureError::audioEncoding();
        }
        converter_ = std::move(next);
        inputChannels_ = channels;
        inputRate_ = sampleRate;
    }
    if (!encoder_) {
        open(hostTime);
    }
    auto& encoder = *encoder_;
    // A microsecond of slack: host times are sums of seconds, and a pause of exactly the
    // shortest length must not be filled for the last bits of a double.
    const double gap = std::min(hostTime - nextHostTime_, longestFill);
    if (gap > shortestFill + 1e-6) {
        auto silence = std::int64_t(gap * rate);
        static const std::vector<float> zeros(4096, 0.0f);
        while (silence > 0) {
            const int n = int(std::min<std::int64_t>(silence, std::int64_t(zeros.size())));
            if (!encoder.write(zeros.data(), n)) {
                throw MeetingAudioCaptureError::audioEncoding();
            }
            silence -= n;
        }
    }
    const auto capacity = int(double(rate) * double(frames) / double(sampleRate)) + 1024;
    std::vector<float> converted(static_cast<std::size_t>(capacity));
    std::uint8_t* outPlanes[1] = {reinterpret_cast<std::uint8_t*>(converted.data())};
    const auto* inPlanes = reinterpret_cast<const std::uint8_t*>(samples);
    const int got = swr_convert(converter_->swr, outPlanes, capacity, &inPlanes, int(frames));
    if (got < 0) {
        throw MeetingAudioCaptureError::audioEncoding();
    }
    bool heard = false;
    if (silenced) {
        std::fill(converted.begin(), converted.begin() + got, 0.0f);
    } else {
        heard = peak(converted.data(), std::size_t(got)) >= audible;
    }
    if (got > 0 && !encoder.write(converted.data(), got)) {
        throw MeetingAudioCaptureError::audioEncoding();
    }
    heard_ = heard_ || heard;
    nextHostTime_ = hostTime + double(frames) / double(sampleRate);
    return heard;
}

std::optional<MeetingAudioChunk> MeetingChunkWriter::finish() {
    if (!encoder_) {
        startedAt_.reset();
        heard_ = false;
        return std::nullopt;
    }
    const double duration = double(encoder_->frames) / double(rate);
    const bool closed = encoder_->close();
    const auto path = encoder_->file.path;
    std::optional<MeetingAudioChunk> out;
    if (closed && duration > 0 && heard_) {
        out = MeetingAudioChunk{path, *startedAt_, duration};
    }
    encoder_.reset();
    if (!out) {
        std::error_code ec;
        fs::remove(path, ec);
    }
    startedAt_.reset();
    heard_ = false;
    return out;
}

} // namespace torvane::meetings

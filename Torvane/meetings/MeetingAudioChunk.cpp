#include "Torvane/meetings/MeetingAudioChunk.h"

#include "Torvane/meetings/MeetingAudioCodec.h"

#include <QUuid>
#include <algorithm>
#include <cmath>
#include <unistd.h>
#include <vector>

namespace torvane::meetings {

namespace fs = std::filesystem;

namespace {

// The loaded codec module; raises the encoding error when it cannot be loaded.
const codec::Functions& codecModule() {
    std::string why;
    const auto* functions = codec::functions(&why);
    if (!functions) {
        throw MeetingAudioCaptureError::audioEncoding();
    }
    return *functions;
}

} // namespace

struct MeetingChunkWriter::Converter {
    std::unique_ptr<codec::Resampler> resampler;
};

// One open .m4a file, written by the codec module's encoder into the exclusively made file.
struct MeetingChunkWriter::Encoder {
    ChunkFile file;
    std::unique_ptr<codec::Encoder> codec;
    std::int64_t frames = 0; // frames taken in, the file's length

    ~Encoder() {
        codec.reset();
        if (file.descriptor >= 0) {
            ::close(file.descriptor);
        }
    }

    bool write(const float* samples, int count) {
        if (!codec->write(samples, count)) {
            return false;
        }
        frames += count;
        return true;
    }
    bool close() { return codec->close(); }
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
    const auto& module = codecModule();
    auto file = folder_.create(fileName(source_));
    auto encoder = std::make_unique<Encoder>();
    encoder->file = std::move(file);
    encoder->codec.reset(
        module.openEncoder(encoder->file.descriptor, encoder->file.path.c_str(), rate, bitRate));
    if (!encoder->codec) {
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
        next->resampler.reset(codecModule().makeResampler(channels, sampleRate, rate));
        if (!next->resampler) {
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
    const int got =
        converter_->resampler->convert(converted.data(), capacity, samples, int(frames));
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

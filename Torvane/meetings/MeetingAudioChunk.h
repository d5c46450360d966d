#pragma once
// Meeting audio as 30-second chunk files: the microphone ("mic") and the call apps' audio
// ("system") each have a writer that converts every buffer to 48 kHz with one channel, encodes
// it as AAC at 32,000 bit/s into the stream's current .m4a file, fills pauses with silence so
// that a file's timeline follows the host clock, and notes whether anything audible went in.
// When the capture rotates or stops, the writer closes the file and hands it out as a chunk, or
// deletes it when nothing audible was written.
//
// A writer is used on one thread only (the capture's audio thread).

#include "Torvane/meetings/MeetingChunkFiles.h"
#include "Torvane/messages/Timestamp.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace torvane::meetings {

using Instant = messages::Instant;

// The base of every error of the meetings area; what() is the text the user sees.
class MeetingsAreaError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The capture's failures.
class MeetingAudioCaptureError : public MeetingsAreaError {
public:
    enum class Kind { callAudio, noCaptureSource, audioEncoding };

    // The call apps' audio could not be taken; `status` is the sound server's error number
    // (0: none of the call apps plays through it).
    static MeetingAudioCaptureError callAudio(std::int32_t status) {
        return {Kind::callAudio, status,
                "The call's audio could not be recorded (" + std::to_string(status) + ")."};
    }
    static MeetingAudioCaptureError noCaptureSource() {
        return {Kind::noCaptureSource, 0, "No microphone is available to capture audio from."};
    }
    static MeetingAudioCaptureError audioEncoding() {
        return {Kind::audioEncoding, 0, "Meeting audio could not be encoded."};
    }

    Kind kind() const { return kind_; }
    std::int32_t status() const { return status_; }

private:
    MeetingAudioCaptureError(Kind kind, std::int32_t status, const std::string& text)
        : MeetingsAreaError(text)
        , kind_(kind)
        , status_(status) {}
    Kind kind_;
    std::int32_t status_;
};

// One finished chunk file. Whoever holds it owns the file and deletes it.
struct MeetingAudioChunk {
    std::filesystem::path url;
    // The wall-clock time of the file's first sample.
    Instant startedAt{};
    // Frames in the file over its sample rate, filled silence included.
    double duration = 0;

    friend bool operator==(const MeetingAudioChunk&, const MeetingAudioChunk&) = default;
};

// The clocks a writer reads: the host clock of the buffers' times, and the wall clock.
struct WriterClocks {
    std::function<double()> host;
    std::function<Instant()> wall;
};

class MeetingChunkWriter {
public:
    static constexpr int rate = 48000;
    static constexpr int bitRate = 32000;
    // A buffer whose peak absolute sample is at least this counts as audible.
    static constexpr float audible = 0.003f;
    // Pauses up to this are left as they are; longer ones are filled with silence, up to
    // `longestFill`.
    static constexpr double shortestFill = 0.2;
    static constexpr double longestFill = 120.0;

    MeetingChunkWriter(std::string source, ChunkFolder& folder, WriterClocks clocks);
    ~MeetingChunkWriter();
    MeetingChunkWriter(const MeetingChunkWriter&) = delete;
    MeetingChunkWriter& operator=(const MeetingChunkWriter&) = delete;

    const std::string& source() const { return source_; }

    // Writes one buffer of interleaved float frames (`channels` channels at `sampleRate`)
    // whose first frame is at `hostTime`; of several channels only the first is written.
    // Returns whether it was audible; a silenced buffer is written as silence of its length
    // and is never audible. Raises MeetingAudioCaptureError or ChunkFileError; after a
    // failure the next buffer's pause covers the failed one's time.
    bool append(const float* samples, std::size_t frames, int channels, int sampleRate,
                double hostTime, bool silenced);
    // Closes the open file and returns it, or deletes it and returns none when nothing audible
    // went in (or there is no file).
    std::optional<MeetingAudioChunk> finish();

    // The file's name for a new chunk: "torvane-meeting-", the source, "-", an upper-case
    // UUID and ".m4a".
    static std::string fileName(const std::string& source);
    // The largest absolute sample; 0 for no samples.
    static float peak(const float* samples, std::size_t count);

    bool isOpen() const;

private:
    struct Encoder;
    void open(double hostTime);

    std::string source_;
    ChunkFolder& folder_;
    WriterClocks clocks_;
    std::unique_ptr<Encoder> encoder_;
    std::optional<Instant> startedAt_;
    double nextHostTime_ = 0;
    bool heard_ = false;
    // The converter's input format.
    int inputChannels_ = 0;
    int inputRate_ = 0;
    struct Converter;
    std::unique_ptr<Converter> converter_;
};

} // namespace torvane::meetings

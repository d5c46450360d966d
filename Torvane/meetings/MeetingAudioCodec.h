#pragma once
// The meeting audio's resampling and AAC encoding into .m4a files, done by FFmpeg. FFmpeg and
// the codecs its libraries bring come to about a hundred libraries and 20 MB resident, so they
// live in a module of their own (lib/torvane/libtorvane-meeting-codec.so beside the app's bin/)
// that the first meeting chunk loads: a session that records no meeting never maps them.

#include <cstdint>
#include <memory>
#include <string>

namespace torvane::meetings::codec {

// One open file: mono planar float frames at the encoder's rate in, AAC packets out into the
// MPEG-4 audio ("ipod") container, written to the descriptor (left open: its owner closes it).
class Encoder {
public:
    virtual ~Encoder() = default;
    // Takes `count` frames and encodes every whole encoder frame; false on a failure.
    virtual bool write(const float* samples, int count) = 0;
    // Encodes what is left, flushes the encoder and writes the file's index.
    virtual bool close() = 0;
};

// From interleaved float frames of some channels and rate to mono planar float at the
// encoder's rate; the one output channel is the input's first.
class Resampler {
public:
    virtual ~Resampler() = default;
    // Converts `frames` input frames into at most `capacity` output frames; the count written,
    // negative on a failure.
    virtual int convert(float* out, int capacity, const float* in, int frames) = 0;
};

// What the module gives. `version` is `Functions::current` for a module built with this header.
struct Functions {
    static constexpr int current = 1;
    int version = 0;
    // None when the encoder cannot be made; `path` is the file's name in the container.
    Encoder* (*openEncoder)(int descriptor, const char* path, int rate, int bitRate) = nullptr;
    // None when the conversion cannot be set up.
    Resampler* (*makeResampler)(int channels, int inputRate, int rate) = nullptr;
};

// The module's functions, loaded on the first call from the app's own folders; none when it
// cannot be loaded, with the reason in `why`. Safe from any thread.
const Functions* functions(std::string* why = nullptr);

// Where the module is looked for: lib/torvane beside the folder of the running program.
std::string modulePath();

} // namespace torvane::meetings::codec

// The module's one entry.
extern "C" const torvane::meetings::codec::Functions* torvane_meeting_codec();

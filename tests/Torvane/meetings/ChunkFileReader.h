#pragma once
// Reads a chunk file back for the tests: its container and stream as libavformat sees them, and
// its decoded samples; and writes the tone that the tests play into the sound server.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace torvane::meetings::testing {

struct ReadChunk {
    // The MPEG-4 file's major brand ("M4A ").
    std::string brand;
    std::string codec;
    int sampleRate = 0;
    int channels = 0;
    // The decoded samples of the one channel.
    std::vector<float> samples;
};

// None when the file does not open as audio.
std::optional<ReadChunk> readChunk(const std::filesystem::path& path);

// The largest absolute sample from `from` to `to` seconds of the decoded audio.
float peakBetween(const ReadChunk& chunk, double from, double to);

// Writes a WAV file of a 440 Hz tone, 32-bit float, one channel at 48 kHz.
void writeTone(const std::filesystem::path& path, double seconds, float peak);

} // namespace torvane::meetings::testing

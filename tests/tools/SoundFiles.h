// Audio files for the tests, written and read with libsndfile.
#pragma once

#include <sndfile.h>

#include <cstdint>
#include <filesystem>
#include <vector>

namespace orvane::tooltest {

struct Sound {
    int sampleRate = 48000;
    int channels = 1;
    int format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    std::vector<float> samples; // interleaved

    int64_t frames() const { return static_cast<int64_t>(samples.size()) / channels; }
    std::vector<float> channel(int index) const;
};

void writeSound(const std::filesystem::path &path, const Sound &sound);
Sound readSound(const std::filesystem::path &path);
// The stored integers of a PCM file, scaled to 32 bits, to compare exactly.
std::vector<int32_t> readIntegers(const std::filesystem::path &path);

// Deterministic material: shaped noise and a tone, with a stretch of exact
// zeros in the middle so the module's silence handling is exercised too.
std::vector<float> testSignal(int64_t frames, uint32_t seed, double level = 0.4);

// Channels of equal length, interleaved.
std::vector<float> interleave(const std::vector<std::vector<float>> &channels);

} // namespace orvane::tooltest

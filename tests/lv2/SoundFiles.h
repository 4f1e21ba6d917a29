// Mono 32-bit float WAV files for the plug-in tests, read and written with
// libsndfile, and the test signal rendered both ways.
#pragma once

#include <string>
#include <vector>

namespace orvane::lv2test {

struct Sound {
    int sampleRate = 0;
    int channels = 0;
    std::vector<float> samples; // interleaved
};

// Throws std::runtime_error naming the file.
Sound readSound(const std::string &path);
void writeMonoFloatWav(const std::string &path, int sampleRate, const std::vector<float> &samples);

// Music-like material with what an equaliser meets: noise, tones, a loud
// burst, exact digital silence (also -0.0) and a fade into it.
std::vector<float> testSignal(int sampleRate, double seconds);

// The index of the first sample whose bits differ, or -1 when none does and
// both have the same length.
long firstDifference(const std::vector<float> &a, const std::vector<float> &b);

} // namespace orvane::lv2test

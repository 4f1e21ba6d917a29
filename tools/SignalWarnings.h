// What went wrong in a rendered signal, gathered while it is written and told
// afterwards: samples that are not finite, samples clipped at an integer
// format's rails, a float peak above full scale, an input that ended early.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orvane::tool {

class SignalWarnings {
public:
    // A block of interleaved output samples, before any rounding; frame is
    // the position of its first frame in the file.
    void observe(const float *interleaved, int64_t frames, int channels, int64_t frame);
    void countClipped(int64_t samples) { clipped += samples; }
    void inputTruncated(std::string what) { truncation = std::move(what); }

    // integerOutput: clipping is reported, otherwise a float peak above 0 dBFS.
    std::vector<std::string> messages(bool integerOutput, int sampleRate) const;
    bool any(bool integerOutput) const { return !messages(integerOutput, 1).empty(); }

private:
    int64_t nonFinite = 0;
    int64_t firstNonFiniteFrame = -1;
    int firstNonFiniteChannel = 0;
    int64_t clipped = 0;
    double peak = 0.0; // largest finite magnitude
    int64_t peakFrame = 0;
    std::string truncation;
};

} // namespace orvane::tool

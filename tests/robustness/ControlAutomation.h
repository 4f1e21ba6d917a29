// One band's controls as a host automates them: a new value every 32 samples,
// now and then a value at or beyond the end of its range. All values are in
// control-stream units, a tenth of the design value.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <random>

namespace orvane::robustness {

struct BandControls {
    float freq;
    float gain;
    float bw;
};

class ControlAutomation {
public:
    static constexpr float minFreq = 1.0f;    // 10 Hz
    static constexpr float maxFreq = 2000.0f; // 20 kHz
    static constexpr float maxGain = 2.0f;    // 20 dB
    static constexpr float minBw = 0.0001f;   // 0.001 octaves
    static constexpr float maxBw = 2.0f;      // 20 octaves, the widest a peak or shelf takes
    // Low-pass to all-pass take the bandwidth unlimited; near Nyquist a very
    // wide one scales the signal by as little as 1e-50, into subnormal range.
    static constexpr float maxUnlimitedBw = 0.2f; // 2 octaves

    explicit ControlAutomation(uint32_t seed) : random(seed) {}

    // limitedBandwidth: the band is a peak or shelf, whose design limits the
    // bandwidth itself. The frequency moves by at most a quarter octave per
    // step: a narrow band whose frequency leaps across the spectrum every 32
    // samples rings up without bound, since each redesign keeps the filter
    // history. Gain and bandwidth take any value in range at every step.
    BandControls next(bool limitedBandwidth) {
        const float widest = limitedBandwidth ? maxBw : maxUnlimitedBw;
        const float octaves = std::uniform_real_distribution<float>(-0.25f, 0.25f)(random);
        current.freq = std::clamp(current.freq * std::exp2(octaves), minFreq, maxFreq);
        current.gain = std::uniform_real_distribution<float>(-maxGain, maxGain)(random);
        current.bw = std::exp2(std::uniform_real_distribution<float>(std::log2(minBw), std::log2(widest))(random));
        if (std::uniform_int_distribution<int>(0, 15)(random) == 0) pushToBound(limitedBandwidth);
        return current;
    }

private:
    // Beyond a bound only where the design limits the value to that bound.
    void pushToBound(bool limitedBandwidth) {
        static constexpr float freqs[] = {minFreq, maxFreq, 0.5f * minFreq, 2.0f * maxFreq};
        static constexpr float gains[] = {-maxGain, maxGain, -1.5f * maxGain, 1.5f * maxGain};
        static constexpr float limitedBws[] = {minBw, maxBw, 0.1f * minBw, 1.5f * maxBw};
        static constexpr float unlimitedBws[] = {minBw, maxUnlimitedBw};
        switch (std::uniform_int_distribution<int>(0, 2)(random)) {
        case 0: current.freq = pick(freqs); break;
        case 1: current.gain = pick(gains); break;
        default: current.bw = limitedBandwidth ? pick(limitedBws) : pick(unlimitedBws); break;
        }
    }

    template <size_t N> float pick(const float (&values)[N]) {
        return values[std::uniform_int_distribution<size_t>(0, N - 1)(random)];
    }

    std::mt19937 random;
    BandControls current{100.0f, 0.0f, 0.3f};
};

} // namespace orvane::robustness

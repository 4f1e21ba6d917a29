/*
 * Runs the equaliser's own code through DirectEqualiser to examine what its output alone does not
 * tell. One check feeds a noise burst and then zeros, one sample per call, and reads the band
 * histories after each. The other plays one sequence through the fused and the separate kernel,
 * each on a fresh equaliser, and measures how far the two runs part. The noise seeds are fixed, so
 * both kernels get identical input.
 */
#include "InProcessChecks.h"

#include "BenchSettings.h"
#include "DirectEqualiser.h"
#include "Signals.h"

#include "CascadeKernel.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace orvane::bench {

namespace {

bool isSubnormal(double value) { return std::fpclassify(value) == FP_SUBNORMAL; }

// Distance between two floats in representable steps: neighbouring floats are 1 apart, and the two
// zeros 0 apart.
int64_t floatUlps(float a, float b) {
    int32_t ia, ib;
    std::memcpy(&ia, &a, sizeof a);
    std::memcpy(&ib, &b, sizeof b);
    // Map the sign-magnitude patterns onto one monotonic integer line.
    const int64_t la = ia < 0 ? -static_cast<int64_t>(ia & 0x7fffffff) : ia;
    // Negative patterns become the negated magnitude, so the integers rise with the floats across
    // zero: the smallest negative subnormal maps to -1, zero to 0 and the smallest positive one to
    // 1. The sums are done in 64 bits because the distance between two large floats of opposite
    // sign overflows 32.
    const int64_t lb = ib < 0 ? -static_cast<int64_t>(ib & 0x7fffffff) : ib;
    return la > lb ? la - lb : lb - la;
}

struct Played {
    std::vector<float> output;
    std::vector<double> lastSamples; // the double each block ended on, before rounding to float
};

// Steady noise, then every control moving, then a decay tail: block by block
// the output of one run.
Played playSequence(int32_t blocks, const CascadeKernel &kernel) {
    DirectEqualiser equaliser(steadyBlockSize, kernel);
    equaliser.setAll(steadySetting);
    const std::vector<float> noise = whiteNoise(blocks * steadyBlockSize, 0.5f, 7);
    std::vector<float> block(static_cast<size_t>(steadyBlockSize));
    Played played;
    // Three phases of equal length: with 4 blocks, b from 0 to 3 is steady, 4 to 7 has moving
    // controls and 8 to 11 is the tail.
    for (int32_t b = 0; b < 3 * blocks; ++b) {
        const int32_t phase = b / blocks;
        // Done once, at the first block of the second phase. The equaliser is not rebuilt, so its
        // histories carry over, and the same ramps repeat in every later block, the tail included.
        if (b == blocks) {
            for (int32_t k = 0; k < host::equaliserBandCount; ++k) {
                const BandSetting &s = peakShelfSetting[static_cast<size_t>(k)];
                // The ramp's ends lie either side of the base value: a 200 Hz band gets 160 and
                // 250.
                equaliser.setStream(k, 0, controlRamp(steadyBlockSize, s.frequencyHz * 0.8f, s.frequencyHz * 1.25f));
                equaliser.setStream(k, 1, controlRamp(steadyBlockSize, s.gainDb - 3.0f, s.gainDb + 3.0f));
                const float bandwidth = s.bandwidthOctaves;
                equaliser.setStream(k, 2, controlRamp(steadyBlockSize, bandwidth * 0.8f, bandwidth * 1.25f));
                equaliser.setType(k, s.type);
            }
        }
        for (int32_t i = 0; i < steadyBlockSize; ++i) {
            // The block number wraps, so the moving phase hears the same noise as the steady one.
            const size_t source = static_cast<size_t>((b % blocks) * steadyBlockSize + i);
            block[static_cast<size_t>(i)] = phase < 2 ? noise[source] : 0.0f;
        }
        equaliser.process(block.data(), steadyBlockSize);
        played.output.insert(played.output.end(), equaliser.output().begin(), equaliser.output().end());
        // The last band's newest output history is the block's last output
        // before rounding; zero once the tail is at rest, in both paths alike.
        played.lastSamples.push_back(equaliser.band(host::equaliserBandCount - 1).y1);
    }
    return played;
}

// The separate run is the reference: its peak scales the differences. Both runs must come from the
// same number of blocks, since the fused one is indexed by the separate one's length.
ArithmeticComparison compared(const Played &fusedRun, const Played &separateRun) {
    ArithmeticComparison comparison;
    comparison.fusedAvailable = true;
    const std::vector<float> &fused = fusedRun.output, &separate = separateRun.output;

    double peak = 0.0;
    for (float value : separate) peak = std::max(peak, std::fabs(static_cast<double>(value)));
    double largest = 0.0;
    for (size_t i = 0; i < separate.size(); ++i) {
        comparison.samples += 1;
        // Compares bits, so zeros of opposite sign count as differing although their difference is
        // 0.
        if (std::memcmp(&fused[i], &separate[i], sizeof(float)) != 0) ++comparison.differingSamples;
        largest = std::max(largest, std::fabs(static_cast<double>(fused[i]) - separate[i]));
        // Near zero, floats lie so close together that a negligible difference spans a great many
        // steps, so only outputs above a thousandth of the peak are measured this way: above
        // 0.0005 for a peak of 0.5.
        if (std::fabs(static_cast<double>(separate[i])) > 1e-3 * peak) {
            comparison.largestUlps = std::max(comparison.largestUlps, floatUlps(fused[i], separate[i]));
        }
    }
    for (size_t b = 0; b < separateRun.lastSamples.size(); ++b) {
        const double difference = std::fabs(fusedRun.lastSamples[b] - separateRun.lastSamples[b]);
        if (difference != 0.0) ++comparison.differingDoubles;
        comparison.largestDoubleDifference = std::max(comparison.largestDoubleDifference, difference);
    }
    comparison.blocks = static_cast<int64_t>(separateRun.lastSamples.size());
    // Scaled only after the loop has found the largest; for a silent run the division is skipped
    // and the absolute difference stands.
    if (peak > 0.0) comparison.largestDoubleDifference /= peak;
    comparison.largestDifference = peak > 0.0 ? largest / peak : largest;
    return comparison;
}

} // namespace

DecayHistoryCheck checkDecayHistories(int32_t tailSamples) {
    DirectEqualiser equaliser(steadyBlockSize);
    equaliser.setAll(steadySetting);
    const std::vector<float> burst = whiteNoise(steadyBlockSize, 0.5f, 11);
    // Afterwards the input pin is back on the own buffer, still all zeros, which the loop below
    // plays as the tail.
    equaliser.process(burst.data(), steadyBlockSize);
    DecayHistoryCheck check;
    // Starts at infinity so that the first nonzero history replaces it; if none is ever seen,
    // infinity is what the caller gets.
    check.smallestMagnitude = INFINITY;
    for (int32_t n = 0; n < tailSamples; ++n) {
        // One sample per call, so that every sample's histories can be read.
        equaliser.processOwnInput(n % steadyBlockSize, 1);
        ++check.samples;
        // Only the first moment of rest is recorded, as a count of samples: rest after the very
        // first tail sample gives 1.
        if (check.restAfterSamples < 0 && equaliser.historiesZero()) check.restAfterSamples = n + 1;
        for (int32_t k = 0; k < host::equaliserBandCount; ++k) {
            const BandFilter &band = equaliser.band(k);
            for (double value : {band.x1, band.x2, band.y1, band.y2}) {
                if (isSubnormal(value)) ++check.subnormalValues;
                if (value != 0.0) check.smallestMagnitude = std::min(check.smallestMagnitude, std::fabs(value));
            }
        }
    }
    return check;
}

ArithmeticComparison compareArithmetic(int32_t blocks) {
#if ORVANE_HAS_FUSED_CASCADE
    if (processorRunsFusedCascade()) {
        return compared(playSequence(blocks, fusedCascade), playSequence(blocks, separateCascade));
    }
#endif
    // Where the fused kernel is not built in or the processor cannot run it, the result is all
    // defaults, with fusedAvailable false.
    return ArithmeticComparison{};
}

} // namespace orvane::bench

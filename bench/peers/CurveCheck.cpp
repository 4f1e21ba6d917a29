/*
 * Gain is measured from the outside, by feeding sines through process and fitting a sine and a
 * cosine to what comes back. Calling settle first lets an equaliser that glides reach its
 * settings. Both functions feed whole blocks and rely on the equaliser carrying its state from one
 * call to the next.
 */
#include "CurveCheck.h"

#include <algorithm>
#include <cmath>

namespace orvane::bench {

const std::vector<double> checkFrequenciesHz = {200.0, 500.0, 1000.0, 2000.0, 5000.0, 15000.0};

namespace {

constexpr double twoPi = 6.283185307179586;
constexpr double sineAmplitude = 0.25;
constexpr double transientSeconds = 0.25; // the narrowest band rings for milliseconds
constexpr double fitSeconds = 0.5;

} // namespace

void settle(TimedEqualiser &equaliser, const std::vector<float> &noise, double seconds, double sampleRate,
            uint32_t blockSize) {
    const auto total = static_cast<size_t>(seconds * sampleRate);
    size_t position = 0;
    for (size_t done = 0; done < total; done += blockSize) {
        // Starts the noise over when a whole block no longer fits. The noise must therefore hold
        // at least one block, and a blockSize of zero would never end the loop.
        if (position + blockSize > noise.size()) position = 0;
        equaliser.process(noise.data() + position, blockSize);
        position += blockSize;
    }
}

std::vector<double> measureGainsDb(TimedEqualiser &equaliser, const std::vector<double> &frequenciesHz,
                                   double sampleRate, uint32_t blockSize) {
    std::vector<double> gains;
    std::vector<float> block(blockSize);
    const auto transient = static_cast<size_t>(transientSeconds * sampleRate);
    const auto total = transient + static_cast<size_t>(fitSeconds * sampleRate);
    for (double frequency : frequenciesHz) {
        const double step = twoPi * frequency / sampleRate;
        // Sums for out ≈ a·sin + b·cos.
        double ss = 0, cc = 0, sc = 0, os = 0, oc = 0;
        for (size_t start = 0; start < total; start += blockSize) {
            for (uint32_t i = 0; i < blockSize; ++i)
                block[i] = static_cast<float>(sineAmplitude * std::sin(step * static_cast<double>(start + i)));
            const float *out = equaliser.process(block.data(), blockSize);
            // The last block is processed whole, but samples from total onwards stay out of the
            // fit.
            for (uint32_t i = 0; i < blockSize && start + i < total; ++i) {
                if (start + i < transient) continue;
                const double s = std::sin(step * static_cast<double>(start + i));
                const double c = std::cos(step * static_cast<double>(start + i));
                ss += s * s;
                cc += c * c;
                sc += s * c;
                os += out[i] * s;
                oc += out[i] * c;
            }
        }
        // Solves the two normal equations by Cramer's rule. The cross term sc matters because the
        // stretch need not hold whole cycles.
        const double determinant = ss * cc - sc * sc;
        const double a = (os * cc - oc * sc) / determinant;
        const double b = (oc * ss - os * sc) / determinant;
        // The hypotenuse ignores phase shift: a fitted amplitude of 0.5 against 0.25 gives 6.02
        // dB.
        gains.push_back(20.0 * std::log10(std::hypot(a, b) / sineAmplitude));
    }
    return gains;
}

} // namespace orvane::bench

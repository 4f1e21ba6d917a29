// The discrete-time Fourier transform of a signal that arrives in pieces,
// evaluated directly at chosen frequencies rather than on an FFT's uniform
// grid: a log-spaced grid needs fine resolution at the low end only.
#pragma once

#include <complex>
#include <cstdint>
#include <vector>

namespace orvane::tool {

class SpectrumAccumulator {
public:
    explicit SpectrumAccumulator(std::vector<double> radiansPerSample);

    // Adds the next count samples. Answers the largest change this piece made
    // to any bin, relative to that bin's size or to `floor`, whichever is
    // larger, so a caller can stop once the signal no longer matters.
    double add(const float *samples, int32_t count, double floor);

    // Sum over n of x[n]·e^(−iωn), one per frequency.
    const std::vector<std::complex<double>> &bins() const { return sums; }

private:
    std::vector<double> omegas;
    std::vector<std::complex<double>> sums;
    int64_t position = 0;
};

} // namespace orvane::tool
